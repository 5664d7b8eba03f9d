#include "shell/mevrada_application.h"
#include "shell/program.h"

int main(int argc, char** argv)
{
    mevrada::MevradaApplication app(argc, argv);
    return mevrada::RunMevrada(app, mevrada::ShellOptions{});
}

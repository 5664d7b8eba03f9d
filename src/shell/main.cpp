#include "shell/mevrada_application.h"
#include "shell/program.h"

int main(int argc, char** argv)
{
    mevrada::MevradaApplication app(argc, argv);
    // The application has taken its own options out of argv; a file name stays as its bytes.
    mevrada::ShellOptions options;
    options.StartFile = mevrada::StartFileFromArguments(argc, argv);
    return mevrada::RunMevrada(app, options);
}

/*
 * Installs the interrupt handler, then hands the arguments without the program name to Main, whose
 * return value is the exit status.
 */
#include <iostream>
#include <unistd.h>

#include "cli/commands.h"
#include "cli/terminal_progress.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    mevrada::cli::InstallInterruptHandler();
    return mevrada::cli::Main(args, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}

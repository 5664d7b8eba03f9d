#include "shell/help_viewer.h"
#include "shell/mevrada_application.h"
#include "shell/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstring>
#include <iostream>

namespace {

// "--version" and "--help" print and end the program before any window system is touched, so
// they work without a display.
int PrintAndQuit(int argc, char** argv, const char* option)
{
    if (std::strcmp(option, "--version") == 0) {
        std::cout << "mevrada " << MEVRADA_VERSION << '\n';
        return 0;
    }
    const QCoreApplication app(argc, argv);
    const QString help = mevrada::FindHelpFolder(QCoreApplication::applicationDirPath());
    const bool found = QFileInfo(QDir(help), QStringLiteral("Intro.html")).isFile();
    std::cout << "Usage: mevrada [FILE.mp3]\n\n"
                 "Mevrada, the visual MP3 editor. Opens FILE in the Visual Editor when one is "
                 "given.\n\n"
                 "  --help      show this text\n"
                 "  --version   show the version\n\n"
              << (found ? "The Help menu shows the pages in " : "The help pages are missing from ")
              << QFile::encodeName(help).toStdString()
              << "\nThe command-line tool is mevrada-cli (see 'mevrada-cli --help' and "
                 "'man mevrada-cli').\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 ||
                      std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return PrintAndQuit(argc, argv, argv[1]);
    // Ties the windows to the installed desktop entry (its name and icon on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.mevrada.Mevrada"));
    mevrada::MevradaApplication app(argc, argv);
    // The application has taken its own options out of argv; a file name stays as its bytes.
    mevrada::ShellOptions options;
    options.StartFile = mevrada::StartFileFromArguments(argc, argv);
    return mevrada::RunMevrada(app, options);
}

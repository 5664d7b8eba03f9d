#pragma once
#include <QString>

#include <functional>
#include <string>

namespace mevrada {

class DialogProvider;

// What the program takes from its surroundings. The defaults are the program's own; tests
// replace them (a settings file in a temporary folder, scripted dialogs, no splash delay).
struct ShellOptions
{
    // INI file of the settings; "" = "Mevrada 2/Mevrada.ini" in the user's configuration folder.
    QString SettingsFile;
    // Folder of the help pages; "" = the folder "help" beside the program, or the installed one.
    QString HelpFolder;
    // Message boxes, file and folder dialogs, URL opening; nullptr = the real ones.
    DialogProvider* Dialogs = nullptr;
    // How long the splash window stays up at least.
    int SplashMilliseconds = 5000;
    // Ends the program after the error report; empty = leave the event loops.
    std::function<void()> Terminate;
    // A file to open in the Visual Editor after start-up (the file system's bytes; "" = none).
    std::string StartFile;
};

} // namespace mevrada

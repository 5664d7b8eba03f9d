#pragma once
#include "base/file_error.h"

#include <utility>

namespace mevrada {

class DialogProvider;

// The dialogs in which the guard shows a file error (the program's, or a test's); nullptr while
// there is no window to show it over.
void SetGuardDialogs(DialogProvider* dialogs);

// Shows `error` (the file and what failed) in a message box over the window the user is working
// in; without dialogs it only ends the action.
void ShowFileError(const FileError& error);

// Runs an event handler's body. A file that cannot be read or written ends the user's action
// with a message that names the file and the reason, keeping whatever the action had already
// changed. Every other failure is a fault of the program: it travels on to the application's
// error report.
template <typename Body> void Guarded(Body&& body)
{
    try {
        std::forward<Body>(body)();
    } catch (const FileError& error) {
        ShowFileError(error);
    }
}

} // namespace mevrada

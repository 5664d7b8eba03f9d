#pragma once
#include "shell/shell_options.h"

#include <memory>
#include <string>

namespace mevrada {

struct EditorState;
class MevradaApplication;
class TMevradaForm;

// Start-up: shows the splash window, creates the main window (which reads the settings) and then
// the error report, the progress window, the split wizard, the save wizard and the about box,
// and closes the splash once its minimum time has passed. The other windows belong to the main
// window, which shows and edits `state` (it must outlive the window). The main window is not
// shown yet.
std::unique_ptr<TMevradaForm> StartUp(MevradaApplication& app, const ShellOptions& options,
                                      EditorState& state);

// Opens options.StartFile in the Visual Editor once the event loop runs (nothing for "").
void OpenStartFile(TMevradaForm& main, const ShellOptions& options);
// The file named on the command line: the first argument left after Qt took its own, as the
// file system's bytes ("" for none).
std::string StartFileFromArguments(int argc, const char* const* argv);

// The whole program: the editor state, StartUp, then show the main window and run the event
// loop.
int RunMevrada(MevradaApplication& app, const ShellOptions& options);

} // namespace mevrada

#include "shell/program.h"

#include "base/process_messages.h"
#include "editor/editor_state.h"
#include "gui/editor/progress_form.h"
#include "gui/editor/split_wizard_form.h"
#include "gui/wizard/save_wizard_form.h"
#include "shell/about_form.h"
#include "shell/error_form.h"
#include "shell/main_form.h"
#include "shell/mevrada_application.h"
#include "shell/splash_screen.h"

#include "gui/guard.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

namespace mevrada {

std::unique_ptr<TMevradaForm> StartUp(MevradaApplication& app, const ShellOptions& options,
                                      EditorState& state)
{
    auto splash = std::make_unique<TSplashScreen>(options.SplashMilliseconds);
    splash->show();
    splash->repaint();

    QCoreApplication::setApplicationName(QStringLiteral("Mevrada"));
    // Long loops of the core (analysis, scans, job runs) keep the windows painted through this.
    // User input waits until the loop is done, except while a modal window of the loop is up
    // (the scan's progress window with its Cancel): the modal window is then the only one that
    // takes input, and the main window refuses to start a second open while it is busy.
    SetMessageHook([] {
        QCoreApplication::processEvents(QApplication::activeModalWidget() != nullptr
                                            ? QEventLoop::AllEvents
                                            : QEventLoop::ExcludeUserInputEvents);
    });

    auto main = std::make_unique<TMevradaForm>(options, state);
    ModalWindows windows;
    windows.ErrorForm = new TErrorForm(main->Dialogs(), main.get());
    windows.ProgressForm = new TProgressForm(main.get());
    windows.SplitWizardForm = new TSplitWizardForm(state, main.get());
    windows.SaveWizardForm = new TSaveWizardForm(main->Dialogs(), main.get());
    windows.AboutMeForm = new TAboutMeForm(main->Dialogs(), main.get());
    main->SetModalWindows(windows);

    // The splash stays until its timer has fired, however quickly the windows were made.
    while (!splash->CanClose())
        app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    splash->close();
    return main;
}

void OpenStartFile(TMevradaForm& main, const ShellOptions& options)
{
    if (options.StartFile.empty())
        return;
    // As a drop would be, once the window is up and the event loop runs.
    QTimer::singleShot(0, &main, [&main, file = options.StartFile] {
        Guarded([&] { main.OpenFromCommandLine(file); });
    });
}

std::string StartFileFromArguments(int argc, const char* const* argv)
{
    return argc >= 2 && argv[1] != nullptr ? std::string(argv[1]) : std::string();
}

int RunMevrada(MevradaApplication& app, const ShellOptions& options)
{
    // The work area has fixed geometry: one style and its light palette everywhere.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
        QApplication::setPalette(fusion->standardPalette());
    }
    EditorState state;
    const std::unique_ptr<TMevradaForm> main = StartUp(app, options, state);
    if (main->StartMaximized())
        main->showMaximized();
    else
        main->show();
    OpenStartFile(*main, options);
    const int result = app.exec();
    SetMessageHook(nullptr);
    return result;
}

} // namespace mevrada

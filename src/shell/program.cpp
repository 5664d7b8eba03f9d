#include "shell/program.h"

#include "base/process_messages.h"
#include "editor/editor_state.h"
#include "shell/about_form.h"
#include "shell/error_form.h"
#include "shell/main_form.h"
#include "shell/mevrada_application.h"
#include "shell/progress_form.h"
#include "shell/splash_screen.h"
#include "shell/wizard_forms.h"

#include <QStyle>
#include <QStyleFactory>

namespace mevrada {

std::unique_ptr<TMevradaForm> StartUp(MevradaApplication& app, const ShellOptions& options,
                                      EditorState& state)
{
    auto splash = std::make_unique<TSplashScreen>(options.SplashMilliseconds);
    splash->show();
    splash->repaint();

    QCoreApplication::setApplicationName(QStringLiteral("Mevrada"));
    // Long loops of the core (analysis, scans, job runs) keep the windows painted through this.
    // User input waits until the loop is done: a second open or a drop must not start another
    // analysis on the shared file handle while one runs. (A loop that offers a Cancel button
    // lets input through itself, within its modal window.)
    SetMessageHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });

    auto main = std::make_unique<TMevradaForm>(options, state);
    ModalWindows windows;
    windows.ErrorForm = new TErrorForm(main->Dialogs(), main.get());
    windows.ProgressForm = new TProgressForm(main.get());
    windows.SplitWizardForm = new TSplitWizardForm(main.get());
    windows.SaveWizardForm = new TSaveWizardForm(main.get());
    windows.AboutMeForm = new TAboutMeForm(main->Dialogs(), main.get());
    main->SetModalWindows(windows);

    // The splash stays until its timer has fired, however quickly the windows were made.
    while (!splash->CanClose())
        app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    splash->close();
    return main;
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
    main->show();
    const int result = app.exec();
    SetMessageHook(nullptr);
    return result;
}

} // namespace mevrada

#include "shell/program.h"

#include "base/process_messages.h"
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

std::unique_ptr<TMevradaForm> StartUp(MevradaApplication& app, const ShellOptions& options)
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

    auto main = std::make_unique<TMevradaForm>(options);
    main->ErrorForm = new TErrorForm(main->Dialogs(), main.get());
    main->ProgressForm = new TProgressForm(main.get());
    main->SplitWizardForm = new TSplitWizardForm(main.get());
    main->SaveWizardForm = new TSaveWizardForm(main.get());
    main->AboutMeForm = new TAboutMeForm(main->Dialogs(), main.get());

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
    const std::unique_ptr<TMevradaForm> main = StartUp(app, options);
    main->show();
    const int result = app.exec();
    SetMessageHook(nullptr);
    return result;
}

} // namespace mevrada

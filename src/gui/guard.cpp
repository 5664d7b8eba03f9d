#include "gui/guard.h"

#include "gui/dialog_provider.h"

#include <QApplication>
#include <QWidget>

namespace mevrada {

namespace {
DialogProvider* g_dialogs = nullptr;
} // namespace

void SetGuardDialogs(DialogProvider* dialogs)
{
    g_dialogs = dialogs;
}

void ShowFileError(const FileError& error)
{
    if (g_dialogs == nullptr)
        return;
    // Over the modal window in use (the split wizard, a progress window), else the active one.
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr)
        parent = QApplication::activeWindow();
    g_dialogs->Information(parent, QString::fromUtf8(error.what()));
}

} // namespace mevrada

/*
 * Puts the program's questions to the user in modal Qt dialogs, which hold up the caller until
 * they are answered, and hands the answers back as plain values. Cancelling is an ordinary result,
 * false or an empty value, so callers must test for it. The pause dialog is built in the base
 * class, so a provider that overrides only the pure virtual methods still shows the real one.
 */
#include "gui/dialog_provider.h"

#include "analysis/analyser.h"
#include "base/file_names.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QMessageBox>
#include <QUrl>

namespace mevrada {

std::optional<PauseDialogValues> DialogProvider::AskPauseOptions(QWidget* parent,
                                                                 const PauseDialogValues& start)
{
    // The dialog is a local object and the parent of its widgets, so they are destroyed with it on
    // return; the chosen values are copied out before that.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PauseDialog"));
    dialog.setWindowTitle(QCoreApplication::translate("PauseDialog", "Markers at Pauses"));
    auto* layout = new QFormLayout(&dialog);
    auto* threshold = new QDoubleSpinBox(&dialog);
    threshold->setObjectName(QStringLiteral("PauseThreshold"));
    // The range comes before the value, since a spin box clamps what it is given: within Qt's
    // default range of 0 to 99.99 a start of -48 would become 0.
    threshold->setRange(-96, -1);
    threshold->setDecimals(1);
    threshold->setSuffix(QStringLiteral(" dB"));
    threshold->setValue(start.ThresholdDb);
    auto* length = new QDoubleSpinBox(&dialog);
    length->setObjectName(QStringLiteral("PauseMinLength"));
    length->setRange(0.05, 3600);
    length->setDecimals(2);
    length->setSingleStep(0.1);
    length->setSuffix(QStringLiteral(" s"));
    length->setValue(start.MinSeconds);
    layout->addRow(QCoreApplication::translate("PauseDialog", "Quieter than:"), threshold);
    layout->addRow(QCoreApplication::translate("PauseDialog", "For at least:"), length);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Start values come back clamped and rounded even when the user changes nothing: a threshold
    // of -100 returns as -96.
    return PauseDialogValues{threshold->value(), length->value()};
}

void QtDialogProvider::Information(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QCoreApplication::applicationName(), text);
}

bool QtDialogProvider::Question(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, QCoreApplication::applicationName(), text,
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
}

bool QtDialogProvider::ConfirmLoss(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    // Closing the box by its title bar also counts as the escape button, so nothing but a Yes
    // gives true.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QStringList QtDialogProvider::OpenFiles(QWidget* parent, const OpenFilesRequest& request)
{
    QFileDialog dialog(parent, request.Title, request.StartFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(request.Filters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtDialogProvider::ChooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

QString QtDialogProvider::SaveFile(QWidget* parent, const SaveFileRequest& request)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.Filters);
    dialog.setDefaultSuffix(request.DefaultSuffix);
    // Qt's option is the negative of the request's flag, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmOverwrite);
    // Only a start folder that exists is taken; the dialog otherwise keeps its last one.
    if (!request.StartFolder.isEmpty() && QFileInfo(request.StartFolder).isDir())
        dialog.setDirectory(request.StartFolder);
    // Selected after the folder is set, because a bare name is placed in the dialog's current
    // folder.
    dialog.selectFile(request.FileName);
    // constFirst needs a list that is not empty, so an accepted dialog without a file is treated
    // like a cancelled one.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void QtDialogProvider::OpenUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

// An empty reason is replaced by NotValidText, so the colon is not left with nothing after it;
// other reasons follow the name word for word.
QString NotOpenedMessage(const std::string& path, const std::string& whyNot)
{
    // Every message names the file: of several added at once, the user must know which.
    if (whyNot.empty() || whyNot == NotValidText)
        return QString::fromStdString(ShortenName(FileNamePart(path), NameForm::Long)) +
               QStringLiteral(": ") + QString::fromUtf8(NotValidText);
    return QString::fromStdString(ShortenName(FileNamePart(path), NameForm::Long)) +
           QStringLiteral(": ") + QString::fromStdString(whyNot);
}

} // namespace mevrada

#include "gui/dialog_provider.h"

#include "analysis/analyser.h"
#include "base/file_names.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace mevrada {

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
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmOverwrite);
    // Only a start folder that exists is taken; the dialog otherwise keeps its last one.
    if (!request.StartFolder.isEmpty() && QFileInfo(request.StartFolder).isDir())
        dialog.setDirectory(request.StartFolder);
    dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void QtDialogProvider::OpenUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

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

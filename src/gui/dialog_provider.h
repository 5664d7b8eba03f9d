#pragma once
#include "base/ask_user.h"

// Every message box, file and folder dialog and URL opening of the program goes through one
// DialogProvider, so that tests can answer them without a person.

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

class QUrl;
class QWidget;

namespace mevrada {

struct OpenFilesRequest
{
    QString Title;
    QString StartFolder;   // "" = the dialog's own choice
    QStringList Filters;   // Qt name filters, e.g. "MP3 Files (*.mp3 *.MP3)"
    bool Multiple = false; // several files may be chosen
};

struct SaveFileRequest
{
    QString FileName;      // the proposed name, with or without a folder
    QString StartFolder;   // "" = the folder of FileName, or the dialog's last one
    QString DefaultSuffix; // added to a name typed without an extension ("mp3")
    QStringList Filters;   // Qt name filters, the first chosen
    // The dialog asks before an existing file is replaced; off when the caller asks its own
    // question.
    bool ConfirmOverwrite = true;
};

// The values of the "Markers at Pauses" dialog.
struct PauseDialogValues
{
    double ThresholdDb = -48; // dB below full scale, -96..-1
    double MinSeconds = 1.0;  // 0.05..3600
};

class DialogProvider
{
public:
    virtual ~DialogProvider() = default;
    // The "Markers at Pauses" dialog, filled with `start`: the values chosen, or nullopt when
    // cancelled. The real dialog unless a provider answers it otherwise.
    virtual std::optional<PauseDialogValues> AskPauseOptions(QWidget* parent,
                                                             const PauseDialogValues& start);
    // An information message with an OK button.
    virtual void Information(QWidget* parent, const QString& text) = 0;
    // A question with OK and Cancel: true for OK.
    virtual bool Question(QWidget* parent, const QString& text) = 0;
    // A question whose Yes destroys data the user cannot get back: Yes and No, No the default
    // (Enter and Escape answer No); true for Yes.
    virtual bool ConfirmLoss(QWidget* parent, const QString& title, const QString& text) = 0;
    // Existing files chosen in an open dialog, in the order given; empty when cancelled.
    virtual QStringList OpenFiles(QWidget* parent, const OpenFilesRequest& request) = 0;
    // A folder chosen in a folder browser; "" when cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
    // A file name chosen in a save dialog, which asks before an existing file is replaced; ""
    // when cancelled.
    virtual QString SaveFile(QWidget* parent, const SaveFileRequest& request) = 0;
    // Opens a web or mailto address with the desktop's handler.
    virtual void OpenUrl(const QUrl& url) = 0;
};

// The real dialogs: QMessageBox, QFileDialog, QDesktopServices.
class QtDialogProvider : public DialogProvider
{
public:
    void Information(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    bool ConfirmLoss(QWidget* parent, const QString& title, const QString& text) override;
    QStringList OpenFiles(QWidget* parent, const OpenFilesRequest& request) override;
    QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) override;
    QString SaveFile(QWidget* parent, const SaveFileRequest& request) override;
    void OpenUrl(const QUrl& url) override;
};

// The message for a file that was not opened, from the analyser's reason: the file's name and
// "Not a Valid MPEG File." for a file that was read but is not MPEG audio, else why it could
// not be used ("a.mp3: cannot open: Permission denied", "Music: is a folder").
QString NotOpenedMessage(const std::string& path, const std::string& whyNot);

// The core's questions (overwrite existing files?) asked with OK and Cancel over `parent`.
class DialogQuestions final : public AskUser
{
public:
    DialogQuestions(DialogProvider& dialogs, QWidget* parent) : m_dialogs(dialogs), m_parent(parent)
    {
    }
    bool Confirm(const std::string& text) override
    {
        return m_dialogs.Question(m_parent, QString::fromStdString(text));
    }

private:
    DialogProvider& m_dialogs;
    QWidget* m_parent;
};

} // namespace mevrada

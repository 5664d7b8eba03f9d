#pragma once
// Shared helpers of the GUI tests: scripted dialogs, a started program with its settings in a
// temporary folder, and small MPEG files.

#include "frame_synth.h"
#include "gui/dialog_provider.h"
#include "shell/main_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace mevrada::test {

// The child of `root` with the given object name; fails the test (and returns nullptr) when
// there is none of that type.
template <typename T> T* Child(const QObject& root, const QString& name)
{
    T* child = root.findChild<T*>(name);
    if (child == nullptr)
        ADD_FAILURE() << "no " << name.toStdString() << " in " << root.objectName().toStdString();
    return child;
}
template <typename T> T* Child(const QObject& root, const char* name)
{
    return Child<T>(root, QString::fromLatin1(name));
}

// The children prefix1 .. prefixN ("MPEGTxt1" .. "MPEGTxt9"), in order.
template <typename T> std::vector<T*> Numbered(const QObject& root, const char* prefix, int count)
{
    std::vector<T*> children;
    for (int i = 1; i <= count; ++i)
        children.push_back(Child<T>(root, QString::fromLatin1(prefix) + QString::number(i)));
    return children;
}

// A path as the file system's bytes.
inline std::string Bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Answers every dialog from a script and records what was asked.
class ScriptedDialogs : public DialogProvider
{
public:
    void Information(QWidget*, const QString& text) override { Messages << text; }
    bool Question(QWidget*, const QString& text) override
    {
        Messages << text;
        return QuestionAnswer;
    }
    bool ConfirmLoss(QWidget*, const QString& title, const QString& text) override
    {
        LossQuestions << title + QStringLiteral(": ") + text;
        return LossAnswer;
    }
    QStringList OpenFiles(QWidget*, const OpenFilesRequest& request) override
    {
        OpenRequests.push_back(request);
        if (FileAnswers.empty())
            return {};
        QStringList answer = FileAnswers.front();
        FileAnswers.pop_front();
        return answer;
    }
    QString ChooseFolder(QWidget*, const QString& title, const QString& start) override
    {
        FolderTitles << title;
        FolderStarts << start;
        return FolderAnswer;
    }
    QString SaveFile(QWidget*, const SaveFileRequest& request) override
    {
        SaveRequests.push_back(request);
        return SaveAnswer;
    }
    void OpenUrl(const QUrl& url) override { Urls.push_back(url); }
    std::optional<PauseDialogValues> AskPauseOptions(QWidget*,
                                                     const PauseDialogValues& start) override
    {
        PauseStarts.push_back(start);
        return PauseAnswer;
    }

    QStringList Messages;
    bool QuestionAnswer = true;
    QStringList LossQuestions; // "title: text" of each question about data that would be lost
    bool LossAnswer = false;   // No, the questions' default
    std::deque<QStringList> FileAnswers;
    std::vector<OpenFilesRequest> OpenRequests;
    QString FolderAnswer;
    QStringList FolderTitles;
    QStringList FolderStarts;
    std::vector<SaveFileRequest> SaveRequests;
    QString SaveAnswer; // "" = the save dialog is cancelled
    std::vector<QUrl> Urls;
    std::vector<PauseDialogValues> PauseStarts;
    std::optional<PauseDialogValues> PauseAnswer; // nullopt = the dialog is cancelled
};

// A fixture that starts the program (splash time 0) with settings in a temporary folder.
class ShellTest : public ::testing::Test
{
public:
    // Runs the start-up and shows the main window; settings written before this call are read
    // by it. helpFolder "" = a folder that does not exist.
    TMevradaForm& Start(const QString& helpFolder = {});
    // Closes the main window (which writes the settings) and destroys every window.
    void Finish();
    void TearDown() override;

    QString SettingsFile() const;
    // Writes one value of the "Form Settings" group.
    void SetSetting(const QString& key, const QVariant& value) const;
    QVariant Setting(const QString& key) const;

    // A valid MPEG 1 Layer III file of `frames` frames at 128 kbit/s, 44.1 kHz.
    QString Mpeg1File(const std::string& name, int frames = 20) const;
    // A valid MPEG 2 Layer III file (64 kbit/s, 22.05 kHz).
    QString Mpeg2File(const std::string& name, int frames = 20) const;
    // A file that holds no MPEG audio.
    QString JunkFile(const std::string& name) const;
    QString Path(const std::string& name) const;
    static QString Fixture(const std::string& name);

    // Tools 1 and 2: adds files through the File menu's dialog.
    void AddThroughDialog(const QStringList& files);
    // The same for one file, with the message it caused ("" for none).
    QString AddFile(const QString& file);
    // Drops files on a widget as the desktop does, then lets the queued handler run.
    static void DropFiles(QWidget* target, const QStringList& files);
    // The same with the URLs as the desktop sends them (percent-encoded bytes).
    static void DropUrls(QWidget* target, const QList<QUrl>& urls);
    // Texts of one column of a list, top to bottom.
    static QStringList Column(const QTreeWidget* list, int column);

    TempDir Temp;
    ScriptedDialogs Dialogs;
    EditorState State;
    std::unique_ptr<TMevradaForm> Form;
    int Terminations = 0; // how often the error report ended the program
};

} // namespace mevrada::test

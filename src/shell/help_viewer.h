#pragma once
#include <QString>
#include <QWidget>

#include <memory>

class QTextBrowser;

namespace mevrada {

class DialogProvider;

// The folder of the help pages for the program in programFolder: "help" beside it when it runs
// from the build tree, else the installed pages (share/mevrada/help beside the bin folder).
// When neither exists, the folder "help" beside the program, which the viewer finds empty.
QString FindHelpFolder(const QString& programFolder);

// The program's help window: the pages of the help folder in a text browser with Back,
// Forward and Contents buttons. Links to other pages stay in the window; web and mail links go
// to the desktop.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    HelpWindow(const QString& folder, DialogProvider& dialogs);
    void ShowPage(const QString& path);
    QTextBrowser* Browser() const { return m_browser; }

private:
    void FollowLink(const QUrl& url);

    QString m_folder;
    DialogProvider& m_dialogs;
    QTextBrowser* m_browser;
};

// Opens help topics ("::/Intro.html" is the page Intro.html of the help folder) in one help
// window, made on first use. With no help folder, or no page for the topic, it does nothing.
class HelpViewer
{
public:
    HelpViewer(QString folder, DialogProvider& dialogs);
    ~HelpViewer();

    // True when the topic's page was shown.
    bool ShowTopic(const QString& topic);
    // Closes the window if it is open.
    void Close();
    HelpWindow* Window() const { return m_window.get(); }
    const QString& Folder() const { return m_folder; }

private:
    QString m_folder;
    DialogProvider& m_dialogs;
    std::unique_ptr<HelpWindow> m_window;
};

} // namespace mevrada

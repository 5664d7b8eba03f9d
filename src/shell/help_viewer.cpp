/*
 * Shows help pages from a local folder in one reusable window. ShowTopic checks that the topic
 * names an existing page, creates the window on first use and brings it to the front. Inside the
 * window the browser does not follow a clicked link itself: the click goes to FollowLink, which
 * scrolls, loads another page or hands the address to the DialogProvider.
 */
#include "shell/help_viewer.h"

#include "gui/dialog_provider.h"
#include "gui/guard.h"

#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace mevrada {

namespace {
// ShowTopic cuts this prefix off with mid(3), so the two must change together: "::/Intro.html"
// becomes "Intro.html".
constexpr auto TopicPrefix = "::/";
constexpr auto ContentsPage = "Intro.html";
} // namespace

HelpWindow::HelpWindow(const QString& folder, DialogProvider& dialogs)
    : QWidget(nullptr, Qt::Window), m_folder(folder), m_dialogs(dialogs),
      m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Mevrada Help"));
    resize(760, 580);

    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    // Otherwise the browser would load the target itself as well as sending anchorClicked.
    m_browser->setOpenLinks(false);
    m_browser->setSearchPaths({folder});
    connect(m_browser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { Guarded([&] { FollowLink(url); }); });
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? tr("Mevrada Help") : title);
    });

    auto* tools = new QToolBar(this);
    tools->setIconSize(QSize(16, 16));
    QAction* back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("&Back"));
    QAction* forward =
        tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("&Forward"));
    QAction* contents =
        tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), tr("&Contents"));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Both start disabled, as there is no history yet; the browser's signals switch them from then
    // on.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(contents, &QAction::triggered, this, [this] {
        Guarded([&] { ShowPage(QDir(m_folder).filePath(QString::fromLatin1(ContentsPage))); });
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_browser);
}

void HelpWindow::ShowPage(const QString& path)
{
    m_browser->setSource(QUrl::fromLocalFile(path));
}

void HelpWindow::FollowLink(const QUrl& url)
{
    // A relative link counts from the page on show: Edit.html#cut on help/Intro.html becomes
    // help/Edit.html#cut.
    const QUrl target = m_browser->source().resolved(url);
    if (!target.isLocalFile()) {
        m_dialogs.OpenUrl(target);
        return;
    }
    // The target is the page already on show, so it scrolls in place without being loaded again.
    if (target.adjusted(QUrl::RemoveFragment) ==
        m_browser->source().adjusted(QUrl::RemoveFragment)) {
        m_browser->scrollToAnchor(target.fragment());
        return;
    }
    m_browser->setSource(target);
}

HelpViewer::HelpViewer(QString folder, DialogProvider& dialogs)
    : m_folder(std::move(folder)), m_dialogs(dialogs)
{
}

HelpViewer::~HelpViewer() = default;

bool HelpViewer::ShowTopic(const QString& topic)
{
    if (!topic.startsWith(QLatin1String(TopicPrefix)))
        return false;
    const QFileInfo page(QDir(m_folder), topic.mid(3));
    if (!QFileInfo(m_folder).isDir() || !page.isFile())
        return false;
    // The window object survives Close, which only hides it, so its history is still there next
    // time.
    if (!m_window)
        m_window = std::make_unique<HelpWindow>(m_folder, m_dialogs);
    m_window->ShowPage(page.absoluteFilePath());
    m_window->show();
    // These two matter when the window is already open behind another.
    m_window->raise();
    m_window->activateWindow();
    return true;
}

void HelpViewer::Close()
{
    if (m_window && m_window->isVisible())
        m_window->close();
}

} // namespace mevrada

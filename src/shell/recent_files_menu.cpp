/*
 * Mirrors the recent list in four permanent menu items. SetList and Add change m_list and then
 * call Refresh, which rewrites texts and visibility from it; choosing an item only emits Chosen
 * and leaves the list alone. Entries whose file is missing or empty are hidden but stay in the
 * list.
 */
#include "shell/recent_files_menu.h"

#include "base/file_names.h"

#include <QAction>
#include <QMenu>

#include <filesystem>

namespace mevrada {

RecentFilesMenu::RecentFilesMenu(QMenu* fileMenu) : QObject(fileMenu)
{
    // The recent files stand between two separators, both drawn even when no file is listed.
    fileMenu->setSeparatorsCollapsible(false);
    fileMenu->addSeparator()->setObjectName(QStringLiteral("MRUSeparator1"));
    for (std::size_t i = 0; i < MRUFile.size(); ++i) {
        // Item i stands for m_list[i] for its whole life, so the connection can capture the index
        // and needs no renewal when the list changes.
        MRUFile[i] = fileMenu->addAction(QString());
        MRUFile[i]->setObjectName(QStringLiteral("MRUFile%1").arg(i + 1));
        MRUFile[i]->setVisible(false);
        connect(MRUFile[i], &QAction::triggered, this, [this, i] {
            const std::string path = m_list[i];
            emit Chosen(path);
        });
    }
    fileMenu->addSeparator()->setObjectName(QStringLiteral("MRUSeparator2"));
}

void RecentFilesMenu::SetList(const RecentList& list)
{
    m_list = list;
    Refresh();
}

void RecentFilesMenu::Add(const std::string& path)
{
    // With the error code, a failed lookup does not throw; the path is then stored as given.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    UpdateRecentList(m_list, error ? path : absolute.string());
    Refresh();
}

void RecentFilesMenu::SetEnabled(bool enabled)
{
    for (QAction* item : MRUFile) {
        if (item->isEnabled() != enabled)
            item->setEnabled(enabled);
    }
}

void RecentFilesMenu::Refresh()
{
    int shown = 0;
    for (std::size_t i = 0; i < MRUFile.size(); ++i) {
        if (!FileExistsAndNotEmpty(m_list[i])) {
            MRUFile[i]->setVisible(false);
            continue;
        }
        // Numbers count shown items, not slots: if only the first entry's file is gone, slots 2 to
        // 4 read 1 to 3.
        ++shown;
        // Bytes that are not UTF-8 show as replacement characters.
        QString name =
            QString::fromStdString(ShortenName(FileNamePart(m_list[i]), NameForm::Short));
        // A single & would mark a shortcut letter, so "A&B.mp3" becomes "A&&B.mp3". Doubling after
        // shortening keeps the extra characters out of the length limit.
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The name is inserted last, so a "%1" within it is not taken for a placeholder.
        MRUFile[i]->setText(QStringLiteral("&%1 - %2").arg(shown).arg(name));
        MRUFile[i]->setVisible(true);
    }
}

} // namespace mevrada

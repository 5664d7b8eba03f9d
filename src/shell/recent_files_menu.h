#pragma once
// The recent files of the File menu: four items between two separators, each showing a file of
// the RecentList that is still there, numbered in the order shown.

#include "shell/recent_files.h"

#include <QObject>

#include <array>
#include <string>

class QAction;
class QMenu;

namespace mevrada {

class RecentFilesMenu : public QObject
{
    Q_OBJECT
public:
    // Adds the separators and the four items (MRUSeparator1, MRUFile1..4, MRUSeparator2).
    explicit RecentFilesMenu(QMenu* fileMenu);

    const RecentList& List() const { return m_list; }
    void SetList(const RecentList& list);
    // Brings the file to the top of the list. A path relative to the current folder (one given
    // on the command line) is kept as an absolute path: started elsewhere, the program would
    // otherwise open another file by that name, or none.
    void Add(const std::string& path);
    void SetEnabled(bool enabled);

signals:
    // An item was chosen: the file it names (a copy; opening it reorders the list).
    void Chosen(const std::string& path);

private:
    void Refresh();

    RecentList m_list;
    std::array<QAction*, 4> MRUFile;
};

} // namespace mevrada

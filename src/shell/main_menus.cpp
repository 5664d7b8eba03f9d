/*
 * The constructor creates the menus in display order and keeps a pointer to each item; the other
 * methods work on those same pointers, so an item keeps its shortcut and connections when its
 * caption or state changes. ToolModes calls these methods while it refreshes the window. The
 * current tool is not remembered here: the caller passes its number, or ready-made flags, with
 * each call.
 */
#include "shell/main_menus.h"
#include "gui/widgets.h"

#include "gui/tools/file_list_panel.h"
#include "shell/recent_files_menu.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace mevrada {

namespace {

// The menu owns the new action. Named hands the same action back, so an item is created, named and
// stored in one expression.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption)
{
    return Named(menu->addAction(caption), name);
}

} // namespace

MainMenus::MainMenus(QMainWindow& window) : QObject(&window)
{
    setObjectName(QStringLiteral("MainMenus"));
    QMenuBar* bar = window.menuBar();
    File1 = Named(bar->addMenu(tr("&File")), "File1");
    FileOpenMenu = AddItem(File1, "FileOpenMenu", tr("&Open MP3..."));
    FileSaveMenu = AddItem(File1, "FileSaveMenu", tr("&Save Split MP3's..."));
    FileMP3Menu = AddItem(File1, "FileMP3Menu", tr("Export Selection as &MP3..."));
    File1->addSeparator();
    ImportCueSheet1 = AddItem(File1, "ImportCueSheet1", tr("Import &Cue Sheet..."));
    ImportLabelFile1 = AddItem(File1, "ImportLabelFile1", tr("Import &Label File..."));
    ExportCueSheet1 = AddItem(File1, "ExportCueSheet1", tr("Export Markers as C&ue Sheet..."));
    ExportLabelFile1 = AddItem(File1, "ExportLabelFile1", tr("Export Markers as La&bel File..."));
    // Has to follow the four AddItem calls above, because it goes through their pointers, which
    // are unset until then.
    SetMarkerFileCommandsEnabled(false);
    File1->addSeparator();
    // Items appear in the order they are added, so creating the recent files here puts them above
    // Exit.
    Recent = new RecentFilesMenu(File1);
    Exit1 = AddItem(File1, "Exit1", tr("E&xit"));
    FileOpenMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FileSaveMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    FileMP3Menu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Added without items just to fix its place between File and Tools.
    Edit1 = Named(bar->addMenu(tr("&Edit")), "Edit1");

    Tools1 = Named(bar->addMenu(tr("&Tools")), "Tools1");
    // The index is the tool number, 0 for the Visual Editor up to 4 for Batch Mode; the separator
    // takes no index.
    ToolItems[0] = AddItem(Tools1, "VisualEditor1", tr("Select &Visual Editor..."));
    ToolItems[1] = AddItem(Tools1, "MP3Joiner1", tr("Select MP3 &Joiner..."));
    ToolItems[2] = AddItem(Tools1, "MP3WAV1", tr("Select MP3 -> &WAV..."));
    ToolItems[3] = AddItem(Tools1, "MP3Catalog1", tr("Select MP3 &Catalog..."));
    Tools1->addSeparator();
    ToolItems[4] = AddItem(Tools1, "BatchMode1", tr("Select &Batch Mode..."));

    Help1 = Named(bar->addMenu(tr("&Help")), "Help1");
    Introduction1 = AddItem(Help1, "Introduction1", tr("&Introduction..."));
    ToolGuide1 = AddItem(Help1, "ToolGuide1", tr("Tool &Guide..."));
    // The guide lists every key of the program.
    ToolGuide1->setShortcut(QKeySequence(Qt::Key_F1));
    Tutorials1 = AddItem(Help1, "Tutorials1", tr("&Tutorials..."));
    Help1->addSeparator();
    WebSite1 = AddItem(Help1, "WebSite1", tr("Mevrada on the &Web..."));
    Help1->addSeparator();
    AboutMevrada1 = AddItem(Help1, "AboutMevrada1", tr("&About Mevrada..."));

    // This menu is not part of the menu bar, so the window is given as the parent that deletes it.
    PopupMenu4 = Named(new QMenu(&window), "PopupMenu4");
    MoveItemUp1 = AddItem(PopupMenu4, "MoveItemUp1", tr("Move Item Up"));
    MoveItemDown1 = AddItem(PopupMenu4, "MoveItemDown1", tr("Move Item Down"));
    DeleteItem1 = AddItem(PopupMenu4, "DeleteItem1", tr("Delete Item"));
    PopupMenu4->addSeparator();
    ClearList1 = AddItem(PopupMenu4, "ClearList1", tr("Clear List"));
}

void MainMenus::ShowToolCaptions(std::uint8_t tool)
{
    // Both tables are indexed by tool number and must keep the same length, since the range check
    // looks at the first one alone. Tool 2 gives "&Add MP3..." and "&Convert to WAV..."; 5 or more
    // leaves both captions unchanged.
    static const char* const OpenCaptions[] = {"&Open MP3...", "&Add MP3...", "&Add MP3...",
                                               "&Select Directory...", "&Select Directory..."};
    static const char* const SaveCaptions[] = {"&Save Split MP3's...", "&Save Joined MP3...",
                                               "&Convert to WAV...", "&Create Catalog...",
                                               "Start &Batch..."};
    if (tool >= std::size(OpenCaptions))
        return;
    FileOpenMenu->setText(tr(OpenCaptions[tool]));
    FileSaveMenu->setText(tr(SaveCaptions[tool]));
}

void MainMenus::SetMarkerFileCommandsEnabled(bool enabled)
{
    for (QAction* command : {ImportCueSheet1, ImportLabelFile1, ExportCueSheet1, ExportLabelFile1})
        command->setEnabled(enabled);
}

// Export has its own flag because the list tools can save but have no selection to export. A
// disabled action ignores its shortcut too, so Ctrl+S and Ctrl+E follow these states.
void MainMenus::SetSaveCommandsEnabled(bool save, bool exportSelection)
{
    FileSaveMenu->setEnabled(save);
    FileMP3Menu->setEnabled(exportSelection);
}

void MainMenus::SetListCommandsEnabled(const ListCommands& commands)
{
    ClearList1->setEnabled(commands.Clear);
    DeleteItem1->setEnabled(commands.Delete);
    MoveItemUp1->setEnabled(commands.MoveUp);
    MoveItemDown1->setEnabled(commands.MoveDown);
}

} // namespace mevrada

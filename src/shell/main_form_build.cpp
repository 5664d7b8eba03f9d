// Construction of the main window's menus and the popup menu of the two file lists.

#include "shell/main_form.h"
#include "shell/recent_files_menu.h"

#include <QMenu>
#include <QMenuBar>

namespace mevrada {

namespace {

// Hands the same pointer back with its own type, so a widget or action can be created, named and
// stored in one expression. The name is read as Latin-1, which leaves plain ASCII literals
// unchanged.
template <typename W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The menu owns the action it adds; the returned pointer only gives access to it.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption)
{
    return Named(menu->addAction(caption), name);
}

} // namespace

// Items appear in the order of these calls, so moving a line moves the item on screen. Call this
// once per window: a second call would append another set of menus to the bar and redirect the
// members to it.
void TMevradaForm::BuildMenus()
{
    File1 = Named(menuBar()->addMenu(tr("&File")), "File1");
    FileOpenMenu = AddItem(File1, "FileOpenMenu", tr("&Open MP3..."));
    FileSaveMenu = AddItem(File1, "FileSaveMenu", tr("&Save Split MP3's..."));
    FileMP3Menu = AddItem(File1, "FileMP3Menu", tr("Export Selection as &MP3..."));
    // The constructor appends its own separators and items to File1 at once, so this line has to
    // stay between the export item and Exit.
    m_recent = new RecentFilesMenu(File1);
    Exit1 = AddItem(File1, "Exit1", tr("E&xit"));

    Tools1 = Named(menuBar()->addMenu(tr("&Tools")), "Tools1");
    // Slots are chosen by tool constant, not by menu position, and separators take no slot.
    ToolItems[VisualEditorTool] = AddItem(Tools1, "VisualEditor1", tr("Select &Visual Editor..."));
    ToolItems[JoinerTool] = AddItem(Tools1, "MP3Joiner1", tr("Select MP3 &Joiner..."));
    ToolItems[WavTool] = AddItem(Tools1, "MP3WAV1", tr("Select MP3 -> &WAV..."));
    ToolItems[CatalogTool] = AddItem(Tools1, "MP3Catalog1", tr("Select MP3 &Catalog..."));
    Tools1->addSeparator();
    ToolItems[BatchTool] = AddItem(Tools1, "BatchMode1", tr("Select &Batch Mode..."));

    Help1 = Named(menuBar()->addMenu(tr("&Help")), "Help1");
    Introduction1 = AddItem(Help1, "Introduction1", tr("&Introduction..."));
    ToolGuide1 = AddItem(Help1, "ToolGuide1", tr("Tool &Guide..."));
    Tutorials1 = AddItem(Help1, "Tutorials1", tr("&Tutorials..."));
    Help1->addSeparator();
    WebSite1 = AddItem(Help1, "WebSite1", tr("Mevrada on the &Web..."));
    Help1->addSeparator();
    AboutMevrada1 = AddItem(Help1, "AboutMevrada1", tr("&About Mevrada..."));

    // The popup of the two file lists.
    PopupMenu4 = Named(new QMenu(this), "PopupMenu4");
    // This menu is not on the menu bar; as a child of the form it is destroyed with it.
    MoveItemUp1 = AddItem(PopupMenu4, "MoveItemUp1", tr("Move Item Up"));
    MoveItemDown1 = AddItem(PopupMenu4, "MoveItemDown1", tr("Move Item Down"));
    DeleteItem1 = AddItem(PopupMenu4, "DeleteItem1", tr("Delete Item"));
    PopupMenu4->addSeparator();
    ClearList1 = AddItem(PopupMenu4, "ClearList1", tr("Clear List"));
}

} // namespace mevrada

// Construction of the main window's menus and the Visual Editor's panels and controls. The work
// area keeps fixed pixel geometry: the panels move by fixed amounts when they collapse, and the
// display maps frames onto a 459-pixel picture.

#include "editor/gui/marker_glyphs.h"
#include "editor/gui/marker_panel.h"
#include "editor/gui/section_panel.h"
#include "editor/gui/waveform_display.h"
#include "gui/art.h"
#include "gui/widgets.h"
#include "shell/main_form.h"
#include "shell/work_area.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace mevrada {

namespace {

template <typename W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption)
{
    return Named(menu->addAction(caption), name);
}

QMenu* AddSubmenu(QMenu* menu, const char* name, const QString& caption)
{
    QMenu* sub = Named(menu->addMenu(caption), name);
    sub->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
    return sub;
}

// The preset items of one copy of the "Auto Section Length" and "Auto Section Size" submenus;
// suffix is "1" or "2", as the two copies are named.
void AddPresetItems(QMenu* lengthMenu, QMenu* sizeMenu, const char* suffix)
{
    static const struct
    {
        const char* name;
        const char* caption;
    } lengths[] = {{"N15mins", "15 mins"},
                   {"N30minsTape", "30 mins (Tape)"},
                   {"N45minsTape", "45 mins (Tape)"},
                   {"N60mins", "60 mins"},
                   {"N74minsCDMD", "74 mins (CD/MD)"},
                   {"N80minsCD", "80 mins (CD)"}},
      sizes[] = {{"N144MbFloppyDisk", "1.44Mb (Floppy Disk)"},
                 {"N32Mb", "32Mb"},
                 {"N40MbIomegaClik", "40Mb (Iomega Clik)"},
                 {"N64Mb", "64Mb"},
                 {"N96Mb", "96Mb"},
                 {"N100MbIomegaZip", "100Mb (Iomega Zip)"},
                 {"N120MbLS120", "120Mb (LS120)"},
                 {"N128Mb", "128Mb"},
                 {"N250MbIomegaZip", "250Mb (Iomega Zip)"},
                 {"N640Mb74minCDR", "640Mb (74min CD-R)"},
                 {"N700Mb80minCDR", "700Mb (80min CD-R)"},
                 {"N1GbIomegaJaz", "1Gb (Iomega Jaz)"}};
    for (const auto& item : lengths)
        lengthMenu->addAction(QString::fromLatin1(item.caption))
            ->setObjectName(QString::fromLatin1(item.name) + QString::fromLatin1(suffix));
    for (const auto& item : sizes)
        sizeMenu->addAction(QString::fromLatin1(item.caption))
            ->setObjectName(QString::fromLatin1(item.name) + QString::fromLatin1(suffix));
}

} // namespace

void TMevradaForm::BuildMenus()
{
    File1 = Named(menuBar()->addMenu(tr("&File")), "File1");
    FileOpenMenu = AddItem(File1, "FileOpenMenu", tr("&Open MP3..."));
    FileSaveMenu = AddItem(File1, "FileSaveMenu", tr("&Save Split MP3's..."));
    FileMP3Menu = AddItem(File1, "FileMP3Menu", tr("Export Selection as &MP3..."));
    // The recent files stand between two separators, both drawn even when no file is listed.
    File1->setSeparatorsCollapsible(false);
    MRUSeparator1 = Named(File1->addSeparator(), "MRUSeparator1");
    for (int i = 0; i < 4; ++i) {
        MRUFile[i] = File1->addAction(QString());
        MRUFile[i]->setObjectName(QStringLiteral("MRUFile%1").arg(i + 1));
        MRUFile[i]->setVisible(false);
    }
    MRUSeparator2 = Named(File1->addSeparator(), "MRUSeparator2");
    Exit1 = AddItem(File1, "Exit1", tr("E&xit"));

    Tools1 = Named(menuBar()->addMenu(tr("&Tools")), "Tools1");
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

    // The display's popup menu.
    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    AddMarker1 = AddItem(PopupMenu1, "AddMarker1", tr("&Add Marker"));
    ResetMarkers1 = AddItem(PopupMenu1, "ResetMarkers1", tr("&Reset Markers"));
    PopupMenu1->addSeparator();
    ExportasMP31 = AddItem(PopupMenu1, "ExportasMP31", tr("Export as &MP3..."));
    S1 = AddItem(PopupMenu1, "S1", tr("&Split Wizard..."));
    PopupMenu1->addSeparator();
    AutoSectionLength2 = AddSubmenu(PopupMenu1, "AutoSectionLength2", tr("Auto Section &Length"));
    AutoSectionSize2 = AddSubmenu(PopupMenu1, "AutoSectionSize2", tr("Auto Section &Size"));
    AddPresetItems(AutoSectionLength2, AutoSectionSize2, "2");

    // The selected marker's popup menu.
    PopupMenu2 = Named(new QMenu(this), "PopupMenu2");
    DeleteMarker1 = AddItem(PopupMenu2, "DeleteMarker1", tr("&Delete Marker"));
    PopupMenu2->addSeparator();
    Play3SecsBefore1 = AddItem(PopupMenu2, "Play3SecsBefore1", tr("Play 3 Secs &Before"));
    Play3SecsAfter1 = AddItem(PopupMenu2, "Play3SecsAfter1", tr("Play 3 Secs &After"));

    // The popup of the section length and size fields.
    PopupMenu3 = Named(new QMenu(this), "PopupMenu3");
    AutoSectionLength1 = AddSubmenu(PopupMenu3, "AutoSectionLength1", tr("Auto Section &Length"));
    AutoSectionSize1 = AddSubmenu(PopupMenu3, "AutoSectionSize1", tr("Auto Section &Size"));
    AddPresetItems(AutoSectionLength1, AutoSectionSize1, "1");
    PopupMenu3->addSeparator();
    SplitWizard1 = AddItem(PopupMenu3, "SplitWizard1", tr("Split &Wizard..."));

    // The popup of the two file lists.
    PopupMenu4 = Named(new QMenu(this), "PopupMenu4");
    MoveItemUp1 = AddItem(PopupMenu4, "MoveItemUp1", tr("Move Item Up"));
    MoveItemDown1 = AddItem(PopupMenu4, "MoveItemDown1", tr("Move Item Down"));
    DeleteItem1 = AddItem(PopupMenu4, "DeleteItem1", tr("Delete Item"));
    PopupMenu4->addSeparator();
    ClearList1 = AddItem(PopupMenu4, "ClearList1", tr("Clear List"));
}

void TMevradaForm::BuildEditorPanels(QWidget* workArea)
{
    VisualPanel1 =
        new CollapsiblePanel(QStringLiteral("VisualPanel1"), tr("Visual MP3 Display"),
                             Picture::VisualEditor, QStringLiteral("Visual_Up"),
                             QStringLiteral("Visual_Down"), WorkArea::UpperHeight, workArea);
    VisualPanel1->setGeometry(WorkArea::Left, WorkArea::UpperTop, WorkArea::Width,
                              WorkArea::UpperHeight);
    // MP3Panel stands at 15,34 of VisualPanel1; the body starts at 1,25.
    MP3Panel = Named(new QFrame(VisualPanel1->Body()), "MP3Panel");
    MP3Panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    MP3Panel->setLineWidth(1);
    MP3Panel->setGeometry(14, 9, 461, 131);
    MP3Panel->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette border = MP3Panel->palette();
    border.setColor(QPalette::WindowText, Colours::PanelBorder);
    MP3Panel->setPalette(border);
    ImgMP3 = new WaveformDisplay(MP3Panel);
    ImgMP3->move(1, 1);
    m_displayHint = new QLabel(tr("Drop an MP3 file here, or choose File > Open MP3..."), MP3Panel);
    m_displayHint->setObjectName(QStringLiteral("DisplayHint"));
    m_displayHint->setGeometry(ImgMP3->geometry());
    m_displayHint->setAlignment(Qt::AlignCenter);
    m_displayHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette hint = m_displayHint->palette();
    hint.setColor(QPalette::WindowText, QColor(0x5a, 0x66, 0x73));
    m_displayHint->setPalette(hint);

    m_glyphs = new MarkerGlyphs(m_state.Editor, VisualPanel1->Body());
    // Glyph i's centre stands over column pixel(i) of the display, just below the panel.
    m_glyphs->setGeometry(MP3Panel->x() + 1 - 4, MP3Panel->geometry().bottom() + 1,
                          MP3Panel->width() + MarkerGlyphs::GlyphWidth, MarkerGlyphs::GlyphHeight);

    RangePanel1 = new MarkerPanel(m_state.Editor, WorkArea::LowerHeight, workArea);
    RangePanel1->setGeometry(WorkArea::Left, WorkArea::LowerTop, 242, WorkArea::LowerHeight);
    SectionPanel1 = new SectionPanel(m_state.Editor, WorkArea::LowerHeight, workArea);
    SectionPanel1->setGeometry(WorkArea::Left + 250, WorkArea::LowerTop, 242,
                               WorkArea::LowerHeight);
}

} // namespace mevrada

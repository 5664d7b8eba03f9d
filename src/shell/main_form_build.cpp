// Construction of the main window's menus, tool strip, panels and controls. The work area keeps
// fixed pixel geometry: the panels move by fixed amounts when they collapse, and the display
// maps frames onto a 459-pixel picture.

#include "analysis/id3.h"
#include "editor/stream_info.h"
#include "shell/art.h"
#include "shell/main_form.h"
#include "shell/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace mevrada {

namespace {

constexpr int ClientWidth = 780;
constexpr int ClientHeight = 453;
constexpr int StripHeight = 56;
constexpr int WorkLeft = 12;
constexpr int WorkWidth = 492;
constexpr int UpperTop = 68;
constexpr int LowerTop = 261; // 106 while the upper panel is collapsed
constexpr int UpperHeight = 180;
constexpr int LowerHeight = 155;
constexpr int InfoWidth = 264;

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

QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = Named(new QPushButton(caption, parent), name);
    button->setAutoDefault(false);
    return button;
}

QLabel* Caption(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

// A label that shows a value, bold, in the information texts of the Joiner and WAV panels.
QLabel* ValueLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = Named(new QLabel(text, parent), name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A masked time field "HH:MM:SS:XX"; unfilled digits show and read back as 0.
QLineEdit* TimeField(QWidget* parent, const char* name, const QString& hint)
{
    auto* field = Named(new QLineEdit(parent), name);
    field->setInputMask(QStringLiteral("99:99:99:99;0"));
    field->setToolTip(hint);
    return field;
}

QComboBox* FilterBox(QWidget* parent, const char* name)
{
    auto* box = Named(new QComboBox(parent), name);
    box->addItems({QStringLiteral("*.mp3"), QStringLiteral("*.mp*"), QStringLiteral("*.m*"),
                   QStringLiteral("*.*")});
    box->setCurrentIndex(0);
    return box;
}

QLineEdit* DirectoryBox(QWidget* parent, const char* name)
{
    auto* box = Named(new QLineEdit(QStringLiteral("None"), parent), name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    QPalette shown = box->palette();
    shown.setColor(QPalette::Base, shown.color(QPalette::Window));
    box->setPalette(shown);
    return box;
}

// The rows the catalogue and batch panels share: the folder with its button, the filename
// filter and the sub-folder switch. Rows 3 and 4 are left to the panel; row 5 stretches.
QGridLayout* DirectoryPanelGrid(QWidget* body, const QString& folderCaption, QLineEdit* folder,
                                QPushButton* select, QComboBox* filter, QCheckBox* subFolders)
{
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    grid->addWidget(Caption(body, folderCaption), 0, 0);
    grid->addWidget(folder, 0, 1, 1, 2);
    grid->addWidget(select, 0, 3);
    grid->addWidget(Caption(body, QObject::tr("Select Filename Filter:")), 1, 0);
    grid->addWidget(filter, 1, 1);
    grid->addWidget(Caption(body, QObject::tr("Advanced Settings:")), 2, 0);
    grid->addWidget(subFolders, 2, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
    return grid;
}

} // namespace

void TMevradaForm::BuildMenus()
{
    File1 = Named(menuBar()->addMenu(tr("&File")), "File1");
    FileOpenMenu = AddItem(File1, "FileOpenMenu", tr("&Open MP3..."));
    FileSaveMenu = AddItem(File1, "FileSaveMenu", tr("&Save Split MP3's..."));
    FileMP3Menu = AddItem(File1, "FileMP3Menu", tr("Export Selection as &MP3..."));
    MRUSeparator1 = Named(File1->addSeparator(), "MRUSeparator1");
    for (int i = 0; i < 4; ++i) {
        MRUFile[i] = File1->addAction(QString());
        MRUFile[i]->setObjectName(QStringLiteral("MRUFile%1").arg(i + 1));
        MRUFile[i]->setVisible(false);
    }
    MRUSeparator2 = Named(File1->addSeparator(), "MRUSeparator2");
    Exit1 = AddItem(File1, "Exit1", tr("E&xit"));

    Tools1 = Named(menuBar()->addMenu(tr("&Tools")), "Tools1");
    VisualEditor1 = AddItem(Tools1, "VisualEditor1", tr("Select &Visual Editor..."));
    MP3Joiner1 = AddItem(Tools1, "MP3Joiner1", tr("Select MP3 &Joiner..."));
    MP3WAV1 = AddItem(Tools1, "MP3WAV1", tr("Select MP3 -> &WAV..."));
    MP3Catalog1 = AddItem(Tools1, "MP3Catalog1", tr("Select MP3 &Catalog..."));
    Tools1->addSeparator();
    BatchMode1 = AddItem(Tools1, "BatchMode1", tr("Select &Batch Mode..."));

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

void TMevradaForm::BuildToolStrip(QWidget* central)
{
    ToolPanel1 =
        Named(new GradientPanel(Colours::StripBegin, Colours::StripEnd, Qt::Horizontal, central),
              "ToolPanel1");
    ToolPanel1->setGeometry(0, 0, ClientWidth, StripHeight);
    ToolPanel1->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; border: 1px solid transparent; border-radius: 5px;"
        " padding: 2px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 38);"
        " border-color: rgba(255, 255, 255, 70); }"
        "QToolButton:pressed { background: rgba(0, 0, 0, 40); }"));

    static const struct
    {
        const char* name;
        const char* caption;
        const char* hint;
        Picture picture;
    } tools[] = {
        {"Tool1", "Visual Editor", "Visual Editor", Picture::VisualEditor},
        {"Tool2", "MP3 Joiner", "MP3 Joiner", Picture::Joiner},
        {"Tool3", "MP3 ->WAV", "MP3 -> WAV", Picture::ToWav},
        {"Tool4", "MP3 Catalog", "MP3 Catalog", Picture::Catalog},
        {"Tool5", "Batch Mode", "Batch Mode", Picture::Batch},
    };
    auto* row = new QHBoxLayout(ToolPanel1);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);
    for (std::size_t i = 0; i < std::size(tools); ++i) {
        auto* button = Named(new QToolButton(ToolPanel1), tools[i].name);
        button->setText(tr(tools[i].caption));
        button->setToolTip(tr(tools[i].hint));
        button->setIcon(PictureIcon(tools[i].picture));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(84);
        ToolButtons[i] = button;
        row->addWidget(button);
    }
    row->addStretch();
}

void TMevradaForm::BuildEditorPanels(QWidget* central)
{
    VisualPanel1 = new CollapsiblePanel(QStringLiteral("VisualPanel1"), tr("Visual MP3 Display"),
                                        Picture::VisualEditor, QStringLiteral("Visual_Up"),
                                        QStringLiteral("Visual_Down"), UpperHeight, central);
    VisualPanel1->setGeometry(WorkLeft, UpperTop, WorkWidth, UpperHeight);
    // MP3Panel stands at 15,34 of VisualPanel1; the body starts at 1,25.
    MP3Panel = Named(new QFrame(VisualPanel1->Body()), "MP3Panel");
    MP3Panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    MP3Panel->setLineWidth(1);
    MP3Panel->setGeometry(14, 9, 461, 131);
    MP3Panel->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette border = MP3Panel->palette();
    border.setColor(QPalette::WindowText, Colours::PanelBorder);
    MP3Panel->setPalette(border);
    ImgMP3 = Named(new QLabel(MP3Panel), "ImgMP3");
    ImgMP3->setGeometry(1, 1, 459, 129);
    m_displayHint = new QLabel(tr("Drop an MP3 file here, or choose File > Open MP3..."), MP3Panel);
    m_displayHint->setObjectName(QStringLiteral("DisplayHint"));
    m_displayHint->setGeometry(ImgMP3->geometry());
    m_displayHint->setAlignment(Qt::AlignCenter);
    m_displayHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette hint = m_displayHint->palette();
    hint.setColor(QPalette::WindowText, QColor(0x5a, 0x66, 0x73));
    m_displayHint->setPalette(hint);

    RangePanel1 = new CollapsiblePanel(
        QStringLiteral("RangePanel1"), tr("Range Marker Information"), Picture::Markers,
        QStringLiteral("Range_Up"), QStringLiteral("Range_Down"), LowerHeight, central);
    RangePanel1->setGeometry(WorkLeft, LowerTop, 242, LowerHeight);
    {
        QWidget* body = RangePanel1->Body();
        RangeSelectMarker = Named(new QComboBox(body), "RangeSelectMarker");
        RangeSelectMarker->setToolTip(tr("Select Marker"));
        RangePos = TimeField(body, "RangePos", tr("Marker Position"));
        Range_Add = Button(body, "Range_Add", tr("Add Marker"));
        Range_Del = Button(body, "Range_Del", tr("Delete Marker"));
        // The two previews show their captions as hints: the panel is too narrow for the text.
        const std::pair<QToolButton**, std::pair<const char*, QString>> previews[] = {
            {&Range_Before, {"Range_Before", tr("Play 3 Secs Before")}},
            {&Range_After, {"Range_After", tr("Play 3 Secs After")}}};
        for (const auto& [button, nameAndCaption] : previews) {
            *button = Named(new QToolButton(body), nameAndCaption.first);
            (*button)->setText(nameAndCaption.second);
            (*button)->setToolTip(nameAndCaption.second);
            (*button)->setToolButtonStyle(Qt::ToolButtonIconOnly);
            (*button)->setIconSize(QSize(16, 16));
            (*button)->setFixedSize(30, 24);
        }
        Range_Before->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
        Range_After->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
        auto* grid = new QGridLayout(body);
        grid->setContentsMargins(8, 5, 8, 6);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(3);
        grid->addWidget(Caption(body, tr("Select Marker:")), 0, 0, 1, 4);
        grid->addWidget(RangeSelectMarker, 1, 0, 1, 4);
        grid->addWidget(Caption(body, tr("Marker Position:")), 2, 0, 1, 4);
        grid->addWidget(RangePos, 3, 0, 1, 2);
        grid->addWidget(Range_Before, 3, 2);
        grid->addWidget(Range_After, 3, 3);
        grid->addWidget(Range_Add, 4, 0);
        grid->addWidget(Range_Del, 4, 1, 1, 3);
        grid->setRowStretch(5, 1);
    }

    SectionPanel1 = new CollapsiblePanel(QStringLiteral("SectionPanel1"), tr("Section Information"),
                                         Picture::Sections, QStringLiteral("Sect_Up"),
                                         QStringLiteral("Sect_Down"), LowerHeight, central);
    SectionPanel1->setGeometry(WorkLeft + 250, LowerTop, 242, LowerHeight);
    {
        QWidget* body = SectionPanel1->Body();
        SectionTotal = ValueLabel(body, "SectionTotal", tr("None"));
        SectionSelectSection = Named(new QComboBox(body), "SectionSelectSection");
        SectionSelectSection->setToolTip(tr("Select Section"));
        SectionLengthEdit = TimeField(body, "SectionLengthEdit", tr("Approximate Length"));
        SectionLengthEdit->setContextMenuPolicy(Qt::CustomContextMenu);
        SectionSizeEdit = Named(new QLineEdit(QStringLiteral("0"), body), "SectionSizeEdit");
        SectionSizeEdit->setToolTip(tr("Approximate Size"));
        SectionSizeEdit->setMaxLength(10);
        SectionSizeEdit->setContextMenuPolicy(Qt::CustomContextMenu);
        auto* grid = new QGridLayout(body);
        grid->setContentsMargins(8, 5, 8, 6);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(3);
        grid->addWidget(Caption(body, tr("Total No. Of Sections:")), 0, 0);
        grid->addWidget(SectionTotal, 0, 1);
        grid->addWidget(Caption(body, tr("Select Section:")), 1, 0, 1, 2);
        grid->addWidget(SectionSelectSection, 2, 0, 1, 2);
        grid->addWidget(Caption(body, tr("Length:")), 3, 0);
        grid->addWidget(Caption(body, tr("Size (Kb):")), 3, 1);
        grid->addWidget(SectionLengthEdit, 4, 0);
        grid->addWidget(SectionSizeEdit, 4, 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(5, 1);
    }
}

void TMevradaForm::BuildListPanels(QWidget* central)
{
    const struct
    {
        CollapsiblePanel** listPanel;
        const char* listPanelName;
        QString listTitle;
        const char* listUp;
        const char* listDown;
        FileListBox** box;
        const char* boxName;
        CollapsiblePanel** infoPanel;
        const char* infoPanelName;
        QString infoTitle;
        const char* infoUp;
        const char* infoDown;
        Picture picture;
    } lists[] = {
        {&JoinListPanel1, "JoinListPanel1", tr("MP3 Joiner - File List"), "JoinList_Up",
         "JoinList_Down", &JoinListBox1, "JoinListBox1", &JoinPanel1, "JoinPanel1",
         tr("Join Information"), "Join_Up", "Join_Down", Picture::Joiner},
        {&WavListPanel1, "WavListPanel1", tr("MP3 -> WAV - File List"), "WavL_Up", "WavL_Down",
         &WavListBox1, "WavListBox1", &WavPanel1, "WavPanel1", tr("MP3 -> WAV Information"),
         "Wav_Up", "Wav_Down", Picture::ToWav},
    };
    for (const auto& list : lists) {
        auto* panel =
            new CollapsiblePanel(QString::fromLatin1(list.listPanelName), list.listTitle,
                                 list.picture, QString::fromLatin1(list.listUp),
                                 QString::fromLatin1(list.listDown), UpperHeight, central);
        panel->setGeometry(WorkLeft, UpperTop, WorkWidth, UpperHeight);
        *list.listPanel = panel;

        auto* box = new FileListBox(QString::fromLatin1(list.boxName), panel->Body());
        box->setHeaderLabels(
            {tr("No."), tr("Filename"), tr("Bitrate"), tr("Length"), tr("File Size")});
        box->headerItem()->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        box->FitColumns();
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        box->SetEmptyHint(tr("Drop MP3 files here, or choose File > Add MP3..."));
        auto* fill = new QVBoxLayout(panel->Body());
        fill->setContentsMargins(6, 6, 6, 6);
        fill->addWidget(box);
        *list.box = box;

        auto* info = new CollapsiblePanel(QString::fromLatin1(list.infoPanelName), list.infoTitle,
                                          Picture::Information, QString::fromLatin1(list.infoUp),
                                          QString::fromLatin1(list.infoDown), LowerHeight, central);
        info->setGeometry(WorkLeft, LowerTop, WorkWidth, LowerHeight);
        *list.infoPanel = info;
    }

    {
        QWidget* body = JoinPanel1->Body();
        JoinTxt1 = ValueLabel(body, "JoinTxt1", tr("None"));
        JoinTxt2 = ValueLabel(body, "JoinTxt2", QStringLiteral("00:00:00"));
        JoinTxt3 = ValueLabel(body, "JoinTxt3", QStringLiteral("0Kb"));
        Join_MoveUp = Button(body, "Join_MoveUp", tr("Move Up"));
        Join_MoveDown = Button(body, "Join_MoveDown", tr("Move Down"));
        Join_Del = Button(body, "Join_Del", tr("Delete"));
        Join_Clear = Button(body, "Join_Clear", tr("Clear List"));
        auto* grid = new QGridLayout(body);
        grid->setContentsMargins(12, 8, 12, 8);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(6);
        grid->addWidget(Caption(body, tr("Number of Files:")), 0, 0);
        grid->addWidget(JoinTxt1, 0, 1);
        grid->addWidget(Caption(body, tr("Total Play Length:")), 1, 0);
        grid->addWidget(JoinTxt2, 1, 1);
        grid->addWidget(Caption(body, tr("Total Audio Size:")), 2, 0);
        grid->addWidget(JoinTxt3, 2, 1);
        auto* note = Caption(body, tr("The files are joined in the order of the list."));
        note->setEnabled(false);
        grid->addWidget(note, 3, 0, 1, 2);
        grid->setColumnMinimumWidth(2, 24);
        grid->addWidget(Join_MoveUp, 0, 3);
        grid->addWidget(Join_MoveDown, 1, 3);
        grid->addWidget(Join_Del, 0, 4);
        grid->addWidget(Join_Clear, 1, 4);
        grid->setColumnStretch(2, 1);
        grid->setRowStretch(4, 1);
    }
    {
        QWidget* body = WavPanel1->Body();
        WavTxt1 = ValueLabel(body, "WavTxt1", tr("None"));
        Wav_Radio1 = Named(new QRadioButton(tr("In One Directory"), body), "Wav_Radio1");
        Wav_Radio2 = Named(new QRadioButton(tr("Beside Each MP3"), body), "Wav_Radio2");
        Wav_Radio1->setChecked(true);
        Wav_MoveUp = Button(body, "Wav_MoveUp", tr("Move Up"));
        Wav_MoveDown = Button(body, "Wav_MoveDown", tr("Move Down"));
        Wav_Del = Button(body, "Wav_Del", tr("Delete"));
        Wav_Clear = Button(body, "Wav_Clear", tr("Clear List"));
        auto* grid = new QGridLayout(body);
        grid->setContentsMargins(12, 8, 12, 8);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(6);
        grid->addWidget(Caption(body, tr("Number of Files:")), 0, 0);
        grid->addWidget(WavTxt1, 0, 1);
        grid->addWidget(Caption(body, tr("Save the WAV Files:")), 1, 0, 1, 2);
        grid->addWidget(Wav_Radio1, 2, 0, 1, 2);
        grid->addWidget(Wav_Radio2, 3, 0, 1, 2);
        grid->setColumnMinimumWidth(2, 24);
        grid->addWidget(Wav_MoveUp, 0, 3);
        grid->addWidget(Wav_MoveDown, 1, 3);
        grid->addWidget(Wav_Del, 0, 4);
        grid->addWidget(Wav_Clear, 1, 4);
        grid->setColumnStretch(2, 1);
        grid->setRowStretch(4, 1);
    }
}

void TMevradaForm::BuildDirectoryPanels(QWidget* central)
{
    CatalogPanel1 = new CollapsiblePanel(
        QStringLiteral("CatalogPanel1"), tr("MP3 Catalog - Settings"), Picture::Catalog,
        QStringLiteral("Catalog_Up"), QStringLiteral("Catalog_Down"), UpperHeight, central);
    CatalogPanel1->setGeometry(WorkLeft, UpperTop, WorkWidth, UpperHeight);
    {
        QWidget* body = CatalogPanel1->Body();
        Catalog_Dir = DirectoryBox(body, "Catalog_Dir");
        Catalog_Select = Button(body, "Catalog_Select", tr("Select Directory..."));
        Catalog_Filter = FilterBox(body, "Catalog_Filter");
        Catalog_Sub = Named(new QCheckBox(tr("Include Sub-Folders"), body), "Catalog_Sub");
        Catalog_Tag = Named(new QCheckBox(tr("Capture ID3 v1 Tag"), body), "Catalog_Tag");
        Catalog_Create = Button(body, "Catalog_Create", tr("Create Catalog"));
        QGridLayout* grid = DirectoryPanelGrid(body, tr("Directory to Catalog:"), Catalog_Dir,
                                               Catalog_Select, Catalog_Filter, Catalog_Sub);
        grid->addWidget(Catalog_Tag, 3, 1, 1, 2);
        grid->addWidget(Catalog_Create, 4, 3);
    }

    BatchPanel1 = new CollapsiblePanel(QStringLiteral("BatchPanel1"), tr("Batch Mode - Settings"),
                                       Picture::Batch, QStringLiteral("Batch_Up"),
                                       QStringLiteral("Batch_Down"), UpperHeight, central);
    BatchPanel1->setGeometry(WorkLeft, UpperTop, WorkWidth, UpperHeight);
    {
        QWidget* body = BatchPanel1->Body();
        Batch_Dir = DirectoryBox(body, "Batch_Dir");
        Batch_Select = Button(body, "Batch_Select", tr("Select Directory..."));
        Batch_Filter = FilterBox(body, "Batch_Filter");
        Batch_Sub = Named(new QCheckBox(tr("Include Sub-Folders"), body), "Batch_Sub");
        Batch_Go = Button(body, "Batch_Go", tr("Start Batch..."));
        auto* note = Caption(body, tr("Note: Batch Mode Overwrites the Existing MP3"));
        QFont bold = note->font();
        bold.setBold(true);
        note->setFont(bold);
        QPalette red = note->palette();
        red.setColor(QPalette::WindowText, QColor(0xb0, 0x24, 0x24));
        note->setPalette(red);
        QGridLayout* grid = DirectoryPanelGrid(body, tr("Directory to Process:"), Batch_Dir,
                                               Batch_Select, Batch_Filter, Batch_Sub);
        grid->addWidget(note, 3, 0, 1, 4);
        grid->addWidget(Batch_Go, 4, 3);
    }
}

void TMevradaForm::BuildInfoColumn(QWidget* central)
{
    InfoPanel1 =
        Named(new GradientPanel(Colours::InfoBegin, Colours::InfoEnd, Qt::Vertical, central),
              "InfoPanel1");
    InfoPanel1->setGeometry(ClientWidth - InfoWidth, StripHeight, InfoWidth,
                            ClientHeight - StripHeight);
    constexpr int SectionLeft = 6;
    constexpr int SectionWidth = InfoWidth - 12;

    MPEGPanel1 = new CollapsiblePanel(QStringLiteral("MPEGPanel1"), tr("MP3 Information"),
                                      Picture::Information, QStringLiteral("MPEG_Up"),
                                      QStringLiteral("MPEG_Down"), UpperHeight, InfoPanel1);
    MPEGPanel1->setGeometry(SectionLeft, UpperTop - StripHeight, SectionWidth, UpperHeight);
    {
        QWidget* body = MPEGPanel1->Body();
        // One line per pair, so that a long value ("MPEG Version 2.5 Layer III") may use the
        // room its short label leaves.
        auto* rowsLayout = new QVBoxLayout(body);
        rowsLayout->setContentsMargins(8, 4, 8, 4);
        rowsLayout->setSpacing(0);
        const auto rows = StreamInfoRows(MPEGData{});
        for (int i = 0; i < 9; ++i) {
            MPEGLbl[i] = new QLabel(
                QString::fromUtf8(rows[i].Label.data(), static_cast<int>(rows[i].Label.size())),
                body);
            MPEGLbl[i]->setObjectName(QStringLiteral("MPEGLbl%1").arg(i + 1));
            MPEGTxt[i] = new QLabel(tr("None"), body);
            MPEGTxt[i]->setObjectName(QStringLiteral("MPEGTxt%1").arg(i + 1));
            MPEGTxt[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            MPEGTxt[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            line->addWidget(MPEGLbl[i]);
            line->addWidget(MPEGTxt[i], 1);
            rowsLayout->addLayout(line);
        }
    }

    ID3Panel1 = new CollapsiblePanel(QStringLiteral("ID3Panel1"), tr("View ID3 v1 Tag"),
                                     Picture::Tag, QStringLiteral("ID3_Up"),
                                     QStringLiteral("ID3_Down"), UpperHeight, InfoPanel1);
    ID3Panel1->setGeometry(SectionLeft, LowerTop - StripHeight, SectionWidth, UpperHeight);
    {
        QWidget* body = ID3Panel1->Body();
        auto* grid = new QGridLayout(body);
        grid->setContentsMargins(8, 5, 8, 5);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(3);
        for (int i = 0; i < 5; ++i) {
            ID3Text[i] = new QLineEdit(body);
            ID3Text[i]->setObjectName(QStringLiteral("ID3Text%1").arg(i + 1));
            ID3Text[i]->setReadOnly(true);
            ID3Text[i]->setMaxLength(i == 3 ? int(TagYearWidth) : int(TagTextWidth));
            grid->addWidget(
                new QLabel(QString::fromLatin1(TagLabels[i].data(), int(TagLabels[i].size())),
                           body),
                i, 0);
            grid->addWidget(ID3Text[i], i, 1);
        }
        ID3Genre = Named(new QComboBox(body), "ID3Genre");
        ID3Genre->addItem(QString());
        for (const auto name : GenreNames)
            ID3Genre->addItem(QString::fromLatin1(name.data(), int(name.size())));
        ID3Genre->setMaxVisibleItems(16);
        grid->addWidget(new QLabel(tr("Genre:"), body), 5, 0);
        grid->addWidget(ID3Genre, 5, 1);
        grid->setColumnStretch(1, 1);
    }
}

} // namespace mevrada

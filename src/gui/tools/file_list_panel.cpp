/*
 * Shows a file list as rows and totals, and reports clicks and selection changes as signals
 * without editing the list itself. It keeps no reference to the list, so the caller passes it in
 * each time. After an edit, ShowList() has to come before UpdateControls(): the second takes the
 * selected row from the box, and the first rebuilds the box with its signals blocked, so no
 * SelectionChanged announces the new state. The kind given at construction decides which labels
 * and radio buttons exist; the pointers to the others stay null.
 */
#include "gui/tools/file_list_panel.h"

#include "editor/time_text.h"
#include "gui/art.h"
#include "gui/widgets.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace mevrada {

// The work area is the parent of this object and of both panels, so it owns all three. The panels
// are not children of this object, which is why SetVisible() has to reach each of them.
FileListPanel::FileListPanel(FileList::Kind kind, QWidget* workArea, const QRect& listPlace,
                             const QRect& infoPlace)
    : QObject(workArea), m_kind(kind)
{
    const bool joiner = kind == FileList::Kind::Joiner;
    const Picture picture = joiner ? Picture::Joiner : Picture::ToWav;
    m_listPanel =
        joiner
            ? new CollapsiblePanel(QStringLiteral("JoinListPanel1"), tr("MP3 Joiner - File List"),
                                   picture, QStringLiteral("JoinList_Up"),
                                   QStringLiteral("JoinList_Down"), listPlace.height(), workArea)
            : new CollapsiblePanel(QStringLiteral("WavListPanel1"), tr("MP3 -> WAV - File List"),
                                   picture, QStringLiteral("WavL_Up"), QStringLiteral("WavL_Down"),
                                   listPlace.height(), workArea);
    m_listPanel->setGeometry(listPlace);
    m_box = new FileListBox(joiner ? QStringLiteral("JoinListBox1") : QStringLiteral("WavListBox1"),
                            m_listPanel->Body());
    m_box->setHeaderLabels(
        {tr("No."), tr("Filename"), tr("Bitrate"), tr("Length"), tr("File Size")});
    // Column 4 is the file size; ShowList() aligns its cells the same way, so the heading stands
    // over the figures.
    m_box->headerItem()->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    m_box->FitColumns();
    // With this policy the box shows no menu of its own but emits customContextMenuRequested,
    // which is passed on below.
    m_box->setContextMenuPolicy(Qt::CustomContextMenu);
    m_box->SetEmptyHint(tr("Drop MP3 files here, or choose File > Add MP3..."));
    auto* fill = new QVBoxLayout(m_listPanel->Body());
    fill->setContentsMargins(6, 6, 6, 6);
    fill->addWidget(m_box);

    m_infoPanel =
        joiner ? new CollapsiblePanel(QStringLiteral("JoinPanel1"), tr("Join Information"),
                                      Picture::Information, QStringLiteral("Join_Up"),
                                      QStringLiteral("Join_Down"), infoPlace.height(), workArea)
               : new CollapsiblePanel(QStringLiteral("WavPanel1"), tr("MP3 -> WAV Information"),
                                      Picture::Information, QStringLiteral("Wav_Up"),
                                      QStringLiteral("Wav_Down"), infoPlace.height(), workArea);
    m_infoPanel->setGeometry(infoPlace);

    QWidget* body = m_infoPanel->Body();
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->addWidget(new QLabel(tr("Number of Files:"), body), 0, 0);
    if (joiner) {
        m_count = ValueLabel(body, "JoinTxt1", tr("None"));
        m_length = ValueLabel(body, "JoinTxt2", QStringLiteral("00:00:00"));
        m_size = ValueLabel(body, "JoinTxt3", QStringLiteral("0Kb"));
        m_moveUp = AddButton(body, "Join_MoveUp", tr("Move Up"));
        m_moveDown = AddButton(body, "Join_MoveDown", tr("Move Down"));
        m_delete = AddButton(body, "Join_Del", tr("Delete"));
        m_clear = AddButton(body, "Join_Clear", tr("Clear List"));
        grid->addWidget(m_count, 0, 1);
        grid->addWidget(new QLabel(tr("Total Play Length:"), body), 1, 0);
        grid->addWidget(m_length, 1, 1);
        grid->addWidget(new QLabel(tr("Total Audio Size:"), body), 2, 0);
        grid->addWidget(m_size, 2, 1);
        auto* note = new QLabel(tr("The files are joined in the order of the list."), body);
        // Disabled only to draw the note in grey; a label takes no input anyway.
        note->setEnabled(false);
        grid->addWidget(note, 3, 0, 1, 2);
    } else {
        m_count = ValueLabel(body, "WavTxt1", tr("None"));
        m_oneFolder = new QRadioButton(tr("In One Directory"), body);
        m_oneFolder->setObjectName(QStringLiteral("Wav_Radio1"));
        m_beside = new QRadioButton(tr("Beside Each MP3"), body);
        m_beside->setObjectName(QStringLiteral("Wav_Radio2"));
        // Radio buttons with the same parent exclude each other, so checking this one is enough to
        // give a defined start: WavBesideEachMp3() is false until the user picks the other.
        m_oneFolder->setChecked(true);
        m_moveUp = AddButton(body, "Wav_MoveUp", tr("Move Up"));
        m_moveDown = AddButton(body, "Wav_MoveDown", tr("Move Down"));
        m_delete = AddButton(body, "Wav_Del", tr("Delete"));
        m_clear = AddButton(body, "Wav_Clear", tr("Clear List"));
        grid->addWidget(m_count, 0, 1);
        grid->addWidget(new QLabel(tr("Save the WAV Files:"), body), 1, 0, 1, 2);
        grid->addWidget(m_oneFolder, 2, 0, 1, 2);
        grid->addWidget(m_beside, 3, 0, 1, 2);
    }
    // Column 2 holds no widget: it is a gap of at least 24 pixels that also takes the spare width,
    // which pushes the buttons to the right edge. Row 4, below the last used row in both layouts,
    // does the same for the height.
    grid->setColumnMinimumWidth(2, 24);
    grid->addWidget(m_moveUp, 0, 3);
    grid->addWidget(m_moveDown, 1, 3);
    grid->addWidget(m_delete, 0, 4);
    grid->addWidget(m_clear, 1, 4);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);

    // Collapsing the list moves the panel below it up by the height the list gave up.
    connect(m_listPanel, &CollapsiblePanel::Toggled, this, [this](bool collapsed) {
        // The move is relative to where the panel stands. With a shift of 120, a panel at y 300
        // goes to 180 on collapsing, and expanding adds the 120 again.
        const int shift = m_listPanel->CollapseShift();
        m_infoPanel->move(m_infoPanel->x(), m_infoPanel->y() + (collapsed ? -shift : shift));
    });
    connect(m_moveUp, &QPushButton::clicked, this, &FileListPanel::MoveUpClicked);
    connect(m_moveDown, &QPushButton::clicked, this, &FileListPanel::MoveDownClicked);
    connect(m_delete, &QPushButton::clicked, this, &FileListPanel::DeleteClicked);
    connect(m_clear, &QPushButton::clicked, this, &FileListPanel::ClearClicked);
    connect(m_box, &QTreeWidget::itemSelectionChanged, this, &FileListPanel::SelectionChanged);
    // For a scrolling widget such as this one, Qt gives the position relative to the viewport.
    // Mapping it through the box itself would put the menu too high by the height of the headings.
    connect(m_box, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        emit ContextMenuRequested(m_box->viewport()->mapToGlobal(at));
    });
}

QPushButton* FileListPanel::AddButton(QWidget* body, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, body);
    button->setObjectName(QString::fromLatin1(name));
    // Keeps Enter from pressing a list button if the panel is ever placed in a dialog.
    button->setAutoDefault(false);
    // A button keeps the room its caption needs in the current font.
    button->setMinimumWidth(button->sizeHint().width());
    return button;
}

void FileListPanel::SetVisible(bool visible)
{
    m_listPanel->setVisible(visible);
    m_infoPanel->setVisible(visible);
}

std::vector<QWidget*> FileListPanel::DropTargets() const
{
    // A scrolling widget receives drag events at its viewport, and the header is a scrolling
    // widget of its own, so both viewports are needed to cover the rows and the headings.
    return {m_box->viewport(), m_box->header()->viewport(), m_box->header()};
}

void FileListPanel::ShowList(const FileList& list, int select)
{
    // Clearing and reselecting would otherwise emit SelectionChanged while the rows are only
    // partly rebuilt. The blocker lasts until the method returns, so the final selection is silent
    // too.
    const QSignalBlocker quiet(m_box);
    m_box->clear();
    const std::string separator = QLocale().groupSeparator().toStdString();
    for (int row = 0; row < list.Count(); ++row) {
        const auto texts = list.RowTexts(row, separator);
        QStringList columns;
        for (const auto& text : texts)
            columns << QString::fromStdString(text);
        auto* item = new QTreeWidgetItem(columns);
        item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        // The whole path, shown as the file system gives it.
        item->setToolTip(1, QString::fromStdString(list.Record(row).FileName));
        m_box->addTopLevelItem(item);
    }
    m_box->FitColumns();
    // topLevelItem() returns null for an index out of range, so -1 and an index past the end both
    // lead to no selection: with three rows, 0 to 2 select a row and 3 selects none.
    if (QTreeWidgetItem* item = m_box->topLevelItem(select)) {
        m_box->setCurrentItem(item);
        // SelectedRow() reads the selection, not the current item, so the row is selected
        // explicitly.
        item->setSelected(true);
    } else {
        m_box->setCurrentItem(nullptr);
        m_box->clearSelection();
    }
}

int FileListPanel::SelectedRow() const
{
    const auto items = m_box->selectedItems();
    // The -1 for no selection is the value ShowList() takes for none, so a row read here can be
    // handed back after a rebuild.
    return items.isEmpty() ? -1 : m_box->indexOfTopLevelItem(items.first());
}

ListCommands FileListPanel::UpdateControls(const FileList& list)
{
    const int count = list.Count();
    const int row = SelectedRow();
    if (m_kind == FileList::Kind::Joiner) {
        // An empty list gets the same texts the constructor sets, so an emptied list looks like a
        // new one.
        if (count == 0) {
            m_count->setText(tr("None"));
            m_length->setText(QStringLiteral("00:00:00"));
            m_size->setText(QStringLiteral("0Kb"));
        } else {
            m_count->setText(QString::number(count));
            m_length->setText(QString::fromStdString(ShortTimeText(list.TotalHundredths())));
            m_size->setText(QString::fromStdString(
                KbText(list.TotalAudioBytes(), QLocale().groupSeparator().toStdString())));
        }
    } else {
        // The WAV tool has no length or size label; m_length and m_size are null here and must not
        // be touched.
        m_count->setText(count == 0 ? tr("None") : QString::number(count));
    }
    ListCommands commands;
    // With three files, row 0 allows Delete and MoveDown, row 1 allows everything, row 2 allows
    // Delete and MoveUp, and no selection leaves only Clear.
    commands.Clear = count > 0;
    commands.Delete = row >= 0;
    commands.MoveUp = row >= 1;
    // The first test is needed: without it, -1 would pass as a row above the last one in any list
    // that has files.
    commands.MoveDown = row >= 0 && row < count - 1;
    m_clear->setEnabled(commands.Clear);
    m_delete->setEnabled(commands.Delete);
    m_moveUp->setEnabled(commands.MoveUp);
    m_moveDown->setEnabled(commands.MoveDown);
    return commands;
}

bool FileListPanel::WavBesideEachMp3() const
{
    // The Joiner has no radio buttons, so the null test makes the answer false there.
    return m_beside != nullptr && m_beside->isChecked();
}

} // namespace mevrada

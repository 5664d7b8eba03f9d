/*
 * Builds one settings form for two tools: the kind passed to the constructor picks the captions,
 * the object names and what stands in the fourth row, and it is not kept afterwards. The widgets
 * themselves hold the settings, so each getter reads its widget at the time of the call. The two
 * buttons only pass their clicks on as signals; the folder box changes through SetFolder() alone,
 * since the user cannot type in it.
 */
#include "gui/tools/directory_panel.h"

#include "gui/art.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mevrada {

namespace {

// Both the text shown and the mark for "nothing chosen": SetFolder() writes it and Folder()
// compares with it. It is left untranslated, so the comparison does not depend on the language.
const QString NoFolder = QStringLiteral("None");

} // namespace

DirectoryPanel::DirectoryPanel(Kind kind, int height, QWidget* parent)
    : CollapsiblePanel(
          kind == Kind::Catalog ? QStringLiteral("CatalogPanel1") : QStringLiteral("BatchPanel1"),
          kind == Kind::Catalog ? tr("MP3 Catalog - Settings") : tr("Batch Mode - Settings"),
          kind == Kind::Catalog ? Picture::Catalog : Picture::Batch,
          kind == Kind::Catalog ? QStringLiteral("Catalog_Up") : QStringLiteral("Batch_Up"),
          kind == Kind::Catalog ? QStringLiteral("Catalog_Down") : QStringLiteral("Batch_Down"),
          height, parent)
{
    const bool catalog = kind == Kind::Catalog;
    const QString prefix = catalog ? QStringLiteral("Catalog_") : QStringLiteral("Batch_");
    QWidget* body = Body();

    m_folder = new QLineEdit(NoFolder, body);
    m_folder->setObjectName(prefix + QStringLiteral("Dir"));
    m_folder->setReadOnly(true);
    // Tab skips the box, but a click still lets the user select and copy the path.
    m_folder->setFocusPolicy(Qt::ClickFocus);
    QPalette shown = m_folder->palette();
    shown.setColor(QPalette::Base, shown.color(QPalette::Window));
    m_folder->setPalette(shown);

    m_select = new QPushButton(tr("Select Directory..."), body);
    m_select->setObjectName(prefix + QStringLiteral("Select"));
    // Inside a dialog, a push button would otherwise become a candidate for the Enter key.
    m_select->setAutoDefault(false);
    m_select->setMinimumWidth(m_select->sizeHint().width());

    m_filter = new QComboBox(body);
    m_filter->setObjectName(prefix + QStringLiteral("Filter"));
    // Mask() returns these texts as they stand, so they are patterns as well as captions and must
    // not be translated.
    m_filter->addItems({QStringLiteral("*.mp3"), QStringLiteral("*.mp*"), QStringLiteral("*.m*"),
                        QStringLiteral("*.*")});
    m_filter->setCurrentIndex(0);

    m_subFolders = new QCheckBox(tr("Include Sub-Folders"), body);
    m_subFolders->setObjectName(prefix + QStringLiteral("Sub"));

    m_start = new QPushButton(catalog ? tr("Create Catalog") : tr("Start Batch..."), body);
    m_start->setObjectName(catalog ? QStringLiteral("Catalog_Create") : QStringLiteral("Batch_Go"));
    m_start->setAutoDefault(false);
    m_start->setMinimumWidth(m_start->sizeHint().width());

    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    grid->addWidget(
        new QLabel(catalog ? tr("Directory to Catalog:") : tr("Directory to Process:"), body), 0,
        0);
    grid->addWidget(m_folder, 0, 1, 1, 2);
    grid->addWidget(m_select, 0, 3);
    grid->addWidget(new QLabel(tr("Select Filename Filter:"), body), 1, 0);
    grid->addWidget(m_filter, 1, 1);
    grid->addWidget(new QLabel(tr("Advanced Settings:"), body), 2, 0);
    grid->addWidget(m_subFolders, 2, 1, 1, 2);
    // Either branch fills row 3, so the start button sits in row 4 for both tools. Only the
    // Catalog creates the check box; for Batch the pointer stays null.
    if (catalog) {
        m_captureTag = new QCheckBox(tr("Capture ID3 v1 Tag"), body);
        m_captureTag->setObjectName(QStringLiteral("Catalog_Tag"));
        grid->addWidget(m_captureTag, 3, 1, 1, 2);
    } else {
        auto* note = new QLabel(tr("Note: Batch Mode Overwrites the Existing MP3"), body);
        QFont bold = note->font();
        bold.setBold(true);
        note->setFont(bold);
        QPalette red = note->palette();
        red.setColor(QPalette::WindowText, QColor(0xb0, 0x24, 0x24));
        note->setPalette(red);
        grid->addWidget(note, 3, 0, 1, 4);
    }
    grid->addWidget(m_start, 4, 3);
    // Column 2 takes the spare width: the folder box spans it and grows, while the filter box, in
    // column 1 only, does not. The empty row 5 takes the spare height and keeps the rows together
    // at the top.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);

    connect(m_select, &QPushButton::clicked, this, &DirectoryPanel::SelectClicked);
    connect(m_start, &QPushButton::clicked, this, &DirectoryPanel::StartClicked);
}

QString DirectoryPanel::Folder() const
{
    // The placeholder is turned back into an empty string here, so a caller tests isEmpty() and
    // does not mistake "None" for a path.
    return m_folder->text() == NoFolder ? QString() : m_folder->text();
}

QString DirectoryPanel::Mask() const
{
    return m_filter->currentText();
}

bool DirectoryPanel::SubFolders() const
{
    return m_subFolders->isChecked();
}

bool DirectoryPanel::CaptureTag() const
{
    // The null test makes this false for the Batch panel, which has no such check box.
    return m_captureTag != nullptr && m_captureTag->isChecked();
}

QString DirectoryPanel::FolderText() const
{
    return m_folder->text();
}

void DirectoryPanel::SetFolder(const QString& folder)
{
    m_folder->setText(folder.isEmpty() ? NoFolder : folder);
}

void DirectoryPanel::SetStartEnabled(bool enabled)
{
    m_start->setEnabled(enabled);
}

} // namespace mevrada

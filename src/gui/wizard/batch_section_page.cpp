/*
 * Builds the wizard page that sets how much of each batch file's audio is kept, and turns its
 * widgets into limits. One "save all" box governs two optional limits, a start point and a length,
 * each with a check box, a time field and a format label. The boxes' signals keep the fields'
 * enabled state in step with the ticks. Activate puts the page back to the whole audio, and Limits
 * reads the widgets when asked, so the choice is held nowhere else in this class.
 */
#include "gui/wizard/batch_section_page.h"

#include "wizard/batch.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace mevrada {

TBatchSectionPage::TBatchSectionPage()
    : TWizardPage("BatchSectionPanel1",
                  {"Select MP3 Section Settings", "What section limits should Mevrada apply?",
                   "::/Save6.html"})
{
    QVBoxLayout* layout = PageLayout(this);
    layout->addWidget(
        NewLabel(this, "BatchSection_Label1", QStringLiteral("Save All MP3 Data - Recommended:")));
    BatchSection_Check1 =
        NewCheck(this, "BatchSection_Check1", QStringLiteral("Save All MP3 Data"), true);
    IndentedRow(layout)->addWidget(BatchSection_Check1);
    layout->addSpacing(6);
    layout->addWidget(
        NewLabel(this, "BatchSection_Label2",
                 QStringLiteral("Select Custom Section Limits for Mevrada to apply:")));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    BatchSection_Check2 =
        NewCheck(this, "BatchSection_Check2", QStringLiteral("Custom Start Point"), false);
    BatchSection_Start =
        NewTimeEdit(this, "BatchSection_Start", QStringLiteral("Custom Start Point"));
    BatchSection_Label3 = NewLabel(this, "BatchSection_Label3", QStringLiteral("HH:MM:SS:XX"));
    BatchSection_Check3 =
        NewCheck(this, "BatchSection_Check3", QStringLiteral("Custom Length"), false);
    BatchSection_Length = NewTimeEdit(this, "BatchSection_Length", QStringLiteral("Custom Length"));
    BatchSection_Label4 = NewLabel(this, "BatchSection_Label4", QStringLiteral("HH:MM:SS:XX"));
    // Matches the "save all" box, which starts ticked. The two time fields get their state from
    // BatchSection_Check1Click when the page is activated.
    SetEnabled({BatchSection_Check2, BatchSection_Label3, BatchSection_Check3, BatchSection_Label4},
               false);
    // The sample has nine digits where the format label shows eight, and 12 pixels are added, so a
    // full time fits whatever the font.
    const int timeWidth =
        BatchSection_Start->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:000")) + 12;
    BatchSection_Start->setFixedWidth(timeWidth);
    BatchSection_Length->setFixedWidth(timeWidth);
    grid->addWidget(BatchSection_Check2, 0, 0);
    grid->addWidget(BatchSection_Start, 0, 1);
    grid->addWidget(BatchSection_Label3, 0, 2);
    grid->addWidget(BatchSection_Check3, 1, 0);
    grid->addWidget(BatchSection_Length, 1, 1);
    grid->addWidget(BatchSection_Label4, 1, 2);
    // The empty fourth column takes the spare width, which keeps each format label next to its
    // field.
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    layout->addStretch();

    // toggled also fires when code changes a tick, so the resets in Activate reach these handlers
    // too.
    connect(BatchSection_Check1, &QCheckBox::toggled, this, [this] { BatchSection_Check1Click(); });
    connect(BatchSection_Check2, &QCheckBox::toggled, this, [this](bool on) {
        BatchSection_Start->setEnabled(on);
        BatchSection_Label3->setEnabled(on);
    });
    connect(BatchSection_Check3, &QCheckBox::toggled, this, [this](bool on) {
        BatchSection_Length->setEnabled(on);
        BatchSection_Label4->setEnabled(on);
    });
}

void TBatchSectionPage::Activate(const SaveRequest& request)
{
    TWizardPage::Activate(request);
    // The whole audio of every file.
    BatchSection_Check1->setChecked(true);
    BatchSection_Check2->setChecked(false);
    BatchSection_Check3->setChecked(false);
    BatchSection_Start->setText(QStringLiteral("00000000"));
    BatchSection_Length->setText(QStringLiteral("00000000"));
    // Called directly because toggled stays silent when the tick does not change: on the first
    // activation the box is already ticked from the constructor.
    BatchSection_Check1Click();
}

std::optional<BatchSectionLimits> TBatchSectionPage::Limits() const
{
    // Unticked limits hand over their text as well; the flag before each text tells whether it
    // counts.
    return BatchLimitsFromPage(BatchSection_Check1->isChecked(), BatchSection_Check2->isChecked(),
                               BatchSection_Start->displayText().toStdString(),
                               BatchSection_Check3->isChecked(),
                               BatchSection_Length->displayText().toStdString());
}

// A field is enabled only when "save all" is off and its own box is ticked. With "save all" off,
// the start box ticked and the length box not, the start row opens and the length field stays
// grey. The ticks themselves are not changed here, so switching "save all" on and off again brings
// the same rows back.
void TBatchSectionPage::BatchSection_Check1Click()
{
    const bool custom = !BatchSection_Check1->isChecked();
    BatchSection_Check2->setEnabled(custom);
    BatchSection_Check3->setEnabled(custom);
    const bool start = custom && BatchSection_Check2->isChecked();
    const bool length = custom && BatchSection_Check3->isChecked();
    SetEnabled({BatchSection_Start, BatchSection_Label3}, start);
    SetEnabled({BatchSection_Length, BatchSection_Label4}, length);
}

} // namespace mevrada

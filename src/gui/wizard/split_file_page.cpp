/*
 * Builds the wizard page where the user picks which sections to split out and how the resulting
 * files are named and titled, with a live example of the name. Edits to the name, template and
 * title widgets, and a new section choice, lead to RefreshExample, which runs the page's own Fill
 * on scratch options so that the preview follows the same rules as the real output. Activate
 * resets the page for a split request, and Fill copies the widgets into the job's options. The
 * text last put into the title box by the page is kept in m_proposedTitles, and comparing the box
 * with it is how typed titles are told from proposed ones.
 */
#include "gui/wizard/split_file_page.h"

#include "editor/sections.h"
#include "gui/widgets.h"
#include "gui/wizard/split_tag_page.h"
#include "wizard/job_building.h"
#include "wizard/output_names.h"
#include "wizard/section_tags.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <filesystem>

namespace mevrada {

TSplitFilePage::TSplitFilePage(const TSplitTagPage& tags)
    : TWizardPage("SplitFilePanel1", {"Custom File and Filename Settings",
                                      "What files should Mevrada produce?", "::/Save1.html"}),
      m_tags(tags)
{
    QVBoxLayout* layout = PageLayout(this);
    layout->addWidget(
        NewLabel(this, "SplitFile_Label1", QStringLiteral("Select the Sections to create:")));
    SplitFile_Sections = NewList(this, "SplitFile_Sections", QStringLiteral("Sections To Create"));
    // The order matters: Fill and ChosenSections cast the combo index straight to SectionChoice,
    // so a reordered or inserted entry needs the same change in that enum.
    SplitFile_Sections->addItems({QStringLiteral("All Sections"), QStringLiteral("Odd Sections"),
                                  QStringLiteral("Even Sections")});
    QHBoxLayout* sections = IndentedRow(layout);
    sections->addWidget(SplitFile_Sections);
    sections->addStretch();
    layout->addSpacing(6);
    layout->addWidget(NewLabel(this, "SplitFile_Label2",
                               QStringLiteral("Select the Custom Filename options for output:")));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    SplitFile_PreText = NewEdit(this, "SplitFile_PreText", QStringLiteral("Part "),
                                QStringLiteral("Pre Section Number Text"));
    SplitFile_PostText =
        NewEdit(this, "SplitFile_PostText", QString(), QStringLiteral("Post Section Number Text"));
    grid->addWidget(NewLabel(this, "SplitFile_Label3", QStringLiteral("Pre Section Number Text:")),
                    0, 0);
    grid->addWidget(SplitFile_PreText, 0, 1);
    grid->addWidget(NewLabel(this, "SplitFile_Label4", QStringLiteral("Post Section Number Text:")),
                    1, 0);
    grid->addWidget(SplitFile_PostText, 1, 1);
    layout->addLayout(grid);
    SplitFile_Zeros = NewCheck(this, "SplitFile_Zeros",
                               QStringLiteral("Add Preceding 0's to Section Numbers"), true);
    IndentedRow(layout)->addWidget(SplitFile_Zeros);
    SplitFile_Exact =
        NewCheck(this, "SplitFile_Exact", QStringLiteral("Exact cuts (gapless)"), false);
    IndentedRow(layout)->addWidget(SplitFile_Exact);
    auto* names = new QGridLayout;
    names->setContentsMargins(16, 0, 0, 0);
    names->setHorizontalSpacing(8);
    names->setVerticalSpacing(4);
    SplitFile_Template =
        NewEdit(this, "SplitFile_Template", QString(),
                QStringLiteral("{n} {N} {title} {artist} {album} {source} {start}"), 255);
    SplitFile_Template->setToolTip(QStringLiteral(
        "Names from a template instead of the texts above: {n} the number, {N} the count, "
        "{title}, {artist}, {album}, {source} (the file's name), {start} (HH-MM-SS)"));
    names->addWidget(NewLabel(this, "SplitFile_Label6", QStringLiteral("Name Template:")), 0, 0);
    names->addWidget(SplitFile_Template, 0, 1);
    names->addWidget(NewLabel(this, "SplitFile_Label7", QStringLiteral("Part Titles:")), 1, 0,
                     Qt::AlignTop);
    SplitFile_Titles = Named(new QPlainTextEdit(this), "SplitFile_Titles");
    SplitFile_Titles->setToolTip(QStringLiteral("One title a line, for the parts in order: their "
                                                "ID3 v2 and ID3 v1 titles"));
    // Tab moves on to the next widget instead of putting a tab character into a title.
    SplitFile_Titles->setTabChangesFocus(true);
    // Room for four lines of text plus 12 pixels; longer lists scroll.
    SplitFile_Titles->setMaximumHeight(SplitFile_Titles->fontMetrics().lineSpacing() * 4 + 12);
    names->addWidget(SplitFile_Titles, 1, 1);
    layout->addLayout(names);
    layout->addSpacing(6);
    layout->addWidget(NewLabel(this, "SplitFile_Label5", QStringLiteral("Example Filename:")));
    SplitFile_Example = NewLabel(this, "SplitFile_Example", QString());
    SplitFile_Example->setMinimumWidth(302);
    // The text comes from file names, tags and typed input, so plain text stops Qt from rendering
    // something like <b> as markup.
    SplitFile_Example->setTextFormat(Qt::PlainText);
    QFont bold = SplitFile_Example->font();
    bold.setBold(true);
    SplitFile_Example->setFont(bold);
    IndentedRow(layout)->addWidget(SplitFile_Example, 1);
    layout->addStretch();

    connect(SplitFile_Zeros, &QCheckBox::toggled, this, [this] { RefreshExample(); });
    connect(SplitFile_PreText, &QLineEdit::textChanged, this, [this] { RefreshExample(); });
    connect(SplitFile_PostText, &QLineEdit::textChanged, this, [this] { RefreshExample(); });
    connect(SplitFile_Template, &QLineEdit::textChanged, this, [this] { RefreshExample(); });
    connect(SplitFile_Titles, &QPlainTextEdit::textChanged, this, [this] { RefreshExample(); });
    // The titles are proposed before the example is refreshed, so the example reads a list that
    // already fits the new choice.
    connect(SplitFile_Sections, &QComboBox::currentIndexChanged, this, [this] {
        ProposeTitles();
        RefreshExample();
    });
}

// For other tools the widgets keep their contents. For a split, a file named show.mp3 sets the
// post text to " - show.mp3"; with no open file it is just " - ".
void TSplitFilePage::Activate(const SaveRequest& request)
{
    TWizardPage::Activate(request);
    if (request.Tool != SaveTool::Split)
        return;
    // The open file's name after the number, no template, and the titles proposed afresh for
    // this file's sections.
    const std::string name =
        request.OpenFile != nullptr
            ? std::filesystem::path(request.OpenFile->FileName).filename().string()
            : std::string();
    SplitFile_PostText->setText(QStringLiteral(" - ") + QString::fromStdString(name));
    SplitFile_Template->clear();
    SplitFile_Titles->clear();
    // Cleared together with the box so that the two match again; otherwise ProposeTitles would
    // take the difference for typed titles and return without proposing any.
    m_proposedTitles.clear();
    ProposeTitles();
}

// A rejected template leaves NameTemplate as it was, and an unchanged proposal adds no PartTitles.
// Changed titles are split with blank lines kept, so "A", an empty line and "C" give three entries
// and C stays with the third part. Titles are appended, so the options passed in should not
// already hold a list from an earlier call.
void TSplitFilePage::Fill(SaveOptions& options) const
{
    SplitFileOptions& file = options.SplitFile;
    // The index is -1 when nothing is selected; max turns that into 0, the first entry.
    file.Sections = static_cast<SectionChoice>(std::max(0, SplitFile_Sections->currentIndex()));
    file.PreText = SplitFile_PreText->text().toStdString();
    file.PostText = SplitFile_PostText->text().toStdString();
    file.Zeros = SplitFile_Zeros->isChecked();
    options.Exact = SplitFile_Exact->isChecked();
    // A template with an unknown field names nothing: the example says why.
    if (const std::string text = SplitFile_Template->text().toStdString();
        !text.empty() && NameTemplateError(text).empty())
        file.NameTemplate = text;
    // The parts' titles once the user changed the proposal.
    if (const QString titles = SplitFile_Titles->toPlainText(); titles != m_proposedTitles)
        for (const QString& line : titles.split(QLatin1Char('\n')))
            options.SplitTag.PartTitles.push_back(line.trimmed().toStdString());
}

void TSplitFilePage::RefreshExample()
{
    SplitFileOptions file;
    file.PreText = SplitFile_PreText->text().toStdString();
    file.PostText = SplitFile_PostText->text().toStdString();
    file.Zeros = SplitFile_Zeros->isChecked();
    const std::string nameTemplate = SplitFile_Template->text().toStdString();
    // Without a template the name depends only on the pre text, post text and zeros setting, so no
    // request or tags are needed.
    if (nameTemplate.empty()) {
        SplitFile_Example->setText(QString::fromStdString(ExampleFileName(file)));
        return;
    }
    // Returning here shows the reason in place of a name and keeps a rejected template from
    // reaching NameFromTemplate.
    if (const std::string error = NameTemplateError(nameTemplate); !error.empty()) {
        SplitFile_Example->setText(QString::fromStdString(error));
        return;
    }
    // The first part's name, with the texts typed on the tag page and its title from the list.
    SaveOptions options;
    // The tag page goes first because SectionTagV2Edit below reads its values from
    // options.SplitTag; Fill then adds the titles to the same options.
    m_tags.Fill(options);
    Fill(options);
    NameFields fields;
    if (Request() != nullptr && Request()->OpenFile != nullptr)
        fields = SourceNameFields(*Request()->OpenFile, SectionTagV2Edit(options.SplitTag));
    // ChosenSections gives 0 when no file is open or no section matches, and the example still
    // shows a count of at least 1.
    fields.Count = std::max(1, ChosenSections());
    // This list is empty while the proposal is untouched, so "Track 1" does not replace the title
    // already in fields; a blank first line does not either.
    const std::vector<std::string>& titles = options.SplitTag.PartTitles;
    if (!titles.empty() && !titles.front().empty())
        fields.Title = titles.front();
    SplitFile_Example->setText(
        QString::fromStdString(NameFromTemplate(nameTemplate, fields, ".mp3")));
}

// Tests each section number, counted from 1, against the current choice. With five sections, of
// which 1, 3 and 5 are accepted, the result is 3.
int TSplitFilePage::ChosenSections() const
{
    if (Request() == nullptr || Request()->OpenFile == nullptr)
        return 0;
    const int count = SectionCount(Request()->Markers, Request()->OpenFile->FrameCount);
    const auto choice = static_cast<SectionChoice>(std::max(0, SplitFile_Sections->currentIndex()));
    int chosen = 0;
    for (int j = 1; j <= count; ++j)
        chosen += SectionChosen(choice, j) ? 1 : 0;
    return chosen;
}

// Numbers the parts to be produced, not the sections they come from: two chosen sections give
// "Track 1" and "Track 2" even if they are sections 2 and 4. With none chosen the box is left
// empty.
void TSplitFilePage::ProposeTitles()
{
    // Titles the user typed stay; the proposal follows the sections chosen.
    if (SplitFile_Titles->toPlainText() != m_proposedTitles)
        return;
    QStringList lines;
    for (int n = 1; n <= ChosenSections(); ++n)
        lines << QStringLiteral("Track %1").arg(n);
    // Stored before the box is set, because setPlainText fires textChanged, and RefreshExample
    // then calls Fill, which would take the new text for typed titles if it compared it with the
    // old proposal.
    m_proposedTitles = lines.join(QLatin1Char('\n'));
    SplitFile_Titles->setPlainText(m_proposedTitles);
}

} // namespace mevrada

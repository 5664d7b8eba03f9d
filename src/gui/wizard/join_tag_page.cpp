/*
 * Builds the wizard page on which the tag of a joined file is typed or copied from one of the
 * files joined. The constructor lays out the controls and connects their signals; Activate then
 * resets them for each request and, for the Join tool, lists the files to copy from. While the
 * page is up, choosing a file overwrites the fields, and each edit refreshes the note about
 * overlong texts. Fill finally copies the controls into the save options without changing the
 * page. Title, artist, album, year and comment keep this order in every five-element array, so an
 * index means the same field throughout.
 */
#include "gui/wizard/join_tag_page.h"

#include "analysis/id3.h"
#include "gui/wizard/tag_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace mevrada {

TJoinTagPage::TJoinTagPage()
    : TWizardPage("JoinTagPanel1",
                  {"Select ID3 Tag Settings", "What ID3 Tags should Mevrada add?", "::/Save4.html"})
{
    QVBoxLayout* layout = PageLayout(this);
    JoinTag_Add = NewCheck(this, "JoinTag_Add", QStringLiteral("Add ID3 v1 Tag"), true);
    layout->addWidget(JoinTag_Add);
    JoinTag_Label1 =
        NewLabel(this, "JoinTag_Label1", QStringLiteral("Use an Existing ID3 v1 Tag:"));
    JoinTag_Use = NewList(this, "JoinTag_Use", QStringLiteral("Use Existing Tag"));
    JoinTag_Use->setEnabled(false);
    QHBoxLayout* use = IndentedRow(layout);
    use->addWidget(JoinTag_Label1);
    use->addWidget(JoinTag_Use, 1);
    JoinTag_Label2 =
        NewLabel(this, "JoinTag_Label2", QStringLiteral("Modify ID3 v1 Tag Information:"));
    layout->addWidget(JoinTag_Label2);
    static const char* const labelNames[] = {"JoinTag_ID3Label1", "JoinTag_ID3Label2",
                                             "JoinTag_ID3Label3", "JoinTag_ID3Label4",
                                             "JoinTag_ID3Label5", "JoinTag_ID3Label6"};
    static const char* const captions[] = {
        "Title:", "Artist:", "Album:", "Year:", "Genre:", "Comment:"};
    static const char* const editNames[] = {"JoinTag_Edit1", "JoinTag_Edit2", "JoinTag_Edit3",
                                            "JoinTag_Edit4", "JoinTag_Edit5"};
    static const char* const hints[] = {"Title", "Artist", "Album", "Year", "Comment"};
    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    for (int i = 0; i < 6; ++i)
        JoinTag_ID3Label[i] = NewLabel(this, labelNames[i], QString::fromLatin1(captions[i]));
    for (int i = 0; i < 5; ++i)
        // No length limit: the ID3 v2 tag takes the whole text, the ID3 v1 tag its beginning.
        JoinTag_Edit[i] = NewEdit(this, editNames[i], QString(), QString::fromLatin1(hints[i]));
    JoinTag_Genre = NewGenreBox(this, "JoinTag_Genre");
    JoinTag_Genre->setCurrentIndex(-1);
    // The genre box goes between year and comment, so grid rows and edit indexes part after row 3:
    // row 4 is the genre and row 5 holds JoinTag_Edit[4], the comment. The captions follow the
    // rows, the hints follow the edits.
    const std::array<QWidget*, 6> fields{JoinTag_Edit[0], JoinTag_Edit[1], JoinTag_Edit[2],
                                         JoinTag_Edit[3], JoinTag_Genre,   JoinTag_Edit[4]};
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(JoinTag_ID3Label[i], i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    JoinTag_Chapters =
        NewCheck(this, "JoinTag_Chapters", QStringLiteral("Write the files as chapters"), false);
    JoinTag_Chapters->setToolTip(QStringLiteral(
        "An ID3 v2 chapter for each file joined, titled with its ID3 v1 title or its name"));
    layout->addWidget(JoinTag_Chapters);
    JoinTag_Note = NewLabel(this, "JoinTag_Note", QString());
    JoinTag_Note->setWordWrap(true);
    // Ignoring the label's own width lets a long note wrap within the page instead of forcing the
    // wizard wider.
    JoinTag_Note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    JoinTag_Note->hide();
    layout->addWidget(JoinTag_Note);
    layout->addStretch();

    connect(JoinTag_Add, &QCheckBox::toggled, this, [this] { RefreshNote(); });
    for (QLineEdit* edit : JoinTag_Edit)
        connect(edit, &QLineEdit::textChanged, this, [this] { RefreshNote(); });
    connect(JoinTag_Add, &QCheckBox::toggled, this, [this] { JoinTag_AddClick(); });
    // Qt emits activated only for a choice made by the user, so filling or resetting the list in
    // code does not overwrite the fields.
    connect(JoinTag_Use, &QComboBox::activated, this,
            [this](int index) { JoinTag_UseChange(index); });
}

void TJoinTagPage::Activate(const SaveRequest& request)
{
    TWizardPage::Activate(request);
    // Added, with nothing typed.
    JoinTag_Add->setChecked(true);
    for (QLineEdit* edit : JoinTag_Edit)
        edit->clear();
    JoinTag_Genre->setCurrentIndex(-1);
    JoinTag_Chapters->setChecked(false);
    // Called directly because setChecked emits toggled only on a change: a box that was already
    // checked would otherwise leave the enabled states untouched.
    JoinTag_AddClick();
    if (request.Tool != SaveTool::Join)
        return;
    // The files' tags to start from, by their place in the Joiner's list.
    JoinTag_Use->clear();
    // The blank first row stands for no file. It shifts the others by one, so row 1 is
    // JoinFiles[0] and row 3 is JoinFiles[2]; JoinTag_UseChange undoes this shift.
    JoinTag_Use->addItem(QString());
    for (std::size_t n = 0; n < request.JoinFiles.size(); ++n)
        JoinTag_Use->addItem(QStringLiteral("File %1 - %2")
                                 .arg(n + 1)
                                 .arg(request.JoinFiles[n].HasTagV1 == 1
                                          ? QStringLiteral("(TAG)")
                                          : QStringLiteral("(NO TAG)")));
    // Adding the first item to an empty combo box makes it current, so the selection is taken away
    // again once the list is full.
    JoinTag_Use->setCurrentIndex(-1);
    JoinTag_Use->setEnabled(JoinTag_Add->isChecked());
}

// The texts are copied whether or not the tag is to be added; joined.Add alone carries that
// choice. A genre that was not chosen goes out as item -1.
void TJoinTagPage::Fill(SaveOptions& options) const
{
    JoinTagOptions& joined = options.JoinTag;
    joined.Add = JoinTag_Add->isChecked();
    // The ID3 v1 tag takes Windows-1252 bytes, the ID3 v2 tag the texts as typed (UTF-8).
    const std::array<std::string*, 5> v1{&joined.Title, &joined.Artist, &joined.Album, &joined.Year,
                                         &joined.Comment};
    const std::array<std::string*, 5> v2{&joined.TitleV2, &joined.ArtistV2, &joined.AlbumV2,
                                         &joined.YearV2, &joined.CommentV2};
    for (std::size_t i = 0; i < v1.size(); ++i) {
        *v1[i] = TagBytesFromText(JoinTag_Edit[i]->text());
        *v2[i] = JoinTag_Edit[i]->text().toStdString();
    }
    joined.GenreItem = JoinTag_Genre->currentIndex();
    // For tools other than Join, the chapter option keeps the value the caller gave it.
    if (Request() != nullptr && Request()->Tool == SaveTool::Join)
        options.Chapters.Write = JoinTag_Chapters->isChecked();
}

void TJoinTagPage::RefreshNote()
{
    const QString note = JoinTag_Add->isChecked()
                             ? TagV1OverflowNote(JoinTag_Edit, {true, true, true, true, true})
                             : QString();
    JoinTag_Note->setText(note);
    JoinTag_Note->setVisible(!note.isEmpty());
}

// Only the enabled state changes, so texts typed before unchecking come back when the box is
// checked again. The chapters box is left alone, as chapters do not depend on the ID3 v1 tag.
void TJoinTagPage::JoinTag_AddClick()
{
    const bool on = JoinTag_Add->isChecked();
    SetEnabled({JoinTag_Use, JoinTag_Genre, JoinTag_Label1, JoinTag_Label2}, on);
    for (QLineEdit* edit : JoinTag_Edit)
        edit->setEnabled(on);
    for (QLabel* label : JoinTag_ID3Label)
        label->setEnabled(on);
}

void TJoinTagPage::JoinTag_UseChange(int index)
{
    if (Request() == nullptr || index < 0)
        return;
    const std::vector<MPEGData>& files = Request()->JoinFiles;
    // Turns the row back into a file: with three files, row 3 gives files[2], while row 0 or a row
    // past the end gives none and empties the fields.
    const MPEGData* file = index >= 1 && index <= static_cast<int>(files.size())
                               ? &files[static_cast<std::size_t>(index - 1)]
                               : nullptr;
    if (file == nullptr) {
        for (QLineEdit* edit : JoinTag_Edit)
            edit->clear();
        JoinTag_Genre->setCurrentIndex(0);
        return;
    }
    const std::array<std::span<const std::uint8_t>, 5> texts{
        file->TagTitle, file->TagArtist, file->TagAlbum, file->TagYear, file->TagComment};
    for (std::size_t i = 0; i < texts.size(); ++i)
        JoinTag_Edit[i]->setText(TagTextFromBytes(TagDisplayText(texts[i])));
    // Item 0 is the state for a file without an ID3 v1 tag. With one, the genre number moves up by
    // one, so genre 17 selects item 18, and a number of GenreCount or more selects nothing.
    JoinTag_Genre->setCurrentIndex(0);
    if (file->HasTagV1 == 1)
        JoinTag_Genre->setCurrentIndex(file->TagGenre < GenreCount ? file->TagGenre + 1 : -1);
}

} // namespace mevrada

#include "gui/wizard/split_tag_page.h"

#include "analysis/id3.h"
#include "gui/wizard/tag_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace mevrada {

TSplitTagPage::TSplitTagPage()
    : TWizardPage("SplitTagPanel1",
                  {"Select ID3 Tag Settings", "What ID3 Tags should Mevrada add?", "::/Save2.html"})
{
    QVBoxLayout* layout = PageLayout(this);
    SplitTag_ver1 = NewCheck(this, "SplitTag_ver1", QStringLiteral("Create/Save ID3 v1 Tag"), true);
    layout->addWidget(SplitTag_ver1);
    SplitTag_Label1 =
        NewLabel(this, "SplitTag_Label1", QStringLiteral("Overwrite ID3 v1 Tag Information:"));
    layout->addWidget(SplitTag_Label1);
    static const char* const checkNames[] = {"SplitTag_Check1", "SplitTag_Check2",
                                             "SplitTag_Check3", "SplitTag_Check4",
                                             "SplitTag_Check5", "SplitTag_Check6"};
    static const char* const captions[] = {
        "Title:", "Artist:", "Album:", "Year:", "Genre:", "Comment:"};
    static const char* const editNames[] = {"SplitTag_Edit1", "SplitTag_Edit2", "SplitTag_Edit3",
                                            "SplitTag_Edit4", "SplitTag_Edit5"};
    static const char* const hints[] = {"Title", "Artist", "Album", "Year", "Comment"};
    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    for (int i = 0; i < 6; ++i) {
        SplitTag_Check[i] =
            NewCheck(this, checkNames[i], QString::fromLatin1(captions[i]), false, true);
        grid->addWidget(SplitTag_Check[i], i, 0, Qt::AlignLeft);
    }
    for (int i = 0; i < 5; ++i) {
        const QString hint = QString::fromLatin1(hints[i]);
        // Empty, the field's name a greyed hint: only what the user types is written.
        // No length limit: the ID3 v2 tag takes the whole text, the ID3 v1 tag its beginning.
        SplitTag_Edit[i] = NewEdit(this, editNames[i], QString(), hint);
        SplitTag_Edit[i]->setEnabled(false);
    }
    SplitTag_Genre = NewGenreBox(this, "SplitTag_Genre");
    SplitTag_Genre->setEnabled(false);
    // Rows: title, artist, album, year, genre, comment; the comment edit is SplitTag_Edit5.
    const std::array<QWidget*, 6> fields{SplitTag_Edit[0], SplitTag_Edit[1], SplitTag_Edit[2],
                                         SplitTag_Edit[3], SplitTag_Genre,   SplitTag_Edit[4]};
    for (int i = 0; i < 6; ++i)
        grid->addWidget(fields[i], i, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    SplitTag_ver2 =
        NewCheck(this, "SplitTag_ver2", QStringLiteral("Save Existing ID3 v2 Tag"), true);
    layout->addWidget(SplitTag_ver2);
    SplitTag_Exact =
        NewCheck(this, "SplitTag_Exact", QStringLiteral("Exact cuts (gapless)"), false);
    layout->addWidget(SplitTag_Exact);
    SplitTag_Chapters =
        NewCheck(this, "SplitTag_Chapters", QStringLiteral("Write markers as chapters"), false);
    SplitTag_Chapters->setToolTip(
        QStringLiteral("One file of every section from the first marker to the last, with an "
                       "ID3 v2 chapter for each section (CHAP and CTOC frames)"));
    layout->addWidget(SplitTag_Chapters);
    SplitTag_Note = NewLabel(this, "SplitTag_Note", QString());
    SplitTag_Note->setWordWrap(true);
    SplitTag_Note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    SplitTag_Note->hide();
    layout->addWidget(SplitTag_Note);
    layout->addStretch();

    connect(SplitTag_ver2, &QCheckBox::toggled, this, [this] { RefreshTagNote(); });
    connect(SplitTag_Chapters, &QCheckBox::toggled, this, [this] { RefreshTagNote(); });
    connect(SplitTag_ver1, &QCheckBox::toggled, this, [this] { SplitTag_ver1Click(); });
    for (QCheckBox* check : SplitTag_Check)
        connect(check, &QCheckBox::toggled, this, [this] { SplitTag_ver1Click(); });
    for (QLineEdit* edit : SplitTag_Edit)
        connect(edit, &QLineEdit::textChanged, this, [this] { RefreshTagNote(); });
}

void TSplitTagPage::Activate(const SaveRequest& request)
{
    TWizardPage::Activate(request);
    // Tags kept as the source has them, no field replaced, the edits empty with their names as
    // greyed hints.
    SplitTag_ver1->setChecked(true);
    SplitTag_ver2->setChecked(true);
    for (QCheckBox* check : SplitTag_Check)
        check->setChecked(false);
    for (QLineEdit* edit : SplitTag_Edit)
        edit->clear();
    SplitTag_Genre->setCurrentIndex(0);
    const MPEGData* open = request.OpenFile;
    if (request.Tool == SaveTool::Split || request.Tool == SaveTool::Export) {
        // The open file's ID3 v1 texts, ready to be ticked.
        if (open != nullptr && open->HasTagV1 == 1) {
            const std::array<std::span<const std::uint8_t>, 5> texts{
                open->TagTitle, open->TagArtist, open->TagAlbum, open->TagYear, open->TagComment};
            for (std::size_t i = 0; i < texts.size(); ++i)
                SplitTag_Edit[i]->setText(TagTextFromBytes(TagDisplayText(texts[i])));
            SplitTag_Genre->setCurrentIndex(open->TagGenre < GenreCount ? open->TagGenre + 1 : -1);
        }
        SplitTag_ver2->setEnabled(open != nullptr && open->HasTagV2 == 1);
    } else {
        // Batch Mode's files are found only when it runs.
        SplitTag_ver2->setEnabled(true);
    }
    // A split asks for exact cuts on its file-naming page, export and Batch Mode here.
    SplitTag_Exact->setVisible(request.Tool != SaveTool::Split);
    // Chapters are an export's; not onto the open file itself, which the user agreed to trim
    // to the one section.
    SplitTag_Chapters->setChecked(false);
    SplitTag_Chapters->setVisible(request.Tool == SaveTool::Export);
    SplitTag_Chapters->setEnabled(!request.TrimInPlace && request.Markers.size() >= 2);
    // The fields follow their boxes again after the resets above.
    SplitTag_ver1Click();
}

void TSplitTagPage::Fill(SaveOptions& options) const
{
    SectionTagOptions& tags = options.SplitTag;
    tags.CreateTagV1 = SplitTag_ver1->isChecked();
    tags.SaveTagV2 = SplitTag_ver2->isChecked();
    tags.SetTitle = SplitTag_Check[0]->isChecked();
    tags.SetArtist = SplitTag_Check[1]->isChecked();
    tags.SetAlbum = SplitTag_Check[2]->isChecked();
    tags.SetYear = SplitTag_Check[3]->isChecked();
    tags.SetGenre = SplitTag_Check[4]->isChecked();
    tags.SetComment = SplitTag_Check[5]->isChecked();
    // The ID3 v1 tag takes Windows-1252 bytes, the ID3 v2 tag the texts as typed (UTF-8).
    const std::array<std::string*, 5> v1{&tags.Title, &tags.Artist, &tags.Album, &tags.Year,
                                         &tags.Comment};
    const std::array<std::string*, 5> v2{&tags.TitleV2, &tags.ArtistV2, &tags.AlbumV2, &tags.YearV2,
                                         &tags.CommentV2};
    for (std::size_t i = 0; i < v1.size(); ++i) {
        *v1[i] = TagBytesFromText(SplitTag_Edit[i]->text());
        *v2[i] = SplitTag_Edit[i]->text().toStdString();
    }
    tags.GenreItem = SplitTag_Genre->currentIndex();
    if (Request() != nullptr && Request()->Tool == SaveTool::Export)
        options.Chapters.Write = SplitTag_Chapters->isChecked() && SplitTag_Chapters->isEnabled();
}

void TSplitTagPage::SplitTag_ver1Click()
{
    const bool on = SplitTag_ver1->isChecked();
    SplitTag_Label1->setEnabled(on);
    for (QCheckBox* check : SplitTag_Check)
        check->setEnabled(on);
    const std::array<QWidget*, 6> fields{SplitTag_Edit[0], SplitTag_Edit[1], SplitTag_Edit[2],
                                         SplitTag_Edit[3], SplitTag_Genre,   SplitTag_Edit[4]};
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i]->setEnabled(on && SplitTag_Check[i]->isChecked());
    RefreshTagNote();
}

void TSplitTagPage::RefreshTagNote()
{
    QString note;
    bool ticked = false;
    for (QCheckBox* check : SplitTag_Check)
        ticked = ticked || check->isChecked();
    // What will be written: the ticked fields go into the ID3 v2 tag (the source's kept one,
    // or a new one) and into an ID3 v1 tag the source has.
    const bool tagV2 = SplitTag_ver2->isChecked();
    if (Request() != nullptr && ticked) {
        const MPEGData* open = Request()->OpenFile;
        const bool keepV1 = SplitTag_ver1->isChecked();
        if (Request()->Tool == SaveTool::Batch)
            note = tagV2 ? QStringLiteral("The ticked fields go into each file's ID3 v2 tag (a "
                                          "new one for a file without)%1; the final page counts "
                                          "them.")
                               .arg(keepV1 ? QStringLiteral(" and into the ID3 v1 tag a file has")
                                           : QString())
                         : QStringLiteral("The ticked fields are written only into files that "
                                          "have an ID3 v1 tag; the final page counts them.");
        else if (open != nullptr && open->HasTagV2 != 1 && tagV2)
            note = QStringLiteral("This file has no ID3 v2 tag: the outputs get a new one with "
                                  "the ticked fields%1.")
                       .arg(keepV1 && open->HasTagV1 == 1
                                ? QStringLiteral(", and its ID3 v1 tag with them")
                                : QStringLiteral(" (and no ID3 v1 tag)"));
        else if (open != nullptr && open->HasTagV2 == 1 && tagV2)
            note = QStringLiteral("The ticked fields replace their frames in the file's ID3 v2 "
                                  "tag (its cover and other frames are kept)%1.")
                       .arg(keepV1 && open->HasTagV1 == 1
                                ? QStringLiteral(" and go into its ID3 v1 tag")
                                : QString());
        else if (open != nullptr && open->HasTagV1 != 1)
            note = QStringLiteral("This file has no ID3 v1 tag: the output gets none, so the "
                                  "ticked fields are not written.");
    }
    // The ID3 v1 tag (Batch Mode's files with one, the source's here) cuts long texts.
    const bool tagV1 = SplitTag_ver1->isChecked() && Request() != nullptr &&
                       (Request()->Tool == SaveTool::Batch ||
                        (Request()->OpenFile != nullptr && Request()->OpenFile->HasTagV1 == 1));
    // Edit i is written by the box of row i; the genre row (4) sits before the comment.
    const std::array<bool, 5> written{
        SplitTag_Check[0]->isChecked(), SplitTag_Check[1]->isChecked(),
        SplitTag_Check[2]->isChecked(), SplitTag_Check[3]->isChecked(),
        SplitTag_Check[5]->isChecked()};
    if (const QString longer = TagV1OverflowNote(SplitTag_Edit, written);
        tagV1 && !longer.isEmpty())
        note = note.isEmpty() ? longer : note + QLatin1Char(' ') + longer;
    if (SplitTag_Chapters->isChecked() && Request() != nullptr) {
        const std::size_t sections = Request()->Markers.size() - 1;
        const QString chapters =
            QStringLiteral("The export holds every section from the first marker to the last "
                           "(%1), each an ID3 v2 chapter.")
                .arg(sections == 1 ? QStringLiteral("1 section")
                                   : QStringLiteral("%1 sections").arg(sections));
        note = note.isEmpty() ? chapters : note + QLatin1Char(' ') + chapters;
    }
    SplitTag_Note->setText(note);
    SplitTag_Note->setVisible(!note.isEmpty());
}

} // namespace mevrada

// The option pages of the save wizard: their controls, the rules that enable them, and the
// core's option records filled from them.

#include "gui/widgets.h"
#include "gui/wizard/save_wizard_form.h"

#include "analysis/id3.h"
#include "editor/sections.h"
#include "gui/wizard/tag_text.h"
#include "wizard/job_building.h"
#include "wizard/section_tags.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>

namespace mevrada {

namespace {

// Builds the save wizard's pages in code, greys or frees their controls as boxes are ticked, and
// turns the state of the controls into the option records a run works from. Each Build function
// lays out one page and keeps the controls needed later in members of the form; the click and
// refresh functions and Options then work on those members. They use the pointers unchecked, so
// the pages must be built first. Options reads the pages whatever the tool, and both
// BatchPageOptions and the example file name draw on it. The open request is shared through
// m_request, which may be null or carry no open file, so the functions that use it test for that.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text)
{
    return Named(new QLabel(text, parent), name);
}

// With captionLeft the caption stands before the box, so a column of such checks reads like the
// labels of a form, with its fields to the right.
QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& text, bool ticked,
                    bool captionLeft = false)
{
    auto* box = Named(new QCheckBox(text, parent), name);
    box->setChecked(ticked);
    // Reversing the layout direction of this one widget swaps box and caption; the text itself is
    // not changed.
    if (captionLeft)
        box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

// The hint serves twice, as the tooltip and as the greyed placeholder, which Qt shows only while
// the edit is empty. A placeholder is never part of text(), so an untouched field reads back as
// empty.
QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text, const QString& hint,
                   int maxLength = 0)
{
    auto* edit = Named(new QLineEdit(text, parent), name);
    edit->setToolTip(hint);
    edit->setPlaceholderText(hint);
    // Zero stands for no limit of our own. Handed on to setMaxLength it would be a real limit and
    // allow no text at all.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// A fade length: whole seconds, at most three digits. The validator refuses every other key and
// pasted text that is not digits alike.
QLineEdit* NewSecondsEdit(QWidget* parent, const char* name, const QString& hint)
{
    // Starts at 5 and greyed, in step with the fade check beside it, which starts unticked.
    QLineEdit* edit = NewEdit(parent, name, QStringLiteral("5"), hint, 3);
    // The pattern accepts no digits too, so the user can empty the field before typing a new
    // length; whoever reads the text must cope with an empty string. The edit is the validator's
    // parent and deletes it.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edit));
    edit->setEnabled(false);
    // Wide enough for four digits, one more than can be typed, with 16 pixels over for the frame
    // and margins. Measuring the font keeps this right at other font sizes.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    return edit;
}

// "HH:MM:SS:XX": four pairs of digits; unfilled digits read back as 0.
QLineEdit* NewTimeEdit(QWidget* parent, const char* name, const QString& hint)
{
    auto* edit = Named(new QLineEdit(parent), name);
    // The part after the semicolon makes 0 the blank character. Qt's text() leaves blanks out, so
    // zeros are lost there; read this edit with displayText(), as BatchPageOptions does.
    edit->setInputMask(QStringLiteral("99:99:99:99;0"));
    // Only the eight digits are given; the colons come from the mask.
    edit->setText(QStringLiteral("00000000"));
    edit->setToolTip(hint);
    edit->setEnabled(false);
    return edit;
}

QComboBox* NewList(QWidget* parent, const char* name, const QString& hint)
{
    auto* box = Named(new QComboBox(parent), name);
    box->setToolTip(hint);
    return box;
}

// The empty entry, then the genres in genre order: entry i >= 1 is genre i - 1.
QComboBox* NewGenreBox(QWidget* parent, const char* name)
{
    QComboBox* box = NewList(parent, name, QStringLiteral("Genre"));
    box->addItem(QString());
    // The name is passed as data and length together, so it need not end in a zero byte. The loop
    // must add the genres in order and without gaps, because the entry's index is later turned
    // back into a genre by subtracting 1.
    for (int g = 0; g < GenreCount; ++g)
        box->addItem(QString::fromUtf8(GenreName(g).data(), static_cast<int>(GenreName(g).size())));
    box->setCurrentIndex(0);
    return box;
}

// Giving the page to the constructor installs the layout on it, and the page then owns the layout.
QVBoxLayout* PageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 4);
    layout->setSpacing(4);
    return layout;
}

// A row of widgets indented under a heading label.
QHBoxLayout* IndentedRow(QVBoxLayout* page)
{
    auto* row = new QHBoxLayout;
    // The 16 pixels match the left margin of the option grids on these pages, so single rows and
    // grids line up under their headings.
    row->setContentsMargins(16, 0, 0, 0);
    // The page's layout takes ownership of the row; the caller only adds widgets to it.
    page->addLayout(row);
    return row;
}

void SetEnabled(std::initializer_list<QWidget*> widgets, bool on)
{
    for (QWidget* widget : widgets)
        widget->setEnabled(on);
}

// Gives a field's text in the byte form kept for the ID3 v1 tag. The ID3 v2 texts do not pass
// through here: Options reads them as UTF-8 from the same edits.
std::string EditBytes(const QLineEdit* edit)
{
    return TagBytesFromText(edit->text());
}

} // namespace

// The page is made without a parent, so the caller owns it until it is put into a container. No
// signals are connected here; the function only creates controls, and the rules between them live
// in the refresh functions.
QWidget* TSaveWizardForm::BuildSplitFilePage()
{
    auto* page = Named(new QWidget, "SplitFilePanel1");
    QVBoxLayout* layout = PageLayout(page);
    layout->addWidget(
        NewLabel(page, "SplitFile_Label1", QStringLiteral("Select the Sections to create:")));
    SplitFile_Sections = NewList(page, "SplitFile_Sections", QStringLiteral("Sections To Create"));
    // The order of these entries is part of the code's logic: Options and ChosenSections cast the
    // index straight to SectionChoice. Moving or inserting an entry means changing that enum
    // alike.
    SplitFile_Sections->addItems({QStringLiteral("All Sections"), QStringLiteral("Odd Sections"),
                                  QStringLiteral("Even Sections")});
    QHBoxLayout* sections = IndentedRow(layout);
    sections->addWidget(SplitFile_Sections);
    sections->addStretch();
    layout->addSpacing(6);
    layout->addWidget(NewLabel(page, "SplitFile_Label2",
                               QStringLiteral("Select the Custom Filename options for output:")));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // The space at the end of the default is meant to be there: it parts the word from the number
    // that follows.
    SplitFile_PreText = NewEdit(page, "SplitFile_PreText", QStringLiteral("Part "),
                                QStringLiteral("Pre Section Number Text"));
    SplitFile_PostText =
        NewEdit(page, "SplitFile_PostText", QString(), QStringLiteral("Post Section Number Text"));
    grid->addWidget(NewLabel(page, "SplitFile_Label3", QStringLiteral("Pre Section Number Text:")),
                    0, 0);
    grid->addWidget(SplitFile_PreText, 0, 1);
    grid->addWidget(NewLabel(page, "SplitFile_Label4", QStringLiteral("Post Section Number Text:")),
                    1, 0);
    grid->addWidget(SplitFile_PostText, 1, 1);
    layout->addLayout(grid);
    SplitFile_Zeros = NewCheck(page, "SplitFile_Zeros",
                               QStringLiteral("Add Preceding 0's to Section Numbers"), true);
    IndentedRow(layout)->addWidget(SplitFile_Zeros);
    // The same choice has a second box on the tag page. ExactCuts reads this one, and SetExactCuts
    // sets both.
    SplitFile_Exact =
        NewCheck(page, "SplitFile_Exact", QStringLiteral("Exact cuts (gapless)"), false);
    IndentedRow(layout)->addWidget(SplitFile_Exact);
    auto* names = new QGridLayout;
    names->setContentsMargins(16, 0, 0, 0);
    names->setHorizontalSpacing(8);
    names->setVerticalSpacing(4);
    // The hint lists the fields a template may use, and so stays visible in the empty edit.
    SplitFile_Template =
        NewEdit(page, "SplitFile_Template", QString(),
                QStringLiteral("{n} {N} {title} {artist} {album} {source} {start}"), 255);
    // Replaces the tooltip NewEdit set with a fuller one; the placeholder keeps the short list of
    // fields.
    SplitFile_Template->setToolTip(QStringLiteral(
        "Names from a template instead of the texts above: {n} the number, {N} the count, "
        "{title}, {artist}, {album}, {source} (the file's name), {start} (HH-MM-SS)"));
    names->addWidget(NewLabel(page, "SplitFile_Label6", QStringLiteral("Name Template:")), 0, 0);
    names->addWidget(SplitFile_Template, 0, 1);
    names->addWidget(NewLabel(page, "SplitFile_Label7", QStringLiteral("Part Titles:")), 1, 0,
                     Qt::AlignTop);
    SplitFile_Titles = Named(new QPlainTextEdit(page), "SplitFile_Titles");
    SplitFile_Titles->setToolTip(QStringLiteral("One title a line, for the parts in order: their "
                                                "ID3 v2 and ID3 v1 titles"));
    // Tab moves on to the next control. Otherwise it would put a tab character into a title and
    // hold the keyboard in this box.
    SplitFile_Titles->setTabChangesFocus(true);
    // Four lines of text at the current font, and 12 pixels for frame and margins: with a line
    // spacing of 15 that is 72 pixels. Longer lists scroll.
    SplitFile_Titles->setMaximumHeight(SplitFile_Titles->fontMetrics().lineSpacing() * 4 + 12);
    names->addWidget(SplitFile_Titles, 1, 1);
    layout->addLayout(names);
    layout->addSpacing(6);
    layout->addWidget(NewLabel(page, "SplitFile_Label5", QStringLiteral("Example Filename:")));
    SplitFile_Example = NewLabel(page, "SplitFile_Example", QString());
    SplitFile_Example->setMinimumWidth(302);
    // The example contains text the user typed. As plain text, characters such as < and & show as
    // they are and are not taken for markup.
    SplitFile_Example->setTextFormat(Qt::PlainText);
    QFont bold = SplitFile_Example->font();
    bold.setBold(true);
    SplitFile_Example->setFont(bold);
    IndentedRow(layout)->addWidget(SplitFile_Example, 1);
    layout->addStretch();
    return page;
}

// The fields of the tag are laid out in six rows, but only five of them are line edits, since the
// genre is a list. Up to the year, check and edit share an index; after it they part: check 4 is
// the genre, and check 5 belongs to edit 4, the comment.
QWidget* TSaveWizardForm::BuildSplitTagPage()
{
    auto* page = Named(new QWidget, "SplitTagPanel1");
    QVBoxLayout* layout = PageLayout(page);
    SplitTag_ver1 = NewCheck(page, "SplitTag_ver1", QStringLiteral("Create/Save ID3 v1 Tag"), true);
    layout->addWidget(SplitTag_ver1);
    SplitTag_Label1 =
        NewLabel(page, "SplitTag_Label1", QStringLiteral("Overwrite ID3 v1 Tag Information:"));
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
            NewCheck(page, checkNames[i], QString::fromLatin1(captions[i]), false, true);
        grid->addWidget(SplitTag_Check[i], i, 0, Qt::AlignLeft);
    }
    // The limits, 4 characters for the year and 30 for the others, are the field sizes of an ID3
    // v1 tag. The ID3 v2 texts come from the same edits and are therefore held to them as well.
    for (int i = 0; i < 5; ++i) {
        const QString hint = QString::fromLatin1(hints[i]);
        // Empty, the field's name a greyed hint: only what the user types is written.
        SplitTag_Edit[i] = NewEdit(page, editNames[i], QString(), hint, i == 3 ? 4 : 30);
        // Greyed because its check starts unticked; SplitTag_ver1Click frees a field when both its
        // own check and the ID3 v1 box are ticked.
        SplitTag_Edit[i]->setEnabled(false);
    }
    SplitTag_Genre = NewGenreBox(page, "SplitTag_Genre");
    SplitTag_Genre->setEnabled(false);
    // Rows: title, artist, album, year, genre, comment; the comment edit is SplitTag_Edit5.
    const std::array<QWidget*, 6> fields{SplitTag_Edit[0], SplitTag_Edit[1], SplitTag_Edit[2],
                                         SplitTag_Edit[3], SplitTag_Genre,   SplitTag_Edit[4]};
    for (int i = 0; i < 6; ++i)
        grid->addWidget(fields[i], i, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    SplitTag_ver2 =
        NewCheck(page, "SplitTag_ver2", QStringLiteral("Save Existing ID3 v2 Tag"), true);
    layout->addWidget(SplitTag_ver2);
    SplitTag_Exact =
        NewCheck(page, "SplitTag_Exact", QStringLiteral("Exact cuts (gapless)"), false);
    layout->addWidget(SplitTag_Exact);
    SplitTag_Note = NewLabel(page, "SplitTag_Note", QString());
    SplitTag_Note->setWordWrap(true);
    // Ignoring the label's wished width lets a long note wrap within the page rather than push the
    // page wider.
    SplitTag_Note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Hidden until RefreshTagNote has something to say, so an empty note takes no room on the
    // page.
    SplitTag_Note->hide();
    layout->addWidget(SplitTag_Note);
    layout->addStretch();
    return page;
}

QWidget* TSaveWizardForm::BuildSplitNormPage()
{
    auto* page = Named(new QWidget, "SplitNormPanel1");
    QVBoxLayout* layout = PageLayout(page);
    layout->addWidget(NewLabel(page, "SplitNorm_Label1",
                               QStringLiteral("Select the Normalisation Options for Mevrada to "
                                              "apply:")));
    // The three radio buttons share the page as their parent, and Qt lets only one button of a
    // parent be checked at a time. Another radio button placed directly on this page would join
    // the group.
    SplitNorm_Radio1 =
        Named(new QRadioButton(QStringLiteral("No Normalisation"), page), "SplitNorm_Radio1");
    SplitNorm_Radio1->setChecked(true);
    SplitNorm_Radio2 = Named(new QRadioButton(QStringLiteral("Automatic Normalisation"), page),
                             "SplitNorm_Radio2");
    SplitNorm_Radio3 =
        Named(new QRadioButton(QStringLiteral("Fixed Volume Change"), page), "SplitNorm_Radio3");
    auto* radios = new QGridLayout;
    radios->setContentsMargins(16, 0, 0, 0);
    radios->setHorizontalSpacing(12);
    radios->setVerticalSpacing(2);
    radios->addWidget(SplitNorm_Radio1, 0, 0);
    radios->addWidget(SplitNorm_Radio2, 1, 0);
    radios->addWidget(SplitNorm_Radio3, 2, 0);

    // The slider and its scale beside the radio buttons: positions 0..16, 8 = no change.
    auto* scale = new QWidget(page);
    auto* scaleLayout = new QVBoxLayout(scale);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->setSpacing(0);
    SplitNorm_TrackNorm = Named(new QSlider(Qt::Horizontal, scale), "SplitNorm_TrackNorm");
    // By the labels below, the 17 positions span -12 to +12 dB, so one position is 1.5 dB: 4 sits
    // at -6, 8 at 0 dB and 16 at +12. Options hands on the bare position, so a changed range
    // changes its meaning for the reader of SliderPosition.
    SplitNorm_TrackNorm->setRange(0, 16);
    SplitNorm_TrackNorm->setValue(8);
    SplitNorm_TrackNorm->setTickPosition(QSlider::TicksBelow);
    // A tick on every second position, which is 3 dB on this scale; the page step below moves by
    // the same amount.
    SplitNorm_TrackNorm->setTickInterval(2);
    SplitNorm_TrackNorm->setPageStep(2);
    SplitNorm_TrackNorm->setToolTip(QStringLiteral("Fixed Volume Slider"));
    // Greyed along with its labels while "Fixed Volume Change" is not chosen; SplitNormRadioClick
    // keeps the two in step.
    SplitNorm_TrackNorm->setEnabled(false);
    scaleLayout->addWidget(SplitNorm_TrackNorm);
    auto* marks = new QHBoxLayout;
    marks->setContentsMargins(0, 0, 0, 0);
    // Listed from left to right as they appear on the scale; the digits in the names do not follow
    // that order. m_scaleLabels is indexed by place on the scale.
    static const char* const scaleNames[] = {"SplitNorm_lblN3", "SplitNorm_lblN2",
                                             "SplitNorm_lblN1", "SplitNorm_lblN5",
                                             "SplitNorm_lblN4"};
    static const char* const scaleTexts[] = {"-12", "-6", "0dB", "+6", "+12"};
    // A stretch goes before every label but the first. The first thus sits at the left end, the
    // last at the right end, and the space left is shared between them, which brings each label
    // close to its slider position.
    for (int i = 0; i < 5; ++i) {
        m_scaleLabels[i] = NewLabel(scale, scaleNames[i], QString::fromLatin1(scaleTexts[i]));
        m_scaleLabels[i]->setEnabled(false);
        if (i > 0)
            marks->addStretch();
        marks->addWidget(m_scaleLabels[i]);
    }
    scaleLayout->addLayout(marks);
    scale->setMinimumWidth(150);
    // Starts in the first row and spans all three, so the slider stands centred beside the group
    // of radio buttons.
    radios->addWidget(scale, 0, 1, 3, 1, Qt::AlignVCenter);
    radios->setColumnStretch(1, 1);
    layout->addLayout(radios);
    layout->addSpacing(6);
    layout->addWidget(NewLabel(page, "SplitNorm_Label2",
                               QStringLiteral("Select Fade Effects for Mevrada to apply:")));
    auto* fades = new QGridLayout;
    fades->setContentsMargins(16, 0, 0, 0);
    fades->setHorizontalSpacing(8);
    SplitNorm_CheckFadeIn =
        NewCheck(page, "SplitNorm_CheckFadeIn", QStringLiteral("Fade In MP3"), false, true);
    SplitNorm_FadeInLength =
        NewSecondsEdit(page, "SplitNorm_FadeInLength", QStringLiteral("Fade In Length"));
    SplitNorm_Label3 = NewLabel(page, "SplitNorm_Label3", QStringLiteral("Secs"));
    SplitNorm_Label3->setEnabled(false);
    SplitNorm_CheckFadeOut =
        NewCheck(page, "SplitNorm_CheckFadeOut", QStringLiteral("Fade Out MP3"), false, true);
    SplitNorm_FadeOutLength =
        NewSecondsEdit(page, "SplitNorm_FadeOutLength", QStringLiteral("Fade Out Length"));
    SplitNorm_Label4 = NewLabel(page, "SplitNorm_Label4", QStringLiteral("Secs"));
    SplitNorm_Label4->setEnabled(false);
    fades->addWidget(SplitNorm_CheckFadeIn, 0, 0, Qt::AlignLeft);
    fades->addWidget(SplitNorm_FadeInLength, 0, 1);
    fades->addWidget(SplitNorm_Label3, 0, 2);
    fades->addWidget(SplitNorm_CheckFadeOut, 1, 0, Qt::AlignLeft);
    fades->addWidget(SplitNorm_FadeOutLength, 1, 1);
    fades->addWidget(SplitNorm_Label4, 1, 2);
    // The empty fourth column takes the spare width, which keeps each length and its "Secs" close
    // to the check it belongs to.
    fades->setColumnStretch(3, 1);
    layout->addLayout(fades);
    layout->addStretch();
    return page;
}

// Unlike the split page, the fields have plain labels and no checks of their own: JoinTag_Add
// frees or greys them all together.
QWidget* TSaveWizardForm::BuildJoinTagPage()
{
    auto* page = Named(new QWidget, "JoinTagPanel1");
    QVBoxLayout* layout = PageLayout(page);
    JoinTag_Add = NewCheck(page, "JoinTag_Add", QStringLiteral("Add ID3 v1 Tag"), true);
    layout->addWidget(JoinTag_Add);
    JoinTag_Label1 =
        NewLabel(page, "JoinTag_Label1", QStringLiteral("Use an Existing ID3 v1 Tag:"));
    // Created without entries. Whoever fills it must put an entry for no file first and then the
    // files in the order of JoinFiles, because JoinTag_UseChange takes entry i for file i - 1.
    JoinTag_Use = NewList(page, "JoinTag_Use", QStringLiteral("Use Existing Tag"));
    JoinTag_Use->setEnabled(false);
    QHBoxLayout* use = IndentedRow(layout);
    use->addWidget(JoinTag_Label1);
    use->addWidget(JoinTag_Use, 1);
    JoinTag_Label2 =
        NewLabel(page, "JoinTag_Label2", QStringLiteral("Modify ID3 v1 Tag Information:"));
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
        JoinTag_ID3Label[i] = NewLabel(page, labelNames[i], QString::fromLatin1(captions[i]));
    for (int i = 0; i < 5; ++i)
        JoinTag_Edit[i] =
            NewEdit(page, editNames[i], QString(), QString::fromLatin1(hints[i]), i == 3 ? 4 : 30);
    JoinTag_Genre = NewGenreBox(page, "JoinTag_Genre");
    // Overrides the empty entry NewGenreBox selects. With nothing selected the index is -1, and
    // Options passes that on as GenreItem until a genre or a file is chosen.
    JoinTag_Genre->setCurrentIndex(-1);
    // Puts the fields in the order of the labels: the genre list goes in before the last edit, so
    // the comment, edit 4, lands in row 5.
    const std::array<QWidget*, 6> fields{JoinTag_Edit[0], JoinTag_Edit[1], JoinTag_Edit[2],
                                         JoinTag_Edit[3], JoinTag_Genre,   JoinTag_Edit[4]};
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(JoinTag_ID3Label[i], i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

// The volume and fade choices for a join. There is no slider here, so the volume choice comes down
// to automatic or none, which Options stores as a single flag.
QWidget* TSaveWizardForm::BuildJoinNormPage()
{
    auto* page = Named(new QWidget, "JoinNormPanel1");
    QVBoxLayout* layout = PageLayout(page);
    layout->addWidget(NewLabel(page, "JoinNorm_Label1",
                               QStringLiteral("Select the Normalisation Options for Mevrada to "
                                              "apply:")));
    // Two groups of radio buttons: the volume, and (on a panel of its own) what the fades apply to.
    auto* normPanel = new QWidget(page);
    auto* norm = new QVBoxLayout(normPanel);
    norm->setContentsMargins(16, 0, 0, 0);
    norm->setSpacing(2);
    JoinNorm_NormRadio1 = Named(new QRadioButton(QStringLiteral("No Normalisation"), normPanel),
                                "JoinNorm_NormRadio1");
    JoinNorm_NormRadio1->setChecked(true);
    JoinNorm_NormRadio2 =
        Named(new QRadioButton(QStringLiteral("Automatic Normalisation"), normPanel),
              "JoinNorm_NormRadio2");
    norm->addWidget(JoinNorm_NormRadio1);
    norm->addWidget(JoinNorm_NormRadio2);
    layout->addWidget(normPanel);
    layout->addSpacing(6);
    layout->addWidget(NewLabel(page, "JoinNorm_Label2",
                               QStringLiteral("Select Fade Effects for Mevrada to apply:")));
    // Radio buttons exclude each other among the children of one parent. Without this second
    // panel, choosing what to fade would clear the volume choice.
    auto* fadePanel = Named(new QWidget(page), "JoinNorm_FadePanel");
    auto* fadeTarget = new QVBoxLayout(fadePanel);
    fadeTarget->setContentsMargins(16, 0, 0, 0);
    fadeTarget->setSpacing(2);
    JoinNorm_FadeRadio1 =
        Named(new QRadioButton(QStringLiteral("Fade Final Joined MP3"), fadePanel),
              "JoinNorm_FadeRadio1");
    JoinNorm_FadeRadio1->setChecked(true);
    JoinNorm_FadeRadio2 =
        Named(new QRadioButton(QStringLiteral("Fade Each MP3 Before Join"), fadePanel),
              "JoinNorm_FadeRadio2");
    fadeTarget->addWidget(JoinNorm_FadeRadio1);
    fadeTarget->addWidget(JoinNorm_FadeRadio2);
    layout->addWidget(fadePanel);
    auto* fades = new QGridLayout;
    fades->setContentsMargins(16, 0, 0, 0);
    fades->setHorizontalSpacing(8);
    JoinNorm_FadeInCheck =
        NewCheck(page, "JoinNorm_FadeInCheck", QStringLiteral("Fade In MP3"), false, true);
    JoinNorm_FadeInLength =
        NewSecondsEdit(page, "JoinNorm_FadeInLength", QStringLiteral("Fade In Length"));
    JoinNorm_Label3 = NewLabel(page, "JoinNorm_Label3", QStringLiteral("Secs"));
    JoinNorm_Label3->setEnabled(false);
    JoinNorm_FadeOutCheck =
        NewCheck(page, "JoinNorm_FadeOutCheck", QStringLiteral("Fade Out MP3"), false, true);
    JoinNorm_FadeOutLength =
        NewSecondsEdit(page, "JoinNorm_FadeOutLength", QStringLiteral("Fade Out Length"));
    JoinNorm_Label4 = NewLabel(page, "JoinNorm_Label4", QStringLiteral("Secs"));
    JoinNorm_Label4->setEnabled(false);
    fades->addWidget(JoinNorm_FadeInCheck, 0, 0, Qt::AlignLeft);
    fades->addWidget(JoinNorm_FadeInLength, 0, 1);
    fades->addWidget(JoinNorm_Label3, 0, 2);
    fades->addWidget(JoinNorm_FadeOutCheck, 1, 0, Qt::AlignLeft);
    fades->addWidget(JoinNorm_FadeOutLength, 1, 1);
    fades->addWidget(JoinNorm_Label4, 1, 2);
    fades->setColumnStretch(3, 1);
    layout->addLayout(fades);
    layout->addStretch();
    return page;
}

// The page opens with everything saved and all custom controls greyed, which is the state
// BatchSection_Check1Click gives for a ticked first box.
QWidget* TSaveWizardForm::BuildBatchSectionPage()
{
    auto* page = Named(new QWidget, "BatchSectionPanel1");
    QVBoxLayout* layout = PageLayout(page);
    layout->addWidget(
        NewLabel(page, "BatchSection_Label1", QStringLiteral("Save All MP3 Data - Recommended:")));
    BatchSection_Check1 =
        NewCheck(page, "BatchSection_Check1", QStringLiteral("Save All MP3 Data"), true);
    IndentedRow(layout)->addWidget(BatchSection_Check1);
    layout->addSpacing(6);
    layout->addWidget(
        NewLabel(page, "BatchSection_Label2",
                 QStringLiteral("Select Custom Section Limits for Mevrada to apply:")));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    BatchSection_Check2 =
        NewCheck(page, "BatchSection_Check2", QStringLiteral("Custom Start Point"), false);
    BatchSection_Start =
        NewTimeEdit(page, "BatchSection_Start", QStringLiteral("Custom Start Point"));
    BatchSection_Label3 = NewLabel(page, "BatchSection_Label3", QStringLiteral("HH:MM:SS:XX"));
    BatchSection_Check3 =
        NewCheck(page, "BatchSection_Check3", QStringLiteral("Custom Length"), false);
    BatchSection_Length = NewTimeEdit(page, "BatchSection_Length", QStringLiteral("Custom Length"));
    BatchSection_Label4 = NewLabel(page, "BatchSection_Label4", QStringLiteral("HH:MM:SS:XX"));
    // The two time edits are missing from this list because NewTimeEdit has already disabled them.
    SetEnabled({BatchSection_Check2, BatchSection_Label3, BatchSection_Check3, BatchSection_Label4},
               false);
    // Measured on a text one digit longer than the mask shows, plus 12 pixels for the frame, so a
    // full time is not cut. Both edits get the same width and so line up.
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
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

// Lays out the controls that tell about a run: file, job count, step, status, time, progress,
// details and a list. Their sizes are reserved here, before there is text to show, because the
// window does not grow when the texts arrive.
QWidget* TSaveWizardForm::BuildFinalPage()
{
    auto* page = Named(new QWidget, "FinalPanel1");
    QVBoxLayout* layout = PageLayout(page);
    Final_Label1 =
        NewLabel(page, "Final_Label1", QStringLiteral("Click 'Start' to Process the MP3 Job:"));
    layout->addWidget(Final_Label1);
    layout->addSpacing(4);
    Final_Label2 = NewLabel(page, "Final_Label2", QStringLiteral("Current File Being Processed:"));
    layout->addWidget(Final_Label2);
    Final_Current = NewLabel(page, "Final_Current", QString());
    // File names are shown as they are, even where they hold characters that rich text would read
    // as markup.
    Final_Current->setTextFormat(Qt::PlainText);
    Final_Current->setMinimumWidth(302);
    // A long name must not widen the window: it is cut at the label's right edge.
    Final_Current->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A copy of the label's font made bold; it is used again for the status further down.
    QFont bold = Final_Current->font();
    bold.setBold(true);
    Final_Current->setFont(bold);
    IndentedRow(layout)->addWidget(Final_Current, 1);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    Final_Label3 =
        NewLabel(page, "Final_Label3", QStringLiteral("Number of Job Processes to Complete:"));
    Final_Total = NewLabel(page, "Final_Total", QString());
    Final_Total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Final_Label4 = NewLabel(page, "Final_Label4", QStringLiteral("Current Process:"));
    Final_Process = NewLabel(page, "Final_Process", QString());
    Final_Process->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the longest step text and a large job count, so that the labels beside them are
    // never cut while a run goes on.
    Final_Process->setMinimumWidth(Final_Process->fontMetrics().horizontalAdvance(
        QStringLiteral("Creating VBR Seek Info...")));
    Final_Total->setMinimumWidth(
        Final_Total->fontMetrics().horizontalAdvance(QStringLiteral("00000 / 00000")));
    grid->addWidget(Final_Label3, 0, 0);
    // Spans the three columns right of the label, so the count can use the full width and end at
    // the page's right edge.
    grid->addWidget(Final_Total, 0, 1, 1, 3);
    grid->addWidget(Final_Label4, 1, 0);
    grid->addWidget(Final_Process, 1, 1, 1, 3);
    Final_Label5 = NewLabel(page, "Final_Label5", QStringLiteral("Status:"));
    // How the run ended: "Finished", "Cancelled" or "Failed".
    Final_Status = NewLabel(page, "Final_Status", QString());
    Final_Status->setFont(bold);
    Final_Label6 = NewLabel(page, "Final_Label6", QStringLiteral("Time Elapsed:"));
    Final_Time = NewLabel(page, "Final_Time", QStringLiteral("00:00:00"));
    Final_Time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(Final_Label5);
    status->addWidget(Final_Status);
    status->addStretch();
    status->addWidget(Final_Label6);
    status->addWidget(Final_Time);
    // The status line is a layout of its own across all four columns, so its texts do not set the
    // column widths of the rows above.
    grid->addLayout(status, 2, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    Final_Progress = Named(new QProgressBar(page), "Final_Progress");
    // A fixed scale of 0 to 100, so the value reads as a percentage. The end of a finished run
    // sets the bar to its maximum, not to a literal number.
    Final_Progress->setRange(0, 100);
    Final_Progress->setValue(0);
    Final_Progress->setTextVisible(false);
    layout->addWidget(Final_Progress);
    // The failed file and the reason, or Batch Mode's counts.
    Final_Detail = NewLabel(page, "Final_Detail", QString());
    Final_Detail->setTextFormat(Qt::PlainText);
    Final_Detail->setWordWrap(true);
    // With the width ignored, a long path or reason wraps inside the page and does not ask for a
    // wider one.
    Final_Detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Lets the user select and copy the text, for instance the reason of a failure.
    Final_Detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for the few lines of what a run did (Batch Mode's account before Start is the
    // longest), so that the window, whose size is fixed, holds them whole.
    Final_Detail->setMinimumHeight(Final_Detail->fontMetrics().lineSpacing() * 4);
    Final_Detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* detail = new QHBoxLayout;
    detail->setSpacing(6);
    detail->addWidget(Final_Detail, 1);
    Final_Open = Named(new QPushButton(QStringLiteral("Open &Folder"), page), "Final_Open");
    // Push buttons in a QDialog are auto-default, so Enter can press them. Turning that off keeps
    // Enter from opening the folder.
    Final_Open->setAutoDefault(false);
    Final_Open->hide();
    detail->addWidget(Final_Open, 0, Qt::AlignTop);
    layout->addLayout(detail);
    Final_List = Named(new QPlainTextEdit(page), "Final_List");
    Final_List->setReadOnly(true);
    // A long line stays on one row and is reached by scrolling sideways, so each line of the list
    // takes exactly one of the visible rows.
    Final_List->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Five lines at any font size, and counted in the window's fixed size.
    Final_List->setFixedHeight(Final_List->fontMetrics().lineSpacing() * 5 +
                               2 * Final_List->frameWidth() + 8);
    // Its room is kept while it is hidden: the window's size is fixed from the start.
    QSizePolicy listPolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Qt normally gives a hidden widget's room to its neighbours; keeping it means nothing on the
    // page moves when the list appears.
    listPolicy.setRetainSizeWhenHidden(true);
    Final_List->setSizePolicy(listPolicy);
    Final_List->hide();
    layout->addWidget(Final_List);
    layout->addStretch();
    return page;
}

// Shows one of three things: with no template, a name made from the texts before and after the
// number; with a faulty template, the error in place of a name; otherwise the name the template
// gives the first part. It must run again after a change to any control it reads, as it keeps
// nothing between calls.
void TSaveWizardForm::RefreshExample()
{
    // Only the three members that shape the name are filled; the rest of the record keeps its
    // defaults.
    SplitFileOptions file;
    file.PreText = SplitFile_PreText->text().toStdString();
    file.PostText = SplitFile_PostText->text().toStdString();
    file.Zeros = SplitFile_Zeros->isChecked();
    const std::string nameTemplate = SplitFile_Template->text().toStdString();
    // Any template text, even a faulty one, takes the place of the texts before and after the
    // number in this example.
    if (nameTemplate.empty()) {
        SplitFile_Example->setText(QString::fromStdString(ExampleFileName(file)));
        return;
    }
    // The same test decides in Options whether the template is used at all, so a template that
    // shows an error here is also left out of the options.
    if (const std::string error = NameTemplateError(nameTemplate); !error.empty()) {
        SplitFile_Example->setText(QString::fromStdString(error));
        return;
    }
    // The first part's name, with its title from the list.
    NameFields fields;
    // Without an open file the fields keep their defaults and the template is still shown filled
    // in, only without details of a source.
    if (m_request != nullptr && m_request->OpenFile != nullptr)
        fields = SourceNameFields(*m_request->OpenFile, SectionTagV2Edit(Options().SplitTag));
    // ChosenSections gives 0 when no file is open or no section matches the choice; the example
    // then counts one part, so {N} never shows less than 1.
    fields.Count = std::max(1, ChosenSections());
    // Empty as long as the titles box holds the untouched proposal. In that case, and when the
    // first line is blank, the title already in the fields stays.
    const std::vector<std::string> titles = Options().SplitTag.PartTitles;
    if (!titles.empty() && !titles.front().empty())
        fields.Title = titles.front();
    SplitFile_Example->setText(
        QString::fromStdString(NameFromTemplate(nameTemplate, fields, ".mp3")));
}

// Counts the parts a split would create, by testing every section against the choice in the list.
// Gives 0 when there is no request or no open file, so callers that need at least one part must
// raise it themselves.
int TSaveWizardForm::ChosenSections() const
{
    if (m_request == nullptr || m_request->OpenFile == nullptr)
        return 0;
    const int count = SectionCount(m_request->Markers, m_request->OpenFile->FrameCount);
    // A list with nothing selected has index -1; it is raised to 0, the first entry, so the cast
    // does not produce a value outside the choices.
    const auto choice = static_cast<SectionChoice>(std::max(0, SplitFile_Sections->currentIndex()));
    int chosen = 0;
    // Sections are numbered from 1, which is what makes the first one odd. Counting from 0 would
    // swap the odd and even choices.
    for (int j = 1; j <= count; ++j)
        chosen += SectionChosen(choice, j) ? 1 : 0;
    return chosen;
}

// Fills the titles box with "Track 1", "Track 2" and so on, one line for each chosen section.
// m_proposedTitles remembers the last text written here, and a box that differs from it has been
// edited and is left alone. Typing the proposal back exactly makes it count as untouched again.
void TSaveWizardForm::ProposeTitles()
{
    // Titles the user typed stay; the proposal follows the sections chosen.
    if (SplitFile_Titles->toPlainText() != m_proposedTitles)
        return;
    QStringList lines;
    for (int n = 1; n <= ChosenSections(); ++n)
        lines << QStringLiteral("Track %1").arg(n);
    // Stored before the box is filled, because setPlainText signals a text change at once. Code
    // that calls Options at that moment compares the box with this member and would otherwise take
    // the proposal for the user's titles.
    m_proposedTitles = lines.join(QLatin1Char('\n'));
    SplitFile_Titles->setPlainText(m_proposedTitles);
}

// Works out the whole enabled state afresh from the boxes, so it can serve a click on any of them
// and also the first setup. A field is free only if the ID3 v1 box and its own check are both
// ticked. Greying a check does not untick it: Options still reports it as set.
void TSaveWizardForm::SplitTag_ver1Click()
{
    const bool on = SplitTag_ver1->isChecked();
    SplitTag_Label1->setEnabled(on);
    for (QCheckBox* check : SplitTag_Check)
        check->setEnabled(on);
    // Each field stands at the index of its check, with the genre list at 4 and the comment at 5.
    // The loop below depends on this pairing.
    const std::array<QWidget*, 6> fields{SplitTag_Edit[0], SplitTag_Edit[1], SplitTag_Edit[2],
                                         SplitTag_Edit[3], SplitTag_Genre,   SplitTag_Edit[4]};
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i]->setEnabled(on && SplitTag_Check[i]->isChecked());
    // The note depends on the boxes just read, so it is brought up to date with them.
    RefreshTagNote();
}

// Tells the user where the ticked fields will end up, judged by the tool, the two tag boxes and
// the tags the open file has. No note appears when nothing is ticked or no request is set, nor
// when the ID3 v2 box is off and the file has an ID3 v1 tag, since the fields then simply go
// there.
void TSaveWizardForm::RefreshTagNote()
{
    // Fields are written into an ID3 v1 tag the source has; say so before the user types.
    QString note;
    bool ticked = false;
    for (QCheckBox* check : SplitTag_Check)
        ticked = ticked || check->isChecked();
    // What will be written: the ticked fields go into the ID3 v2 tag (the source's kept one,
    // or a new one) and into an ID3 v1 tag the source has.
    const bool tagV2 = SplitTag_ver2->isChecked();
    if (m_request != nullptr && ticked) {
        // May be null. Batch Mode does not look at it, and for other tools every branch below
        // tests it, so without an open file the note stays empty.
        const MPEGData* open = m_request->OpenFile;
        const bool tagV1 = SplitTag_ver1->isChecked();
        // Batch Mode comes first because its wording speaks of many files, not of one open file.
        // For a single file the next two branches cover a ticked ID3 v2 box, without and with such
        // a tag in the file; the last is therefore reached only when that box is off.
        if (m_request->Tool == SaveTool::Batch)
            note = tagV2 ? QStringLiteral("The ticked fields go into each file's ID3 v2 tag (a "
                                          "new one for a file without)%1; the final page counts "
                                          "them.")
                               .arg(tagV1 ? QStringLiteral(" and into the ID3 v1 tag a file has")
                                          : QString())
                         : QStringLiteral("The ticked fields are written only into files that "
                                          "have an ID3 v1 tag; the final page counts them.");
        else if (open != nullptr && open->HasTagV2 != 1 && tagV2)
            note = QStringLiteral("This file has no ID3 v2 tag: the outputs get a new one with "
                                  "the ticked fields%1.")
                       .arg(tagV1 && open->HasTagV1 == 1
                                ? QStringLiteral(", and its ID3 v1 tag with them")
                                : QStringLiteral(" (and no ID3 v1 tag)"));
        else if (open != nullptr && open->HasTagV2 == 1 && tagV2)
            note = QStringLiteral("The ticked fields replace their frames in the file's ID3 v2 "
                                  "tag (its cover and other frames are kept)%1.")
                       .arg(tagV1 && open->HasTagV1 == 1
                                ? QStringLiteral(" and go into its ID3 v1 tag")
                                : QString());
        else if (open != nullptr && open->HasTagV1 != 1)
            note = QStringLiteral("This file has no ID3 v1 tag: the output gets none, so the "
                                  "ticked fields are not written.");
    }
    SplitTag_Note->setText(note);
    // A hidden label gives its room back to the page.
    SplitTag_Note->setVisible(!note.isEmpty());
}

// Only a fixed change uses the slider. Its position survives while it is greyed and is still read
// by Options, so it is the mode, not the slider, that says whether it counts.
void TSaveWizardForm::SplitNormRadioClick()
{
    const bool fixed = SplitNorm_Radio3->isChecked();
    SplitNorm_TrackNorm->setEnabled(fixed);
    for (QLabel* label : m_scaleLabels)
        label->setEnabled(fixed);
}

// Changes only what can be edited. Texts and genre stay in the greyed controls and are still read
// by Options, with the Add flag telling whether they matter.
void TSaveWizardForm::JoinTag_AddClick()
{
    const bool on = JoinTag_Add->isChecked();
    SetEnabled({JoinTag_Use, JoinTag_Genre, JoinTag_Label1, JoinTag_Label2}, on);
    for (QLineEdit* edit : JoinTag_Edit)
        edit->setEnabled(on);
    for (QLabel* label : JoinTag_ID3Label)
        label->setEnabled(on);
}

// Copies the ID3 v1 fields of the chosen file into the edits, replacing whatever was typed there.
// Entry 0 means no file and clears them.
void TSaveWizardForm::JoinTag_UseChange(int index)
{
    // A combo box reports -1 when it loses its selection, for example while its entries are being
    // cleared. That is not a choice by the user, so the fields are left as they are.
    if (m_request == nullptr || index < 0)
        return;
    // With three files, entry 2 is JoinFiles[1], while entry 0 and any entry past 3 give no file.
    // The upper bound keeps a list that is longer than JoinFiles from reading beyond its end.
    const MPEGData* file = index >= 1 && index <= static_cast<int>(m_request->JoinFiles.size())
                               ? &m_request->JoinFiles[static_cast<std::size_t>(index - 1)]
                               : nullptr;
    if (file == nullptr) {
        for (QLineEdit* edit : JoinTag_Edit)
            edit->clear();
        JoinTag_Genre->setCurrentIndex(0);
        return;
    }
    // In the order of JoinTag_Edit, where the comment follows the year directly; the genre is not
    // a text and is set separately below.
    const std::array<std::span<const std::uint8_t>, 5> texts{
        file->TagTitle, file->TagArtist, file->TagAlbum, file->TagYear, file->TagComment};
    for (std::size_t i = 0; i < texts.size(); ++i)
        JoinTag_Edit[i]->setText(TagTextFromBytes(TagDisplayText(texts[i])));
    // A file without an ID3 v1 tag ends on the empty entry. With a tag, genre 17 selects entry 18,
    // because entry 0 is the empty one, and a number beyond the known genres leaves the list with
    // no selection at all, index -1.
    JoinTag_Genre->setCurrentIndex(0);
    if (file->HasTagV1 == 1)
        JoinTag_Genre->setCurrentIndex(file->TagGenre < GenreCount ? file->TagGenre + 1 : -1);
}

// Two levels of rules: the checks for start and length are free only while "Save All MP3 Data" is
// off, and each time edit also needs its own check ticked. The ticks themselves are kept, so
// switching back brings the earlier choice into effect again.
void TSaveWizardForm::BatchSection_Check1Click()
{
    const bool custom = !BatchSection_Check1->isChecked();
    BatchSection_Check2->setEnabled(custom);
    BatchSection_Check3->setEnabled(custom);
    const bool start = custom && BatchSection_Check2->isChecked();
    const bool length = custom && BatchSection_Check3->isChecked();
    SetEnabled({BatchSection_Start, BatchSection_Label3}, start);
    SetEnabled({BatchSection_Length, BatchSection_Label4}, length);
}

// Takes a fresh copy of the controls' state on every call and changes nothing, so it can also
// serve the example while the user types. It does not look at which controls are enabled: greyed
// fields are read too, and the flags beside them say which values count.
SaveOptions TSaveWizardForm::Options() const
{
    SaveOptions options;
    SplitFileOptions& file = options.SplitFile;
    // The list's index is the enum's value, so both must keep the same order; an index of -1 for
    // no selection becomes 0.
    file.Sections = static_cast<SectionChoice>(std::max(0, SplitFile_Sections->currentIndex()));
    file.PreText = SplitFile_PreText->text().toStdString();
    file.PostText = SplitFile_PostText->text().toStdString();
    file.Zeros = SplitFile_Zeros->isChecked();
    options.Exact = ExactCuts();

    // A template with an unknown field names nothing: the example says why.
    if (const std::string text = SplitFile_Template->text().toStdString();
        !text.empty() && NameTemplateError(text).empty())
        file.NameTemplate = text;

    // PartTitles stays empty while the box holds the proposal. After an edit every line becomes an
    // entry, blank ones included, so that titles stay with their parts: the lines A, blank, C give
    // three entries with an empty second. An emptied box gives one empty entry.
    SectionTagOptions& tags = options.SplitTag;
    // The parts' titles once the user changed the proposal.
    if (const QString titles = SplitFile_Titles->toPlainText(); titles != m_proposedTitles)
        for (const QString& line : titles.split(QLatin1Char('\n')))
            tags.PartTitles.push_back(line.trimmed().toStdString());
    tags.CreateTagV1 = SplitTag_ver1->isChecked();
    tags.SaveTagV2 = SplitTag_ver2->isChecked();
    tags.SetTitle = SplitTag_Check[0]->isChecked();
    tags.SetArtist = SplitTag_Check[1]->isChecked();
    tags.SetAlbum = SplitTag_Check[2]->isChecked();
    tags.SetYear = SplitTag_Check[3]->isChecked();
    // From here the indices of checks and edits differ: check 4 is the genre, which has no edit,
    // and check 5 goes with edit 4, the comment.
    tags.SetGenre = SplitTag_Check[4]->isChecked();
    tags.SetComment = SplitTag_Check[5]->isChecked();
    // These five hold the bytes for the ID3 v1 tag. The same edits are read again below as UTF-8,
    // so each text exists in two forms that must come from the same field.
    tags.Title = EditBytes(SplitTag_Edit[0]);
    tags.Artist = EditBytes(SplitTag_Edit[1]);
    tags.Album = EditBytes(SplitTag_Edit[2]);
    tags.Year = EditBytes(SplitTag_Edit[3]);
    tags.Comment = EditBytes(SplitTag_Edit[4]);
    // The ID3 v2 tag takes the texts as typed (UTF-8).
    tags.TitleV2 = SplitTag_Edit[0]->text().toStdString();
    tags.ArtistV2 = SplitTag_Edit[1]->text().toStdString();
    tags.AlbumV2 = SplitTag_Edit[2]->text().toStdString();
    tags.YearV2 = SplitTag_Edit[3]->text().toStdString();
    tags.CommentV2 = SplitTag_Edit[4]->text().toStdString();
    // This is the entry in the list, not the genre number: 0 is the empty entry and entry i is
    // genre i - 1.
    tags.GenreItem = SplitTag_Genre->currentIndex();

    SectionVolumeOptions& volume = options.SplitNorm;
    // The first radio button is not asked: if neither of the other two is checked, the volume
    // stays as it is.
    volume.Mode = SplitNorm_Radio2->isChecked()   ? Normalisation::Automatic
                  : SplitNorm_Radio3->isChecked() ? Normalisation::Fixed
                                                  : Normalisation::None;
    volume.SliderPosition = SplitNorm_TrackNorm->value();
    // The pair holds whether the fade is on and its length in seconds. The length is read even
    // when the check is off, so an untouched page gives a fade that is off together with the
    // length made from the text 5.
    volume.FadeIn = {SplitNorm_CheckFadeIn->isChecked(),
                     FadeSecondsFromText(SplitNorm_FadeInLength->text().toStdString())};
    volume.FadeOut = {SplitNorm_CheckFadeOut->isChecked(),
                      FadeSecondsFromText(SplitNorm_FadeOutLength->text().toStdString())};

    JoinTagOptions& joined = options.JoinTag;
    joined.Add = JoinTag_Add->isChecked();
    joined.Title = EditBytes(JoinTag_Edit[0]);
    joined.Artist = EditBytes(JoinTag_Edit[1]);
    joined.Album = EditBytes(JoinTag_Edit[2]);
    joined.Year = EditBytes(JoinTag_Edit[3]);
    joined.Comment = EditBytes(JoinTag_Edit[4]);
    joined.TitleV2 = JoinTag_Edit[0]->text().toStdString();
    joined.ArtistV2 = JoinTag_Edit[1]->text().toStdString();
    joined.AlbumV2 = JoinTag_Edit[2]->text().toStdString();
    joined.YearV2 = JoinTag_Edit[3]->text().toStdString();
    joined.CommentV2 = JoinTag_Edit[4]->text().toStdString();
    // Can be -1 here, when no file or genre was chosen or when the chosen file's genre is unknown,
    // besides 0 for the empty entry.
    joined.GenreItem = JoinTag_Genre->currentIndex();

    JoinVolumeOptions& join = options.JoinNorm;
    join.AutoNormalise = JoinNorm_NormRadio2->isChecked();
    // Only the second button is asked, so fading the final joined file is the fallback.
    join.FadeTarget = JoinNorm_FadeRadio2->isChecked() ? JoinFade::Each : JoinFade::Final;
    join.FadeIn = {JoinNorm_FadeInCheck->isChecked(),
                   FadeSecondsFromText(JoinNorm_FadeInLength->text().toStdString())};
    join.FadeOut = {JoinNorm_FadeOutCheck->isChecked(),
                    FadeSecondsFromText(JoinNorm_FadeOutLength->text().toStdString())};
    return options;
}

// Asks only the box on the file page and so relies on both boxes being kept equal.
bool TSaveWizardForm::ExactCuts() const
{
    return SplitFile_Exact->isChecked();
}

// Sets both boxes itself, so the result does not hang on one following the other. Setting a box to
// the state it already has sends no toggled signal, so linked boxes cannot set each other off
// endlessly.
void TSaveWizardForm::SetExactCuts(bool on)
{
    SplitFile_Exact->setChecked(on);
    SplitTag_Exact->setChecked(on);
}

// Batch Mode reuses the tag and volume pages of the split tool, so their options are copied from
// Options; only the limits come from a page of its own. The caller must test the result, since
// times that cannot be read give nullopt instead of options with default limits.
std::optional<BatchOptions> TSaveWizardForm::BatchPageOptions() const
{
    const SaveOptions pages = Options();
    BatchOptions options;
    options.Tags = pages.SplitTag;
    options.Volume = pages.SplitNorm;
    options.Exact = pages.Exact;
    // displayText() is needed because text() drops characters equal to the mask's blank, here 0: a
    // start of 00:01:30:00 would come back as :1:3: and lose its digits' places. All three checks
    // are passed as they stand, including ones that are greyed at the time.
    const auto limits = BatchLimitsFromPage(
        BatchSection_Check1->isChecked(), BatchSection_Check2->isChecked(),
        BatchSection_Start->displayText().toStdString(), BatchSection_Check3->isChecked(),
        BatchSection_Length->displayText().toStdString());
    if (!limits)
        return std::nullopt;
    options.Limits = *limits;
    return options;
}

} // namespace mevrada

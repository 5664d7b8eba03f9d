// The save wizard's window on real widgets: page sequences per tool and stream, header texts and
// button states, activation resets, the option pages' enabling rules and key filters, the
// options handed to the core, and the run: pause, resume, cancel, the overwrite question and a
// failing run.

#include "save_wizard_fixture.h"

#include <QClipboard>
#include <QProgressBar>
#include <QSlider>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace mevrada::test {
namespace {

namespace fs = std::filesystem;

// Keyed by the page widget's object name, with the header text expected in Wizard_Label1 while
// that page is up. The split and join variants share their titles, so a header alone cannot tell
// them apart and the page name is compared as well. A page missing here makes at() throw, so a new
// page needs an entry before it can join a sequence.
const std::map<QString, QString> PageTitles{
    {"SplitFilePanel1", "Custom File and Filename Settings"},
    {"SplitTagPanel1", "Select ID3 Tag Settings"},
    {"SplitNormPanel1", "Select Normalisation and Fade Settings"},
    {"JoinTagPanel1", "Select ID3 Tag Settings"},
    {"JoinNormPanel1", "Select Normalisation and Fade Settings"},
    {"BatchSectionPanel1", "Select MP3 Section Settings"},
    {"FinalPanel1", "Settings Confirmed"},
};

// Each case is walked forward to the last page and then back to the first, with the same checks on
// both ways, so a page that is skipped or left in a wrong button state in one direction shows up.
TEST_F(SaveWizardTest, PageSequencesFollowTheToolAndTheStream)
{
    Start();
    // The main window's own activation comes first, so that it cannot take the focus back.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    // The three streams live for the whole test, because the case table and each request keep
    // plain pointers to them.
    const MPEGData layer3 = Analysed(Fixture("cbr128.mp3"));
    const MPEGData mpeg2 = Analysed(Fixture("mpeg2.mp3"));
    const MPEGData layer2 = Analysed(Fixture("layer2.mp2"));
    struct Case
    {
        const char* Name;
        SaveTool Tool;
        // Null for the tools that are opened without a file of the editor; the loop then leaves
        // the join list empty too.
        const MPEGData* Stream;
        QString Caption;
        QStringList Pages;
    };
    const QString split = "Save Split MP3's...", exportCaption = "Export Selection as MP3...";
    // Layer II drops the normalisation page from split, export and join, while MPEG 2 keeps it.
    // The layer decides the sequence here and not the MPEG version, which is why both streams are
    // tried with each of the three tools.
    const Case cases[] = {
        {"split L3",
         SaveTool::Split,
         &layer3,
         split,
         {"SplitFilePanel1", "SplitTagPanel1", "SplitNormPanel1", "FinalPanel1"}},
        {"split MPEG 2",
         SaveTool::Split,
         &mpeg2,
         split,
         {"SplitFilePanel1", "SplitTagPanel1", "SplitNormPanel1", "FinalPanel1"}},
        {"split Layer II",
         SaveTool::Split,
         &layer2,
         split,
         {"SplitFilePanel1", "SplitTagPanel1", "FinalPanel1"}},
        {"export L3",
         SaveTool::Export,
         &layer3,
         exportCaption,
         {"SplitTagPanel1", "SplitNormPanel1", "FinalPanel1"}},
        {"export MPEG 2",
         SaveTool::Export,
         &mpeg2,
         exportCaption,
         {"SplitTagPanel1", "SplitNormPanel1", "FinalPanel1"}},
        {"export Layer II",
         SaveTool::Export,
         &layer2,
         exportCaption,
         {"SplitTagPanel1", "FinalPanel1"}},
        {"join L3",
         SaveTool::Join,
         &layer3,
         "Save Joined MP3...",
         {"JoinTagPanel1", "JoinNormPanel1", "FinalPanel1"}},
        {"join MPEG 2",
         SaveTool::Join,
         &mpeg2,
         "Save Joined MP3...",
         {"JoinTagPanel1", "JoinNormPanel1", "FinalPanel1"}},
        {"join Layer II",
         SaveTool::Join,
         &layer2,
         "Save Joined MP3...",
         {"JoinTagPanel1", "FinalPanel1"}},
        {"wav", SaveTool::Wav, nullptr, "Convert MP3 -> WAV...", {"FinalPanel1"}},
        {"catalog", SaveTool::Catalog, nullptr, "Create MP3 Catalog...", {"FinalPanel1"}},
        {"batch",
         SaveTool::Batch,
         nullptr,
         "Batch Mode...",
         {"SplitTagPanel1", "SplitNormPanel1", "BatchSectionPanel1", "FinalPanel1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SaveRequest request;
        request.Tool = c.Tool;
        request.OpenFile = c.Stream;
        if (c.Stream != nullptr)
            request.JoinFiles = {*c.Stream, *c.Stream};
        // Comparing the whole list of visible pages with a one-element list also fails when the
        // previous page is still showing beside the new one. The index i must be the page the
        // window is on now, since the lambda looks but does not navigate.
        const auto expectPage = [&](int i) {
            SCOPED_TRACE(c.Pages[i].toStdString());
            EXPECT_EQ(VisiblePages(), QStringList{c.Pages[i]});
            EXPECT_EQ(Label("Wizard_Label1")->text(), PageTitles.at(c.Pages[i]));
            EXPECT_EQ(Button("Wizard_Back")->isEnabled(), i > 0);
            // Batch Mode offers Start only for files it would change (this request has none).
            EXPECT_EQ(Button("Wizard_Next")->isEnabled(),
                      c.Tool != SaveTool::Batch || i + 1 < c.Pages.size());
            // The same button carries both texts: with four pages, i = 0 to 2 expect "&Next >" and
            // i = 3 expects "&Start". A tool with a single page therefore shows "&Start" at once.
            EXPECT_EQ(Button("Wizard_Next")->text(),
                      i + 1 == c.Pages.size() ? "&Start" : "&Next >");
        };
        RunWizard(request, [&](TSaveWizardForm& wizard) {
            EXPECT_EQ(wizard.windowTitle(), c.Caption);
            // Focus moves with the window's activation, which the platform reports later.
            for (int wait = 0; wait < 100 && !Button("Wizard_Next")->hasFocus(); ++wait)
                QTest::qWait(10);
            // The loop before this polls for up to 100 turns of 10 ms, about one second, and stops
            // as soon as the focus has arrived. The check after it turns a timeout into a failure
            // instead of an endless wait.
            EXPECT_TRUE(Button("Wizard_Next")->hasFocus());
            for (int i = 0; i < c.Pages.size(); ++i) {
                expectPage(i);
                // The last page is checked but not clicked, because there the button is Start and
                // a click would begin a run instead of turning a page.
                if (i + 1 < c.Pages.size())
                    QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            }
            // Starts at the page before the last, which is where the first Back leads: four pages
            // give 2, 1, 0. A tool with one page starts at -1, so the loop is skipped and its
            // disabled Back button is not clicked.
            for (int i = static_cast<int>(c.Pages.size()) - 2; i >= 0; --i) {
                QTest::mouseClick(Button("Wizard_Back"), Qt::LeftButton);
                expectPage(i);
            }
        });
    }
}

// Batch Mode is used because its sequence has four pages, so one opening covers four different
// help topics.
TEST_F(SaveWizardTest, HelpShowsTheTopicOfTheVisiblePage)
{
    Start();
    const MPEGData layer3 = Analysed(Fixture("cbr128.mp3"));
    SaveRequest request;
    request.Tool = SaveTool::Batch;
    QStringList topics;
    // Connected before the window opens, so that the click on the first page is already recorded.
    // The slot writes into the local list by reference, and the order of its entries is the order
    // of the pages.
    QObject::connect(Wizard(), &TSaveWizardForm::HelpRequested, Wizard(),
                     [&](const QString& topic) { topics << topic; });
    RunWizard(request, [&](TSaveWizardForm&) {
        // Help comes before Next in each turn, so the topic belongs to the page just checked. In
        // the fourth turn the window is on the final page, where Next is disabled because the
        // request has no files, and the click starts nothing.
        for (int i = 0; i < 4; ++i) {
            QTest::mouseClick(Button("Wizard_Help"), Qt::LeftButton);
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        }
    });
    EXPECT_EQ(topics,
              (QStringList{"::/Save2.html", "::/Save3.html", "::/Save6.html", "::/Intro.html"}));
}

TEST_F(SaveWizardTest, EnterGoesOnAndStartsEscapeCancelsBeforeARun)
{
    Start();
    const MPEGData layer3 = Analysed(Fixture("cbr128.mp3"));
    SaveRequest join;
    join.Tool = SaveTool::Join;
    join.JoinFiles = {layer3};
    // The value returned by RunWizard is the dialog's result: Escape before a run gives Rejected,
    // while closing with Done further down gives Accepted.
    EXPECT_EQ(RunWizard(join,
                        [&](TSaveWizardForm& wizard) {
                            // Enter in a field of an option page presses Next.
                            Edit("JoinTag_Edit1")->setFocus();
                            // The key goes to the edit and not to the window, which shows that the
                            // field passes Return on. The next Return is sent to the window
                            // itself, so both ways of pressing Next are covered.
                            QTest::keyClick(Edit("JoinTag_Edit1"), Qt::Key_Return);
                            EXPECT_EQ(VisiblePages(), QStringList{"JoinNormPanel1"});
                            QTest::keyClick(&wizard, Qt::Key_Return);
                            EXPECT_EQ(VisiblePages(), QStringList{"FinalPanel1"});
                            QTest::keyClick(&wizard, Qt::Key_Escape);
                        }),
              QDialog::Rejected);
    EXPECT_FALSE(Wizard()->LastRun().has_value()) << "nothing ran";

    // Enter on the final page starts: an empty WAV list runs no job and ends with "&Done".
    SaveRequest wav;
    wav.Tool = SaveTool::Wav;
    wav.OutputDir = Temp.Path.string();
    EXPECT_EQ(RunWizard(wav,
                        [&](TSaveWizardForm& wizard) {
                            // The whole run happens inside this key press: when it returns, the
                            // button already reads "&Done" and the status can be checked without
                            // waiting. The second Return then presses Done and closes the window
                            // as accepted.
                            QTest::keyClick(&wizard, Qt::Key_Return);
                            EXPECT_EQ(Button("Wizard_Next")->text(), "&Done");
                            EXPECT_EQ(Label("Final_Status")->text(), "Finished");
                            EXPECT_FALSE(Button("Wizard_Back")->isEnabled());
                            QTest::keyClick(&wizard, Qt::Key_Return);
                        }),
              QDialog::Accepted);
}

// The openings share one wizard and build on each other: each leaves ticks or texts behind that
// the next must not show. Their order therefore matters, from an untagged file twice, to a tagged
// file, to Batch Mode without an open file.
TEST_F(SaveWizardTest, TagPageIsResetOnEveryOpeningFromTheOpenFile)
{
    Start();
    const MPEGData untagged = Analysed(Fixture("cbr128.mp3"));
    const MPEGData tagged = Analysed(Fixture("tagged.mp3"));
    const char* const edits[] = {"SplitTag_Edit1", "SplitTag_Edit2", "SplitTag_Edit3",
                                 "SplitTag_Edit4", "SplitTag_Edit5"};
    // Reads the live texts in the order of the edits array, so a whole page is compared with one
    // list. The hints are read by a separate lambda, since text() does not include a placeholder.
    const auto shown = [&] {
        QStringList texts;
        for (const char* name : edits)
            texts << Edit(name)->text();
        return texts;
    };
    const auto hints = [&] {
        QStringList texts;
        for (const char* name : edits)
            texts << Edit(name)->placeholderText();
        return texts;
    };
    // Counts over six boxes although there are five edits: the genre has a box as well. Box 5
    // belongs to the genre and box 6 to SplitTag_Edit5, so box and edit numbers part ways after
    // the fourth.
    const auto ticked = [&] {
        int n = 0;
        for (int i = 1; i <= 6; ++i)
            n += Check(QStringLiteral("SplitTag_Check%1").arg(i).toLatin1())->isChecked() ? 1 : 0;
        return n;
    };
    const QStringList names{"Title", "Artist", "Album", "Year", "Comment"};
    SaveRequest request;
    request.Tool = SaveTool::Export;
    request.OpenFile = &untagged;
    // The second round repeats the same checks after the first has left a tick, the text "Typed
    // before" and genre 5, so it passes only if opening the window clears them.
    for (int opening = 0; opening < 2; ++opening) {
        RunWizard(request, [&](TSaveWizardForm& wizard) {
            // The field names are greyed hints in empty edits: nothing of them is ever written.
            EXPECT_EQ(shown(), (QStringList{"", "", "", "", ""}));
            EXPECT_EQ(hints(), names);
            EXPECT_EQ(ticked(), 0) << "no field replaced unless ticked in this opening";
            EXPECT_EQ(Combo("SplitTag_Genre")->currentIndex(), 0);
            EXPECT_FALSE(Check("SplitTag_ver2")->isEnabled()) << "no leading tag to keep";
            EXPECT_FALSE(Label("SplitTag_Note")->isVisible());
            Check("SplitTag_Check1")->setChecked(true);
            // The source has no tag: the page says that the fields go into a new ID3 v2 tag.
            EXPECT_TRUE(Label("SplitTag_Note")->isVisible());
            EXPECT_EQ(Label("SplitTag_Note")->text(),
                      "This file has no ID3 v2 tag: the outputs get a new one with the ticked "
                      "fields (and no ID3 v1 tag).");
            // End moves the cursor behind whatever text the edit really holds. If the hint were
            // real text, the result would be "TitleX"; with an empty edit it is "X", and the same
            // "X" must reach the options.
            QTest::keyClick(Edit("SplitTag_Edit1"), Qt::Key_End);
            QTest::keyClicks(Edit("SplitTag_Edit1"), "X");
            EXPECT_EQ(Edit("SplitTag_Edit1")->text(), "X") << "typed after the hint, not into it";
            EXPECT_EQ(wizard.Options().SplitTag.Title, "X");
            Type(Edit("SplitTag_Edit1"), "Typed before");
            Combo("SplitTag_Genre")->setCurrentIndex(5);
        });
    }
    request.OpenFile = &tagged;
    RunWizard(request, [&](TSaveWizardForm&) {
        // The Visual Editor proposes the open file's own tag.
        EXPECT_EQ(shown(), (QStringList{"Fixture Title", "Fixture Artist", "Fixture Album", "2004",
                                        "Fixture comment"}));
        EXPECT_EQ(Combo("SplitTag_Genre")->currentText(), "Jazz");
        EXPECT_TRUE(Check("SplitTag_ver2")->isEnabled());
        EXPECT_EQ(ticked(), 0) << "the boxes of the last opening are not carried over";
        // Ticking a box is what brings up the note, so it has to come before the text is read. The
        // wording differs from the untagged case above, because here existing frames are replaced
        // and an ID3 v1 tag is updated too.
        Check("SplitTag_Check2")->setChecked(true);
        // The source has tags to change: the page says what they get.
        EXPECT_TRUE(Label("SplitTag_Note")->isVisible());
        EXPECT_TRUE(Label("SplitTag_Note")
                        ->text()
                        .contains("replace their frames in the file's ID3 v2 tag (its cover and "
                                  "other frames are kept) "
                                  "and go into its ID3 v1 tag"))
            << Label("SplitTag_Note")->text().toStdString();
    });
    // Follows directly on the tagged file, so texts left over from "Fixture Title" and the others
    // would show. Without an open file there is no tag to propose and the edits come up empty.
    request.Tool = SaveTool::Batch;
    request.OpenFile = nullptr;
    RunWizard(request, [&](TSaveWizardForm&) {
        EXPECT_EQ(shown(), (QStringList{"", "", "", "", ""}));
        EXPECT_EQ(ticked(), 0);
        EXPECT_TRUE(Check("SplitTag_ver2")->isEnabled()) << "always for Batch Mode";
    });
}

TEST_F(SaveWizardTest, EnablingRulesOfTheOptionPages)
{
    Start();
    SaveRequest request;
    request.Tool = SaveTool::Batch;
    RunWizard(request, [&](TSaveWizardForm&) {
        // The position in this array is the number of the matching box minus one: entry 1 is
        // SplitTag_Edit2 under box 2, and entry 4 is the genre under box 5. The genre is a combo
        // box, so the lookup goes through plain QWidget.
        const char* const tagFields[] = {"SplitTag_Edit1", "SplitTag_Edit2", "SplitTag_Edit3",
                                         "SplitTag_Edit4", "SplitTag_Genre", "SplitTag_Edit5"};
        const auto field = [&](int i) { return Child<QWidget>(*Wizard(), tagFields[i]); };
        for (int i = 0; i < 6; ++i)
            EXPECT_FALSE(field(i)->isEnabled()) << tagFields[i];
        // click() acts like the user and sends the clicked signal, whereas setChecked() would
        // change the state without it. Boxes 2 and 5 stay ticked to the end of this opening, and
        // the options read afterwards depend on that.
        Check("SplitTag_Check2")->click();
        Check("SplitTag_Check5")->click();
        EXPECT_TRUE(field(1)->isEnabled());
        EXPECT_TRUE(field(4)->isEnabled());
        // This box overrules the six others: it greys their boxes and fields without clearing the
        // ticks. The second click must bring back exactly fields 1 and 4, not all six and not
        // none.
        Check("SplitTag_ver1")->click();
        EXPECT_FALSE(Label("SplitTag_Label1")->isEnabled());
        for (int i = 0; i < 6; ++i) {
            EXPECT_FALSE(field(i)->isEnabled()) << tagFields[i];
            EXPECT_FALSE(
                Check(QStringLiteral("SplitTag_Check%1").arg(i + 1).toLatin1())->isEnabled());
        }
        Check("SplitTag_ver1")->click();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(field(i)->isEnabled(), i == 1 || i == 4) << tagFields[i];

        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        auto* slider = Child<QSlider>(*Wizard(), "SplitNorm_TrackNorm");
        const char* const scale[] = {"SplitNorm_lblN3", "SplitNorm_lblN2", "SplitNorm_lblN1",
                                     "SplitNorm_lblN5", "SplitNorm_lblN4"};
        // The slider and its five scale labels are checked together, as they must be greyed and
        // enabled as one group.
        const auto sliderOn = [&](bool on) {
            EXPECT_EQ(slider->isEnabled(), on);
            for (const char* name : scale)
                EXPECT_EQ(Label(name)->isEnabled(), on) << name;
        };
        sliderOn(false);
        Radio("SplitNorm_Radio3")->click();
        sliderOn(true);
        // A value other than 8, which a fresh opening shows, so that losing it would be noticed.
        // It has to survive the switch to Radio2 and is still found in the options as
        // SliderPosition 11, although the mode there is Automatic.
        slider->setValue(11);
        Radio("SplitNorm_Radio2")->click();
        sliderOn(false);
        EXPECT_EQ(slider->value(), 11);
        // Both fades follow the same rule, so one loop runs over the box, its length edit and the
        // label behind it. Each box is off at the start and off again at the end.
        for (auto [check, length, secs] :
             {std::tuple{"SplitNorm_CheckFadeIn", "SplitNorm_FadeInLength", "SplitNorm_Label3"},
              std::tuple{"SplitNorm_CheckFadeOut", "SplitNorm_FadeOutLength",
                         "SplitNorm_Label4"}}) {
            EXPECT_FALSE(Edit(length)->isEnabled());
            Check(check)->click();
            EXPECT_TRUE(Edit(length)->isEnabled());
            EXPECT_TRUE(Label(secs)->isEnabled());
            // Only digits pass, at most three of them; pasted text the same.
            Type(Edit(length), "1a2!34");
            // Typing is filtered key by key: from "1a2!34" the digits 1, 2 and 3 get in, the
            // letter and the sign are dropped, and the 4 is a fourth digit.
            EXPECT_EQ(Edit(length)->text(), "123");
            Edit(length)->selectAll();
            QApplication::clipboard()->setText("4x");
            Edit(length)->paste();
            // A paste is judged as a whole: "4x" over the selected text is refused and "123"
            // stays. If the filter merely removed the letter, the result would be "4".
            EXPECT_EQ(Edit(length)->text(), "123");
            // The second click switches the fade off again but keeps the number, which is why the
            // options later show FadeIn disabled with 123 seconds.
            Check(check)->click();
            EXPECT_FALSE(Label(secs)->isEnabled());
        }

        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        // Gives the enabled states in a fixed order: the start box, its edit and label, then the
        // length box, its edit and label. Check1 unlocks the two boxes, and each box then unlocks
        // the two widgets that follow it in the list.
        const auto states = [&] {
            std::vector<bool> on;
            for (const char* name :
                 {"BatchSection_Check2", "BatchSection_Start", "BatchSection_Label3",
                  "BatchSection_Check3", "BatchSection_Length", "BatchSection_Label4"})
                on.push_back(Child<QWidget>(*Wizard(), name)->isEnabled());
            return on;
        };
        EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false, false, false}));
        Check("BatchSection_Check1")->click();
        EXPECT_EQ(states(), (std::vector<bool>{true, false, false, true, false, false}));
        Check("BatchSection_Check2")->click();
        EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, false, false}));
        Type(Edit("BatchSection_Start"), "0x0:01:2");
        // The digits 0, 0, 0, 1, 2 fill the places from the left, the x is dropped, and the places
        // not reached show as zeros: 00:01:20:00. That is one minute and 20 seconds, or 80 x 100 =
        // 8000 hundredths, the number checked in the batch options below.
        EXPECT_EQ(Edit("BatchSection_Start")->displayText(), "00:01:20:00");
        Check("BatchSection_Check1")->click();
        EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false, false, false}));
        EXPECT_TRUE(Check("BatchSection_Check2")->isChecked());
        // Ticked again because the options are read after the window has closed: with this box
        // off, the custom limits expected there would not apply. The start box kept its tick
        // meanwhile, so its time counts again.
        Check("BatchSection_Check1")->click();
    });
    // What the pages hold goes into the core's records; the values stay for the next opening.
    const SaveOptions options = Wizard()->Options();
    EXPECT_EQ(options.SplitTag.SetArtist, true);
    EXPECT_EQ(options.SplitTag.SetGenre, true);
    EXPECT_EQ(options.SplitTag.SetTitle, false);
    EXPECT_EQ(options.SplitNorm.Mode, Normalisation::Automatic);
    EXPECT_EQ(options.SplitNorm.SliderPosition, 11);
    EXPECT_FALSE(options.SplitNorm.FadeIn.Enabled);
    EXPECT_EQ(options.SplitNorm.FadeIn.Seconds, 123);
    const auto batch = Wizard()->BatchPageOptions();
    ASSERT_TRUE(batch.has_value());
    EXPECT_TRUE(batch->Limits.Custom);
    EXPECT_EQ(batch->Limits.StartHundredths, 8000) << "80 s, made frames for each file";
    EXPECT_EQ(batch->Limits.LengthHundredths, RestOfEachFile)
        << "no custom length: to each file's end";
    // The next opening starts neutral again: nothing that changes the files is carried over.
    RunWizard(request, [&](TSaveWizardForm&) {
        EXPECT_FALSE(Check("SplitTag_Check2")->isChecked());
        EXPECT_FALSE(Check("SplitTag_Check5")->isChecked());
        EXPECT_TRUE(Radio("SplitNorm_Radio1")->isChecked());
        EXPECT_EQ(Child<QSlider>(*Wizard(), "SplitNorm_TrackNorm")->value(), 8);
        EXPECT_FALSE(Check("SplitNorm_CheckFadeIn")->isChecked());
        EXPECT_EQ(Edit("SplitNorm_FadeInLength")->text(), "5");
        // Check1 keeps the tick from the last opening, while the start box under it is cleared.
        // The reset of this page is therefore partial, unlike that of the tag boxes and the fades.
        EXPECT_TRUE(Check("BatchSection_Check1")->isChecked());
        EXPECT_FALSE(Check("BatchSection_Check2")->isChecked());
    });
}

TEST_F(SaveWizardTest, FileNamePageShowsTheExampleAndProposesTheOpenFileName)
{
    Start();
    const MPEGData layer3 = Analysed(Fixture("cbr128.mp3"));
    SaveRequest request;
    request.Tool = SaveTool::Split;
    request.OpenFile = &layer3;
    RunWizard(request, [&](TSaveWizardForm&) {
        // The proposed text is " - " followed by the open file's name, extension included. With
        // the number 01 and the prefix "Part " in front of it, the example reads "Part 01 -
        // cbr128.mp3".
        EXPECT_EQ(Edit("SplitFile_PostText")->text(), " - cbr128.mp3");
        EXPECT_EQ(Label("SplitFile_Example")->text(), "Part 01 - cbr128.mp3");
        // The example is prefix, number and post text joined without a separator: "Track" and 1
        // give "Track1", or "Track01" with leading zeros. An empty prefix is allowed, and no
        // extension is added when the post text has none.
        const struct
        {
            QString Pre, Post;
            bool Zeros;
            QString Example;
        } cases[] = {{"Track", "", false, "Track1"},
                     {"Track", "", true, "Track01"},
                     {"", " live.2", false, "1 live.2"}};
        for (const auto& c : cases) {
            Type(Edit("SplitFile_PreText"), c.Pre);
            Type(Edit("SplitFile_PostText"), c.Post);
            // A click toggles, so it is made only when the box differs from what the case wants.
            // The box starts ticked, as the 01 in the first example shows.
            if (Check("SplitFile_Zeros")->isChecked() != c.Zeros)
                Check("SplitFile_Zeros")->click();
            EXPECT_EQ(Label("SplitFile_Example")->text(), c.Example);
        }
        // Chosen last to be found again in two places: as SectionChoice::Even in the options and
        // as the current entry on the next opening. There the section choice is kept although the
        // typed post text is replaced.
        Combo("SplitFile_Sections")->setCurrentIndex(2);
    });
    const SaveOptions options = Wizard()->Options();
    EXPECT_EQ(options.SplitFile.Sections, SectionChoice::Even);
    EXPECT_EQ(options.SplitFile.PostText, " live.2");
    // The post text is proposed again on the next opening for a split.
    RunWizard(request, [&](TSaveWizardForm&) {
        EXPECT_EQ(Edit("SplitFile_PostText")->text(), " - cbr128.mp3");
        EXPECT_EQ(Combo("SplitFile_Sections")->currentText(), "Even Sections");
    });
}

TEST_F(SaveWizardTest, ExactCutsIsOneBoxOnTheFileNamingOrTheTagPage)
{
    Start();
    const MPEGData layer3 = Analysed(Fixture("cbr128.mp3"));
    SaveRequest request;
    request.OpenFile = &layer3;
    // Where each tool shows the box: a split on its file-naming page (its tag page has none),
    // export and Batch Mode on the tag page.
    struct Case
    {
        SaveTool tool;
        const char* page;
        const char* box;
        const char* hidden; // the other page's box, hidden for this tool ("" when not shown)
    };
    const Case cases[] = {
        {SaveTool::Split, "SplitFilePanel1", "SplitFile_Exact", "SplitTag_Exact"},
        {SaveTool::Export, "SplitTagPanel1", "SplitTag_Exact", ""},
        {SaveTool::Batch, "SplitTagPanel1", "SplitTag_Exact", ""},
    };
    for (const Case& c : cases) {
        request.Tool = c.tool;
        bool exact = false;
        RunWizard(request, [&](TSaveWizardForm&) {
            // Turns pages until the wanted one is up, at most six times, so a page that never
            // comes ends in the assertion below and not in an endless loop. In the three cases
            // listed it is already the first page.
            for (int page = 0; page < 6 && VisiblePages() != QStringList{c.page}; ++page)
                QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            ASSERT_EQ(VisiblePages(), QStringList{c.page});
            QCheckBox* box = Check(c.box);
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->text(), "Exact cuts (gapless)");
            EXPECT_FALSE(box->isChecked()); // off until the user ticks it
            box->click();
            EXPECT_TRUE(box->isChecked());
            // Read while the window is still open and checked after it has closed. An assertion
            // that fails inside the callback leaves just the callback, so the flag then stays
            // false and the check outside fails as well.
            exact = Wizard()->Options().Exact;
            if (c.tool == SaveTool::Split) {
                // The split's tag page shows no second box.
                QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
                ASSERT_EQ(VisiblePages(), QStringList{"SplitTagPanel1"});
                EXPECT_FALSE(Check(c.hidden)->isVisible());
            }
        });
        EXPECT_TRUE(exact);
        if (c.tool == SaveTool::Batch) {
            const auto batch = Wizard()->BatchPageOptions();
            ASSERT_TRUE(batch.has_value());
            EXPECT_TRUE(batch->Exact);
        }
        // The choice stays for the next opening; unticked, it is off again.
        RunWizard(request, [&](TSaveWizardForm&) {
            // Both boxes show the same choice, whichever one was clicked, so the two are checked
            // for each tool. Unticking the tool's own box must clear the shared choice; the next
            // case depends on this, as it expects its box to start unticked.
            EXPECT_TRUE(Check("SplitFile_Exact")->isChecked());
            EXPECT_TRUE(Check("SplitTag_Exact")->isChecked());
            Check(c.box)->click();
        });
        EXPECT_FALSE(Wizard()->Options().Exact);
        EXPECT_FALSE(Wizard()->ExactCuts());
    }
}

TEST_F(SaveWizardTest, JoinTagPageOffersTheListsTags)
{
    Start();
    const MPEGData untagged = Analysed(Fixture("cbr128.mp3"));
    const MPEGData tagged = Analysed(Fixture("tagged.mp3"));
    SaveRequest request;
    request.Tool = SaveTool::Join;
    request.JoinFiles = {untagged, tagged};
    RunWizard(request, [&](TSaveWizardForm&) {
        QComboBox* use = Combo("JoinTag_Use");
        // Two files give three entries: entry 0 takes no file's tag and clears the fields, and
        // entry n stands for file n in the list.
        EXPECT_EQ(use->count(), 3);
        EXPECT_EQ(use->itemText(1), "File 1 - (NO TAG)");
        EXPECT_EQ(use->itemText(2), "File 2 - (TAG)");
        EXPECT_TRUE(use->isEnabled());
        use->setCurrentIndex(2);
        // Changing the index from code does not send activated(), which Qt keeps for a choice by
        // the user. It is sent by hand here, as the fields are expected to fill as they would
        // after a real choice.
        emit use->activated(2);
        EXPECT_EQ(Edit("JoinTag_Edit1")->text(), "Fixture Title");
        EXPECT_EQ(Edit("JoinTag_Edit4")->text(), "2004");
        EXPECT_EQ(Combo("JoinTag_Genre")->currentText(), "Jazz");
        use->setCurrentIndex(0);
        emit use->activated(0);
        EXPECT_EQ(Edit("JoinTag_Edit1")->text(), "");
        EXPECT_EQ(Combo("JoinTag_Genre")->currentIndex(), 0);
        Check("JoinTag_Add")->click();
        for (const char* name : {"JoinTag_Use", "JoinTag_Edit1", "JoinTag_Edit5", "JoinTag_Genre",
                                 "JoinTag_Label1", "JoinTag_Label2", "JoinTag_ID3Label6"})
            EXPECT_FALSE(Child<QWidget>(*Wizard(), name)->isEnabled()) << name;
        // Clicked a second time to leave the box as it was found.
        Check("JoinTag_Add")->click();
    });
}

// A split of `file` at `markers` into `folder` through the window's Start.
SaveRequest SplitRequest(EditorState& state, const fs::path& folder,
                         std::vector<std::int32_t> markers)
{
    // The request keeps pointers to the file and the open file inside state, so state has to
    // outlive the run. The markers include both ends: n markers make n - 1 parts, so {0, 40,
    // FrameCount} gives two files and {0, FrameCount} gives one.
    SaveRequest request;
    request.Tool = SaveTool::Split;
    request.File = &state.File;
    request.OpenFile = &state.OpenFile;
    request.Markers = std::move(markers);
    request.OutputDir = folder.string();
    return request;
}

TEST_F(SaveWizardTest, PauseHoldsTheRunResumeGoesOnEscapeCancelsAndCleansUp)
{
    Start();
    // About 42 Mbytes: long enough that the run is still going when the first events are served.
    Form->OpenInEditor(Bytes(Mpeg1File("long.mp3", 100000)));
    ASSERT_TRUE(State.Editor.FileOpen());
    const fs::path out = Temp.File("out");
    fs::create_directory(out);
    const SaveRequest request = SplitRequest(State, out, {0, State.OpenFile.FrameCount});
    std::int64_t pausedSize = -1;
    bool stillUp = false;
    int turns = 0;
    // Declared out here because the function queues itself again by name: it has to exist before
    // the lambda is assigned, and it must outlive each timer that still holds a copy or refers to
    // it.
    std::function<void()> afterResume;
    // Returns -1 while the temporary file does not exist or cannot be read, so a missing file
    // counts as smaller than an empty one and the comparisons need no separate case. Jobs() must
    // hold a job by then, since at(0) throws on an empty list.
    const auto tempSize = [&] {
        std::error_code error;
        const auto size = fs::file_size(Wizard()->Jobs().at(0).TempFile, error);
        return error ? -1 : static_cast<std::int64_t>(size);
    };
    const int result = RunWizard(request, [&](TSaveWizardForm& wizard) {
        NextToFinal();
        // Queued before Start is clicked, because that click does not return until the run is
        // over. The timer fires when the running job first serves events, and that is the one way
        // in which these checks can see the window in the middle of a run.
        QTimer::singleShot(0, &wizard, [&] {
            EXPECT_TRUE(wizard.JobRunning());
            EXPECT_EQ(Button("Wizard_Next")->text(), "&Pause");
            EXPECT_FALSE(Button("Wizard_Back")->isEnabled());
            EXPECT_FALSE(Label("Final_Label1")->isEnabled());
            EXPECT_TRUE(Label("Final_Process")->isEnabled());
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            EXPECT_EQ(Button("Wizard_Next")->text(), "&Resume");
            EXPECT_TRUE(wizard.JobPaused());
            // Taken after the pause has been confirmed, so bytes written before it do not count as
            // growth. The wait that follows is a little over one second, enough for the clock to
            // reach 00:00:01.
            pausedSize = tempSize();
            // The clock goes on while the run waits; the output does not grow.
            QTest::qWait(1100);
            EXPECT_EQ(tempSize(), pausedSize);
            EXPECT_EQ(Label("Final_Time")->text(), "00:00:01");
            EXPECT_EQ(Label("Final_Total")->text(), "1 / 1");
            EXPECT_EQ(Label("Final_Current")->text(), "long.mp3");
            EXPECT_EQ(Label("Final_Process")->text(), "Copying MP3 Data...");
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            EXPECT_EQ(Button("Wizard_Next")->text(), "&Pause");
            // The run serves events while it works: look again at each of its turns (the copy
            // walks its frames before it writes them) until bytes arrive, then Escape.
            afterResume = [&] {
                // Each turn that finds no new bytes queues the next look and gives control back to
                // the run, which could not write otherwise. The limit of 100000 turns makes a run
                // that never resumes fail at the check below instead of looping for ever.
                if (tempSize() <= pausedSize && ++turns < 100000) {
                    QTimer::singleShot(0, &wizard, afterResume);
                    return;
                }
                EXPECT_GT(tempSize(), pausedSize) << "resumed";
                QTest::keyClick(&wizard, Qt::Key_Escape);
                // Recorded straight after Escape, still inside the run, when the window must be up
                // with the cancel merely requested. After RunWizard returns this moment has
                // passed, so the value is kept for the check outside.
                stillUp = wizard.isVisible() && wizard.JobCancelled();
            };
            QTimer::singleShot(0, &wizard, afterResume);
        });
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
    });
    EXPECT_TRUE(stillUp) << "Escape during a run asks it to stop, the window stays until then";
    EXPECT_EQ(result, QDialog::Rejected);
    ASSERT_TRUE(Wizard()->LastRun().has_value());
    EXPECT_EQ(Wizard()->LastRun()->Outcome, RunOutcome::Cancelled);
    EXPECT_TRUE(fs::is_empty(out)) << "no unfinished file is left";

    // The next opening starts with a clean final page.
    RunWizard(request, [&](TSaveWizardForm&) {
        NextToFinal();
        EXPECT_EQ(Label("Final_Time")->text(), "00:00:00");
        for (const char* name :
             {"Final_Current", "Final_Total", "Final_Process", "Final_Status", "Final_Detail"})
            EXPECT_EQ(Label(name)->text(), "") << name;
        EXPECT_EQ(Child<QProgressBar>(*Wizard(), "Final_Progress")->value(), 0);
        EXPECT_FALSE(Label("Final_Label2")->isEnabled());
        EXPECT_TRUE(Label("Final_Label1")->isEnabled());
    });
}

TEST_F(SaveWizardTest, OverwriteQuestionAnsweredBothWays)
{
    Start();
    Form->OpenInEditor(Bytes(Fixture("cbr128.mp3")));
    ASSERT_TRUE(State.Editor.FileOpen());
    const fs::path out = Temp.File("out");
    fs::create_directory(out);
    const fs::path first = out / "Part 01 - cbr128.mp3";
    // Three bytes that no MP3 output would match, so an untouched file and a replaced one are easy
    // to tell apart. The second part's name stays free, and the question must therefore count one
    // file, not two.
    WriteFile(first, {1, 2, 3});
    const SaveRequest request = SplitRequest(State, out, {0, 40, State.OpenFile.FrameCount});
    // The refusal has to come first: it leaves the folder as it was, so the second round meets the
    // same single existing file. After an accepted run both parts would exist and the question
    // would name two.
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        // The recorded messages are cleared for each round, so the comparison below also proves
        // that the question was asked exactly once.
        Dialogs.Messages.clear();
        Dialogs.QuestionAnswer = answer;
        RunWizard(request, [&](TSaveWizardForm& wizard) {
            NextToFinal();
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            // The question does not end the run's state: the run goes on to its end, and a
            // Cancel says that nothing was written.
            EXPECT_EQ(Button("Wizard_Next")->text(), "&Done");
            EXPECT_EQ(Label("Final_Status")->text(), answer ? "Finished" : "Cancelled");
            EXPECT_EQ(Label("Wizard_Label1")->text(), answer ? "Finished" : "Nothing Written");
            if (!answer)
                EXPECT_TRUE(Label("Final_Detail")->text().startsWith("Nothing was written"));
            else
                EXPECT_EQ(Label("Final_Detail")->text(),
                          "2 files written in " + QString::fromStdString(out.string()) + ".");
            EXPECT_FALSE(Button("Wizard_Cancel")->isEnabled());
            EXPECT_TRUE(wizard.isVisible());
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        });
        // The question names the file that exists, and only that one.
        EXPECT_EQ(Dialogs.Messages,
                  QStringList{"This Will Overwrite Existing Files, Click OK To Continue:\n\n1 "
                              "file is replaced in " +
                              QString::fromStdString(out.string()) + ":\nPart 01 - cbr128.mp3"});
        EXPECT_TRUE(TempFilesIn(out).empty());
        if (!answer) {
            EXPECT_EQ(ReadFile(first), (std::vector<uint8_t>{1, 2, 3}));
            EXPECT_FALSE(fs::exists(out / "Part 02 - cbr128.mp3"));
        } else {
            const std::vector<uint8_t> source = ReadFile(FixturePath("cbr128.mp3"));
            const std::vector<uint8_t> written = ReadFile(first);
            const auto second = ReadFile(out / "Part 02 - cbr128.mp3");
            // The two parts together are as long as the source, so no byte was lost or added at
            // the cut in frame 40. The next check shows that the first part is the unchanged
            // beginning of the source.
            EXPECT_EQ(written.size() + second.size(), source.size());
            EXPECT_TRUE(std::equal(written.begin(), written.end(), source.begin()));
        }
    }
}

TEST_F(SaveWizardTest, FailedRunShowsTheFileAndTheReason)
{
    Start();
    Form->OpenInEditor(Bytes(Fixture("cbr128.mp3")));
    ASSERT_TRUE(State.Editor.FileOpen());
    // The first output's name is taken by a folder: its rename fails, whoever runs it.
    const fs::path out = Temp.File("out");
    // The folder carries the exact name of the first part and has something in it. Renaming a file
    // onto a directory is refused by the system, and its message "Is a directory" must reach the
    // final page together with the full path.
    fs::create_directories(out / "Part 01 - cbr128.mp3" / "inside");
    const SaveRequest request = SplitRequest(State, out, {0, 40, State.OpenFile.FrameCount});
    RunWizard(request, [&](TSaveWizardForm&) {
        NextToFinal();
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        EXPECT_EQ(Button("Wizard_Next")->text(), "&Done");
        EXPECT_EQ(Label("Final_Status")->text(), "Failed");
        const QString detail = Label("Final_Detail")->text();
        EXPECT_TRUE(
            detail.contains(QString::fromStdString((out / "Part 01 - cbr128.mp3").string())))
            << detail.toStdString();
        EXPECT_TRUE(detail.contains("Is a directory")) << detail.toStdString();
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
    });
    // The temporary file of the failed part must be gone as well, although it had been written
    // before the rename failed.
    EXPECT_TRUE(TempFilesIn(out).empty());
}

TEST_F(SaveWizardTest, OutputFolderTheUserMayNotWriteEndsAsFailed)
{
    Start();
    // Everything the child reads must be readable by "nobody".
    ::chmod(Temp.Path.c_str(), 0755);
    const fs::path locked = Temp.File("locked");
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    const MPEGData source = Analysed(Fixture("cbr128.mp3"));
    SaveRequest request;
    request.Tool = SaveTool::Join;
    request.JoinFiles = {source, source};
    request.OutputFile = (locked / "Joined.mp3").string();
    // Returns a plain bool instead of using expectations, since it may run in a forked child whose
    // test failures would not reach the parent. It is true when the run failed, named the folder
    // and the reason, and left the folder empty.
    const auto run = [&] {
        QString status, detail, next;
        RunWizard(request, [&](TSaveWizardForm&) {
            NextToFinal();
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            status = Label("Final_Status")->text();
            detail = Label("Final_Detail")->text();
            next = Button("Wizard_Next")->text();
            // Presses Done to close the window. The texts were copied before it, while the final
            // page was still up.
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        });
        return status == "Failed" && next == "&Done" &&
               detail.contains(QString::fromStdString(locked.string())) &&
               detail.contains("Permission denied") && fs::is_empty(locked);
    };
    bool held = false;
    if (::geteuid() != 0) {
        held = run();
    } else {
        // Root writes into any folder: the run happens in a child that has become "nobody".
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group is changed first, because after giving up the root user the process may no
            // longer change it. The child leaves through _exit, so it skips the destructors and
            // exit handlers that would clean up things the parent still uses. Its code tells the
            // outcome: 0 held, 1 not held, 2 could not switch user.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ::_exit(run() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child killed by a signal has no exit code to read, so a crash in it fails the test
        // here and is not mistaken for one of the three codes.
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2)
            GTEST_SKIP() << "running as root and cannot become another user";
        held = WEXITSTATUS(status) == 0;
    }
    ::chmod(locked.c_str(), 0755);
    EXPECT_TRUE(held) << "the run ends as failed, naming the folder and the reason";
}

TEST_F(SaveWizardTest, TagTextsBecomeWindows1252Bytes)
{
    Start();
    const MPEGData tagged = Analysed(Fixture("tagged.mp3"));
    SaveRequest request;
    request.Tool = SaveTool::Join;
    request.JoinFiles = {tagged};
    const struct
    {
        QString Typed;
        // The expected bytes, one for each character typed. The literal with \x80 is written in
        // two pieces because a hex escape takes in all hex digits that follow, so a 5 right behind
        // it would be read as part of the number.
        std::string Bytes;
    } cases[] = {
        {"Plain", "Plain"},
        {QString::fromUtf8("Caf\u00e9 \u00d7 2"), "Caf\xe9 \xd7 2"},
        // The bytes 0x80..0x9F hold characters of their own; others cannot be stored.
        {QString::fromUtf8("\u20ac5 \u2026"), "\x80"
                                              "5 \x85"},
        {QString::fromUtf8("\u03a9"), "?"},
    };
    RunWizard(request, [&](TSaveWizardForm& wizard) {
        for (const auto& c : cases) {
            // As an input method or a paste puts it in (the test keyboard knows only ASCII).
            Edit("JoinTag_Edit1")->selectAll();
            // Replaces the selected text of the case before, so each case is compared alone. The
            // euro sign must come out as 0x80 and the ellipsis as 0x85, while the Greek capital
            // omega has no place in the code page and becomes a question mark.
            Edit("JoinTag_Edit1")->insert(c.Typed);
            EXPECT_EQ(wizard.Options().JoinTag.Title, c.Bytes) << c.Typed.toStdString();
        }
    });
}

} // namespace
} // namespace mevrada::test

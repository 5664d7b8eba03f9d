// Every tool's job from the main window, end to end: the save command with its dialog answered
// through the dialog interface, the wizard's pages with some options changed, Start. The files
// written equal byte for byte what mevrada-cli writes for the same options, and decode.

#include "save_wizard_fixture.h"

#include "analysis/tags/chapters.h"
#include "cli/commands.h"
#include "decoder.h"
#include "gui/centre_over_main.h"
#include "peer_tools.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace mevrada::test {
namespace {

namespace fs = std::filesystem;

// Each test drives the main window and then mevrada-cli's code with matching options, on the same
// input or on equal copies, and compares the two results. The fixture supplies the window, its
// state and the dialog interface; a dialog's answer has to be set before the command that asks for
// it, since the command runs through the dialog and the wizard before it returns. The helpers here
// open the wizard, run it to Done, make input copies, run the command line in-process and compare
// files.
class SaveCommandsTest : public SaveWizardTest
{
public:
    // Triggers `command` and runs `inside` while the wizard it opens is up.
    void ThroughWizard(const std::function<void()>& command,
                       const std::function<void(TSaveWizardForm&)>& inside)
    {
        // The timer is queued before the command because the command does not return until the
        // wizard is closed: the lambda fires inside the wizard's own event loop. Queued after
        // command(), it would come too late and nothing would operate the wizard.
        TSaveWizardForm* wizard = Wizard();
        bool ran = false;
        QTimer::singleShot(0, wizard, [&] {
            ran = true;
            EXPECT_TRUE(wizard->isVisible());
            inside(*wizard);
            // An ASSERT that fails inside `inside` returns from that lambda only and leaves the
            // wizard open. Closing it here lets command() return, so the test ends with a failure
            // instead of hanging. A wizard whose job is still running is left alone.
            if (wizard->isVisible() && !wizard->JobRunning())
                wizard->done(QDialog::Rejected);
        });
        // `ran` and `inside` are captured by reference, which holds because the timer fires while
        // this call is still on the stack.
        command();
        EXPECT_TRUE(ran) << "the wizard opened";
    }
    // QAction::trigger does nothing on a disabled action, so a test that expects no effect has to
    // know the action is enabled, or it proves nothing about the handler behind it.
    void Trigger(const char* action) const { Child<QAction>(*Form, action)->trigger(); }

    // On the final page: Start, the run finishes, Done closes.
    void StartAndFinish() const
    {
        // Moves through whatever pages remain, so it can be called from an earlier page as well as
        // from the final one.
        NextToFinal();
        // One button serves as Next, Start and Done. The status is read straight after the click,
        // so this relies on the click returning only when the run is over.
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        EXPECT_EQ(Label("Final_Status")->text(), "Finished")
            << Label("Final_Detail")->text().toStdString();
        // The caption is checked before the second click, which would otherwise press a button
        // that still means something else.
        EXPECT_EQ(Button("Wizard_Next")->text(), "&Done");
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
    }

    // The same, the page left up for a look at it.
    void StartAndFinishKeepingPage() const
    {
        // There is no NextToFinal here, unlike in StartAndFinish: the caller must already be on
        // the final page, or this click only turns a page. The caller also has to press Done
        // itself.
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        EXPECT_EQ(Label("Final_Status")->text(), "Finished")
            << Label("Final_Detail")->text().toStdString();
        EXPECT_EQ(Button("Wizard_Next")->text(), "&Done");
    }

    // A copy of a fixture in the test folder, under `name`.
    fs::path Copy(const char* fixture, const fs::path& name) const
    {
        // Tests name files in folders that do not exist yet, such as "loud/a.mp3" under a new
        // root, and copy_file does not create them.
        fs::create_directories(name.parent_path());
        // Overwriting means that a name used twice starts again from the untouched fixture instead
        // of throwing.
        fs::copy_file(FixturePath(fixture), name, fs::copy_options::overwrite_existing);
        return name;
    }

    // Runs the command line's entry point in this process, with its output captured, and shows the
    // error text if the exit code is not 0. A failed ASSERT leaves only this helper, not the test;
    // the comparison that follows then reports the missing or differing file.
    static void Cli(const std::vector<std::string>& args)
    {
        std::ostringstream out, err;
        ASSERT_EQ(cli::Main(args, out, err), 0) << err.str();
    }

    // The same bytes, and an MP3 output decodes without an error.
    static void ExpectSame(const fs::path& gui, const fs::path& cli)
    {
        SCOPED_TRACE(gui.string());
        // Both files have to exist before they are read, so a missing output is reported as
        // missing and not as a difference in content.
        ASSERT_TRUE(fs::exists(gui));
        ASSERT_TRUE(fs::exists(cli));
        EXPECT_EQ(ReadFile(gui), ReadFile(cli));
        // Decoding the window's file is enough: where the bytes are equal, the command line's file
        // decodes alike. Other types, such as .wav and .csv, are only compared.
        if (gui.extension() == ".mp3") {
            const Decoded decoded = DecodeFile(gui.string());
            EXPECT_TRUE(decoded.Opened);
            EXPECT_EQ(decoded.Errors, 0);
            // A file that opens and reports no error could still hold no audio, so at least one
            // frame has to come out.
            EXPECT_GT(decoded.FramesDecoded, 0);
        }
    }
};

TEST_F(SaveCommandsTest, SplitWithATitleTwoStepsLouderAndAFadeIn)
{
    Start();
    const fs::path song = Copy("tagged.mp3", Temp.File("in/song.mp3"));
    Form->OpenInEditor(song.string());
    ASSERT_TRUE(State.Editor.FileOpen());
    Child<QPushButton>(*Form, "Range_Add")->click(); // a marker in the middle
    // The three markers are the start, the added one and the end, which bound two sections.
    // Markers count from 1, so Position(2) is the added one.
    ASSERT_EQ(State.Editor.MarkerCount(), 3);
    // Read from the editor rather than written as a number, so that --at below cuts at exactly the
    // place where the window cuts.
    const std::int32_t middle = State.Editor.Position(2);
    const fs::path out = Temp.File("gui");
    fs::create_directory(out);
    Dialogs.FolderAnswer = QString::fromStdString(out.string());
    ThroughWizard([&] { Trigger("FileSaveMenu"); },
                  [&](TSaveWizardForm& wizard) {
                      EXPECT_EQ(wizard.windowTitle(), "Save Split MP3's...");
                      EXPECT_TRUE(wizard.isModal());
                      // The expected place is worked out from the main window's position and size,
                      // the wizard's size and the free area of the screen, so it holds on whatever
                      // screen the test runs.
                      EXPECT_EQ(wizard.pos(),
                                CentredPosition(Form->pos(), Form->size(), wizard.size(),
                                                Form->screen()->availableGeometry()));
                      QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
                      // The box is ticked before the title is typed, as it is what makes the title
                      // field count.
                      Check("SplitTag_Check1")->click();
                      Type(Edit("SplitTag_Edit1"), "Split Title");
                      QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
                      Radio("SplitNorm_Radio3")->click();
                      // Position 10 on the slider has to come out as the command line's
                      // --normalise 2. The byte comparison at the end ties the two scales
                      // together; the radio button before it puts the slider in use.
                      Child<QSlider>(wizard, "SplitNorm_TrackNorm")->setValue(10);
                      Check("SplitNorm_CheckFadeIn")->click();
                      Type(Edit("SplitNorm_FadeInLength"), "1");
                      StartAndFinish();
                  });
    EXPECT_EQ(Dialogs.FolderTitles, QStringList{"Select Directory for Split Section Output:"});
    // The first time, the folder dialog starts in the open file's folder.
    EXPECT_EQ(Dialogs.FolderStarts,
              QStringList{QString::fromStdString(song.parent_path().string())});
    // Both sides write the same file names, so each gets a folder of its own; in one folder the
    // second run would meet the first run's files.
    const fs::path cliOut = Temp.File("cli");
    fs::create_directory(cliOut);
    Cli({"split", song.string(), "--at", std::to_string(middle), "-o", cliOut.string(), "--title",
         "Split Title", "--normalise", "2", "--fade-in", "1"});
    // Two sections give two parts, named here as the untouched naming page proposes: a two-digit
    // number and the source's name.
    for (const char* name : {"Part 01 - song.mp3", "Part 02 - song.mp3"})
        ExpectSame(out / name, cliOut / name);
    // The next save proposes the folder chosen before.
    Dialogs.FolderAnswer.clear();
    // Triggered without ThroughWizard: with the answer cleared no folder is chosen, so no wizard
    // may open, and nothing here would close one. The list of start folders still holds the first
    // request, hence back().
    Trigger("FileSaveMenu");
    EXPECT_EQ(Dialogs.FolderStarts.back(), QString::fromStdString(out.string()));
}

TEST_F(SaveCommandsTest, ExportOfTheSelectedSectionWithAFadeOut)
{
    Start();
    const fs::path song = Copy("cbr128.mp3", Temp.File("in/song.mp3"));
    Form->OpenInEditor(song.string());
    Child<QPushButton>(*Form, "Range_Add")->click();
    // Section 2 runs from this marker to the end of the file, which is why the command line below
    // gets --from middle and --to the frame count.
    const std::int32_t middle = State.Editor.Position(2);
    // Nothing happens while no section is selected.
    Trigger("FileMP3Menu");
    EXPECT_TRUE(Dialogs.SaveRequests.empty());
    // The index in the box equals the section's number, as the check on the next line confirms.
    Child<QComboBox>(*Form, "SectionSelectSection")->setCurrentIndex(2);
    ASSERT_EQ(State.Editor.SelectedSection(), 2);
    const fs::path out = Temp.File("gui.mp3");
    Dialogs.SaveAnswer = QString::fromStdString(out.string());
    ThroughWizard([&] { Trigger("FileMP3Menu"); },
                  [&](TSaveWizardForm& wizard) {
                      EXPECT_EQ(wizard.windowTitle(), "Export Selection as MP3...");
                      // Passes the tag page with nothing changed, so the command line needs no tag
                      // options either.
                      QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
                      Check("SplitNorm_CheckFadeOut")->click();
                      Type(Edit("SplitNorm_FadeOutLength"), "1");
                      StartAndFinish();
                  });
    // Exactly one request also shows that the first trigger, made with no section selected, never
    // reached the dialog.
    ASSERT_EQ(Dialogs.SaveRequests.size(), 1u);
    const SaveFileRequest& asked = Dialogs.SaveRequests[0];
    // The proposal is the full path of the open file, not a bare name. Accepting it as it stands
    // would mean trimming that file, which the next test goes through.
    EXPECT_EQ(asked.FileName, QString::fromStdString(song.string()));
    EXPECT_EQ(asked.StartFolder, QString::fromStdString(song.parent_path().string()));
    EXPECT_EQ(asked.DefaultSuffix, "mp3");
    EXPECT_EQ(asked.Filters, (QStringList{"MP3 Files (*.mp3)", "All Files (*)"}));
    const fs::path cli = Temp.File("cli.mp3");
    Cli({"export", song.string(), "--from", std::to_string(middle), "--to",
         std::to_string(State.OpenFile.FrameCount), "-o", cli.string(), "--fade-out", "1"});
    ExpectSame(out, cli);
}

TEST_F(SaveCommandsTest, TrimmingTheOpenFileAsksItsOwnQuestionAndReopensIt)
{
    Start();
    const fs::path song = Copy("cbr128.mp3", Temp.File("in/song.mp3"));
    const std::vector<uint8_t> before = ReadFile(song);
    Form->OpenInEditor(song.string());
    Child<QPushButton>(*Form, "Range_Add")->click();
    // The position and the frame count are taken now because the trim reopens the file, after
    // which the editor only knows the shorter one.
    const std::int32_t middle = State.Editor.Position(2);
    const std::int32_t frames = State.OpenFile.FrameCount;
    Child<QComboBox>(*Form, "SectionSelectSection")->setCurrentIndex(1);
    // The proposed name is the open file itself. The save dialog asks nothing of its own: the
    // trim has its own question, and No, its default, leaves the file and opens nothing.
    Dialogs.SaveAnswer = QString::fromStdString(song.string());
    bool opened = false;
    // A probe that works for both outcomes. If a wizard opens, the probe runs in its event loop,
    // notes it and closes it, so a wrong result fails the test instead of blocking it. If none
    // opens, the probe stays queued.
    QTimer::singleShot(0, Wizard(), [&] {
        opened = Wizard()->isVisible();
        if (opened)
            Wizard()->done(QDialog::Rejected);
    });
    Trigger("ExportasMP31");
    // Runs the probe when no wizard did. Left in the queue, it would fire inside the next wizard
    // opened below and close that one.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    ASSERT_EQ(Dialogs.SaveRequests.size(), 1u);
    // The dialog must not ask about overwriting itself, or the user would get two questions for
    // one decision.
    EXPECT_FALSE(Dialogs.SaveRequests[0].ConfirmOverwrite);
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << "no generic overwrite question";
    ASSERT_EQ(Dialogs.LossQuestions.size(), 1);
    // The figures give what is lost, not what stays. The marker splits the file in half and
    // section 1 is kept, so the second half goes: one of two seconds, 17Kb of 35Kb.
    EXPECT_EQ(Dialogs.LossQuestions[0],
              "Trim the Open File?: Trim \"song.mp3\" to the selected section?\n\nThe file itself "
              "is replaced by the section: 00:00:01 of its 00:00:02 of audio (17Kb of its 35Kb) "
              "will be gone for good.\n\nChoose No and give another name to keep the file as it "
              "is.");
    EXPECT_EQ(ReadFile(song), before);

    // Yes: the final page says before Start what goes, and after it that the file was trimmed.
    Dialogs.LossAnswer = true;
    // Filled inside the wizard and compared after it has closed, so the long expected texts stay
    // out of the lambda.
    QString beforeStart, afterRun;
    ThroughWizard([&] { Trigger("ExportasMP31"); },
                  [&](TSaveWizardForm&) {
                      // The text before Start exists only between reaching the final page and the
                      // click, so the pages are walked here and not left to a helper that also
                      // presses Start.
                      NextToFinal();
                      beforeStart = Label("Final_Detail")->text();
                      // The page is kept because the result text is read next, while the wizard is
                      // still open; the click below then presses Done.
                      StartAndFinishKeepingPage();
                      afterRun = Label("Final_Detail")->text();
                      QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
                  });
    EXPECT_EQ(beforeStart, "Start trims " + QString::fromStdString(song.string()) +
                               " in place to the selected section: 00:00:01 of its 00:00:02 of "
                               "audio (17Kb of its 35Kb) will be gone for good.");
    EXPECT_EQ(afterRun, "Trimmed: " + QString::fromStdString(song.string()) +
                            " now holds only the selected section; 00:00:01 of its 00:00:02 of "
                            "audio (17Kb of its 35Kb) is gone.");
    // The file holds the first section now, as mevrada-cli trims a copy in place with --force.
    const fs::path original = Copy("cbr128.mp3", Temp.File("cli/song.mp3"));
    // Works on a fresh copy, since the window has already trimmed its own. Input and output are
    // the same path, which is what --force is for here.
    Cli({"export", original.string(), "--from", "0", "--to", std::to_string(middle), "-o",
         original.string(), "--force"});
    ExpectSame(song, original);
    // No temporary file may stay beside the song once the trim is done.
    EXPECT_TRUE(TempFilesIn(song.parent_path()).empty());
    // The editor shows the file as it is now: its new size, markers at its start and end.
    EXPECT_EQ(State.OpenFile.FileSize, static_cast<std::int64_t>(fs::file_size(song)));
    EXPECT_LT(State.OpenFile.FrameCount, frames);
    // There were three markers before the trim. The old middle is now the end of the file, so only
    // the start and the end are left.
    EXPECT_EQ(State.Editor.MarkerCount(), 2);
    EXPECT_EQ(State.Editor.Position(1), 0);
    EXPECT_EQ(State.Editor.Position(2), State.OpenFile.FrameCount);

    // Another existing file: the plain question, answered Cancel, opens nothing.
    const fs::path other = Copy("tagged.mp3", Temp.File("in/other.mp3"));
    Dialogs.SaveAnswer = QString::fromStdString(other.string());
    Dialogs.QuestionAnswer = false;
    // Cleared so that the check for an empty list below speaks of this save alone, not of the
    // trims before it.
    Dialogs.LossQuestions.clear();
    Child<QComboBox>(*Form, "SectionSelectSection")->setCurrentIndex(1);
    // The section is chosen again after the reopening and checked. Without a selection the command
    // might do nothing at all, and the expectation that no wizard opens would then hold for the
    // wrong reason.
    ASSERT_EQ(State.Editor.SelectedSection(), 1);
    opened = false;
    // The same probe as above, with its flag reset first.
    QTimer::singleShot(0, Wizard(), [&] {
        opened = Wizard()->isVisible();
        if (opened)
            Wizard()->done(QDialog::Rejected);
    });
    Trigger("ExportasMP31");
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    // The messages were not cleared, so this exact list also shows that the accepted trim raised
    // no plain overwrite question.
    EXPECT_EQ(Dialogs.Messages,
              QStringList{"\"other.mp3\" already exists.\nDo you want to replace it?"});
    EXPECT_TRUE(Dialogs.LossQuestions.isEmpty());
    EXPECT_EQ(ReadFile(other), ReadFile(FixturePath("tagged.mp3")));
}

TEST_F(SaveCommandsTest, JoinWithATitleAndAutomaticNormalisation)
{
    Start();
    Form->SelectTool(JoinerTool);
    const fs::path a = Copy("cbr128.mp3", Temp.File("in/a.mp3"));
    const fs::path b = Copy("tagged.mp3", Temp.File("in/b.mp3"));
    // The order in which the files are added is the order in which they are joined, so the command
    // line lists them the same way.
    AddThroughDialog({QString::fromStdString(a.string()), QString::fromStdString(b.string())});
    ASSERT_EQ(State.JoinList.Count(), 2);
    const fs::path out = Temp.File("gui.mp3");
    Dialogs.SaveAnswer = QString::fromStdString(out.string());
    ThroughWizard([&] { Trigger("FileSaveMenu"); },
                  [&](TSaveWizardForm&) {
                      // The Joiner's wizard opens on its tag page, and the title needs no box
                      // ticked first, unlike the title of a split or an export.
                      Type(Edit("JoinTag_Edit1"), "Joined Title");
                      QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
                      Radio("JoinNorm_NormRadio2")->click();
                      StartAndFinish();
                  });
    ASSERT_EQ(Dialogs.SaveRequests.size(), 1u);
    // The name is a fixed proposal, not taken from either input; only the start folder comes from
    // the first file.
    EXPECT_EQ(Dialogs.SaveRequests[0].FileName, "Joined.mp3");
    EXPECT_EQ(Dialogs.SaveRequests[0].StartFolder, QString::fromStdString(a.parent_path().string()))
        << "the first file's folder, not the program's";
    const fs::path cli = Temp.File("cli.mp3");
    Cli({"join", a.string(), b.string(), "-o", cli.string(), "--title", "Joined Title",
         "--normalise", "auto"});
    ExpectSame(out, cli);
}

TEST_F(SaveCommandsTest, TextsLongerThanTheId3v1TagHoldsReachTheId3v2TagWhole)
{
    Start();
    // 44 characters: the ID3 v1 tag holds the first 30, the ID3 v2 tag all of them.
    const std::string title = "The Second Movement, Played Twice Over Again";
    const std::string comment = "Recorded live in the old hall";
    // Each row gives the widget names of one tool's tag page. Name also selects the branch below
    // and names the subfolder, so the two rounds do not share files.
    const struct
    {
        const char* Name;
        const char* Edit;
        const char* Note;
    } cases[] = {{"export", "SplitTag_Edit1", "SplitTag_Note"},
                 {"join", "JoinTag_Edit1", "JoinTag_Note"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool exported = std::string(c.Name) == "export";
        const fs::path song = Copy("tagged.mp3", Temp.File(std::string(c.Name) + "/song.mp3"));
        const fs::path out = Temp.File(std::string(c.Name) + "/gui.mp3");
        Dialogs.SaveAnswer = QString::fromStdString(out.string());
        if (exported) {
            Form->SelectTool(VisualEditorTool);
            Form->OpenInEditor(song.string());
            // No marker was added, so section 1 is the whole file. That is why the command line
            // exports from 0 to the frame count.
            Child<QComboBox>(*Form, "SectionSelectSection")->setCurrentIndex(1);
        } else {
            Form->SelectTool(JoinerTool);
            // The same file is added twice: the list accepts duplicates, and the title is what
            // matters here, not the audio.
            AddThroughDialog(
                {QString::fromStdString(song.string()), QString::fromStdString(song.string())});
        }
        ThroughWizard(
            [&] { Trigger(exported ? "FileMP3Menu" : "FileSaveMenu"); },
            [&](TSaveWizardForm& wizard) {
                // On the export's page a field counts only once its box is ticked; Check6 is the
                // box for Edit5, the comment. The Joiner's title needs no box.
                if (exported) {
                    Check("SplitTag_Check1")->click();
                    Check("SplitTag_Check6")->click();
                    Type(Edit("SplitTag_Edit5"), QString::fromStdString(comment));
                }
                Type(Edit(c.Edit), QString::fromStdString(title));
                // A length limit on the field would cut the text while it is typed, and everything
                // after this would then test a shorter title.
                EXPECT_EQ(Edit(c.Edit)->text().toStdString(), title) << "all typed";
                Snapshot(QStringLiteral("long-title-") + QString::fromLatin1(c.Name));
                EXPECT_TRUE(Label(c.Note)->isVisible());
                EXPECT_NE(Label(c.Note)->text().indexOf(QStringLiteral(
                              "it gets the beginning of the title, the ID3 v2 tag the "
                              "whole text")),
                          -1)
                    << Label(c.Note)->text().toStdString();
                // The long text has to reach the options as well as the field, so a cut made
                // between the two is caught before any file is written.
                const SaveOptions options = wizard.Options();
                EXPECT_EQ(exported ? options.SplitTag.TitleV2 : options.JoinTag.TitleV2, title);
                // Back to 30 characters: nothing to say of the ID3 v1 tag.
                Edit(c.Edit)->setText(QString::fromStdString(title.substr(0, 30)));
                EXPECT_EQ(Label(c.Note)->text().indexOf(QStringLiteral("ID3 v1 tag holds")), -1)
                    << Label(c.Note)->text().toStdString();
                // The short title was only for the note. The long one is put back so that the run
                // writes what the command line writes.
                Type(Edit(c.Edit), QString::fromStdString(title));
                StartAndFinish();
            });
        const fs::path cli = Temp.File(std::string(c.Name) + "/cli.mp3");
        if (exported)
            Cli({"export", song.string(), "--from", "0", "--to",
                 std::to_string(State.OpenFile.FrameCount), "-o", cli.string(), "--title", title,
                 "--comment", comment});
        else
            Cli({"join", song.string(), song.string(), "-o", cli.string(), "--title", title});
        // Equal files alone do not prove the tags right, as both sides could cut the title in the
        // same way; the checks after this read the tags themselves.
        ExpectSame(out, cli);
        // The ID3 v1 tag: the first 30 bytes of the title at offset 3 of the last 128.
        const std::vector<std::uint8_t> bytes = ReadFile(out);
        ASSERT_GE(bytes.size(), 128u);
        // An ID3 v1 tag is the last 128 bytes of the file: "TAG", then the title in 30 bytes. The
        // 44 characters are cut there to "The Second Movement, Played Tw".
        const std::string v1(bytes.end() - 128, bytes.end());
        EXPECT_EQ(v1.substr(0, 3), "TAG");
        EXPECT_EQ(v1.substr(3, 30), title.substr(0, 30));
        // mutagen, an independent reader, finds the whole title in the ID3 v2 tag.
        if (fs::exists("/usr/bin/python3")) {
            // The check is skipped where there is no interpreter at this path. An interpreter
            // without mutagen exits with an error and fails the status check.
            const ToolRun read =
                RunTool({"/usr/bin/python3", "-c",
                         "import sys, mutagen.id3; print(mutagen.id3.ID3(sys.argv[1])['TIT2'][0])",
                         out.string()});
            EXPECT_EQ(read.Status, 0) << read.Output;
            // TIT2 is the ID3 v2 title frame; the added newline is the one that print writes.
            EXPECT_EQ(read.Output, title + "\n");
        }
    }
}

TEST_F(SaveCommandsTest, MarkersAndJoinedFilesAsChaptersAsTheCommandLineWritesThem)
{
    Start();
    const fs::path song = Copy("cbr128.mp3", Temp.File("in/book.mp3"));
    Form->OpenInEditor(song.string());
    Child<QPushButton>(*Form, "Range_Add")->click();
    Child<QPushButton>(*Form, "Range_Add")->click();
    // Two added markers plus the start and the end make four, and so three sections.
    ASSERT_EQ(State.Editor.MarkerCount(), 4);
    std::vector<std::int32_t> markers;
    // Editor positions count from 1 and the vector from 0: markers[0] is the start, markers[1] and
    // [2] are the added ones and markers[3] is the end.
    for (std::int32_t i = 1; i <= State.Editor.MarkerCount(); ++i)
        markers.push_back(State.Editor.Position(i));
    // Any section selected: the chaptered export holds them all.
    Child<QComboBox>(*Form, "SectionSelectSection")->setCurrentIndex(2);
    const fs::path out = Temp.File("book-gui.mp3");
    Dialogs.SaveAnswer = QString::fromStdString(out.string());
    ThroughWizard([&] { Trigger("FileMP3Menu"); },
                  [&](TSaveWizardForm& wizard) {
                      QCheckBox* chapters = Check("SplitTag_Chapters");
                      EXPECT_TRUE(chapters->isVisible());
                      EXPECT_FALSE(chapters->isChecked()) << "not carried over, not by default";
                      chapters->click();
                      Snapshot(QStringLiteral("export-chapters"));
                      EXPECT_TRUE(wizard.Options().Chapters.Write);
                      // Section 2 is selected, yet the note has to announce all three, so the user
                      // learns that the tick box widens the export.
                      EXPECT_NE(Label("SplitTag_Note")
                                    ->text()
                                    .indexOf("every section from the first marker to the last "
                                             "(3 sections)"),
                                -1)
                          << Label("SplitTag_Note")->text().toStdString();
                      StartAndFinish();
                  });
    const fs::path cli = Temp.File("book-cli.mp3");
    // The outer markers give the range and the two inner ones go to --at, which makes three
    // chapters.
    Cli({"export", song.string(), "--from", std::to_string(markers.front()), "--to",
         std::to_string(markers.back()), "--chapters", "--at",
         std::to_string(markers[1]) + "," + std::to_string(markers[2]), "-o", cli.string()});
    ExpectSame(out, cli);
    // Read back from the file because equal bytes would not show chapters that both sides got
    // wrong.
    const std::vector<Chapter> written = ReadChapters(out.string());
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].StartMs, 0u);
    EXPECT_EQ(written[1].Title, "Chapter 2");
    // One chapter ends exactly where the next starts, with neither gap nor overlap.
    EXPECT_EQ(written[1].EndMs, written[2].StartMs);

    // The Joiner: a chapter per file.
    Form->SelectTool(JoinerTool);
    const fs::path a = Copy("cbr128.mp3", Temp.File("in/a.mp3"));
    const fs::path b = Copy("tagged.mp3", Temp.File("in/b.mp3"));
    AddThroughDialog({QString::fromStdString(a.string()), QString::fromStdString(b.string())});
    const fs::path joined = Temp.File("joined-gui.mp3");
    Dialogs.SaveAnswer = QString::fromStdString(joined.string());
    ThroughWizard([&] { Trigger("FileSaveMenu"); },
                  [&](TSaveWizardForm& wizard) {
                      // The export just before wrote chapters; the Joiner's wizard must not start
                      // with that choice still on.
                      EXPECT_FALSE(wizard.Options().Chapters.Write);
                      Check("JoinTag_Chapters")->click();
                      Snapshot(QStringLiteral("join-chapters"));
                      EXPECT_TRUE(wizard.Options().Chapters.Write);
                      StartAndFinish();
                  });
    const fs::path joinedCli = Temp.File("joined-cli.mp3");
    Cli({"join", a.string(), b.string(), "--chapters", "-o", joinedCli.string()});
    ExpectSame(joined, joinedCli);
    EXPECT_EQ(ReadChapters(joined.string()).size(), 2u);
}

// Batch Mode's loudness normalisation with an album per folder: the page says before Start what
// will happen, the run measures on the workers with the final page's progress, and every file
// equals what batch --normalise loudness --album-per-folder makes of a copy of the tree.
TEST_F(SaveCommandsTest, BatchLoudnessAnAlbumPerFolderAsTheCommandLineDoes)
{
    Start();
    // Two folders with three files between them, which gives the "3 files" and "2 albums" that the
    // final page has to name.
    const std::pair<const char*, const char*> files[] = {
        {"loud/a.mp3", "cbr128.mp3"}, {"loud/b.mp3", "vbr_xing.mp3"}, {"quiet/c.mp3", "mono.mp3"}};
    // Builds the same tree under any root. Batch changes files in place, so the window and the
    // command line each need their own.
    const auto tree = [&](const fs::path& root) {
        for (const auto& [name, fixture] : files)
            Copy(fixture, root / name);
        return root;
    };
    const fs::path gui = tree(Temp.File("gui"));
    const fs::path cli = tree(Temp.File("cli"));
    // The request is filled in by hand and the wizard is run on it directly, so this test does not
    // depend on Batch Mode's page in the main window.
    SaveRequest request;
    request.Tool = SaveTool::Batch;
    request.ScanFolder = gui.string();
    request.ScanSubFolders = true;
    int positions = 0;
    RunWizard(request, [&](TSaveWizardForm& wizard) {
        // Two workers let files be measured side by side; the results still have to equal the
        // command line's byte for byte.
        wizard.SetWorkerCount(2);
        NextToFinal(); // no change asked: Start is not offered
        EXPECT_FALSE(Button("Wizard_Next")->isEnabled());
        QTest::mouseClick(Button("Wizard_Back"), Qt::LeftButton);
        QTest::mouseClick(Button("Wizard_Back"), Qt::LeftButton);
        ASSERT_EQ(VisiblePages(), QStringList{"SplitNormPanel1"});
        EXPECT_FALSE(Check("SplitNorm_AlbumPerFolder")->isEnabled());
        // The fade is ticked before loudness is chosen, so the check further down can show that a
        // ticked but disabled box no longer reaches the options.
        Check("SplitNorm_CheckFadeIn")->click();
        Radio("SplitNorm_Radio4")->click();
        EXPECT_FALSE(Check("SplitNorm_CheckFadeIn")->isEnabled()) << "no fade beside loudness";
        Check("SplitNorm_AlbumPerFolder")->click();
        Snapshot(QStringLiteral("batch-volume-loudness"));
        const SaveOptions options = wizard.Options();
        EXPECT_TRUE(options.Loudness.On);
        EXPECT_TRUE(options.Loudness.Album) << "an album per folder";
        EXPECT_FALSE(options.SplitNorm.FadeIn.Enabled);
        NextToFinal();
        Snapshot(QStringLiteral("batch-final-loudness-check"));
        EXPECT_TRUE(Button("Wizard_Next")->isEnabled());
        EXPECT_TRUE(Label("Final_Detail")
                        ->text()
                        .startsWith("Start measures the loudness of 3 files and changes each in "
                                    "place towards -18 LUFS (ReplayGain 2.0), an album per "
                                    "folder (2 albums)"))
            << Label("Final_Detail")->text().toStdString();
        // Connected before Start, as the job runs within the click below. The counter lives
        // outside the lambda and is checked after the wizard has closed.
        QObject::connect(Child<QProgressBar>(wizard, "Final_Progress"), &QProgressBar::valueChanged,
                         &wizard, [&] { ++positions; });
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        EXPECT_EQ(Label("Final_Status")->text(), "Finished")
            << Label("Final_Detail")->text().toStdString();
        EXPECT_EQ(Label("Final_Detail")->text(), "3 changed, 0 failed.");
        Snapshot(QStringLiteral("batch-final-loudness-done"));
        // The list has one line per entry, beginning with a word and two spaces. Counting lines by
        // that word separates the two album results from the three changed files.
        const QStringList list =
            Child<QPlainTextEdit>(wizard, "Final_List")->toPlainText().split('\n');
        EXPECT_EQ(list.filter(QRegularExpression("^album  ")).size(), 2)
            << list.join('\n').toStdString();
        EXPECT_EQ(list.filter(QRegularExpression("^changed  .*ReplayGain")).size(), 3)
            << list.join('\n').toStdString();
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
    });
    EXPECT_GT(positions, 0) << "the measuring showed its progress";
    Cli({"batch", cli.string(), "--recursive", "--normalise", "loudness", "--album-per-folder"});
    for (const auto& [name, fixture] : files) {
        ExpectSame(gui / name, cli / name);
        // If neither side had touched its files they would still be equal, so each result is also
        // compared with the fixture it came from.
        EXPECT_NE(ReadFile(gui / name), ReadFile(FixturePath(fixture))) << name << " was changed";
    }
}

// The loudness normalisation of a split's parts as one album and of a joined file: the window's
// outputs equal those of split and join --normalise loudness, and the final page says what each
// output got.
TEST_F(SaveCommandsTest, LoudnessOfTheOutputsAsSplitAndJoinNormaliseThem)
{
    Start();
    const fs::path song = Copy("cbr128.mp3", Temp.File("in/song.mp3"));
    Form->OpenInEditor(song.string());
    Child<QPushButton>(*Form, "Range_Add")->click();
    const std::int32_t middle = State.Editor.Position(2);
    const fs::path out = Temp.File("gui");
    fs::create_directory(out);
    Dialogs.FolderAnswer = QString::fromStdString(out.string());
    // Declared outside so the lines outlive the page, which is gone once Done is pressed.
    QStringList list;
    ThroughWizard(
        [&] { Trigger("FileSaveMenu"); },
        [&](TSaveWizardForm& wizard) {
            // Goes to the end and one page back, which lands on the volume page without counting
            // the pages before it.
            NextToFinal();
            QTest::mouseClick(Button("Wizard_Back"), Qt::LeftButton);
            ASSERT_EQ(VisiblePages(), QStringList{"SplitNormPanel1"});
            // A split treats all its parts as one album, so the per-folder choice is hidden here
            // and a plain album box takes its place. That box is usable only once loudness is
            // chosen.
            EXPECT_FALSE(Check("SplitNorm_AlbumPerFolder")->isVisible());
            EXPECT_FALSE(Check("SplitNorm_Album")->isEnabled());
            Radio("SplitNorm_Radio4")->click();
            Check("SplitNorm_Album")->click();
            Snapshot(QStringLiteral("split-volume-loudness-album"));
            EXPECT_TRUE(wizard.Options().Loudness.On);
            EXPECT_TRUE(wizard.Options().Loudness.Album);
            NextToFinal();
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            EXPECT_EQ(Label("Final_Status")->text(), "Finished")
                << Label("Final_Detail")->text().toStdString();
            EXPECT_TRUE(
                Label("Final_Detail")->text().endsWith("Loudness normalised: 2 of 2 files."))
                << Label("Final_Detail")->text().toStdString();
            // Taken before Done, while the list is still on the page.
            list = Child<QPlainTextEdit>(wizard, "Final_List")->toPlainText().split('\n');
            Snapshot(QStringLiteral("split-final-loudness"));
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        });
    EXPECT_EQ(list.filter(QRegularExpression("^changed  .*LUFS.*ReplayGain")).size(), 2)
        << list.join('\n').toStdString();
    const fs::path cliOut = Temp.File("cli");
    fs::create_directory(cliOut);
    // --album-gain is the command line's form of the album box: both parts get one common gain
    // instead of one each.
    Cli({"split", song.string(), "--at", std::to_string(middle), "-o", cliOut.string(),
         "--normalise", "loudness", "--album-gain"});
    for (const char* name : {"Part 01 - song.mp3", "Part 02 - song.mp3"})
        ExpectSame(out / name, cliOut / name);

    Form->SelectTool(JoinerTool);
    const fs::path a = Copy("cbr128.mp3", Temp.File("in/a.mp3"));
    const fs::path b = Copy("vbr_xing.mp3", Temp.File("in/b.mp3"));
    AddThroughDialog({QString::fromStdString(a.string()), QString::fromStdString(b.string())});
    const fs::path joined = Temp.File("joined-gui.mp3");
    Dialogs.SaveAnswer = QString::fromStdString(joined.string());
    ThroughWizard([&] { Trigger("FileSaveMenu"); },
                  [&](TSaveWizardForm&) {
                      QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
                      Radio("JoinNorm_NormRadio3")->click();
                      StartAndFinish();
                  });
    const fs::path joinedCli = Temp.File("joined-cli.mp3");
    // There is a single output, so no album option is given on either side.
    Cli({"join", a.string(), b.string(), "--normalise", "loudness", "-o", joinedCli.string()});
    ExpectSame(joined, joinedCli);
}

TEST_F(SaveCommandsTest, JoinOfAMonoFileAfterAStereoOneFailsNamingIt)
{
    Start();
    Form->SelectTool(JoinerTool);
    const fs::path a = Copy("cbr128.mp3", Temp.File("in/a.mp3"));
    const fs::path b = Copy("mono.mp3", Temp.File("in/b.mp3"));
    AddThroughDialog({QString::fromStdString(a.string()), QString::fromStdString(b.string())});
    ASSERT_EQ(State.JoinList.Count(), 2); // same version and layer: the list takes both
    const fs::path out = Temp.File("gui.mp3");
    Dialogs.SaveAnswer = QString::fromStdString(out.string());
    ThroughWizard(
        [&] { Trigger("FileSaveMenu"); },
        [&](TSaveWizardForm&) {
            // The wizard lets the user through to Start; the channel mismatch only comes out when
            // the job runs.
            NextToFinal();
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            EXPECT_EQ(Label("Final_Status")->text(), "Failed");
            EXPECT_TRUE(
                Label("Final_Detail")
                    ->text()
                    .contains("b.mp3: 44100 Hz mono, but the first file is 44100 Hz stereo"))
                << Label("Final_Detail")->text().toStdString();
            // After a failure the button still turns to Done, so the wizard can be closed the
            // usual way.
            EXPECT_EQ(Button("Wizard_Next")->text(), "&Done");
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        });
    // A failed join leaves no partial file under the chosen name.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(SaveCommandsTest, WavBesideEachMp3AndInOneFolder)
{
    Start();
    Form->SelectTool(WavTool);
    const fs::path a = Copy("cbr128.mp3", Temp.File("in/a.mp3"));
    AddThroughDialog({QString::fromStdString(a.string())});
    // Beside each MP3: no dialog at all.
    Child<QRadioButton>(*Form, "Wav_Radio2")->click();
    ThroughWizard([&] { Trigger("FileSaveMenu"); },
                  [&](TSaveWizardForm& wizard) {
                      EXPECT_EQ(wizard.windowTitle(), "Convert MP3 -> WAV...");
                      // There is nothing to choose for this conversion, so the wizard opens
                      // directly on its final page and StartAndFinish has no pages to pass.
                      EXPECT_EQ(VisiblePages(), QStringList{"FinalPanel1"});
                      StartAndFinish();
                  });
    EXPECT_TRUE(Dialogs.FolderTitles.isEmpty());
    const fs::path gui = Temp.File("in/a.wav");
    // The command line also writes beside its input. It gets a copy in another folder, or both
    // sides would write the same a.wav.
    const fs::path cliIn = Copy("cbr128.mp3", Temp.File("cli/a.mp3"));
    Cli({"towav", cliIn.string()});
    ExpectSame(gui, Temp.File("cli/a.wav"));

    Child<QRadioButton>(*Form, "Wav_Radio1")->click();
    const fs::path folder = Temp.File("wavs");
    fs::create_directory(folder);
    Dialogs.FolderAnswer = QString::fromStdString(folder.string());
    // No title or page is checked this time; only the way the folder is asked for has changed.
    ThroughWizard([&] { Trigger("FileSaveMenu"); }, [&](TSaveWizardForm&) { StartAndFinish(); });
    EXPECT_EQ(Dialogs.FolderTitles, QStringList{"Select Directory for WAV Output:"});
    EXPECT_EQ(Dialogs.FolderStarts, QStringList{QString::fromStdString(a.parent_path().string())})
        << "the first file's folder, not the program's";
    // The earlier command line result serves again, since where a WAV goes must not change its
    // content.
    ExpectSame(folder / "a.wav", Temp.File("cli/a.wav"));
}

TEST_F(SaveCommandsTest, CatalogueOfAFolderTreeWithTags)
{
    Start();
    Form->SelectTool(CatalogTool);
    const fs::path tree = Temp.File("tree");
    Copy("cbr128.mp3", tree / "a.mp3");
    Copy("tagged.mp3", tree / "sub" / "b.mp3");
    Dialogs.FolderAnswer = QString::fromStdString(tree.string());
    Child<QPushButton>(*Form, "Catalog_Select")->click();
    Child<QCheckBox>(*Form, "Catalog_Sub")->setChecked(true);
    Child<QCheckBox>(*Form, "Catalog_Tag")->setChecked(true);
    // Written outside the tree. Both sides read the same tree, so the folders and names in the
    // rows cannot differ between them.
    const fs::path out = Temp.File("gui.csv");
    Dialogs.SaveAnswer = QString::fromStdString(out.string());
    ThroughWizard([&] { Child<QPushButton>(*Form, "Catalog_Create")->click(); },
                  [&](TSaveWizardForm& wizard) {
                      EXPECT_EQ(wizard.windowTitle(), "Create MP3 Catalog...");
                      StartAndFinish();
                  });
    ASSERT_EQ(Dialogs.SaveRequests.size(), 1u);
    // Copied by reference from the single recorded request; the size check before it has to be
    // fatal, or this would index an empty list.
    const SaveFileRequest& asked = Dialogs.SaveRequests[0];
    EXPECT_EQ(asked.FileName, "Untitled.csv");
    EXPECT_EQ(asked.StartFolder, QString::fromStdString(tree.string()));
    EXPECT_EQ(asked.DefaultSuffix, "csv");
    EXPECT_EQ(asked.Filters, (QStringList{"CSV (Comma Delimited) (*.csv)", "All Files (*)"}));
    const fs::path cli = Temp.File("cli.csv");
    Cli({"catalog", tree.string(), "-o", cli.string(), "--recursive", "--tags"});
    ExpectSame(out, cli);
}

TEST_F(SaveCommandsTest, BatchRewritesEveryFileTwoStepsLouder)
{
    Start();
    Form->SelectTool(BatchTool);
    // No folder chosen yet: the command does nothing.
    Child<QAction>(*Form, "FileSaveMenu")->setEnabled(true);
    bool opened = false;
    QTimer::singleShot(0, Wizard(), [&] {
        opened = Wizard()->isVisible();
        if (opened)
            Wizard()->done(QDialog::Rejected);
    });
    Trigger("FileSaveMenu");
    // With no wizard opened the probe is still queued; it has to run here, before the real wizard
    // below, which it would otherwise close.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    const fs::path gui = Temp.File("gui");
    const fs::path cli = Temp.File("cli");
    // Two equal folders, because the files are rewritten in place and a second run over the same
    // ones would raise the volume twice.
    for (const fs::path& folder : {gui, cli}) {
        Copy("cbr128.mp3", folder / "a.mp3");
        Copy("tagged.mp3", folder / "b.mp3");
    }
    Dialogs.FolderAnswer = QString::fromStdString(gui.string());
    Child<QPushButton>(*Form, "Batch_Select")->click();
    ThroughWizard([&] { Child<QPushButton>(*Form, "Batch_Go")->click(); },
                  [&](TSaveWizardForm& wizard) {
                      EXPECT_EQ(wizard.windowTitle(), "Batch Mode...");
                      QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
                      Radio("SplitNorm_Radio3")->click();
                      Child<QSlider>(wizard, "SplitNorm_TrackNorm")->setValue(10);
                      StartAndFinish();
                      // The summary is read from the finished run, which the wizard keeps after
                      // Done has closed it.
                      EXPECT_EQ(Wizard()->LastRun()->Detail, "2 rewritten, 0 skipped, 0 failed.");
                  });
    Cli({"batch", cli.string(), "--normalise", "2"});
    for (const char* name : {"a.mp3", "b.mp3"}) {
        ExpectSame(gui / name, cli / name);
        EXPECT_NE(ReadFile(gui / name), ReadFile(FixturePath("cbr128.mp3")));
    }
}

// The naming page's part titles (proposed "Track n") and name template, and the tag page saying
// what the tags get: the files written are the command line's for the same options.
TEST_F(SaveCommandsTest, SplitWithPartTitlesAndANameTemplateAsTheCommandLineDoes)
{
    Start();
    const fs::path song = Copy("tagged.mp3", Temp.File("in/song.mp3"));
    Form->OpenInEditor(song.string());
    ASSERT_TRUE(State.Editor.FileOpen());
    Child<QPushButton>(*Form, "Range_Add")->click(); // a marker in the middle
    ASSERT_EQ(State.Editor.MarkerCount(), 3);
    const std::int32_t middle = State.Editor.Position(2);
    const fs::path out = Temp.File("gui");
    fs::create_directory(out);
    Dialogs.FolderAnswer = QString::fromStdString(out.string());
    ThroughWizard(
        [&] { Trigger("FileSaveMenu"); },
        [&](TSaveWizardForm& wizard) {
            auto* titles = Child<QPlainTextEdit>(wizard, "SplitFile_Titles");
            EXPECT_EQ(titles->toPlainText(), "Track 1\nTrack 2");
            // Odd sections only: one part, one title proposed.
            Child<QComboBox>(wizard, "SplitFile_Sections")->setCurrentIndex(1);
            EXPECT_EQ(titles->toPlainText(), "Track 1");
            Child<QComboBox>(wizard, "SplitFile_Sections")->setCurrentIndex(0);
            EXPECT_EQ(titles->toPlainText(), "Track 1\nTrack 2");
            // One title per line, in accented Latin and in Cyrillic, so the text has to survive
            // the way into both tags and file names.
            titles->setPlainText(QString::fromUtf8("Premi\u00E8re\n\u0414\u0432\u0430"));
            // A field the template does not know is reported in the example line while the user
            // types.
            Type(Edit("SplitFile_Template"), "{n} {nope}");
            EXPECT_NE(Label("SplitFile_Example")->text().toStdString().find("unknown field {nope}"),
                      std::string::npos);
            Type(Edit("SplitFile_Template"), "{n} {title} ({artist})");
            // The example is made for the first part: {n} is 1, {title} is the first line of the
            // titles and {artist} comes from the source's own tag.
            EXPECT_EQ(Label("SplitFile_Example")->text(),
                      QString::fromUtf8("1 Premi\u00E8re (Fixture Artist).mp3"));
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            Check("SplitTag_Check3")->click();
            Type(Edit("SplitTag_Edit3"), QString::fromUtf8("\u00C1lbum"));
            EXPECT_NE(Label("SplitTag_Note")
                          ->text()
                          .toStdString()
                          .find("replace their frames in the file's ID3 v2 tag"),
                      std::string::npos)
                << Label("SplitTag_Note")->text().toStdString();
            StartAndFinish();
        });
    const fs::path cliOut = Temp.File("cli");
    fs::create_directory(cliOut);
    // The command line takes the titles in one argument separated by commas, where the page has
    // one per line; the order of the parts is the same.
    Cli({"split", song.string(), "--at", std::to_string(middle), "-o", cliOut.string(), "--titles",
         "Premi\u00E8re,\u0414\u0432\u0430", "--name", "{n} {title} ({artist})", "--album",
         "\u00C1lbum"});
    // {n} gives a plain "1" here, not the "01" of the default names. Part 2 takes its own title
    // and the same artist.
    for (const char* name :
         {"1 Premi\u00E8re (Fixture Artist).mp3", "2 \u0414\u0432\u0430 (Fixture Artist).mp3"})
        ExpectSame(out / name, cliOut / name);
}

} // namespace
} // namespace mevrada::test

namespace mevrada::test {
namespace {

TEST_F(SaveCommandsTest, SplitAtACueSheetsTracksTakesTheirTitlesAsTheCommandLineDoes)
{
    Start();
    const fs::path song = Copy("tagged.mp3", Temp.File("in/song.mp3"));
    const fs::path sheet = Temp.File("in/song.cue");
    // The stream is a temporary, closed at the end of this statement, so the sheet is complete on
    // disk before the import reads it. INDEX times are minutes, seconds and frames of 1/75 second:
    // 00:01:20 is about 1.27 seconds.
    std::ofstream(sheet, std::ios::binary)
        << "PERFORMER \"Band\"\nFILE \"song.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"Opening\"\n"
           "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Caf\xC3\xA9\"\n"
           "    PERFORMER \"Solo\"\n    INDEX 01 00:01:20\n";
    Form->OpenInEditor(song.string());
    ASSERT_TRUE(State.Editor.FileOpen());
    Dialogs.FileAnswers.push_back({QString::fromStdString(sheet.string())});
    Trigger("ImportCueSheet1");
    // Track 1 starts at 0, where the first marker already is, so only track 2 adds one.
    ASSERT_EQ(State.Editor.MarkerCount(), 3);
    const fs::path out = Temp.File("gui");
    fs::create_directory(out);
    Dialogs.FolderAnswer = QString::fromStdString(out.string());
    // No option is touched in the wizard: the titles and performers have to come from the imported
    // sheet alone.
    ThroughWizard([&] { Trigger("FileSaveMenu"); }, [&](TSaveWizardForm&) { StartAndFinish(); });
    const fs::path cliOut = Temp.File("cli");
    fs::create_directory(cliOut);
    // --cue takes the place of both --at and --titles, so cut points and titles come from the same
    // sheet on both sides.
    Cli({"split", song.string(), "--cue", sheet.string(), "-o", cliOut.string()});
    for (const char* name : {"Part 01 - song.mp3", "Part 02 - song.mp3"})
        ExpectSame(out / name, cliOut / name);
    // The second part's ID3 v1 tag: the track's title (in Windows-1252) and performer.
    const std::vector<std::uint8_t> bytes = ReadFile(out / "Part 02 - song.mp3");
    ASSERT_GE(bytes.size(), 128u);
    const std::string tag(bytes.end() - 128, bytes.end());
    EXPECT_EQ(tag.substr(0, 3), "TAG");
    // The sheet holds the last letter as two UTF-8 bytes, the tag as the single byte E9. The fifth
    // byte is then the field's zero padding, which would be A9 had the UTF-8 been copied. The zero
    // is appended as a string because a literal would end at it.
    EXPECT_EQ(tag.substr(3, 5), "Caf\xE9" + std::string(1, '\0'));
    // The artist field follows the 3-byte mark and the 30-byte title, so it starts at 33. It holds
    // the track's own performer, which goes before the sheet's "Band".
    EXPECT_EQ(tag.substr(33, 4), "Solo");
}

} // namespace
} // namespace mevrada::test

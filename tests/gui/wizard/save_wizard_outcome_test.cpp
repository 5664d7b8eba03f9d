// The save wizard never carries a destructive choice from one opening to the next, and says
// before Start what Batch Mode will change: the option pages after a run of another tool, the
// final page's account of the files found, and the check's Back and Cancel.

#include "save_wizard_fixture.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>

#include <filesystem>
#include <map>

namespace mevrada::test {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::vector<uint8_t>> FolderContents(const fs::path& folder)
{
    std::map<std::string, std::vector<uint8_t>> contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] = ReadFile(entry.path());
    return contents;
}

// The title field of a file's ID3 v1 tag (the last 128 bytes, "TAG" then 30 bytes of title).
std::string TagV1Title(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 128 || std::string(bytes.end() - 128, bytes.end() - 125) != "TAG")
        return "<no tag>";
    std::string title(bytes.end() - 125, bytes.end() - 95);
    return title.substr(0, title.find('\0'));
}

class SaveWizardOutcomeTest : public SaveWizardTest
{
public:
    // A tree for Batch Mode: a tagged MPEG 1 Layer III file, an untagged one, and a file that is
    // not MPEG audio. Each is long enough for two 5-second fades.
    fs::path BatchTree()
    {
        const fs::path tree = Temp.File("tree");
        fs::create_directory(tree);
        StreamBuilder tagged;
        tagged.Frames(FrameSpec{}, 600).Append(MakeTagV1("Old Title", "Old Artist", "", "", "", 8));
        tagged.WriteTo(tree / "a tagged.mp3");
        StreamBuilder plain;
        plain.Frames(FrameSpec{}, 600);
        plain.WriteTo(tree / "b plain.mp3");
        WriteFile(tree / "c junk.mp3", std::vector<uint8_t>(3000, 0x41));
        return tree;
    }

    SaveRequest BatchRequest(const fs::path& tree) const
    {
        SaveRequest request;
        request.Tool = SaveTool::Batch;
        request.ScanFolder = tree.string();
        return request;
    }
};

TEST_F(SaveWizardOutcomeTest, BatchModeOpensNeutralAfterASplitAndChangesNothingUnasked)
{
    Start();
    // A split with three tag fields ticked, +2 steps and 5-second fades.
    Form->OpenInEditor(Bytes(Mpeg1File("song.mp3", 600)));
    ASSERT_TRUE(State.Editor.FileOpen());
    const fs::path out = Temp.File("out");
    fs::create_directory(out);
    SaveRequest split;
    split.Tool = SaveTool::Split;
    split.File = &State.File;
    split.OpenFile = &State.OpenFile;
    split.Markers = {0, State.OpenFile.FrameCount};
    split.OutputDir = out.string();
    RunWizard(split, [&](TSaveWizardForm& wizard) {
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        for (const char* box : {"SplitTag_Check1", "SplitTag_Check2", "SplitTag_Check5"})
            Check(box)->click();
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        Radio("SplitNorm_Radio3")->click();
        Child<QSlider>(wizard, "SplitNorm_TrackNorm")->setValue(10);
        Check("SplitNorm_CheckFadeIn")->click();
        Check("SplitNorm_CheckFadeOut")->click();
        NextToFinal();
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        EXPECT_EQ(Button("Wizard_Next")->text(), "&Done");
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
    });

    const fs::path tree = BatchTree();
    const auto before = FolderContents(tree);
    const SaveRequest batch = BatchRequest(tree);
    RunWizard(batch, [&](TSaveWizardForm& wizard) {
        ASSERT_EQ(VisiblePages(), QStringList{"SplitTagPanel1"});
        for (int i = 1; i <= 6; ++i)
            EXPECT_FALSE(Check(QStringLiteral("SplitTag_Check%1").arg(i).toLatin1())->isChecked())
                << i;
        EXPECT_EQ(Edit("SplitTag_Edit1")->text(), "");
        EXPECT_EQ(Edit("SplitTag_Edit1")->placeholderText(), "Title");
        EXPECT_TRUE(Check("SplitTag_ver1")->isChecked()) << "existing tags are kept";
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        EXPECT_TRUE(Radio("SplitNorm_Radio1")->isChecked());
        EXPECT_EQ(Child<QSlider>(wizard, "SplitNorm_TrackNorm")->value(), 8);
        EXPECT_FALSE(Check("SplitNorm_CheckFadeIn")->isChecked());
        EXPECT_FALSE(Check("SplitNorm_CheckFadeOut")->isChecked());
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        EXPECT_TRUE(Check("BatchSection_Check1")->isChecked());
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        // The final page has looked at every file: nothing would change, so there is no Start.
        EXPECT_EQ(VisiblePages(), QStringList{"FinalPanel1"});
        EXPECT_EQ(Label("Final_Detail")->text(),
                  "Nothing to change: no file of the 3 files found would be rewritten. skipped "
                  "(nothing to change): 2 files; skipped (Not a Valid MPEG File): 1 file.");
        EXPECT_FALSE(Button("Wizard_Next")->isEnabled());
        EXPECT_EQ(Button("Wizard_Next")->text(), "&Start");
        QTest::keyClick(&wizard, Qt::Key_Return);
        EXPECT_EQ(Button("Wizard_Next")->text(), "&Start") << "Enter starts nothing either";
    });
    EXPECT_EQ(FolderContents(tree), before) << "no file of the tree was touched";
}

TEST_F(SaveWizardOutcomeTest, BatchFinalPageSaysExactlyWhatStartChanges)
{
    Start();
    const fs::path tree = BatchTree();
    const auto before = FolderContents(tree);
    const SaveRequest batch = BatchRequest(tree);
    QString detail, list;
    RunWizard(batch, [&](TSaveWizardForm& wizard) {
        Check("SplitTag_Check1")->click();
        // The page warns that fields go only into files that have a tag.
        EXPECT_TRUE(Label("SplitTag_Note")->isVisible());
        Type(Edit("SplitTag_Edit1"), "New Title");
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        Radio("SplitNorm_Radio3")->click();
        Child<QSlider>(wizard, "SplitNorm_TrackNorm")->setValue(10);
        Check("SplitNorm_CheckFadeIn")->click();
        Check("SplitNorm_CheckFadeOut")->click();
        NextToFinal();
        detail = Label("Final_Detail")->text();
        list = Child<QPlainTextEdit>(wizard, "Final_List")->toPlainText();
        EXPECT_TRUE(Child<QPlainTextEdit>(wizard, "Final_List")->isVisible());
        EXPECT_TRUE(Button("Wizard_Next")->isEnabled());
        EXPECT_EQ(FolderContents(tree), before) << "the check writes nothing";
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        EXPECT_EQ(Button("Wizard_Next")->text(), "&Done");
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
    });
    EXPECT_EQ(detail.toStdString(),
              "Start rewrites 2 of 3 files in place: set Title in 2 files; +2 steps and 5 s fades "
              "in 2 files. skipped (Not a Valid MPEG File): 1 file.");
    const QString treeText = QString::fromStdString(tree.string());
    // The title goes into the ID3 v1 tag a file has and into an ID3 v2 tag (a new one for a
    // file without).
    EXPECT_EQ(list, "will rewrite  " + treeText +
                        "/a tagged.mp3  (gain +2, fades, ID3 v1 tag, new ID3 v2 tag)\n" +
                        "will rewrite  " + treeText +
                        "/b plain.mp3  (gain +2, fades, new ID3 v2 tag)\n" + "skip  " + treeText +
                        "/c junk.mp3  (Not a Valid MPEG File.)");
    const auto after = FolderContents(tree);
    EXPECT_EQ(TagV1Title(after.at("a tagged.mp3")), "New Title");
    EXPECT_EQ(TagV1Title(after.at("b plain.mp3")), "<no tag>");
    EXPECT_NE(after.at("b plain.mp3"), before.at("b plain.mp3")) << "gain and fades";
    EXPECT_EQ(after.at("c junk.mp3"), before.at("c junk.mp3"));
}

TEST_F(SaveWizardOutcomeTest, BatchCheckStopsOnBackAndOnCancel)
{
    Start();
    // Enough entries that the check is still going when the first events are served.
    const fs::path tree = Temp.File("tree");
    fs::create_directory(tree);
    for (int i = 0; i < 2000; ++i)
        WriteFile(tree / ("f" + std::to_string(i) + ".mp3"), {});
    const SaveRequest request = BatchRequest(tree);
    QString process;
    QStringList pageAfterBack;
    bool nextWhileChecking = true;
    RunWizard(request, [&](TSaveWizardForm& wizard) {
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        QTimer::singleShot(0, &wizard, [&] {
            process = Label("Final_Process")->text();
            nextWhileChecking = Button("Wizard_Next")->isEnabled();
            QTest::mouseClick(Button("Wizard_Back"), Qt::LeftButton);
        });
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        pageAfterBack = VisiblePages();
        EXPECT_EQ(Button("Wizard_Next")->text(), "&Next >");
        EXPECT_TRUE(Button("Wizard_Next")->isEnabled());
    });
    EXPECT_FALSE(process.isEmpty()) << "the check was under way";
    EXPECT_FALSE(nextWhileChecking) << "no Start before the page says what it changes";
    EXPECT_EQ(pageAfterBack, QStringList{"BatchSectionPanel1"});

    const int result = RunWizard(request, [&](TSaveWizardForm& wizard) {
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        QTimer::singleShot(0, &wizard,
                           [&] { QTest::mouseClick(Button("Wizard_Cancel"), Qt::LeftButton); });
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(Wizard()->LastRun().has_value()) << "nothing ran";
    EXPECT_TRUE(TempFilesIn(tree).empty());
}

// A temporary file of a run that died (its name records a process that no longer exists) is
// removed by the next run in its folder, and the final page says so as the command line does.
TEST_F(SaveWizardOutcomeTest, FinalPageNamesTheLeftoversOfDeadRunsItRemoved)
{
    Start();
    const fs::path tree = BatchTree();
    fs::copy_file(Bytes(Fixture("cbr128.mp3")), Temp.File("a.mp3"));
    const struct
    {
        SaveTool Tool;
        const char* Prefix;
    } cases[] = {{SaveTool::Wav, "wav"}, {SaveTool::Catalog, "csv"}, {SaveTool::Batch, "mp3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Prefix);
        const fs::path left = tree / (std::string(c.Prefix) + "dead-2147483646.tmp");
        WriteFile(left, std::vector<uint8_t>(1000, 0));
        const fs::path mine = tree / (std::string(c.Prefix) + "beef-1.tmp"); // init never ends
        WriteFile(mine, {1});
        SaveRequest request = BatchRequest(tree);
        request.Tool = c.Tool;
        request.WavFiles = {Temp.File("a.mp3").string()};
        request.OutputDir = tree.string();
        request.OutputFile = (tree / "list.csv").string();
        QString detail;
        RunWizard(request, [&](TSaveWizardForm& wizard) {
            wizard.SetWorkerCount(1);
            if (c.Tool == SaveTool::Batch) {
                // A change to make: two steps louder.
                QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
                Radio("SplitNorm_Radio3")->click();
                Child<QSlider>(wizard, "SplitNorm_TrackNorm")->setValue(10);
            }
            NextToFinal();
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            EXPECT_EQ(Label("Final_Status")->text(), "Finished");
            detail = Label("Final_Detail")->text();
            Snapshot(QStringLiteral("final-leftovers-") + QString::fromLatin1(c.Prefix));
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        });
        EXPECT_FALSE(fs::exists(left));
        EXPECT_TRUE(fs::exists(mine)) << "a live process's file stays";
        fs::remove(mine);
        EXPECT_TRUE(detail.endsWith(
            QStringLiteral(" Removed 1 temporary file left by runs that ended before they "
                           "finished: %1.")
                .arg(QString::fromStdString(left.string()))))
            << detail.toStdString();
        fs::remove(tree / "a.wav");
        fs::remove(tree / "list.csv");
    }
}

} // namespace
} // namespace mevrada::test

namespace mevrada::test {
namespace {

// A WAV run asks before it replaces WAV files that exist, as a split does, naming them; Cancel
// writes nothing and says so, OK replaces them.
TEST_F(SaveWizardOutcomeTest, WavRunAsksBeforeReplacingExistingWavFiles)
{
    Start();
    const fs::path out = Temp.File("wav");
    fs::create_directory(out);
    fs::copy_file(Bytes(Fixture("cbr128.mp3")), Temp.File("a.mp3"));
    fs::copy_file(Bytes(Fixture("mono.mp3")), Temp.File("b.mp3"));
    WriteFile(out / "b.wav", {7, 7, 7});
    SaveRequest request;
    request.Tool = SaveTool::Wav;
    request.WavFiles = {Temp.File("a.mp3").string(), Temp.File("b.mp3").string()};
    request.OutputDir = out.string();
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        Dialogs.Messages.clear();
        Dialogs.QuestionAnswer = answer;
        QString header, detail;
        QStringList list;
        RunWizard(request, [&](TSaveWizardForm& wizard) {
            wizard.SetWorkerCount(1);
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            header = Label("Wizard_Label1")->text();
            detail = Label("Final_Detail")->text();
            list = Child<QPlainTextEdit>(wizard, "Final_List")->toPlainText().split('\n');
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        });
        EXPECT_EQ(Dialogs.Messages,
                  QStringList{"This Will Overwrite Existing Files, Click OK To Continue:\n\n1 "
                              "file is replaced in " +
                              QString::fromStdString(out.string()) + ":\nb.wav"});
        EXPECT_TRUE(TempFilesIn(out).empty());
        if (!answer) {
            EXPECT_EQ(header, "Nothing Written");
            EXPECT_TRUE(detail.startsWith("Nothing was written")) << detail.toStdString();
            EXPECT_EQ(ReadFile(out / "b.wav"), (std::vector<uint8_t>{7, 7, 7}));
            EXPECT_FALSE(fs::exists(out / "a.wav"));
        } else {
            EXPECT_EQ(header, "Finished");
            EXPECT_EQ(detail, "2 files written in " + QString::fromStdString(out.string()) + ".");
            EXPECT_EQ(list, (QStringList{"a.wav", "b.wav"}));
            EXPECT_GT(fs::file_size(out / "b.wav"), 44U);
        }
    }
}

} // namespace
} // namespace mevrada::test

namespace mevrada::test {
namespace {

// WAV runs cancelled on their first report of progress: by the Cancel button, or by closing the
// window. The run stops long before the decoding could end, and leaves no WAV file, finished
// or not.
TEST_F(SaveWizardOutcomeTest, CancelStopsAWavConversionAtOnceAndLeavesNoFile)
{
    Start();
    // About 100 Mbytes of frames: decoding all of it takes many turns of the run.
    const QString big = Mpeg1File("big.mp3", 240000);
    std::vector<std::string> several;
    for (int i = 0; i < 3; ++i)
        several.push_back(Bytes(Mpeg1File("part" + std::to_string(i) + ".mp3", 80000)));
    struct Case
    {
        const char* Name;
        std::vector<std::string> Files;
        int Workers;
        bool CloseWindow;
    };
    const Case cases[] = {
        {"one file, Cancel", {Bytes(big)}, 1, false},
        {"one file, window closed", {Bytes(big)}, 4, true},
        {"three files on three workers, Cancel", several, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path out = Temp.File(std::string("out ") + c.Name);
        fs::create_directory(out);
        SaveRequest request;
        request.Tool = SaveTool::Wav;
        request.WavFiles = c.Files;
        request.OutputDir = out.string();
        auto* progress = Child<QProgressBar>(*Wizard(), "Final_Progress");
        bool asked = false;
        int progressAtEnd = -1;
        QString status, header, detail;
        bool cancelOn = true;
        const auto connection =
            QObject::connect(progress, &QProgressBar::valueChanged, Wizard(), [&](int value) {
                if (asked || value < 1)
                    return;
                asked = true;
                if (c.CloseWindow)
                    Wizard()->close();
                else
                    QTest::mouseClick(Button("Wizard_Cancel"), Qt::LeftButton);
            });
        const int result = RunWizard(request, [&](TSaveWizardForm& wizard) {
            wizard.SetWorkerCount(c.Workers);
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            progressAtEnd = progress->value();
            status = Label("Final_Status")->text();
            header = Label("Wizard_Label1")->text();
            detail = Label("Final_Detail")->text();
            cancelOn = Button("Wizard_Cancel")->isEnabled();
            // The page stays up after the cancel; Done closes it.
            EXPECT_TRUE(wizard.isVisible());
            EXPECT_EQ(Button("Wizard_Next")->text(), "&Done");
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        });
        QObject::disconnect(connection);
        EXPECT_TRUE(asked);
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(status, "Cancelled");
        EXPECT_EQ(header, "Cancelled");
        EXPECT_TRUE(detail.startsWith("Stopped before the end; the unfinished file was removed."))
            << detail.toStdString();
        EXPECT_FALSE(cancelOn) << "nothing left to cancel";
        // One file: the bar stands where the decoding stopped. (Over several files the files
        // stopped count as ended in the bar.)
        if (c.Files.size() == 1) {
            EXPECT_LT(progressAtEnd, 50) << "the decoding went on after the cancel";
        }
        EXPECT_TRUE(fs::is_empty(out)) << "no WAV file and no temporary file";
    }
}

} // namespace
} // namespace mevrada::test

namespace mevrada::test {
namespace {

// The catalogue's final page counts its rows and names the files that have none, and why.
TEST_F(SaveWizardOutcomeTest, CatalogueSaysWhichFilesHaveNoRow)
{
    Start();
    const fs::path tree = BatchTree();
    const fs::path csv = Temp.File("music.csv");
    SaveRequest request;
    request.Tool = SaveTool::Catalog;
    request.ScanFolder = tree.string();
    request.OutputFile = csv.string();
    for (const int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        QString status, detail, list;
        bool openShown = false;
        RunWizard(request, [&](TSaveWizardForm& wizard) {
            wizard.SetWorkerCount(workers);
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            status = Label("Final_Status")->text();
            detail = Label("Final_Detail")->text();
            list = Child<QPlainTextEdit>(wizard, "Final_List")->toPlainText();
            openShown = Button("Final_Open")->isVisible();
            QTest::mouseClick(Button("Final_Open"), Qt::LeftButton);
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        });
        EXPECT_EQ(status, "Finished");
        EXPECT_EQ(detail, "Catalogue written: " + QString::fromStdString(csv.string()) +
                              ", 2 rows for 3 files found. 1 file is not MPEG audio and has no "
                              "row.");
        EXPECT_EQ(list, "no row  " + QString::fromStdString((tree / "c junk.mp3").string()) +
                            "  (Not a Valid MPEG File.)");
        EXPECT_TRUE(openShown);
        ASSERT_FALSE(Dialogs.Urls.empty());
        EXPECT_EQ(Dialogs.Urls.back(),
                  QUrl::fromLocalFile(QString::fromStdString(Temp.Path.string())))
            << "Open Folder shows the catalogue's folder";
    }
}

} // namespace
} // namespace mevrada::test

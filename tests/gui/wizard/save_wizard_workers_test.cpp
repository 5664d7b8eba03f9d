// The save wizard's runs over many files on several workers: the same files as one worker,
// and Pause and Cancel that work while the workers run.

#include "save_wizard_fixture.h"

#include <QProgressBar>

#include <filesystem>
#include <functional>
#include <map>

namespace mevrada::test {
namespace {

namespace fs = std::filesystem;

// Every file of a folder with its bytes.
std::map<std::string, std::vector<uint8_t>> FolderContents(const fs::path& folder)
{
    std::map<std::string, std::vector<uint8_t>> contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] = ReadFile(entry.path());
    return contents;
}

// Names and sizes: what changes while a run writes.
std::map<std::string, std::uintmax_t> FolderSizes(const fs::path& folder)
{
    std::map<std::string, std::uintmax_t> sizes;
    for (const auto& entry : fs::directory_iterator(folder))
        sizes[entry.path().filename().string()] = entry.file_size();
    return sizes;
}

class SaveWizardWorkersTest : public SaveWizardTest
{
public:
    // The sources of a WAV run: fixtures of several kinds, and, when long, streams that take a
    // while to decode.
    std::vector<std::string> Sources(int count, bool longOnes)
    {
        const char* fixtures[] = {"cbr128.mp3", "tagged.mp3", "vbr_xing.mp3", "mono.mp3",
                                  "mpeg2.mp3"};
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i) {
            const std::string name = "track" + std::to_string(10 + i) + ".mp3";
            if (longOnes) {
                files.push_back(Bytes(Mpeg1File(name, 4000)));
            } else {
                fs::copy_file(Bytes(Fixture(fixtures[i % 5])), Temp.File(name));
                files.push_back(Temp.File(name).string());
            }
        }
        return files;
    }

    // Runs the request to its end with `workers` workers; returns the final status text.
    QString RunToEnd(const SaveRequest& request, int workers)
    {
        QString status;
        RunWizard(request, [&](TSaveWizardForm& wizard) {
            wizard.SetWorkerCount(workers);
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
            status = Label("Final_Status")->text();
            EXPECT_EQ(Button("Wizard_Next")->text(), "&Done");
            QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
        });
        return status;
    }
};

TEST_F(SaveWizardWorkersTest, SeveralWorkersWriteTheFilesOfOneWorker)
{
    Start();
    EXPECT_GE(Wizard()->WorkerCount(), 1) << "the cores by default";
    const auto sources = Sources(9, false);
    struct Case
    {
        const char* Name;
        SaveTool Tool;
    };
    for (const Case c : {Case{"wav", SaveTool::Wav}, Case{"catalogue", SaveTool::Catalog}}) {
        SCOPED_TRACE(c.Name);
        std::map<std::string, std::vector<uint8_t>> results[2];
        for (const int workers : {1, 3}) {
            const fs::path out = Temp.File(std::string(c.Name) + std::to_string(workers));
            fs::create_directory(out);
            SaveRequest request;
            request.Tool = c.Tool;
            request.WavFiles = sources;
            request.OutputDir = out.string();
            request.ScanFolder = Temp.Path.string();
            request.CatalogTags = true;
            request.OutputFile = (out / "music.csv").string();
            EXPECT_EQ(RunToEnd(request, workers), "Finished");
            EXPECT_EQ(Label("Final_Total")->text(), "9 / 9");
            EXPECT_EQ(Child<QProgressBar>(*Wizard(), "Final_Progress")->value(), 100);
            results[workers == 1 ? 0 : 1] = FolderContents(out);
        }
        EXPECT_EQ(results[0].size(), c.Tool == SaveTool::Wav ? 9U : 1U);
        EXPECT_TRUE(results[0] == results[1]);
    }
}

TEST_F(SaveWizardWorkersTest, PauseHoldsTheWorkersAndCancelStopsTheRun)
{
    Start();
    constexpr int Count = 12;
    const auto sources = Sources(Count, true);
    const fs::path one = Temp.File("one");
    const fs::path out = Temp.File("out");
    fs::create_directory(one);
    fs::create_directory(out);
    SaveRequest request;
    request.Tool = SaveTool::Wav;
    request.WavFiles = sources;
    request.OutputDir = one.string();
    ASSERT_EQ(RunToEnd(request, 1), "Finished");
    request.OutputDir = out.string();

    // Steps of the script, each taken on a turn of the run's event processing (the run looks at
    // its buttons on every turn, so a click takes effect on the next one) or when the run says
    // that its pause holds: from then on no worker writes, whatever the number of cores.
    int step = 0;
    int turnsHeld = 0;
    bool resumed = false;
    std::map<std::string, std::uintmax_t> atPause;
    QString totalAtPause;
    std::function<void()> watch;
    const int result = RunWizard(request, [&](TSaveWizardForm& wizard) {
        wizard.SetWorkerCount(3);
        QObject::connect(&wizard, &TSaveWizardForm::PauseHolds, &wizard, [&](bool holds) {
            if (holds) {
                EXPECT_EQ(step, 1) << "a hold that nobody asked for";
                atPause = FolderSizes(out);
                totalAtPause = Label("Final_Total")->text();
                step = 2;
            } else {
                EXPECT_EQ(step, 3) << "the hold ended before Resume";
                resumed = true;
            }
        });
        watch = [&] {
            const QString total = Label("Final_Total")->text();
            const int file = total.section(' ', 0, 0).toInt();
            if (step == 0 && file >= 3) {
                // Pause once the third file is the oldest under way.
                QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
                EXPECT_EQ(Button("Wizard_Next")->text(), "&Resume");
                step = 1;
            } else if (step == 2) {
                // While the pause holds, every turn sees the folder as it was when it took hold;
                // after a while of that, Resume.
                EXPECT_TRUE(FolderSizes(out) == atPause) << "written while paused";
                EXPECT_EQ(total, totalAtPause);
                EXPECT_TRUE(wizard.JobRunning());
                if (++turnsHeld == 30) {
                    QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
                    EXPECT_EQ(Button("Wizard_Next")->text(), "&Pause");
                    step = 3;
                }
            } else if (step == 3 && resumed && file >= 5) {
                QTest::mouseClick(Button("Wizard_Cancel"), Qt::LeftButton);
                step = 4;
                return;
            }
            if (wizard.JobRunning())
                QTimer::singleShot(0, &wizard, watch);
        };
        QTimer::singleShot(0, &wizard, watch);
        QTest::mouseClick(Button("Wizard_Next"), Qt::LeftButton);
    });
    ASSERT_EQ(step, 4) << "the run ended before the script did";
    EXPECT_EQ(result, QDialog::Rejected);
    ASSERT_TRUE(Wizard()->LastRun().has_value());
    EXPECT_EQ(Wizard()->LastRun()->Outcome, RunOutcome::Cancelled);
    // The files done before the cancel, the first ones in order, as one worker wrote them; no
    // unfinished or temporary file.
    const auto written = FolderContents(out);
    const auto complete = FolderContents(one);
    EXPECT_GE(written.size(), 4U);
    EXPECT_LT(written.size(), static_cast<std::size_t>(Count));
    for (std::size_t i = 0; i < written.size(); ++i) {
        const std::string name = "track" + std::to_string(10 + i) + ".wav";
        ASSERT_TRUE(written.contains(name)) << name;
        EXPECT_TRUE(written.at(name) == complete.at(name)) << name;
    }
}

} // namespace
} // namespace mevrada::test

// mevrada-cli gain: the loudness brought to a target in whole global_gain steps, the rest in
// ReplayGain 2.0 tags (read back with mutagen), undone both ways with mp3gain, and bad input
// left untouched.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "analysis/analyser.h"
#include "cli_run.h"
#include "decoder.h"
#include "job_test_support.h"
#include "jobs/loudness_gain.h"
#include "jobs/loudness_measure.h"
#include "peer_tools.h"
#include "unprivileged.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::RunTool;

// The frames of a file: the bytes from its first audio frame to the end of its audio.
std::vector<std::uint8_t> AudioBytes(const fs::path& path)
{
    AnalysisFile file;
    MPEGData data;
    EXPECT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile) << path;
    const auto bytes = test::ReadFile(path);
    return {bytes.begin() + data.AudioStart, bytes.begin() + data.AudioEnd};
}

Loudness Measured(const fs::path& path)
{
    std::vector<FileLoudness> files;
    files.push_back({path.string(), {}, {}, {}});
    test::ScriptedReport report;
    EXPECT_TRUE(MeasureLoudness(files, {}, report));
    EXPECT_EQ(files[0].Error, "");
    return files[0].Value;
}

// An ID3 v2 TXXX value as mutagen reads it, "" when there is none.
std::string Txxx(const fs::path& path, const std::string& name)
{
    const auto run = RunTool({"/usr/bin/python3", "-c",
                              "import sys, mutagen.id3\n"
                              "t = mutagen.id3.ID3(sys.argv[1])\n"
                              "f = t.getall('TXXX:' + sys.argv[2])\n"
                              "print(f[0].text[0] if f else '', end='')\n",
                              path.string(), name});
    EXPECT_EQ(run.Status, 0) << run.Output;
    return run.Output;
}

// The value of a field "Key":value in a JSON text, from `from` on.
double JsonNumber(const std::string& json, const std::string& key, std::size_t from = 0)
{
    const std::size_t at = json.find("\"" + key + "\":", from);
    EXPECT_NE(at, std::string::npos) << key << " in " << json;
    return at == std::string::npos ? NAN : std::stod(json.substr(at + key.size() + 3));
}

const char* const Fixtures[] = {"cbr128.mp3", "mono.mp3",           "crc.mp3",   "vbr_xing.mp3",
                                "tagged.mp3", "mpeg2_crc_mono.mp3", "mpeg25.mp3"};

TEST(Gain, ReachesTheTargetInStepsAndTheTagsMakeItExact)
{
    ASSERT_TRUE(test::ToolInstalled("ffmpeg"));
    test::TempDir dir;
    for (const char* name : Fixtures) {
        SCOPED_TRACE(name);
        const fs::path file = dir.File(name);
        fs::copy_file(test::FixturePath(name), file);
        const Loudness before = Measured(file);
        const auto run = Cli({"gain", "--json", "--target", "-20", file.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const int steps = static_cast<int>(JsonNumber(run.out, "Steps"));
        EXPECT_EQ(steps, static_cast<int>(std::lround((-20 - *before.Lufs) / 1.505)));
        const Loudness after = Measured(file);
        // Whole steps: within half a step of the target; the ReplayGain tag holds the rest.
        EXPECT_NEAR(*after.Lufs, -20, 0.76);
        EXPECT_NEAR(*after.Lufs - *before.Lufs, steps * 1.50515, 0.02);
        const std::string gain = Txxx(file, "REPLAYGAIN_TRACK_GAIN");
        ASSERT_TRUE(gain.ends_with(" dB")) << gain;
        EXPECT_NEAR(*after.Lufs + std::stod(gain), -20, 0.02);
        EXPECT_NEAR(std::stod(Txxx(file, "REPLAYGAIN_TRACK_PEAK")), after.TruePeak, 0.002);
        // The frames were changed, not decoded again: the original frames' bytes but their
        // gains, every frame decodes, and a file with CRCs passes ffmpeg's check.
        const test::Decoded decoded = test::DecodeFile(file.string());
        EXPECT_EQ(decoded.Errors, 0);
        EXPECT_EQ(decoded.FramesDecoded,
                  test::DecodeFile(test::FixturePath(name).string()).FramesDecoded);
        EXPECT_EQ(AudioBytes(file).size(), AudioBytes(test::FixturePath(name)).size());
        const auto check =
            RunTool({"ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-err_detect", "crccheck",
                     "-i", file.string(), "-f", "null", "-"});
        EXPECT_EQ(check.Output, "");
    }
    // The ID3 v2 tag a file had keeps its frames.
    EXPECT_EQ(Txxx(dir.File("tagged.mp3"), "REPLAYGAIN_ALBUM_GAIN"), "");
    const auto title = RunTool({"/usr/bin/python3", "-c",
                                "import sys, mutagen.id3\n"
                                "print(mutagen.id3.ID3(sys.argv[1])['TIT2'].text[0], end='')\n",
                                dir.File("tagged.mp3").string()});
    EXPECT_EQ(title.Output, "Fixture Title");
}

TEST(Gain, UndoneByMp3gainAndUndoingMp3gainsChange)
{
    ASSERT_TRUE(test::ToolInstalled("mp3gain"));
    test::TempDir dir;
    for (const char* name : Fixtures) {
        SCOPED_TRACE(name);
        const fs::path source = test::FixturePath(name);
        const auto original = AudioBytes(source);
        // Ours, undone by mp3gain.
        const fs::path ours = dir.File(std::string("ours-") + name);
        fs::copy_file(source, ours);
        ASSERT_EQ(Cli({"gain", ours.string()}).status, 0);
        ASSERT_NE(AudioBytes(ours), original);
        const auto undo = RunTool({"mp3gain", "-u", "-q", ours.string()});
        ASSERT_EQ(undo.Status, 0) << undo.Output;
        EXPECT_EQ(AudioBytes(ours), original) << "after mp3gain -u";
        // mp3gain's, undone by us (3 steps down: vbr_xing.mp3 has values of 255, which
        // mp3gain would clip on the way up).
        const fs::path theirs = dir.File(std::string("theirs-") + name);
        fs::copy_file(source, theirs);
        const auto change = RunTool({"mp3gain", "-q", "-g", "-3", "-f", theirs.string()});
        ASSERT_EQ(change.Status, 0) << change.Output;
        ASSERT_NE(AudioBytes(theirs), original);
        const auto ourUndo = Cli({"gain", "--undo", theirs.string()});
        ASSERT_EQ(ourUndo.status, 0) << ourUndo.err;
        EXPECT_NE(ourUndo.out.find("undone by +3 steps"), std::string::npos) << ourUndo.out;
        EXPECT_EQ(AudioBytes(theirs), original) << "after gain --undo";
        // Ours, undone by us: the ReplayGain values move back with the audio.
        const fs::path both = dir.File(std::string("both-") + name);
        fs::copy_file(source, both);
        const auto applied = Cli({"gain", "--json", both.string()});
        ASSERT_EQ(applied.status, 0) << applied.err;
        const double residual = JsonNumber(applied.out, "Residual");
        const int steps = static_cast<int>(JsonNumber(applied.out, "Steps"));
        ASSERT_EQ(Cli({"gain", "--undo", both.string()}).status, 0);
        EXPECT_EQ(AudioBytes(both), original);
        EXPECT_NEAR(std::stod(Txxx(both, "REPLAYGAIN_TRACK_GAIN")), residual + steps * 1.50515,
                    0.011);
    }
    // Nothing recorded, nothing undone.
    const fs::path plain = dir.File("plain.mp3");
    fs::copy_file(test::FixturePath("cbr128.mp3"), plain);
    const auto none = Cli({"gain", "--undo", plain.string()});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no recorded change to undo; left as it is"), std::string::npos);
    EXPECT_EQ(test::ReadFile(plain), test::ReadFile(test::FixturePath("cbr128.mp3")));
}

TEST(Gain, AlbumGivesEveryFileTheSameStepsAndTheClipGuardHolds)
{
    test::TempDir dir;
    std::vector<std::string> args{"gain", "--album", "--json"};
    for (const char* name : {"cbr128.mp3", "mono.mp3", "vbr_xing.mp3"}) {
        fs::copy_file(test::FixturePath(name), dir.File(name));
        args.push_back(dir.File(name).string());
    }
    const auto run = Cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const int albumSteps = static_cast<int>(JsonNumber(run.out, "AlbumSteps"));
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        at = run.out.find("\"Steps\":", at + 1);
        EXPECT_EQ(static_cast<int>(JsonNumber(run.out, "Steps", at)), albumSteps);
    }
    const std::string albumGain = Txxx(dir.File("mono.mp3"), "REPLAYGAIN_ALBUM_GAIN");
    EXPECT_EQ(albumGain, Txxx(dir.File("cbr128.mp3"), "REPLAYGAIN_ALBUM_GAIN"));
    EXPECT_NE(albumGain, "");

    // A target of 0 LUFS would take cbr128.mp3 (-6.2 LUFS, -3.5 dBTP) up by 4 steps; the true
    // peak may rise by 2.5 dB to -1 dBTP: one step.
    const fs::path loud = dir.File("loud.mp3");
    fs::copy_file(test::FixturePath("cbr128.mp3"), loud);
    const auto guarded = Cli({"gain", "--target", "0", loud.string()});
    ASSERT_EQ(guarded.status, 0) << guarded.err;
    EXPECT_NE(guarded.err.find("+1 steps (+1.5 dB) instead of +4 steps (+6.0 dB), lowered so that "
                               "the true peak stays at or below the maximum"),
              std::string::npos)
        << guarded.err;
    EXPECT_LE(Measured(loud).TruePeakDb(), -1.0);
}

TEST(Gain, BadInputIsNamedAndLeftUntouched)
{
    test::TempDir dir;
    ::chmod(dir.Path.c_str(), 0777);
    const fs::path notes = dir.File("notes.mp3");
    test::WriteFile(notes, std::vector<std::uint8_t>(5000, 'x'));
    const fs::path good = dir.File("good.mp3");
    fs::copy_file(test::FixturePath("cbr128.mp3"), good);
    const auto original = test::ReadFile(good);
    const auto bad = Cli({"gain", notes.string(), good.string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find(notes.string() + ": Not a Valid MPEG File.; left as it is"),
              std::string::npos)
        << bad.err;
    EXPECT_EQ(test::ReadFile(notes), std::vector<std::uint8_t>(5000, 'x'));
    EXPECT_NE(test::ReadFile(good), original) << "the other file is done";

    for (const char* target : {"-71", "1", "loud", ""}) {
        const auto usage = Cli({"gain", "--target", target, good.string()});
        EXPECT_EQ(usage.status, 2) << target;
        EXPECT_NE(usage.err.find("--target takes a loudness in LUFS from -70 to 0"),
                  std::string::npos);
    }
    EXPECT_EQ(Cli({"gain", "--max-peak", "4", good.string()}).status, 2);
    EXPECT_EQ(Cli({"gain", "--undo", "--album", good.string()}).status, 2);

    // A file its user may not write: named, and not replaced by a new one.
    const fs::path locked = dir.File("locked.mp3");
    fs::copy_file(test::FixturePath("mono.mp3"), locked);
    ::chmod(locked.c_str(), 0444);
    const auto failure = test::AsUnprivilegedUser([&]() -> std::string {
        const auto run = Cli({"gain", locked.string()});
        std::string failures;
        if (run.status != 1)
            failures += "exit " + std::to_string(run.status) + "\n";
        if (run.err.find(locked.string() +
                         ": cannot be changed: Permission denied; left as it is") ==
            std::string::npos)
            failures += "said: " + run.err;
        return failures;
    });
    if (!failure)
        GTEST_SKIP() << "cannot become an unprivileged user";
    EXPECT_EQ(*failure, "");
    EXPECT_EQ(test::ReadFile(locked), test::ReadFile(test::FixturePath("mono.mp3")));
    for (const auto& entry : fs::directory_iterator(dir.Path))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// The change after the measuring, file by file: it says which file it changes, holds in a
// pause between two files (the one before changed, the one after not yet) and stops at a cancel
// there, the files before it changed and the rest left byte for byte as they were.
class ChangeReport final : public JobReport
{
public:
    int PauseAtChange = -1;  // pause when the change of this file is announced ...
    int PausedChecks = 0;    // ... for this many pause checks
    int CancelAtChange = -1; // cancel when the change of this file is announced
    std::function<void()> WhileHeld;
    std::vector<std::string> Changes;

    void JobStarted(int index, int count, const std::string& name) override
    {
        m_index = index;
        m_count = count;
        m_name = name;
    }
    void StepStarted(std::string_view text) override
    {
        if (text != "Changing the Gain...")
            return;
        Changes.push_back(std::to_string(m_index + 1) + "/" + std::to_string(m_count) + " " +
                          m_name);
        if (m_index == CancelAtChange)
            m_cancel = true;
        if (m_index == PauseAtChange)
            m_pauseLeft = PausedChecks;
    }
    void SetPosition(int) override {}
    bool CancelRequested() override { return m_cancel; }
    bool PauseRequested() override { return m_pauseLeft > 0 && m_pauseLeft-- > 0; }
    void PauseHolds(bool holds) override
    {
        if (holds && WhileHeld)
            WhileHeld();
    }

private:
    int m_index = -1;
    int m_count = 0;
    std::string m_name;
    bool m_cancel = false;
    int m_pauseLeft = 0;
};

TEST(Gain, TheChangeHoldsInAPauseAndACancelLeavesTheFilesNotReached)
{
    test::TempDir dir;
    std::vector<std::string> files;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        files.push_back(dir.File(name).string());
        fs::copy_file(test::FixturePath("cbr128.mp3"), files.back());
    }
    const auto original = test::ReadFile(files[0]);
    LoudnessChangeRequest request;
    request.Files = files;

    {
        // A pause at the second file: it holds with the first changed and the others not.
        ChangeReport report;
        report.PauseAtChange = 1;
        report.PausedChecks = 3;
        std::vector<bool> changedWhileHeld;
        report.WhileHeld = [&] {
            for (const std::string& file : files)
                changedWhileHeld.push_back(test::ReadFile(file) != original);
        };
        const LoudnessGainRun run = ChangeLoudness(request, report);
        EXPECT_TRUE(run.AllDone());
        EXPECT_EQ(changedWhileHeld, (std::vector<bool>{true, false, false}));
        EXPECT_EQ(report.Changes,
                  (std::vector<std::string>{"1/3 a.mp3", "2/3 b.mp3", "3/3 c.mp3"}));
        for (const std::string& file : files)
            EXPECT_NE(test::ReadFile(file), original) << file;
    }
    for (const std::string& file : files) {
        fs::remove(file);
        fs::copy_file(test::FixturePath("cbr128.mp3"), file);
    }
    {
        // A cancel at the second file: the first stays changed, the others as they were.
        ChangeReport report;
        report.CancelAtChange = 1;
        const LoudnessGainRun run = ChangeLoudness(request, report);
        EXPECT_FALSE(run.Cancelled) << "the measuring was done";
        EXPECT_TRUE(run.StoppedChanging);
        EXPECT_FALSE(run.AllDone());
        ASSERT_EQ(run.Files.size(), 3u);
        EXPECT_FALSE(run.Files[0].NotReached);
        EXPECT_TRUE(run.Files[1].NotReached);
        EXPECT_TRUE(run.Files[2].NotReached);
        EXPECT_NE(test::ReadFile(files[0]), original);
        EXPECT_EQ(test::ReadFile(files[1]), original);
        EXPECT_EQ(test::ReadFile(files[2]), original);
        for (const auto& entry : fs::directory_iterator(dir.Path))
            EXPECT_EQ(entry.path().extension(), ".mp3") << "nothing else left: " << entry.path();
    }
}

} // namespace
} // namespace mevrada

namespace mevrada {
namespace {

// Batch Mode's loudness normalisation: an album per folder of a tree.
TEST(Gain, BatchGivesEachFolderItsOwnAlbumSteps)
{
    test::TempDir dir;
    const fs::path root = dir.File("music");
    fs::create_directories(root / "loud");
    fs::create_directories(root / "quiet");
    fs::copy_file(test::FixturePath("cbr128.mp3"), root / "loud/a.mp3");
    fs::copy_file(test::FixturePath("vbr_xing.mp3"), root / "loud/b.mp3");
    fs::copy_file(test::FixturePath("mono.mp3"), root / "quiet/c.mp3");
    fs::copy_file(test::FixturePath("mpeg2_crc_mono.mp3"), root / "quiet/d.mp3");
    const auto run = Cli({"batch", root.string(), "--recursive", "--normalise", "loudness",
                          "--album-per-folder", "--target", "-16", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Two albums, in the order of the tree.
    const std::size_t albums = run.out.find("\"Albums\":[{\"Album\":\"" + (root / "loud").string());
    ASSERT_NE(albums, std::string::npos) << run.out;
    const std::size_t second = run.out.find("{\"Album\":\"" + (root / "quiet").string(), albums);
    ASSERT_NE(second, std::string::npos) << run.out;
    const int loudSteps = static_cast<int>(JsonNumber(run.out, "Steps", albums));
    const int quietSteps = static_cast<int>(JsonNumber(run.out, "Steps", second));
    EXPECT_NE(loudSteps, quietSteps);
    // Every file got its folder's steps, and each album's ReplayGain tags agree.
    for (const auto& [name, steps] : {std::pair("loud/a.mp3", loudSteps),
                                      {"loud/b.mp3", loudSteps},
                                      {"quiet/c.mp3", quietSteps},
                                      {"quiet/d.mp3", quietSteps}}) {
        const std::size_t at = run.out.find("\"File\":\"" + (root / name).string() + "\"");
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_EQ(static_cast<int>(JsonNumber(run.out, "Steps", at)), steps) << name;
    }
    EXPECT_EQ(Txxx(root / "loud/a.mp3", "REPLAYGAIN_ALBUM_GAIN"),
              Txxx(root / "loud/b.mp3", "REPLAYGAIN_ALBUM_GAIN"));
    EXPECT_NE(Txxx(root / "loud/a.mp3", "REPLAYGAIN_ALBUM_GAIN"),
              Txxx(root / "quiet/c.mp3", "REPLAYGAIN_ALBUM_GAIN"));
    // mp3gain can take each change back.
    const auto undo = RunTool({"mp3gain", "-u", "-q", (root / "quiet/d.mp3").string()});
    EXPECT_EQ(undo.Status, 0) << undo.Output;
    EXPECT_EQ(AudioBytes(root / "quiet/d.mp3"),
              AudioBytes(test::FixturePath("mpeg2_crc_mono.mp3")));

    EXPECT_EQ(Cli({"batch", root.string(), "--normalise", "loudness", "--title", "x"}).status, 2);
    EXPECT_EQ(Cli({"batch", root.string(), "--album-per-folder"}).status, 2);
    EXPECT_EQ(Cli({"batch", root.string(), "--normalise", "loudness", "--target", "3"}).status, 2);
}

// A folder with a file no gain change applies to (a Layer II stream, a part too short to
// have a loudness): Batch Mode skips it untouched, as it skips a file its options would not
// change, and the run still succeeds; the gain command, asked for that file, fails.
TEST(Gain, BatchSkipsFilesWithoutLayerThreeOrLoudness)
{
    test::TempDir dir;
    const fs::path root = dir.File("mixed");
    fs::create_directories(root);
    fs::copy_file(test::FixturePath("cbr128.mp3"), root / "a.mp3");
    fs::copy_file(test::FixturePath("layer2.mp2"), root / "b.mp3");
    const auto before = test::ReadFile(root / "b.mp3");
    for (const bool dryRun : {true, false}) {
        std::vector<std::string> args{"batch", root.string(), "--normalise", "loudness", "--json"};
        if (dryRun)
            args.push_back("--dry-run");
        const auto run = Cli(args);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const std::size_t skipped =
            run.out.find("\"Skipped\":[{\"File\":\"" + (root / "b.mp3").string() + "\"");
        EXPECT_NE(skipped, std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"Failed\":[]"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"File\":\"" + (root / "a.mp3").string() + "\",\"Loudness\""),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(test::ReadFile(root / "b.mp3"), before);
    }
    EXPECT_NE(test::ReadFile(root / "a.mp3"), test::ReadFile(test::FixturePath("cbr128.mp3")));
    const auto gain = Cli({"gain", (root / "b.mp3").string()});
    EXPECT_EQ(gain.status, 1) << gain.err;
    EXPECT_NE(gain.err.find("no Layer III frames"), std::string::npos) << gain.err;
}

} // namespace
} // namespace mevrada

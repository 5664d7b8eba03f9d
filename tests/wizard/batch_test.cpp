// Batch Mode: a tree rewritten in place, the files it must leave alone, the section
// limits, and the ways a file can go wrong between the scan and its job.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "decoder.h"
#include "frame_synth.h"
#include "job_test_support.h"
#include "jobs/in_place_change.h"
#include "unprivileged.h"
#include "wizard/batch.h"
#include "wizard/directory_scan.h"
#include "wizard/section_jobs.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;

// Every global_gain of every frame of the audio of a Layer III file, in order.
std::vector<uint8_t> AllGains(const fs::path& path)
{
    // The analyser finds where the audio starts and ends, so tags before and after the frames are
    // not walked as audio. The check does not stop the helper: on a file that cannot be analysed
    // the test is marked as failed and the walk still runs on whatever data holds.
    AnalysisFile file;
    MPEGData data;
    EXPECT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile) << path;
    const auto bytes = test::ReadFile(path);
    std::vector<uint8_t> gains;
    auto pos = static_cast<std::size_t>(data.AudioStart);
    // Four bytes are one frame header, so a header must lie whole before AudioEnd. The walk ends
    // quietly at the first thing that is not a frame, which is why callers compare the number of
    // gains before their values.
    while (pos + 4 <= static_cast<std::size_t>(data.AudioEnd)) {
        const auto spec = test::SpecFromHeader(&bytes[pos]);
        if (!spec)
            break;
        // A length of 0 would keep pos where it is and loop for ever, and a frame that runs past
        // the file's last byte would have ReadGains told of bytes the vector does not hold. Both
        // end the walk.
        const auto length = static_cast<std::size_t>(test::FrameLength(*spec));
        if (length == 0 || pos + length > bytes.size())
            break;
        const auto frame = test::ReadGains(&bytes[pos], length);
        gains.insert(gains.end(), frame.begin(), frame.end());
        pos += length;
    }
    return gains;
}

// An empty list means that no temporary file was left behind in the tree, in subfolders too. The
// extension alone decides, so a test must not put a .tmp file of its own under root before it
// asks.
std::vector<std::string> Leftovers(const fs::path& root)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().extension() == ".tmp")
            found.push_back(entry.path().string());
    return found;
}

// The tests below rely on this being exactly two steps: the reason text reads "gain +2", and each
// gain of a rewritten file is its old value plus 2.
BatchOptions PlusTwo()
{
    BatchOptions options;
    options.Volume.Mode = Normalisation::Fixed;
    options.Volume.SliderPosition = 10; // +2 steps
    return options;
}

// Keeps just the source paths of the scanned jobs. The run gets plain names and nothing else from
// the scan, which lets a test remove or change a file between the two. Folders come back in the
// list as well, as the "not a file" result for "sub dir" shows.
std::vector<std::string> Scan(const fs::path& root)
{
    JobList jobs;
    ScanReport quiet;
    EXPECT_TRUE(ScanDirectory(jobs, root.string(), "*.*", true, quiet));
    std::vector<std::string> files;
    for (const JobStacker& job : jobs)
        files.push_back(job.SourceFile);
    return files;
}

// Compares the path as text, so it must be spelled as it was given to the run. A file listed twice
// yields its first entry. The pointer goes into result.Files and is good only as long as the
// result lives.
const BatchFile* Find(const BatchResult& result, const fs::path& path)
{
    for (const BatchFile& file : result.Files)
        if (file.File == path.string())
            return &file;
    return nullptr;
}

TEST(Batch, TreeOfFixturesGetsItsGainsChangedAndTheRestStaysByteIdentical)
{
    test::TempDir dir;
    const fs::path root = dir.File("music");
    fs::create_directories(root / "sub dir/deeper");
    // Pairs of fixture and name in the tree. Several names carry what text handling tends to trip
    // over: blanks, quotes, a comma, a line break, and a byte 0xFF that cannot occur in UTF-8. The
    // formats differ as well, so that one run covers them together.
    const std::vector<std::pair<std::string, std::string>> layer3{
        {"cbr128.mp3", "cbr128.mp3"},
        {"vbr_xing.mp3", "sub dir/vbr \"xing\".mp3"},
        {"mono.mp3", "sub dir/deeper/mono\nline.mp3"},
        {"crc.mp3", "crc\xFF.mp3"},
        {"tagged.mp3", "tagged, 12\" mix.mp3"},
        {"cbr_info.mp3", "sub dir/cbr_info.mp3"},
        {"mpeg2.mp3", "mpeg2.mp3"},
        {"mpeg25.mp3", "sub dir/mpeg25.mp3"},
    };
    const std::vector<std::pair<std::string, std::string>> others{{"layer2.mp2", "layer2.mp2"}};
    for (const auto& [fixture, name] : layer3)
        fs::copy_file(test::FixturePath(fixture), root / name);
    for (const auto& [fixture, name] : others)
        fs::copy_file(test::FixturePath(fixture), root / name);
    // The extension says MP3 but the bytes hold no audio, so the decision has to come from the
    // content. The empty file next to it is the smallest case of the same.
    test::WriteFile(root / "notes.mp3", std::vector<uint8_t>(4000, 'x'));
    test::WriteFile(root / "empty.mp3", {});
    test::WriteFile(root / "sub dir/README", {'h', 'i'});
    ::chmod((root / "cbr128.mp3").c_str(), 0640);
    ::chmod((root / "sub dir/vbr \"xing\".mp3").c_str(), 0604);

    // Taken after the last fixture is in place and before the run, as the untouched files have
    // nothing else to be compared with later.
    std::map<std::string, std::vector<uint8_t>> before;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            before[entry.path().string()] = test::ReadFile(entry.path());

    test::ScriptedReport report;
    const BatchResult result = RunBatch(Scan(root), PlusTwo(), report);
    EXPECT_FALSE(result.Cancelled);
    // The eight are the entries of layer3. The layer II file, the text, the empty file and the
    // folders must not turn up as failures.
    EXPECT_EQ(result.Count(BatchOutcome::Rewritten), 8);
    EXPECT_EQ(result.Count(BatchOutcome::Failed), 0);
    EXPECT_TRUE(Leftovers(root).empty());

    for (const auto& [fixture, name] : layer3) {
        const fs::path path = root / name;
        const BatchFile* file = Find(result, path);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(file->Outcome, BatchOutcome::Rewritten) << name;
        EXPECT_EQ(file->Reason, "gain +2") << name;
        // Decoding both the fixture and the rewritten copy shows that the stream is still sound:
        // no errors, and no frame lost or added by the change.
        const test::Decoded original = test::DecodeFile(test::FixturePath(fixture).string());
        const test::Decoded rewritten = test::DecodeFile(path.string());
        EXPECT_TRUE(rewritten.Opened) << name;
        EXPECT_EQ(rewritten.Errors, 0) << name;
        EXPECT_EQ(rewritten.FramesDecoded, original.FramesDecoded) << name;
        const auto oldGains = AllGains(test::FixturePath(fixture));
        const auto newGains = AllGains(path);
        // The loop below indexes newGains by the size of oldGains, so a difference in size has to
        // end the test here. A gain is one byte and stops at its top: 254 + 2 is expected as 255,
        // not wrapped round to 0.
        ASSERT_EQ(newGains.size(), oldGains.size()) << name;
        ASSERT_FALSE(newGains.empty());
        // Every frame, the last one included, gets the change.
        for (std::size_t i = 0; i < oldGains.size(); ++i)
            ASSERT_EQ(newGains[i], std::min(oldGains[i] + 2, 255)) << name << " value " << i;
    }
    // A named copy, not a structured binding, goes into the lambda: capturing a binding is
    // C++20 that not every compiler takes yet (clang before 16).
    for (const auto& entry : before) {
        const auto& path = entry.first;
        // A file belongs to the rewritten ones if its path equals root joined with one of the
        // names in layer3. Whatever else was in the snapshot must still have its old bytes, README
        // and empty.mp3 included.
        const bool layer3File = std::any_of(layer3.begin(), layer3.end(), [&](const auto& f) {
            return (root / f.second).string() == path;
        });
        if (!layer3File) {
            EXPECT_EQ(test::ReadFile(path), entry.second) << path << " must be untouched";
        }
    }
    EXPECT_EQ(Find(result, root / "layer2.mp2")->Reason, "nothing to change");
    EXPECT_EQ(Find(result, root / "notes.mp3")->Reason, "Not a Valid MPEG File.");
    EXPECT_EQ(Find(result, root / "sub dir")->Reason, "not a file");
    // The modes set before the run, 0640 here and 0604 below, differ from each other and from the
    // usual 0644, so a rewritten file that simply got default permissions would show.
    EXPECT_EQ(fs::status(root / "cbr128.mp3").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::status(root / "sub dir/vbr \"xing\".mp3").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

TEST(Batch, FileWithoutWritePermissionIsSkippedAndUntouched)
{
    test::TempDir dir;
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("locked.mp3"));
    ::chmod(dir.File("locked.mp3").c_str(), 0444);
    test::ScriptedReport report;
    const auto result = RunBatch({dir.File("locked.mp3").string()}, PlusTwo(), report);
    ASSERT_EQ(result.Files.size(), 1u);
    // Nothing here exempts root, whom the mode 0444 does not stop from writing. The outcome
    // therefore has to follow from the file's mode and not from whether an attempt to write
    // succeeds.
    EXPECT_EQ(result.Files[0].Outcome, BatchOutcome::Skipped);
    EXPECT_EQ(result.Files[0].Reason, "no write permission");
    EXPECT_EQ(test::ReadFile(dir.File("locked.mp3")),
              test::ReadFile(test::FixturePath("cbr128.mp3")));
}

TEST(Batch, UnreadableFileFailsWithTheSystemsReasonAndIsUntouched)
{
    // A file the user may write but not read cannot be rewritten: a failure, with the system's
    // reason, not a file that "is not MPEG audio". The others of the run go on.
    test::TempDir dir;
    ::chmod(dir.Path.c_str(), 0777);
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("locked.mp3"));
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("a.mp3"));
    test::WriteFile(dir.File("notes.mp3"), std::vector<uint8_t>(600, 'x'));
    ::chmod(dir.File("locked.mp3").c_str(), 0222);
    ::chmod(dir.File("a.mp3").c_str(), 0666);
    ::chmod(dir.File("notes.mp3").c_str(), 0666);
    // One row for each outcome. The file that fails stands first, so the other two also show that
    // the run goes on after a failure.
    struct Case
    {
        const char* Name;
        BatchOutcome Outcome;
        std::string Reason;
    };
    const Case cases[] = {
        {"locked.mp3", BatchOutcome::Failed, "cannot open: Permission denied"},
        {"notes.mp3", BatchOutcome::Skipped, "Not a Valid MPEG File."},
        {"a.mp3", BatchOutcome::Rewritten, "gain +2"},
    };
    // The run happens as another user because root could read the file despite its mode 0222; that
    // user also needs the folder open to all, as set above. What goes wrong is collected as text
    // and checked by the caller, and no value at all means that the change of user was not
    // possible.
    const auto failure = test::AsUnprivilegedUser([&]() -> std::string {
        std::vector<std::string> files;
        for (const Case& c : cases)
            files.push_back(dir.File(c.Name).string());
        test::ScriptedReport report;
        const BatchResult result = RunBatch(files, PlusTwo(), report);
        std::string failures;
        for (const Case& c : cases) {
            const BatchFile* file = Find(result, dir.File(c.Name));
            // A file missing from the result gets a line of its own, before the outcome and reason
            // are read through the pointer.
            if (file == nullptr)
                failures += std::string(c.Name) + " not reported\n";
            else if (file->Outcome != c.Outcome || file->Reason != c.Reason)
                failures += std::string(c.Name) + ": " + file->Reason + "\n";
        }
        return failures;
    });
    if (!failure)
        GTEST_SKIP() << "running as root and cannot become another user";
    EXPECT_EQ(*failure, "");
    ::chmod(dir.File("locked.mp3").c_str(), 0644);
    // The mode was opened up just before this, since an ordinary user could not read the file back
    // with 0222.
    EXPECT_EQ(test::ReadFile(dir.File("locked.mp3")),
              test::ReadFile(test::FixturePath("cbr128.mp3")));
    EXPECT_NE(test::ReadFile(dir.File("a.mp3")), test::ReadFile(test::FixturePath("cbr128.mp3")));
    EXPECT_TRUE(Leftovers(dir.Path).empty());
}

TEST(Batch, RewrittenFileKeepsItsOwnerWhenRootRewritesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can rewrite another user's file";
    test::TempDir dir;
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("a.mp3"));
    // The owner has to be someone other than root: a new file made by root would belong to root,
    // and the test could not tell a kept owner from a new one.
    ASSERT_EQ(::chown(dir.File("a.mp3").c_str(), 65534, 65534), 0);
    ::chmod(dir.File("a.mp3").c_str(), 0664);
    test::ScriptedReport report;
    ASSERT_EQ(
        RunBatch({dir.File("a.mp3").string()}, PlusTwo(), report).Count(BatchOutcome::Rewritten),
        1);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(dir.File("a.mp3").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    // The mask drops the bits for the file's type and keeps the permissions together with setuid,
    // setgid and sticky, so a special bit that appeared on the way would fail too.
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

TEST(Batch, FileThatVanishedAfterTheScanIsReportedAsFailed)
{
    test::TempDir dir;
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("a.mp3"));
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("gone.mp3"));
    // The list is made while both files exist, so the name of gone.mp3 still goes into the run
    // after its removal.
    const auto files = Scan(dir.Path);
    fs::remove(dir.File("gone.mp3"));
    test::ScriptedReport report;
    const auto result = RunBatch(files, PlusTwo(), report);
    EXPECT_EQ(Find(result, dir.File("a.mp3"))->Outcome, BatchOutcome::Rewritten);
    const BatchFile* gone = Find(result, dir.File("gone.mp3"));
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->Outcome, BatchOutcome::Failed);
    // Just the system's words are looked for, as the rest of the reason is not this test's
    // concern.
    EXPECT_NE(gone->Reason.find("No such file"), std::string::npos) << gone->Reason;
    EXPECT_TRUE(Leftovers(dir.Path).empty());
}

TEST(Batch, LinkAndItsTargetAreRewrittenOnceAndTheLinkStaysALink)
{
    test::TempDir dir;
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("a.mp3"));
    fs::create_symlink(dir.File("a.mp3"), dir.File("b.mp3"));
    test::ScriptedReport report;
    const auto result =
        RunBatch({dir.File("a.mp3").string(), dir.File("b.mp3").string()}, PlusTwo(), report);
    // Two names lead to one file, so a second rewrite would go through the link to the same audio.
    // The first gain tells: +2 after one rewrite, +4 after two.
    EXPECT_EQ(result.Count(BatchOutcome::Rewritten), 1);
    EXPECT_TRUE(fs::is_symlink(dir.File("b.mp3")));
    const auto oldGains = AllGains(test::FixturePath("cbr128.mp3"));
    EXPECT_EQ(AllGains(dir.File("a.mp3"))[0], oldGains[0] + 2);
}

TEST(Batch, HardLinkOfARewrittenFileIsReportedAsKeepingTheOldContent)
{
    test::TempDir dir;
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("a.mp3"));
    // Both names share one file until a.mp3 is replaced by a new one; from then on h.mp3 alone
    // names the old content.
    fs::create_hard_link(dir.File("a.mp3"), dir.File("h.mp3"));
    const std::string a = dir.File("a.mp3").string(), h = dir.File("h.mp3").string();
    test::ScriptedReport report;
    // a.mp3 named twice: the second time it is the rewritten file itself.
    const auto result = RunBatch({a, h, a}, PlusTwo(), report);
    ASSERT_EQ(result.Files.size(), 3u);
    EXPECT_EQ(result.Files[0].Outcome, BatchOutcome::Rewritten);
    // By the time h.mp3 has its turn it no longer is the same file as a.mp3. To give this reason,
    // the run has to go by what a.mp3 was before its rewrite.
    EXPECT_EQ(result.Files[1].Outcome, BatchOutcome::Skipped);
    EXPECT_EQ(result.Files[1].Reason, "another name of " + a +
                                          ", which was rewritten as a new file; " + h +
                                          " keeps the old content");
    EXPECT_EQ(result.Files[2].Reason, "already rewritten in this run");
    // What the report says is what the files hold.
    const auto oldGains = AllGains(test::FixturePath("cbr128.mp3"));
    // The hard link must hold the old gains in full, and a.mp3 must be up by 2 and not by 4,
    // although it was named twice.
    EXPECT_EQ(AllGains(h), oldGains);
    EXPECT_EQ(AllGains(a)[0], oldGains[0] + 2);
}

// The limits are times: each file's own frame duration turns them into frames.
TEST(Batch, SectionLimitsBecomeFramesOfEachFilesStream)
{
    // Builds just the header fields that decide a frame's duration, and the frame count. In an
    // MPEG header version 3 is MPEG-1 and 2 is MPEG-2, layer code 1 is Layer III, and version 1 is
    // reserved, which makes the record called unreadable.
    const auto record = [](std::uint8_t version, std::uint8_t rateIndex, std::int32_t frames) {
        MPEGData d;
        d.VersionCode = version;
        d.LayerCode = 1;
        d.SampleRateIndex = rateIndex;
        d.FrameCount = frames;
        return d;
    };
    const MPEGData at44100 = record(3, 0, 1000), at48000 = record(3, 1, 1000),
                   at32000 = record(3, 2, 1000), at22050 = record(2, 0, 1000),
                   short44100 = record(3, 0, 50), unreadable = record(1, 0, 1000);
    // One second in, half a second long: 100 and 50 hundredths.
    const BatchSectionLimits second = *BatchLimitsFromTimeTexts("00:00:01:00", "00:00:00:50");
    BatchSectionLimits rest = second;
    rest.LengthHundredths = RestOfEachFile;
    struct Case
    {
        const char* Name;
        BatchSectionLimits Limits;
        const MPEGData* Data;
        std::int64_t First, End;
    };
    // Start and length are each rounded down to whole frames and then added, and the end is
    // exclusive. At 48000 Hz that is 41 + 20 = 61, where 1.5 s taken as one time would be 62.5
    // frames and end at 62. The end is held to the frame count: 38 + 19 = 57 becomes 50 in the
    // short file. Half the samples at half the rate last as long, so 22050 Hz gives the numbers of
    // 44100 Hz.
    const Case cases[] = {
        {"44100 Hz", second, &at44100, 38, 57}, // 38.3 and 19.1 frames
        {"22050 Hz, 576 samples", second, &at22050, 38, 57},
        {"48000 Hz", second, &at48000, 41, 61},              // 41.7 and 20.8 frames
        {"32000 Hz", second, &at32000, 27, 40},              // 27.8 and 13.9 frames
        {"no readable header", second, &unreadable, 38, 57}, // 2.6: 38.5 and 19.2
        {"end of a short file", second, &short44100, 38, 50},
        {"rest of the file", rest, &at48000, 41, 1000},
        {"not custom", BatchSectionLimits{}, &at32000, 0, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatchSectionFrames(c.Limits, *c.Data), std::make_pair(c.First, c.End)) << c.Name;
}

TEST(Batch, SectionLimitsCutAtFrameStartsAndEmptyLimitsSkip)
{
    test::TempDir dir;
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("a.mp3"));
    // Volume and tags keep their defaults here, so the section is the one change and the one word
    // in the reason.
    BatchOptions options;
    // 1 s is frame 38 at 44100 Hz (38.3); 0.5 s is 19 frames.
    options.Limits = *BatchLimitsFromTimeTexts("00:00:01:00", "00:00:00:50");
    EXPECT_EQ(options.Limits.StartHundredths, 100);
    EXPECT_EQ(options.Limits.LengthHundredths, 50);
    test::ScriptedReport report;
    auto result = RunBatch({dir.File("a.mp3").string()}, options, report);
    ASSERT_EQ(result.Files[0].Outcome, BatchOutcome::Rewritten) << result.Files[0].Reason;
    EXPECT_EQ(result.Files[0].Reason, "section");
    const auto decoded = test::DecodeFile(dir.File("a.mp3").string());
    EXPECT_EQ(decoded.Errors, 0);
    // Exactly what an export of the frames 38..57 writes (the same cut at frame starts).
    {
        AnalysisFile file;
        MPEGData data;
        const std::string source = test::FixturePath("cbr128.mp3").string();
        // An independent way to the same cut: analyse, scan the gains, add a section job for
        // frames 38 up to but not including 57, and run it. The scan has to be complete before its
        // file and data go into the job.
        ASSERT_EQ(AnalyseFile(file, source, data), ValidMpegFile);
        GainProfileData profile;
        ASSERT_EQ(RunGainScan(file, data, profile), GainScanResult::Completed);
        JobList jobs;
        ASSERT_TRUE(AddSectionJob(jobs, file, data, {38, 57}, dir.File("export.tmp").string(),
                                  dir.File("export.mp3").string(), 2, {}, {}));
        jobs.front().TempFile = dir.File("export.tmp").string();
        test::ScriptedReport exportReport;
        ASSERT_EQ(RunJobs(jobs, exportReport).Outcome, RunOutcome::Finished);
        // Byte for byte equal, so Batch Mode and an export of the same frames must not drift apart
        // in where they cut or in what they put around the audio.
        EXPECT_EQ(test::ReadFile(dir.File("a.mp3")), test::ReadFile(dir.File("export.mp3")));
        fs::remove(dir.File("export.mp3"));
    }
    const auto original = test::ReadFile(test::FixturePath("cbr128.mp3"));
    // The kept frames are copied as they are: the output is one run of the original's bytes.
    const auto cut = test::ReadFile(dir.File("a.mp3"));
    // The search fails if a kept frame was altered, or if anything that is not in the original was
    // put before, between or after the frames.
    EXPECT_NE(std::search(original.begin(), original.end(), cut.begin(), cut.end()),
              original.end());

    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("b.mp3"));
    // Two ways to an empty section: a start behind the end of the audio, and a length of zero.
    // Both are skipped, and b.mp3 serves for both rounds because neither may change it.
    for (const auto& [start, length] :
         {std::pair{"00:00:09:00", "00:00:01:00"}, std::pair{"00:00:00:00", "00:00:00:00"}}) {
        options.Limits = *BatchLimitsFromTimeTexts(start, length);
        result = RunBatch({dir.File("b.mp3").string()}, options, report);
        EXPECT_EQ(result.Files[0].Outcome, BatchOutcome::Skipped);
        EXPECT_EQ(result.Files[0].Reason, "the section limits leave no audio");
    }
    EXPECT_EQ(test::ReadFile(dir.File("b.mp3")), original);
    // A text that is not a time gives no limits at all, rather than limits made from the part that
    // could be read.
    EXPECT_FALSE(BatchLimitsFromTimeTexts("1x:00:00:00", "00:00:01:00"));
}

// In a stream whose frame sizes vary a lot, a size-based estimate misses the frames; the limits
// keep exactly the frames asked for, as the scan counted them.
TEST(Batch, SectionLimitsOfAVariableBitrateStreamKeepExactlyTheirFrames)
{
    test::TempDir dir;
    test::StreamBuilder stream;
    // The first half has frames of about 1045 bytes, the second of about 130, a mean near 590. By
    // that mean frame 350 would be sought near byte 206000, which in truth lies around frame 197.
    for (int i = 0; i < 600; ++i) {
        test::FrameSpec spec;
        spec.BitrateIndex = i < 300 ? 14 : 1 + i % 3; // 320 kbit/s, then 32 to 48
        spec.Gains = {100, 100, 100, 100};
        stream.Frame(spec);
    }
    stream.WriteTo(dir.File("v.mp3"));
    const std::vector<uint8_t> original = stream.Bytes();
    // The byte at which each frame starts, as the builder laid them down; the expected cuts are
    // taken from these and not from the code under test.
    const auto& offsets = stream.FrameOffsets();
    // In frames: a section within the large ones, one within the small ones, one from the very
    // start, and one that asks for 100 frames where 10 are left.
    const struct
    {
        std::int32_t start, length;
    } cases[] = {{100, 50}, {350, 40}, {0, 10}, {590, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.length));
        // Each round starts from a fresh copy, as the round before has cut a.mp3 down.
        fs::copy_file(dir.File("v.mp3"), dir.File("a.mp3"), fs::copy_options::overwrite_existing);
        BatchOptions options;
        // The limits are times: the least hundredths that reach each frame (1152 samples at
        // 44100 Hz are 2.6122 hundredths a frame).
        const auto hundredths = [](std::int64_t frames) {
            // Rounds up. Frame 100 starts at 261.2 hundredths, which becomes 262; turned back into
            // frames that is 100.3, so frame 100. Rounded down, 261 would be 99.9 and the section
            // would start one frame early.
            return (frames * 115200 + 44099) / 44100;
        };
        // The limits are filled in directly and not from texts, so Custom has to be set by hand;
        // limits without it stand for the whole file.
        options.Limits.Custom = true;
        options.Limits.StartHundredths = hundredths(c.start);
        options.Limits.LengthHundredths = hundredths(c.length);
        test::ScriptedReport report;
        const auto result = RunBatch({dir.File("a.mp3").string()}, options, report);
        ASSERT_EQ(result.Files[0].Outcome, BatchOutcome::Rewritten) << result.Files[0].Reason;
        // A VBR header frame of the stream's first frame's size (none for a section from the
        // first frame, see below), then the frames kept.
        const std::int32_t end = std::min(c.start + c.length, 600);
        const auto from = static_cast<std::ptrdiff_t>(offsets[static_cast<std::size_t>(c.start)]);
        // No offset exists for a frame 600, so the stream's size stands in for the end of the last
        // frame.
        const auto to = end == 600
                            ? static_cast<std::ptrdiff_t>(original.size())
                            : static_cast<std::ptrdiff_t>(offsets[static_cast<std::size_t>(end)]);
        const auto cut = test::ReadFile(dir.File("a.mp3"));
        // From the first frame the stream keeps its form: no header frame, as in the source
        // (behind one libmpg123 would drop the first 529 samples).
        if (c.start == 0)
            ASSERT_EQ(cut.size(), static_cast<std::size_t>(to - from));
        else
            ASSERT_GT(cut.size(), static_cast<std::size_t>(to - from));
        // Counted from the end of the cut, so the frames can be compared without knowing how long
        // the header frame in front is.
        const std::vector<uint8_t> kept(cut.end() - (to - from), cut.end());
        EXPECT_EQ(kept, std::vector<uint8_t>(original.begin() + from, original.begin() + to));
        const auto decoded = test::DecodeFile(dir.File("a.mp3").string());
        EXPECT_EQ(decoded.Errors, 0);
        // The header frame must not be decoded as audio: a section of 50 frames gives 50, with or
        // without one in front.
        EXPECT_EQ(decoded.FramesDecoded, end - c.start);
    }
}

TEST(Batch, PlanWithoutTemporaryFileChangesNothing)
{
    test::TempDir dir;
    fs::copy_file(test::FixturePath("tagged.mp3"), dir.File("a.mp3"));
    BatchOptions options = PlusTwo();
    options.Tags.SetTitle = true;
    options.Tags.Title = "New";
    // Leaving out the v2 tag while a title is set makes the plan carry three changes at once, and
    // the reason below names them in a fixed order: gain, v2 tag, v1 tag.
    options.Tags.SaveTagV2 = false;
    JobStacker job;
    // With false the plan gets no temporary file. The outcome Rewritten then tells what a run
    // would do, not what has been done.
    const BatchFile plan = PlanBatchFile(dir.File("a.mp3").string(), options, false, job);
    EXPECT_EQ(plan.Outcome, BatchOutcome::Rewritten);
    EXPECT_EQ(plan.Reason, "gain +2, ID3 v2 tag removed, ID3 v1 tag");
    EXPECT_TRUE(job.TempFile.empty());
    // Source and destination are the same name, as the file is to be replaced where it is.
    EXPECT_EQ(job.DestFile, job.SourceFile);
    EXPECT_EQ(test::ReadFile(dir.File("a.mp3")), test::ReadFile(test::FixturePath("tagged.mp3")));
    // One entry in the folder, the file itself: planning has left nothing else there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 1);
}

TEST(Batch, CancelLeavesTheFileBeingWrittenAsItWas)
{
    // The copy to a temporary file, which changes of a file's size take (the changes in place
    // have a test of their own in batch_in_place_test.cpp).
    UseChangesInPlace(false);
    // The switch outlives this test, so it is set back by a destructor, which also runs when an
    // assertion or an exception leaves the test early. Otherwise later tests of the same process
    // would go through the copy as well.
    struct Restore
    {
        ~Restore() { UseChangesInPlace(true); }
    } restore;
    test::TempDir dir;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File(name));
    test::ScriptedReport report;
    // Which file the 40th poll falls into depends on how often the copy asks. If that changes,
    // this number needs another look, or the cancel may come too early or too late to mean
    // anything.
    report.CancelAtPoll = 40; // inside the second file's copy
    const auto result = RunBatch(Scan(dir.Path), PlusTwo(), report);
    EXPECT_TRUE(result.Cancelled);
    const auto original = test::ReadFile(test::FixturePath("cbr128.mp3"));
    int rewritten = 0;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        const auto bytes = test::ReadFile(dir.File(name));
        // Files that differ are counted, whichever they are, and each must decode without errors,
        // so a half-written file would show here. Their number has to match what the result
        // claims.
        if (bytes != original) {
            ++rewritten;
            EXPECT_EQ(test::DecodeFile(dir.File(name).string()).Errors, 0);
        }
    }
    EXPECT_EQ(rewritten, result.Count(BatchOutcome::Rewritten));
    EXPECT_LT(rewritten, 3);
    EXPECT_TRUE(Leftovers(dir.Path).empty());
}

TEST(Batch, ReadOnlyFolderFailsAndLeavesTheFile)
{
    // A folder on a read-only mount: the temporary file cannot be made. Needs a bind mount
    // (root with CAP_SYS_ADMIN); without it, a folder without write permission does the same
    // for a user other than root.
    test::TempDir dir;
    fs::create_directory(dir.File("src"));
    fs::create_directory(dir.File("ro"));
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("src/a.mp3"));
    fs::path folder = dir.File("ro");
    bool mounted = false;
    // Root is not held back by a folder's mode, so for root the folder has to be read-only as a
    // mount; for other users taking away the write permission is enough.
    if (::geteuid() == 0) {
        // Two calls are needed because Linux does not apply the read-only flag when a bind mount
        // is first made; it takes effect with the remount.
        mounted =
            ::mount(dir.File("src").c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
                0;
        if (!mounted) {
            ::umount2(folder.c_str(), MNT_DETACH);
            // The detach above comes first, since the bind may have worked and just the remount
            // failed, and a mount left behind would stand in the way of removing the temporary
            // folder.
            GTEST_SKIP() << "running as root without permission to make a read-only bind mount";
        }
    } else {
        folder = dir.File("src");
        ::chmod(folder.c_str(), 0555);
    }
    test::ScriptedReport report;
    const auto result = RunBatch({(folder / "a.mp3").string()}, PlusTwo(), report);
    // Read while the mount is still there, because folder names the mount point and is empty
    // without it. The mount or the mode is then undone before the assertions, so that a failing
    // one cannot leave the folder locked.
    const auto bytes = test::ReadFile(folder / "a.mp3");
    if (mounted)
        ::umount2(folder.c_str(), MNT_DETACH);
    else
        ::chmod(folder.c_str(), 0755);
    ASSERT_EQ(result.Files.size(), 1u);
    // The two set-ups may be reported differently, so Skipped and Failed are both accepted. What
    // counts is that no rewrite is claimed and the bytes are the old ones.
    EXPECT_NE(result.Files[0].Outcome, BatchOutcome::Rewritten);
    EXPECT_EQ(bytes, test::ReadFile(test::FixturePath("cbr128.mp3")));
}

} // namespace
} // namespace mevrada

namespace mevrada {
namespace {

// The words of Batch Mode's final page for plans of several kinds.
TEST(BatchPreview, NamesEveryKindOfChangeWithItsFiles)
{
    // A planned rewrite with an empty reason: the preview has to take its words from Changes.
    const auto rewrite = [](BatchChanges changes) {
        BatchFile file("x.mp3", BatchOutcome::Rewritten, "");
        file.Changes = changes;
        return file;
    };
    BatchChanges gain;
    gain.GainSteps = 3;
    BatchChanges lower = gain;
    lower.GainSteps = -1;
    BatchChanges fadeIn;
    fadeIn.FadeInSeconds = 4;
    BatchChanges mixed;
    mixed.FadeInSeconds = 4;
    mixed.FadeOutSeconds = 2;
    BatchChanges stripped;
    stripped.TagV1Removed = stripped.TagV2Removed = true;
    stripped.Section = true;
    BatchChanges dropped;
    // Title and genre were asked for, but the file has no tag to hold them. Such a file is skipped
    // and still has to carry this flag, or the user would not learn why the fields are missing.
    dropped.TagFieldsDropped = true;
    BatchFile noTag("y.mp3", BatchOutcome::Skipped, "nothing to change");
    noTag.Changes = dropped;
    const BatchFile unread("z.mp3", BatchOutcome::Failed, "Permission denied");

    struct Case
    {
        const char* Name;
        Normalisation Mode;
        std::vector<BatchFile> Plan;
        std::string Changes;
        std::vector<std::string> Notes;
    };
    // Files with the same change share one phrase, so with a fixed gain +3, +3 and -1 give two.
    // Automatic gains may differ from file to file, and the same three are put together as a range
    // from lowest to highest. A fade-in alone and one with a fade-out count as different changes.
    // Skipped and failed files go into the notes and leave Changes empty.
    const Case cases[] = {
        {"fixed gain, two phrases",
         Normalisation::Fixed,
         {rewrite(gain), rewrite(gain), rewrite(lower)},
         "+3 steps in 2 files; -1 step in 1 file",
         {}},
        {"automatic: one phrase with the range",
         Normalisation::Automatic,
         {rewrite(gain), rewrite(lower), rewrite(gain)},
         "normalisation (-1 step to +3 steps) in 3 files",
         {}},
        {"fades alone and of two lengths",
         Normalisation::None,
         {rewrite(fadeIn), rewrite(mixed)},
         "4 s fade-in in 1 file; 4 s fade-in and 2 s fade-out in 1 file",
         {}},
        {"tags removed and the section limits",
         Normalisation::None,
         {rewrite(stripped)},
         "keep the section limits in 1 file; remove the ID3 v1 tag in 1 file; remove the ID3 "
         "v2 tag in 1 file",
         {}},
        {"nothing changes, fields dropped, a file unread",
         Normalisation::None,
         {noTag, unread},
         "",
         {"Title, Genre not written in 1 file without an ID3 v1 tag (Batch Mode only changes a "
          "tag a file has)",
          "skipped (nothing to change): 1 file", "cannot be read (Permission denied): 1 file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BatchOptions options;
        options.Volume.Mode = c.Mode;
        // Set for each case, yet the note about Title and Genre appears just where a file's
        // changes say that fields were dropped. The names in that note come from these two
        // options.
        options.Tags.SetTitle = options.Tags.SetGenre = true;
        const BatchPreview preview = DescribeBatchPlan(options, c.Plan);
        EXPECT_EQ(preview.Changes, c.Changes);
        EXPECT_EQ(preview.Notes, c.Notes);
        // Each file of the plan is counted once, under one of the three outcomes.
        EXPECT_EQ(preview.Rewritten + preview.Skipped + preview.Failed,
                  static_cast<int>(c.Plan.size()));
    }
}

} // namespace
} // namespace mevrada

/*
 * Checks the jobs built for splitting, joining, exporting and WAV decoding, mostly by reading the
 * JobStacker fields without running anything. A source is first analysed into an AnalysisFile and
 * its MPEGData; markers, given as frame numbers, divide it into sections, and each section becomes
 * a job with a byte offset and length. Gain, fades and tags are then filled in from the options.
 * Building creates temporary files at once, so tests that never run their jobs remove some of them
 * by hand. The export test alone goes on to run its job and compares the bytes written.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/analyser.h"
#include "analysis/frame_offset.h"
#include "base/ask_user.h"
#include "frame_synth.h"
#include "job_test_support.h"
#include "jobs/gain.h"
#include "jobs/job_runner.h"
#include "wizard/job_building.h"
#include "wizard/join_jobs.h"
#include "wizard/list_jobs.h"
#include "wizard/output_names.h"
#include "wizard/section_jobs.h"
#include "wizard/section_tags.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;

TEST(SplitNames, NumberZerosAndExtension)
{
    // Pre and Post stand around the number. An empty Post gets .mp3 added, while one such as "
    // live.2" already has an ending and is kept as it is.
    struct Case
    {
        std::string Pre, Post;
        bool Zeros;
        int Number, Count;
        std::string Expected;
    };
    // Zeros pad to the width of the count (at least two digits), so the names sort in order.
    const Case cases[] = {
        {"Part ", " - Song.mp3", true, 1, 5, "/out/Part 01 - Song.mp3"},
        {"Part ", " - Song.mp3", false, 1, 5, "/out/Part 1 - Song.mp3"},
        {"Part ", " - Song.mp3", true, 10, 10, "/out/Part 10 - Song.mp3"},
        {"Part ", " - Song.mp3", true, 9, 10, "/out/Part 09 - Song.mp3"},
        {"Part ", " - Song.mp3", true, 1, 100, "/out/Part 001 - Song.mp3"},
        {"Part ", " - Song.mp3", true, 100, 100, "/out/Part 100 - Song.mp3"},
        {"Part ", " - Song.mp3", true, 42, 1000, "/out/Part 0042 - Song.mp3"},
        {"Part ", " - Song.mp3", false, 42, 1000, "/out/Part 42 - Song.mp3"},
        {"Part ", " - Song.mp3", true, 10, 0, "/out/Part 10 - Song.mp3"},
        {"Part ", "", true, 1, 2, "/out/Part 01.mp3"},
        {"Part ", " live.2", true, 1, 2, "/out/Part 01 live.2"},
        {"Track", "", false, 3, 3, "/out/Track3.mp3"},
    };
    for (const Case& c : cases) {
        SplitFileOptions options;
        options.PreText = c.Pre;
        options.PostText = c.Post;
        options.Zeros = c.Zeros;
        EXPECT_EQ(SplitFileName("/out", options, c.Number, c.Count), c.Expected);
        // A trailing slash on the folder must not lead to a double one.
        EXPECT_EQ(SplitFileName("/out/", options, c.Number, c.Count), c.Expected);
    }
    // The overwrite question names the files and their count.
    EXPECT_EQ(OverwriteQuestionFor({"/out/Part 01.mp3", "/out/Part 02.mp3"}),
              "This Will Overwrite Existing Files, Click OK To Continue:\n\n2 files are "
              "replaced in /out:\nPart 01.mp3\nPart 02.mp3");
    // Ten files in ten folders have no common folder to name, so full paths are listed, and the
    // list stops after eight with the rest counted.
    std::vector<std::string> many;
    for (int i = 1; i <= 10; ++i)
        many.push_back("/d" + std::to_string(i) + "/a.wav");
    const std::string asked = OverwriteQuestionFor(many);
    EXPECT_NE(asked.find("10 files are replaced:\n/d1/a.wav\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("/d8/a.wav\nand 2 more"), std::string::npos) << asked;
    SplitFileOptions example;
    example.PreText = "Track";
    example.Zeros = false;
    // The example always shows number 1 and leaves out the extension.
    EXPECT_EQ(ExampleFileName(example), "Track1");
    EXPECT_EQ(FadeSecondsFromText(""), 0);
    EXPECT_EQ(FadeSecondsFromText("12"), 12);
    // Text that is not a number throughout counts as no fade; the leading 1 is not used.
    EXPECT_EQ(FadeSecondsFromText("1a"), 0);
}

// Keeps the analysed file and its data together, because FrameToOffset and the builders need both
// from the same source. A failed analysis marks the test as failed but does not stop it.
struct OpenFile
{
    AnalysisFile File;
    MPEGData Data;
    explicit OpenFile(const fs::path& path)
    {
        EXPECT_EQ(AnalyseFile(File, path.string(), Data), ValidMpegFile);
    }
};

TEST(SplitJobs, OddAndEvenSectionsAreNumberedInOrder)
{
    test::TempDir dir;
    OpenFile open(test::FixturePath("cbr128.mp3"));
    // Six markers bound five sections, 0 to 10 up to 40 to the end, so the odd choice takes three
    // and the even choice two.
    const std::vector<std::int32_t> markers{0, 10, 20, 30, 40, open.Data.FrameCount};
    FixedAnswer yes(true);
    SaveOptions options;
    options.SplitFile.PostText = " - x.mp3";
    for (const auto& [choice, sections] :
         {std::pair{SectionChoice::Odd, std::vector<int>{1, 3, 5}},
          std::pair{SectionChoice::Even, std::vector<int>{2, 4}}}) {
        options.SplitFile.Sections = choice;
        JobList jobs;
        ASSERT_TRUE(
            BuildSplitJobs(jobs, open.File, {open.Data, markers}, dir.Path.string(), options, yes));
        ASSERT_EQ(jobs.size(), sections.size());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            // Numbers count the files saved, not the sections of the source: with the odd choice,
            // section 3 becomes Part 02.
            EXPECT_EQ(fs::path(jobs[i].DestFile).filename(),
                      "Part 0" + std::to_string(i + 1) + " - x.mp3");
            // All the jobs read one open source, so only the last may close it; an earlier close
            // would cut off the sections still to come.
            EXPECT_EQ(jobs[i].CloseSource, i + 1 == jobs.size() ? 1 : 0);
            EXPECT_EQ(jobs[i].TempFile, jobs[0].TempFile);
        }
        // Section 3 runs from marker 20 to marker 30.
        if (choice == SectionChoice::Odd) {
            // The second job in the list, since section 2 was left out. Its length is checked
            // through its end, which must be the offset of marker 30.
            const JobStacker& third = jobs[1];
            EXPECT_EQ(third.AudioOffset, FrameToOffset(open.File, open.Data, 20));
            EXPECT_EQ(third.AudioOffset + third.AudioLength,
                      FrameToOffset(open.File, open.Data, 30));
        }
        // The jobs are not run, so the temporary file they share is still there.
        fs::remove(jobs[0].TempFile);
    }
}

TEST(SplitJobs, RefusedOverwriteEmptiesTheListAndRemovesTheTemporaryFile)
{
    test::TempDir dir;
    OpenFile open(test::FixturePath("cbr128.mp3"));
    SaveOptions options;
    options.SplitFile.PostText = " - x.mp3";
    test::WriteFile(dir.File("Part 02 - x.mp3"), {1});
    test::WriteFile(dir.File("Part 01 - x.mp3"), {}); // empty: replaced without a question
    FixedAnswer no(false);
    JobList jobs;
    const std::vector<std::int32_t> markers{0, 10, open.Data.FrameCount};
    EXPECT_FALSE(
        BuildSplitJobs(jobs, open.File, {open.Data, markers}, dir.Path.string(), options, no));
    EXPECT_TRUE(jobs.empty());
    // The two Part files from above and nothing else, so the temporary file went away with the
    // refusal.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 2);
    fs::remove(dir.File("Part 02 - x.mp3"));
    // The answer is still no, yet the build succeeds: only the empty Part 01 remains, and that
    // needs no question.
    EXPECT_TRUE(
        BuildSplitJobs(jobs, open.File, {open.Data, markers}, dir.Path.string(), options, no));
    EXPECT_EQ(jobs.size(), 2u);
}

TEST(SectionJobs, LeadingAndTrailingSectionsAndEmptyOnes)
{
    OpenFile open(test::FixturePath("cbr128.mp3"));
    const std::int32_t t = open.Data.FrameCount;
    JobList jobs;
    const std::vector<std::int32_t> markers{20, 40}; // leading 0..20, 20..40, trailing 40..t
    // The first marker is not 0 and the last is not the end, so two markers give three sections.
    // Markers at both ends would add none.
    ASSERT_EQ(SectionCount(markers, t), 3);
    for (int s = 1; s <= 3; ++s)
        EXPECT_TRUE(AddSectionJob(jobs, open.File, open.Data, markers, "t", "d", s, {}, {}));
    EXPECT_EQ(jobs[0].AudioOffset, open.Data.AudioStart);
    // Each section starts at the byte where the one before it ends, so joined together they give
    // back all the audio without a gap or an overlap.
    EXPECT_EQ(jobs[0].AudioOffset + jobs[0].AudioLength, jobs[1].AudioOffset);
    EXPECT_EQ(jobs[1].AudioOffset + jobs[1].AudioLength, jobs[2].AudioOffset);
    EXPECT_EQ(jobs[2].AudioOffset + jobs[2].AudioLength, open.Data.AudioEnd);
    // Section 4 is past the last one, and section 1 of the markers 0, 0, t runs from 0 to 0. Both
    // return false and add no job.
    EXPECT_FALSE(AddSectionJob(jobs, open.File, open.Data, markers, "t", "d", 4, {}, {}));
    EXPECT_FALSE(AddSectionJob(jobs, open.File, open.Data, {0, 0, t}, "t", "d", 1, {}, {}));
    EXPECT_EQ(jobs.size(), 3u);
}

// A seek table's estimate need not fall on a frame start; the cut must.
TEST(SectionJobs, VbrCutsLieOnFrameStarts)
{
    OpenFile open(test::FixturePath("vbr_xing.mp3"));
    ASSERT_EQ(open.Data.XingTocValid, 1);
    const auto bytes = test::ReadFile(test::FixturePath("vbr_xing.mp3"));
    // Frame starts found independently of the seek table: from the first frame on, the length read
    // from each header leads to the next. The loop needs four bytes at each stop, the size of a
    // header.
    std::vector<std::int64_t> starts;
    for (std::size_t at = static_cast<std::size_t>(open.Data.AudioStart); at + 4 <= bytes.size();) {
        starts.push_back(static_cast<std::int64_t>(at));
        at += static_cast<std::size_t>(test::FrameLength(*test::SpecFromHeader(&bytes[at])));
    }
    for (std::int32_t frame = 1; frame < open.Data.FrameCount; frame += 7) {
        const std::int64_t offset = FrameToOffset(open.File, open.Data, frame);
        EXPECT_NE(std::find(starts.begin(), starts.end(), offset), starts.end()) << frame;
    }
}

TEST(SectionJobs, GainAndFadeFields)
{
    MPEGData data;
    // These are the raw header codes: version 3 with layer 1 is MPEG 1 Layer III, version 2 is
    // MPEG 2, and layer 2 is Layer II.
    data.VersionCode = 3;
    data.LayerCode = 1;
    struct Case
    {
        Normalisation Mode;
        int Slider;
        int Average;
        int Normalise, Change, Measure;
    };
    // In Fixed mode the slider rests at 8 and the change is the distance from it: 16 gives 8, and
    // 8 gives no gain work. In Automatic mode an average of 0 means that no average is known, so
    // the job is told to measure it first.
    const Case cases[] = {
        {Normalisation::Automatic, 8, 170, 1, 2, 0}, {Normalisation::Automatic, 8, 175, 1, 1, 0},
        {Normalisation::Automatic, 8, 177, 0, 0, 0}, {Normalisation::Automatic, 8, 150, 1, 2, 0},
        {Normalisation::Automatic, 8, 0, 1, 2, 1},   {Normalisation::Fixed, 16, 0, 1, 8, 0},
        {Normalisation::Fixed, 8, 0, 0, 0, 0},       {Normalisation::None, 3, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        JobStacker job;
        job.AudioLength = 5000;
        data.AverageGain = static_cast<std::uint8_t>(c.Average);
        SectionVolumeOptions volume;
        volume.Mode = c.Mode;
        volume.SliderPosition = c.Slider;
        TakeSectionGain(job, data, 1000, volume);
        EXPECT_EQ(job.Normalise, c.Normalise) << c.Average;
        // The other gain fields count only when Normalise is set, so they are not compared for the
        // remaining cases.
        if (c.Normalise) {
            EXPECT_EQ(job.GainChange, c.Change) << c.Average;
            EXPECT_EQ(job.MeasureGain, c.Measure);
            EXPECT_EQ(job.GainSpan, 5000);
        }
    }
    JobStacker job;
    SectionVolumeOptions fades;
    // 999 s would be some 38000 frames, so the fade is limited to the 1000 frames of the section.
    fades.FadeIn = {true, 999};
    TakeSectionGain(job, data, 1000, fades);
    EXPECT_EQ(job.FadeInFrames, 1000);
    EXPECT_EQ(job.Fade, 1);
    fades.FadeOut = {true, 999};
    TakeSectionGain(job, data, 1000, fades);
    // Each fade alone would fill the section, so together they ask for 2000 frames out of 1000,
    // and the job gets no fade at all.
    EXPECT_EQ(job.Fade, 0);
    fades = {};
    fades.FadeOut = {true, 5};
    TakeSectionGain(job, data, 1000, fades);
    // 5 s at 44100 Hz: 500 / 2.6122 = 191.4 frames.
    EXPECT_EQ(job.FadeOutFrames, 191);
    EXPECT_EQ(job.FadeOutStart, 1000 - 191);
    // The same job had a fade-in from the earlier calls; the field must be cleared and not carried
    // over.
    EXPECT_EQ(job.FadeInFrames, 0);
    data.SampleRateIndex = 2; // 32000 Hz: 3.6 hundredths a frame, 138.9 frames
    TakeSectionGain(job, data, 1000, fades);
    // Cut to whole frames, not rounded: 138.9 becomes 138.
    EXPECT_EQ(job.FadeOutFrames, 138);
    data.SampleRateIndex = 0;
    fades.Mode = Normalisation::Fixed;
    fades.SliderPosition = 12;
    data.VersionCode = 2; // MPEG 2 Layer III carries global_gain too
    JobStacker mpeg2;
    TakeSectionGain(mpeg2, data, 1000, fades);
    EXPECT_EQ(mpeg2.Normalise, 1);
    EXPECT_EQ(mpeg2.GainChange, 4);
    data.VersionCode = 3;
    data.LayerCode = 2; // no gain work on Layer II
    JobStacker other;
    TakeSectionGain(other, data, 1000, fades);
    EXPECT_EQ(other.Normalise, 0);
    EXPECT_EQ(other.Fade, 0);
}

TEST(SectionJobs, TagV1FromTheSourceOrTheOptions)
{
    OpenFile open(test::FixturePath("tagged.mp3"));
    SectionTagOptions tags;
    JobStacker job;
    // No option is ticked, so title and genre come from the tag of the source, where 8 is Jazz.
    TakeSectionTagV1(job, open.Data, tags);
    EXPECT_EQ(job.WriteTagV1, 1);
    EXPECT_EQ(job.Title, "Fixture Title");
    EXPECT_EQ(job.Genre, 8);
    tags.SetTitle = tags.SetGenre = true;
    // GenreItem is a position in a list that starts with an empty entry, so it is one more than
    // the ID3 number: item 1 is written as genre 0.
    tags.GenreItem = 1; // "Blues", the entry after the empty one
    TakeSectionTagV1(job, open.Data, tags);
    EXPECT_EQ(job.Title, "") << "a ticked field with nothing typed is emptied, never a placeholder";
    tags.Title = "Typed";
    TakeSectionTagV1(job, open.Data, tags);
    EXPECT_EQ(job.Title, "Typed");
    EXPECT_EQ(job.Genre, 0);
    tags.GenreItem = 0;
    TakeSectionTagV1(job, open.Data, tags);
    // The empty entry is stored as 255, the ID3 v1 value for no genre. Genre 0 would mean Blues.
    EXPECT_EQ(job.Genre, 255);
    OpenFile untagged(test::FixturePath("cbr128.mp3"));
    JobStacker none;
    // Title and genre are still ticked, but a source without an ID3 v1 tag gets none in its
    // sections.
    TakeSectionTagV1(none, untagged.Data, tags);
    EXPECT_EQ(none.WriteTagV1, 0);
}

TEST(JoinJobs, PerFileAndFinalJobs)
{
    test::TempDir dir;
    std::vector<MPEGData> files(3);
    // The files are not on disk; joining is planned from the analysed data alone. Each has 1000
    // bytes of audio in 100 frames.
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].FileName = "/in/" + std::to_string(i) + ".mp3";
        files[i].VersionCode = 3;
        files[i].LayerCode = 1;
        files[i].BitrateText = "128";
        files[i].AudioStart = 10;
        files[i].AudioEnd = 1010;
        files[i].FrameCount = 100;
    }
    SaveOptions options;
    options.JoinNorm.AutoNormalise = true;
    options.JoinNorm.FadeIn = {true, 1};
    options.JoinNorm.FadeTarget = JoinFade::Each;
    options.JoinTag.Title = "Joined";
    options.JoinTag.GenreItem = 1;
    const std::string out = dir.File("joined.mp3").string();
    JobList jobs;
    BuildJoinJobs(jobs, files, out, options);
    // One job for each source and a last one that copies no audio but finishes and closes the
    // output.
    ASSERT_EQ(jobs.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        const JobStacker& job = jobs[i];
        EXPECT_EQ(job.SourceFile, files[i].FileName);
        EXPECT_EQ(job.CopyAudio, 1);
        EXPECT_EQ(job.CloseSource, 1);
        // The output stays open between the sources because the next job goes on writing to it.
        EXPECT_EQ(job.CloseOutput, 0);
        EXPECT_EQ(job.AudioOffset, 10);
        EXPECT_EQ(job.AudioLength, 1000);
        EXPECT_EQ(job.Normalise, 1);
        EXPECT_EQ(job.MeasureGain, 1);
        // With MeasureGain set, GainChange holds the level to reach and not a step to add, since
        // the step is known only after measuring.
        EXPECT_EQ(job.GainChange, TargetGain);
        // 1 s at 44100 Hz is 100 / 2.6122 = 38.3 frames, cut to 38.
        EXPECT_EQ(job.FadeInFrames, 38);
        EXPECT_EQ(job.Fade, 1);
        EXPECT_EQ(job.VbrHeader, 0);
    }
    const JobStacker& last = jobs.back();
    EXPECT_EQ(last.SourceFile, files[0].FileName);
    EXPECT_EQ(last.CopyAudio, 0);
    EXPECT_EQ(last.Fade, 0);
    EXPECT_EQ(last.FinishOutput, 1);
    EXPECT_EQ(last.CloseOutput, 1);
    EXPECT_EQ(last.WriteTagV1, 1);
    EXPECT_EQ(last.Title, "Joined");
    EXPECT_EQ(last.Genre, 0);

    options.JoinNorm.FadeTarget = JoinFade::Final;
    options.JoinNorm.FadeOut = {true, 999};
    options.JoinNorm.FadeIn = {};
    BuildJoinJobs(jobs, files, out, options);
    // This was 1 after the first build, so a build replaces the contents of the list and does not
    // add to them.
    EXPECT_EQ(jobs[0].Fade, 0);
    EXPECT_EQ(jobs.back().Fade, 1);
    // The final fade covers the joined file, so 999 s is limited to its three times 100 frames.
    EXPECT_EQ(jobs.back().FadeOutFrames, 300);
    EXPECT_EQ(jobs.back().GainSpan, -1);
    EXPECT_EQ(jobs.back().MeasureGain, 1);

    // MPEG 2 Layer III files are faded as well; Layer II files get no gain work.
    for (MPEGData& data : files)
        data.VersionCode = 2;
    BuildJoinJobs(jobs, files, out, options);
    EXPECT_EQ(jobs.back().Fade, 1);
    for (MPEGData& data : files)
        data.LayerCode = 2;
    BuildJoinJobs(jobs, files, out, options);
    for (const JobStacker& job : jobs)
        EXPECT_EQ(job.Normalise + job.Fade, 0);
    for (MPEGData& data : files)
        data.LayerCode = 1;
    EXPECT_TRUE(SameVersionAndLayer(files));
    files[1].LayerCode = 2;
    EXPECT_FALSE(SameVersionAndLayer(files));
    fs::remove(jobs[0].TempFile);
}

TEST(WavJobs, WavFileNames)
{
    // Only a dot inside the file name marks an extension, and only the last one: the dot in the
    // folder mu.sic is ignored, a.b.mp2 keeps a.b, and the leading dot of .hidden belongs to the
    // name.
    const std::pair<const char*, const char*> cases[] = {
        {"/music/song.mp3", "/music/song.wav"}, {"/music/SONG.MP3", "/music/SONG.wav"},
        {"/music/a.b.mp2", "/music/a.b.wav"},   {"/music/noext", "/music/noext.wav"},
        {"/mu.sic/noext", "/mu.sic/noext.wav"}, {"/music/.hidden", "/music/.hidden.wav"},
        {"relative.mp3", "relative.wav"},
    };
    for (const auto& [source, wav] : cases)
        EXPECT_EQ(WavFileName(source), wav) << source;
}

TEST(WavJobs, OneJobPerFileWithItsOwnTemporaryFileInTheDestinationFolder)
{
    test::TempDir dir;
    fs::create_directories(dir.File("a"));
    fs::create_directories(dir.File("b"));
    fs::create_directories(dir.File("out"));
    const std::vector<std::string> sources{dir.File("a/one.mp3").string(),
                                           dir.File("b/two.mp3").string()};
    struct Case
    {
        WavPlacement Placement;
        std::string Dest1, Dest2;
    } cases[] = {
        {WavPlacement::OneDirectory, dir.File("out/one.wav").string(),
         dir.File("out/two.wav").string()},
        {WavPlacement::BesideEachMp3, dir.File("a/one.wav").string(),
         dir.File("b/two.wav").string()},
    };
    for (const Case& c : cases) {
        JobList jobs;
        // The folder is passed for both placements, but with BesideEachMp3 it has no effect and
        // the files go to a and b.
        BuildWavJobs(jobs, sources, dir.File("out").string(), c.Placement);
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(jobs[0].DestFile, c.Dest1);
        EXPECT_EQ(jobs[1].DestFile, c.Dest2);
        EXPECT_NE(jobs[0].TempFile, jobs[1].TempFile);
        for (std::size_t i = 0; i < 2; ++i) {
            const JobStacker& job = jobs[i];
            EXPECT_EQ(job.SourceFile, sources[i]);
            // The temporary file is made in the folder of its own destination, so with two folders
            // there is one in each.
            EXPECT_EQ(fs::path(job.TempFile).parent_path(), fs::path(job.DestFile).parent_path());
            EXPECT_EQ(fs::path(job.TempFile).filename().string().substr(0, 3), "wav");
            EXPECT_TRUE(fs::exists(job.TempFile));
            // Building creates the files and leaves them empty, which reserves the names until the
            // run writes the audio.
            EXPECT_EQ(fs::file_size(job.TempFile), 0u);
            EXPECT_EQ(job.WavJob, 1);
            EXPECT_EQ(job.FinishOutput, 1);
            // The flags that belong to MP3 output must all be 0, and adding them checks the four
            // at once.
            EXPECT_EQ(job.CopyAudio + job.CloseSource + job.CloseOutput + job.WriteTagV1, 0);
        }
    }
}

TEST(ExportJobs, ExportOverItsOwnSourceReplacesItWithTheSection)
{
    test::TempDir dir;
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("song.mp3"));
    OpenFile open(dir.File("song.mp3"));
    const std::vector<std::int32_t> markers{0, 30, open.Data.FrameCount};
    JobList jobs;
    BuildExportJobs(jobs, open.File, {open.Data, markers}, 1, dir.File("other.mp3").string(), {});
    ASSERT_EQ(jobs.size(), 1u);
    AllowExportOverSource(jobs);
    EXPECT_EQ(jobs[0].ReplacesSource, 0) << "another file is no source";
    ::unlink(jobs[0].TempFile.c_str());
    BuildExportJobs(jobs, open.File, {open.Data, markers}, 1, dir.File("song.mp3").string(), {});
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].ReplacesSource, 0) << "refused unless the user agreed";
    AllowExportOverSource(jobs);
    EXPECT_EQ(jobs[0].ReplacesSource, 1);
    // Read before the run, because the job replaces this very file and nothing would be left to
    // compare with.
    const auto original = test::ReadFile(dir.File("song.mp3"));
    test::ScriptedReport report;
    const RunResult result = RunJobs(jobs, report);
    ASSERT_EQ(result.Outcome, RunOutcome::Finished) << result.Message;
    // The file now holds exactly the frames of the first section, copied as they were.
    const auto written = test::ReadFile(dir.File("song.mp3"));
    ASSERT_EQ(written.size(), static_cast<std::size_t>(jobs[0].AudioLength));
    EXPECT_TRUE(std::equal(written.begin(), written.end(), original.begin() + jobs[0].AudioOffset));
    // Only song.mp3 is left. The temporary file of the first build was unlinked above because that
    // job never ran; the second one must be gone through the run itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 1);
}

} // namespace
} // namespace mevrada

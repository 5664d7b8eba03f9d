/*
 * Checks the step that turns a save request into jobs, where the outcome is ready, refused or
 * declined; no job is run here. Each test reads two results together, the returned SaveJobs and
 * the JobList that was passed in. A build that stops is expected to leave the list empty and no
 * temporary file in the folder. RecordedAnswer plays the user with a fixed reply and keeps the
 * texts, so a test can also tell whether a question was put at all and which files it named.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "frame_synth.h"
#include "wizard/build_save_jobs.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;

// Answers every question with `Answer` and keeps the questions asked.
class RecordedAnswer final : public AskUser
{
public:
    explicit RecordedAnswer(bool answer) : Answer(answer) {}
    bool Confirm(const std::string& text) override
    {
        Asked.push_back(text);
        return Answer;
    }
    bool Answer;
    std::vector<std::string> Asked;
};

TEST(WavSave, TwoSourcesOfOneNameAreRefusedBeforeOneDecodesOverTheOther)
{
    test::TempDir dir;
    for (const char* folder : {"a", "b", "out"})
        fs::create_directories(dir.File(folder));
    // Neither source is written to disk, so the refusal rests on the names alone: a/song.mp3 and
    // b/song.mp3 would both become out/song.wav.
    const std::vector<std::string> sources{dir.File("a/song.mp3").string(),
                                           dir.File("b/song.mp3").string()};
    RecordedAnswer yes(true);
    JobList jobs;
    const SaveJobs into =
        BuildWavSave(jobs, sources, dir.File("out").string(), WavPlacement::OneDirectory, yes);
    EXPECT_EQ(into.Outcome, SaveBuild::Refused);
    EXPECT_EQ(into.Message, "two files would become this WAV file");
    EXPECT_EQ(into.File, dir.File("out/song.wav").string());
    EXPECT_TRUE(jobs.empty());
    EXPECT_TRUE(test::TempFilesIn(dir.File("out")).empty());
    // The reply would have been yes, so the empty list of questions shows that a name clash is
    // refused outright and cannot be confirmed away.
    EXPECT_TRUE(yes.Asked.empty());

    // Beside each MP3 they are two files; a template giving both one name is refused too.
    const SaveJobs beside = BuildWavSave(jobs, sources, "", WavPlacement::BesideEachMp3, yes);
    ASSERT_EQ(beside.Outcome, SaveBuild::Ready);
    ASSERT_EQ(beside.Planned.size(), 2u);
    EXPECT_EQ(beside.Planned[1].File, dir.File("b/song.wav").string());
    const std::vector<NameFields> names{{1, 2, "Intro", "", "", "song", 0},
                                        {2, 2, "Intro", "", "", "song", 0}};
    // With {title} alone both files come out as Intro.wav in the one folder; the {n} added below
    // tells them apart.
    EXPECT_EQ(BuildWavSave(jobs, sources, dir.File("out").string(), WavPlacement::OneDirectory, yes,
                           "{title}", names)
                  .Outcome,
              SaveBuild::Refused);
    const SaveJobs numbered = BuildWavSave(jobs, sources, dir.File("out").string(),
                                           WavPlacement::OneDirectory, yes, "{n} {title}", names);
    ASSERT_EQ(numbered.Outcome, SaveBuild::Ready);
    EXPECT_EQ(jobs[0].DestFile, dir.File("out/1 Intro.wav").string());
    EXPECT_EQ(numbered.Planned[1].File, dir.File("out/2 Intro.wav").string());
}

TEST(WavSave, ExistingWavFilesAreReplacedOnlyWhenTheQuestionIsAnsweredOk)
{
    test::TempDir dir;
    const std::vector<std::string> sources{dir.File("one.mp3").string(),
                                           dir.File("two.mp3").string()};
    test::WriteFile(dir.File("two.wav"), {1, 2, 3});
    test::WriteFile(dir.File("one.wav"), {}); // empty: replaced without a question
    // Both passes share the same two WAV files. Building jobs must leave two.wav as it is, or the
    // second pass would have nothing to ask about.
    for (const bool answer : {false, true}) {
        RecordedAnswer ask(answer);
        JobList jobs;
        const SaveJobs built = BuildWavSave(jobs, sources, "", WavPlacement::BesideEachMp3, ask);
        ASSERT_EQ(ask.Asked.size(), 1u);
        EXPECT_NE(ask.Asked[0].find("two.wav"), std::string::npos) << ask.Asked[0];
        EXPECT_EQ(ask.Asked[0].find("one.wav"), std::string::npos) << ask.Asked[0];
        if (answer) {
            EXPECT_EQ(built.Outcome, SaveBuild::Ready);
            EXPECT_EQ(jobs.size(), 2u);
        } else {
            EXPECT_EQ(built.Outcome, SaveBuild::Declined);
            EXPECT_EQ(built.File, dir.File("two.wav").string());
            EXPECT_TRUE(jobs.empty());
            EXPECT_TRUE(test::TempFilesIn(dir.Path).empty());
        }
    }
}

TEST(JoinSave, FilesOfTwoSampleRatesAreRefusedWithNothingMade)
{
    test::TempDir dir;
    std::vector<MPEGData> files(2);
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].FileName = dir.File(std::to_string(i) + ".mp3").string();
        files[i].VersionCode = 3;
        files[i].LayerCode = 1;
        files[i].BitrateText = "128";
        files[i].FrameCount = 10;
    }
    files[1].SampleRateIndex = 1; // 48000 Hz after 44100 Hz
    JobList jobs;
    const SaveJobs built = BuildJoinSave(jobs, files, dir.File("joined.mp3").string(), {});
    EXPECT_EQ(built.Outcome, SaveBuild::Refused);
    // rfind with position 0 matches only at the start, so the message has to open with the second
    // file's name and format, whatever follows.
    EXPECT_EQ(built.Message.rfind(files[1].FileName + ": 48000 Hz stereo", 0), 0u) << built.Message;
    EXPECT_TRUE(jobs.empty());
    EXPECT_TRUE(test::TempFilesIn(dir.Path).empty());
}

} // namespace
} // namespace mevrada

#pragma once
// Loudness normalisation of whole files in place: each file measured as a listener hears it
// (jobs/loudness_measure.h), the global_gain steps planned for the file or for its album
// (analysis/level/loudness.h), every Layer III frame moved by them through the checked replace
// of jobs/gain_rewrite.h, what the steps leave to a player written as ReplayGain 2.0 tags and
// the steps that undo the change as mp3gain's APEv2 record. The gain command, Batch Mode's
// loudness normalisation and the outputs of split, export and join share it.

#include <optional>
#include <string>
#include <vector>

#include "analysis/level/loudness.h"
#include "jobs/job_list.h"
#include "jobs/job_runner.h"

namespace mevrada {

struct LoudnessChangeRequest
{
    std::vector<std::string> Files;
    // Per file: the album it belongs to (its files get the album's steps), numbered from 0;
    // empty, or -1 for a file, for a track of its own.
    std::vector<int> Album;
    // A name for each album in the messages (its folder); "" gives "the album".
    std::vector<std::string> AlbumNames;
    double Target = ReplayGainTargetLufs;
    double MaxPeak = DefaultMaxPeakDb;
    int Workers = 1;
    bool DryRun = false; // measure and plan only
};

// One file of a run: planned (and changed unless a dry run) when Error is empty.
struct LoudnessGainFile
{
    std::string File;
    int Album = -1;
    std::string Error; // why the file was left as it is
    // Left as it is because no gain change applies to it (no Layer III frames, or silent or
    // too short to have a loudness), not because it could not be read or written.
    bool NothingToChange = false;
    bool NotReached = false; // left as it is because the run was cancelled before it
    Loudness Value;
    GainPlan Plan;
    double TrackResidualDb = 0; // the track's own ReplayGain gain after the steps
};

// One album of a run, with the plan every file of it gets (none when it has no loudness).
struct LoudnessGainAlbum
{
    std::string Name;
    Loudness Value;
    std::optional<GainPlan> Plan;
};

// What a run says while it goes, in order: a file left as it is ("FILE: reason; left as it
// is"), an album without loudness ("NAME has no loudness to change"), a plan that had to be
// limited ("FILE: +2 steps (+3.0 dB) instead of +4 steps (+6.0 dB), lowered so that ...").
struct LoudnessGainMessage
{
    enum class Kind
    {
        Failure,
        Album,
        Note,
    };
    Kind What = Kind::Failure;
    std::string Text;
    std::string File;   // for a failure: the file
    std::string Reason; // for a failure: the reason, without the file's name
};

struct LoudnessGainRun
{
    bool Cancelled = false; // the measuring was cancelled: no file was changed
    // Cancelled while the files were being changed: the files before the cancel are changed
    // (each one whole), the others are left as they are with the reason "cancelled".
    bool StoppedChanging = false;
    std::vector<LoudnessGainFile> Files;   // in the order given
    std::vector<LoudnessGainAlbum> Albums; // by number
    std::vector<LoudnessGainMessage> Messages;

    bool AllDone() const;
};

// Measures, plans and (unless a dry run) changes the files. report shows the measuring, then
// each file's change (JobStarted, the step "Changing the Gain...", the position); a pause holds
// between two files, and a cancel there leaves the files not yet changed as they are.
LoudnessGainRun ChangeLoudness(const LoudnessChangeRequest& request, JobReport& report);

// "+3 steps (+4.5 dB)".
std::string GainStepsText(int steps);

// The outputs a job run finished under their final names that a loudness normalisation of the
// list (jobs.Loudness) changes: the MPEG outputs of the first jobsFinished jobs, in order.
std::vector<std::string> OutputsToNormalise(const JobList& jobs, int jobsFinished);

// The loudness normalisation the list asks for (jobs.Loudness) of the outputs of a run whose
// first jobsFinished jobs finished: each output a track of its own, or all of them one album.
// Call it after the run; with jobs.Loudness.On false it does nothing.
LoudnessGainRun NormaliseOutputs(const JobList& jobs, int jobsFinished, int workers,
                                 JobReport& report);

} // namespace mevrada

/*
 * Brings the loudness of MP3 files to a target by moving their gain in whole steps, each file by
 * its own plan or a whole album by one shared plan. The work goes in passes: leftovers of a killed
 * run are swept, every file is measured and its gain range read, albums are planned, and only then
 * is each file rewritten. The lists of measurements, results and gain sources share one index, and
 * a file without a gain source is out of the later passes. A file that fails keeps its reason and
 * the others go on. The outputs of a finished job run enter through the same path.
 */
#include "jobs/loudness_gain.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "base/file_error.h"
#include "base/file_names.h"
#include "base/files.h"
#include "base/process_messages.h"
#include "jobs/gain_rewrite.h"
#include "jobs/loudness_measure.h"

namespace mevrada {
namespace {

// The end of the note "... steps instead of ...", so it is asked for only when a limit applied;
// None gives an empty text.
const char* LimitText(GainLimit limit)
{
    switch (limit) {
    case GainLimit::Peak:
        return "lowered so that the true peak stays at or below the maximum";
    case GainLimit::Range:
        return "held so that every global_gain stays within 0..255";
    case GainLimit::None:
        break;
    }
    return "";
}

// The reason of an error about `file` without the file's name in front of it.
std::string ReasonFor(const std::string& file, const std::string& message)
{
    // "a.mp3: locked" becomes "locked", the 2 being the colon and the space. Fail puts the name in
    // front again, so without this it would show twice.
    return message.starts_with(file + ": ") ? message.substr(file.size() + 2) : message;
}

// Only records the failure: the error on the file makes AllDone false, and the message carries the
// reason both with and without the file name. The caller must skip the file itself.
void Fail(LoudnessGainRun& run, LoudnessGainFile& file, const std::string& reason)
{
    file.Error = reason;
    const std::string said = reason + "; left as it is";
    run.Messages.push_back(
        {LoudnessGainMessage::Kind::Failure, file.File + ": " + said, file.File, said});
}

} // namespace

// A file held back by a limit still counts as done, since that leaves a note and no error. A run
// without files is done too, unless it was cancelled.
bool LoudnessGainRun::AllDone() const
{
    return !Cancelled && !StoppedChanging &&
           std::none_of(Files.begin(), Files.end(),
                        [](const LoudnessGainFile& f) { return !f.Error.empty(); });
}

// The sign is always printed: 2 steps give "+2 steps (+3.0 dB)" and 0 steps "+0 steps (+0.0 dB)".
std::string GainStepsText(int steps)
{
    char text[48];
    std::snprintf(text, sizeof text, "%+d steps (%+.1f dB)", steps, steps * ExactGainStepDb);
    return text;
}

LoudnessGainRun ChangeLoudness(const LoudnessChangeRequest& request, JobReport& report)
{
    const double target = request.Target;
    const double maxPeak = request.MaxPeak;
    const auto albumOf = [&](std::size_t i) {
        // A file past the end of the album list has no album, so an empty list plans every file
        // alone.
        return i < request.Album.size() ? request.Album[i] : -1;
    };
    LoudnessGainRun run;
    // What a run killed earlier left beside the files goes first: a change in place that it did
    // not finish gets its old bytes back before any file is measured.
    {
        TempFileSweep sweep;
        for (const std::string& path : request.Files)
            sweep.Sweep(FolderOf(path));
        for (const std::string& removed : sweep.Removed())
            run.Messages.push_back(
                {LoudnessGainMessage::Kind::Note,
                 "removed " + removed + ", left by a run that ended before it finished", removed,
                 ""});
    }
    std::vector<FileLoudness> measured;
    for (const std::string& path : request.Files)
        measured.push_back({path, {}, {}, {}});
    LoudnessThreading threading;
    threading.Workers = request.Workers;
    if (!MeasureLoudness(measured, threading, report)) {
        // Nothing has been changed yet. The result has no file entries, only the notes of the
        // sweep.
        run.Cancelled = true;
        return run;
    }
    for (std::size_t i = 0; i < measured.size(); ++i) {
        LoudnessGainFile file;
        file.File = measured[i].File;
        file.Album = albumOf(i);
        file.Value = measured[i].Value;
        run.Files.push_back(std::move(file));
    }
    // Every file read before any changes: an album's steps must suit all of its files.
    std::vector<std::optional<GainSource>> sources(measured.size());
    for (std::size_t i = 0; i < measured.size(); ++i) {
        LoudnessGainFile& file = run.Files[i];
        if (!measured[i].Error.empty()) {
            Fail(run, file, measured[i].Error);
            continue;
        }
        try {
            GainSource source = ReadGainSource(file.File);
            // Set before the two throws below, so that a file with nothing to change can be told
            // from one that failed to be read, though both end with an error.
            file.NothingToChange = source.Range.Empty() || !file.Value.Lufs;
            if (source.Range.Empty())
                throw FileError(file.File + ": no Layer III frames, so no gain to change");
            if (!file.Value.Lufs)
                throw FileError(file.File +
                                ": silent or shorter than 0.4 s: no loudness to change");
            // Only what planning needs is kept; the bytes are read again for the change, one
            // file at a time.
            source.Bytes = {};
            // From here on a filled entry promises a gain range that is not empty and a loudness
            // value; the later passes read both without asking again.
            sources[i] = std::move(source);
        } catch (const FileError& error) {
            Fail(run, file, ReasonFor(file.File, error.what()));
            measured[i].Meters.clear();
        }
    }
    // Each album's loudness and peak, of its files that can be changed, and its one plan.
    int albums = 0;
    // The highest album number plus one: 0, 2 and -1 make three albums, of which number 1 stays
    // without files and without a plan.
    for (std::size_t i = 0; i < measured.size(); ++i)
        albums = std::max(albums, albumOf(i) + 1);
    run.Albums.resize(static_cast<std::size_t>(albums));
    for (int a = 0; a < albums; ++a) {
        LoudnessGainAlbum& album = run.Albums[static_cast<std::size_t>(a)];
        if (static_cast<std::size_t>(a) < request.AlbumNames.size())
            album.Name = request.AlbumNames[static_cast<std::size_t>(a)];
        std::vector<const LoudnessMeter*> meters;
        // Starting from the far ends lets the first file set both. Files with ranges 120..180 and
        // 100..170 give 100..180, the range that the shared steps must keep within 0..255.
        int low = 255;
        int high = 0;
        for (std::size_t i = 0; i < measured.size(); ++i) {
            if (albumOf(i) != a || !sources[i])
                continue;
            for (const LoudnessMeter& meter : measured[i].Meters)
                meters.push_back(&meter);
            low = std::min(low, sources[i]->Range.Min);
            high = std::max(high, sources[i]->Range.Max);
        }
        if (meters.empty())
            continue;
        // The album's value is taken from all its meters together, not from an average of the
        // files' values. The pointers lead into the measured list, which must not grow while they
        // are in use.
        album.Value = MeasureTogether(meters);
        if (!album.Value.Lufs) {
            run.Messages.push_back({LoudnessGainMessage::Kind::Album,
                                    (album.Name.empty() ? std::string("the album") : album.Name) +
                                        " has no loudness to change",
                                    {},
                                    {}});
            continue;
        }
        // One step count for the whole album keeps the differences in level between its tracks.
        album.Plan = PlanGain(*album.Value.Lufs, album.Value.TruePeak, target, maxPeak, low, high);
    }

    const int count = static_cast<int>(measured.size());
    int notChanged = 0; // after a cancel
    for (std::size_t i = 0; i < measured.size(); ++i) {
        if (!sources[i])
            continue;
        LoudnessGainFile& file = run.Files[i];
        if (!request.DryRun) {
            // Between two files: each change is whole (under its journal), so a pause holds
            // here and a cancel leaves the rest as they are.
            report.JobStarted(static_cast<int>(i), count, FileNamePart(file.File));
            report.StepStarted("Changing the Gain...");
            report.SetPosition(static_cast<int>(i * 100 / measured.size()));
            ProcessMessagesNow();
            // Once stopped, the remaining files no longer wait on a pause. They are marked
            // directly and not through Fail, so that one note with their number replaces a message
            // for each.
            if (run.StoppedChanging || !WaitWhilePaused(report)) {
                run.StoppedChanging = true;
                file.Error = "cancelled";
                file.NotReached = true;
                ++notChanged;
                continue;
            }
        }
        const GainSource& planned = *sources[i];
        const int album = file.Album;
        if (album >= 0 && !run.Albums[static_cast<std::size_t>(album)].Plan) {
            Fail(run, file, "its album has no loudness");
            continue;
        }
        const GainPlan plan = album >= 0 ? *run.Albums[static_cast<std::size_t>(album)].Plan
                                         : PlanGain(*file.Value.Lufs, file.Value.TruePeak, target,
                                                    maxPeak, planned.Range.Min, planned.Range.Max);
        // The track's own figures after the change, also in album mode.
        const double trackResidual = target - *file.Value.Lufs - plan.Steps * ExactGainStepDb;
        if (!request.DryRun) {
            try {
                // Read again, and only if it is still the file that was measured.
                GainSource source = ReadGainSource(file.File);
                // The steps were chosen for the measured range; on another range they could take a
                // gain outside 0..255.
                if (source.Data.FileSize != planned.Data.FileSize ||
                    source.Range.Min != planned.Range.Min || source.Range.Max != planned.Range.Max)
                    throw FileError(file.File + ": it changed since it was measured");
                // A change on top of an earlier one (this program's or mp3gain's) keeps one
                // record of both.
                const std::optional<GainUndo> earlier = ReadGainUndo(source.Bytes);
                // The undo is the opposite of the change and adds to an earlier one: with +3 still
                // to undo, raising by 2 steps leaves -2 + 3 = +1. The wrap mark can only come from
                // the earlier record, as this change does not wrap.
                GainUndo undo{-plan.Steps, -plan.Steps, false};
                if (earlier) {
                    undo.Left += earlier->Left;
                    undo.Right += earlier->Right;
                    undo.Wrapped = earlier->Wrapped;
                }
                // The tag is built in a callback because it records the lowest and highest gain
                // after the change.
                RewriteGainInPlace(
                    source, {plan.Steps, plan.Steps, false}, [&](const GainRange& after) {
                        GainTagEdit edit;
                        // What whole steps could not reach: for a target of -18, a track at -21.4
                        // and 2 steps (3.01 dB), 0.39 dB is left.
                        edit.ReplayGain.TrackGainDb = trackResidual;
                        // The peak is a linear factor, so it is multiplied: 2 steps turn 0.5 into
                        // about 0.707.
                        edit.ReplayGain.TrackPeak = file.Value.TruePeak * StepFactor(plan.Steps);
                        if (album >= 0) {
                            edit.ReplayGain.AlbumGainDb = plan.ResidualDb;
                            edit.ReplayGain.AlbumPeak = plan.PeakAfter;
                        }
                        edit.Undo = undo;
                        edit.MinMax = std::pair(after.Min, after.Max);
                        return edit;
                    });
                // The frames scaled by 2^(steps/4): the loudness moves by the steps' decibels.
                Loudness after = file.Value;
                *after.Lufs += plan.Steps * ExactGainStepDb;
                after.TruePeak *= StepFactor(plan.Steps);
                // These figures are calculated, not measured again, and are stored only after the
                // rewrite has succeeded.
                RememberLoudness(file.File, after);
            } catch (const std::exception& error) {
                Fail(run, file, ReasonFor(file.File, error.what()));
                continue;
            }
        }
        // Reached only by files that were changed or, in a dry run, would be; failed and cancelled
        // ones get no plan here.
        file.Plan = plan;
        file.TrackResidualDb = trackResidual;
        if (plan.Limit != GainLimit::None)
            run.Messages.push_back({LoudnessGainMessage::Kind::Note,
                                    file.File + ": " + GainStepsText(plan.Steps) + " instead of " +
                                        GainStepsText(plan.Wanted) + ", " + LimitText(plan.Limit),
                                    file.File,
                                    {}});
    }
    if (run.StoppedChanging)
        run.Messages.push_back({LoudnessGainMessage::Kind::Note,
                                "cancelled: " + std::to_string(notChanged) +
                                    (notChanged == 1 ? " file" : " files") + " left as they are",
                                {},
                                {}});
    else if (!request.DryRun)
        report.SetPosition(100);
    return run;
}

// Jobs finish in list order, so the finished ones are the first jobsFinished entries. Several jobs
// may build one output: only the one that gives it its name counts, WAV outputs are left out, and
// a repeated name is taken once.
std::vector<std::string> OutputsToNormalise(const JobList& jobs, int jobsFinished)
{
    std::vector<std::string> files;
    for (std::size_t i = 0; i < jobs.size() && i < static_cast<std::size_t>(jobsFinished); ++i)
        if (jobs[i].FinishOutput == 1 && jobs[i].WavJob != 1 &&
            std::find(files.begin(), files.end(), jobs[i].DestFile) == files.end())
            files.push_back(jobs[i].DestFile);
    return files;
}

// Must come after the job run, as it opens the outputs by their final names. With loudness off or
// no output to change it returns an empty run, which counts as done.
LoudnessGainRun NormaliseOutputs(const JobList& jobs, int jobsFinished, int workers,
                                 JobReport& report)
{
    if (!jobs.Loudness.On)
        return {};
    LoudnessChangeRequest request;
    request.Files = OutputsToNormalise(jobs, jobsFinished);
    if (request.Files.empty())
        return {};
    // In album mode all outputs form the single album 0; otherwise the list stays empty and each
    // is planned alone.
    if (jobs.Loudness.Album)
        request.Album.assign(request.Files.size(), 0);
    request.Target = jobs.Loudness.TargetLufs;
    request.MaxPeak = jobs.Loudness.MaxPeakDb;
    request.Workers = std::max(workers, 1);
    return ChangeLoudness(request, report);
}

} // namespace mevrada

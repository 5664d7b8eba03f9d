#include "cli/loudness_gain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>

#include "base/file_error.h"
#include "cli/job_run.h"
#include "cli/result.h"
#include "jobs/gain_rewrite.h"
#include "jobs/loudness_measure.h"

namespace mevrada::cli {
namespace {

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

void Fail(Output& output, std::vector<Result>& failed, const std::string& file,
          const std::string& reason)
{
    output.Err << file << ": " << reason << '\n';
    failed.push_back(Result().Text("File", file).Text("Reason", reason));
}

} // namespace

std::string StepsText(int steps)
{
    char text[48];
    std::snprintf(text, sizeof text, "%+d steps (%+.1f dB)", steps, steps * ExactGainStepDb);
    return text;
}

std::optional<double> ReadDecibels(const Arguments& args, std::string_view option, double low,
                                   double high, double fallback)
{
    if (!args.Has(option))
        return fallback;
    const std::string text = args.Value(option);
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

int RunLoudnessGain(const LoudnessGainRequest& request, Output& output)
{
    const bool dryRun = request.DryRun;
    const double target = request.Target;
    const double maxPeak = request.MaxPeak;
    const auto albumOf = [&](std::size_t i) {
        return i < request.Album.size() ? request.Album[i] : -1;
    };
    std::vector<FileLoudness> files;
    for (const std::string& path : request.Files)
        files.push_back({path, {}, {}, {}});
    const auto report = MakeCliJobReport(output, request.Quiet);
    LoudnessThreading threading;
    threading.Workers = request.Workers;
    if (!MeasureLoudness(files, threading, *report)) {
        output.Err << "mevrada-cli " << request.Command << ": cancelled; no file was changed\n";
        return ExitCancelled;
    }
    std::vector<Result> failed;
    // Every file read before any changes: an album's steps must suit all of its files.
    std::vector<std::optional<GainSource>> sources(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        FileLoudness& file = files[i];
        if (!file.Error.empty()) {
            Fail(output, failed, file.File, file.Error + "; left as it is");
            continue;
        }
        try {
            GainSource source = ReadGainSource(file.File);
            if (source.Range.Empty())
                throw FileError(file.File + ": " + "no Layer III frames, so no gain to change");
            if (!file.Value.Lufs)
                throw FileError(file.File + ": " +
                                "silent or shorter than 0.4 s: no loudness to change");
            // Only what planning needs is kept; the bytes are read again for the change, one
            // file at a time.
            source.Bytes = {};
            sources[i] = std::move(source);
        } catch (const FileError& error) {
            std::string reason = error.what();
            if (reason.starts_with(file.File + ": "))
                reason = reason.substr(file.File.size() + 2);
            Fail(output, failed, file.File, reason + "; left as it is");
            file.Meters.clear();
            file.Error = reason;
        }
    }
    // Each album's loudness and peak, of its files that can be changed, and its one plan.
    int albums = 0;
    for (std::size_t i = 0; i < files.size(); ++i)
        albums = std::max(albums, albumOf(i) + 1);
    std::vector<std::optional<GainPlan>> albumPlans(static_cast<std::size_t>(albums));
    std::vector<Loudness> albumLoudness(static_cast<std::size_t>(albums));
    std::vector<Result> albumResults;
    for (int a = 0; a < albums; ++a) {
        std::vector<const LoudnessMeter*> meters;
        int low = 255;
        int high = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (albumOf(i) != a || !sources[i])
                continue;
            for (const LoudnessMeter& meter : files[i].Meters)
                meters.push_back(&meter);
            low = std::min(low, sources[i]->Range.Min);
            high = std::max(high, sources[i]->Range.Max);
        }
        const std::string name = static_cast<std::size_t>(a) < request.AlbumNames.size()
                                     ? request.AlbumNames[static_cast<std::size_t>(a)]
                                     : std::string();
        if (meters.empty())
            continue;
        const Loudness together = MeasureTogether(meters);
        albumLoudness[static_cast<std::size_t>(a)] = together;
        if (!together.Lufs) {
            output.Err << "mevrada-cli " << request.Command << ": "
                       << (name.empty() ? std::string("the album") : name)
                       << " has no loudness to change\n";
            continue;
        }
        const GainPlan plan =
            PlanGain(*together.Lufs, together.TruePeak, target, maxPeak, low, high);
        albumPlans[static_cast<std::size_t>(a)] = plan;
        albumResults.push_back(Result()
                                   .Text("Album", name.empty() ? "Album" : name)
                                   .Decimal("Loudness", *together.Lufs, 2)
                                   .Decimal("TruePeak", together.TruePeakDb(), 2)
                                   .Number("Steps", plan.Steps)
                                   .Text("Change", StepsText(plan.Steps), Shown::TextOnly));
    }

    std::vector<Result> done;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!sources[i])
            continue;
        const FileLoudness& file = files[i];
        const GainSource& planned = *sources[i];
        const int album = albumOf(i);
        if (album >= 0 && !albumPlans[static_cast<std::size_t>(album)]) {
            Fail(output, failed, file.File, "its album has no loudness; left as it is");
            continue;
        }
        const GainPlan plan = album >= 0 ? *albumPlans[static_cast<std::size_t>(album)]
                                         : PlanGain(*file.Value.Lufs, file.Value.TruePeak, target,
                                                    maxPeak, planned.Range.Min, planned.Range.Max);
        // The track's own figures after the change, also in album mode.
        const double trackResidual = target - *file.Value.Lufs - plan.Steps * ExactGainStepDb;
        if (!dryRun) {
            try {
                // Read again, and only if it is still the file that was measured.
                GainSource source = ReadGainSource(file.File);
                if (source.Data.FileSize != planned.Data.FileSize ||
                    source.Range.Min != planned.Range.Min || source.Range.Max != planned.Range.Max)
                    throw FileError(file.File + ": it changed since it was measured");
                // A change on top of an earlier one (this program's or mp3gain's) keeps one
                // record of both.
                const std::optional<GainUndo> earlier = ReadGainUndo(source.Bytes);
                GainUndo undo{-plan.Steps, -plan.Steps, false};
                if (earlier) {
                    undo.Left += earlier->Left;
                    undo.Right += earlier->Right;
                    undo.Wrapped = earlier->Wrapped;
                }
                RewriteGainInPlace(
                    source, {plan.Steps, plan.Steps, false}, [&](const GainRange& after) {
                        GainTagEdit edit;
                        edit.ReplayGain.TrackGainDb = trackResidual;
                        edit.ReplayGain.TrackPeak = file.Value.TruePeak * StepFactor(plan.Steps);
                        if (album >= 0) {
                            edit.ReplayGain.AlbumGainDb = plan.ResidualDb;
                            edit.ReplayGain.AlbumPeak = plan.PeakAfter;
                        }
                        edit.Undo = undo;
                        edit.MinMax = std::pair(after.Min, after.Max);
                        return edit;
                    });
            } catch (const std::exception& error) {
                std::string reason = error.what();
                if (reason.starts_with(file.File + ": "))
                    reason = reason.substr(file.File.size() + 2);
                Fail(output, failed, file.File, reason + "; left as it is");
                continue;
            }
        }
        if (plan.Limit != GainLimit::None)
            output.Err << "note: " << file.File << ": " << StepsText(plan.Steps) << " instead of "
                       << StepsText(plan.Wanted) << ", " << LimitText(plan.Limit) << '\n';
        done.push_back(Result()
                           .Text("File", file.File)
                           .Decimal("Loudness", *file.Value.Lufs, 2)
                           .Decimal("TruePeak", file.Value.TruePeakDb(), 2)
                           .Number("Steps", plan.Steps)
                           .Decimal("GainDb", plan.Steps * ExactGainStepDb, 2)
                           .Decimal("Residual", trackResidual, 2)
                           .Text("Limited", plan.Limit == GainLimit::Peak    ? "peak"
                                            : plan.Limit == GainLimit::Range ? "range"
                                                                             : "")
                           .Text("Change", StepsText(plan.Steps), Shown::TextOnly));
    }
    std::string tail;
    for (const Result& album : albumResults)
        tail += album.Text(std::string("{Album}: {Loudness} LUFS, true peak {TruePeak} dBTP: ") +
                           (dryRun ? "would change by " : "changed by ") + "{Change}\n");
    const std::string line = std::string("{File}: {Loudness} LUFS, true peak {TruePeak} dBTP: ") +
                             (dryRun ? "would change by " : "changed by ") +
                             "{Change}, ReplayGain {Residual} dB";
    const bool allDone = failed.empty();
    Result out;
    out.List("Files", std::move(done), line);
    // One album: its figures at the top level as well.
    if (albums == 1 && albumPlans[0])
        out.Decimal("AlbumLoudness", *albumLoudness[0].Lufs, 2, Shown::JsonOnly)
            .Number("AlbumSteps", albumPlans[0]->Steps, Shown::JsonOnly);
    if (albums > 0)
        out.List("Albums", std::move(albumResults), "", Shown::JsonOnly);
    out.Number("DryRun", dryRun ? 1 : 0, Shown::JsonOnly);
    out.List("Failed", std::move(failed), "", Shown::JsonOnly);
    if (request.Json)
        output.Out << out.Json() << '\n';
    else
        output.Out << out.Text("{Files}") << tail;
    return allDone ? ExitOk : ExitFailed;
}

} // namespace mevrada::cli

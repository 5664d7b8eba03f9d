#pragma once
// The loudness of MPEG audio files as a listener hears them: each file decoded by libmpg123 to
// float samples and measured by libebur128 (analysis/level/loudness.h). A run uses every core:
// several files are decoded side by side, and a file that has the cores to itself (one long
// file, or fewer files than cores) is decoded in stretches on several threads, as the WAV
// conversion decodes, each stretch measured by a meter of its own and the meters gated together.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/level/loudness.h"
#include "jobs/job_runner.h"

namespace mevrada {

struct FileLoudness
{
    std::string File;
    std::string Error; // "" when measured: why the file could not be measured
    Loudness Value;
    // The meters of the file's stretches, kept for the loudness of an album.
    std::vector<LoudnessMeter> Meters;
};

struct LoudnessThreading
{
    // Files measured at once (at least 1); 0: DefaultWorkerCount().
    int Workers = 0;
    // Decoding threads for the whole run (a file gets its share); 0: the process's cores.
    int Threads = 0;
    // Frames per stretch of a file decoded on several threads; 0: the run decides (a few
    // stretches per thread, each long enough that the frames decoded ahead of it cost little).
    std::int64_t StretchFrames = 0;
};

// Measures files[i].File for every i into files[i]. report.JobStarted names the oldest file
// under way, SetPosition gives the run's share done; a cancel stops at the next stretch. A file
// that cannot be measured gets its Error and the others go on. Returns false when cancelled.
bool MeasureLoudness(std::vector<FileLoudness>& files, const LoudnessThreading& threading,
                     JobReport& report);

// The loudness this process last measured (or worked out after a gain change) for the file at
// `path`, as long as the file still has the size and modification time it had then.
std::optional<Loudness> KnownLoudness(const std::string& path);
// Keeps `value` as the loudness of the file at `path` as it is now (MeasureLoudness keeps what it
// measures).
void RememberLoudness(const std::string& path, const Loudness& value);

// The loudness of all measured files together (their blocks gated as one programme).
Loudness AlbumLoudness(const std::vector<FileLoudness>& files);

} // namespace mevrada

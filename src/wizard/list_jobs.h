#pragma once
// Job building of the list tools: MP3 -> WAV and the directory catalogue.

#include <string>
#include <vector>

#include "jobs/job_list.h"

namespace mevrada {

// Where MP3 -> WAV puts its files: "In One Directory" (Wav_Radio1) or "Beside Each MP3".
enum class WavPlacement
{
    OneDirectory,
    BesideEachMp3,
};

// MP3 -> WAV: one job per source in list order, WavJob and FinishOutput set, each with its own
// temporary file ("wav" prefix) in the folder of its destination: wavOutputDir for OneDirectory,
// the source's folder otherwise. Throws FileError when a temporary file cannot be made (those
// already made are removed and the list emptied).
void BuildWavJobs(JobList& jobs, const std::vector<std::string>& sources,
                  const std::string& wavOutputDir, WavPlacement placement);

// The catalogue's jobs for the entries a directory scan appended to `jobs`: a
// temporary "csv" file in the folder of catalogFileName with the header line written, every job
// a row into it, the last one giving it the name catalogFileName. A scan that found nothing
// gets one job without a source that only gives the header-only file its name (decided here:
// an empty catalogue is written, so the user sees the scan ran). Throws FileError when the
// temporary file cannot be made or written (nothing is left behind then).
void BuildCatalogJobs(JobList& jobs, const std::string& catalogFileName, bool tagColumns);

} // namespace mevrada

#pragma once
// Job building: the jobs of one run of the save wizard for the open file's sections and for
// the MP3 Joiner, from the wizard's options.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"
#include "analysis/tags/taglib_adaptor.h"
#include "base/ask_user.h"
#include "editor/marker_sources/marker_rules.h"
#include "jobs/job_list.h"
#include "wizard/save_options.h"
#include "wizard/section_jobs.h" // MarkerSamples

namespace mevrada {

inline constexpr const char* OverwriteQuestion =
    "This Will Overwrite Existing Files, Click OK To Continue:";
inline constexpr const char* MixedStreamsMessage = "You Cannot Mix MPEG Versions or Layers.";

// The open file and how its markers cut it: marker frame positions in ascending order (the
// editor's MarkerList; the first may be above 0 and the last below FrameCount).
struct SectionSource
{
    const MPEGData& Data;
    const std::vector<std::int32_t>& Markers;
    // Exact cuts inside frames (see MarkerSamples), or none.
    const MarkerSamples* Inside = nullptr;
    // Texts of the sections from a source of markers (a cue sheet's titles and performers),
    // by the frame of the marker that opens each section, or none. A section with a title or
    // performer gets an ID3 v1 tag with them (unless the tag options leave out the tag or set those
    // fields), whether the source file has a tag or not.
    const std::vector<SourceMarker>* Texts = nullptr;
};

// One file a job list makes: its final name and the frames of audio its jobs copy into it
// (counted in the source bytes they copy, so a section cut at estimated offsets reports what it
// really holds).
struct PlannedOutput
{
    std::string File;
    std::int64_t Frames = 0;
};

// The name of split output file `number` of `count`: folder, pre text, the number (with zeros
// chosen, padded with leading zeros to the width of count, at least two digits), post text, and
// ".mp3" when the file name has no extension.
std::string SplitFileName(const std::string& folder, const SplitFileOptions& options, int number,
                          int count = 0);

// Output names from a template: the text with its fields {n} (the file's number, zeros padding
// it to the width of the count), {N} (the count), {title}, {artist}, {album}, {source} (the
// source's file name without its extension) and {start} (where the part starts, HH-MM-SS).
struct NameFields
{
    int Number = 1, Count = 1;
    std::string Title, Artist, Album, Source;
    std::int64_t StartHundredths = 0;
};

// The fields of a name template for `data`'s file (number 1 of 1 from its start): its name,
// and the texts of the edit, else those of its ID3 v2 tag, else those of its ID3 v1 tag.
NameFields SourceNameFields(const MPEGData& data, const TagV2Edit& typed);

// The error for a template naming an unknown field or with a brace left open, naming it; "" for
// a good template.
std::string NameTemplateError(const std::string& nameTemplate);

// The file name (no folder) a template gives: a field without text is "Part {n}" instead; the
// characters a file name cannot hold ('/', NUL) become '_'; `extension` (".mp3") is added when
// the name has none.
std::string NameFromTemplate(const std::string& nameTemplate, const NameFields& fields,
                             const std::string& extension);

// The overwrite question naming the files that would be replaced (all in the folder of the
// first) and how many: the question's own words, then the count and the first few names.
std::string OverwriteQuestionFor(const std::vector<std::string>& files);

// The outputs of a list that exist now and are not empty, in order.
std::vector<std::string> ExistingOutputs(const JobList& jobs);

// Export of section `section` into exportFileName: one job, or none when the section is empty
// (its temporary file is then removed). The jobs list is emptied first. Returns the output
// planned (none for an empty section). Throws FileError when the temporary file cannot be made.
std::vector<PlannedOutput> BuildExportJobs(JobList& jobs, AnalysisFile& file,
                                           const SectionSource& source, int section,
                                           const std::string& exportFileName,
                                           const SaveOptions& options);

// An export job whose output is its own source, once the user has agreed to replace that file
// (the save dialog asks): the job then replaces it when it finishes. Without this call the
// runner refuses such a run before writing anything.
void AllowExportOverSource(JobList& jobs);

// What trimming a file in place to its frames [first, end) takes away for good, in words:
// "00:03:12 of its 00:04:05 of audio (7,331Kb of its 9,600Kb)".
std::string TrimLossText(const MPEGData& data, std::int64_t first, std::int64_t end);

// Split into one file per chosen section in outputDir. When a file of an output name exists
// and is not empty, `ask` is asked the overwrite question; on Cancel the list is emptied. All
// jobs share one temporary file; only the last closes the source. Returns the outputs planned,
// one per job in order, or nullopt when the user refused the overwrite. Throws FileError when
// the temporary file cannot be made.
std::optional<std::vector<PlannedOutput>> BuildSplitJobs(JobList& jobs, AnalysisFile& file,
                                                         const SectionSource& source,
                                                         const std::string& outputDir,
                                                         const SaveOptions& options, AskUser& ask);

// True when every file has the first file's version and layer codes.
bool SameVersionAndLayer(const std::vector<MPEGData>& files);

// Why the files cannot be joined into one playable stream: the first file whose sample rate or
// channel count differs from the first file's, named with both formats (a decoder cannot follow
// such a change in the middle of a stream); empty when every file matches.
std::string JoinFormatMismatch(const std::vector<MPEGData>& files);

// The Joiner's jobs for files (at least one, analysed) into joinedFileName: one per file, and a
// final job that fills in the VBR header and writes the tag. A VBR header is written when the
// first file is VBR or the files' bitrates differ. Returns the joined file planned, with the
// frames of every file's audio (the analysed FrameCount of a file that cannot be opened now).
// Throws FileError when the temporary file cannot be made.
std::vector<PlannedOutput> BuildJoinJobs(JobList& jobs, const std::vector<MPEGData>& files,
                                         const std::string& joinedFileName,
                                         const SaveOptions& options);

// Where MP3 -> WAV puts its files: "In One Directory" (Wav_Radio1) or "Beside Each MP3".
enum class WavPlacement
{
    OneDirectory,
    BesideEachMp3,
};

// The name of a WAV file: the source path with its extension (the part after the last '.' of
// its file name) replaced by ".wav", or ".wav" appended to a name without one.
std::string WavFileName(const std::string& sourcePath);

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

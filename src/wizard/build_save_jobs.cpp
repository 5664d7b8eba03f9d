/*
 * Turns the request of a save into a list of jobs, plus an outcome that tells the caller whether
 * there is something to run. BuildSaveJobs picks the builder for the tool, and each builder fills
 * the caller's JobList and returns the planned outputs beside it. A builder that turns the save
 * down returns through Declined or Refused instead. Nothing is run here. The remaining functions
 * prepare Batch Mode's loudness request and gather the notes to show for a list of jobs.
 */
#include "wizard/build_save_jobs.h"

#include <algorithm>
#include <set>

#include "base/file_names.h"
#include "base/files.h"
#include "wizard/join_jobs.h"
#include "wizard/save_chapters.h"

namespace mevrada {

namespace {

// Neither this nor Refused touches the job list, so a builder that has already filled it must
// clear it before returning.
SaveJobs Declined(std::string file = {})
{
    return {SaveBuild::Declined, "", std::move(file), {}};
}

SaveJobs Refused(std::string message, std::string file = {})
{
    return {SaveBuild::Refused, std::move(message), std::move(file), {}};
}

} // namespace

SaveJobs BuildSplitSave(JobList& jobs, AnalysisFile& file, const SectionSource& source,
                        const std::string& folder, const SaveOptions& options, AskUser& ask)
{
    // An empty optional is the declined overwrite question. It carries no file name, so the
    // outcome's File stays empty.
    std::optional<std::vector<PlannedOutput>> planned =
        BuildSplitJobs(jobs, file, source, folder, options, ask);
    if (!planned)
        return Declined();
    return {SaveBuild::Ready, "", "", std::move(*planned)};
}

// The outcome is Ready on every return, and no overwrite question is asked here. The permission to
// replace the source is given last because it works on the list that BuildExportJobs has filled.
SaveJobs BuildExportSave(JobList& jobs, AnalysisFile& file, const SectionSource& source,
                         int section, const std::string& outputFile, const SaveOptions& options,
                         bool overSource)
{
    SaveJobs built{SaveBuild::Ready, "", "",
                   BuildExportJobs(jobs, file, source, section, outputFile, options)};
    // Without this the runner refuses a job whose output is its source before writing anything.
    if (overSource)
        AllowExportOverSource(jobs);
    return built;
}

SaveJobs BuildJoinSave(JobList& jobs, const std::vector<MPEGData>& files,
                       const std::string& outputFile, const SaveOptions& options)
{
    // Emptied before the check, so that a refusal does not leave the jobs of an earlier build
    // behind.
    jobs.clear();
    // An empty string means that the formats agree; any other text becomes the message of the
    // refusal.
    if (std::string mismatch = JoinFormatMismatch(files); !mismatch.empty())
        return Refused(std::move(mismatch));
    SaveJobs built{SaveBuild::Ready, "", "", BuildJoinJobs(jobs, files, outputFile, options)};
    // The first job writes the joined file's leading tag.
    if (options.Chapters.Write && !jobs.empty())
        WriteChapterTag(jobs.front(), FileChapters(files));
    return built;
}

// The order matters: the template renames the outputs first, because both the check for doubles
// and the search for existing files must see the final names.
SaveJobs BuildWavSave(JobList& jobs, const std::vector<std::string>& sources,
                      const std::string& folder, WavPlacement placement, AskUser& ask,
                      const std::string& nameTemplate, const std::vector<NameFields>& names)
{
    BuildWavJobs(jobs, sources, folder, placement);
    SaveJobs built;
    std::set<std::string> destinations;
    std::string twice;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        JobStacker& job = jobs[i];
        // Names are paired with jobs by index. Only the file name is replaced, the folder chosen
        // by BuildWavJobs stays, and a job without an entry in `names` keeps the name it was
        // given.
        if (!nameTemplate.empty() && i < names.size())
            job.DestFile =
                FolderOf(job.DestFile) + "/" + NameFromTemplate(nameTemplate, names[i], ".wav");
        // Two sources of one name (from two folders, or by the template) would give one WAV
        // file, the second decoding over the first.
        if (!destinations.insert(job.DestFile).second)
            twice = job.DestFile;
        built.Planned.push_back({job.DestFile, 0});
    }
    // Tested before the overwrite question, so the user is not asked about a save that is refused
    // anyway.
    if (!twice.empty()) {
        jobs.clear();
        return Refused("two files would become this WAV file", twice);
    }
    // The question is put only when at least one output exists, which also makes
    // `existing.front()` valid in the branch.
    if (const std::vector<std::string> existing = ExistingOutputs(jobs);
        !existing.empty() && !ask.Confirm(OverwriteQuestionFor(existing))) {
        jobs.clear();
        return Declined(existing.front());
    }
    return built;
}

// The CSV file is the single planned output, however many entries become rows.
SaveJobs BuildCatalogSave(JobList& jobs, const std::string& csvFile, bool tagColumns)
{
    BuildCatalogJobs(jobs, csvFile, tagColumns);
    return {SaveBuild::Ready, "", "", {{csvFile, 0}}};
}

// Files in folders a, b and a again give 0, 1, 0, with `names` holding a and b. Folders already in
// `names` on entry keep their numbers, and new ones are added after them.
std::vector<int> AlbumsPerFolder(const std::vector<std::string>& files,
                                 std::vector<std::string>& names)
{
    std::vector<int> albums;
    for (const std::string& file : files) {
        const std::string folder = FolderOf(file);
        const auto known = std::find(names.begin(), names.end(), folder);
        // For a new folder `known` is the end, so its distance is the index the folder is about to
        // get. This must be computed before the push_back, which may invalidate the iterator.
        albums.push_back(static_cast<int>(known - names.begin()));
        if (known == names.end())
            names.push_back(folder);
    }
    return albums;
}

// Without the album option both Album and AlbumNames stay empty. With it, Album holds one index
// into AlbumNames for each file, in the order of `files`.
LoudnessChangeRequest BatchLoudnessRequest(const std::vector<std::string>& files,
                                           const LoudnessNormalisation& loudness, int workers)
{
    LoudnessChangeRequest change;
    change.Files = files;
    if (loudness.Album)
        change.Album = AlbumsPerFolder(files, change.AlbumNames);
    change.Target = loudness.TargetLufs;
    change.MaxPeak = loudness.MaxPeakDb;
    change.Workers = workers;
    return change;
}

std::string LeftoversNote(const std::vector<std::string>& removed)
{
    if (removed.empty())
        return {};
    std::string note = "removed " + std::to_string(removed.size()) +
                       (removed.size() == 1 ? " temporary file" : " temporary files") +
                       " left by runs that ended before they finished: ";
    for (std::size_t i = 0; i < removed.size(); ++i)
        note += (i ? ", " : "") + removed[i];
    return note;
}

// The notes are copied and the list is left as it was. An empty leftovers note is dropped rather
// than shown as a blank line.
std::vector<std::string> RunNotes(const JobList& jobs)
{
    std::vector<std::string> notes;
    if (std::string note = LeftoversNote(jobs.RemovedLeftovers()); !note.empty())
        notes.push_back(std::move(note));
    notes.insert(notes.end(), jobs.Notes.begin(), jobs.Notes.end());
    return notes;
}

namespace {

// The window's export with chapters: every section from the first marker to the last in one
// file, a chapter each, titled as the markers' source (a cue sheet, a label file) names them.
SaveJobs BuildChapteredExport(JobList& jobs, const SaveRequest& request, SaveOptions options)
{
    // Only the outer markers bound the export, so section 1 is the whole range: markers 100, 500
    // and 900 give the span 100 to 900, with the inner one surviving as a chapter start. The
    // caller must ensure that there are markers, as front and back need them.
    const std::vector<std::int32_t> span{request.Markers.front(), request.Markers.back()};
    options.Chapters.Starts.clear();
    // Each marker first gets an untitled start, then the text whose position is exactly equal
    // replaces it. If several texts share a position, the last one wins.
    for (const std::int32_t position : request.Markers) {
        SourceMarker& start = options.Chapters.Starts.emplace_back(SourceMarker{position, {}, {}});
        if (request.MarkerTexts != nullptr)
            for (const SourceMarker& text : *request.MarkerTexts)
                if (text.Position == position)
                    start = text;
    }
    return BuildExportSave(jobs, *request.File, {*request.OpenFile, span}, 1, request.OutputFile,
                           options, false);
}

} // namespace

SaveJobs BuildSaveJobs(JobList& jobs, const SaveRequest& request, const SaveOptions& options,
                       AskUser& ask)
{
    switch (request.Tool) {
    case SaveTool::Split:
        return BuildSplitSave(jobs, *request.File,
                              {*request.OpenFile, request.Markers, nullptr, request.MarkerTexts},
                              request.OutputDir, options, ask);
    case SaveTool::Export:
        // A chaptered span needs two ends. With fewer markers, or when trimming in place, the
        // chosen section is exported in the ordinary way.
        if (options.Chapters.Write && !request.TrimInPlace && request.Markers.size() >= 2)
            return BuildChapteredExport(jobs, request, options);
        return BuildExportSave(jobs, *request.File, {*request.OpenFile, request.Markers},
                               request.Section, request.OutputFile, options, request.TrimInPlace);
    case SaveTool::Join:
        return BuildJoinSave(jobs, request.JoinFiles, request.OutputFile, options);
    case SaveTool::Wav:
        // No name template is passed, so the WAV files keep the names from BuildWavJobs.
        return BuildWavSave(jobs, request.WavFiles, request.OutputDir, request.Placement, ask);
    case SaveTool::Catalog:
        return BuildCatalogSave(jobs, request.OutputFile, request.CatalogTags);
    // Leaves the switch for the default result, which is Ready with no planned outputs, and does
    // not touch `jobs`.
    case SaveTool::Batch:
        break;
    }
    return {};
}

} // namespace mevrada

/*
 * Fills a job list for the two list tools. A WAV conversion starts from an emptied list and gives
 * each source its own temporary file and destination. A catalogue works on the jobs already in the
 * list: they share one temporary file, whose header line is written here before the jobs add their
 * rows.
 */
#include "wizard/list_jobs.h"

#include "base/file_names.h"
#include "base/files.h"
#include "jobs/catalog.h"
#include "jobs/output_file.h"
#include "wizard/output_names.h"

namespace mevrada {

void BuildWavJobs(JobList& jobs, const std::vector<std::string>& sources,
                  const std::string& wavOutputDir, WavPlacement placement)
{
    jobs.clear();
    try {
        for (const std::string& source : sources) {
            std::string folder;
            std::string dest;
            if (placement == WavPlacement::OneDirectory) {
                // The test of the last character below needs a non-empty string, so an empty
                // directory becomes ".".
                folder = wavOutputDir.empty() ? std::string(".") : wavOutputDir;
                dest =
                    folder + (folder.back() == '/' ? "" : "/") + FileNamePart(WavFileName(source));
            } else {
                folder = FolderOf(source);
                dest = WavFileName(source);
            }
            const std::string temp = jobs.MakeTempFile(folder, "wav");
            JobStacker& job = AddJob(jobs, temp, dest, source);
            job.WavJob = 1;
            job.FinishOutput = 1;
        }
    } catch (...) {
        jobs.clear();
        throw;
    }
}

void BuildCatalogJobs(JobList& jobs, const std::string& catalogFileName, bool tagColumns)
{
    const std::string temp = jobs.MakeTempFile(FolderOf(catalogFileName), "csv");
    ByteFile file;
    file.Create(temp);
    const std::string header = CatalogHeaderLine(tagColumns);
    file.WriteAt(0, header.data(), header.size());
    file.Close();
    if (jobs.empty())
        AddJob(jobs, temp, "", "");
    for (JobStacker& job : jobs) {
        job.TempFile = temp;
        job.CatalogRow = job.SourceFile.empty() ? 0 : 1;
        job.CatalogTags = tagColumns ? 1 : 0;
    }
    // Only the last job finishes the output, because the jobs before it still need the shared file
    // under its temporary name.
    jobs.back().DestFile = catalogFileName;
    jobs.back().FinishOutput = 1;
}

} // namespace mevrada

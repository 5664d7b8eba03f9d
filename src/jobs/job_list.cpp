/*
 * Ties temporary files to the lifetime of a job list. The first MakeTempFile creates an OwnedFiles
 * that later copies of the list share, and its destructor unlinks whatever names Paths still
 * holds. Renamed and RemoveTempFile take names out, for every sharing copy at once.
 */
#include "jobs/job_list.h"

#include <unistd.h>

#include "base/files.h"

namespace mevrada {

// The temporary files of a list and of its copies.
class JobList::OwnedFiles
{
public:
    OwnedFiles() = default;
    OwnedFiles(const OwnedFiles&) = delete;
    OwnedFiles& operator=(const OwnedFiles&) = delete;
    ~OwnedFiles()
    {
        for (const std::string& path : Paths)
            ::unlink(path.c_str());
    }
    std::vector<std::string> Paths;
    TempFileSweep Sweep;
};

std::string JobList::MakeTempFile(const std::string& folder, const std::string& prefix)
{
    if (!m_owned)
        m_owned = std::make_shared<OwnedFiles>();
    // Grown before the file exists, so that push_back need not reallocate the vector afterwards.
    m_owned->Paths.reserve(m_owned->Paths.size() + 1);
    m_owned->Sweep.Sweep(folder);
    std::string path = MakeTempFileName(folder, prefix);
    m_owned->Paths.push_back(path);
    return path;
}

void JobList::Renamed(const std::string& tempFile)
{
    if (m_owned)
        std::erase(m_owned->Paths, tempFile);
}

void JobList::RemoveTempFile(const std::string& tempFile)
{
    if (tempFile.empty())
        return;
    // Forgotten first, so that the destructor does not unlink a later file of the same name.
    Renamed(tempFile);
    ::unlink(tempFile.c_str());
}

std::vector<std::string> JobList::RemovedLeftovers() const
{
    return m_owned ? m_owned->Sweep.Removed() : std::vector<std::string>{};
}

void JobList::clear()
{
    std::vector<JobStacker>::clear();
    // Gives up this list's share only: the files stay while a copy holds them.
    m_owned.reset();
    Notes.clear();
    Loudness = {};
}

JobStacker& AddJob(JobList& jobs, const std::string& tempFile, const std::string& destFile,
                   const std::string& sourceFile)
{
    // The reference is valid only until the list grows again.
    JobStacker& job = jobs.emplace_back();
    job.SourceFile = sourceFile;
    job.TempFile = tempFile;
    job.DestFile = destFile;
    return job;
}

} // namespace mevrada

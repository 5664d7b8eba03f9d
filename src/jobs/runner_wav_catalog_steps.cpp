// The steps of the list tools' jobs: a WAV file decoded from an MP3 file, a catalogue row.
#include "jobs/runner.h"

#include "analysis/analyser.h"
#include "base/file_error.h"
#include "base/process_messages.h"
#include "jobs/analyser_calls.h"
#include "jobs/catalog.h"
#include "jobs/plain_wav.h"
#include "jobs/threaded_wav.h"

namespace mevrada::runner {
namespace {

std::string WithoutPrefix(const std::string& text, const std::string& prefix)
{
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

} // namespace

bool Runner::WriteWavOnThreads(JobStacker& job)
{
    ThreadedWav wav(m_settings.Wav);
    if (!wav.Prepare(job.SourceFile))
        return false;
    const auto named = [&](const FileError& e) {
        // The WAV file could not be completed: the user knows it by its final name.
        return FileError(job.DestFile + ": " + WithoutPrefix(e.what(), job.TempFile + ": "));
    };
    try {
        wav.Start(job.TempFile);
    } catch (const FileError& e) {
        throw named(e);
    }
    // A pause of the run holds the decoding threads, not only this loop.
    const auto hold = [&] { wav.SetPaused(true); };
    const int waitMs = ServesMessages() ? WavWaitMilliseconds : -1;
    for (;;) {
        wav.SetPaused(m_report.PauseRequested() && !m_report.CancelRequested());
        const ThreadedWav::State state = wav.WriteReady(waitMs);
        if (state == ThreadedWav::State::Done)
            break;
        // A stretch that did not decode as expected: PlainWav decodes the whole file again and
        // meets whatever fault the stream has in its own way.
        if (state == ThreadedWav::State::DecodeFailed)
            return false;
        if (state == ThreadedWav::State::OutputFailed)
            throw FileError(job.DestFile + ": " + wav.Error());
        Yield(hold);
        ShowProgress(wav.Share());
    }
    try {
        wav.Finish();
    } catch (const FileError& e) {
        throw named(e);
    }
    job.FramesDecoded = wav.Frames();
    return true;
}

void Runner::WriteWav(JobStacker& job)
{
    if (WriteWavOnThreads(job))
        return;
    // Decoded here, a block between two yields: a pause holds the decoding with the loop.
    PlainWav wav;
    wav.Start(job.SourceFile, job.TempFile);
    const auto hold = [&] { wav.Hold(); };
    for (;;) {
        Yield(hold);
        const PlainWav::State state = wav.Step();
        if (state == PlainWav::State::Done)
            break;
        if (state == PlainWav::State::OutputFailed)
            throw FileError(job.DestFile + ": " + wav.Error());
        if (state == PlainWav::State::DecodeFailed)
            throw FileError(job.SourceFile + ": " + wav.Error());
        ShowProgress(wav.Share());
    }
    try {
        wav.Finish();
    } catch (const FileError& e) {
        // The WAV file could not be completed: the user knows it by its final name.
        throw FileError(job.DestFile + ": " + WithoutPrefix(e.what(), job.TempFile + ": "));
    }
    job.FramesDecoded = wav.Frames();
}

void Runner::WriteCatalogRow(JobStacker& job)
{
    // A full analysis of its own; a file the analyser rejects (or cannot read) gets no row. The
    // header line is in the temporary file already: append after it.
    std::string row;
    std::string unreadable;
    const bool valid = CatalogRowOf(job.SourceFile, job.CatalogTags == 1, row, unreadable);
    if (!unreadable.empty())
        m_unreadable.push_back(std::move(unreadable));
    else if (!valid && !job.SourceFile.empty())
        m_notMpeg.push_back(job.SourceFile);
    if (!valid)
        return;
    if (!m_output.IsOpen()) {
        m_output.OpenWrite(job.TempFile);
        m_outputSize = m_output.Size();
    }
    Append(row.data(), row.size());
}

} // namespace mevrada::runner

// The steps of the list tools' jobs: a WAV file decoded from an MP3 file, a catalogue row.
#include "jobs/runner.h"

#include "analysis/analyser.h"
#include "base/file_error.h"
#include "jobs/analyser_calls.h"
#include "jobs/catalog.h"
#include "jobs/player.h"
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
    for (;;) {
        wav.SetPaused(m_report.PauseRequested() && !m_report.CancelRequested());
        const ThreadedWav::State state = wav.WriteReady(WavPollMilliseconds);
        if (state == ThreadedWav::State::Done)
            break;
        // A stretch that did not decode as expected: the Player decodes the whole file again
        // and meets whatever fault the stream has in its own way.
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
    // The player lives only for this step: leaving it by a cancel or an error stops the decoding
    // thread and closes the WAV file before the runner removes the unfinished output.
    Player player;
    player.Start(job.SourceFile, PlayerOutput::WavFile, job.TempFile, WavBufferSize);
    const double size = static_cast<double>(std::max<std::int64_t>(player.Size(), 1));
    player.Play();
    while (player.Mode() == PlayerMode::Playing || player.Mode() == PlayerMode::Paused) {
        if (player.Mode() == PlayerMode::Paused)
            player.Resume();
        // A pause of the run holds the decoder, not only this loop.
        const auto hold = [&] {
            if (player.Mode() == PlayerMode::Playing)
                player.Pause();
        };
        if (m_report.PauseRequested() && !m_report.CancelRequested())
            hold();
        Yield(hold);
        ShowProgress(static_cast<double>(player.Position()) / size);
        player.WaitWhilePlaying(WavPollMilliseconds);
    }
    std::string error;
    try {
        error = player.Finish();
    } catch (const FileError& e) {
        // The WAV file could not be completed: the user knows it by its final name.
        throw FileError(job.DestFile + ": " + WithoutPrefix(e.what(), job.TempFile + ": "));
    }
    if (!error.empty())
        throw FileError((player.OutputFailed() ? job.DestFile : job.SourceFile) + ": " + error);
    job.FramesDecoded = player.FramesDecoded();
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

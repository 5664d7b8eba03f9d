#include "jobs/plain_wav.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/file_error.h"

namespace mevrada {
namespace {

// Decoded bytes asked of libmpg123 at once: about 0.2 s of CD audio, a millisecond of work
// between two looks at pause and cancel.
constexpr std::size_t BlockBytes = 32768;

} // namespace

void PlainWav::Start(const std::string& input, const std::string& output)
{
    m_decoder.Load();
    m_decoder.Open(input);
    m_output = output;
    m_wav.Create(output, m_decoder.Format().Rate, m_decoder.Format().Channels);
    m_block.resize(BlockBytes);
    m_samples = 0;
    m_error.clear();
}

PlainWav::State PlainWav::Step()
{
    std::size_t got = 0;
    const int result = mpg123_read(m_decoder.Handle(), m_block.data(), m_block.size(), &got);
    if (got > 0) {
        if (!m_wav.Write(m_block.data(), got)) {
            // The system's reason: a full disk, a file size limit.
            m_error = std::strerror(errno);
            return State::OutputFailed;
        }
        m_samples += static_cast<std::int64_t>(got) / m_decoder.FrameBytes();
    }
    if (result == MPG123_DONE)
        return State::Done;
    if (result == MPG123_ERR) {
        m_error = std::string("decoding failed: ") + mpg123_strerror(m_decoder.Handle());
        return State::DecodeFailed;
    }
    // MPG123_NEW_FORMAT cannot change the output: the format was fixed when opening.
    return State::Running;
}

double PlainWav::Share() const
{
    const std::int64_t length = std::max<std::int64_t>(m_decoder.Length(), 1);
    return static_cast<double>(m_samples) / static_cast<double>(length);
}

std::int64_t PlainWav::Frames() const
{
    // The number of the frame the next read would decode: the frames decoded so far.
    return std::max<std::int64_t>(0, mpg123_tellframe(m_decoder.Handle()));
}

void PlainWav::Finish()
{
    if (!m_wav.Close())
        throw FileError(m_output +
                        ": the WAV file could not be written completely (is the disk full?)");
}

} // namespace mevrada

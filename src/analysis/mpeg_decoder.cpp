/*
 * Feeds MPEG audio to libmpg123 through reader callbacks, either from bytes in memory or from a
 * file whose offsets are shifted so that the decoder sees its first MPEG frame at 0. NewDecoder
 * makes a handle, a reader is installed and opened on it, and FixFormat then narrows the handle to
 * the stream's own format. FileDecoder wraps these steps for files: Load has to come before Open,
 * and the handle is kept for further files until Unload.
 */
#include "analysis/mpeg_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "analysis/analyser.h"
#include "analysis/analysis_file.h"
#include "base/file_error.h"

namespace mevrada {
namespace {

// Cuts the count to the bytes left: with Size 1000 and Position 900, a request for 4096 gives 100
// and the next one 0, which libmpg123 takes as the end. Position must not pass Size, or the
// unsigned subtraction would wrap; SeekMemory keeps to that.
mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t count)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    const std::size_t n = std::min(count, stream->Size - stream->Position);
    std::memcpy(buffer, stream->Bytes + stream->Position, n);
    stream->Position += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    off_t to = offset;
    if (whence == SEEK_CUR)
        to += static_cast<off_t>(stream->Position);
    else if (whence == SEEK_END)
        to += static_cast<off_t>(stream->Size);
    // Size itself is a valid target, the end of the stream. A refused seek leaves Position where
    // it was.
    if (to < 0 || to > static_cast<off_t>(stream->Size))
        return -1;
    stream->Position = static_cast<std::size_t>(to);
    return to;
}

// A file read from `Start` on: the decoder sees offset 0 there.
struct FileStream
{
    int Fd = -1;
    off_t Start = 0;
};

mpg123_ssize_t ReadFile(void* handle, void* buffer, size_t count)
{
    const auto* reader = static_cast<FileStream*>(handle);
    for (;;) {
        // A signal can interrupt the read before any byte arrives; that is retried, while other
        // errors go back to libmpg123 as -1.
        const ssize_t got = ::read(reader->Fd, buffer, count);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

off_t SeekFile(void* handle, off_t offset, int whence)
{
    const auto* reader = static_cast<FileStream*>(handle);
    // Only SEEK_SET counts from the decoder's 0, so only it needs Start added. With Start 4096, a
    // seek to 100 goes to byte 4196 of the file and reports 100.
    const off_t to =
        ::lseek(reader->Fd, whence == SEEK_SET ? offset + reader->Start : offset, whence);
    return to < 0 ? to : to - reader->Start;
}

void CloseFile(void* handle)
{
    const auto* reader = static_cast<FileStream*>(handle);
    ::close(reader->Fd);
    delete reader;
}

// Where the decoder starts reading `path`: the analyser's first frame, or 0 for a file the
// analyser does not take (libmpg123 then decides for itself).
off_t DecodingStart(const std::string& path)
{
    AnalysisFile file;
    MPEGData data;
    try {
        if (AnalyseFile(file, path, data) == ValidMpegFile)
            return static_cast<off_t>(data.StreamStart);
    } catch (const std::bad_alloc&) {
        // Memory ran out while analysing: decode from the start of the file.
    }
    return 0;
}

constexpr int SampleEncoding = MPG123_ENC_SIGNED_16;

} // namespace

mpg123_handle* NewDecoder(bool gapless, int encoding)
{
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (decoder == nullptr)
        return nullptr;
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (!gapless)
        mpg123_param(decoder, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // Every rate libmpg123 knows, mono or stereo, so the stream's own format is always taken.
    mpg123_format_none(decoder);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, encoding);
    return decoder;
}

bool FixFormat(mpg123_handle* decoder, StreamFormat& format)
{
    if (mpg123_getformat(decoder, &format.Rate, &format.Channels, &format.Encoding) != MPG123_OK)
        return false;
    // The format is read before the table is emptied, then put back as its single entry. Channels
    // can serve as the channel mask because MPG123_MONO is 1 and MPG123_STEREO is 2.
    mpg123_format_none(decoder);
    mpg123_format(decoder, format.Rate, format.Channels, format.Encoding);
    return true;
}

bool OpenMemory(mpg123_handle* decoder, MemoryStream& stream, StreamFormat& format)
{
    // No cleanup callback is given, since the stream stays the caller's.
    return mpg123_replace_reader_handle(decoder, ReadMemory, SeekMemory, nullptr) == MPG123_OK &&
           mpg123_open_handle(decoder, &stream) == MPG123_OK && FixFormat(decoder, format);
}

FileDecoder::~FileDecoder()
{
    Unload();
}

void FileDecoder::Load()
{
    if (m_decoder != nullptr)
        return;
    m_decoder = NewDecoder(true, SampleEncoding);
    if (m_decoder == nullptr)
        throw FileError("libmpg123: cannot set up the decoder");
}

void FileDecoder::Unload()
{
    // Close needs the handle, so it runs before the delete.
    Close();
    if (m_decoder != nullptr)
        mpg123_delete(m_decoder);
    m_decoder = nullptr;
}

void FileDecoder::Open(const std::string& input)
{
    Close();
    if (m_decoder == nullptr)
        throw FileError(input + ": the player is not loaded");
    const auto fail = [&](const std::string& why, int reason = 0) {
        throw FileError(input + ": " + why, reason);
    };
    const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(std::string("cannot open: ") + std::strerror(errno), errno);
    auto* reader = new FileStream{fd, DecodingStart(input)};
    // ReadFile reads from the descriptor's current position, so that has to be at Start before
    // libmpg123 asks for its first bytes.
    if (::lseek(fd, reader->Start, SEEK_SET) < 0) {
        // Saved first, because the close inside CloseFile can overwrite errno.
        const int reason = errno;
        CloseFile(reader);
        fail(std::string("cannot open: ") + std::strerror(reason), reason);
    }
    // From here on mpg123_close (or a failed open) gives the reader to CloseFile.
    if (mpg123_replace_reader_handle(m_decoder, ReadFile, SeekFile, CloseFile) != MPG123_OK) {
        CloseFile(reader);
        fail(std::string("cannot open: ") + mpg123_strerror(m_decoder));
    }
    if (mpg123_open_handle(m_decoder, reader) != MPG123_OK) {
        // The text is taken before mpg123_close, as a later call on the handle can change its
        // error.
        const std::string reason = mpg123_strerror(m_decoder);
        mpg123_close(m_decoder);
        fail("cannot open: " + reason);
    }
    if (!FixFormat(m_decoder, m_format)) {
        const std::string reason = mpg123_strerror(m_decoder);
        mpg123_close(m_decoder);
        fail("not MPEG audio that can be decoded (" + reason + ")");
    }
    // Set only once the format is fixed; the failure paths above have already released the reader,
    // so Close must not do it again.
    m_open = true;
    // libmpg123 handles are not thread-safe: the length is asked for here, before any decoding
    // thread uses the handle.
    const off_t samples = mpg123_length(m_decoder);
    m_length = samples < 0 ? 0 : static_cast<std::int64_t>(samples);
}

void FileDecoder::Close()
{
    if (m_open)
        mpg123_close(m_decoder);
    m_open = false;
    m_length = 0;
}

} // namespace mevrada

/*
 * Sets up libmpg123 handles and lets them decode from a memory block: the read and seek callbacks
 * share one MemoryStream and both keep its Position between 0 and Size.
 */
#include "jobs/memory_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace mevrada {

mpg123_handle* NewDecoder(bool gapless, int encoding)
{
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (decoder == nullptr)
        return nullptr;
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Gapless trimming is on by default in libmpg123, so only switching it off needs a call.
    if (!gapless)
        mpg123_param(decoder, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // Every rate libmpg123 knows, mono or stereo, so the stream's own format is always taken.
    mpg123_format_none(decoder);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, encoding);
    // The caller owns the handle and must free it with mpg123_delete.
    return decoder;
}

mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t count)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    // The subtraction is unsigned and relies on Position <= Size. With Size 10 and Position 8, a
    // request for 4 gives 2, the next 0, meaning end of stream.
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
    // Size itself is a valid target; a refused seek leaves Position unchanged.
    if (to < 0 || to > static_cast<off_t>(stream->Size))
        return -1;
    stream->Position = static_cast<std::size_t>(to);
    return to;
}

} // namespace mevrada

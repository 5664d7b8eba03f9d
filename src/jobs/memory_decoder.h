#pragma once

#include <mpg123.h>

#include <cstddef>
#include <cstdint>

namespace mevrada {

// A libmpg123 handle that takes every rate and mono or stereo in the given encoding, with its
// messages off. Without gapless, the decoder plays the encoder delay and padding, which stretch
// decoders trim themselves. nullptr when libmpg123 cannot make a handle.
mpg123_handle* NewDecoder(bool gapless, int encoding);

// Bytes in memory offered to libmpg123 as a stream: install ReadMemory and SeekMemory with
// mpg123_replace_reader_handle, then open the handle with a MemoryStream*.
struct MemoryStream
{
    const std::uint8_t* Bytes = nullptr;
    std::size_t Size = 0;
    std::size_t Position = 0;
};
mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t count);
off_t SeekMemory(void* handle, off_t offset, int whence);

} // namespace mevrada

#pragma once
// A 16-bit PCM WAV file: the 44-byte canonical header (a RIFF chunk holding a 16-byte "fmt "
// chunk of format 1 and the "data" chunk), then the samples as they are given. The samples go
// to the disk in blocks of about a megabyte, so that writing a decoded file costs a few hundred
// system calls per gigabyte rather than a hundred thousand; the header gets its final sizes
// when the file is closed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mevrada {

// Bytes of the WAV header before the samples.
inline constexpr std::int64_t WavHeaderBytes = 44;
// Samples are written once this many bytes are buffered; larger blocks go straight through.
inline constexpr std::size_t WavBlockBytes = 1 << 20;

class WavFile
{
public:
    WavFile() = default;
    // Closes the file as it is (its header sizes may still be 0): for a file given up.
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // Creates (or truncates) `path` for samples of `rate` Hz and `channels` channels, written
    // in blocks of `blockBytes` (a player writes each decoded block at once). Throws FileError
    // "<path>: cannot open: <system's reason>".
    void Create(const std::string& path, long rate, int channels,
                std::size_t blockBytes = WavBlockBytes);
    bool IsOpen() const { return m_fd >= 0; }

    // Appends samples. False when the system refused them (a full disk, a file size limit),
    // with errno left at its reason; the file is then incomplete.
    bool Write(const std::uint8_t* bytes, std::size_t count);
    // Bytes of samples given so far.
    std::int64_t DataBytes() const { return m_dataBytes; }
    // Writes what is buffered now (a paused run shows all it has decoded); false as Write.
    bool Flush();

    // Writes what is still buffered and the header with its final sizes, and closes the file.
    // False when any part of the file could not be written. Sizes above what the header's 32
    // bits hold are written as 0xFFFFFFFF, the usual sign for "up to the end of the file".
    bool Close();

private:
    // Keeps errno as the reason of the first failed write.
    void Fail();

    int m_fd = -1;
    std::string m_path;
    long m_rate = 0;
    int m_channels = 0;
    std::size_t m_blockBytes = WavBlockBytes;
    std::vector<std::uint8_t> m_buffer;
    std::int64_t m_dataBytes = 0;
    bool m_failed = false;
    int m_reason = 0; // errno of the first failed write
};

} // namespace mevrada

#pragma once
// The one place that sets up libmpg123: a handle that takes the stream's own format, the
// readers it decodes from (bytes in memory, or a file from its first MPEG frame) and the
// format fixed once the stream is open. The Player, the WAV conversion, the stretch decoders,
// the loudness measurement, the pause search and the display's samples all decode through it.

#include <mpg123.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace mevrada {

// A libmpg123 handle that takes every rate and mono or stereo in the given encoding, with its
// messages off. Without gapless, the decoder plays the encoder delay and padding, which stretch
// decoders trim themselves. nullptr when libmpg123 cannot make a handle.
mpg123_handle* NewDecoder(bool gapless, int encoding);

// The format of an open stream.
struct StreamFormat
{
    long Rate = 0;
    int Channels = 0;
    int Encoding = 0;
};

// Asks the open stream for its format and keeps the decoder to it from here on, whatever later
// frames say. False when the stream has no format libmpg123 can give.
bool FixFormat(mpg123_handle* decoder, StreamFormat& format);

// Bytes in memory offered to libmpg123 as a stream.
struct MemoryStream
{
    const std::uint8_t* Bytes = nullptr;
    std::size_t Size = 0;
    std::size_t Position = 0;
};
// Opens `decoder` on `stream` (which must outlive the decoding) and fixes its format. False
// when libmpg123 does not take the bytes as MPEG audio.
bool OpenMemory(mpg123_handle* decoder, MemoryStream& stream, StreamFormat& format);

// A file decoded by one libmpg123 handle, in signed 16-bit samples (what a PCM WAV file of the
// usual kind holds and what every audio device takes). The decoder reads the file from its
// first MPEG frame, as the analyser found it: a leading tag whose size field is wrong (one
// that claims to reach past the end, say) would otherwise make libmpg123 skip or refuse the
// audio. That frame is the Xing or Info frame when there is one, so that the decoder still
// takes its counts and encoder delays. Every failure throws FileError naming the file.
class FileDecoder
{
public:
    FileDecoder() = default;
    ~FileDecoder();
    FileDecoder(const FileDecoder&) = delete;
    FileDecoder& operator=(const FileDecoder&) = delete;

    // Sets up the handle; throws when libmpg123 cannot make one.
    void Load();
    // Releases the handle (closing the file first).
    void Unload();
    bool Loaded() const { return m_decoder != nullptr; }

    // Opens `input` and fixes the format of its first frame. Fails for a file that is not MPEG
    // audio.
    void Open(const std::string& input);
    void Close();
    bool IsOpen() const { return m_open; }

    const StreamFormat& Format() const { return m_format; }
    // Samples per channel the stream holds (libmpg123's count or estimate), 0 when unknown.
    std::int64_t Length() const { return m_length; }
    // Bytes of one sample frame (every channel's sample).
    int FrameBytes() const { return m_format.Channels * 2; }
    // The handle, for reading, seeking and libmpg123's error texts. One thread at a time.
    mpg123_handle* Handle() const { return m_decoder; }

private:
    mpg123_handle* m_decoder = nullptr;
    bool m_open = false;
    StreamFormat m_format;
    std::int64_t m_length = 0;
};

} // namespace mevrada

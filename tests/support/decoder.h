#pragma once
// Decoding checks with a real decoder (libmpg123): every written file must decode without a
// sync loss, and a VBR header's frame count must match the frames decoded.

#include <cstdint>
#include <string>
#include <vector>

namespace mevrada::test {

struct Decoded
{
    bool Opened = false;
    int Errors = 0;         // decode calls that failed (sync loss included)
    int ErrorCode = 0;      // libmpg123's code of the first failure (MPG123_OUT_OF_SYNC: sync lost)
    long FramesDecoded = 0; // audio frames decoded
    long HeaderFrames = -1; // frame count libmpg123 reports before decoding (VBR header), or -1
    bool Vbr = false;       // libmpg123 took the stream as variable-bitrate
    long Rate = 0;
};

// Decodes the whole file with resync disabled (a broken frame is an error, not a warning).
Decoded DecodeFile(const std::string& path);

// The whole file decoded by libmpg123 to signed 16-bit samples, as a player or a WAV writer
// should give them.
struct Pcm
{
    long Rate = 0;
    int Channels = 0;
    std::vector<std::uint8_t> Bytes;
};
// gapless false: every audio frame's samples, an encoder's delay and padding included, so that
// frame f's samples start at sample f * samples per frame.
Pcm DecodePcm(const std::string& path, bool gapless = true);

// Samples per channel in the whole file as libmpg123 decodes it with gapless trimming off: every
// audio frame's samples, an encoder's delay and padding included (a LAME/Info frame is not
// audio). Samples is -1 when the file does not open or a frame fails to decode.
struct SampleCount
{
    long Rate = 0;
    std::int64_t Samples = -1;
};
SampleCount CountSamples(const std::string& path);

// The whole file decoded by libmpg123 to 32-bit float samples (interleaved, full scale 1.0, not
// clipped), gapless trimming on. Rate is 0 when the file does not open or decode.
struct FloatPcm
{
    long Rate = 0;
    int Channels = 0;
    std::vector<float> Samples;
};
FloatPcm DecodeFloat(const std::string& path);

} // namespace mevrada::test

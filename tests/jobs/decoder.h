#pragma once
// Decoding checks with a real decoder (libmpg123): every written file must decode without a
// sync loss, and a VBR header's frame count must match the frames decoded.

#include <string>

namespace mevrada::test {

struct Decoded
{
    bool Opened = false;
    int Errors = 0;         // decode calls that failed (sync loss included)
    long FramesDecoded = 0; // audio frames decoded
    long HeaderFrames = -1; // frame count libmpg123 reports before decoding (VBR header), or -1
    bool Vbr = false;       // libmpg123 took the stream as variable-bitrate
    long Rate = 0;
};

// Decodes the whole file with resync disabled (a broken frame is an error, not a warning).
Decoded DecodeFile(const std::string& path);

} // namespace mevrada::test

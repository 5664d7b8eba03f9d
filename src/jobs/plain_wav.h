#pragma once
// WAV output of one MPEG audio file decoded by one libmpg123 handle on the caller's thread, a
// block at a time: for the streams ThreadedWav cannot cut into stretches, and for a file that
// gets a single thread (a run over many files, a process allowed one core). The caller looks
// at pause and cancel between blocks; nothing else runs for it.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/mpeg_decoder.h"
#include "jobs/wav_file.h"

namespace mevrada {

class PlainWav
{
public:
    // Opens `input` for decoding and creates the WAV file `output`. Throws FileError naming
    // the input (not MPEG audio that can be decoded) or the output (cannot be created).
    void Start(const std::string& input, const std::string& output);

    enum class State
    {
        Running,
        Done,         // every sample is written; call Finish
        DecodeFailed, // the input stopped decoding (Error tells why)
        OutputFailed, // the WAV file refused samples (Error tells why)
    };
    // Decodes one block of samples and writes it.
    State Step();
    // Called while the run is paused: the samples decoded so far go to the file, so that it
    // shows where the run holds.
    void Hold() { m_wav.Flush(); }
    const std::string& Error() const { return m_error; }
    // Share of the stream decoded, 0..1.
    double Share() const;
    // The audio frames decoded, once Done.
    std::int64_t Frames() const;
    // Closes the WAV file, which gets its final sizes. Throws FileError naming the file when it
    // could not be written completely.
    void Finish();

private:
    FileDecoder m_decoder;
    WavFile m_wav;
    std::string m_output;
    std::vector<unsigned char> m_block;
    std::int64_t m_samples = 0; // per channel, decoded so far
    std::string m_error;
};

} // namespace mevrada

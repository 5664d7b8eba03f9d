#pragma once
// An MPEG audio file cut into stretches of whole frames that decoders on several threads decode
// independently, each with a libmpg123 handle of its own, starting a few frames early so that
// the decoder's state (the Layer III bit reservoir, the overlap of the previous granule, the
// synthesis filter's memory) is the one a single decoder would have by the stretch's first
// frame. Each stretch gives exactly the samples one decoder gives for its frames, gapless
// trimming included. Streams where that cannot be promised (free format, bytes between frames,
// changing formats, unusual encoder delays) are refused up front. The WAV conversion and the
// loudness measurement decode long files this way.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mevrada {

// Samples (bytes of 16-bit PCM) one stretch holds by default.
inline constexpr std::int64_t StretchPcmBytes = 2 << 20;

class StretchPlan
{
public:
    struct Stretch
    {
        std::int64_t DecodeFrom = 0; // byte where its decoder starts
        std::int64_t DecodeEnd = 0;  // byte after its last frame
        std::int64_t FirstFrame = 0; // audio frame decoded first (counted from the first audio
                                     // frame; 0 also when the decoder reads the header frame)
        std::int64_t Frame = 0;      // its own first audio frame
        std::int64_t EndFrame = 0;   // after its last audio frame
    };

    StretchPlan() = default;
    ~StretchPlan();
    StretchPlan(const StretchPlan&) = delete;
    StretchPlan& operator=(const StretchPlan&) = delete;

    // Walks the frames of `input` and cuts them into stretches of `stretchFrames` frames (0:
    // about StretchPcmBytes of 16-bit samples). Each stretch can also give the exact samples of
    // the `leadFrames` frames before its own (the last ones of the stretch before). False (with
    // the reason in WhyNot) for a file that one decoder must decode; never throws FileError. The
    // file stays open for Decode.
    bool Prepare(const std::string& input, std::int64_t stretchFrames, std::int64_t leadFrames = 0);
    const std::string& WhyNot() const { return m_whyNot; }

    std::size_t Count() const { return m_stretches.size(); }
    // The audio frames of the stream, every stretch's together.
    std::int64_t Frames() const { return m_stretches.empty() ? 0 : m_stretches.back().EndFrame; }
    long Rate() const { return m_rate; }
    int Channels() const { return m_channels; }
    // The 16-bit encoding the stream opened with (the Player's).
    int Encoding() const { return m_encoding; }
    // Samples per channel of the whole stream after the trimming.
    std::int64_t Samples() const { return m_trimEnd - m_trimBegin; }

    // Samples per channel before stretch i's own that Decode hands over first: the lead frames'
    // within the stream's trimming (fewer at the start of the stream).
    std::int64_t LeadSamples(std::size_t i) const;

    // Decodes stretch i with a decoder of its own giving samples in `encoding`
    // (MPG123_ENC_SIGNED_16 or MPG123_ENC_FLOAT_32). `keep` is handed the lead samples, then the
    // stretch's own samples within the stream's trimming, in order, in blocks of whole sample
    // frames. `file` is a
    // buffer for the stretch's bytes. False with `error` set when the stretch does not decode to
    // the samples its frames hold.
    //
    // `proceed`, when given, is asked before each block of a few frames: false stops the
    // decoding (false is returned with an empty error). It may wait, to hold the decoding
    // during a pause.
    bool Decode(std::size_t i, int encoding, std::vector<std::uint8_t>& file,
                const std::function<void(const std::uint8_t*, std::size_t)>& keep,
                std::string& error, const std::function<bool()>& proceed = {}) const;

private:
    std::string m_whyNot;
    int m_fd = -1; // the input, open from Prepare on
    long m_rate = 0;
    int m_channels = 0;
    int m_encoding = 0;
    int m_samplesPerFrame = 0;
    std::int64_t m_leadFrames = 0;
    std::int64_t m_streamStart = 0;
    std::int64_t m_trimBegin = 0; // samples of the whole decoding before the first one kept
    std::int64_t m_trimEnd = 0;   // sample after the last one kept
    std::vector<Stretch> m_stretches;
};

} // namespace mevrada

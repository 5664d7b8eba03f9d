#pragma once
// The tags a loudness gain change reads and writes, through TagLib on the file's bytes in
// memory (every other frame and item kept as it is):
// - ReplayGain 2.0 in the ID3 v2 tag: TXXX frames REPLAYGAIN_TRACK_GAIN ("-0.53 dB"),
//   REPLAYGAIN_TRACK_PEAK ("0.912345", linear) and the _ALBUM_ pair, holding what is left to a
//   player after the change made in the frames;
// - mp3gain's undo record in the APEv2 tag: MP3GAIN_UNDO ("+003,+003,N": the steps that undo the
//   change, left and right channel, W when the values wrapped around 0..255) and MP3GAIN_MINMAX
//   ("062,203": the smallest and largest global_gain of the file as it now is).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mevrada {

// The steps that undo a change, per channel, as mp3gain records them.
struct GainUndo
{
    int Left = 0;
    int Right = 0;
    bool Wrapped = false;
};

// "+003,+003,N" and back; nullopt for a text of another form.
std::string GainUndoText(const GainUndo& undo);
std::optional<GainUndo> ParseGainUndo(const std::string& text);

// The ReplayGain 2.0 values to write; a value left empty removes its frame.
struct ReplayGainValues
{
    std::optional<double> TrackGainDb;
    std::optional<double> TrackPeak;
    std::optional<double> AlbumGainDb;
    std::optional<double> AlbumPeak;
};

// What to change in a file's tags.
struct GainTagEdit
{
    ReplayGainValues ReplayGain;
    // The APEv2 items: set to the given values, or removed when empty. The APEv2 tag goes when
    // it holds nothing else.
    std::optional<GainUndo> Undo;
    std::optional<std::pair<int, int>> MinMax;
};

// The whole file's bytes with the edit made. Throws std::runtime_error when TagLib cannot
// write the tags.
std::vector<std::uint8_t> WithGainTags(const std::vector<std::uint8_t>& file,
                                       const GainTagEdit& edit);

// The undo record in the APEv2 tag of the file's bytes, if any (an unreadable one counts as
// none).
std::optional<GainUndo> ReadGainUndo(const std::vector<std::uint8_t>& file);

// The ReplayGain 2.0 values of the ID3 v2 tag of the file's bytes (those it has).
ReplayGainValues ReadReplayGain(const std::vector<std::uint8_t>& file);

} // namespace mevrada

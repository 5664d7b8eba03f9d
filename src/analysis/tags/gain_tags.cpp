/*
 * Writes and reads loudness-gain metadata of an MP3 held in memory: ReplayGain texts as TXXX
 * frames of the ID3 v2 tag, and the mp3gain undo and min/max records as APEv2 items. Writing turns
 * each number into text, replaces or removes the matching entries in both tags, then saves once
 * into an in-memory stream whose bytes become the result. The two readers open the bytes the same
 * way and turn the stored texts back into numbers. Nothing is shared between calls, and the
 * caller's bytes are never altered.
 */
#include "analysis/tags/gain_tags.h"

#include <taglib/apetag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace mevrada {
namespace {

// Writing and reading the undo record both use this key, so a changed spelling would leave records
// in existing files unfound.
constexpr const char* UndoKey = "MP3GAIN_UNDO";
constexpr const char* MinMaxKey = "MP3GAIN_MINMAX";

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Removes every TXXX frame whose description is `name` in any letter case (players write both
// "REPLAYGAIN_TRACK_GAIN" and "replaygain_track_gain"), then adds one with `value` when given.
void SetUserText(TagLib::ID3v2::Tag& tag, const std::string& name,
                 const std::optional<std::string>& value)
{
    // A list of its own, since removeFrame changes the tag's list while the loop runs.
    const TagLib::ID3v2::FrameList frames = tag.frameList("TXXX");
    for (TagLib::ID3v2::Frame* frame : frames) {
        auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        // Only the description is upper-cased here, so `name` must be passed in upper case or
        // nothing matches.
        if (text != nullptr && Upper(text->description().to8Bit(true)) == name)
            tag.removeFrame(frame);
    }
    if (!value)
        return;
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);
    frame->setDescription(TagLib::String(name, TagLib::String::UTF8));
    frame->setText(TagLib::String(*value, TagLib::String::UTF8));
    // The tag owns the frame from here on and deletes it.
    tag.addFrame(frame);
}

// Passes an empty value on as nullopt, which SetUserText takes as "remove only". With "%+.2f dB",
// -0.534 gives "-0.53 dB".
std::optional<std::string> Formatted(const std::optional<double>& value, const char* format)
{
    if (!value)
        return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, format, *value);
    return std::string(text);
}

} // namespace

std::string GainUndoText(const GainUndo& undo)
{
    char text[32];
    // The width of 4 counts the sign, which is always written: 3 becomes "+003" and -12 becomes
    // "-012".
    std::snprintf(text, sizeof text, "%+04d,%+04d,%c", undo.Left, undo.Right,
                  undo.Wrapped ? 'W' : 'N');
    return text;
}

std::optional<GainUndo> ParseGainUndo(const std::string& text)
{
    int left = 0;
    int right = 0;
    char wrap = 0;
    int used = 0;
    // %n stores the characters consumed and is not counted in the result, hence 3. Comparing it
    // with the length rejects trailing text: "+003,+003,N" consumes 11 of 11, "+003,+003,Nx" only
    // 11 of 12.
    if (std::sscanf(text.c_str(), "%d,%d,%c%n", &left, &right, &wrap, &used) != 3 ||
        used != static_cast<int>(text.size()) || (wrap != 'N' && wrap != 'W') || left < -255 ||
        left > 255 || right < -255 || right > 255)
        return std::nullopt;
    return GainUndo{left, right, wrap == 'W'};
}

std::vector<std::uint8_t> WithGainTags(const std::vector<std::uint8_t>& file,
                                       const GainTagEdit& edit)
{
    TagLib::ByteVector bytes(reinterpret_cast<const char*>(file.data()),
                             static_cast<unsigned>(file.size()));
    TagLib::ByteVectorStream stream(bytes);
    // The file works through a pointer to `stream`, so the stream must be declared first and
    // outlive it. The false skips reading the audio properties, which tag work does not need.
    TagLib::MPEG::File mpeg(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!mpeg.isOpen())
        throw std::runtime_error("TagLib cannot read the tags");
    // A tag already there keeps its version; a new one is ID3 v2.4.
    const bool hadTag = mpeg.hasID3v2Tag();
    TagLib::ID3v2::Tag& tag = *mpeg.ID3v2Tag(true);
    // Only major version 3 selects v3, so an ID3 v2.2 tag is saved as v2.4.
    const auto version =
        hadTag && tag.header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
    const ReplayGainValues& values = edit.ReplayGain;
    SetUserText(tag, "REPLAYGAIN_TRACK_GAIN", Formatted(values.TrackGainDb, "%+.2f dB"));
    SetUserText(tag, "REPLAYGAIN_TRACK_PEAK", Formatted(values.TrackPeak, "%.6f"));
    SetUserText(tag, "REPLAYGAIN_ALBUM_GAIN", Formatted(values.AlbumGainDb, "%+.2f dB"));
    SetUserText(tag, "REPLAYGAIN_ALBUM_PEAK", Formatted(values.AlbumPeak, "%.6f"));

    TagLib::APE::Tag& ape = *mpeg.APETag(true);
    if (edit.Undo)
        ape.addValue(UndoKey, GainUndoText(*edit.Undo), true);
    else
        ape.removeItem(UndoKey);
    if (edit.MinMax) {
        char text[16];
        // Zero-padded to three digits: 62 and 203 give "062,203".
        std::snprintf(text, sizeof text, "%03d,%03d", edit.MinMax->first, edit.MinMax->second);
        ape.addValue(MinMaxKey, text, true);
    } else {
        ape.removeItem(MinMaxKey);
    }
    // An empty tag is not written (TagLib strips it); the ID3 v1 tag and any other tag stay.
    if (!mpeg.save(TagLib::MPEG::File::ID3v2 | TagLib::MPEG::File::APE, TagLib::File::StripNone,
                   version, TagLib::File::DoNotDuplicate))
        throw std::runtime_error("TagLib cannot write the tags");
    // Points into the stream's own buffer, so the bytes are copied out before the stream goes
    // away.
    const TagLib::ByteVector* out = stream.data();
    return std::vector<std::uint8_t>(out->begin(), out->end());
}

ReplayGainValues ReadReplayGain(const std::vector<std::uint8_t>& file)
{
    ReplayGainValues values;
    TagLib::ByteVector bytes(reinterpret_cast<const char*>(file.data()),
                             static_cast<unsigned>(file.size()));
    TagLib::ByteVectorStream stream(bytes);
    TagLib::MPEG::File mpeg(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!mpeg.isOpen() || !mpeg.hasID3v2Tag())
        return values;
    for (TagLib::ID3v2::Frame* frame : mpeg.ID3v2Tag()->frameList("TXXX")) {
        auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        // The field list starts with the description and the value follows it, so fewer than two
        // fields means there is no value to read.
        if (text == nullptr || text->fieldList().size() < 2)
            continue;
        const std::string name = Upper(text->description().to8Bit(true));
        // strtod reads "-0.53 dB" up to the unit.
        const double value = std::strtod(text->fieldList()[1].to8Bit(true).c_str(), nullptr);
        // Frames are taken in tag order, so when a name occurs twice the later one wins. Other
        // descriptions are ignored.
        if (name == "REPLAYGAIN_TRACK_GAIN")
            values.TrackGainDb = value;
        else if (name == "REPLAYGAIN_TRACK_PEAK")
            values.TrackPeak = value;
        else if (name == "REPLAYGAIN_ALBUM_GAIN")
            values.AlbumGainDb = value;
        else if (name == "REPLAYGAIN_ALBUM_PEAK")
            values.AlbumPeak = value;
    }
    return values;
}

std::optional<GainUndo> ReadGainUndo(const std::vector<std::uint8_t>& file)
{
    TagLib::ByteVector bytes(reinterpret_cast<const char*>(file.data()),
                             static_cast<unsigned>(file.size()));
    TagLib::ByteVectorStream stream(bytes);
    TagLib::MPEG::File mpeg(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!mpeg.isOpen() || !mpeg.hasAPETag())
        return std::nullopt;
    const TagLib::APE::ItemListMap& items = mpeg.APETag()->itemListMap();
    // TagLib files APE items under upper-case keys, so the upper-case constant finds the item
    // however the file spells it.
    const auto found = items.find(UndoKey);
    if (found == items.end())
        return std::nullopt;
    return ParseGainUndo(found->second.toString().to8Bit(true));
}

} // namespace mevrada

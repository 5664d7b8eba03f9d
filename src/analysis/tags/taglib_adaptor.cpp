#include "analysis/tags/taglib_adaptor.h"

#include "analysis/tags/tag_bytes.h"

#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2extendedheader.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2synchdata.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

namespace mevrada {
namespace {

using tags::TagBytes;

std::string Utf8(const TagLib::String& text)
{
    return text.to8Bit(true);
}

bool IsLatin1(const TagLib::String& text)
{
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x100; });
}

// ID3 v2.4 holds UTF-8; ID3 v2.3 knows only Latin-1 and UTF-16.
TagLib::String::Type EncodingFor(const TagLib::String& text, int version)
{
    if (version == 4)
        return TagLib::String::UTF8;
    return IsLatin1(text) ? TagLib::String::Latin1 : TagLib::String::UTF16;
}

// Sets the text frame `id`: the first such frame takes the text in its place (the frames keep
// their order), any further ones go; "" removes them all; a new frame goes at the end.
void SetText(TagLib::ID3v2::Tag& tag, const char* id, const std::optional<std::string>& value,
             int version)
{
    if (!value)
        return;
    const TagLib::String text(*value, TagLib::String::UTF8);
    const TagLib::ID3v2::FrameList frames = tag.frameList(id);
    TagLib::ID3v2::TextIdentificationFrame* kept = nullptr;
    for (TagLib::ID3v2::Frame* frame : frames) {
        auto* textFrame = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame);
        if (textFrame != nullptr && kept == nullptr && !value->empty())
            kept = textFrame;
        else
            tag.removeFrame(frame);
    }
    if (value->empty())
        return;
    if (kept == nullptr) {
        kept = new TagLib::ID3v2::TextIdentificationFrame(TagLib::ByteVector(id),
                                                          EncodingFor(text, version));
        tag.addFrame(kept);
    }
    kept->setTextEncoding(EncodingFor(text, version));
    kept->setText(text);
}

// The comment a player shows: the COMM frame without a description. Those with one (a
// program's own notes) stay.
void SetComment(TagLib::ID3v2::Tag& tag, const std::optional<std::string>& value, int version)
{
    if (!value)
        return;
    const TagLib::String text(*value, TagLib::String::UTF8);
    TagLib::ID3v2::CommentsFrame* kept = nullptr;
    const TagLib::ID3v2::FrameList frames = tag.frameList("COMM");
    for (TagLib::ID3v2::Frame* frame : frames) {
        auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame);
        if (comment == nullptr || !comment->description().isEmpty())
            continue;
        if (kept == nullptr && !value->empty())
            kept = comment;
        else
            tag.removeFrame(frame);
    }
    if (value->empty())
        return;
    if (kept == nullptr) {
        kept = new TagLib::ID3v2::CommentsFrame(EncodingFor(text, version));
        kept->setLanguage("eng");
        tag.addFrame(kept);
    }
    kept->setTextEncoding(EncodingFor(text, version));
    kept->setText(text);
}

// The frame identifiers of a tag, with how often each occurs.
std::map<std::string, int> FrameIds(TagLib::ID3v2::Tag& tag)
{
    std::map<std::string, int> ids;
    for (const TagLib::ID3v2::Frame* frame : tag.frameList())
        ++ids[std::string(frame->frameID().data(), frame->frameID().size())];
    return ids;
}

// Why TagLib's reading of the tag would lose bytes of it, or "": its frames must fill the tag
// up to the padding (zeros). A tag unsynchronised as a whole (ID3 v2.3) is read through its
// decoded bytes, whose positions differ; it is not checked here.
std::string UnreadFrames(TagLib::ID3v2::Tag& tag, const TagLib::ByteVector& bytes)
{
    const TagLib::ID3v2::Header& header = *tag.header();
    if (header.unsynchronisation() && header.majorVersion() <= 3)
        return {};
    std::size_t position = TagLib::ID3v2::Header::size();
    if (header.extendedHeader() && tag.extendedHeader() != nullptr)
        position += tag.extendedHeader()->size();
    const unsigned int frameHeader = TagLib::ID3v2::Frame::headerSize(header.majorVersion());
    for (const TagLib::ID3v2::Frame* frame : tag.frameList())
        position += frameHeader + frame->size();
    const std::size_t end =
        std::min<std::size_t>(bytes.size(), TagLib::ID3v2::Header::size() + header.tagSize());
    for (std::size_t at = position; at < end; ++at)
        if (bytes[static_cast<unsigned int>(at)] != 0)
            return "TagLib reads its frames only up to byte " + std::to_string(position) + " of " +
                   std::to_string(end);
    return {};
}

// Where each frame of an ID3 v2.3 or v2.4 tag lies in its bytes: frame headers of 10 bytes (a
// 4-byte identifier, the size of the data after the header, 32 bits in v2.3 and seven bits per
// byte in v2.4, and 2 bytes of flags), up to the padding (a zero byte) or the end of the tag.
struct FrameSpan
{
    std::size_t Start = 0;
    std::size_t Length = 0;
};

std::vector<FrameSpan> FrameSpans(TagLib::ID3v2::Tag& tag, const TagLib::ByteVector& bytes)
{
    const TagLib::ID3v2::Header& header = *tag.header();
    const unsigned int version = header.majorVersion();
    std::size_t position = TagLib::ID3v2::Header::size();
    if (header.extendedHeader() && tag.extendedHeader() != nullptr)
        position += tag.extendedHeader()->size();
    const std::size_t end =
        std::min<std::size_t>(bytes.size(), TagLib::ID3v2::Header::size() + header.tagSize());
    std::vector<FrameSpan> spans;
    while (position + 10 <= end && bytes[static_cast<unsigned int>(position)] != 0) {
        const TagLib::ByteVector sizeBytes = bytes.mid(static_cast<unsigned int>(position) + 4, 4);
        const std::size_t size =
            version == 4 ? TagLib::ID3v2::SynchData::toUInt(sizeBytes) : sizeBytes.toUInt(true);
        if (position + 10 + size > end)
            break;
        spans.push_back({position, 10 + size});
        position += 10 + size;
    }
    return spans;
}

// The frame identifiers an edit replaces, as TagLib names them once read (TDRC for a TYER).
bool Replaces(const TagLib::ID3v2::Frame& frame, const TagV2Edit& edit)
{
    const TagLib::ByteVector id = frame.frameID();
    if (id == "COMM") {
        const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(&frame);
        return edit.Comment && comment != nullptr && comment->description().isEmpty();
    }
    return (id == "TIT2" && edit.Title) || (id == "TPE1" && edit.Artist) ||
           (id == "TALB" && edit.Album) || (id == "TDRC" && edit.Year) ||
           (id == "TCON" && edit.Genre) || (id == "TRCK" && edit.Track);
}

// The new frames of an edit, rendered for `version` by TagLib, by the identifier they replace
// (as TagLib names it once read); empty when they cannot be told apart.
std::vector<std::pair<std::string, TagLib::ByteVector>> NewFrames(const TagV2Edit& edit,
                                                                  int version)
{
    TagLib::ID3v2::Tag fresh;
    SetText(fresh, "TIT2", edit.Title, version);
    SetText(fresh, "TPE1", edit.Artist, version);
    SetText(fresh, "TALB", edit.Album, version);
    SetText(fresh, "TDRC", edit.Year, version);
    SetText(fresh, "TCON", edit.Genre, version);
    SetText(fresh, "TRCK", edit.Track, version);
    SetComment(fresh, edit.Comment, version);
    const TagLib::ByteVector rendered =
        fresh.render(version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
    const std::span<const std::uint8_t> renderedBytes(
        reinterpret_cast<const std::uint8_t*>(rendered.data()), rendered.size());
    TagBytes parsed(renderedBytes);
    std::vector<std::pair<std::string, TagLib::ByteVector>> frames;
    if (parsed.Tag() == nullptr)
        return frames;
    const std::vector<FrameSpan> spans = FrameSpans(*parsed.Tag(), parsed.Bytes());
    const TagLib::ID3v2::FrameList& list = parsed.Tag()->frameList();
    if (spans.size() != list.size())
        return frames;
    std::size_t i = 0;
    for (const TagLib::ID3v2::Frame* frame : list) {
        const FrameSpan span = spans[i++];
        frames.emplace_back(std::string(frame->frameID().data(), frame->frameID().size()),
                            rendered.mid(static_cast<unsigned int>(span.Start),
                                         static_cast<unsigned int>(span.Length)));
    }
    return frames;
}

constexpr const char* UndoKey = "MP3GAIN_UNDO";
constexpr const char* MinMaxKey = "MP3GAIN_MINMAX";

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
    const TagLib::ID3v2::FrameList frames = tag.frameList("TXXX");
    for (TagLib::ID3v2::Frame* frame : frames) {
        auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (text != nullptr && Upper(Utf8(text->description())) == name)
            tag.removeFrame(frame);
    }
    if (!value)
        return;
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);
    frame->setDescription(TagLib::String(name, TagLib::String::UTF8));
    frame->setText(TagLib::String(*value, TagLib::String::UTF8));
    tag.addFrame(frame);
}

std::optional<std::string> Formatted(const std::optional<double>& value, const char* format)
{
    if (!value)
        return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, format, *value);
    return std::string(text);
}

constexpr unsigned int Padding = 1024; // room for a later edit in place by another program

// The source tag with the edit made and every other frame's bytes as they are, in their order: a
// new frame takes the place of the first frame it replaces, or goes after the others. Empty
// when the frames cannot be laid out so (TagLib read other frames than lie in the bytes).
TagLib::ByteVector Spliced(TagLib::ID3v2::Tag& tag, const TagLib::ByteVector& bytes,
                           const TagV2Edit& edit, int version)
{
    const std::vector<FrameSpan> spans = FrameSpans(tag, bytes);
    const TagLib::ID3v2::FrameList& frames = tag.frameList();
    if (spans.size() != frames.size())
        return {};
    auto fresh = NewFrames(edit, version);
    std::size_t wanted = 0;
    for (const auto* field : {&edit.Title, &edit.Artist, &edit.Album, &edit.Year, &edit.Comment,
                              &edit.Genre, &edit.Track})
        wanted += *field && !(*field)->empty() ? 1 : 0;
    if (fresh.size() != wanted)
        return {};
    TagLib::ByteVector body;
    std::size_t i = 0;
    for (const TagLib::ID3v2::Frame* frame : frames) {
        const FrameSpan span = spans[i++];
        if (!Replaces(*frame, edit)) {
            body.append(bytes.mid(static_cast<unsigned int>(span.Start),
                                  static_cast<unsigned int>(span.Length)));
            continue;
        }
        const std::string id(frame->frameID().data(), frame->frameID().size());
        const auto found = std::find_if(fresh.begin(), fresh.end(),
                                        [&](const auto& entry) { return entry.first == id; });
        if (found != fresh.end()) {
            body.append(found->second);
            fresh.erase(found);
        }
    }
    for (const auto& entry : fresh)
        body.append(entry.second);
    TagLib::ID3v2::Header header;
    header.setMajorVersion(static_cast<unsigned int>(version));
    header.setTagSize(body.size() + Padding);
    TagLib::ByteVector result = header.render();
    result.append(body);
    result.append(TagLib::ByteVector(Padding, '\0'));
    return result;
}

} // namespace

bool TagV2Edit::Changes() const
{
    return Title || Artist || Album || Year || Comment || Genre || Track || Version != 0;
}

bool TagV2Edit::HasTexts() const
{
    for (const auto* field : {&Title, &Artist, &Album, &Year, &Comment, &Genre})
        if (*field && !(*field)->empty())
            return true;
    return false;
}

TagV2Rendered EditTagV2(std::span<const std::uint8_t> source, const TagV2Edit& edit)
{
    TagV2Rendered result;
    std::unique_ptr<TagBytes> parsed;
    TagLib::ID3v2::Tag fresh;
    TagLib::ID3v2::Tag* tag = &fresh;
    int sourceVersion = 0;
    if (!source.empty()) {
        parsed = std::make_unique<TagBytes>(source);
        tag = parsed->Tag();
        if (tag == nullptr) {
            result.Problem = "TagLib does not read it as an ID3 v2.2, v2.3 or v2.4 tag";
            return result;
        }
        sourceVersion = static_cast<int>(tag->header()->majorVersion());
        if (const std::string lost = UnreadFrames(*tag, parsed->Bytes()); !lost.empty()) {
            result.Problem = lost;
            return result;
        }
    }
    const int version = edit.Version == 3 || edit.Version == 4 ? edit.Version
                        : sourceVersion == 3                   ? 3
                                                               : 4;
    // Kept in its version, the tag keeps every frame the edit does not replace byte for byte;
    // in another version (or unsynchronised as a whole) TagLib writes all of its frames anew.
    TagLib::ByteVector spliced;
    if (parsed != nullptr && version == sourceVersion && !tag->header()->unsynchronisation())
        spliced = Spliced(*tag, parsed->Bytes(), edit, version);
    SetText(*tag, "TIT2", edit.Title, version);
    SetText(*tag, "TPE1", edit.Artist, version);
    SetText(*tag, "TALB", edit.Album, version);
    // TagLib holds the year as TDRC (reading TYER of an ID3 v2.3 tag as it) and writes it back
    // as TYER into an ID3 v2.3 tag.
    SetText(*tag, "TDRC", edit.Year, version);
    SetText(*tag, "TCON", edit.Genre, version);
    SetText(*tag, "TRCK", edit.Track, version);
    SetComment(*tag, edit.Comment, version);
    const TagLib::ByteVector rendered =
        !spliced.isEmpty() ? spliced
                           : tag->render(version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
    // Every frame must come back: TagLib leaves out frames it cannot write in the version asked
    // for (an ID3 v2.2 frame it does not know, a frame marked to be dropped when the tag
    // changes). Such a tag is better copied as it is.
    const std::span<const std::uint8_t> renderedBytes(
        reinterpret_cast<const std::uint8_t*>(rendered.data()), rendered.size());
    TagBytes check(renderedBytes);
    if (check.Tag() == nullptr || FrameIds(*check.Tag()) != FrameIds(*tag)) {
        result.Problem = "TagLib would not write all of its frames back";
        return result;
    }
    result.Bytes.assign(renderedBytes.begin(), renderedBytes.end());
    result.Version = version;
    return result;
}

std::optional<TagV2Texts> ReadTagV2(std::span<const std::uint8_t> bytes)
{
    TagBytes parsed(bytes);
    TagLib::ID3v2::Tag* tag = parsed.Tag();
    if (tag == nullptr)
        return std::nullopt;
    TagV2Texts texts;
    texts.Version = static_cast<int>(tag->header()->majorVersion());
    const auto text = [&](const char* id) {
        const TagLib::ID3v2::FrameList& frames = tag->frameList(id);
        return frames.isEmpty() ? std::string() : Utf8(frames.front()->toString());
    };
    texts.Title = text("TIT2");
    texts.Artist = text("TPE1");
    texts.Album = text("TALB");
    texts.Year = text("TDRC");
    texts.Track = text("TRCK");
    // TagLib's genre reads "(17)" and "17" as the genre's name.
    texts.Genre = Utf8(tag->genre());
    for (TagLib::ID3v2::Frame* frame : tag->frameList("COMM")) {
        auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame);
        if (comment != nullptr && comment->description().isEmpty()) {
            texts.Comment = Utf8(comment->text());
            break;
        }
    }
    texts.Cover = !tag->frameList("APIC").isEmpty();
    return texts;
}

std::string GainUndoText(const GainUndo& undo)
{
    char text[32];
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
    if (std::sscanf(text.c_str(), "%d,%d,%c%n", &left, &right, &wrap, &used) != 3 ||
        used != static_cast<int>(text.size()) || (wrap != 'N' && wrap != 'W') || left < -255 ||
        left > 255 || right < -255 || right > 255)
        return std::nullopt;
    return GainUndo{left, right, wrap == 'W'};
}

std::vector<std::uint8_t> WithGainTags(const std::vector<std::uint8_t>& file,
                                       const GainTagEdit& edit)
{
    TagBytes bytes(file);
    TagLib::MPEG::File& mpeg = bytes.File();
    if (!mpeg.isOpen())
        throw std::runtime_error("TagLib cannot read the tags");
    // A tag already there keeps its version; a new one is ID3 v2.4.
    const bool hadTag = mpeg.hasID3v2Tag();
    TagLib::ID3v2::Tag& tag = *mpeg.ID3v2Tag(true);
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
        std::snprintf(text, sizeof text, "%03d,%03d", edit.MinMax->first, edit.MinMax->second);
        ape.addValue(MinMaxKey, text, true);
    } else {
        ape.removeItem(MinMaxKey);
    }
    // An empty tag is not written (TagLib strips it); the ID3 v1 tag and any other tag stay.
    if (!mpeg.save(TagLib::MPEG::File::ID3v2 | TagLib::MPEG::File::APE, TagLib::File::StripNone,
                   version, TagLib::File::DoNotDuplicate))
        throw std::runtime_error("TagLib cannot write the tags");
    return bytes.Written();
}

ReplayGainValues ReadReplayGain(const std::vector<std::uint8_t>& file)
{
    ReplayGainValues values;
    TagBytes bytes(file);
    TagLib::MPEG::File& mpeg = bytes.File();
    if (!mpeg.isOpen() || !mpeg.hasID3v2Tag())
        return values;
    for (TagLib::ID3v2::Frame* frame : mpeg.ID3v2Tag()->frameList("TXXX")) {
        auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (text == nullptr || text->fieldList().size() < 2)
            continue;
        const std::string name = Upper(Utf8(text->description()));
        // strtod reads "-0.53 dB" up to the unit.
        const double value = std::strtod(Utf8(text->fieldList()[1]).c_str(), nullptr);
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
    TagBytes bytes(file);
    TagLib::MPEG::File& mpeg = bytes.File();
    if (!mpeg.isOpen() || !mpeg.hasAPETag())
        return std::nullopt;
    const TagLib::APE::ItemListMap& items = mpeg.APETag()->itemListMap();
    const auto found = items.find(UndoKey);
    if (found == items.end())
        return std::nullopt;
    return ParseGainUndo(Utf8(found->second.toString()));
}

} // namespace mevrada

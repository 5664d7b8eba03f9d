/*
 * Turns the bytes of a cue sheet into a CueSheet, and a CueSheet back into text. Reading goes
 * through stages that each rely on the one before: the bytes become UTF-8, the text is checked for
 * NUL bytes and for lines that open with an unknown command, libcue parses it, and the tracks are
 * copied out of libcue's structure and checked for order. The first stage that fails sets Error
 * and ends the reading without a Sheet. Writing does not use libcue; it shares CueTimeText with
 * the reader, which needs it for an error text.
 */
#include "editor/marker_sources/cue_sheet.h"

#include <iconv.h>
#include <libcue.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "base/utf8.h"
#include "base/windows1252.h"

namespace mevrada {
namespace {

// Walks the text one sequence at a time. A length of 0 is taken as an invalid sequence and has to
// end the loop, since removing 0 bytes would never get further. Empty text counts as valid.
bool IsValidUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

std::optional<std::string> Convert(std::string_view bytes, const std::string& from,
                                   std::string& error)
{
    const iconv_t converter = iconv_open("UTF-8", from.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        error = "unknown character set '" + from + "'";
        return std::nullopt;
    }
    std::string out;
    // iconv wants a pointer to non-const bytes, so it works on a copy.
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* at = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &inLeft, &at, &room);
        out.append(buffer, static_cast<std::size_t>(at - buffer));
        // E2BIG only says that the buffer is full: iconv has moved in and inLeft on, and the next
        // round continues there with an empty buffer. Any other error ends the conversion, also a
        // character cut off at the end of the input. The position in the message counts from 0: of
        // 10 bytes with 4 left it names byte 6.
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            iconv_close(converter);
            error = "byte " + std::to_string(input.size() - inLeft) + " is not " + from + " text";
            return std::nullopt;
        }
    }
    iconv_close(converter);
    return out;
}

// The commands a cue sheet's lines begin with.
bool IsCueCommand(std::string_view word)
{
    static constexpr std::string_view commands[] = {
        "REM",       "CATALOG",   "CDTEXTFILE", "FILE",      "FLAGS",      "INDEX",
        "ISRC",      "PERFORMER", "POSTGAP",    "PREGAP",    "SONGWRITER", "TITLE",
        "TRACK",     "COMPOSER",  "ARRANGER",   "MESSAGE",   "DISC_ID",    "GENRE",
        "TOC_INFO1", "TOC_INFO2", "UPC_EAN",    "SIZE_INFO",
    };
    // Compared as written, so a lower-case "title" is not found.
    return std::find(std::begin(commands), std::end(commands), word) != std::end(commands);
}

// The first line that does not begin with a cue command, or 0.
std::size_t FirstForeignLine(std::string_view text, std::string& line)
{
    std::size_t number = 0;
    while (!text.empty()) {
        // Blank lines are counted too, so the number is the one a text editor shows.
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view current = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t first = current.find_first_not_of(" \t\r");
        if (first == std::string_view::npos)
            continue;
        current.remove_prefix(first);
        const std::size_t wordEnd = current.find_first_of(" \t\r");
        if (!IsCueCommand(current.substr(0, wordEnd))) {
            line = std::string(current.substr(0, std::min<std::size_t>(current.size(), 40)));
            while (!line.empty() && line.back() == '\r')
                line.pop_back();
            return number;
        }
    }
    return 0;
}

// Copies the text, because libcue's string belongs to the Cd and is freed with it. A missing
// Cdtext or entry gives "".
std::string TextOf(Cdtext* cdtext, Pti pti)
{
    if (cdtext == nullptr)
        return {};
    const char* text = cdtext_get(pti, cdtext);
    return text == nullptr ? std::string() : std::string(text);
}

// Frees the Cd on every way out of ParseCueSheet. unique_ptr does not call it for the null of a
// failed parse.
struct CdDeleter
{
    void operator()(Cd* cd) const { cd_delete(cd); }
};

} // namespace

std::optional<std::string> CueTextAsUtf8(std::string_view bytes, const std::string& encoding,
                                         std::string& error)
{
    if (!encoding.empty())
        return Convert(bytes, encoding, error);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    // Accented Windows-1252 text is rarely valid UTF-8 by chance: its "é" is the single byte E9,
    // which in UTF-8 must be followed by two continuation bytes.
    return Windows1252ToUtf8(bytes);
}

CueReadResult ParseCueSheet(std::string_view bytes, const std::string& encoding)
{
    CueReadResult result;
    std::optional<std::string> text = CueTextAsUtf8(bytes, encoding, result.Error);
    if (!text)
        return result;
    // A conversion from a named set such as UTF-8 keeps the byte order mark, and the first line's
    // command would then not be recognised.
    if (!encoding.empty() && text->substr(0, 3) == "\xEF\xBB\xBF")
        text->erase(0, 3);
    // libcue gets a C string below, which would end at the first NUL and silently lose the rest.
    if (text->find('\0') != std::string::npos) {
        result.Error = "not a cue sheet: it holds binary bytes";
        return result;
    }
    std::string foreign;
    // Done before libcue so that the error can give the line and quote it; a null from
    // cue_parse_string names no place.
    if (const std::size_t line = FirstForeignLine(*text, foreign); line > 0) {
        result.Error = "not a cue sheet: line " + std::to_string(line) + " ('" + foreign +
                       "') is no cue command";
        return result;
    }
    const std::unique_ptr<Cd, CdDeleter> cd(cue_parse_string(text->c_str()));
    if (!cd) {
        result.Error = "not a cue sheet: its commands are not in the order of one";
        return result;
    }
    CueSheet sheet;
    sheet.Title = TextOf(cd_get_cdtext(cd.get()), PTI_TITLE);
    sheet.Performer = TextOf(cd_get_cdtext(cd.get()), PTI_PERFORMER);
    const int count = cd_get_ntrack(cd.get());
    if (count < 1) {
        result.Error = "not a cue sheet: it lists no track";
        return result;
    }
    for (int i = 1; i <= count; ++i) {
        const Track* track = cd_get_track(cd.get(), i);
        CueTrack entry;
        entry.Number = i;
        entry.Start = track_get_index(track, 1);
        // libcue gives a negative value for an index the track does not have. 0 is valid: the
        // track starts with the file.
        if (entry.Start < 0) {
            result.Error = "track " + std::to_string(i) + " has no INDEX 01";
            return result;
        }
        entry.Title = TextOf(track_get_cdtext(track), PTI_TITLE);
        entry.Performer = TextOf(track_get_cdtext(track), PTI_PERFORMER);
        if (entry.Performer.empty())
            entry.Performer = sheet.Performer;
        const char* file = track_get_filename(track);
        entry.File = file == nullptr ? std::string() : std::string(file);
        // Equal starts are refused as well. The comparison ignores FILE lines, so a second file
        // whose times begin again at 00:00:00 ends in this error.
        if (!sheet.Tracks.empty() && entry.Start <= sheet.Tracks.back().Start) {
            result.Error = "track " + std::to_string(i) + " starts at " + CueTimeText(entry.Start) +
                           ", not after track " + std::to_string(i - 1) + " (" +
                           CueTimeText(sheet.Tracks.back().Start) + ")";
            return result;
        }
        sheet.Tracks.push_back(std::move(entry));
    }
    // Filled only here, so a result never holds both a Sheet and an Error.
    result.Sheet = std::move(sheet);
    return result;
}

// Expects a time of 0 or more. For 13612 cue frames: 13612 / 4500 = 3 minutes, 13612 / 75 = 181
// and 181 % 60 = 1 second, 13612 % 75 = 37 frames, so "03:01:37".
std::string CueTimeText(std::int64_t cueFrames)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld",
                  static_cast<long long>(cueFrames / (60 * CueFramesPerSecond)),
                  static_cast<long long>(cueFrames / CueFramesPerSecond % 60),
                  static_cast<long long>(cueFrames % CueFramesPerSecond));
    return text;
}

std::string WriteCueSheet(const std::string& fileName, const CueSheet& sheet)
{
    const auto quoted = [](std::string text) {
        std::replace(text.begin(), text.end(), '"', '\'');
        // A line break inside a text would make its remainder look like a line with a command of
        // its own.
        std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
        return "\"" + text + "\"";
    };
    std::string out;
    if (!sheet.Performer.empty())
        out += "PERFORMER " + quoted(sheet.Performer) + "\r\n";
    if (!sheet.Title.empty())
        out += "TITLE " + quoted(sheet.Title) + "\r\n";
    out += "FILE " + quoted(fileName) + " MP3\r\n";
    char number[16];
    for (std::size_t i = 0; i < sheet.Tracks.size(); ++i) {
        const CueTrack& track = sheet.Tracks[i];
        // Numbered by place in the list; the track's own Number is not used.
        std::snprintf(number, sizeof number, "%02d", static_cast<int>(i + 1));
        out += std::string("  TRACK ") + number + " AUDIO\r\n";
        if (!track.Title.empty())
            out += "    TITLE " + quoted(track.Title) + "\r\n";
        // ParseCueSheet gives the sheet's performer back to a track without one, so repeating it
        // here is unnecessary.
        if (!track.Performer.empty() && track.Performer != sheet.Performer)
            out += "    PERFORMER " + quoted(track.Performer) + "\r\n";
        out += "    INDEX 01 " + CueTimeText(track.Start) + "\r\n";
    }
    return out;
}

} // namespace mevrada

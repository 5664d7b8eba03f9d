/*
 * Turns raw ID3 tag bytes into values and text the program can show, and text back into tag bytes.
 * The first functions work on the tag itself: a genre number becomes a name, the first bytes of a
 * file tell whether a tag leads it, four size bytes give its length, and a fixed-width field is
 * cut to its content. That content stays in the field's own bytes; the two converters at the end
 * carry it between Windows-1252 and UTF-8, sharing one table for 0x80..0x9F. The functions change
 * no shared state, so they can be called in any order.
 */
#include "analysis/id3.h"

#include <algorithm>
#include <utility>

namespace mevrada {

// ID3 v1 genres 0..79 and their common extension 80..147, spelled as the program shows them.
const std::array<std::string_view, GenreCount> GenreNames{"Blues",
                                                          "Classic Rock",
                                                          "Country",
                                                          "Dance",
                                                          "Disco",
                                                          "Funk",
                                                          "Grunge",
                                                          "Hip-Hop",
                                                          "Jazz",
                                                          "Metal",
                                                          "New Age",
                                                          "Oldies",
                                                          "Other",
                                                          "Pop",
                                                          "R&B",
                                                          "Rap",
                                                          "Reggae",
                                                          "Rock",
                                                          "Techno",
                                                          "Industrial",
                                                          "Alternative",
                                                          "Ska",
                                                          "Death Metal",
                                                          "Pranks",
                                                          "Soundtrack",
                                                          "Euro-Techno",
                                                          "Ambient",
                                                          "Trip Hop",
                                                          "Vocal",
                                                          "Jazz+Funk",
                                                          "Fusion",
                                                          "Trance",
                                                          "Classical",
                                                          "Instrumental",
                                                          "Acid",
                                                          "House",
                                                          "Game",
                                                          "Sound Clip",
                                                          "Gospel",
                                                          "Noise",
                                                          "Alt. Rock",
                                                          "Bass",
                                                          "Soul",
                                                          "Punk",
                                                          "Space",
                                                          "Meditative",
                                                          "Instrumental Pop",
                                                          "Instrumental Rock",
                                                          "Ethnic",
                                                          "Gothic",
                                                          "Darkwave",
                                                          "Techno-Industrial",
                                                          "Electronic",
                                                          "Pop-Folk",
                                                          "Eurodance",
                                                          "Dream",
                                                          "Southern Rock",
                                                          "Comedy",
                                                          "Cult",
                                                          "Gangsta Rap",
                                                          "Top 40",
                                                          "Christian Rap",
                                                          "Pop/Funk",
                                                          "Jungle",
                                                          "Native American",
                                                          "Cabaret",
                                                          "New Wave",
                                                          "Phychedelic",
                                                          "Rave",
                                                          "Showtunes",
                                                          "Trailer",
                                                          "Lo-Fi",
                                                          "Tribal",
                                                          "Acid Punk",
                                                          "Acid Jazz",
                                                          "Polka",
                                                          "Retro",
                                                          "Musical",
                                                          "Rock & Roll",
                                                          "Hard Rock",
                                                          "Folk",
                                                          "Folk/Rock",
                                                          "National Folk",
                                                          "Swing",
                                                          "Fast-Fusion",
                                                          "Bebob",
                                                          "Latin",
                                                          "Revival",
                                                          "Celtic",
                                                          "Bluegrass",
                                                          "Avantegarde",
                                                          "Gothic Rock",
                                                          "Progressive Rock",
                                                          "Psychedelic Rock",
                                                          "Symphonic Rock",
                                                          "Slow Rock",
                                                          "Big Band",
                                                          "Chorus",
                                                          "Easy Listening",
                                                          "Acoustic",
                                                          "Humour",
                                                          "Speech",
                                                          "Chanson",
                                                          "Opera",
                                                          "Chamber Music",
                                                          "Sonata",
                                                          "Symphony",
                                                          "Booty Bass",
                                                          "Primus",
                                                          "Porn Groove",
                                                          "Satire",
                                                          "Slow Jam",
                                                          "Club",
                                                          "Tango",
                                                          "Samba",
                                                          "Folklore",
                                                          "Ballad",
                                                          "Power Ballad",
                                                          "Rhythmic Soul",
                                                          "Freestyle",
                                                          "Duet",
                                                          "Punk Rock",
                                                          "Drum Solo",
                                                          "A Capella",
                                                          "Euro-House",
                                                          "Dance Hall",
                                                          "Goa",
                                                          "Drum & Bass",
                                                          "Club-House",
                                                          "Hardcore",
                                                          "Terror",
                                                          "Indie",
                                                          "Brit Pop",
                                                          "Negerpunk",
                                                          "Polsk Punk",
                                                          "Beat",
                                                          "Christian Gangsta Rap",
                                                          "Heavy Metal",
                                                          "Black Metal",
                                                          "Crossover",
                                                          "Comteporary Christian",
                                                          "Christian Rock",
                                                          "Merengue",
                                                          "Salsa",
                                                          "Trash Metal",
                                                          "Anime",
                                                          "JPop",
                                                          "Synth Pop"};

// The returned view points into a string literal and stays valid for the whole run, so callers
// need not copy it.
std::string_view GenreName(int g)
{
    // Genre numbers come from a file byte and may lie past the table; those and negative numbers
    // give an empty name instead of an index outside the array.
    if (g < 0 || g >= GenreCount)
        return {};
    return GenreNames[g];
}

// Reads exactly three bytes, so the caller must have that many; the comparison is case-sensitive.
bool IsLeadingTagMarker(const std::uint8_t first3[3])
{
    // The length is passed explicitly because the three bytes come with no terminating zero.
    const std::string_view marker(reinterpret_cast<const char*>(first3), 3);
    return marker == "ID3" || marker == "MP3" || marker == "TAG";
}

// The size is stored in base 128, highest digit first, so the weights are 128 to the power 3, 2, 1
// and 0. The 10 added is the tag header, which the stored size leaves out; the result is thus the
// distance from the start of the tag to the byte behind its counted content. Bytes 0, 0, 2, 1 give
// 2 * 128 + 1 + 10 = 267.
std::int64_t LeadingTagSize(std::uint8_t b6, std::uint8_t b7, std::uint8_t b8, std::uint8_t b9)
{
    // The bytes enter the sum whole, without masking the top bit: 128 in `b9` counts as much as 1
    // in `b8`. The first term makes the whole sum 64 bits wide, ready for file offsets.
    return std::int64_t{b6} * 2097152 + std::int64_t{b7} * 16384 + std::int64_t{b8} * 128 + b9 + 10;
}

// Returns the bytes as they stand in the field, trailing blanks included and without any change of
// character set.
std::string TagFieldText(std::span<const std::uint8_t> field)
{
    // A field filled to its last byte has no zero; the search then ends at the end of the field
    // and the whole of it is taken. Whatever follows the first zero is dropped.
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return std::string(field.begin(), end);
}

// Cuts at the first zero first and then strips the end, so padding with zeros, with blanks, or
// with blanks before a zero gives the same text. Leading blanks stay, and a field of nothing but
// padding becomes empty.
std::string TagDisplayText(std::span<const std::uint8_t> field)
{
    std::string text = TagFieldText(field);
    // Control characters count as padding like the blank. The cast matters where char is signed:
    // 0xE9, an accented letter in Windows-1252, would be negative there, compare below the blank
    // and be cut off the end of a word.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.pop_back();
    return text;
}

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; 0x81, 0x8D, 0x8F, 0x90 and 0x9D are
// unassigned and keep their Latin-1 (control character) meaning.
constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code point of the well-formed UTF-8 sequence at the start of `s` and its length, or a
// length of 0 when the sequence is broken (RFC 3629: no overlong forms, no surrogates).
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view s)
{
    // Callers must pass at least one byte, as the first is read without a check. The bytes are
    // compared as unsigned, since the ranges below all lie at 0x80 and above.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80)
        return {b0, 1};
    std::size_t n = 0;
    char32_t cp = 0;
    // The usual range of a continuation byte; four lead bytes narrow it below, which is enough to
    // shut out every overlong form, surrogate and value past 0x10FFFF.
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of values below
    // 0x80.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
        // After 0xE0 a second byte below 0xA0 would spell a value under 0x800, which fits in two
        // bytes.
        low = b0 == 0xE0 ? 0xA0 : low;
        // After 0xED a second byte above 0x9F would reach the surrogates, 0xD800 and up.
        high = b0 == 0xED ? 0x9F : high;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
        // After 0xF0 a second byte below 0x90 would spell a value under 0x10000, which fits in
        // three bytes.
        low = b0 == 0xF0 ? 0x90 : low;
        // After 0xF4 a second byte above 0x8F would pass 0x10FFFF, the last code point.
        high = b0 == 0xF4 ? 0x8F : high;
    } else {
        // A stray continuation byte, 0xC0, 0xC1, or 0xF5 and above: no sequence begins so.
        return {0, 0};
    }
    // The length test must come first: it keeps a sequence cut off at the end of the text from
    // being read past its end.
    if (s.size() < n || byte(1) < low || byte(1) > high)
        return {0, 0};
    for (std::size_t i = 1; i < n; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return {0, 0};
        // Each continuation byte adds six bits. For E2 82 AC the lead leaves 2, then 2 * 64 + 2 =
        // 0x82, then 0x82 * 64 + 0x2C = 0x20AC, the euro sign.
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    return {cp, n};
}

} // namespace

// All or nothing: the first character that cannot be converted ends the work and no partial text
// is returned. `bad` tells the two failures apart: empty for broken UTF-8, otherwise the UTF-8
// bytes of the character Windows-1252 lacks. On success `bad` is left as it was, so look at it
// only after a failure. Empty text converts to an empty string, which is not a failure.
std::optional<std::string> Utf8ToWindows1252(std::string_view text, std::string& bad)
{
    std::string out;
    // Each sequence of one to four bytes becomes one byte, so the result never outgrows the input.
    out.reserve(text.size());
    while (!text.empty()) {
        const auto [cp, length] = DecodeUtf8(text);
        if (length == 0) {
            bad.clear();
            return std::nullopt;
        }
        // -1 means that no byte has been found yet; 0 cannot serve, being a valid result.
        int b = -1;
        // These code points have the same number in Windows-1252. 0x80..0x9F is left out on
        // purpose: U+0080, for one, has no byte, as 0x80 is the euro sign.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
            b = static_cast<int>(cp);
        // The test on `b` both skips the search when the byte is already known and ends it at a
        // match. U+2019 stands at index 18 of the table and gives 0x80 + 18 = 0x92.
        for (int i = 0; b < 0 && i < 32; ++i)
            if (High[i] == cp)
                b = 0x80 + i;
        if (b < 0) {
            bad = text.substr(0, length);
            return std::nullopt;
        }
        out += static_cast<char>(b);
        text.remove_prefix(length);
    }
    return out;
}

// Cannot fail, since every byte has a code point; Utf8ToWindows1252 turns the result back into the
// same bytes.
std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // An estimate, not a limit: a byte such as 0x80 takes three bytes in UTF-8, and the string
    // grows if many of those occur.
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Without this cast a signed char would make bytes from 0x80 up negative, and they would
        // miss the table.
        const auto b = static_cast<unsigned char>(c);
        const unsigned cp = (b >= 0x80 && b < 0xA0) ? High[b - 0x80] : b;
        // No table entry is above 0x2122, so three bytes are the most a character needs and there
        // is no four-byte case.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // Byte 0x80 is 0x20AC in the table and comes out as E2 82 AC, the sequence DecodeUtf8
            // reads back to the same value.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

} // namespace mevrada

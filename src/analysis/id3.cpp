/*
 * Turns raw pieces of an ID3 tag into values a program can use: a genre number becomes a name,
 * three marker bytes a yes or no, four size bytes a byte count, and a fixed-width field a string.
 * The functions take bytes already read, keep no state and work independently, except that
 * TagDisplayText builds on TagFieldText. The genre table is constant, and a genre's number is
 * simply its position there, so reordering or inserting entries would change what the numbers in
 * existing files mean. Text is not converted here.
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

// Looks the number up by position: 17 gives "Rock", 147 gives "Synth Pop", and 148 or the "no
// genre" value 255 gives an empty view. The view refers to a string literal, so it stays valid for
// the whole run and the caller has nothing to free.
std::string_view GenreName(int g)
{
    // Both ends need the test because g is signed and std::array's operator[] is not required to
    // check its index. A negative g would be converted to a huge unsigned index and read far
    // outside the table.
    if (g < 0 || g >= GenreCount)
        return {};
    return GenreNames[g];
}

// The array parameter is really a pointer, so the 3 in it is not enforced: the caller must have at
// least three readable bytes. The answer rests on these bytes alone. "TAG" also opens an ID3 v1
// tag, so the caller has to know that the bytes come from the start of the file and not from its
// last 128 bytes.
bool IsLeadingTagMarker(const std::uint8_t first3[3])
{
    // The length is given explicitly because the bytes carry no terminating zero; a view built
    // from the pointer alone would run on into whatever follows. The comparison is exact, so "id3"
    // in lower case does not match.
    const std::string_view marker(reinterpret_cast<const char*>(first3), 3);
    return marker == "ID3" || marker == "MP3" || marker == "TAG";
}

// The result is at least 10, which is what four zero bytes give, and at most 538984585, when all
// four are 255. It is not compared with the size of the file, so a damaged header can yield a size
// that reaches past the end.
std::int64_t LeadingTagSize(std::uint8_t b6, std::uint8_t b7, std::uint8_t b8, std::uint8_t b9)
{
    // The factors are 2 to the power of 21, 14 and 7. Bytes 0, 0, 2, 1 give 2 * 128 + 1 + 10 =
    // 267. As nothing is masked, a byte above 127 carries into the next place: b8 = 128 adds
    // 16384, just as b7 = 1 does. The sum is formed in 64 bits from the first term on, so it
    // cannot overflow.
    return std::int64_t{b6} * 2097152 + std::int64_t{b7} * 16384 + std::int64_t{b8} * 128 + b9 + 10;
}

// Works for a field of any width, an empty one included, which gives an empty string. Spaces used
// as padding are kept; TagDisplayText is the one that drops them. The string owns a copy of the
// bytes, so the tag buffer may be reused afterwards.
std::string TagFieldText(std::span<const std::uint8_t> field)
{
    // A field filled to its full width has no zero byte. The search then yields field.end() and
    // the whole field is taken, so a title of exactly 30 characters keeps its last one. Whatever
    // follows the first zero is ignored, even if it is not zero: in an ID3 v1.1 comment this
    // leaves out the track number, which sits behind a zero byte.
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    // The iterator pair sets the length, so no terminator is needed. Bytes from 0x80 up keep their
    // bit pattern when they become char.
    return std::string(field.begin(), end);
}

// Shortens the end only: leading spaces and control characters inside the text remain. A field
// made up of nothing but spaces comes back empty, so the result can be tested with empty() to see
// whether there is anything to show.
std::string TagDisplayText(std::span<const std::uint8_t> field)
{
    // Cutting at the zero byte has to come first. In a field holding "AB", two spaces, a zero and
    // leftover bytes, the leftovers would otherwise form the end of the text and shield the spaces
    // from the loop below.
    std::string text = TagFieldText(field);
    // The cast matters where char is signed: an accented letter such as 0xE9 would be negative
    // there, compare as less than a space and be cut off. The empty() test must stand first, since
    // back() on an empty string is undefined and a blank field is stripped down to nothing.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.pop_back();
    return text;
}

} // namespace mevrada

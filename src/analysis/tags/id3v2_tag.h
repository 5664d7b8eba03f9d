#pragma once
// The leading ID3 v2 tag of an output, read and rendered in memory through TagLib: the source's
// tag parsed from its bytes, the text frames the user set replaced or added, every other frame
// kept (their order too), and the tag rendered back to bytes that the writer puts at the start
// of the output. Also the texts of a tag, for the information panel and `info --json`.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mevrada {

// The frames an edit sets, in UTF-8. A field left empty (nullopt) keeps the source's frame; a
// field set to "" removes it.
struct TagV2Edit
{
    std::optional<std::string> Title;   // TIT2
    std::optional<std::string> Artist;  // TPE1
    std::optional<std::string> Album;   // TALB
    std::optional<std::string> Year;    // TDRC in ID3 v2.4, TYER in ID3 v2.3
    std::optional<std::string> Comment; // COMM with an empty description
    std::optional<std::string> Genre;   // TCON
    std::optional<std::string> Track;   // TRCK, "n/N"
    // 3 or 4 for ID3 v2.3 or v2.4; 0: the source tag's version (2.3 or 2.4; a v2.2 tag, which
    // cannot be written any more, becomes 2.4), 2.4 for a new tag.
    int Version = 0;

    // Whether the edit sets any frame or asks for a version.
    bool Changes() const;
    // Whether the edit sets a frame to a non-empty text (what makes a new tag worth writing).
    bool HasTexts() const;
};

// The result of an edit.
struct TagV2Rendered
{
    std::vector<std::uint8_t> Bytes; // the whole tag, header included; empty when Problem is set
    int Version = 0;                 // the version written (3 or 4)
    // Why the source tag could not be edited (TagLib does not read it, or it would lose some of
    // its frames); the caller then copies the tag unchanged.
    std::string Problem;
};

// The tag `source` (a leading tag's bytes, header included; empty for none: a new tag) with the
// edit made.
TagV2Rendered EditTagV2(std::span<const std::uint8_t> source, const TagV2Edit& edit);

// The texts of a tag, as TagLib reads them (UTF-8).
struct TagV2Texts
{
    int Version = 0; // 2, 3 or 4
    std::string Title, Artist, Album, Year, Track, Genre, Comment;
    bool Cover = false; // an attached picture (APIC, PIC in v2.2)
};

// The texts of the leading tag `tag` (its bytes), or nullopt when TagLib does not read it.
std::optional<TagV2Texts> ReadTagV2(std::span<const std::uint8_t> tag);

} // namespace mevrada

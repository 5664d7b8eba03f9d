#pragma once
// ID3 v2 chapters, the form audiobook and podcast players read: one CHAP frame per chapter with
// its times and title, and one top-level, ordered CTOC frame listing them. Read and rendered
// through TagLib.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mevrada {

struct Chapter
{
    std::uint32_t StartMs = 0, EndMs = 0; // from the start of the decoded audio
    std::string Title;                    // UTF-8
};

// The chapters of the file's leading ID3 v2 tag: in the order of the top-level CTOC when there
// is one, else by start time. Empty when the file has none or TagLib cannot read it.
std::vector<Chapter> ReadChapters(const std::string& path);

// A whole ID3 v2.4 tag (header included) with the chapters ("chp1", "chp2", ... each with a
// TIT2 title, byte offsets left unset as 0xFFFFFFFF) and a CTOC "toc" over them, after the frames
// of the leading tag of `keepFramesOf` (a file name; "" for none) other than its own chapters.
// With no chapters: that file's tag without its chapters and without a CTOC.
std::vector<std::uint8_t> RenderChapterTag(const std::vector<Chapter>& chapters,
                                           const std::string& keepFramesOf = {});

// The same after the frames of the leading tag `keepFramesOfTag` (its bytes; empty for none).
std::vector<std::uint8_t> RenderChapterTag(const std::vector<Chapter>& chapters,
                                           std::span<const std::uint8_t> keepFramesOfTag);

// A whole rendered leading tag without its CHAP and CTOC frames (the same bytes when it has
// none, or when TagLib cannot read it).
std::vector<std::uint8_t> WithoutChapters(const std::vector<std::uint8_t>& tag);

} // namespace mevrada

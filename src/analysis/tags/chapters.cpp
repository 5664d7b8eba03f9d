/*
 * Reads ID3 v2 chapters from a file and renders tags with or without them, working on TagLib
 * frames and handing tags back as bytes; no file is written here. Both RenderChapterTag overloads
 * only find the tag whose other frames are to be kept, then leave the building to ChapterTagAfter.
 * ReadChapters follows the CTOC that this writes, so rendered chapters come back in the order they
 * were given.
 */
#include "analysis/tags/chapters.h"

#include "analysis/tags/tag_bytes.h"

#include <taglib/chapterframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <map>

namespace mevrada {
namespace {

std::string Utf8(const TagLib::String& text)
{
    return text.to8Bit(true);
}

TagLib::String FromUtf8(const std::string& text)
{
    return TagLib::String(text, TagLib::String::UTF8);
}

// The TIT2 embedded in a chapter frame, or "".
std::string ChapterTitle(const TagLib::ID3v2::ChapterFrame& chapter)
{
    const TagLib::ID3v2::FrameList titles = chapter.embeddedFrameList("TIT2");
    return titles.isEmpty() ? std::string() : Utf8(titles.front()->toString());
}

} // namespace

// Collects each chapter twice: by element ID, for a CTOC to look up, and in tag order, as the
// fallback. When two CHAP frames share an ID, the later one replaces the earlier in byId, while
// inTagOrder holds both.
std::vector<Chapter> ReadChapters(const std::string& path)
{
    // The false skips reading the audio properties, which chapters do not need.
    TagLib::MPEG::File file(path.c_str(), false);
    if (!file.isValid() || !file.hasID3v2Tag())
        return {};
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    std::map<std::string, Chapter> byId;
    std::vector<Chapter> inTagOrder;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("CHAP")) {
        const auto* chapter = dynamic_cast<TagLib::ID3v2::ChapterFrame*>(frame);
        if (chapter == nullptr)
            continue;
        const Chapter entry{chapter->startTime(), chapter->endTime(), ChapterTitle(*chapter)};
        // Built with its size, since an element ID is raw bytes and may contain a zero.
        byId[std::string(chapter->elementID().data(), chapter->elementID().size())] = entry;
        inTagOrder.push_back(entry);
    }
    for (TagLib::ID3v2::Frame* frame : tag->frameList("CTOC")) {
        const auto* toc = dynamic_cast<TagLib::ID3v2::TableOfContentsFrame*>(frame);
        if (toc == nullptr || !toc->isTopLevel())
            continue;
        std::vector<Chapter> ordered;
        for (const TagLib::ByteVector& id : toc->childElements()) {
            // IDs without a CHAP frame are passed over, nested tables among them. A CTOC listing
            // chp2, chp9, chp1 in a tag that has only chp1 and chp2 gives chp2, chp1.
            const auto found = byId.find(std::string(id.data(), id.size()));
            if (found != byId.end())
                ordered.push_back(found->second);
        }
        // The first top-level CTOC that names a known chapter decides the result, and chapters it
        // does not list are left out. One that matches nothing falls through to the next, or to
        // the sort by time.
        if (!ordered.empty())
            return ordered;
    }
    // Stable, so chapters with the same start time stay in tag order.
    std::stable_sort(inTagOrder.begin(), inTagOrder.end(),
                     [](const Chapter& a, const Chapter& b) { return a.StartMs < b.StartMs; });
    return inTagOrder;
}

namespace {

// The chapters and their CTOC after the frames of `keep` (null for none) other than its own
// chapters, rendered as ID3 v2.4.
std::vector<std::uint8_t> ChapterTagAfter(const std::vector<Chapter>& chapters,
                                          TagLib::ID3v2::Tag* keep)
{
    TagLib::ID3v2::Tag tag;
    if (keep != nullptr) {
        for (TagLib::ID3v2::Frame* frame : keep->frameList()) {
            const TagLib::ByteVector id = frame->frameID();
            if (id == "CHAP" || id == "CTOC")
                continue;
            // A copy through the frame's bytes: the new tag owns its frames.
            TagLib::ID3v2::Frame* copy = TagLib::ID3v2::FrameFactory::instance()->createFrame(
                frame->render(), keep->header());
            // A frame the factory cannot rebuild is dropped from the new tag.
            if (copy != nullptr)
                tag.addFrame(copy);
        }
    }
    if (chapters.empty()) {
        const TagLib::ByteVector bytes = tag.render(TagLib::ID3v2::v4);
        return {bytes.begin(), bytes.end()};
    }
    auto* toc = new TagLib::ID3v2::TableOfContentsFrame("toc");
    toc->setIsTopLevel(true);
    toc->setIsOrdered(true);
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // Numbered from the position, so the first chapter is chp1 and IDs stay distinct even when
        // titles repeat. The old chapters were skipped above, so their IDs cannot clash with
        // these.
        const TagLib::ByteVector id(("chp" + std::to_string(i + 1)).c_str());
        auto* title = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF8);
        title->setText(FromUtf8(chapters[i].Title));
        TagLib::ID3v2::FrameList embedded;
        embedded.append(title);
        // 0xFFFFFFFF: no byte offset, players take the times.
        tag.addFrame(new TagLib::ID3v2::ChapterFrame(id, chapters[i].StartMs, chapters[i].EndMs,
                                                     0xFFFFFFFFu, 0xFFFFFFFFu, embedded));
        // The CTOC follows the vector, not the start times.
        toc->addChildElement(id);
    }
    tag.addFrame(toc);
    const TagLib::ByteVector bytes = tag.render(TagLib::ID3v2::v4);
    return {bytes.begin(), bytes.end()};
}

} // namespace

std::vector<std::uint8_t> RenderChapterTag(const std::vector<Chapter>& chapters,
                                           const std::string& keepFramesOf)
{
    if (keepFramesOf.empty())
        return ChapterTagAfter(chapters, nullptr);
    // The tag belongs to source, which therefore has to live until ChapterTagAfter has copied the
    // frames. A file that cannot be read or has no ID3 v2 tag counts as nothing to keep.
    TagLib::MPEG::File source(keepFramesOf.c_str(), false);
    return ChapterTagAfter(chapters,
                           source.isValid() && source.hasID3v2Tag() ? source.ID3v2Tag() : nullptr);
}

std::vector<std::uint8_t> RenderChapterTag(const std::vector<Chapter>& chapters,
                                           std::span<const std::uint8_t> keepFramesOfTag)
{
    if (keepFramesOfTag.empty())
        return ChapterTagAfter(chapters, nullptr);
    tags::TagBytes parsed(keepFramesOfTag);
    return ChapterTagAfter(chapters, parsed.Tag());
}

std::vector<std::uint8_t> WithoutChapters(const std::vector<std::uint8_t>& tag)
{
    tags::TagBytes parsed(tag);
    TagLib::MPEG::File& file = parsed.File();
    if (!file.hasID3v2Tag())
        return tag;
    TagLib::ID3v2::Tag* read = file.ID3v2Tag();
    bool removed = false;
    for (const char* id : {"CHAP", "CTOC"}) {
        // A copy of the list, because removeFrame changes the tag's own lists during the loop. It
        // also deletes the frame, so the pointer must not be used afterwards.
        const TagLib::ID3v2::FrameList frames = read->frameList(id);
        for (TagLib::ID3v2::Frame* frame : frames) {
            read->removeFrame(frame);
            removed = true;
        }
    }
    // Rendering could change the bytes even with the same frames, so a tag without chapters goes
    // back as it came.
    if (!removed)
        return tag;
    const TagLib::ByteVector bytes = read->render(TagLib::ID3v2::v4);
    return {bytes.begin(), bytes.end()};
}

} // namespace mevrada

/*
 * Fills the tag fields of a JobStacker from the analysed source file and the user's choices on the
 * tag page. An edited ID3 v2 tag takes two inputs, the edit from SectionTagV2Edit and the source
 * bytes from ReadLeadingTag; TakeTagV2Edit then starts from the plain copy that TakeTagV2 sets and
 * replaces it only when rendering succeeds. TakeTrailingTags compares the job's byte range with
 * the source's whole audio, so AudioOffset and AudioLength must be set before it runs.
 */
#include "wizard/section_tags.h"

#include <algorithm>
#include <optional>

#include "analysis/id3.h"
#include "base/file_names.h"
#include "base/windows1252.h"
#include "jobs/output_file.h"

namespace mevrada {

void TakeTagV2(JobStacker& job, const MPEGData& data, bool saveTagV2)
{
    if (data.HasTagV2 == 1 && saveTagV2) {
        job.TagV2Size = data.TagV2Size;
        job.CopyTagV2 = 1;
    } else {
        // TagV2Size keeps its earlier value here, so it means nothing unless CopyTagV2 is 1.
        job.CopyTagV2 = 0;
    }
}

TagV2Edit SectionTagV2Edit(const SectionTagOptions& options)
{
    // Nullopt leaves a field alone, while a ticked field with both texts empty gives an empty
    // string, which clears it.
    const auto text = [](bool set, const std::string& utf8, const std::string& windows1252) {
        return set ? std::optional<std::string>(utf8.empty() ? Windows1252ToUtf8(windows1252)
                                                             : utf8)
                   : std::nullopt;
    };
    TagV2Edit edit;
    edit.Title = text(options.SetTitle, options.TitleV2, options.Title);
    edit.Artist = text(options.SetArtist, options.ArtistV2, options.Artist);
    edit.Album = text(options.SetAlbum, options.AlbumV2, options.Album);
    edit.Year = text(options.SetYear, options.YearV2, options.Year);
    edit.Comment = text(options.SetComment, options.CommentV2, options.Comment);
    if (options.SetGenre)
        edit.Genre = std::string(GenreName(GenreFromItem(options.GenreItem)));
    edit.Version = options.TagV2Version;
    return edit;
}

std::vector<std::uint8_t> ReadLeadingTag(const std::string& path, const MPEGData& data)
{
    if (data.HasTagV2 != 1 || data.TagV2Size <= 0)
        return {};
    ByteFile file;
    file.OpenRead(path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(data.TagV2Size));
    // The count ReadAt returns trims the buffer, so a short read leaves no zero bytes at the end.
    bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
    return bytes;
}

void TakeTagV2Edit(JobStacker& job, const MPEGData& data, std::span<const std::uint8_t> sourceTag,
                   const TagV2Edit& edit, bool keep, std::vector<std::string>& notes)
{
    TakeTagV2(job, data, keep);
    job.TagV2.reset();
    if (!keep)
        return;
    const bool hasTag = data.HasTagV2 == 1;
    // A version request alone makes no new tag: a source without one needs at least one text in
    // the edit.
    if (hasTag ? !edit.Changes() : !edit.HasTexts())
        return;
    TagV2Rendered tag = EditTagV2(hasTag ? sourceTag : std::span<const std::uint8_t>(), edit);
    if (!tag.Problem.empty()) {
        const std::string note = FileNamePart(data.FileName) +
                                 ": its ID3 v2 tag is copied unchanged, without the new texts (" +
                                 tag.Problem + ")";
        if (std::find(notes.begin(), notes.end(), note) == notes.end())
            notes.push_back(note);
        return;
    }
    // TakeTagV2 left this at 0 for a source without a tag, and otherwise took the source tag's
    // size, so both are set anew. The size is read before the move empties tag.Bytes.
    job.CopyTagV2 = 1;
    job.TagV2Size = static_cast<std::int64_t>(tag.Bytes.size());
    job.TagV2 = std::make_shared<const std::vector<std::uint8_t>>(std::move(tag.Bytes));
}

std::uint8_t GenreFromItem(int item)
{
    if (item < 1 || item > GenreCount)
        return NoGenre;
    return static_cast<std::uint8_t>(item - 1);
}

void TakeSectionTagV1(JobStacker& job, const MPEGData& data, const SectionTagOptions& options)
{
    if (data.HasTagV1 != 1 || !options.CreateTagV1) {
        job.WriteTagV1 = 0;
        return;
    }
    job.WriteTagV1 = 1;
    const auto pick = [](bool set, const std::string& text, std::span<const std::uint8_t> field) {
        return set ? text : TagFieldText(field);
    };
    job.Title = pick(options.SetTitle, options.Title, data.TagTitle);
    job.Artist = pick(options.SetArtist, options.Artist, data.TagArtist);
    job.Album = pick(options.SetAlbum, options.Album, data.TagAlbum);
    job.Year = pick(options.SetYear, options.Year, data.TagYear);
    job.Comment = pick(options.SetComment, options.Comment, data.TagComment);
    job.Genre = options.SetGenre ? GenreFromItem(options.GenreItem) : data.TagGenre;
}

void TakeTrailingTags(JobStacker& job, const MPEGData& data)
{
    const bool wholeAudio =
        job.AudioOffset == data.AudioStart && job.AudioOffset + job.AudioLength == data.AudioEnd;
    // The trailing tags end where the 128-byte ID3 v1 tag begins: in a file of 10000 bytes with
    // that tag and 200 bytes of trailing tags, tagsEnd is 9872 and the offset 9672.
    const std::int64_t tagsEnd = data.FileSize - (data.HasTagV1 == 1 ? 128 : 0);
    job.TrailingTagsLength = wholeAudio ? data.TrailingTagsSize : 0;
    job.TrailingTagsOffset = wholeAudio ? tagsEnd - data.TrailingTagsSize : 0;
}

} // namespace mevrada

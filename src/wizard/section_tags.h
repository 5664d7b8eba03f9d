#pragma once
// The tags of a section job: the leading ID3 v2 tag (copied, or rendered with the texts of the
// tag page), the ID3 v1 fields, and the APEv2 / Lyrics3 v2 tags of a whole-file job.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/mpeg_data.h"
#include "analysis/tags/taglib_adaptor.h"
#include "jobs/job_list.h"
#include "wizard/section_options.h"

namespace mevrada {

// The source's APEv2 and Lyrics3 v2 tags for a job that writes the whole audio of `data`'s
// file (Batch Mode, a whole-file export); nothing for a part of it.
void TakeTrailingTags(JobStacker& job, const MPEGData& data);

// CopyTagV2 and TagV2Size from a source with a leading tag when saveTagV2; else CopyTagV2 0.
void TakeTagV2(JobStacker& job, const MPEGData& data, bool saveTagV2);

// The ID3 v2 frames the ticked fields of the tag page set (UTF-8), and the version asked for.
TagV2Edit SectionTagV2Edit(const SectionTagOptions& options);

// The leading tag of `data`'s file (its bytes), or nothing when it has none.
std::vector<std::uint8_t> ReadLeadingTag(const std::string& path, const MPEGData& data);

// The leading tag of a job whose source is `data`'s file (its tag's bytes `sourceTag`) when the
// source's tag is kept (keep): the source's tag with the edit made, or as it is when the edit
// changes nothing or TagLib cannot edit it (a note in `notes` then says why); a source without
// a tag gets a new tag when the edit sets any text. Sets CopyTagV2, TagV2Size and TagV2.
void TakeTagV2Edit(JobStacker& job, const MPEGData& data, std::span<const std::uint8_t> sourceTag,
                   const TagV2Edit& edit, bool keep, std::vector<std::string>& notes);

// WriteTagV1 and the six tag values for a section of `data`: only for a source that has an
// ID3 v1 tag and when the options create one; ticked fields come from the options.
void TakeSectionTagV1(JobStacker& job, const MPEGData& data, const SectionTagOptions& options);

// Genre byte of a genre box entry: the empty entry (0) or none (-1) gives 255, i gives i - 1.
std::uint8_t GenreFromItem(int item);

} // namespace mevrada

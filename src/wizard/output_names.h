#pragma once
// The names of the outputs: a split's numbered parts, names from a template, WAV files; and the
// question asked before a run replaces files that exist.

#include <string>
#include <vector>

#include "analysis/mpeg_data.h"
#include "analysis/tags/taglib_adaptor.h"
#include "jobs/job_list.h"
#include "wizard/save_options.h"

namespace mevrada {

inline constexpr const char* OverwriteQuestion =
    "This Will Overwrite Existing Files, Click OK To Continue:";

// The name of split output file `number` of `count`: folder, pre text, the number (with zeros
// chosen, padded with leading zeros to the width of count, at least two digits), post text, and
// ".mp3" when the file name has no extension.
std::string SplitFileName(const std::string& folder, const SplitFileOptions& options, int number,
                          int count = 0);

// Output names from a template: the text with its fields {n} (the file's number, zeros padding
// it to the width of the count), {N} (the count), {title}, {artist}, {album}, {source} (the
// source's file name without its extension) and {start} (where the part starts, HH-MM-SS).
struct NameFields
{
    int Number = 1, Count = 1;
    std::string Title, Artist, Album, Source;
    std::int64_t StartHundredths = 0;
};

// The fields of a name template for `data`'s file (number 1 of 1 from its start): its name,
// and the texts of the edit, else those of its ID3 v2 tag, else those of its ID3 v1 tag.
NameFields SourceNameFields(const MPEGData& data, const TagV2Edit& typed);

// The error for a template naming an unknown field or with a brace left open, naming it; "" for
// a good template.
std::string NameTemplateError(const std::string& nameTemplate);

// The file name (no folder) a template gives: a field without text is "Part {n}" instead; the
// characters a file name cannot hold ('/', NUL) become '_'; `extension` (".mp3") is added when
// the name has none.
std::string NameFromTemplate(const std::string& nameTemplate, const NameFields& fields,
                             const std::string& extension);

// The overwrite question naming the files that would be replaced (all in the folder of the
// first) and how many: the question's own words, then the count and the first few names.
std::string OverwriteQuestionFor(const std::vector<std::string>& files);

// The outputs of a list that exist now and are not empty, in order.
std::vector<std::string> ExistingOutputs(const JobList& jobs);

// The name of a WAV file: the source path with its extension (the part after the last '.' of
// its file name) replaced by ".wav", or ".wav" appended to a name without one.
std::string WavFileName(const std::string& sourcePath);

} // namespace mevrada

/*
 * Builds output names from folders, options, tags and templates, and gathers and words what the
 * overwrite question lists. Checking a template and filling it in both go through WalkTemplate,
 * once with callbacks that do nothing and once with callbacks that append, so the two agree on
 * which fields exist. NameFromTemplate reports no error and keeps what it gathered before a bad
 * field, so a template has to pass NameTemplateError first.
 */
#include "wizard/output_names.h"

#include "base/utf8.h"
#include "base/windows1252.h"

#include <algorithm>
#include <cstdio>

#include "base/file_names.h"
#include "base/files.h"
#include "editor/time_text.h"
#include "jobs/output_file.h"
#include "wizard/section_tags.h"

namespace mevrada {

std::string SplitFileName(const std::string& folder, const SplitFileOptions& options, int number,
                          int count)
{
    std::string name = folder;
    if (name.empty() || name.back() != '/')
        name += '/';
    const std::size_t nameStart = name.size();
    // Zeros pad every number to the width of the last one, at least two digits, so that the
    // names sort in their order: "Part 01" .. "Part 10", "Part 001" .. "Part 100".
    std::string digits = std::to_string(number);
    if (options.Zeros) {
        // The larger of count and number sets the width, so a count left at 0 still works: 7 of
        // 120 gives "007", and 7 with count 0 gives "07".
        const std::size_t width =
            std::max<std::size_t>(2, std::to_string(std::max(count, number)).size());
        if (digits.size() < width)
            digits.insert(0, width - digits.size(), '0');
    }
    name += options.PreText + digits + options.PostText;
    // The pre and post text may hold a '/', so the extension is looked for after the last one, and
    // a dot in a folder's name does not count.
    const auto lastSlash = name.rfind('/');
    const std::size_t from = lastSlash == std::string::npos ? nameStart : lastSlash + 1;
    if (name.find('.', from) == std::string::npos)
        name += ".mp3";
    return name;
}

namespace {

constexpr std::string_view NameFieldNames[] = {"n",     "N",      "title", "artist",
                                               "album", "source", "start"};

// Calls `field` for each field of the template and `text` for the text between; false when a
// brace is left open or a field is unknown (its name in `bad`).
template <typename Text, typename Field>
bool WalkTemplate(std::string_view nameTemplate, Text text, Field field, std::string& bad)
{
    // Each round hands over the text before a brace, then the field, and cuts both off the view.
    // "{n} - {title}" gives the text "", the field n, the text " - " and the field title, and then
    // the view is empty.
    while (!nameTemplate.empty()) {
        const std::size_t open = nameTemplate.find('{');
        // Without another '{' the position is npos and substr takes the whole rest, so text after
        // the last field is delivered before the return.
        text(nameTemplate.substr(0, open));
        if (open == std::string_view::npos)
            return true;
        const std::size_t close = nameTemplate.find('}', open);
        if (close == std::string_view::npos) {
            // Left without a closing brace on purpose: NameTemplateError tells this error from an
            // unknown field, which is put in both braces, by its last character.
            bad = std::string(nameTemplate.substr(open));
            return false;
        }
        const std::string_view name = nameTemplate.substr(open + 1, close - open - 1);
        if (std::find(std::begin(NameFieldNames), std::end(NameFieldNames), name) ==
            std::end(NameFieldNames)) {
            bad = "{" + std::string(name) + "}";
            return false;
        }
        field(name);
        nameTemplate.remove_prefix(close + 1);
    }
    return true;
}

} // namespace

std::string NameTemplateError(const std::string& nameTemplate)
{
    std::string bad;
    if (WalkTemplate(
            nameTemplate, [](std::string_view) {}, [](std::string_view) {}, bad))
        return nameTemplate.empty() ? "the name template is empty" : std::string();
    // The walk failed, so bad holds at least the '{' and front() and back() are valid.
    if (bad.front() != '{' || bad.back() != '}')
        return "the name template has a '{' without its '}': \"" + bad + "\"";
    return "the name template names an unknown field " + bad +
           " (fields: {n} {N} {title} {artist} {album} {source} {start})";
}

NameFields SourceNameFields(const MPEGData& data, const TagV2Edit& typed)
{
    NameFields names;
    names.Source = FileNamePart(data.FileName);
    // A dot at position 0 is kept, so ".hidden" stays whole, while "a.b.mp3" loses only its last
    // part and becomes "a.b".
    if (const std::size_t dot = names.Source.rfind('.'); dot != std::string::npos && dot > 0)
        names.Source.erase(dot);
    const std::optional<TagV2Texts> tag = ReadTagV2(ReadLeadingTag(data.FileName, data));
    // Picks one text by rank. A typed text that is set wins even when it is empty, whereas an
    // empty ID3 v2 text falls through to the ID3 v1 field. That field is converted, so that the
    // names are UTF-8 throughout.
    const auto text = [&](const std::optional<std::string>& set, std::string TagV2Texts::*v2,
                          std::span<const std::uint8_t> v1) {
        if (set)
            return *set;
        if (tag && !((*tag).*v2).empty())
            return (*tag).*v2;
        return data.HasTagV1 == 1 ? Windows1252ToUtf8(TagDisplayText(v1)) : std::string();
    };
    names.Title = text(typed.Title, &TagV2Texts::Title, data.TagTitle);
    names.Artist = text(typed.Artist, &TagV2Texts::Artist, data.TagArtist);
    names.Album = text(typed.Album, &TagV2Texts::Album, data.TagAlbum);
    return names;
}

std::string NameFromTemplate(const std::string& nameTemplate, const NameFields& fields,
                             const std::string& extension)
{
    std::string digits = std::to_string(fields.Number);
    // Unlike SplitFileName there is no minimum of two digits: 3 of 9 gives "3" and 3 of 12 gives
    // "03".
    const std::size_t width = std::to_string(std::max(fields.Count, fields.Number)).size();
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    std::string name;
    std::string bad;
    WalkTemplate(
        nameTemplate, [&](std::string_view text) { name += text; },
        [&](std::string_view field) {
            std::string value;
            if (field == "n") {
                value = digits;
            } else if (field == "N") {
                value = std::to_string(fields.Count);
            } else if (field == "title") {
                value = fields.Title;
            } else if (field == "artist") {
                value = fields.Artist;
            } else if (field == "album") {
                value = fields.Album;
            } else if (field == "source") {
                value = fields.Source;
            } else {
                // WalkTemplate passes on listed names only, so the field left here is start.
                // Hundredths are dropped: 372500 is 3725 seconds and gives "01-02-05".
                const std::int64_t seconds = fields.StartHundredths / 100;
                char text[32];
                std::snprintf(text, sizeof text, "%02lld-%02lld-%02lld",
                              static_cast<long long>(seconds / 3600),
                              static_cast<long long>(seconds / 60 % 60),
                              static_cast<long long>(seconds % 60));
                value = text;
            }
            name += value.empty() ? "Part " + digits : value;
        },
        bad);
    // Done on the assembled name, so a slash from a tag is caught as well as one in the template:
    // the title "Side A/B" becomes "Side A_B" and cannot point into another folder.
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    // A name of dots only ("." or "..") names a folder, not a file.
    if (name.find_first_not_of('.') == std::string::npos)
        name = "Part " + digits;
    // Titles hold dots ("Vol. 2"): the extension is added unless the name ends with it.
    const auto lower = [](std::string text) {
        // Changes ASCII letters only, which leaves the bytes of UTF-8 characters alone.
        for (char& c : text)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return text;
    };
    // The length is compared first because the unsigned subtraction would wrap for a name shorter
    // than the extension. Case is ignored, so "Song.MP3" gets no second ".mp3".
    if (name.size() < extension.size() ||
        lower(name.substr(name.size() - extension.size())) != lower(extension))
        name += extension;
    return name;
}

std::string OverwriteQuestionFor(const std::vector<std::string>& files)
{
    // The question itself, then which files and how many: the first few by name.
    constexpr std::size_t Named = 8;
    // Starts false for an empty list, which keeps files.front() below from being read when there
    // is no file. With files in several folders the full paths are listed instead of the bare
    // names.
    bool oneFolder = !files.empty();
    for (const std::string& file : files)
        oneFolder = oneFolder && FolderOf(file) == FolderOf(files.front());
    std::string text = std::string(OverwriteQuestion) + "\n\n" + std::to_string(files.size()) +
                       (files.size() == 1 ? " file is replaced" : " files are replaced") +
                       (oneFolder ? " in " + FolderOf(files.front()) : std::string()) + ":";
    for (std::size_t i = 0; i < files.size() && i < Named; ++i)
        text += "\n" + (oneFolder ? std::string(FileNamePart(files[i])) : files[i]);
    // Ten files give eight names and "and 2 more".
    if (files.size() > Named)
        text += "\nand " + std::to_string(files.size() - Named) + " more";
    return text;
}

std::vector<std::string> ExistingOutputs(const JobList& jobs)
{
    std::vector<std::string> existing;
    // Only a job that finishes an output is looked at, so a file that many jobs write together,
    // such as the catalogue, is listed once.
    for (const JobStacker& job : jobs)
        if (job.FinishOutput == 1 && FileExistsAndNotEmpty(job.DestFile))
            existing.push_back(job.DestFile);
    return existing;
}

std::string WavFileName(const std::string& sourcePath)
{
    const std::size_t slash = sourcePath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The search covers the whole path, so the dot may belong to a folder. It then lies before
    // nameStart, and "/a.b/song" becomes "/a.b/song.wav".
    const std::size_t dot = sourcePath.rfind('.');
    // A dot that starts the name (".hidden") marks no extension.
    if (dot == std::string::npos || dot <= nameStart)
        return sourcePath + ".wav";
    return sourcePath.substr(0, dot) + ".wav";
}

} // namespace mevrada

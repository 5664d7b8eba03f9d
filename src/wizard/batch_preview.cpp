// What Batch Mode's final page says before Start: the changes the plan of every file makes,
// counted by file.
#include "wizard/batch.h"

#include <string>
#include <utility>
#include <vector>

namespace mevrada {

// Only a count of exactly 1 takes the singular, so 0 gives "0 files".
std::string FileCount(int count)
{
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

// The order is that of the table below, whatever was ticked: Title and Year give "Title, Year".
// Nothing ticked gives an empty string.
std::string TickedTagFields(const SectionTagOptions& tags)
{
    std::string fields;
    const std::pair<bool, const char*> boxes[] = {
        {tags.SetTitle, "Title"}, {tags.SetArtist, "Artist"}, {tags.SetAlbum, "Album"},
        {tags.SetYear, "Year"},   {tags.SetGenre, "Genre"},   {tags.SetComment, "Comment"}};
    for (const auto& [ticked, name] : boxes)
        if (ticked)
            fields += (fields.empty() ? "" : ", ") + std::string(name);
    return fields;
}

namespace {

// std::to_string writes a minus itself, so only the plus is added here: 3 gives "+3 steps", -1
// gives "-1 step".
std::string Steps(int steps)
{
    return (steps > 0 ? "+" : "") + std::to_string(steps) +
           (steps == 1 || steps == -1 ? " step" : " steps");
}

// Equal lengths share one phrase: 2 and 2 give "2 s fades", while 2 and 5 give "2 s fade-in and 5
// s fade-out". A length of zero is left out, and two zeros give an empty string, which
// DescribeBatchPlan takes as no fade.
std::string Fades(int in, int out)
{
    if (in > 0 && in == out)
        return std::to_string(in) + " s fades";
    std::string text;
    if (in > 0)
        text = std::to_string(in) + " s fade-in";
    if (out > 0)
        text += (text.empty() ? "" : " and ") + std::to_string(out) + " s fade-out";
    return text;
}

// Phrases in the order first met, each with the files it applies to.
class PhraseCounts
{
public:
    // A linear search over a vector keeps the phrases in the order of the plan, which a sorted map
    // would lose.
    void Add(const std::string& phrase)
    {
        for (auto& [text, count] : m_counts)
            if (text == phrase) {
                ++count;
                return;
            }
        m_counts.emplace_back(phrase, 1);
    }
    // The separator depends on `out`, not on the loop position, so the phrases also continue a
    // text that has already begun.
    void AppendTo(std::string& out, const char* before, const char* after) const
    {
        for (const auto& [text, count] : m_counts)
            out +=
                (out.empty() ? "" : "; ") + std::string(before) + text + after + FileCount(count);
    }

private:
    std::vector<std::pair<std::string, int>> m_counts;
};

// The reason ends up inside brackets with a count after it, where a full stop would break the
// sentence. Reasons that differ only in that stop are counted as one phrase.
std::string WithoutFinalStop(std::string text)
{
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

BatchPreview DescribeBatchPlan(const BatchOptions& options, const std::vector<BatchFile>& plan)
{
    BatchPreview preview;
    int section = 0, tagFields = 0, tagV1Removed = 0, tagV2Removed = 0, dropped = 0;
    // The range starts inverted, so `lowest <= highest` below holds only once a normalised file
    // with a known gain has been met.
    int lowest = INT_MAX, highest = INT_MIN;
    PhraseCounts volume, skipped, failed;
    const bool automatic = options.Volume.Mode == Normalisation::Automatic;
    for (const BatchFile& file : plan) {
        // Counted before the outcome is looked at, so a skipped or failed file can still appear in
        // the note on unwritten fields.
        dropped += file.Changes.TagFieldsDropped ? 1 : 0;
        if (file.Outcome == BatchOutcome::Skipped) {
            ++preview.Skipped;
            skipped.Add(WithoutFinalStop(file.Reason));
            continue;
        }
        if (file.Outcome == BatchOutcome::Failed) {
            ++preview.Failed;
            failed.Add(WithoutFinalStop(file.Reason));
            continue;
        }
        ++preview.Rewritten;
        const BatchChanges& changes = file.Changes;
        section += changes.Section ? 1 : 0;
        tagFields += changes.TagFields ? 1 : 0;
        tagV1Removed += changes.TagV1Removed ? 1 : 0;
        tagV2Removed += changes.TagV2Removed ? 1 : 0;
        // Automatic normalisation gives each file its own change: one phrase with the range.
        std::string gain;
        // A measured gain adds the word but leaves the range alone. An automatic gain of 0 steps
        // matches neither branch and so adds no phrase.
        if (changes.GainMeasured || (automatic && changes.GainSteps != 0)) {
            gain = "normalisation";
            if (!changes.GainMeasured) {
                lowest = std::min(lowest, changes.GainSteps);
                highest = std::max(highest, changes.GainSteps);
            }
        } else if (changes.GainSteps != 0) {
            gain = Steps(changes.GainSteps);
        }
        const std::string fades = Fades(changes.FadeInSeconds, changes.FadeOutSeconds);
        // Gain and fades form one phrase per file, such as "+2 steps and 3 s fades", so files are
        // counted by their whole combination.
        const std::string phrase = gain + (gain.empty() || fades.empty() ? "" : " and ") + fades;
        if (!phrase.empty())
            volume.Add(phrase);
    }
    std::string& text = preview.Changes;
    const auto add = [&](int count, const std::string& what) {
        if (count > 0)
            text += (text.empty() ? "" : "; ") + what + " in " + FileCount(count);
    };
    add(section, "keep the section limits");
    add(tagFields, "set " + TickedTagFields(options.Tags));
    add(tagV1Removed, "remove the ID3 v1 tag");
    add(tagV2Removed, "remove the ID3 v2 tag");
    // Built apart from `text`, so that the search for "normalisation" sees volume phrases only.
    std::string volumes;
    volume.AppendTo(volumes, "", " in ");
    if (lowest <= highest) {
        const std::string range =
            lowest == highest ? Steps(lowest) : Steps(lowest) + " to " + Steps(highest);
        // The 13 is the length of "normalisation", which puts the range straight after the word:
        // "normalisation (-2 steps to +1 step) in 3 files".
        const std::size_t at = volumes.find("normalisation");
        if (at != std::string::npos)
            volumes.insert(at + 13, " (" + range + ")");
    }
    if (!volumes.empty())
        text += (text.empty() ? "" : "; ") + volumes;
    if (dropped > 0)
        preview.Notes.push_back(TickedTagFields(options.Tags) + " not written in " +
                                FileCount(dropped) +
                                " without an ID3 v1 tag (Batch Mode only changes a tag a file "
                                "has)");
    std::string left;
    skipped.AppendTo(left, "skipped (", "): ");
    if (!left.empty())
        preview.Notes.push_back(left);
    std::string broken;
    failed.AppendTo(broken, "cannot be read (", "): ");
    if (!broken.empty())
        preview.Notes.push_back(broken);
    return preview;
}

} // namespace mevrada

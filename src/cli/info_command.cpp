// mevrada-cli info: the information panel and the ID3 v1 tag of each file.

#include <ostream>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "analysis/tags/taglib_adaptor.h"
#include "base/file_error.h"
#include "cli/command.h"
#include "cli/result.h"
#include "cli/source_opening.h"
#include "editor/stream_info.h"
#include "editor/time_text.h"
#include "wizard/section_tags.h"

namespace mevrada::cli {
namespace {

// The ID3 v1 field holds Windows-1252 bytes while the output is UTF-8. A byte such as E9 (é) is
// not valid UTF-8 alone and has to become C3 A9.
std::string TagText(std::span<const std::uint8_t> field)
{
    return Windows1252ToUtf8(TagFieldText(field));
}

// The analyser's record under its field names for JSON; the information panel's rows and the
// tag for text. `walked` is the frame count of a walk through every frame, as the window's scan
// gives it when a file is opened (nullopt when the walk failed): the length comes from it, the
// analyser's FrameCount being an estimate for a stream without a Xing count.
Result InfoResult(const MPEGData& d, std::optional<std::int64_t> walked)
{
    // A copy whose frame count may be replaced by the walked one. The length and the panel rows
    // are taken from it, while the JSON FrameCount below still comes from d, so that both counts
    // can be seen.
    MPEGData shown = d;
    if (walked)
        shown.FrameCount = static_cast<std::int32_t>(*walked);
    constexpr Shown Json = Shown::JsonOnly;
    Result result;
    // Fields marked Json are left out of text output, where the rows built further down take their
    // place. FileName has no such mark because the text template in Run prints it. The key names
    // are what scripts reading the JSON rely on. ScannedFrameCount falls back to the analyser's
    // count when there was no walk, so the key is present either way.
    result.Text("FileName", d.FileName)
        .Number("FileSize", d.FileSize, Json)
        .Number("AudioStart", d.AudioStart, Json)
        .Number("AudioEnd", d.AudioEnd, Json)
        .Number("FrameCount", d.FrameCount, Json)
        .Number("AverageGain", d.AverageGain, Json)
        .Number("HasTagV1", d.HasTagV1, Json)
        .Number("HasTagV2", d.HasTagV2, Json)
        .Number("TagV2Size", d.TagV2Size, Json)
        .Number("XingFramesValid", d.XingFramesValid, Json)
        .Number("XingTocValid", d.XingTocValid, Json)
        .Numbers("XingToc", d.XingToc, Json)
        .Number("VersionCode", d.VersionCode, Json)
        .Number("LayerCode", d.LayerCode, Json)
        .Number("ProtectionBit", d.ProtectionBit, Json)
        .Text("BitrateText", d.BitrateText, Json)
        .Number("SampleRateIndex", d.SampleRateIndex, Json)
        .Number("PrivateBit", d.PrivateBit, Json)
        .Number("ChannelMode", d.ChannelMode, Json)
        .Number("ModeExtension", d.ModeExtension, Json)
        .Number("CopyrightBit", d.CopyrightBit, Json)
        .Number("OriginalBit", d.OriginalBit, Json)
        .Number("Emphasis", d.Emphasis, Json)
        .Text("TagTitle", TagText(d.TagTitle), Json)
        .Text("TagArtist", TagText(d.TagArtist), Json)
        .Text("TagAlbum", TagText(d.TagAlbum), Json)
        .Text("TagYear", TagText(d.TagYear), Json)
        .Text("TagComment", TagText(d.TagComment), Json)
        .Number("TagGenre", d.TagGenre, Json)
        .Number("SampleRate", SampleRateHz(d.VersionCode, d.SampleRateIndex), Json)
        .Number("ScannedFrameCount", walked.value_or(d.FrameCount), Json)
        .Number("LengthHundredths", FramesToHundredths(shown.FrameCount, FrameDurationOf(d)), Json);
    // The ID3 v2 texts, as players show them (TagLib's reading of the leading tag).
    std::optional<TagV2Texts> tagV2;
    // The tag is read from the file again by name, so this can fail although the analysis
    // succeeded. Only FileError is absorbed; another exception leaves the function.
    try {
        tagV2 = ReadTagV2(ReadLeadingTag(d.FileName, d));
    } catch (const FileError&) {
        // A file gone since its analysis: no texts to show.
    }
    // Without a readable ID3 v2 tag the TagV2 key is missing altogether, which differs from a tag
    // whose texts are empty.
    if (tagV2) {
        result.Object("TagV2",
                      Result()
                          .Text("Version", "2." + std::to_string(tagV2->Version))
                          .Text("Title", tagV2->Title)
                          .Text("Artist", tagV2->Artist)
                          .Text("Album", tagV2->Album)
                          .Text("Year", tagV2->Year)
                          .Text("Track", tagV2->Track)
                          .Text("Genre", tagV2->Genre)
                          .Text("Comment", tagV2->Comment)
                          .Bool("Cover", tagV2->Cover),
                      "", Json);
    }

    // "  Label:           value": labels in a column of 17 characters.
    std::vector<Result> rows;
    // Collects one label and value pair for the text output; the order of the calls is the order
    // of the lines.
    const auto row = [&](std::string_view label, std::string_view value) {
        std::string padded(label);
        // Pads only, never cuts: "Genre:" has 6 characters and gets 11 spaces, while a label of 17
        // or more would run straight into its value.
        if (padded.size() < 17)
            padded.resize(17, ' ');
        rows.push_back(Result().Text("Label", padded).Text("Value", value));
    };
    // Uses the copy with the walked frame count, so the panel's figures agree with
    // LengthHundredths.
    for (const auto& info : StreamInfoRows(shown))
        row(info.Label, info.Value);
    const auto tags = TagDisplayTexts(d);
    // Labels and texts are matched by index, so TagLabels must keep the order of TagDisplayTexts
    // and have at least as many entries.
    for (std::size_t i = 0; i < tags.size(); ++i)
        row(TagLabels[i], Windows1252ToUtf8(tags[i]));
    // The genre is a number in the tag, so without an ID3 v1 tag there is nothing to look up and
    // the row stays with an empty value.
    row("Genre:", d.HasTagV1 ? GenreName(d.TagGenre) : std::string_view());
    if (tagV2) {
        // A major version of 3 shows as "2.3", the same form as Version in the JSON.
        row("ID3 v2 tag:",
            "2." + std::to_string(tagV2->Version) + (tagV2->Cover ? ", with a picture" : ""));
        // Pointers avoid copying the texts; they point into tagV2, which lives to the end of the
        // function. The labels are indented to stand under the "ID3 v2 tag:" row.
        const std::pair<const char*, const std::string*> texts[] = {
            {"  Title:", &tagV2->Title},    {"  Artist:", &tagV2->Artist},
            {"  Album:", &tagV2->Album},    {"  Year:", &tagV2->Year},
            {"  Track:", &tagV2->Track},    {"  Genre:", &tagV2->Genre},
            {"  Comment:", &tagV2->Comment}};
        // Empty ID3 v2 texts get no row, unlike the ID3 v1 fields above, which are listed even
        // when empty.
        for (const auto& [label, text] : texts)
            if (!text->empty())
                row(label, *text);
    }
    // JSON leaves the rows out, as it already has the same facts as separate fields.
    result.List("Rows", std::move(rows), "  {Label}{Value}", Shown::TextOnly);
    return result;
}

// For each file Run analyses it, walks its frames and passes both results to InfoResult, which
// builds one record for either output form.
class InfoCommand final : public Command
{
public:
    std::string_view Name() const override { return "info"; }
    std::string_view Synopsis() const override
    {
        return "info [--json] FILE...   stream information and ID3 v1 tag of each file";
    }
    std::string_view Help() const override
    {
        return R"(Usage: mevrada-cli info [--json] FILE...

For each FILE: size, length, MPEG version and layer, bitrate, sampling rate, CRC, copyright,
original and emphasis flags, the ID3 v1 tag (title, artist, album, year, comment, genre) and
the texts of an ID3 v2 tag.

  --json   one JSON object per file and line, with the analyser's field names (FileName,
           FileSize, AudioStart, AudioEnd, FrameCount, ..., TagGenre: FrameCount is the
           analysis' count, the Xing header's or, without one, an estimate from the stream's
           size), SampleRate in Hz, ScannedFrameCount, the frames found by walking every frame
           (as the window's scan counts them), LengthHundredths, the length in hundredths of a
           second (those frames times samples per frame divided by the sample rate,
           truncated), and for a file with an ID3 v2 tag
           TagV2: Version ("2.3"), Title, Artist, Album, Year, Track, Genre, Comment (UTF-8)
           and Cover (true when it holds a picture)
  --help   this text

A file that is not MPEG audio is reported on stderr as "Not a Valid MPEG File."; the exit
status is then 1.
)";
    }
    std::vector<OptionSpec> Options() const override { return {{"--json", "", false}}; }

    int Run(const Arguments& args, Output& output) override
    {
        if (args.Operands.empty())
            return UsageError(output.Err, Name(), "no FILE given");
        int status = ExitOk;
        // One object serves all the files: AnalyseListFile sets it up for the current path and the
        // scan below reads through it, so the two calls must stay in this order.
        AnalysisFile file;
        for (const auto& path : args.Operands) {
            MPEGData data;
            // A file that cannot be analysed is skipped and the rest are still shown. The status
            // then stays failed, as nothing sets it back.
            if (!AnalyseListFile(path, file, data, output)) {
                status = ExitFailed;
                continue;
            }
            // The walk the window's scan makes: the frames there are, where the analysis
            // estimated them from the stream's size.
            MPEGData scanned = data;
            // The scan needs a profile to fill; only the frame count is wanted here, so the
            // profile is dropped.
            GainProfileData profile;
            std::optional<std::int64_t> walked;
            try {
                // The scan puts its count into the scanned copy, leaving data with the analyser's
                // own. A scan that ends in another way than Completed may have counted only part
                // of the file, so walked stays empty.
                if (RunGainScan(file, scanned, profile) == GainScanResult::Completed)
                    walked = scanned.FrameCount;
            } catch (const FileError&) {
                // Unreadable since its analysis: the estimate stands.
            }
            // Written as soon as the file is done, which gives one JSON object per file instead of
            // an array around them all. The template applies to text output: the name on its own
            // line, then the rows.
            WriteResult(output.Out, args.Has("--json"), InfoResult(data, walked),
                        "{FileName}\n{Rows}");
        }
        return status;
    }
};

} // namespace

std::unique_ptr<Command> MakeInfoCommand()
{
    return std::make_unique<InfoCommand>();
}

} // namespace mevrada::cli

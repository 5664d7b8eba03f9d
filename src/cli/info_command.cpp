// mevrada-cli info: the information panel and the ID3 v1 tag of each file.

#include <ostream>

#include "analysis/analyser.h"
#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "cli/command.h"
#include "cli/job_options.h"
#include "cli/json_text.h"
#include "cli/text_output.h"
#include "editor/stream_info.h"

namespace mevrada::cli {
namespace {

std::string TagText(std::span<const std::uint8_t> field)
{
    return Windows1252ToUtf8(TagFieldText(field));
}

void WriteJson(std::ostream& out, const MPEGData& d)
{
    JsonObject json(out);
    json.Text("FileName", d.FileName)
        .Number("FileSize", d.FileSize)
        .Number("AudioStart", d.AudioStart)
        .Number("AudioEnd", d.AudioEnd)
        .Number("FrameCount", d.FrameCount)
        .Number("AverageGain", d.AverageGain)
        .Number("HasTagV1", d.HasTagV1)
        .Number("HasTagV2", d.HasTagV2)
        .Number("TagV2Size", d.TagV2Size)
        .Number("XingFramesValid", d.XingFramesValid)
        .Number("XingTocValid", d.XingTocValid)
        .Numbers("XingToc", d.XingToc)
        .Number("VersionCode", d.VersionCode)
        .Number("LayerCode", d.LayerCode)
        .Number("ProtectionBit", d.ProtectionBit)
        .Text("BitrateText", d.BitrateText)
        .Number("SampleRateIndex", d.SampleRateIndex)
        .Number("PrivateBit", d.PrivateBit)
        .Number("ChannelMode", d.ChannelMode)
        .Number("ModeExtension", d.ModeExtension)
        .Number("CopyrightBit", d.CopyrightBit)
        .Number("OriginalBit", d.OriginalBit)
        .Number("Emphasis", d.Emphasis)
        .Text("TagTitle", TagText(d.TagTitle))
        .Text("TagArtist", TagText(d.TagArtist))
        .Text("TagAlbum", TagText(d.TagAlbum))
        .Text("TagYear", TagText(d.TagYear))
        .Text("TagComment", TagText(d.TagComment))
        .Number("TagGenre", d.TagGenre)
        .Number("SampleRate", SampleRateHz(d.VersionCode, d.SampleRateIndex));
}

void WriteText(std::ostream& out, const MPEGData& d)
{
    out << d.FileName << '\n';
    for (const auto& row : StreamInfoRows(d))
        WriteRow(out, row.Label, row.Value);
    const auto tags = TagDisplayTexts(d);
    for (std::size_t i = 0; i < tags.size(); ++i)
        WriteRow(out, TagLabels[i], Windows1252ToUtf8(tags[i]));
    WriteRow(out, "Genre:", d.HasTagV1 ? GenreName(d.TagGenre) : std::string_view());
}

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
original and emphasis flags, and the ID3 v1 tag (title, artist, album, year, comment, genre).

  --json   one JSON object per file and line, with the analyser's field names (FileName,
           FileSize, AudioStart, AudioEnd, FrameCount, ..., TagGenre) and SampleRate in Hz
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
        AnalysisFile file;
        for (const auto& path : args.Operands) {
            MPEGData data;
            if (!AnalyseListFile(path, file, data, output)) {
                status = ExitFailed;
                continue;
            }
            if (args.Has("--json"))
                WriteJson(output.Out, data);
            else
                WriteText(output.Out, data);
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

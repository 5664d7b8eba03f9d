#include "cli/commands.h"

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string_view>
#include <unistd.h>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "analysis/stream_info.h"
#include "cli/json_text.h"

namespace mevrada::cli {
namespace {

constexpr std::string_view NotValidMessage = "Not a Valid MPEG File.";

constexpr std::string_view MainHelp = R"(Usage: mevrada-cli COMMAND [OPTIONS] FILE...

Reads MPEG audio files (MP3, MP2) the way the Mevrada editor does.

Commands:
  info [--json] FILE...   stream information and ID3 v1 tag of each file
  scan [--json] FILE      walk every frame: frame count and average global gain

Run 'mevrada-cli COMMAND --help' for the options of a command.
Exit status: 0 on success, 1 when a file could not be read as MPEG audio, 2 on a usage error.
)";

constexpr std::string_view InfoHelp = R"(Usage: mevrada-cli info [--json] FILE...

For each FILE: size, length, MPEG version and layer, bitrate, sampling rate, CRC, copyright,
original and emphasis flags, and the ID3 v1 tag (title, artist, album, year, comment, genre).

  --json   one JSON object per file and line, with the analyser's field names (FileName,
           FileSize, AudioStart, AudioEnd, FrameCount, ..., TagGenre) and SampleRate in Hz
  --help   this text

A file that is not MPEG audio is reported on stderr as "Not a Valid MPEG File."; the exit
status is then 1.
)";

constexpr std::string_view ScanHelp = R"(Usage: mevrada-cli scan [--json] FILE

Analyses FILE, then walks every frame and reads the global gain of MPEG 1 Layer III frames.
Prints the frame count after the walk, the average global gain (0 for other streams) and the
number of entries of the level profile.

  --json   one JSON object: FileName, FrameCount, AverageGain, GainProfileEntries and
           GainProfile (one level 0..127 per frame; 64 for streams other than MPEG 1 Layer III)
  --help   this text
)";

std::string TagJson(std::span<const std::uint8_t> field)
{
    return Windows1252ToUtf8(TagFieldText(field));
}

void WriteInfoJson(std::ostream& out, const MPEGData& d)
{
    const auto field = [&](std::string_view key, auto value) {
        out << ",\"" << key << "\":" << value;
    };
    const auto text = [&](std::string_view key, std::string_view value) {
        out << ",\"" << key << "\":";
        WriteJsonString(out, value);
    };
    out << "{\"FileName\":";
    WriteJsonString(out, d.FileName);
    field("FileSize", d.FileSize);
    field("AudioStart", d.AudioStart);
    field("AudioEnd", d.AudioEnd);
    field("FrameCount", d.FrameCount);
    field("AverageGain", int{d.AverageGain});
    field("HasTagV1", int{d.HasTagV1});
    field("HasTagV2", int{d.HasTagV2});
    field("TagV2Size", d.TagV2Size);
    field("XingFramesValid", int{d.XingFramesValid});
    field("XingTocValid", int{d.XingTocValid});
    out << ",\"XingToc\":[";
    for (std::size_t i = 0; i < d.XingToc.size(); ++i)
        out << (i ? "," : "") << int{d.XingToc[i]};
    out << ']';
    field("VersionCode", int{d.VersionCode});
    field("LayerCode", int{d.LayerCode});
    field("ProtectionBit", int{d.ProtectionBit});
    text("BitrateText", d.BitrateText);
    field("SampleRateIndex", int{d.SampleRateIndex});
    field("PrivateBit", int{d.PrivateBit});
    field("ChannelMode", int{d.ChannelMode});
    field("ModeExtension", int{d.ModeExtension});
    field("CopyrightBit", int{d.CopyrightBit});
    field("OriginalBit", int{d.OriginalBit});
    field("Emphasis", int{d.Emphasis});
    text("TagTitle", TagJson(d.TagTitle));
    text("TagArtist", TagJson(d.TagArtist));
    text("TagAlbum", TagJson(d.TagAlbum));
    text("TagYear", TagJson(d.TagYear));
    text("TagComment", TagJson(d.TagComment));
    field("TagGenre", int{d.TagGenre});
    field("SampleRate", SampleRateHz(d.VersionCode, d.SampleRateIndex));
    out << "}\n";
}

void WriteInfoText(std::ostream& out, const MPEGData& d)
{
    out << d.FileName << '\n';
    const auto line = [&](std::string_view label, const std::string& value) {
        out << "  " << std::left << std::setw(17) << label << value << '\n';
    };
    for (const auto& row : StreamInfoRows(d))
        line(row.Label, row.Value);
    const auto tags = TagDisplayTexts(d);
    for (std::size_t i = 0; i < tags.size(); ++i)
        line(TagLabels[i], Windows1252ToUtf8(tags[i]));
    line("Genre:", d.HasTagV1 ? std::string(GenreName(d.TagGenre)) : std::string());
}

struct Options
{
    bool Json = false;
    bool Help = false;
    std::vector<std::string> Files;
    std::string Unknown;
};

Options ParseOptions(const std::vector<std::string>& args)
{
    Options options;
    bool filesOnly = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (filesOnly || a.empty() || a[0] != '-' || a == "-")
            options.Files.push_back(a);
        else if (a == "--")
            filesOnly = true;
        else if (a == "--json")
            options.Json = true;
        else if (a == "--help" || a == "-h")
            options.Help = true;
        else if (options.Unknown.empty())
            options.Unknown = a;
    }
    return options;
}

int UsageError(std::ostream& err, std::string_view command, std::string_view what)
{
    err << "mevrada-cli " << command << ": " << what << "\nTry 'mevrada-cli " << command
        << " --help'.\n";
    return 2;
}

int Info(const Options& options, std::ostream& out, std::ostream& err)
{
    int status = 0;
    AnalysisFile file;
    for (const auto& path : options.Files) {
        MPEGData data;
        if (AnalyseFile(file, path, data) != ValidMpegFile) {
            err << path << ": " << NotValidMessage << '\n';
            status = 1;
            continue;
        }
        if (options.Json)
            WriteInfoJson(out, data);
        else
            WriteInfoText(out, data);
    }
    return status;
}

int Scan(const Options& options, std::ostream& out, std::ostream& err)
{
    const std::string& path = options.Files.front();
    AnalysisFile file;
    MPEGData data;
    if (AnalyseFile(file, path, data) != ValidMpegFile) {
        err << path << ": " << NotValidMessage << '\n';
        return 1;
    }
    const bool showProgress = isatty(STDERR_FILENO) == 1 && &err == &std::cerr;
    GainProfileData profile;
    std::uint8_t cancelled = 0;
    const auto result = RunGainScan(file, data, profile, cancelled, [&](int percent) {
        if (showProgress)
            err << "\rscanning " << percent << " %" << std::flush;
    });
    if (showProgress)
        err << "\r              \r" << std::flush;
    if (result != GainScanResult::Completed) {
        err << path << ": the frames could not be read to the end\n";
        return 1;
    }
    const std::size_t entries = static_cast<std::size_t>(profile.GainProfileLast + 1);
    if (options.Json) {
        out << "{\"FileName\":";
        WriteJsonString(out, data.FileName);
        out << ",\"FrameCount\":" << data.FrameCount << ",\"AverageGain\":" << int{data.AverageGain}
            << ",\"GainProfileEntries\":" << entries << ",\"GainProfile\":[";
        for (std::size_t i = 0; i < entries; ++i)
            out << (i ? "," : "") << int{profile.GainProfile[i]};
        out << "]}\n";
    } else {
        out << "FrameCount: " << data.FrameCount << '\n'
            << "AverageGain: " << int{data.AverageGain} << '\n'
            << "GainProfileEntries: " << entries << '\n';
    }
    return 0;
}

} // namespace

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << MainHelp;
        return 2;
    }
    const std::string& command = args.front();
    if (command == "--help" || command == "-h" || command == "help") {
        out << MainHelp;
        return 0;
    }
    const Options options = ParseOptions(args);
    if (command == "info") {
        if (options.Help) {
            out << InfoHelp;
            return 0;
        }
        if (!options.Unknown.empty())
            return UsageError(err, command, "unknown option " + options.Unknown);
        if (options.Files.empty())
            return UsageError(err, command, "no FILE given");
        return Info(options, out, err);
    }
    if (command == "scan") {
        if (options.Help) {
            out << ScanHelp;
            return 0;
        }
        if (!options.Unknown.empty())
            return UsageError(err, command, "unknown option " + options.Unknown);
        if (options.Files.size() != 1)
            return UsageError(err, command, "give exactly one FILE");
        return Scan(options, out, err);
    }
    err << "mevrada-cli: unknown command '" << command << "'\n\n" << MainHelp;
    return 2;
}

} // namespace mevrada::cli

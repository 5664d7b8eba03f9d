// ID3 v2 tags of the outputs: a table of sources (ID3 v2.3 with a 300 KB cover, v2.4 with
// texts in non-Latin scripts, v2.2, no tag, only ID3 v1, APEv2 and ID3 v1), made by mutagen,
// times the jobs (split with part titles, export, join, batch). mutagen reads back what every
// output holds; the raw bytes of the frames no text replaced are compared with the source's, and
// the audio with the same job's output without a leading tag. Then the tags that cannot be edited
// and the bad option values.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "peer_tools.h"

namespace mevrada::test {
namespace {

namespace fs = std::filesystem;

const std::string Peer = std::string(MEVRADA_TEST_DATA) + "/../support/id3_peer.py";
const std::string Python = "/usr/bin/python3";

// What mutagen and the raw frame walk of the helper read in a file.
struct Dump
{
    std::size_t TagSize = 0;
    std::vector<std::pair<std::string, std::string>> Frames; // identifier, digest of its bytes
    int Version = 0;                                         // 0: mutagen reads no tag
    std::map<std::string, std::string> Texts;
    std::vector<std::string> Covers; // digests of the pictures
};

Dump Read(const fs::path& file)
{
    const ToolRun run = RunTool({Python, Peer, "dump", file.string()});
    EXPECT_EQ(run.Status, 0) << run.Output;
    Dump dump;
    std::istringstream lines(run.Output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, key;
        words >> kind;
        if (kind == "TAGSIZE") {
            words >> dump.TagSize;
        } else if (kind == "FRAME") {
            std::string digest;
            words >> key >> digest;
            dump.Frames.emplace_back(key, digest);
        } else if (kind == "VERSION") {
            words >> dump.Version;
        } else if (kind == "TEXT") {
            words >> key;
            std::string text;
            std::getline(words, text);
            dump.Texts[key] = text.substr(1);
        } else if (kind == "COVER") {
            words >> key;
            dump.Covers.push_back(key);
        }
    }
    return dump;
}

void Make(const fs::path& file, const std::string& kind)
{
    fs::copy_file(Fixture("cbr128.mp3"), file, fs::copy_options::overwrite_existing);
    const ToolRun run = RunTool({Python, Peer, "make", file.string(), kind});
    ASSERT_EQ(run.Status, 0) << run.Output;
}

std::vector<std::uint8_t> Tail(const fs::path& file, std::size_t from)
{
    std::vector<std::uint8_t> bytes = ReadFile(file);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(from));
    return bytes;
}

std::string TagV1Title(const fs::path& file)
{
    const std::vector<std::uint8_t> bytes = ReadFile(file);
    if (bytes.size() < 128 || std::string(bytes.end() - 128, bytes.end() - 125) != "TAG")
        return "(none)";
    std::string title(bytes.end() - 125, bytes.end() - 95);
    return title.substr(0, title.find('\0'));
}

struct Source
{
    const char* Kind;
    int Version;        // of the source's ID3 v2 tag; 0 none
    int WrittenVersion; // of the outputs' tags
    bool TagV1;         // the source has an ID3 v1 tag
    // The frames of the source that keep their bytes when the texts change, where the version
    // stays (a v2.2 tag is written anew as v2.4).
    std::vector<std::string> Kept;
};

const Source Sources[] = {
    {"v23cover", 3, 3, false, {"TPE1", "TALB", "TYER", "PRIV", "TXXX", "USLT", "COMM", "APIC"}},
    {"v24utf8",
     4,
     4,
     false,
     {"TPE1", "TALB", "TDRC", "TCON", "TXXX", "USLT", "PRIV", "COMM", "APIC"}},
    {"v22", 2, 4, false, {}},
    {"none", 0, 4, false, {}},
    {"v1only", 0, 4, true, {}},
    {"ape_v1", 0, 4, true, {}},
};

class Id3v2Outputs : public ::testing::TestWithParam<Source>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ToolInstalled("python3"))
            << "python3-mutagen is needed (scripts/setup-deps.sh)";
        source = dir.File(std::string(GetParam().Kind) + ".mp3");
        Make(source, GetParam().Kind);
        before = Read(source);
    }

    // The frames of `out` that the source has with the same bytes, by identifier.
    void ExpectKeptFrames(Dump& out)
    {
        for (const std::string& id : GetParam().Kept) {
            const auto in = std::find_if(before.Frames.begin(), before.Frames.end(),
                                         [&](const auto& f) { return f.first == id; });
            ASSERT_NE(in, before.Frames.end()) << id;
            EXPECT_NE(std::find(out.Frames.begin(), out.Frames.end(), *in), out.Frames.end())
                << id << " is not byte for byte the source's";
        }
        // The kept frames keep their order.
        std::vector<std::string> order;
        for (const auto& frame : out.Frames)
            if (std::find(GetParam().Kept.begin(), GetParam().Kept.end(), frame.first) !=
                GetParam().Kept.end())
                order.push_back(frame.first);
        EXPECT_EQ(order, GetParam().Kept);
        EXPECT_EQ(out.Covers, before.Covers) << "the cover's bytes";
    }

    // The output's bytes after its leading tag equal those the same job writes without one.
    void ExpectSameAudio(const fs::path& out, const fs::path& plain, std::size_t tagSize)
    {
        EXPECT_EQ(Tail(out, tagSize), ReadFile(plain)) << out;
    }

    TempDir dir;
    fs::path source;
    Dump before;
};

TEST_P(Id3v2Outputs, SplitWithTitlesNamesAndNumbersEveryPart)
{
    const Source& s = GetParam();
    const fs::path tagged = dir.File("tagged"), plain = dir.File("plain");
    fs::create_directories(tagged);
    fs::create_directories(plain);
    const std::vector<std::string> titles = {"Uno", "Два", "三"};
    const CliRun run = Cli({"split", source.string(), "--at", "30,60", "--titles", "Uno,Два,三",
                            "-o", tagged.string(), "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Cli({"split", source.string(), "--at", "30,60", "--titles", "Uno,Два,三", "-o",
                   plain.string(), "--quiet", "--no-id3v2"})
                  .status,
              0);
    for (int n = 1; n <= 3; ++n) {
        const std::string name = "Part 0" + std::to_string(n) + " - " + source.filename().string();
        SCOPED_TRACE(name);
        Dump out = Read(tagged / name);
        EXPECT_EQ(out.Version, s.WrittenVersion);
        EXPECT_EQ(out.Texts["TIT2"], titles[static_cast<std::size_t>(n - 1)]);
        EXPECT_EQ(out.Texts["TRCK"], std::to_string(n) + "/3");
        // The source's other texts stay (those of a v2.2 tag too, written as v2.4).
        for (const char* key : {"TPE1", "TALB", "TDRC", "TCON", "COMM"}) {
            if (s.Version != 0 && before.Texts.count(key) != 0) {
                EXPECT_EQ(out.Texts[key], before.Texts[key]) << key;
            }
        }
        ExpectKeptFrames(out);
        if (s.Version == 2) {
            EXPECT_EQ(out.Texts["TPE1"], "Old Artist");
        }
        ExpectSameAudio(tagged / name, plain / name, out.TagSize);
        // The ID3 v1 tag takes the part's title in Windows-1252 (a part with a title of its
        // own gets one, as a section of a cue sheet does).
        EXPECT_EQ(TagV1Title(tagged / name), n == 1 ? "Uno" : n == 2 ? "???" : "?");
    }
    // ffprobe, another reader, shows the part's title and number.
    if (ToolInstalled("ffprobe")) {
        const ToolRun probe =
            RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=title,track",
                     (tagged / ("Part 02 - " + source.filename().string())).string()});
        EXPECT_NE(probe.Output.find("title=Два"), std::string::npos) << probe.Output;
        EXPECT_NE(probe.Output.find("track=2/3"), std::string::npos) << probe.Output;
    } else {
        ADD_FAILURE() << "ffprobe (ffmpeg) is needed (scripts/setup-deps.sh)";
    }
}

TEST_P(Id3v2Outputs, ExportTakesTheTypedTexts)
{
    const Source& s = GetParam();
    const fs::path out = dir.File("out.mp3"), plain = dir.File("plain.mp3");
    const CliRun run =
        Cli({"export", source.string(), "--from", "10", "--to", "50", "-o", out.string(), "--title",
             "Nuevo título", "--artist", "Ärtist", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Cli({"export", source.string(), "--from", "10", "--to", "50", "-o", plain.string(),
                   "--title", "Nuevo título", "--artist", "Ärtist", "--quiet", "--no-id3v2"})
                  .status,
              0);
    Dump tag = Read(out);
    EXPECT_EQ(tag.Version, s.WrittenVersion);
    EXPECT_EQ(tag.Texts["TIT2"], "Nuevo título");
    EXPECT_EQ(tag.Texts["TPE1"], "Ärtist");
    EXPECT_EQ(tag.Texts.count("TRCK"), 0U) << "an export is no numbered part";
    std::vector<std::string> kept;
    for (const std::string& id : s.Kept)
        if (id != "TPE1")
            kept.push_back(id);
    for (const std::string& id : kept) {
        const auto in = std::find_if(before.Frames.begin(), before.Frames.end(),
                                     [&](const auto& f) { return f.first == id; });
        ASSERT_NE(in, before.Frames.end());
        EXPECT_NE(std::find(tag.Frames.begin(), tag.Frames.end(), *in), tag.Frames.end()) << id;
    }
    EXPECT_EQ(tag.Covers, before.Covers);
    ExpectSameAudio(out, plain, tag.TagSize);
    EXPECT_EQ(TagV1Title(out), s.TagV1 ? "Nuevo t\xEDtulo" : "(none)");
}

TEST_P(Id3v2Outputs, JoinGetsANewTagWithTheTypedTexts)
{
    const fs::path out = dir.File("joined.mp3"), plain = dir.File("plain.mp3");
    const CliRun run = Cli({"join", source.string(), source.string(), "-o", out.string(), "--title",
                            "Both Halves", "--album", "Αλμπουμ", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    Dump tag = Read(out);
    EXPECT_EQ(tag.Version, 4);
    EXPECT_EQ(tag.Texts["TIT2"], "Both Halves");
    EXPECT_EQ(tag.Texts["TALB"], "Αλμπουμ");
    // The listed files' tags are not copied into a join.
    EXPECT_TRUE(tag.Covers.empty());
    ASSERT_EQ(Cli({"join", source.string(), source.string(), "-o", plain.string(), "--title",
                   "Both Halves", "--album", "Αλμπουμ", "--quiet", "--no-id3v2"})
                  .status,
              0);
    ExpectSameAudio(out, plain, tag.TagSize);
}

TEST_P(Id3v2Outputs, BatchRewritesTheTagInPlace)
{
    const Source& s = GetParam();
    const fs::path plain = dir.File("plain.mp3");
    fs::copy_file(source, plain);
    const CliRun run =
        Cli({"batch", source.string(), "--title", "Batch Title", "--album", "Álbum", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(s.Version != 0 ? "ID3 v2 tag" : "new ID3 v2 tag"), std::string::npos)
        << run.out;
    ASSERT_EQ(Cli({"batch", plain.string(), "--title", "Batch Title", "--album", "Álbum",
                   "--no-id3v2", "--quiet"})
                  .status,
              0);
    Dump tag = Read(source);
    EXPECT_EQ(tag.Version, s.WrittenVersion);
    EXPECT_EQ(tag.Texts["TIT2"], "Batch Title");
    EXPECT_EQ(tag.Texts["TALB"], "Álbum");
    for (const std::string& id : s.Kept) {
        if (id == "TALB")
            continue;
        const auto in = std::find_if(before.Frames.begin(), before.Frames.end(),
                                     [&](const auto& f) { return f.first == id; });
        ASSERT_NE(in, before.Frames.end());
        EXPECT_NE(std::find(tag.Frames.begin(), tag.Frames.end(), *in), tag.Frames.end()) << id;
    }
    EXPECT_EQ(tag.Covers, before.Covers);
    ExpectSameAudio(source, plain, tag.TagSize);
}

// info --json reports the ID3 v2 texts as TagLib reads them, beside the ID3 v1 fields.
TEST_P(Id3v2Outputs, InfoReportsTheTagV2Texts)
{
    const Source& s = GetParam();
    const CliRun run = Cli({"info", "--json", source.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    if (s.Version == 0) {
        EXPECT_EQ(run.out.find("\"TagV2\""), std::string::npos) << run.out;
        return;
    }
    const std::string expected =
        s.Version == 3 ? "\"TagV2\":{\"Version\":\"2.3\",\"Title\":\"Live Set\",\"Artist\":\"The "
                         "Band\",\"Album\":\"Concert\",\"Year\":\"1999\",\"Track\":\"\","
                         "\"Genre\":\"\",\"Comment\":\"first comment\",\"Cover\":true}"
        : s.Version == 4
            ? "\"TagV2\":{\"Version\":\"2.4\",\"Title\":\"Живой концерт\","
              "\"Artist\":\"楽団\",\"Album\":\"Συναυλία\",\"Year\":\"2001\","
              "\"Track\":\"\",\"Genre\":\"Jazz\",\"Comment\":\"first comment\","
              "\"Cover\":true}"
            : "\"TagV2\":{\"Version\":\"2.2\",\"Title\":\"Old Title\",\"Artist\":\"Old "
              "Artist\",\"Album\":\"\",\"Year\":\"\",\"Track\":\"\",\"Genre\":\"\","
              "\"Comment\":\"\",\"Cover\":true}";
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    const CliRun text = Cli({"info", source.string()});
    EXPECT_NE(text.out.find("ID3 v2 tag:      2." + std::to_string(s.Version)), std::string::npos)
        << text.out;
}

INSTANTIATE_TEST_SUITE_P(Sources, Id3v2Outputs, ::testing::ValuesIn(Sources),
                         [](const auto& info) { return std::string(info.param.Kind); });

class Id3v2Edge : public ::testing::Test
{
protected:
    TempDir dir;
};

TEST_F(Id3v2Edge, NoTextsNoChangesKeepTheSourceTagAsItIs)
{
    const fs::path source = dir.File("a.mp3"), out = dir.File("out.mp3");
    Make(source, "v23cover");
    ASSERT_EQ(
        Cli({"export", source.string(), "--from", "0", "--to", "50", "-o", out.string(), "--quiet"})
            .status,
        0);
    const std::size_t size = Read(source).TagSize;
    const auto in = ReadFile(source), written = ReadFile(out);
    ASSERT_GE(written.size(), size);
    EXPECT_TRUE(
        std::equal(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(size), written.begin()));
}

TEST_F(Id3v2Edge, VersionOptionRewritesTheTagInTheVersionAsked)
{
    const fs::path source = dir.File("a.mp3"), out = dir.File("out.mp3");
    Make(source, "v23cover");
    Dump before = Read(source);
    ASSERT_EQ(Cli({"export", source.string(), "--from", "0", "--to", "50", "-o", out.string(),
                   "--id3v2-version", "4", "--quiet"})
                  .status,
              0);
    Dump after = Read(out);
    EXPECT_EQ(after.Version, 4);
    EXPECT_EQ(after.Texts, before.Texts);
    EXPECT_EQ(after.Covers, before.Covers);
    const CliRun bad = Cli({"export", source.string(), "--from", "0", "--to", "50", "-o",
                            out.string(), "--id3v2-version", "2", "--force"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--id3v2-version takes 3 or 4"), std::string::npos) << bad.err;
}

// Tags TagLib does not read (a version it does not know, another marker than "ID3"), and one
// whose frames stop before its end (bytes that are neither frames nor padding): copied
// unchanged, and the run says so.
TEST_F(Id3v2Edge, TagsTagLibCannotEditAreCopiedUnchangedWithANote)
{
    struct Case
    {
        const char* Name;
        std::size_t Offset; // the byte of the source's tag changed
        std::uint8_t Value;
    };
    for (const Case c : {Case{"version 2.5", 3, 5}, Case{"marker MP3", 1, 'P'},
                         Case{"garbage after the frames", 0, 0x41}}) {
        SCOPED_TRACE(c.Name);
        const fs::path source = dir.File("a.mp3"), out = dir.File("out.mp3");
        Make(source, "v23cover");
        std::vector<std::uint8_t> bytes = ReadFile(source);
        const std::size_t size = Read(source).TagSize;
        if (c.Offset == 0)
            bytes[size - 5] = c.Value; // inside the padding after the last frame
        else if (c.Offset == 1)
            bytes[0] = 'M', bytes[1] = 'P', bytes[2] = '3';
        else
            bytes[c.Offset] = c.Value;
        WriteFile(source, bytes);
        const CliRun run = Cli({"split", source.string(), "--at", "40", "-o", dir.Path.string(),
                                "--title", "New", "--quiet", "--force"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("its ID3 v2 tag is copied unchanged, without the new texts"),
                  std::string::npos)
            << run.err;
        const std::vector<std::uint8_t> part = ReadFile(dir.File("Part 01 - a.mp3"));
        ASSERT_GE(part.size(), size);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size),
                               part.begin()));
    }
}

// A leading tag whose size runs past the file is no tag: the file is scanned from its start, and
// the texts typed give the output a new tag.
TEST_F(Id3v2Edge, ASizePastTheFileIsNoTagAndTheOutputGetsANewOne)
{
    const fs::path out = dir.File("out.mp3");
    const CliRun run = Cli({"export", Fixture("id3v2_claims_256mb.mp3"), "--from", "0", "--to",
                            "10", "-o", out.string(), "--title", "Rescued", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    Dump tag = Read(out);
    EXPECT_EQ(tag.Version, 4);
    EXPECT_EQ(tag.Texts["TIT2"], "Rescued");
}

TEST_F(Id3v2Edge, TitleListsOfTheWrongLengthAreRefused)
{
    const fs::path source = dir.File("a.mp3");
    Make(source, "none");
    const fs::path list = dir.File("titles.txt");
    WriteFile(list, {'O', 'n', 'e', '\n', 'T', 'w', 'o', '\n'});
    struct Case
    {
        std::vector<std::string> Args;
        const char* Message;
    };
    const Case cases[] = {
        {{"--titles", "A,B"}, "--titles gives 2 titles for 3 sections to write"},
        {{"--titles", "A,B,C,D"}, "--titles gives 4 titles for 3 sections to write"},
        {{"--titles-file", list.string()}, "--titles-file gives 2 titles for 3 sections"},
        {{"--titles", "A,B", "--sections", "odd"}, nullptr}, // sections 1 and 3: two titles
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"split", source.string(),   "--at",    "30,60",
                                         "-o",    dir.Path.string(), "--quiet", "--force"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const CliRun run = Cli(args);
        if (c.Message == nullptr) {
            EXPECT_EQ(run.status, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 2) << c.Message;
        EXPECT_NE(run.err.find(c.Message), std::string::npos) << run.err;
    }
    // A file of as many lines as sections names them, its byte order mark left out.
    WriteFile(list, {0xEF, 0xBB, 0xBF, 'O', 'n', 'e', '\r', '\n', 'T', 'w', 'o', '\n', 'T', 'h',
                     'r', 'e', 'e'});
    ASSERT_EQ(Cli({"split", source.string(), "--at", "30,60", "-o", dir.Path.string(),
                   "--titles-file", list.string(), "--quiet", "--force"})
                  .status,
              0);
    EXPECT_EQ(Read(dir.File("Part 01 - a.mp3")).Texts["TIT2"], "One");
    EXPECT_EQ(Read(dir.File("Part 03 - a.mp3")).Texts["TIT2"], "Three");
}

// --name on split, export and towav: the files take the names the template gives, and a
// template naming an unknown field is a usage error naming it.
TEST_F(Id3v2Edge, NameTemplatesNameTheOutputs)
{
    const fs::path source = dir.File("concert.mp3");
    Make(source, "v23cover");
    const fs::path parts = dir.File("parts"), wav = dir.File("wav");
    fs::create_directories(parts);
    fs::create_directories(wav);
    const CliRun split =
        Cli({"split", source.string(), "--at", "30,60", "--titles", "Uno,,Tres/3", "--name",
             "{n}-{N} {title} ({artist}, {source}) {start}", "-o", parts.string(), "--quiet"});
    ASSERT_EQ(split.status, 0) << split.err;
    for (const char* name : {"1-3 Uno (The Band, concert) 00-00-00.mp3",
                             "2-3 Live Set (The Band, concert) 00-00-00.mp3",
                             "3-3 Tres_3 (The Band, concert) 00-00-01.mp3"})
        EXPECT_TRUE(fs::exists(parts / name)) << name;
    EXPECT_EQ(Read(parts / "2-3 Live Set (The Band, concert) 00-00-00.mp3").Texts["TRCK"], "2/3");

    const CliRun exported = Cli({"export", source.string(), "--from", "40", "--to", "80", "--name",
                                 "{source} from {start} {album}", "-o", parts.string(), "--quiet"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(fs::exists(parts / "concert from 00-00-01 Concert.mp3"));

    const CliRun wavs = Cli(
        {"towav", source.string(), "-o", wav.string(), "--name", "{n} {title} {year}", "--quiet"});
    EXPECT_EQ(wavs.status, 2);
    EXPECT_NE(wavs.err.find("unknown field {year}"), std::string::npos) << wavs.err;
    ASSERT_EQ(
        Cli({"towav", source.string(), "-o", wav.string(), "--name", "{n} {title}", "--quiet"})
            .status,
        0);
    EXPECT_TRUE(fs::exists(wav / "1 Live Set.wav"));
}

} // namespace
} // namespace mevrada::test

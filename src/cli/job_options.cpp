/*
 * Turns the options shared by the cutting and joining commands into SaveOptions, and supplies
 * their help texts and option list. ReadJobOptions fills the split and the join settings from the
 * same arguments and reports the first bad value as a message, an empty string meaning success.
 * Texts are kept in two forms, Windows-1252 for ID3 v1 and UTF-8 for ID3 v2, and what the older
 * tag loses is added to the notes. ReadJobsOption stands apart and reads only the number of
 * workers.
 */
#include "cli/job_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "analysis/id3.h"
#include "base/utf8.h"
#include "base/windows1252.h"
#include "jobs/file_workers.h"
#include "jobs/gain.h"

namespace mevrada::cli {

namespace {

// Accepts text that is a decimal integer from its first to its last character, with an optional
// sign; empty text gives nullopt.
std::optional<int> WholeNumber(const std::string& text)
{
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars takes a minus sign but not a plus, so a leading '+' as in "+3" is stepped
    // over first.
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    // The pointer check rejects trailing characters: "12x" parses as 12 but stops at the x. A
    // value too large for an int arrives as an error code.
    if (begin == end || error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Genre by number (0..147, 255 = none) or by name, as a genre box entry (0 = none).
std::optional<int> GenreItem(const std::string& text)
{
    // A number is tried first, and one out of range is refused without being looked up as a name.
    if (const auto number = WholeNumber(text)) {
        if (*number == NoGenre)
            return 0;
        // Entry 0 of the box means no genre, so real genres sit one higher: genre 17 is entry 18.
        if (*number >= 0 && *number < GenreCount)
            return *number + 1;
        return std::nullopt;
    }
    for (int g = 0; g < GenreCount; ++g) {
        const std::string_view name = GenreNames[static_cast<std::size_t>(g)];
        // The sizes are compared first because std::equal reads as many characters from text as
        // name has. The casts are needed as std::tolower is undefined for negative char values.
        if (name.size() == text.size() &&
            std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return g + 1;
    }
    return std::nullopt;
}

// Returns an error message or an empty string. Without the option the fade keeps the settings it
// came with.
std::string ReadFade(const Arguments& args, std::string_view option, FadeOption& fade)
{
    if (!args.Has(option))
        return {};
    const auto seconds = WholeNumber(args.Value(option));
    // The wizard's length box holds at most three digits.
    if (!seconds || *seconds < 0 || *seconds > 999)
        return std::string(option) + " takes whole seconds, 0..999";
    // A length of 0 is accepted and also switches the fade on.
    fade.Enabled = true;
    fade.Seconds = *seconds;
    return {};
}

} // namespace

// The ranges and choices named here are enforced in ReadJobOptions, so a change to one needs the
// same change in the other.
const char* const JobOptionsHelp = R"(
Tags:
  --keep-id3v2       copy the source's leading (ID3 v2) tag (the default)
  --no-id3v2         do not copy it, and write no ID3 v2 tag (join: none with the texts)
  --id3v1            copy the source's ID3 v1 tag (the default for split and export; for join,
                     the first file's tag)
  --no-id3v1         write no ID3 v1 tag
  --title TEXT, --artist TEXT, --album TEXT, --year TEXT, --comment TEXT,
  --genre NUMBER|NAME
                     set these fields: in the ID3 v2 tag (UTF-8; a source without one gets
                     a new tag with them) and in the ID3 v1 tag (30 characters of
                     Windows-1252, the year 4; split and export write it only for a source
                     that has one)
  --id3v2-version 3|4
                     write ID3 v2.3 or v2.4 (default: the source tag's, 2.4 for a new tag)
Volume (Layer III only; ignored with a note for Layer I and II streams):
  --normalise auto|N automatic normalisation, or N steps of 1.5 dB (-8..+8)
  --fade-in SEC      fade in over SEC whole seconds
  --fade-out SEC     fade out over SEC whole seconds
Output:
  --force            replace existing output files
  --quiet            no progress line
  --json             print one JSON object: Outputs (File, Frames, Bytes)
)";

// Kept apart from the text above because --exact is not among the options of JobOptionSpecs.
const char* const ExactHelp = R"(
Exact cuts (--exact): a cut section's first frames depend on the frames before it (the bit
reservoir and the decoder's overlap). With --exact, each output of a Layer III stream starts with
those frames (and, where needed, one silent frame carrying the reservoir bytes) and its header
frame gets a LAME tag whose encoder delay and padding make a gapless decoder (libmpg123, ffmpeg)
play exactly the source's samples of the section: the parts of a split play back to back like
the source. Decoders that ignore the LAME tag play what comes before the section's first sample:
at most two whole frames and the part of the cut frame before it for MPEG 1 (under 79 ms at
44.1 kHz), at most four frames of 576 samples and that part for MPEG 2 and 2.5. A section that
lies inside one frame plays exactly in libmpg123 only (ffmpeg and GStreamer play more of that
frame). A source without a header frame (no Xing, Info or LAME frame) keeps that form in an
output from its first frame: behind a header frame libmpg123 would drop its first 529 samples;
where --exact needs a LAME tag there, the output starts with one silent frame that its delay
skips. Layer I and II streams are cut as without --exact; a position in seconds names the
nearest frame start there (the run says so).
)";

// Each entry is the long name, the short form and whether a value follows. Some of these, such as
// --output, --force and --json, are only declared here and not read by ReadJobOptions.
std::vector<OptionSpec> JobOptionSpecs(bool join)
{
    std::vector<OptionSpec> specs{
        {"--keep-id3v2", "", false}, {"--no-id3v2", "", false}, {"--id3v1", "", false},
        {"--no-id3v1", "", false},   {"--title", "", true},     {"--artist", "", true},
        {"--album", "", true},       {"--year", "", true},      {"--comment", "", true},
        {"--genre", "", true},       {"--normalise", "", true}, {"--fade-in", "", true},
        {"--fade-out", "", true},    {"--force", "", false},    {"--quiet", "", false},
        {"--json", "", false},       {"--output", "-o", true},  {"--id3v2-version", "", true},
    };
    // --fade chooses between fading each part and the whole result, a choice that exists only when
    // joining.
    if (join)
        specs.push_back({"--fade", "", true});
    return specs;
}

// Fills the split and join tag settings alike, whichever the command will use; join decides only
// which fades are set and whether --fade is read. On an error the options may already be partly
// changed, so the caller should not go on with them.
std::string ReadJobOptions(const Arguments& args, bool join, SaveOptions& options,
                           std::vector<std::string>& notes)
{
    // One row per text option, with pointers to the places its value goes, so that a single loop
    // serves all five. The pointers refer to the caller's options.
    struct TextField
    {
        std::string_view Option;
        // The size of the ID3 v1 field in bytes, which is also characters, as Windows-1252 uses
        // one byte for each.
        std::size_t Width;
        // Tells the split settings that the user gave this field, so that even an empty text
        // counts as set.
        bool* Set;
        std::string* SplitText;
        std::string* JoinText;
        std::string* SplitV2;
        std::string* JoinV2;
    };
    SectionTagOptions& split = options.SplitTag;
    JoinTagOptions& joined = options.JoinTag;
    const TextField fields[] = {
        {"--title", 30, &split.SetTitle, &split.Title, &joined.Title, &split.TitleV2,
         &joined.TitleV2},
        {"--artist", 30, &split.SetArtist, &split.Artist, &joined.Artist, &split.ArtistV2,
         &joined.ArtistV2},
        {"--album", 30, &split.SetAlbum, &split.Album, &joined.Album, &split.AlbumV2,
         &joined.AlbumV2},
        {"--year", 4, &split.SetYear, &split.Year, &joined.Year, &split.YearV2, &joined.YearV2},
        {"--comment", 30, &split.SetComment, &split.Comment, &joined.Comment, &split.CommentV2,
         &joined.CommentV2},
    };
    if (args.Has("--id3v2-version")) {
        const std::string version = args.Value("--id3v2-version");
        if (version != "3" && version != "4")
            return "--id3v2-version takes 3 or 4 (ID3 v2.3 or v2.4)";
        split.TagV2Version = joined.TagV2Version = version == "3" ? 3 : 4;
    }
    // Only the negative option is looked at, so it decides if --keep-id3v2 is given as well.
    if (args.Has("--no-id3v2"))
        split.SaveTagV2 = joined.TagV2 = false;
    const bool noTagV1 = args.Has("--no-id3v1");
    // Written in both cases, so an earlier value in options does not survive.
    split.CreateTagV1 = !noTagV1;
    joined.Add = !noTagV1;
    for (const TextField& field : fields) {
        if (!args.Has(field.Option))
            continue;
        // Arguments arrive as UTF-8, which the ID3 v2 tag takes as it is. An ID3 v1 tag holds
        // Windows-1252 bytes, its width counting those bytes: the text goes into it as far as
        // it can, with a note saying what it gets.
        const std::string& typed = args.Value(field.Option);
        // Malformed input is refused before the conversions below, which decode the text character
        // by character.
        if (ValidUtf8(typed) != typed)
            return std::string(field.Option) + " is not valid UTF-8 text";
        std::string bad;
        std::string text = Utf8ToWindows1252(typed, bad).value_or(std::string());
        // Characters without a Windows-1252 byte are reported in bad. The text is then rebuilt one
        // character at a time, so that "A東B" becomes "A?B" instead of being lost.
        if (!bad.empty()) {
            // A character Windows-1252 has no byte for becomes '?'.
            text.clear();
            for (std::string_view rest = typed; !rest.empty();) {
                const Utf8Character c = DecodeUtf8(rest);
                const auto byte = Windows1252Byte(c.CodePoint);
                text += byte ? static_cast<char>(*byte) : '?';
                // Moves on by at least one byte, so the loop ends even if a decoded length were 0.
                rest.remove_prefix(std::max<std::size_t>(c.Length, 1));
            }
        }
        // Cutting by bytes cannot split a character here, as the text is already Windows-1252.
        if (text.size() > field.Width)
            text.resize(field.Width);
        // Converting back and comparing catches both kinds of loss, replaced characters and cut
        // ends: the year "12345" is kept as "1234" and gets a note.
        if (Windows1252ToUtf8(text) != typed)
            notes.push_back(std::string(field.Option) + ": an ID3 v1 tag gets \"" +
                            Windows1252ToUtf8(text) + "\" (Windows-1252, " +
                            std::to_string(field.Width) +
                            " characters at most); the ID3 v2 tag the whole text");
        *field.Set = true;
        *field.SplitText = text;
        *field.JoinText = text;
        *field.SplitV2 = typed;
        *field.JoinV2 = typed;
    }
    if (args.Has("--genre")) {
        const auto item = GenreItem(args.Value("--genre"));
        if (!item)
            return "--genre takes a genre number 0..147 (255 for none) or a genre name";
        // The split settings need the flag because entry 0 is a real choice, no genre, and cannot
        // also mean that nothing was asked for.
        split.SetGenre = true;
        split.GenreItem = *item;
        joined.GenreItem = *item;
    }
    // --normalise loudness, with the options that go with it, is read by ReadLoudnessOptions.
    if (args.Has("--normalise") && args.Value("--normalise") != "loudness") {
        const std::string value = args.Value("--normalise");
        if (value == "auto") {
            options.SplitNorm.Mode = Normalisation::Automatic;
            options.JoinNorm.AutoNormalise = true;
        } else {
            const auto steps = WholeNumber(value);
            if (!steps || *steps < -MaxGainChange || *steps > MaxGainChange)
                return "--normalise takes auto, loudness or a number of steps -8..+8";
            options.SplitNorm.Mode = Normalisation::Fixed;
            // The slider counts from 0, so -8..+8 becomes 0..16: -3 steps is position 5. The join
            // setting below takes the signed number itself.
            options.SplitNorm.SliderPosition = *steps + 8;
            options.JoinNorm.FixedChange = *steps;
        }
    }
    // Pairs each option with its split and its join fade. Inside the loop, split is a fade pointer
    // and hides the tag settings of the same name.
    for (auto [option, split, joinFade] :
         {std::tuple{"--fade-in", &options.SplitNorm.FadeIn, &options.JoinNorm.FadeIn},
          std::tuple{"--fade-out", &options.SplitNorm.FadeOut, &options.JoinNorm.FadeOut}}) {
        // Only the fade of the current kind of job is set; the other one stays untouched.
        if (auto error = ReadFade(args, option, join ? *joinFade : *split); !error.empty())
            return error;
    }
    if (join && args.Has("--fade")) {
        const std::string target = args.Value("--fade");
        if (target == "each")
            options.JoinNorm.FadeTarget = JoinFade::Each;
        else if (target == "whole")
            options.JoinNorm.FadeTarget = JoinFade::Final;
        else
            return "--fade takes each or whole";
    }
    return {};
}

// Gives the default count without the option and nullopt for a bad value, so callers can treat an
// empty result as a usage error.
std::optional<int> ReadJobsOption(const Arguments& args)
{
    if (!args.Has("--jobs"))
        return DefaultWorkerCount();
    const std::string text = args.Value("--jobs");
    // Digits only: no sign, no spaces.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // The text is all digits by now, so this can fail only on overflow, which is refused like any
    // number outside 1..256.
    const auto value = WholeNumber(text);
    if (!value || *value < 1 || *value > 256)
        return std::nullopt;
    return *value;
}

} // namespace mevrada::cli

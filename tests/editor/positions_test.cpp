#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "editor/positions.h"
#include "editor/time_text.h"

namespace mevrada {
namespace {

MPEGData Record(std::int32_t frames, std::int64_t bytesPerFrame, std::int64_t start = 0)
{
    MPEGData d;
    d.FrameCount = frames;
    d.AudioStart = start;
    d.AudioEnd = start + frames * bytesPerFrame;
    return d;
}

// The streams of the conversion tables: version, layer and sample-rate codes of a first frame.
struct Stream
{
    const char* Name;
    std::uint8_t Version, Layer, RateIndex;
};
constexpr Stream Mpeg1At44100{"MPEG 1 Layer III 44100 Hz", 3, 1, 0};
constexpr Stream Mpeg1At48000{"MPEG 1 Layer III 48000 Hz", 3, 1, 1};
constexpr Stream Mpeg1At32000{"MPEG 1 Layer III 32000 Hz", 3, 1, 2};
constexpr Stream Mpeg2At22050{"MPEG 2 Layer III 22050 Hz", 2, 1, 0};
constexpr Stream Mpeg25At11025{"MPEG 2.5 Layer III 11025 Hz", 0, 1, 0};
constexpr Stream Layer1At44100{"MPEG 1 Layer I 44100 Hz", 3, 3, 0};
constexpr Stream Layer2At48000{"MPEG 1 Layer II 48000 Hz", 3, 2, 1};

FrameDuration DurationOf(const Stream& stream)
{
    MPEGData d;
    d.VersionCode = stream.Version;
    d.LayerCode = stream.Layer;
    d.SampleRateIndex = stream.RateIndex;
    return FrameDurationOf(d);
}

TEST(Positions, FrameDurationComesFromTheFirstFramesCodes)
{
    struct Case
    {
        Stream Codes;
        std::int32_t Samples, Rate; // 0, 0: the fixed duration
    };
    const Case cases[] = {
        {Mpeg1At44100, 1152, 44100},
        {Mpeg1At48000, 1152, 48000},
        {Mpeg1At32000, 1152, 32000},
        {Mpeg2At22050, 576, 22050},
        {Mpeg25At11025, 576, 11025},
        {{"MPEG 2.5 Layer III 8000 Hz", 0, 1, 2}, 576, 8000},
        {Layer1At44100, 384, 44100},
        {Layer2At48000, 1152, 48000},
        {{"MPEG 2 Layer II 24000 Hz", 2, 2, 1}, 1152, 24000},
        // Nothing readable: a reserved version, layer or sample rate (an empty record too).
        {{"reserved version", 1, 1, 0}, 0, 0},
        {{"reserved layer", 3, 0, 0}, 0, 0},
        {{"reserved rate", 3, 1, 3}, 0, 0},
        {{"empty record", 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const FrameDuration d = DurationOf(c.Codes);
        EXPECT_EQ(d.IsFixed(), c.Samples == 0) << c.Codes.Name;
        EXPECT_EQ(d.SamplesPerFrame(), c.Samples) << c.Codes.Name;
        EXPECT_EQ(d.SampleRateHz(), c.Rate) << c.Codes.Name;
    }
    EXPECT_TRUE(FrameDuration(0, 44100).IsFixed());
    EXPECT_TRUE(FrameDuration(1152, -1).IsFixed());
}

// Hand-worked: one frame lasts samples * 100 / rate hundredths, 2.6122... at 44100 Hz (1152
// samples) and at 22050 Hz (576), 2.4 at 48000 Hz, 3.6 at 32000 Hz, 5.2244... at 11025 Hz
// (576), 0.8707... for Layer I at 44100 Hz (384). The products truncate toward zero.
TEST(Positions, FramesToHundredthsUsesTheStreamsFrameDuration)
{
    struct Case
    {
        Stream Codes;
        std::int64_t Frames, Hundredths;
    };
    const Case cases[] = {
        {Mpeg1At44100, 0, 0},
        {Mpeg1At44100, 10, 26}, // 26.12
        {Mpeg1At44100, 100, 261},
        {Mpeg1At44100, 441, 1152}, // exactly 11.52 s: no float falls short of it
        {Mpeg1At44100, 34453, 89999},
        {Mpeg1At44100, -10, -26},
        {Mpeg1At44100, 1'000'000'000, 2'612'244'897},
        {Mpeg2At22050, 10, 26},
        {Mpeg2At22050, 34453, 89999},
        {Mpeg1At48000, 10, 24},
        {Mpeg1At48000, 1251, 3002}, // 30.024 s
        {Mpeg1At48000, 1'000'000'000, 2'400'000'000},
        {Layer2At48000, 37500, 90000},
        {Mpeg1At32000, 10, 36},
        {Mpeg1At32000, 834, 3002}, // 30.024 s
        {Mpeg25At11025, 10, 52},
        {Mpeg25At11025, 100, 522},
        {Layer1At44100, 10, 8}, // 8.7
        {Layer1At44100, 100, 87},
        // Past the 64-bit product the quotient is still whole hundredths; past the range it
        // holds at the ends.
        {Mpeg1At44100, 100'000'000'000'000, 261'224'489'795'918},
        {Mpeg1At44100, std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max()},
        {Mpeg1At32000, std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramesToHundredths(c.Frames, DurationOf(c.Codes)), c.Hundredths)
            << c.Codes.Name << ", " << c.Frames << " frames";
    // Without a readable header: the fixed 2.6 (just under it).
    EXPECT_EQ(FramesToHundredths(10, FrameDuration()), 25);
    EXPECT_EQ(FramesToHundredths(100, FrameDuration()), 259);
}

TEST(Positions, HundredthsToFramesUsesTheStreamsFrameDuration)
{
    struct Case
    {
        Stream Codes;
        std::int64_t Hundredths, Frames;
    };
    const Case cases[] = {
        {Mpeg1At44100, 0, 0},
        {Mpeg1At44100, 500, 191}, // 191.4
        {Mpeg1At44100, 90000, 34453},
        {Mpeg1At44100, 1152, 441}, // exactly
        {Mpeg1At44100, 36243999, 13874655},
        {Mpeg2At22050, 500, 191},
        {Mpeg1At48000, 500, 208},
        {Mpeg1At48000, 90000, 37500},
        {Layer2At48000, 3002, 1250},
        {Mpeg1At32000, 500, 138},
        {Mpeg1At32000, 90000, 25000},
        {Mpeg25At11025, 500, 95},
        {Mpeg25At11025, 90000, 17226},
        {Layer1At44100, 500, 574},
        {Layer1At44100, 90000, 103359},
        {Mpeg1At44100, -500, -191},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HundredthsToFrames(c.Hundredths, DurationOf(c.Codes)), c.Frames)
            << c.Codes.Name << ", " << c.Hundredths << " hundredths";
    // Round trips are not exact where a frame is not a whole number of hundredths: 15 minutes
    // come back as 00:14:59:99 at 44100 Hz, as they were at 48000 Hz.
    const FrameDuration at44100 = DurationOf(Mpeg1At44100);
    EXPECT_EQ(TimeFieldText(FramesToHundredths(HundredthsToFrames(90000, at44100), at44100)),
              "00:14:59:99");
    const FrameDuration at48000 = DurationOf(Mpeg1At48000);
    EXPECT_EQ(FramesToHundredths(HundredthsToFrames(90000, at48000), at48000), 90000);
    // The fixed duration: 500 hundredths are 192 frames, which show as 499.
    EXPECT_EQ(HundredthsToFrames(500, FrameDuration()), 192);
    EXPECT_EQ(FramesToHundredths(HundredthsToFrames(500, FrameDuration()), FrameDuration()), 499);
    EXPECT_EQ(HundredthsToFrames(90000, FrameDuration()), 34615);
}

TEST(Positions, AFramesShownTimeTypedBackNamesTheFrame)
{
    // Every stream whose frames last 10 ms or more: the first hundredth inside each frame, so
    // frame -> text -> frame is the identity, over many frames (their starts fall at every
    // place within a hundredth).
    struct Kind
    {
        std::int32_t samples, rate;
    };
    const Kind kinds[] = {
        {1152, 44100}, {1152, 48000}, {1152, 32000}, {576, 22050}, {576, 24000},
        {576, 16000},  {576, 11025},  {576, 12000},  {576, 8000},  {1152, 22050},
        {384, 32000},  {384, 24000},  {384, 16000},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(std::to_string(k.samples) + " at " + std::to_string(k.rate));
        const FrameDuration duration(k.samples, k.rate);
        int wrong = 0;
        for (std::int64_t frame = 0; frame < 200000; ++frame) {
            const std::int64_t shown = FramePositionHundredths(frame, duration);
            if (HundredthsToFrames(shown, duration) != frame)
                ++wrong;
            // Through the text, as typed into the position field.
            if (frame % 997 == 0) {
                const auto typed = ParseTimeText(TimeFieldText(shown));
                ASSERT_TRUE(typed);
                EXPECT_EQ(HundredthsToFrames(*typed, duration), frame);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // Layer I at 44.1 and 48 kHz: frames of 8.7 and 8 ms, some of which hold no hundredth of
    // their own. Their text names the next frame, the one that holds that hundredth; every
    // other frame comes back as itself.
    for (const std::int32_t rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        const FrameDuration duration(384, rate);
        for (std::int64_t frame = 0; frame < 100000; ++frame) {
            const std::int64_t shown = FramePositionHundredths(frame, duration);
            const std::int64_t back = HundredthsToFrames(shown, duration);
            const bool ownHundredth = (frame + 1) * 38400 > shown * rate;
            EXPECT_EQ(back, ownHundredth ? frame : frame + 1) << frame;
        }
    }
}

TEST(Positions, ParseTimeTextCarriesSecondsAndMinutesOnce)
{
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"00:00:00:00", 0},
        {"", 0},
        {"  :  :  :  ", 0},
        {"00:00:75:00", 7500},
        {"00:99:00:00", 594000},
        {"00:59:99:99", 363999},
        {"99:99:99:99", 36243999},
        {"00:00:60:00", 6000},
        {"00:01:00:00", 6000},
        {"01:14:00:00", 444000},
        {"00:14:59:98", 89998},
        {"00:00:05", 500}, // a short text: the missing hundredths read as blanks
        {"ab:cd:ef:gh", std::nullopt},
        {"00:0x:00:00", std::nullopt},
        {"-1:00:00:00", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseTimeText(text), value) << '"' << text << '"';
}

TEST(Positions, TimeTextsPastNinetyNineHours)
{
    EXPECT_EQ(FormatTimeText(36000000), "100000000");
    EXPECT_EQ(TimeFieldText(36000000), "10:00:00:00"); // the mask keeps eight digits
    EXPECT_EQ(TimeFieldText(0), "00:00:00:00");
    EXPECT_EQ(TimeFieldText(89998), "00:14:59:98");
    EXPECT_EQ(TimeFieldText(444000), "01:14:00:00");
    // 64-bit input: hours wrap in their 8-bit field as in FormatTimeText's rule.
    EXPECT_EQ(FormatTimeText(2599999904LL).size(), 8u);
    EXPECT_EQ(ShortTimeText(11907), "00:01:59");
    EXPECT_EQ(ShortTimeText(444000), "01:14:00");
}

TEST(Positions, KeyFilter)
{
    for (const int key : {int{'0'}, int{'5'}, int{'9'}, 8, 13})
        EXPECT_TRUE(PassesKeyFilter(key)) << key;
    for (const int key : {int{'a'}, int{':'}, int{'-'}, int{' '}, 27, 127})
        EXPECT_FALSE(PassesKeyFilter(key)) << key;
}

TEST(Positions, DisplayWidthAndPixels)
{
    EXPECT_EQ(DisplayWidthFor(4579), 459);
    EXPECT_EQ(DisplayWidthFor(4580), 460);
    EXPECT_EQ(DisplayWidthFor(276000), 460);
    EXPECT_EQ(DisplayWidthFor(1), 2);
    EXPECT_EQ(DisplayWidthFor(1000), 102);
    EXPECT_EQ(FrameToPixel(500, 1000, 102), 51);
    EXPECT_EQ(FrameToPixel(1000, 1000, 102), 102);
    EXPECT_EQ(FrameToPixel(276000, 276000, 460), 460);
    EXPECT_EQ(FrameToPixel(5, 0, 2), 0);
    EXPECT_EQ(PixelToFrame(51, 1000, 102), 500);
    EXPECT_EQ(PixelToFrame(1, 276000, 460), 600);
    EXPECT_EQ(PixelToFrame(460, 276000, 460), 276000);
    EXPECT_EQ(PixelToGlyphLeft(0, 15), 11);
    EXPECT_EQ(GlyphLeftToPixel(11, 15), 0);
}

TEST(Positions, SizesInKbytes)
{
    const MPEGData twoHours = Record(276000, 418, 417);
    const long double a = AverageFrameSize(twoHours);
    EXPECT_EQ(a, 418);
    EXPECT_EQ(WholeAudioKbytes(twoHours), 115368);
    EXPECT_EQ(FramesToKbytes(1000, a), 418);
    EXPECT_EQ(FramesToKbytes(276000, a), 115368);
    EXPECT_EQ(KbytesToFrames(1440, a), 3444);
    EXPECT_EQ(KbytesToFrames(3, a), 7);
    EXPECT_EQ(AverageFrameSize(MPEGData{}), 0);
    EXPECT_EQ(KbytesToFrames(5, 0), 0);
    // A file of several gigabytes: no 32-bit product on the way.
    const MPEGData huge = Record(20000000, 418);
    EXPECT_EQ(FramesToKbytes(20000000, AverageFrameSize(huge)), 8360000);
    EXPECT_EQ(KbytesToFrames(8360000, AverageFrameSize(huge)), 20000000);
}

// The split wizard's length of a size, Trunc(bytes * d / A), and size of a length,
// Trunc(hundredths * A / d / 1000), with A = 418 bytes (two hours of 276000 frames).
TEST(Positions, SplitWizardSizesAndLengthsUseTheStreamsFrameDuration)
{
    const long double a = AverageFrameSize(Record(276000, 418, 417));
    ASSERT_EQ(a, 418);
    struct Case
    {
        Stream Codes;
        std::int64_t LengthOf116000Bytes; // 277.5 frames
        std::int64_t KbytesOf90000;       // 15 minutes
        std::int64_t WholeLength;         // 276000 frames
    };
    const Case cases[] = {
        {Mpeg1At44100, 724, 14401, 720979}, // 724.9; 34453.1 frames = 14401.4 Kbytes
        {Mpeg1At48000, 666, 15675, 662400}, // 15675 and 662400 exactly
        {Mpeg1At32000, 999, 10450, 993600}, // 999.04
        {Mpeg25At11025, 1449, 7200, 1441959}, {Layer1At44100, 241, 43204, 240326},
    };
    for (const Case& c : cases) {
        const FrameDuration d = DurationOf(c.Codes);
        EXPECT_EQ(BytesToHundredths(116000, a, d), c.LengthOf116000Bytes) << c.Codes.Name;
        EXPECT_EQ(HundredthsToKbytes(90000, a, d), c.KbytesOf90000) << c.Codes.Name;
        // The whole audio's bytes give the whole file's length as its frames do.
        EXPECT_EQ(BytesToHundredths(276000 * 418, a, d), c.WholeLength) << c.Codes.Name;
        EXPECT_EQ(FramesToHundredths(276000, d), c.WholeLength) << c.Codes.Name;
    }
    // The fixed duration keeps the widened 2.6.
    EXPECT_EQ(BytesToHundredths(116000, a, FrameDuration()), 721);
    EXPECT_EQ(HundredthsToKbytes(90000, a, FrameDuration()), 14469);
    EXPECT_EQ(BytesToHundredths(116000, 0, DurationOf(Mpeg1At44100)), 0);
}

TEST(Positions, ParsePositionTextTakesFramesOrTimes)
{
    // Not limited to a file: the callers clamp a position to the end or refuse it.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0", 0},
        {"12345", 12345},
        {"999999999", 999999999},
        {"999999999999999999", 999999999999999999},
        {"00:00:05:00", 191}, // at 44100 Hz
        {"00:15:00:00", 34453},
        {"99:99:99:99", 13874655},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-5", std::nullopt},
        {"1:00", std::nullopt},
        {"00:0a:00:00", std::nullopt},
        {"  :  :  :  ", std::nullopt},
        {"12 ", std::nullopt},
        {"1000000000000000000", std::nullopt}, // 19 digits
    };
    for (const auto& [text, frame] : cases)
        EXPECT_EQ(ParsePositionText(text, DurationOf(Mpeg1At44100)), frame) << '"' << text << '"';
    // A time names another frame in another stream; a frame number stays a frame number.
    EXPECT_EQ(ParsePositionText("00:00:05:00", DurationOf(Mpeg1At48000)), 208);
    EXPECT_EQ(ParsePositionText("00:00:05:00", DurationOf(Mpeg25At11025)), 95);
    EXPECT_EQ(ParsePositionText("00:00:05:00", FrameDuration()), 192);
    EXPECT_EQ(ParsePositionText("500", DurationOf(Mpeg25At11025)), 500);
}

TEST(Positions, IsTimeTextWantsEightDigitsInTheirPlaces)
{
    const std::pair<const char*, bool> cases[] = {
        {"00:00:01:00", true},  {"99:99:99:99", true},   {"0:00:01:00", false},
        {"00:00:01:0a", false}, {"00-00-01-00", false},  {"  :  :  :  ", false},
        {"00:00:01", false},    {"00:00:01:000", false}, {"", false},
    };
    for (const auto& [text, time] : cases)
        EXPECT_EQ(IsTimeText(text), time) << '"' << text << '"';
}

TEST(Positions, PositionListsSplitAtCommasAndNameTheBadItem)
{
    struct Case
    {
        std::vector<std::string> Values;
        std::optional<std::vector<std::int64_t>> Frames;
        std::string BadItem;
        std::string Texts; // the items as typed, each followed by ';'
    };
    const Case cases[] = {
        // At 48000 Hz a frame is 2.4 hundredths: 1 s is 41.7 frames.
        {{"20,00:00:01:00"}, std::vector<std::int64_t>{20, 41}, "", "20;00:00:01:00;"},
        {{"5", "9,7"}, std::vector<std::int64_t>{5, 9, 7}, "", "5;9;7;"},
        {{}, std::vector<std::int64_t>{}, "", ""},
        {{"5,x"}, std::nullopt, "x", ""},
        {{"5,,6"}, std::nullopt, "", ""},
        {{"5,"}, std::nullopt, "", ""},
        {{"4", "00:00:01"}, std::nullopt, "00:00:01", ""},
    };
    for (const Case& c : cases) {
        std::string bad = "unset";
        const auto positions = ParsePositionList(c.Values, DurationOf(Mpeg1At48000), bad);
        ASSERT_EQ(positions.has_value(), c.Frames.has_value()) << c.Values.size();
        EXPECT_EQ(bad, c.Frames ? "unset" : c.BadItem);
        if (!positions)
            continue;
        std::vector<std::int64_t> frames;
        std::string texts;
        for (const TypedPosition& position : *positions) {
            frames.push_back(position.Frame);
            texts += position.Text + ";";
        }
        EXPECT_EQ(frames, *c.Frames);
        EXPECT_EQ(texts, c.Texts);
    }
}

TEST(Positions, FieldNumbers)
{
    EXPECT_EQ(ParseFieldNumber("0"), 0);
    EXPECT_EQ(ParseFieldNumber("9999999999"), 9999999999LL);
    EXPECT_EQ(ParseFieldNumber("-3"), -3);
    EXPECT_EQ(ParseFieldNumber(""), std::nullopt);
    EXPECT_EQ(ParseFieldNumber("1a"), std::nullopt);
    EXPECT_EQ(ParseFieldNumber("1234567890123456789"), std::nullopt);
}

} // namespace
} // namespace mevrada

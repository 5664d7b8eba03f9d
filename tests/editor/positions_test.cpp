#include <gtest/gtest.h>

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

TEST(Positions, FramesToHundredthsIsTheWidenedFloatProduct)
{
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0},     {10, 25},       {100, 259},       {192, 499},
        {193, 501}, {34615, 89998}, {276000, 717599}, {1000000000, 2599999904},
    };
    for (const auto& [frames, hundredths] : cases) {
        EXPECT_EQ(FramesToHundredths(frames), hundredths) << frames;
    }
}

TEST(Positions, HundredthsToFramesTruncates)
{
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0}, {500, 192}, {90000, 34615}, {360000, 138461}, {36243999, 13940000}, {25, 9},
    };
    for (const auto& [hundredths, frames] : cases)
        EXPECT_EQ(HundredthsToFrames(hundredths), frames) << hundredths;
    // Round trips are not exact: 15 minutes come back as 00:14:59:98.
    EXPECT_EQ(TimeFieldText(FramesToHundredths(HundredthsToFrames(90000))), "00:14:59:98");
    EXPECT_EQ(FramesToHundredths(HundredthsToFrames(500)), 499);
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
    EXPECT_EQ(BytesToHundredths(116000, a), 721);
    EXPECT_EQ(HundredthsToKbytes(90000, a), 14469);
    EXPECT_EQ(AverageFrameSize(MPEGData{}), 0);
    EXPECT_EQ(KbytesToFrames(5, 0), 0);
    // A file of several gigabytes: no 32-bit product on the way.
    const MPEGData huge = Record(20000000, 418);
    EXPECT_EQ(FramesToKbytes(20000000, AverageFrameSize(huge)), 8360000);
    EXPECT_EQ(KbytesToFrames(8360000, AverageFrameSize(huge)), 20000000);
}

TEST(Positions, ParsePositionTextTakesFramesOrTimes)
{
    // Not limited to a file: the callers clamp a position to the end or refuse it.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0", 0},
        {"12345", 12345},
        {"999999999", 999999999},
        {"999999999999999999", 999999999999999999},
        {"00:00:05:00", 192},
        {"00:15:00:00", 34615},
        {"99:99:99:99", 13940000},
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
        EXPECT_EQ(ParsePositionText(text), frame) << '"' << text << '"';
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
        {{"20,00:00:01:00"}, std::vector<std::int64_t>{20, 38}, "", "20;00:00:01:00;"},
        {{"5", "9,7"}, std::vector<std::int64_t>{5, 9, 7}, "", "5;9;7;"},
        {{}, std::vector<std::int64_t>{}, "", ""},
        {{"5,x"}, std::nullopt, "x", ""},
        {{"5,,6"}, std::nullopt, "", ""},
        {{"5,"}, std::nullopt, "", ""},
        {{"4", "00:00:01"}, std::nullopt, "00:00:01", ""},
    };
    for (const Case& c : cases) {
        std::string bad = "unset";
        const auto positions = ParsePositionList(c.Values, bad);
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

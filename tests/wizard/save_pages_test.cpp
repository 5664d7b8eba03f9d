// The save wizard's page sequences and the section-limit page's reading, without a window.

#include <gtest/gtest.h>

#include <climits>

#include "wizard/batch.h"
#include "wizard/save_pages.h"

namespace mevrada {
namespace {

TEST(SavePages, SequencePerToolAndStream)
{
    using enum WizardPage;
    const struct
    {
        SaveTool Tool;
        bool Layer3;
        std::vector<WizardPage> Pages;
    } cases[] = {
        {SaveTool::Split, true, {SplitFile, SplitTag, SplitNorm, Final}},
        {SaveTool::Split, false, {SplitFile, SplitTag, Final}},
        {SaveTool::Export, true, {SplitTag, SplitNorm, Final}},
        {SaveTool::Export, false, {SplitTag, Final}},
        {SaveTool::Join, true, {JoinTag, JoinNorm, Final}},
        {SaveTool::Join, false, {JoinTag, Final}},
        {SaveTool::Wav, true, {Final}},
        {SaveTool::Catalog, false, {Final}},
        // Batch Mode's files are found only at Start: its volume page is always there.
        {SaveTool::Batch, false, {SplitTag, SplitNorm, BatchSection, Final}},
        {SaveTool::Batch, true, {SplitTag, SplitNorm, BatchSection, Final}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageSequence(c.Tool, c.Layer3), c.Pages)
            << static_cast<int>(c.Tool) << " " << c.Layer3;
}

TEST(SavePages, SectionLimitPage)
{
    const struct
    {
        bool SaveAll, CustomStart;
        const char* Start;
        bool CustomLength;
        const char* Length;
        bool Custom;
        std::int64_t StartHundredths, LengthHundredths;
    } cases[] = {
        // "Save All MP3 Data" wins over ticked custom boxes, whatever they hold.
        {true, true, "00:00:10:00", true, "00:00:05:00", false, 0, 0},
        {false, false, "00:00:10:00", false, "00:00:05:00", false, 0, 0},
        {false, true, "00:00:10:00", true, "00:00:05:00", true, 1000, 500},
        {false, true, "00:00:10:00", false, "00:00:05:00", true, 1000, RestOfEachFile},
        {false, false, "00:00:10:00", true, "00:00:05:00", true, 0, 500},
        // Minutes and seconds of 60 and more carry as in every time field.
        {false, true, "00:01:75:00", true, "01:00:00:99", true, 13500, 360099},
    };
    for (const auto& c : cases) {
        const auto limits =
            BatchLimitsFromPage(c.SaveAll, c.CustomStart, c.Start, c.CustomLength, c.Length);
        ASSERT_TRUE(limits.has_value());
        EXPECT_EQ(limits->Custom, c.Custom);
        EXPECT_EQ(limits->StartHundredths, c.StartHundredths);
        EXPECT_EQ(limits->LengthHundredths, c.LengthHundredths);
    }
    EXPECT_FALSE(BatchLimitsFromPage(false, true, "0x:00:00:00", false, ""));
    // An unticked box's text is not read.
    EXPECT_TRUE(BatchLimitsFromPage(false, true, "00:00:01:00", false, "garbage"));
}

} // namespace
} // namespace mevrada

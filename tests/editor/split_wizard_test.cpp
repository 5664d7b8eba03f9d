/*
 * Checks how a total, a length or a size typed into the split wizard becomes a consistent set of
 * three fields and then a list of marker frames. The Apply functions limit one typed field and
 * rewrite the other two from it; SplitIntoSections does that for the chosen method (1 total, 2
 * length, 3 size) and then works out the positions, while SplitPositions takes the fields as they
 * stand. SplitWizardModel keeps the fields and the checked method between steps, and its Ok hands
 * the positions to an EditorModel. Most expected numbers come from one synthetic record of 276000
 * frames, and one test analyses a real file.
 */
#include <gtest/gtest.h>

#include "analysis/analyser.h"
#include "editor/editor_model.h"
#include "editor/split_wizard.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

using Positions = std::vector<std::int32_t>;

MPEGData Record(std::int32_t frames, std::int64_t bytesPerFrame)
{
    MPEGData d;
    d.FrameCount = frames;
    d.AudioEnd = frames * bytesPerFrame;
    return d;
}

// A two-hour 128 kbit/s file: 276,000 frames of 418 bytes, 115,368 Kbytes.
const MPEGData TwoHours = Record(276000, 418);

// Typed goes into the field under test and labels a failure; the other three are the texts all
// fields must hold after the step, including the typed field itself once it has been limited.
struct FieldCase
{
    const char* Typed;
    const char* Total;
    const char* Length;
    const char* Size;
};

void ExpectFields(const SplitWizardFields& f, const FieldCase& c)
{
    EXPECT_EQ(f.Total, c.Total) << c.Typed;
    EXPECT_EQ(f.Length, c.Length) << c.Typed;
    EXPECT_EQ(f.Size, c.Size) << c.Typed;
}

TEST(SplitWizard, ActivationShowsTheWholeFile)
{
    const auto f = ActivateFields(TwoHours);
    EXPECT_EQ(f.Total, "1");
    EXPECT_EQ(f.Size, "115368");
    EXPECT_EQ(f.Length, "01:59:35:99");
}

// The total is held to 1 to 999. The size is the whole divided by the total, rounded up: 115368 /
// 7 = 16481.1 gives 16482. The length then comes from that rounded size, not from the frames:
// 16482000 bytes are 39430.6 frames, or 102519 hundredths, shown as 00:17:05:19.
TEST(SplitWizard, ApplyTotalLimitsTheCount)
{
    const FieldCase cases[] = {
        {"1", "1", "01:59:35:99", "115368"},   {"2", "2", "00:59:47:99", "57684"},
        {"7", "7", "00:17:05:19", "16482"},    {"0", "1", "01:59:35:99", "115368"},
        {"-5", "1", "01:59:35:99", "115368"},  {"1000", "999", "00:00:07:21", "116"},
        {"5000", "999", "00:00:07:21", "116"}, {"9999999999", "999", "00:00:07:21", "116"},
    };
    for (const auto& c : cases) {
        // Each case starts from fresh fields, since a step rewrites all three and would carry its
        // result into the next case.
        SplitWizardFields f = ActivateFields(TwoHours);
        f.Total = c.Typed;
        EXPECT_TRUE(ApplyTotal(TwoHours, f)) << c.Typed;
        ExpectFields(f, c);
    }
    // A refused total changes nothing: the bad text stays in its field and the size keeps its
    // value from activation.
    for (const char* bad : {"", "abc", "1a"}) {
        SplitWizardFields f = ActivateFields(TwoHours);
        f.Total = bad;
        EXPECT_FALSE(ApplyTotal(TwoHours, f)) << bad;
        EXPECT_EQ(f.Total, bad);
        EXPECT_EQ(f.Size, "115368");
    }
}

// The size follows from the length as truncated Kbytes plus one, at most the whole: 15 minutes are
// 14469.2 Kbytes, giving 14470. The total is the whole size over that, rounded up: 115368 / 14470
// = 7.97 gives 8.
TEST(SplitWizard, ApplyLengthLimitsTheLength)
{
    const FieldCase cases[] = {
        {"00:00:01:00", "995", "00:00:07:17", "116"}, // a thousandth of the whole
        {"00:15:00:00", "8", "00:15:00:00", "14470"},  {"01:14:00:00", "2", "01:14:00:00", "71382"},
        {"03:00:00:00", "1", "01:59:35:99", "115368"}, // longer than the file
        {"99:99:99:99", "1", "01:59:35:99", "115368"}, {"00:00:00:00", "995", "00:00:07:17", "116"},
    };
    for (const auto& c : cases) {
        SplitWizardFields f = ActivateFields(TwoHours);
        f.Length = c.Typed;
        EXPECT_TRUE(ApplyLength(TwoHours, f)) << c.Typed;
        ExpectFields(f, c);
    }
    // Shorter than 83 minutes: the 5-second floor, and one Kbyte more than exact.
    const MPEGData shorter = Record(100000, 418);
    // A thousandth of this file is only 259 hundredths, so the floor of 500 applies instead. 500
    // hundredths are 80.4 Kbytes, giving 81, and 41800 / 81 = 516.05 gives a total of 517.
    SplitWizardFields f = ActivateFields(shorter);
    f.Length = "00:00:01:00";
    EXPECT_TRUE(ApplyLength(shorter, f));
    ExpectFields(f, {"00:00:01:00", "517", "00:00:05:00", "81"});
    f.Length = "ab:00:00:00";
    EXPECT_FALSE(ApplyLength(shorter, f));
}

// Here the lower limit is a thousandth of the size, 115.4 Kbytes raised to 116. Its 277.5 frames
// last 721 hundredths, so the shortest length is 00:00:07:21, while the length step, which limits
// the length first, stops at 00:00:07:17.
TEST(SplitWizard, ApplySizeLimitsTheSize)
{
    const FieldCase cases[] = {
        {"2", "995", "00:00:07:21", "116"},       {"0", "995", "00:00:07:21", "116"},
        {"-3", "995", "00:00:07:21", "116"},      {"115368", "1", "01:59:35:99", "115368"},
        {"200000", "1", "01:59:35:99", "115368"}, {"9999999999", "1", "01:59:35:99", "115368"},
        {"57684", "2", "00:59:47:99", "57684"},
    };
    for (const auto& c : cases) {
        SplitWizardFields f = ActivateFields(TwoHours);
        f.Size = c.Typed;
        EXPECT_TRUE(ApplySize(TwoHours, f)) << c.Typed;
        ExpectFields(f, c);
    }
    SplitWizardFields f = ActivateFields(TwoHours);
    f.Size = "abc";
    EXPECT_FALSE(ApplySize(TwoHours, f));
}

TEST(SplitWizard, PositionsByCount)
{
    // Splits by method 1 from fresh fields. The single position -1 stands for a refused split, as
    // no real marker can have that value.
    const auto split = [](const MPEGData& data, const char* total) {
        SplitWizardFields f = ActivateFields(data);
        f.Total = total;
        return SplitIntoSections(data, 1, f).value_or(Positions{-1});
    };
    EXPECT_EQ(split(TwoHours, "1"), (Positions{0, 276000}));
    EXPECT_EQ(split(TwoHours, "2"), (Positions{0, 138000, 276000}));
    // The frames per section are truncated, 276000 / 7 = 39428, and the last marker is set to the
    // end of the file, so the last section takes the 4 frames left over.
    EXPECT_EQ(split(TwoHours, "7"),
              (Positions{0, 39428, 78856, 118284, 157712, 197140, 236568, 276000}));
    EXPECT_EQ(split(TwoHours, "0"), (Positions{0, 276000}));
    EXPECT_EQ(split(Record(1000, 418), "3"), (Positions{0, 333, 666, 1000}));
    EXPECT_EQ(split(Record(100, 418), "7"), (Positions{0, 100})); // more than the frames
    EXPECT_EQ(split(TwoHours, "abc"), (Positions{-1}));

    // 999 on 100,000 frames: 100 frames are raised to 190; 526 sections of 190 and one of 60.
    const Positions many = split(Record(100000, 418), "999");
    // 527 sections need 528 markers, because the list holds both the start and the end of the
    // file.
    ASSERT_EQ(many.size(), 528u);
    EXPECT_EQ(many[526], 526 * 190);
    EXPECT_EQ(many.back(), 100000);
}

TEST(SplitWizard, PositionsByLengthAndSize)
{
    SplitWizardFields f = ActivateFields(TwoHours);
    f.Length = "00:15:00:00"; // 34615 frames: a short last section
    const auto byLength = SplitIntoSections(TwoHours, 2, f);
    ASSERT_TRUE(byLength);
    // Eight sections: seven of 34615 frames reach frame 242305, and the last has the remaining
    // 33695.
    ASSERT_EQ(byLength->size(), 9u);
    EXPECT_EQ((*byLength)[7], 7 * 34615);
    EXPECT_EQ(byLength->back(), 276000);

    f.Length = "00:00:01:00"; // 00:00:07:17 = 275 frames; the total 995 caps the count
    const auto shortest = SplitIntoSections(TwoHours, 2, f);
    ASSERT_TRUE(shortest);
    // Sections of 275 frames would need 1004 to fill the file. The cap of 995 leaves the last one
    // to run from frame 273350 to the end, 2650 frames.
    ASSERT_EQ(shortest->size(), 996u);
    EXPECT_EQ((*shortest)[994], 994 * 275);
    EXPECT_EQ(shortest->back(), 276000);

    f.Length = "99:99:99:99";
    EXPECT_EQ(SplitIntoSections(TwoHours, 2, f), (Positions{0, 276000}));

    f.Size = "2"; // 116 Kbytes = 00:00:07:21 = 277 frames
    const auto bySize = SplitIntoSections(TwoHours, 3, f);
    ASSERT_TRUE(bySize);
    ASSERT_EQ(bySize->size(), 996u);
    EXPECT_EQ((*bySize)[1], 277);
    EXPECT_EQ(bySize->back(), 276000);
    f.Size = "115368";
    EXPECT_EQ(SplitIntoSections(TwoHours, 3, f), (Positions{0, 276000}));
    f.Size = "300000";
    EXPECT_EQ(SplitIntoSections(TwoHours, 3, f), (Positions{0, 276000}));
}

TEST(SplitWizard, AtMostThousandMarkers)
{
    // SplitPositions is called directly because SplitIntoSections would first apply the length and
    // replace the total of 2000. That total is above the 1438 sections needed, so only the limit
    // on markers can shorten the list.
    const SplitWizardFields f{"2000", "00:00:05:00", "0"}; // 192 frames, 1438 sections
    const auto positions = SplitPositions(TwoHours, 2, f);
    ASSERT_TRUE(positions);
    // 1000 markers bound 999 sections, so the last section runs from frame 191616 to the end.
    ASSERT_EQ(positions->size(), 1000u);
    EXPECT_EQ((*positions)[998], 998 * 192);
    EXPECT_EQ(positions->back(), 276000);
}

// The same two hours of 418-byte frames in other streams: lengths follow each stream's frame
// duration (samples per frame / sample rate), worked out by hand.
TEST(SplitWizard, LengthsFollowTheStreamsFrameDuration)
{
    struct Case
    {
        std::uint8_t Version, RateIndex;
        const char* WholeLength; // 115,368,000 bytes
        const char* SizeOfAMinute;
        const char* TotalOfMinutes;
        std::int32_t FramesOfAMinute;
    };
    // At 48000 Hz a minute is exactly 2500 frames, or 1045 Kbytes, and still shows as 1046: the
    // length step adds its Kbyte even to an exact result. 115368 / 1046 = 110.3 then gives a total
    // of 111.
    const Case cases[] = {
        {3, 0, "02:00:09:79", "961", "121", 2296},  // 44100 Hz: 2.6122 hundredths a frame
        {3, 1, "01:50:24:00", "1046", "111", 2500}, // 48000 Hz: 2.4
        {3, 2, "02:45:36:00", "697", "166", 1666},  // 32000 Hz: 3.6
        {0, 0, "04:00:19:59", "481", "240", 1148},  // MPEG 2.5, 11025 Hz, 576 samples: 5.2245
    };
    for (const Case& c : cases) {
        MPEGData data = TwoHours;
        data.VersionCode = c.Version;
        data.LayerCode = 1;
        data.SampleRateIndex = c.RateIndex;
        SplitWizardFields f = ActivateFields(data);
        EXPECT_EQ(f.Length, c.WholeLength) << c.WholeLength;
        f.Length = "00:01:00:00";
        ASSERT_TRUE(ApplyLength(data, f));
        EXPECT_EQ(f.Length, "00:01:00:00");
        EXPECT_EQ(f.Size, c.SizeOfAMinute) << c.WholeLength;
        EXPECT_EQ(f.Total, c.TotalOfMinutes) << c.WholeLength;
        // Lowering the total after the length step caps the split at three sections: two of a
        // minute each and a last one with the rest. SplitPositions is needed here, as applying the
        // length again would overwrite the 3.
        f.Total = "3";
        const std::int32_t a = c.FramesOfAMinute;
        EXPECT_EQ(SplitPositions(data, 2, f), (Positions{0, a, 2 * a, 276000})) << c.WholeLength;
    }
}

TEST(SplitWizard, RealFixture)
{
    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, test::FixturePath("cbr128.mp3").string(), data), ValidMpegFile);
    ASSERT_EQ(data.FrameCount, 86);
    auto f = ActivateFields(data);
    EXPECT_EQ(f.Size, "35");
    // 35000 bytes are 83.74 frames of 417.95 bytes, 218.75 hundredths at 44100 Hz.
    EXPECT_EQ(f.Length, "00:00:02:18");
    f.Total = "2";
    // Method 1 raises the frames per section without touching the fields, so Size and Length below
    // still describe half the file although the split is a single section. Method 3 raises the
    // size field itself, and its fields end up showing the whole file.
    EXPECT_EQ(SplitIntoSections(data, 1, f), (Positions{0, 86})); // 43 frames raised past T
    EXPECT_EQ(f.Size, "18");
    EXPECT_EQ(f.Length, "00:00:01:12"); // 18000 bytes: 43.07 frames, 112.5 hundredths
    f.Size = "2";                       // the 192.5-frame floor, then the whole file
    EXPECT_EQ(SplitIntoSections(data, 3, f), (Positions{0, 86}));
    EXPECT_EQ(f.Size, "35");
    EXPECT_EQ(f.Total, "1");
}

// Typing only stores the text; the step for the checked method applies it. Checking another method
// runs that method's step at once, so text typed earlier takes effect then.
TEST(SplitWizardModel, RadioButtonsMarksAndPresets)
{
    SplitWizardModel wizard;
    wizard.Open();
    wizard.Activate(TwoHours);
    EXPECT_EQ(wizard.Method(), 1);
    EXPECT_TRUE(wizard.FieldEnabled(1));
    EXPECT_FALSE(wizard.FieldEnabled(2));
    EXPECT_EQ(wizard.Fields().Size, "115368");

    wizard.TypeTotal("5000");
    wizard.ApplyTotalStep(TwoHours);
    EXPECT_EQ(wizard.Fields().Total, "999");
    EXPECT_EQ(wizard.TotalMark(), 0);

    wizard.TypeLength("00:15:00:00"); // method 1 checked: the length step does not act
    wizard.ApplyLengthStep(TwoHours);
    EXPECT_EQ(wizard.Fields().Total, "999");

    wizard.CheckMethod(TwoHours, 2); // applies the length typed above
    EXPECT_TRUE(wizard.FieldEnabled(2));
    EXPECT_EQ(wizard.Fields().Total, "8");
    EXPECT_TRUE(wizard.LengthPresetsEnabled());
    EXPECT_FALSE(wizard.SizePresetsEnabled());
    wizard.ApplyLengthPreset(TwoHours, 4); // 74 mins
    EXPECT_EQ(wizard.Fields().Length, "01:14:00:00");
    EXPECT_EQ(wizard.Fields().Size, "71382");
    EXPECT_EQ(wizard.Fields().Total, "2");

    wizard.CheckMethod(TwoHours, 3);
    EXPECT_FALSE(wizard.LengthPresetsEnabled());
    EXPECT_TRUE(wizard.SizePresetsEnabled());
    // The preset goes through the same limits as a typed size, so one larger than the file becomes
    // 115368 with a total of 1.
    wizard.ApplySizePreset(TwoHours, 11); // 1Gb: cut to the whole file
    EXPECT_EQ(wizard.Fields().Size, "115368");
    EXPECT_EQ(wizard.Fields().Total, "1");

    wizard.Activate(TwoHours); // always back to total 1, method 1
    EXPECT_EQ(wizard.Method(), 1);
    EXPECT_EQ(wizard.Fields().Total, "1");
    EXPECT_EQ(wizard.Fields().Length, "01:59:35:99");
    wizard.Close();
    EXPECT_FALSE(wizard.IsOpen());
    EXPECT_TRUE(wizard.LengthPresetsEnabled());
}

TEST(SplitWizardModel, OkReplacesTheMarkers)
{
    EditorModel editor;
    editor.Open(TwoHours);
    editor.AddMarkerInMiddle();
    // Selects a section so that there is a highlight for a successful Ok to clear.
    editor.ChooseSectionItem(1);

    SplitWizardModel wizard;
    wizard.Activate(TwoHours);
    wizard.TypeTotal("abc");
    EXPECT_FALSE(wizard.Ok(TwoHours, editor)); // not a number: the markers stay
    EXPECT_EQ(editor.Markers().Position, (Positions{0, 138000, 276000}));

    wizard.Activate(TwoHours);
    wizard.TypeTotal("3");
    // Takes the inversions queued by the selection above, so that the count at the end covers only
    // what Ok adds.
    editor.TakeInversions();
    EXPECT_TRUE(wizard.Ok(TwoHours, editor));
    EXPECT_EQ(editor.Markers().Position, (Positions{0, 92000, 184000, 276000}));
    // The file is drawn 460 pixels wide, 600 frames to a pixel, and pixels truncate: 92000 / 600 =
    // 153.3 and 184000 / 600 = 306.7 give 153 and 306.
    EXPECT_EQ(editor.Markers().Pixel, (Positions{0, 153, 306, 460}));
    EXPECT_EQ(editor.SectionCount(), 3);
    EXPECT_EQ(editor.SelectedSection(), 0);
    EXPECT_EQ(editor.SelectedMarker(), 0);
    EXPECT_EQ(editor.TakeInversions().size(), 1u); // the old highlight restored
}

// A field that is not a number stops its step and OK: the field keeps the text, the other two
// keep theirs, and the editor's markers stay where they were.
TEST(SplitWizardModel, FieldsThatAreNotNumbers)
{
    struct Case
    {
        int Method;
        const char* Bad;
    };
    const Case cases[] = {
        {1, "abc"},
        {1, "12x!"},
        {1, ""},
        {1, "1 2"},
        {1, "-"},
        {2, "ab:00:00:00"},
        {2, "00:1x:00:00"},
        {2, "00:00:00:-1"},
        {3, "abc"},
        {3, "12x!"},
        {3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bad);
        EditorModel editor;
        editor.Open(TwoHours);
        editor.AddMarkerInMiddle();
        SplitWizardModel wizard;
        wizard.Open();
        wizard.Activate(TwoHours);
        wizard.CheckMethod(TwoHours, c.Method);
        // Read after CheckMethod, which runs a step of its own and may rewrite the fields.
        const SplitWizardFields before = wizard.Fields();
        SplitWizardFields expected = before;
        const auto typeBad = [&] {
            if (c.Method == 1) {
                wizard.TypeTotal(c.Bad);
                expected.Total = c.Bad;
            } else if (c.Method == 2) {
                wizard.TypeLength(c.Bad);
                expected.Length = c.Bad;
            } else {
                wizard.TypeSize(c.Bad);
                expected.Size = c.Bad;
            }
        };
        typeBad();
        if (c.Method == 1)
            wizard.ApplyTotalStep(TwoHours);
        else if (c.Method == 2)
            wizard.ApplyLengthStep(TwoHours);
        else
            wizard.ApplySizeStep(TwoHours);
        EXPECT_EQ(wizard.Fields().Total, expected.Total);
        EXPECT_EQ(wizard.Fields().Length, expected.Length);
        EXPECT_EQ(wizard.Fields().Size, expected.Size);

        // Starts again from valid fields and skips the step, so that Ok itself has to refuse the
        // text.
        wizard.Activate(TwoHours);
        wizard.CheckMethod(TwoHours, c.Method);
        typeBad();
        EXPECT_FALSE(wizard.Ok(TwoHours, editor));
        EXPECT_EQ(editor.Markers().Position, (Positions{0, 138000, 276000}));
    }

    // Under 1000 bytes of audio the whole file is 0 Kbytes: the size step writes the size and
    // its length, then has no total to work out.
    const MPEGData tiny = Record(2, 418);
    // 836 bytes of audio truncate to 0 Kbytes, so any typed size is cut to 0 and cannot divide the
    // whole.
    SplitWizardFields f = ActivateFields(tiny);
    f.Size = "5";
    EXPECT_FALSE(ApplySize(tiny, f));
    EXPECT_EQ(f.Size, "0");
    EXPECT_EQ(f.Length, "00:00:00:00");
    // Still the 1 set by activation, since the step stops before writing a total.
    EXPECT_EQ(f.Total, "1");
    EXPECT_EQ(SplitIntoSections(tiny, 3, f), std::nullopt);
}

} // namespace
} // namespace mevrada

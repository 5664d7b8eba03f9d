/*
 * Keeps the total, length and size of a planned split in step and turns them into marker
 * positions. The chosen method names the leading field: its Apply function limits that field,
 * writes it back as text and derives the other two, and SplitPositions then lays the markers.
 * SplitWizardModel holds the fields between user actions. Typing changed text marks a field, an
 * apply step acts only on the marked field of the current method, and Ok hands the finished
 * positions to the editor.
 */
#include "editor/split_wizard.h"

#include <optional>

#include "editor/editor_model.h"
#include "editor/positions.h"

namespace mevrada {
namespace {

// x div y, plus 1 when x mod y > 0; nothing for y = 0.
std::optional<std::int64_t> CeilDiv(std::int64_t x, std::int64_t y)
{
    if (y == 0)
        return std::nullopt;
    // Rounding up makes the parts cover the whole: 4000 in 3 parts gives 1333 remainder 1, so
    // 1334.
    return x / y + (x % y > 0 ? 1 : 0);
}

// Each step writes its field and the next reads the field back, so that every later step works
// with what the window shows. These write a value and read it back.
std::optional<std::int64_t> WriteNumber(std::string& field, std::int64_t value)
{
    field = std::to_string(value);
    return ParseFieldNumber(field);
}

std::optional<std::int32_t> WriteTime(std::string& field, std::int64_t hundredths)
{
    field = TimeFieldText(hundredths);
    return ParseTimeText(field);
}

std::int64_t AudioBytes(const MPEGData& data)
{
    return data.AudioEnd - data.AudioStart;
}

// The length text that belongs to a size in Kbytes: Trunc(size * 1000 * d / A), d the
// hundredths of one of the stream's frames.
std::string LengthOfSize(const MPEGData& data, std::int64_t kbytes)
{
    return TimeFieldText(
        BytesToHundredths(kbytes * 1000, AverageFrameSize(data), FrameDurationOf(data)));
}

// Sets the mark only when the text really changes, so entering the same text again is no new edit.
// It never clears a mark.
void Assign(std::string& field, std::string text, std::uint8_t& mark)
{
    if (field != text) {
        field = std::move(text);
        mark = 1;
    }
}

} // namespace

SplitWizardFields ActivateFields(const MPEGData& data)
{
    SplitWizardFields fields;
    fields.Total = "1";
    // Bytes beyond the last whole Kbyte are dropped, so the length shown can be slightly shorter
    // than the audio.
    const std::int64_t whole = WholeAudioKbytes(data);
    fields.Size = std::to_string(whole);
    fields.Length = LengthOfSize(data, whole);
    return fields;
}

bool ApplyTotal(const MPEGData& data, SplitWizardFields& fields)
{
    std::optional<std::int64_t> n = ParseFieldNumber(fields.Total);
    if (!n)
        return false;
    if (*n <= 0)
        n = WriteNumber(fields.Total, 1);
    else if (*n >= 1000)
        n = WriteNumber(fields.Total, 999);
    const std::optional<std::int64_t> size = n ? CeilDiv(WholeAudioKbytes(data), *n) : n;
    if (!size)
        return false;
    const std::optional<std::int64_t> written = WriteNumber(fields.Size, *size);
    if (!written)
        return false;
    fields.Length = LengthOfSize(data, *written);
    return true;
}

// Limits the size, then derives length and total. A false result does not mean unchanged fields: a
// limit may already have rewritten the size.
bool ApplySize(const MPEGData& data, SplitWizardFields& fields)
{
    const std::int64_t whole = WholeAudioKbytes(data);
    std::optional<std::int64_t> s = ParseFieldNumber(fields.Size);
    if (!s)
        return false;
    // 1. Lower limit by count: at most about 1000 sections.
    const std::int64_t m1 = whole / 1000;
    if (*s < m1)
        s = WriteNumber(fields.Size, m1 + 1);
    // 2. Lower limit by length: the Kbytes of 192.5 average frames.
    if (!s || data.FrameCount <= 0)
        return false;
    // FrameCount is above 0 here, so the division is valid. With 4180000 bytes in 10000 frames the
    // result is 80.465, cut to 80: a typed 50 becomes 81, which gives a total of 52.
    const auto m2 = static_cast<std::int64_t>(192.5L / data.FrameCount * AudioBytes(data) / 1000);
    if (*s < m2)
        s = WriteNumber(fields.Size, m2 + 1);
    // 3. Upper limit: the whole audio.
    if (s && *s > whole)
        s = WriteNumber(fields.Size, whole);
    // The upper limit ran last and therefore wins: when a short file cannot meet the lower limits,
    // the size ends as the whole audio.
    if (!s)
        return false;
    fields.Length = LengthOfSize(data, *s);
    // A file under 1000 bytes of audio has a size of 0 Kbytes: no total.
    const std::optional<std::int64_t> total = CeilDiv(whole, *s);
    if (!total)
        return false;
    fields.Total = std::to_string(*total);
    return true;
}

// Works like ApplySize but starts from the length. The upper limit is again applied last, so in a
// file of three seconds the length is first raised to 500 hundredths and then cut to the whole
// length.
bool ApplyLength(const MPEGData& data, SplitWizardFields& fields)
{
    const long double average = AverageFrameSize(data);
    const FrameDuration duration = FrameDurationOf(data);
    const std::int64_t wholeLength = BytesToHundredths(AudioBytes(data), average, duration);
    std::optional<std::int32_t> h = ParseTimeText(fields.Length);
    // 1. Lower limit by count: a thousandth of the whole length (no 1 added here).
    const std::int64_t m1 = wholeLength / 1000;
    if (h && *h < m1)
        h = WriteTime(fields.Length, m1);
    // 2. Five seconds at least.
    if (h && *h < 500)
        h = WriteTime(fields.Length, 500);
    // 3. Upper limit: the whole length.
    if (h && *h > wholeLength)
        h = WriteTime(fields.Length, wholeLength);
    if (!h)
        return false;
    // The added 1 makes up for the truncation and keeps the divisor below above 0. Take 4180
    // Kbytes lasting 24000 hundredths and a length of 8000: the size is 1393.33, cut to 1393, plus
    // 1. Dividing by 1394 gives 3 sections; 1393 would leave a remainder of 1 and give 4.
    const std::int64_t size = HundredthsToKbytes(*h, average, duration) + 1;
    fields.Size = std::to_string(size);
    const std::optional<std::int64_t> total = CeilDiv(WholeAudioKbytes(data), size);
    if (!total)
        return false;
    fields.Total = std::to_string(*total);
    return true;
}

// Lays markers from 0 to the end of the file at a fixed step. Method 1 takes the step from the
// total and the others from the length; the size is not read, so method 3 depends on the length
// that ApplySize derived.
std::optional<std::vector<std::int32_t>> SplitPositions(const MPEGData& data, int method,
                                                        const SplitWizardFields& fields)
{
    const std::int64_t t = data.FrameCount;
    const std::optional<std::int64_t> total = ParseFieldNumber(fields.Total);
    std::int64_t a = 0;
    if (method == 1) {
        if (!total || *total == 0)
            return std::nullopt;
        a = t / *total;
    } else {
        const std::optional<std::int32_t> length = ParseTimeText(fields.Length);
        if (!length || !total)
            return std::nullopt;
        a = HundredthsToFrames(*length, FrameDurationOf(data));
    }
    // Sections get at least 190 frames, which can lower their number: 10000 frames with a total of
    // 100 would give a step of 100, but 190 yields 53 sections. The limit to t comes afterwards
    // for files shorter than that.
    if (a <= 190)
        a = 190;
    if (a > t)
        a = t;
    std::vector<std::int32_t> positions{0};
    std::int64_t c = 0;
    // With 10000 frames and a total of 3 the step is 3333 and the markers are 0, 3333, 6666 and
    // 10000; the total check stops a fourth section from starting at 9999. The step is above 0
    // whenever t is, so the loop ends.
    do {
        c += a;
        if (c > t)
            c = t;
        else if (*total == static_cast<std::int64_t>(positions.size()))
            c = t; // that many sections laid: the next marker closes the file
        // Once the list is full, its last marker moves forward instead. The list still closes at
        // the end of the file, with a longer last section.
        if (positions.size() < static_cast<std::size_t>(MaxMarkers))
            positions.push_back(static_cast<std::int32_t>(c));
        else
            positions.back() = static_cast<std::int32_t>(c);
    } while (c < t);
    return positions;
}

// Limits and derives the fields first, whatever they hold, and then lays the markers from the
// result; no marks are involved. Any method other than 1 or 2 counts as size.
std::optional<std::vector<std::int32_t>> SplitIntoSections(const MPEGData& data, int method,
                                                           SplitWizardFields& fields)
{
    const bool applied = method == 1   ? ApplyTotal(data, fields)
                         : method == 2 ? ApplyLength(data, fields)
                                       : ApplySize(data, fields);
    if (!applied)
        return std::nullopt;
    return SplitPositions(data, method, fields);
}

// --- the window's state ------------------------------------------------------------------

void SplitWizardModel::Close()
{
    m_open = false;
    // Methods 2 and 3 each switch one preset group off. Both come back here because presets act on
    // the section while the wizard is closed.
    m_lengthPresets = true;
    m_sizePresets = true;
}

// Returns to method 1 with one section over the whole file. Marks are cleared first, so those left
// at the end belong to fields changed here.
void SplitWizardModel::Activate(const MPEGData& data)
{
    ClearMarks();
    Assign(m_fields.Total, "1", m_totalMark);
    if (m_method != 1)
        CheckMethod(data, 1);
    // After CheckMethod these assignments change nothing, since a total of 1 already gives this
    // size and length. They matter when method 1 was chosen before.
    Assign(m_fields.Size, std::to_string(WholeAudioKbytes(data)), m_sizeMark);
    if (const std::optional<std::int64_t> size = ParseFieldNumber(m_fields.Size))
        Assign(m_fields.Length, LengthOfSize(data, *size), m_lengthMark);
}

// Typing only stores the text, even if it is not a number. Limits and the other two fields wait
// for an apply step or Ok.
void SplitWizardModel::TypeTotal(std::string_view text)
{
    Assign(m_fields.Total, std::string(text), m_totalMark);
}

void SplitWizardModel::TypeLength(std::string_view text)
{
    Assign(m_fields.Length, std::string(text), m_lengthMark);
}

void SplitWizardModel::TypeSize(std::string_view text)
{
    Assign(m_fields.Size, std::string(text), m_sizeMark);
}

// Recomputes from the new method's field even if nobody edited it, which is why the mark is set by
// hand. m_method must be set before the step is called, because the step tests it. Method 1 leaves
// the preset flags as they are.
void SplitWizardModel::CheckMethod(const MPEGData& data, int method)
{
    if (method < 1 || method > 3)
        return;
    m_method = method;
    if (method == 1) {
        m_totalMark = 1;
        ApplyTotalStep(data);
    } else if (method == 2) {
        m_lengthMark = 1;
        ApplyLengthStep(data);
        m_lengthPresets = true;
        m_sizePresets = false;
    } else {
        m_sizeMark = 1;
        ApplySizeStep(data);
        m_lengthPresets = false;
        m_sizePresets = true;
    }
}

void SplitWizardModel::ApplyTotalStep(const MPEGData& data)
{
    if (m_totalMark == 1 && m_method == 1)
        ApplyTotal(data, m_fields);
    // Marks are cleared even when the text was refused or another method is chosen, so the step
    // does not run again until a field changes.
    ClearMarks();
}

void SplitWizardModel::ApplyLengthStep(const MPEGData& data)
{
    if (m_lengthMark == 1 && m_method == 2)
        ApplyLength(data, m_fields);
    ClearMarks();
}

void SplitWizardModel::ApplySizeStep(const MPEGData& data)
{
    if (m_sizeMark == 1 && m_method == 3)
        ApplySize(data, m_fields);
    ClearMarks();
}

void SplitWizardModel::ApplyLengthPreset(const MPEGData& data, std::size_t index)
{
    if (index >= LengthPresets.size())
        return;
    // The preset goes through the same limits as typed text. If it equals the text already there
    // and no mark is pending, nothing is recomputed.
    Assign(m_fields.Length, TimeFieldText(LengthPresets[index].Value), m_lengthMark);
    ApplyLengthStep(data);
}

void SplitWizardModel::ApplySizePreset(const MPEGData& data, std::size_t index)
{
    if (index >= SizePresets.size())
        return;
    Assign(m_fields.Size, std::to_string(SizePresets[index].Value), m_sizeMark);
    ApplySizeStep(data);
}

bool SplitWizardModel::Ok(const MPEGData& data, EditorModel& editor)
{
    // The method's apply step acts only on a pending edit, as Enter would.
    bool applied = true;
    const bool acts = (m_method == 1 && m_totalMark == 1) || (m_method == 2 && m_lengthMark == 1) ||
                      (m_method == 3 && m_sizeMark == 1);
    // The step methods drop the result of the Apply functions, so these are called directly here
    // to learn whether the text was refused.
    if (acts) {
        applied = m_method == 1   ? ApplyTotal(data, m_fields)
                  : m_method == 2 ? ApplyLength(data, m_fields)
                                  : ApplySize(data, m_fields);
    }
    ClearMarks();
    if (!applied)
        return false;
    const auto positions = SplitPositions(data, m_method, m_fields);
    if (!positions)
        return false;
    // The editor is reached only after every step has succeeded; on false its markers are as
    // before, though the fields may have been rewritten.
    editor.ReplaceMarkers(*positions);
    return true;
}

} // namespace mevrada

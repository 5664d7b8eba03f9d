#include "editor/split_wizard.h"

#include <stdexcept>

#include "editor/editor_model.h"
#include "editor/positions.h"

namespace mevrada {
namespace {

// x div y, plus 1 when x mod y > 0.
std::int64_t CeilDiv(std::int64_t x, std::int64_t y)
{
    if (y == 0)
        throw std::domain_error("division by zero");
    return x / y + (x % y > 0 ? 1 : 0);
}

std::int64_t Number(std::string_view text)
{
    const auto value = ParseFieldNumber(text);
    if (!value)
        throw std::invalid_argument("not a number");
    return *value;
}

std::int32_t Time(std::string_view text)
{
    const auto value = ParseTimeText(text);
    if (!value)
        throw std::invalid_argument("not a time");
    return *value;
}

std::int64_t AudioBytes(const MPEGData& data)
{
    return data.AudioEnd - data.AudioStart;
}

// The length text that belongs to a size in Kbytes: Trunc(size * 1000 * FH / A).
std::string LengthOfSize(const MPEGData& data, std::int64_t kbytes)
{
    return TimeFieldText(BytesToHundredths(kbytes * 1000, AverageFrameSize(data)));
}

template <typename F> bool Guarded(F&& body)
{
    try {
        body();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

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
    fields.Size = std::to_string(WholeAudioKbytes(data));
    fields.Length = LengthOfSize(data, Number(fields.Size));
    return fields;
}

bool ApplyTotal(const MPEGData& data, SplitWizardFields& fields)
{
    return Guarded([&] {
        const std::int64_t n = Number(fields.Total);
        if (n <= 0)
            fields.Total = "1";
        if (n >= 1000)
            fields.Total = "999";
        const std::int64_t size = CeilDiv(WholeAudioKbytes(data), Number(fields.Total));
        fields.Size = std::to_string(size);
        fields.Length = LengthOfSize(data, Number(fields.Size));
    });
}

bool ApplySize(const MPEGData& data, SplitWizardFields& fields)
{
    return Guarded([&] {
        const std::int64_t whole = WholeAudioKbytes(data);
        // 1. Lower limit by count: at most about 1000 sections.
        const std::int64_t m1 = whole / 1000;
        if (Number(fields.Size) < m1)
            fields.Size = std::to_string(m1 + 1);
        // 2. Lower limit by length: the Kbytes of 192.5 average frames.
        if (data.FrameCount <= 0)
            throw std::domain_error("no frames");
        const auto m2 =
            static_cast<std::int64_t>(192.5L / data.FrameCount * AudioBytes(data) / 1000);
        if (Number(fields.Size) < m2)
            fields.Size = std::to_string(m2 + 1);
        // 3. Upper limit: the whole audio.
        if (Number(fields.Size) > whole)
            fields.Size = std::to_string(whole);
        const std::int64_t s = Number(fields.Size);
        fields.Length = LengthOfSize(data, s);
        fields.Total = std::to_string(CeilDiv(whole, s));
    });
}

bool ApplyLength(const MPEGData& data, SplitWizardFields& fields)
{
    return Guarded([&] {
        const long double average = AverageFrameSize(data);
        const std::int64_t wholeLength = BytesToHundredths(AudioBytes(data), average);
        // 1. Lower limit by count: a thousandth of the whole length (no 1 added here).
        const std::int64_t m1 = wholeLength / 1000;
        if (Time(fields.Length) < m1)
            fields.Length = TimeFieldText(m1);
        // 2. Five seconds at least.
        if (Time(fields.Length) < 500)
            fields.Length = TimeFieldText(500);
        // 3. Upper limit: the whole length.
        if (Time(fields.Length) > wholeLength)
            fields.Length = TimeFieldText(wholeLength);
        const std::int64_t size = HundredthsToKbytes(Time(fields.Length), average) + 1;
        fields.Size = std::to_string(size);
        fields.Total = std::to_string(CeilDiv(WholeAudioKbytes(data), size));
    });
}

std::optional<std::vector<std::int32_t>> SplitPositions(const MPEGData& data, int method,
                                                        const SplitWizardFields& fields)
{
    std::vector<std::int32_t> positions;
    const bool done = Guarded([&] {
        const std::int64_t t = data.FrameCount;
        std::int64_t a = 0;
        if (method == 1) {
            const std::int64_t n = Number(fields.Total);
            if (n == 0)
                throw std::domain_error("division by zero");
            a = t / n;
        } else {
            a = HundredthsToFrames(Time(fields.Length));
        }
        if (a <= 190)
            a = 190;
        if (a > t)
            a = t;
        const std::int64_t total = Number(fields.Total);
        positions.push_back(0);
        std::int64_t c = 0;
        do {
            c += a;
            if (c > t)
                c = t;
            else if (total == static_cast<std::int64_t>(positions.size()))
                c = t; // that many sections laid: the next marker closes the file
            if (positions.size() < static_cast<std::size_t>(MaxMarkers))
                positions.push_back(static_cast<std::int32_t>(c));
            else
                positions.back() = static_cast<std::int32_t>(c);
        } while (c < t);
    });
    if (!done)
        return std::nullopt;
    return positions;
}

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
    m_lengthPresets = true;
    m_sizePresets = true;
}

void SplitWizardModel::Activate(const MPEGData& data)
{
    ClearMarks();
    Assign(m_fields.Total, "1", m_totalMark);
    if (m_method != 1)
        CheckMethod(data, 1);
    Assign(m_fields.Size, std::to_string(WholeAudioKbytes(data)), m_sizeMark);
    Guarded(
        [&] { Assign(m_fields.Length, LengthOfSize(data, Number(m_fields.Size)), m_lengthMark); });
}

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
    editor.ReplaceMarkers(*positions);
    return true;
}

} // namespace mevrada

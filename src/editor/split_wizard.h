#pragma once
// The split wizard's arithmetic: the three fields, their corrections and the
// marker positions that divide the whole file evenly. The pure functions take the open file's
// record and the field texts; SplitWizardModel adds the edit marks, the checked method and the
// activation for the window, which stays a thin view.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/mpeg_data.h"

namespace mevrada {

class EditorModel;

// The texts of SplitSectionTotal (decimal), SplitSectionLength (the masked field's text
// "HH:MM:SS:XX") and SplitSectionSize (decimal Kbytes).
struct SplitWizardFields
{
    std::string Total = "1";
    std::string Length;
    std::string Size = "0";
};

// The fields the wizard opens with: total 1, the whole audio's Kbytes and its length.
SplitWizardFields ActivateFields(const MPEGData& data);

// Method 1: the total limited to 1..999, then size ceil(W_kb / n) and its length.
// Method 2: the length limited below by a thousandth of the whole and by 5 seconds, above by
// the whole; then size Trunc(h * A / d / 1000) + 1 and total ceil(W_kb / size), d the
// hundredths of one frame (FrameDurationOf the record).
// Method 3: the size limited below by count and by 192.5 frames, above by W_kb; then its
// length and total ceil(W_kb / s).
// Each step writes its field and the next reads it back, so the texts are what the window
// shows. false when the field read first is not a number (or when there is no total to work
// out, for files under 1000 bytes of audio): the steps already done stay written.
bool ApplyTotal(const MPEGData& data, SplitWizardFields& fields);
bool ApplyLength(const MPEGData& data, SplitWizardFields& fields);
bool ApplySize(const MPEGData& data, SplitWizardFields& fields);

// SplitIntoSections steps 1 (after the apply step) to 5: the section length a in frames from
// the method's field (method 1: T div n; 2 and 3: the length field), limited to 190..T, and
// the marker positions 0, a, 2a, ..., T, at most Total + 1 of them (the last at T) and at most
// 1000 (the 1000th takes every further position). nullopt when a field is not a number.
std::optional<std::vector<std::int32_t>> SplitPositions(const MPEGData& data, int method,
                                                        const SplitWizardFields& fields);
// The method's apply step and then SplitPositions: what OK does with a freshly typed value.
std::optional<std::vector<std::int32_t>> SplitIntoSections(const MPEGData& data, int method,
                                                           SplitWizardFields& fields);

// The window's state: fields, marks, checked method, enabled states and the menu switches.
class SplitWizardModel
{
public:
    // The wizard-open flag: while it is set the GUI routes the editor's length and size
    // presets to ApplyLengthPreset/ApplySizePreset here. Close enables both preset menus.
    void Open() { m_open = true; }
    void Close();
    bool IsOpen() const { return m_open; }

    // Activate (each showing): marks cleared, total "1", method 1 checked (applying it when it
    // was not), size W_kb and its length.
    void Activate(const MPEGData& data);

    // Text typed into a field (its change event: the mark is set when the text differs).
    void TypeTotal(std::string_view text);
    void TypeLength(std::string_view text);
    void TypeSize(std::string_view text);

    // Checking radio button 1, 2 or 3: enables its field, sets its mark and applies it.
    void CheckMethod(const MPEGData& data, int method);
    // Enter in, or a click into, a field: acts only with its own mark set and its own method
    // checked; always clears the three marks.
    void ApplyTotalStep(const MPEGData& data);
    void ApplyLengthStep(const MPEGData& data);
    void ApplySizeStep(const MPEGData& data);
    // A preset from PopupMenu3 while the wizard is open: writes the field and applies it.
    void ApplyLengthPreset(const MPEGData& data, std::size_t index);
    void ApplySizePreset(const MPEGData& data, std::size_t index);

    // OK: the checked method's apply step, then the markers replace those of `editor`. Returns
    // false when a step failed (the markers then stay as they were); the window closes anyway.
    bool Ok(const MPEGData& data, EditorModel& editor);

    const SplitWizardFields& Fields() const { return m_fields; }
    int Method() const { return m_method; }
    // The field (and its unit label) of method m is enabled exactly when m is checked.
    bool FieldEnabled(int method) const { return m_method == method; }
    // AutoSectionLength1 / AutoSectionSize1 of PopupMenu3 as the radio buttons switch them.
    bool LengthPresetsEnabled() const { return m_lengthPresets; }
    bool SizePresetsEnabled() const { return m_sizePresets; }
    std::uint8_t TotalMark() const { return m_totalMark; }
    std::uint8_t LengthMark() const { return m_lengthMark; }
    std::uint8_t SizeMark() const { return m_sizeMark; }

private:
    void ClearMarks() { m_totalMark = m_lengthMark = m_sizeMark = 0; }

    SplitWizardFields m_fields;
    int m_method = 1;
    bool m_open = false;
    bool m_lengthPresets = true;
    bool m_sizePresets = true;
    std::uint8_t m_totalMark = 0, m_lengthMark = 0, m_sizeMark = 0;
};

} // namespace mevrada

#pragma once
// SplitTagPanel1: the ID3 tags of section and Batch Mode output: which of the source's tags are
// kept, the fields that replace theirs, and (export, Batch Mode) the exact-cuts choice.

#include "gui/wizard/wizard_page.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace mevrada {

class TSplitTagPage final : public TWizardPage
{
    Q_OBJECT
public:
    TSplitTagPage();

    void Activate(const SaveRequest& request) override;
    void Fill(SaveOptions& options) const override;

    QCheckBox* SplitTag_ver1;
    QLabel* SplitTag_Label1;
    std::array<QCheckBox*, 6> SplitTag_Check{}; // Title, Artist, Album, Year, Genre, Comment
    std::array<QLineEdit*, 5> SplitTag_Edit{};  // Title, Artist, Album, Year, Comment
    QComboBox* SplitTag_Genre;
    QCheckBox* SplitTag_ver2;
    QCheckBox* SplitTag_Exact;
    // Export: every section from the first marker to the last, a chapter each.
    QCheckBox* SplitTag_Chapters;
    QLabel* SplitTag_Note;

private:
    void SplitTag_ver1Click();
    // What the ticked fields go into, for the source the request names.
    void RefreshTagNote();
};

} // namespace mevrada

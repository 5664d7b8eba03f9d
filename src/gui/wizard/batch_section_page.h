#pragma once
// BatchSectionPanel1: the part of every file Batch Mode keeps (all of it, or from a start point
// for a length).

#include "gui/wizard/wizard_page.h"

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace mevrada {

struct BatchSectionLimits;

class TBatchSectionPage final : public TWizardPage
{
    Q_OBJECT
public:
    TBatchSectionPage();

    void Activate(const SaveRequest& request) override;
    // The limits ticked; nullopt when a ticked time is not a time.
    std::optional<BatchSectionLimits> Limits() const;

    QCheckBox* BatchSection_Check1;
    QCheckBox* BatchSection_Check2;
    QLineEdit* BatchSection_Start;
    QLabel* BatchSection_Label3;
    QCheckBox* BatchSection_Check3;
    QLineEdit* BatchSection_Length;
    QLabel* BatchSection_Label4;

private:
    void BatchSection_Check1Click();
};

} // namespace mevrada

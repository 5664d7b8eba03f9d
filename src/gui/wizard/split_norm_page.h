#pragma once
// SplitNormPanel1: the volume and fades of section and Batch Mode output.

#include "gui/wizard/wizard_page.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace mevrada {

class TSplitNormPage final : public TWizardPage
{
    Q_OBJECT
public:
    TSplitNormPage();

    void Activate(const SaveRequest& request) override;
    void Fill(SaveOptions& options) const override;

    QRadioButton* SplitNorm_Radio1;
    QRadioButton* SplitNorm_Radio2;
    QRadioButton* SplitNorm_Radio3;
    QSlider* SplitNorm_TrackNorm;
    QCheckBox* SplitNorm_CheckFadeIn;
    QLineEdit* SplitNorm_FadeInLength;
    QLabel* SplitNorm_Label3;
    QCheckBox* SplitNorm_CheckFadeOut;
    QLineEdit* SplitNorm_FadeOutLength;
    QLabel* SplitNorm_Label4;

private:
    void SplitNormRadioClick();

    std::array<QLabel*, 5> m_scaleLabels{};
};

} // namespace mevrada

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
    // Each output (Batch Mode: each file) measured and brought to -18 LUFS, the rest as
    // ReplayGain tags; a split's parts, or Batch Mode's files of a folder, as one album.
    QRadioButton* SplitNorm_Radio4;
    QCheckBox* SplitNorm_AlbumPerFolder;
    QCheckBox* SplitNorm_Album;
    QSlider* SplitNorm_TrackNorm;
    QCheckBox* SplitNorm_CheckFadeIn;
    QLineEdit* SplitNorm_FadeInLength;
    QLabel* SplitNorm_Label3;
    QCheckBox* SplitNorm_CheckFadeOut;
    QLineEdit* SplitNorm_FadeOutLength;
    QLabel* SplitNorm_Label4;

private:
    void SplitNormRadioClick();
    bool BatchMode() const;

    std::array<QLabel*, 5> m_scaleLabels{};
};

} // namespace mevrada

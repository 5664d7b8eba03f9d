#pragma once
// JoinNormPanel1: the volume of a join and its fades, on the whole file or on every file.

#include "gui/wizard/wizard_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace mevrada {

class TJoinNormPage final : public TWizardPage
{
    Q_OBJECT
public:
    TJoinNormPage();

    void Activate(const SaveRequest& request) override;
    void Fill(SaveOptions& options) const override;

    QRadioButton* JoinNorm_NormRadio1;
    QRadioButton* JoinNorm_NormRadio2;
    // The joined file's loudness brought to -18 LUFS once written (album values when asked).
    QRadioButton* JoinNorm_NormRadio3;
    QCheckBox* JoinNorm_Album;
    QRadioButton* JoinNorm_FadeRadio1;
    QRadioButton* JoinNorm_FadeRadio2;
    QCheckBox* JoinNorm_FadeInCheck;
    QLineEdit* JoinNorm_FadeInLength;
    QLabel* JoinNorm_Label3;
    QCheckBox* JoinNorm_FadeOutCheck;
    QLineEdit* JoinNorm_FadeOutLength;
    QLabel* JoinNorm_Label4;
};

} // namespace mevrada

#pragma once
// JoinTagPanel1: the ID3 tag of a joined file, typed or taken from one of the files joined.

#include "gui/wizard/wizard_page.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace mevrada {

class TJoinTagPage final : public TWizardPage
{
    Q_OBJECT
public:
    TJoinTagPage();

    void Activate(const SaveRequest& request) override;
    void Fill(SaveOptions& options) const override;

    QCheckBox* JoinTag_Add;
    QLabel* JoinTag_Label1;
    QComboBox* JoinTag_Use;
    QLabel* JoinTag_Label2;
    std::array<QLabel*, 6> JoinTag_ID3Label{};
    std::array<QLineEdit*, 5> JoinTag_Edit{};
    QComboBox* JoinTag_Genre;
    QCheckBox* JoinTag_Chapters; // an ID3 v2 chapter per file
    QLabel* JoinTag_Note;        // texts longer than the ID3 v1 tag holds

private:
    void RefreshNote();
    void JoinTag_AddClick();
    void JoinTag_UseChange(int index);
};

} // namespace mevrada

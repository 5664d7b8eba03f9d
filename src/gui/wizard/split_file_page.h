#pragma once
// SplitFilePanel1: the sections a split creates and the names of its files (two texts around
// the number, or a template), the parts' titles, and the exact-cuts choice.

#include "gui/wizard/wizard_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace mevrada {

class TSplitTagPage;

class TSplitFilePage final : public TWizardPage
{
    Q_OBJECT
public:
    // The example name takes the texts typed on `tags` (a template's {title} and {artist}).
    explicit TSplitFilePage(const TSplitTagPage& tags);

    void Activate(const SaveRequest& request) override;
    void Entered() override { RefreshExample(); }
    void Fill(SaveOptions& options) const override;

    QComboBox* SplitFile_Sections;
    QLineEdit* SplitFile_PreText;
    QLineEdit* SplitFile_PostText;
    QCheckBox* SplitFile_Zeros;
    QCheckBox* SplitFile_Exact;
    QLabel* SplitFile_Example;
    // Names from a template instead of the two texts, and the parts' titles, one a line
    // (proposed "Track n"; used once the user changes them).
    QLineEdit* SplitFile_Template;
    QPlainTextEdit* SplitFile_Titles;

private:
    void RefreshExample();
    // "Track 1" .. "Track n" for the sections the split writes, unless the user changed them.
    void ProposeTitles();
    // The number of sections the split writes.
    int ChosenSections() const;

    const TSplitTagPage& m_tags;
    QString m_proposedTitles;
};

} // namespace mevrada

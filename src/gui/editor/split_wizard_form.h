#pragma once
// The split wizard's window: three methods of dividing the open file evenly, each with its
// field, OK, Cancel and Help. A view over SplitWizardModel; the main window opens it, routes the
// editor's presets into it while it is open and refreshes the editor after OK.

#include "editor/editor_state.h"
#include "editor/split_wizard.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace mevrada {

class TSplitWizardForm : public QDialog
{
    Q_OBJECT
public:
    // `state` (the open file and its editor) must outlive the window.
    TSplitWizardForm(EditorState& state, QWidget* parent);

    const SplitWizardModel& Model() const { return m_model; }
    // The wizard-open flag: set while the window is shown by Open.
    bool IsOpen() const { return m_model.IsOpen(); }

    // Sets the wizard-open flag and shows the window modally over its parent; on OK the
    // markers of the open file are replaced. The flag is cleared whichever button closed it.
    // Returns QDialog::Accepted or QDialog::Rejected.
    int Open();

    // A length or size preset of the editor's menus while the wizard is open.
    void ApplyLengthPreset(std::size_t index);
    void ApplySizePreset(std::size_t index);

    void accept() override;

signals:
    // The length or size field's menu, at a global point.
    void MenuRequested(const QPoint& global);
    void HelpRequested();
    // The radio buttons switched which of the editor's preset menus apply.
    void PresetsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs `change` on the model and brings the controls into line with it.
    template <typename Change> void Act(Change change);
    void Refresh();

    EditorState& m_state;
    SplitWizardModel m_model;
    bool m_lengthPresets = true;
    bool m_sizePresets = true;

    QRadioButton* SplitRadio1;
    QRadioButton* SplitRadio2;
    QRadioButton* SplitRadio3;
    QLineEdit* SplitSectionTotal;
    QLineEdit* SplitSectionLength;
    QLineEdit* SplitSectionSize;
    QLabel* Gui_Label2;
    QLabel* Gui_Label3;
    QLabel* Gui_Label4;
    QPushButton* Split_Okay;
    QPushButton* Split_Cancel;
    QPushButton* Split_Help;
};

} // namespace mevrada

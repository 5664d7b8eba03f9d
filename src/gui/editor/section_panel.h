#pragma once
// "Section Information": the number of sections, the section list and the selected section's
// length and size. A view over the editor model, as MarkerPanel is.

#include "editor/editor_model.h"
#include "gui/widgets.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace mevrada {

class SectionPanel : public CollapsiblePanel
{
    Q_OBJECT
public:
    SectionPanel(EditorModel& model, int expandedHeight, QWidget* parent);

    void Refresh();
    void ApplyControls(const EditorControls& controls);

signals:
    void Edited();
    // The length or size field's menu, at a global point.
    void MenuRequested(const QPoint& global);

private:
    EditorModel& m_model;
    QLabel* SectionTotal;
    QComboBox* SectionSelectSection;
    QLineEdit* SectionLengthEdit;
    QLineEdit* SectionSizeEdit;
};

} // namespace mevrada

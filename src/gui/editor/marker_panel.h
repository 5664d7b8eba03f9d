#pragma once
// "Range Marker Information": the marker list, the selected marker's position, Add and Delete
// and the two previews. A view over the editor model: each event calls one model operation and
// reports Edited; Refresh shows the model's texts again.

#include "editor/editor_model.h"
#include "gui/widgets.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace mevrada {

class MarkerPanel : public CollapsiblePanel
{
    Q_OBJECT
public:
    MarkerPanel(EditorModel& model, int expandedHeight, QWidget* parent);

    // The combo box items and the position text from the model, without change events.
    void Refresh();
    void ApplyControls(const EditorControls& controls);
    // The two preview buttons, switched off while a preview plays.
    void SetPreviewsEnabled(bool enabled);
    // Shows a short note (why a preview did not play) beside the preview buttons for a while.
    void ShowPreviewNote(const QString& text);

signals:
    // A model operation ran: the owner brings the display and the other controls into line.
    void Edited();
    void PlayBeforeClicked();
    void PlayAfterClicked();

private:
    EditorModel& m_model;
    QComboBox* RangeSelectMarker;
    QLineEdit* RangePos;
    QPushButton* Range_Add;
    QPushButton* Range_Del;
    QToolButton* Range_Before;
    QToolButton* Range_After;
};

} // namespace mevrada

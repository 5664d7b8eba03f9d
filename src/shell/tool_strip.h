#pragma once
// The strip of five tool buttons across the top of the main window.

#include "gui/widgets.h"

#include <array>

class QToolButton;

namespace mevrada {

class ToolStrip : public GradientPanel
{
    Q_OBJECT
public:
    explicit ToolStrip(QWidget* parent);
    // Marks the button of the tool shown (property "current"), the others unmarked: the strip
    // always tells which tool is shown, whatever the pointer hovers. The buttons still do not
    // stay pressed.
    void ShowCurrent(int tool);

signals:
    // A button was clicked: 0 Visual Editor, 1 MP3 Joiner, 2 MP3 -> WAV, 3 MP3 Catalog,
    // 4 Batch Mode.
    void ToolChosen(int tool);

private:
    std::array<QToolButton*, 5> m_buttons{}; // Tool1 .. Tool5
};

} // namespace mevrada

/*
 * Builds a row of five tool buttons and marks one of them as current. A button's position is its
 * tool number, both in the signal a click emits and in ShowCurrent. A click does not mark the
 * button itself; the mark changes when ShowCurrent is called, which ToolModes does on a refresh.
 */
#include "shell/tool_strip.h"

#include "gui/art.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVariant>

namespace mevrada {

ToolStrip::ToolStrip(QWidget* parent)
    : GradientPanel(Colours::StripBegin, Colours::StripEnd, Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("ToolPanel1"));
    // The transparent border reserves the pixel that the hover and current borders use, so the
    // content does not shift. The current rule comes last and therefore wins over hover, which has
    // equal weight.
    setStyleSheet(QStringLiteral(
        "QToolButton { color: white; border: 1px solid transparent; border-radius: 5px;"
        " padding: 2px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 38);"
        " border-color: rgba(255, 255, 255, 70); }"
        "QToolButton:pressed { background: rgba(0, 0, 0, 40); }"
        "QToolButton[current=\"true\"] { background: rgba(255, 255, 255, 64);"
        " border-color: white; }"));

    // The order of the rows sets the tool numbers, and m_buttons needs room for each row.
    static const struct
    {
        const char* name;
        const char* caption;
        const char* hint;
        Picture picture;
    } tools[] = {
        {"Tool1", "Visual Editor", "Visual Editor", Picture::VisualEditor},
        {"Tool2", "MP3 Joiner", "MP3 Joiner", Picture::Joiner},
        {"Tool3", "MP3 ->WAV", "MP3 -> WAV", Picture::ToWav},
        {"Tool4", "MP3 Catalog", "MP3 Catalog", Picture::Catalog},
        {"Tool5", "Batch Mode", "Batch Mode", Picture::Batch},
    };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);
    for (std::size_t i = 0; i < std::size(tools); ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(tools[i].name));
        button->setText(tr(tools[i].caption));
        button->setToolTip(tr(tools[i].hint));
        button->setIcon(PictureIcon(tools[i].picture));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        // Clicking a tool leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(84);
        // Captured by value, since the click comes long after the loop has ended.
        const int tool = static_cast<int>(i);
        connect(button, &QToolButton::clicked, this, [this, tool] { emit ToolChosen(tool); });
        m_buttons[i] = button;
        row->addWidget(button);
    }
    // Takes up the spare width, keeping the buttons together at the start of the row.
    row->addStretch();
}

void ToolStrip::ShowCurrent(int tool)
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        QToolButton* button = m_buttons[i];
        const bool current = static_cast<int>(i) == tool;
        // A property never set reads as false. Going from tool 0 to tool 2 restyles just those two
        // buttons; a number outside the row leaves none marked.
        if (button->property("current").toBool() == current)
            continue;
        button->setProperty("current", current);
        // The style sheet reads the property when the button is polished again.
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->update();
    }
}

} // namespace mevrada

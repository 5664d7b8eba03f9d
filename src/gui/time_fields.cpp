#include "gui/time_fields.h"

#include "editor/positions.h"
#include "gui/guard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

namespace mevrada {

namespace {

// The room a line edit keeps at each side of its text, with the cursor.
constexpr int LineEditTextMargin = 3;

class FieldFilter : public QObject
{
public:
    FieldFilter(QLineEdit* field, std::function<void()> apply)
        : QObject(field), m_apply(std::move(apply))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Guarded(m_apply);
                return true;
            }
            // Esc belongs to the window (a dialog's Cancel), Tab to the focus chain.
            if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab ||
                key->key() == Qt::Key_Backtab)
                return false;
            const QString text = key->text();
            // Keys without text (arrows, Home, End) move the cursor; a shortcut with Ctrl passes.
            if (text.isEmpty() || (key->modifiers() & Qt::ControlModifier) != 0)
                return false;
            return text.size() != 1 || !PassesKeyFilter(text.at(0).unicode());
        }
        if (event->type() == QEvent::MouseButtonPress) {
            // The press places the cursor first; then what was typed is applied.
            static_cast<QLineEdit*>(watched)->event(event);
            Guarded(m_apply);
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_apply;
};

// Pasted or dropped text (Ctrl+V, the context menu, the middle button) reaches a field without
// key events: the characters the key filter would have refused are taken out of it here. A
// masked field keeps to its mask by itself.
class PasteFilter : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        QString kept;
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (!c.isPrint() || !PassesKeyFilter(c.unicode()))
                continue;
            kept += c;
            if (i < pos)
                ++keptBeforeCursor;
        }
        input = kept;
        pos = keptBeforeCursor;
        return Acceptable;
    }
};

} // namespace

QLineEdit* NewTimeField(QWidget* parent, const char* name, const QString& hint)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setInputMask(QStringLiteral("99:99:99:99;0"));
    field->setToolTip(hint);
    // Never narrower than its eleven characters in the current font, so no digit is cut off.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QMargins margins = field->textMargins() + field->contentsMargins();
    const QSize text(field->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:00")) +
                         margins.left() + margins.right() + 2 * LineEditTextMargin,
                     field->fontMetrics().height());
    field->setMinimumWidth(
        field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, field).width());
    return field;
}

void FilterAndApply(QLineEdit* field, std::function<void()> apply)
{
    field->installEventFilter(new FieldFilter(field, std::move(apply)));
    if (field->inputMask().isEmpty())
        field->setValidator(new PasteFilter(field));
}

} // namespace mevrada

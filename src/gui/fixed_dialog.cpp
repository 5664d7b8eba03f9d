/*
 * Two event filters change how a dialog and a button react, without subclassing either. Each is
 * created as a child of the object it watches, so it lives as long as that object and needs no
 * clean-up.
 */
#include "gui/fixed_dialog.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

namespace mevrada {

namespace {

class NormalState : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            auto* dialog = static_cast<QDialog*>(watched);
            if ((dialog->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) != 0) {
                // After the change has been handled; the window manager has its answer then.
                QTimer::singleShot(0, dialog, [dialog] {
                    dialog->setWindowState(dialog->windowState() &
                                           ~(Qt::WindowMinimized | Qt::WindowMaximized));
                });
            }
        }
        // The dialog still has to handle the change itself, so nothing is swallowed here.
        return false;
    }
};

class EnterClick : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the keypad carries KeypadModifier, which is masked out; with Ctrl, Shift or Alt
        // held the key is left alone.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = static_cast<QAbstractButton*>(watched);
        if (!button->isEnabled())
            return false;
        button->click();
        // Swallowed, or the dialog could press its default button for the same key.
        return true;
    }
};

} // namespace

void KeepNormal(QDialog* dialog)
{
    dialog->installEventFilter(new NormalState(dialog));
}

void EnterClicks(QAbstractButton* button)
{
    button->installEventFilter(new EnterClick(button));
}

} // namespace mevrada

#pragma once
#include <QDialog>

class QPlainTextEdit;

namespace mevrada {

class ClickableLabel;
class DialogProvider;

// The error report: the message of an unexpected failure and the address to send it to. Its one
// button, OK, is pressed by Enter and by Escape; closing with OK ends the program.
class TErrorForm : public QDialog
{
    Q_OBJECT
public:
    TErrorForm(DialogProvider& dialogs, QWidget* parent);

    QPlainTextEdit* ErrorText;
    ClickableLabel* LblEmail;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LblEmailClick();

    DialogProvider& m_dialogs;
};

} // namespace mevrada

#pragma once
#include <QDialog>

namespace mevrada {

class ClickableLabel;
class DialogProvider;

// The about box: program name and version and a link to the web site.
class TAboutMeForm : public QDialog
{
    Q_OBJECT
public:
    TAboutMeForm(DialogProvider& dialogs, QWidget* parent);

    ClickableLabel* LblWeb;

private:
    void LblWebClick();

    DialogProvider& m_dialogs;
};

} // namespace mevrada

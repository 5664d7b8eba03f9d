#pragma once
// The save wizard's header band: the page's title and subtitle on white, and its picture.

#include <QWidget>

#include <vector>

class QLabel;

namespace mevrada {

struct PageHeader;
struct RunEnd;

class TWizardHeader final : public QWidget
{
    Q_OBJECT
public:
    explicit TWizardHeader(QWidget* parent);

    void Show(const PageHeader& header);
    // While a run goes on (paused or not), and once it has ended.
    void ShowRun(bool paused);
    void ShowEnd(const RunEnd& end);
    // As wide as the longest of `headers`' texts, so the window keeps one size on every page.
    void FitTexts(const std::vector<PageHeader>& headers);

    QLabel* Wizard_Label1;
    QLabel* Wizard_Label2;
    QLabel* Wizard_Image;
};

} // namespace mevrada

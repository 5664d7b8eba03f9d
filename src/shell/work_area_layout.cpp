#include "shell/work_area_layout.h"

#include "gui/tools/info_panel.h"
#include "gui/widgets.h"
#include "gui/work_area.h"

#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <initializer_list>

namespace mevrada {

namespace {

// The gaps of the designed layout: between the tool strip and the panels, between the upper and
// the lower panel, between the two lower panels of the Visual Editor, between the panels and
// the information panel, and below the information panel's last section.
constexpr int StripGap = WorkArea::UpperTop - WorkArea::StripHeight;
constexpr int RowGap = WorkArea::LowerTop - WorkArea::UpperTop - WorkArea::UpperHeight;
constexpr int PairWidth = 242;
constexpr int PairGap = WorkArea::Width - 2 * PairWidth;
constexpr int InfoGap =
    WorkArea::ClientWidth - WorkArea::Left - WorkArea::Width - WorkArea::InfoWidth;
// Both sections of the information panel are designed as tall as the upper panel, and BottomGap is
// measured from the end of the second one.
constexpr int SectionHeight = WorkArea::UpperHeight;
constexpr int BottomGap = WorkArea::ClientHeight - WorkArea::LowerTop - SectionHeight;

// Looks at direct children only, so a widget of the same name deeper inside a panel is not taken.
// Gives nullptr when there is none.
CollapsiblePanel* Panel(QWidget* workArea, const char* name)
{
    return workArea->findChild<CollapsiblePanel*>(QString::fromLatin1(name),
                                                  Qt::FindDirectChildrenOnly);
}

// The panels found by name (those of tools that were not built are left out).
std::vector<CollapsiblePanel*> Panels(QWidget* workArea, std::initializer_list<const char*> names)
{
    std::vector<CollapsiblePanel*> panels;
    for (const char* name : names) {
        if (CollapsiblePanel* panel = Panel(workArea, name))
            panels.push_back(panel);
    }
    return panels;
}

// Width and height are maximised separately: panels needing 300x100 and 200x150 give 300x150. An
// empty list gives 0x0, so the designed size wins.
QSize Needed(const std::vector<CollapsiblePanel*>& panels)
{
    QSize needed(0, 0);
    for (const CollapsiblePanel* panel : panels)
        needed = needed.expandedTo(panel->ContentsMinimum());
    return needed;
}

} // namespace

void FitWorkArea(QWidget* workArea, QSize room)
{
    const auto upper = Panels(workArea, {"VisualPanel1", "JoinListPanel1", "WavListPanel1",
                                         "CatalogPanel1", "BatchPanel1"});
    const auto lower = Panels(workArea, {"JoinPanel1", "WavPanel1"});
    const auto pair = Panels(workArea, {"RangePanel1", "SectionPanel1"});
    auto* strip =
        workArea->findChild<QWidget*>(QStringLiteral("ToolPanel1"), Qt::FindDirectChildrenOnly);
    auto* info = workArea->findChild<InfoPanel*>(QString(), Qt::FindDirectChildrenOnly);

    const QSize pairNeeded = Needed(pair);
    const QSize mpegNeeded = info != nullptr ? info->SectionMinimum(true) : QSize(0, 0);
    const QSize tagNeeded = info != nullptr ? info->SectionMinimum(false) : QSize(0, 0);
    const QSize stripNeeded =
        strip != nullptr && strip->layout() != nullptr ? strip->layout()->minimumSize() : QSize();

    const int infoWidth = std::max({WorkArea::InfoWidth, mpegNeeded.width(), tagNeeded.width()});
    int width = std::max({WorkArea::Width, Needed(upper).width(), Needed(lower).width(),
                          2 * std::max(PairWidth, pairNeeded.width()) + PairGap});
    // The tool strip's buttons take the whole width of the window when they need more.
    width = std::max(width, stripNeeded.width() - WorkArea::Left - InfoGap - infoWidth);
    const int pairWidth = (width - PairGap) / 2;
    const int clientWidth = WorkArea::Left + width + InfoGap + infoWidth;

    const int stripHeight = std::max(WorkArea::StripHeight, stripNeeded.height());
    const int upperTop = stripHeight + StripGap;
    const int upperHeight =
        std::max({WorkArea::UpperHeight, Needed(upper).height(), mpegNeeded.height()});
    const int lowerTop = upperTop + upperHeight + RowGap;
    const int lowerHeight =
        std::max({WorkArea::LowerHeight, Needed(lower).height(), pairNeeded.height()});
    const int tagHeight = std::max(SectionHeight, tagNeeded.height());
    const int designedHeight = lowerTop + std::max(lowerHeight, tagHeight) + BottomGap;
    // What the window gives beyond the design goes to the upper panels that show a file's
    // contents: the display and the two lists.
    const int extraWidth = room.isValid() ? std::max(0, room.width() - clientWidth) : 0;
    const int extraHeight = room.isValid() ? std::max(0, room.height() - designedHeight) : 0;
    const int grownWidth = width + extraWidth;
    const int grownHeight = upperHeight + extraHeight;
    const auto grows = [](const CollapsiblePanel* panel) {
        const QString name = panel->objectName();
        return name == QLatin1String("VisualPanel1") || name == QLatin1String("JoinListPanel1") ||
               name == QLatin1String("WavListPanel1");
    };
    const int grownLowerTop = lowerTop + extraHeight;

    const int grownClientWidth = clientWidth + extraWidth;
    const int clientHeight = designedHeight + extraHeight;
    if (strip != nullptr)
        strip->setGeometry(0, 0, grownClientWidth, stripHeight);
    // A collapsed upper panel keeps its header's height; the panels below stand under it.
    int collapsedShift = 0;
    for (CollapsiblePanel* panel : upper) {
        const bool grown = grows(panel);
        const int h = grown ? grownHeight : upperHeight;
        if (panel->IsCollapsed()) {
            panel->setGeometry(WorkArea::Left, upperTop, grown ? grownWidth : width,
                               CollapsiblePanel::HeaderHeight);
            panel->SetExpandedHeight(h); // expanded again, it fills the room it has now
            if (panel->isVisible())
                collapsedShift = h - CollapsiblePanel::HeaderHeight;
        } else {
            panel->setGeometry(WorkArea::Left, upperTop, grown ? grownWidth : width, h);
        }
    }
    // The panels a collapsed one moved up stay where it put them.
    for (CollapsiblePanel* panel : lower)
        panel->setGeometry(WorkArea::Left, grownLowerTop - collapsedShift, width,
                           panel->IsCollapsed() ? CollapsiblePanel::HeaderHeight : lowerHeight);
    for (std::size_t i = 0; i < pair.size(); ++i) {
        pair[i]->setGeometry(WorkArea::Left + static_cast<int>(i) * (width - pairWidth),
                             grownLowerTop - collapsedShift, pairWidth,
                             pair[i]->IsCollapsed() ? CollapsiblePanel::HeaderHeight : lowerHeight);
    }
    if (info != nullptr) {
        info->setGeometry(grownClientWidth - infoWidth, stripHeight, infoWidth,
                          clientHeight - stripHeight);
        info->PlaceSections(upperTop - stripHeight, grownLowerTop - stripHeight, upperHeight,
                            tagHeight);
    }
    workArea->setFixedSize(grownClientWidth, clientHeight);
}

QScrollArea* ScrollingWorkArea(QMainWindow& window, QWidget* workArea)
{
    auto* scroller = new QScrollArea(&window);
    scroller->setObjectName(QStringLiteral("WorkAreaScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The work area keeps the fixed size from FitWorkArea, and the scroller scrolls over it
    // instead of squeezing it.
    scroller->setWidgetResizable(false);
    scroller->setWidget(workArea);
    window.setCentralWidget(scroller);
    return scroller;
}

namespace {

class FillViewport : public QObject
{
public:
    FillViewport(QScrollArea& scroller, QWidget* workArea)
        : QObject(&scroller), m_scroller(scroller), m_workArea(workArea)
    {
        scroller.viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && !m_busy) {
            m_busy = true;
            FitWorkArea(m_workArea, m_scroller.viewport()->size());
            m_busy = false;
        }
        return false;
    }

private:
    QScrollArea& m_scroller;
    QWidget* m_workArea;
    bool m_busy = false;
};

} // namespace

void KeepWorkAreaFilling(QScrollArea& scroller, QWidget* workArea)
{
    new FillViewport(scroller, workArea);
}

void FitWindowToScreen(QMainWindow& window, QScrollArea& scroller, const QWidget& workArea)
{
    // The window's frame (title bar, borders) is not known before it is shown: allow for a
    // common one, so that the frame too stays on the screen.
    constexpr int FrameAllowance = 40;
    const QScreen* shown = window.screen();
    const QSize room = shown != nullptr
                           ? shown->availableGeometry().size() - QSize(8, FrameAllowance)
                           : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int menu = window.menuBar()->sizeHint().height();
    const QSize full = workArea.size();
    const QSize fits(std::min(full.width(), room.width()),
                     std::min(full.height(), std::max(room.height() - menu, 1)));
    // The designed size is the least the window takes (the scroll bars show the rest on a
    // smaller screen); it grows from there.
    scroller.setMinimumSize(fits);
    scroller.resize(fits);
    window.adjustSize();
}

} // namespace mevrada

// The main window and the split wizard at common desktop font sizes: every text is shown whole,
// nothing is cut by the panel around it and no two controls overlap.

#include "gui/editor/split_wizard_form.h"
#include "gui/widgets.h"
#include "gui/work_area.h"
#include "shell_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include <sstream>

namespace mevrada::test {
namespace {

// The gap between a panel and the one below it.
constexpr int DesignedRowGap = 13;

std::string Name(const QWidget* widget)
{
    std::ostringstream name;
    name << widget->metaObject()->className() << ' ' << widget->objectName().toStdString();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        name << " \"" << label->text().toStdString() << '"';
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        name << " \"" << button->text().toStdString() << '"';
    return name.str();
}

// The part of `widget` (in its own coordinates) that its parents up to the window leave visible.
// The work area counts as whole: on a screen smaller than the window it scrolls, which is not
// clipping.
QRect Unclipped(const QWidget* widget)
{
    QRect visible = widget->rect();
    QPoint offset(0, 0);
    for (const QWidget* child = widget;
         !child->isWindow() && child->objectName() != QLatin1String("WorkArea");
         child = child->parentWidget()) {
        offset += child->pos();
        visible &= child->parentWidget()->rect().translated(-offset);
    }
    return visible;
}

// The width a control needs for its text in its font.
int TextWidth(const QWidget* widget)
{
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        // Fields are checked with the longest text they show: the time fields' eleven characters.
        return field->inputMask().isEmpty()
                   ? 0
                   : field->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:00")) + 4;
    }
    return widget->sizeHint().width();
}

// Checks every label, button and field of `window` that is shown (or would be shown with the
// window): its text fits its size, its parents do not cut it, and the controls of one layout do
// not overlap.
void ExpectNothingClipped(const QWidget& window, const std::string& where)
{
    std::vector<const QWidget*> controls;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        // Buttons that show only a picture keep their designed size.
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        const bool text = qobject_cast<const QLabel*>(widget) != nullptr ||
                          (button != nullptr && !button->text().isEmpty());
        const bool field = qobject_cast<const QLineEdit*>(widget) != nullptr &&
                           qobject_cast<const QComboBox*>(widget->parentWidget()) == nullptr;
        // The controls inside composite widgets (list headers, combo boxes) are theirs to fit.
        if (!(text || field || qobject_cast<const QComboBox*>(widget) != nullptr))
            continue;
        if (qobject_cast<const QAbstractScrollArea*>(widget->parentWidget()->parentWidget()))
            continue;
        controls.push_back(widget);
        const std::string name = where + ": " + Name(widget);
        EXPECT_GE(widget->width(), TextWidth(widget)) << name;
        // A field needs its text line and a frame of at least two pixels above and below.
        const int height =
            text ? widget->minimumSizeHint().height() : widget->fontMetrics().height() + 4;
        EXPECT_GE(widget->height(), height) << name;
        EXPECT_EQ(Unclipped(widget), widget->rect()) << name;
    }
    for (const QWidget* a : controls) {
        for (const QWidget* b : controls) {
            if (a < b && a->parentWidget() == b->parentWidget() &&
                a->parentWidget()->layout() != nullptr &&
                a->parentWidget()->layout()->indexOf(const_cast<QWidget*>(a)) >= 0) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << where << ": " << Name(a) << " overlaps " << Name(b);
            }
        }
    }
}

class FontSizesTest : public ShellTest
{
public:
    void SetUp() override { m_original = QApplication::font(); }
    void TearDown() override
    {
        ShellTest::TearDown();
        QApplication::setFont(m_original);
    }

protected:
    QFont m_original;
};

TEST_F(FontSizesTest, EveryTextIsShownWholeAtCommonSizes)
{
    for (const double points : {9.0, 11.0, 13.0, 18.0}) {
        QFont font = m_original;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        const std::string size = std::to_string(static_cast<int>(points)) + " pt";
        TMevradaForm& form = Start();
        form.OpenInEditor(Bytes(Mpeg1File("song.mp3", 400)));
        ASSERT_TRUE(State.Editor.FileOpen()) << size;
        for (std::uint8_t tool = VisualEditorTool; tool <= BatchTool; ++tool) {
            form.SelectTool(tool);
            ExpectNothingClipped(form, size + ", tool " + std::to_string(tool));
            for (const CollapsiblePanel* panel : form.findChildren<CollapsiblePanel*>()) {
                if (!panel->isVisible())
                    continue;
                const QFontMetrics title(panel->TitleFont());
                EXPECT_LE(title.horizontalAdvance(panel->Title()), panel->TitleRect().width())
                    << size << ' ' << panel->objectName().toStdString();
                EXPECT_LE(title.height(), panel->TitleRect().height())
                    << size << ' ' << panel->objectName().toStdString();
            }
        }
        form.SelectTool(VisualEditorTool);
        auto* wizard = Child<TSplitWizardForm>(form, "SplitWizardForm");
        bool ran = false;
        QTimer::singleShot(0, wizard, [&] {
            ran = true;
            ExpectNothingClipped(*wizard, size + ", split wizard");
            wizard->reject();
        });
        Child<QAction>(form, "S1")->trigger();
        EXPECT_TRUE(ran) << size;
        Finish();
    }
}

TEST_F(FontSizesTest, AWindowLargerThanTheScreenShrinksToItAndItsWorkAreaScrolls)
{
    for (const double points : {m_original.pointSizeF(), 18.0}) {
        QFont font = m_original;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        TMevradaForm& form = Start();
        const QRect screen = form.screen()->availableGeometry();
        const auto* work = Child<QWidget>(form, "WorkArea");
        const auto* scroller = Child<QScrollArea>(form, "WorkAreaScroller");
        const bool larger =
            work->width() > screen.width() - 8 || work->height() > screen.height() - 40;
        // Qt's offscreen screen is 800 x 600: at 18 pt the window needs more than that.
        if (points == 18.0) {
            EXPECT_TRUE(larger) << screen.width() << " x " << screen.height();
        }
        EXPECT_LE(form.width(), screen.width()) << points;
        EXPECT_LE(form.height(), screen.height()) << points;
        if (larger) {
            EXPECT_LT(scroller->width() * scroller->height(), work->width() * work->height());
        } else {
            // A window that fits shows its whole work area, exactly as designed.
            EXPECT_EQ(scroller->size(), work->size()) << points;
        }
        Finish();
    }
}

TEST_F(FontSizesTest, TheDesignedSizesStayTheSmallest)
{
    // At the default font every panel keeps its designed place and size, the display its
    // designed 461 x 131; at a larger font the display takes the room its grown panel gives.
    for (const double points : {m_original.pointSizeF(), 18.0}) {
        QFont font = m_original;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        TMevradaForm& form = Start();
        const auto* work = Child<QWidget>(form, "WorkArea");
        const auto* range = Child<QWidget>(form, "RangePanel1");
        const auto* info = Child<QWidget>(form, "InfoPanel1");
        const auto* display = Child<QWidget>(form, "MP3Panel");
        const auto* visual = Child<QWidget>(form, "VisualPanel1");
        // The display's panel keeps its margins in the panel: 14 left, 15 right.
        EXPECT_EQ(display->width(), visual->width() - 2 - 14 - 15) << points;
        if (points == m_original.pointSizeF()) {
            EXPECT_EQ(display->size(), QSize(461, 131));
            EXPECT_EQ(work->size(), QSize(780, 453));
            EXPECT_EQ(range->geometry(), QRect(12, 261, 242, 155));
            EXPECT_EQ(info->geometry(), QRect(516, 56, 264, 397));
        } else {
            EXPECT_GT(work->width(), 780);
            EXPECT_GT(work->height(), 453);
            EXPECT_GT(range->width(), 242);
            EXPECT_GT(info->width(), 264);
        }
        Finish();
    }
}

TEST_F(FontSizesTest, CollapsingMovesThePanelsBelowByTheGrownHeight)
{
    QFont font = m_original;
    font.setPointSizeF(18);
    QApplication::setFont(font);
    TMevradaForm& form = Start();
    const struct
    {
        std::uint8_t tool;
        const char* upper;
        const char* up;
        const char* down;
        const char* below;
    } cases[] = {
        {VisualEditorTool, "VisualPanel1", "Visual_Up", "Visual_Down", "RangePanel1"},
        {VisualEditorTool, "VisualPanel1", "Visual_Up", "Visual_Down", "SectionPanel1"},
        {JoinerTool, "JoinListPanel1", "JoinList_Up", "JoinList_Down", "JoinPanel1"},
        {VisualEditorTool, "MPEGPanel1", "MPEG_Up", "MPEG_Down", "ID3Panel1"},
    };
    for (const auto& c : cases) {
        form.SelectTool(c.tool);
        auto* upper = Child<CollapsiblePanel>(form, c.upper);
        auto* below = Child<QWidget>(form, c.below);
        const int expanded = upper->height();
        const int top = below->y();
        EXPECT_GT(expanded, WorkArea::UpperHeight) << c.upper;
        // Below the grown panel, with the designed gap.
        EXPECT_EQ(top - upper->geometry().bottom() - 1, DesignedRowGap) << c.below;
        Child<QToolButton>(form, c.up)->click();
        EXPECT_EQ(below->y(), top - (expanded - CollapsiblePanel::HeaderHeight)) << c.below;
        Child<QToolButton>(form, c.down)->click();
        EXPECT_EQ(below->y(), top) << c.below;
        EXPECT_EQ(upper->height(), expanded) << c.upper;
    }
    Finish();
}

} // namespace
} // namespace mevrada::test

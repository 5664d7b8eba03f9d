/*
 * Draws and lays out the window's custom widgets by hand, with sizes that follow the current font.
 * The collapsible panel is driven by its two buttons: a click swaps them, changes the state flag,
 * resizes the panel and then announces the change, while its resize handler records the height to
 * return to. The file list recomputes its column widths when its size, font or style changes, but
 * callers must ask for it after changing rows. The remaining pieces are a gradient background, a
 * link label, a value label and a white heading band.
 */
#include "gui/widgets.h"

#include "gui/art.h"

#include <QHeaderView>
#include <QLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace mevrada {

GradientPanel::GradientPanel(QColor beginColor, QColor endColor, Qt::Orientation direction,
                             QWidget* parent)
    : QWidget(parent), m_beginColor(beginColor), m_endColor(endColor), m_direction(direction)
{
}

void GradientPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The end point lies on one axis only, so the colour changes along that axis and always spans
    // the panel's current size.
    QLinearGradient gradient(0, 0, m_direction == Qt::Horizontal ? width() : 0,
                             m_direction == Qt::Vertical ? height() : 0);
    gradient.setColorAt(0, m_beginColor);
    gradient.setColorAt(1, m_endColor);
    p.fillRect(rect(), gradient);
}

// The panel starts expanded but is not resized here, so the caller has to place it. The first
// resize while expanded replaces expandedHeight with the actual height.
CollapsiblePanel::CollapsiblePanel(const QString& objectName, const QString& title, Picture picture,
                                   const QString& upName, const QString& downName,
                                   int expandedHeight, QWidget* parent)
    : QWidget(parent), m_title(title), m_icon(PictureIcon(picture)),
      m_expandedHeight(expandedHeight), m_body(new QWidget(this)), m_up(new QToolButton(this)),
      m_down(new QToolButton(this))
{
    setObjectName(objectName);
    m_body->setObjectName(objectName + QStringLiteral("Body"));
    const struct
    {
        QToolButton* button;
        const QString& name;
        bool up;
    } buttons[] = {{m_up, upName, true}, {m_down, downName, false}};
    for (const auto& b : buttons) {
        b.button->setObjectName(b.name);
        b.button->setIcon(ArrowIcon(b.up));
        b.button->setAutoRaise(true);
        b.button->setFocusPolicy(Qt::NoFocus);
        b.button->setToolTip(b.up ? tr("Collapse") : tr("Expand"));
        b.button->setFixedSize(HeaderHeight - 2, HeaderHeight - 2);
    }
    // Matches the initial m_collapsed of false: only the collapse button shows at first.
    m_down->hide();
    connect(m_up, &QToolButton::clicked, this, [this] {
        m_down->show();
        m_up->hide();
        SetCollapsed(true);
    });
    connect(m_down, &QToolButton::clicked, this, [this] {
        m_up->show();
        m_down->hide();
        SetCollapsed(false);
    });
}

// Does nothing when the state is unchanged, so Toggled is emitted once per real change.
void CollapsiblePanel::SetCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    // The flag must change before the resize. With an expanded height of 200, collapsing resizes
    // to 25, and resizeEvent would store 25 as the height to return to if the panel still counted
    // as expanded.
    m_collapsed = collapsed;
    m_body->setVisible(!collapsed);
    resize(width(), collapsed ? HeaderHeight : m_expandedHeight);
    emit Toggled(collapsed);
}

void CollapsiblePanel::SetExpandedHeight(int height)
{
    // Here resizeEvent records the new height and lays out the body, so nothing more is needed.
    if (!m_collapsed) {
        resize(width(), height);
        return;
    }
    m_expandedHeight = height;
    // A collapsed panel keeps its outer size, so no resize event comes to lay out the hidden body;
    // it is done here.
    m_body->setGeometry(1, HeaderHeight, width() - 2, m_expandedHeight - HeaderHeight - 1);
}

void CollapsiblePanel::resizeEvent(QResizeEvent*)
{
    // While collapsed, height() is just the header, so the remembered height is left alone.
    if (!m_collapsed)
        m_expandedHeight = height();
    // The body keeps its expanded size even when hidden. At width 180 and expanded height 200 it
    // is 178 by 174, which leaves the bottom pixel row for the border.
    m_body->setGeometry(1, HeaderHeight, width() - 2, m_expandedHeight - HeaderHeight - 1);
    const QPoint buttonPos(width() - HeaderHeight, 1);
    m_up->move(buttonPos);
    m_down->move(buttonPos);
}

void CollapsiblePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel pen on whole pixels, which keeps the antialiased
    // straight edges sharp.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outline, 4, 4);
    // Keeps the square fills below from spilling over the rounded corners.
    p.setClipPath(shape);
    if (!m_collapsed)
        p.fillRect(rect(), Colours::PanelBody);
    QLinearGradient header(0, 0, 0, HeaderHeight);
    header.setColorAt(0, Colours::HeaderBegin);
    header.setColorAt(1, Colours::HeaderEnd);
    p.fillRect(QRect(0, 0, width(), HeaderHeight), header);
    // Clipping ends before the outline is drawn, as the clip would cut off the outer half of the
    // pen's stroke.
    p.setClipping(false);
    p.setPen(Colours::PanelBorder);
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (!m_collapsed)
        p.drawLine(QPointF(0.5, HeaderHeight - 0.5), QPointF(width() - 0.5, HeaderHeight - 0.5));

    m_icon.paint(&p, QRect(5, (HeaderHeight - IconSide) / 2, IconSide, IconSide));
    p.setFont(TitleFont());
    p.setPen(Colours::HeaderText);
    p.drawText(TitleRect(), Qt::AlignVCenter | Qt::AlignLeft, m_title);
}

QSize CollapsiblePanel::ContentsMinimum() const
{
    const QLayout* layout = m_body->layout();
    if (layout == nullptr)
        return {0, 0};
    const QSize body = layout->minimumSize();
    // The body stands at 1,HeaderHeight and leaves one pixel of border at the sides and bottom.
    return {body.width() + 2, HeaderHeight + body.height() + 1};
}

// At width 200 the title runs from x = 28 for 143 pixels and ends 4 pixels before the buttons,
// which start at 175.
QRect CollapsiblePanel::TitleRect() const
{
    // Between the picture and the arrow buttons.
    return QRect(5 + IconSide + 6, 0, width() - IconSide - 40, HeaderHeight);
}

QFont CollapsiblePanel::TitleFont() const
{
    // The header bar keeps its height (the panels below move by fixed amounts), so a title that a
    // large system font would cut is drawn a little smaller instead, down to a size that stays
    // readable.
    QFont bold = font();
    bold.setBold(true);
    const QRect room = TitleRect();
    // Captures the font by reference, so each call measures the size the loop has just set.
    const auto fits = [&] {
        const QFontMetrics metrics(bold);
        return metrics.horizontalAdvance(m_title) <= room.width() &&
               metrics.height() <= room.height() - 2;
    };
    // Shrinks in half-point steps and stops at about 6 points even if the title is still too wide.
    // A font sized in pixels reports -1 here, so it is never shrunk.
    while (!fits() && bold.pointSizeF() > 6.0)
        bold.setPointSizeF(bold.pointSizeF() - 0.5);
    return bold;
}

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::WindowText, Colours::Link);
    setPalette(linkPalette);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

// A press that is dragged off the label before release does not count as a click. The label must
// survive the slots of Clicked, because the base handler still runs afterwards.
void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
    QLabel::mouseReleaseEvent(event);
}

QLabel* ValueLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

FileListBox::FileListBox(const QString& objectName, QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(objectName);
    setColumnCount(5);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    // The row texts are already shortened to 50 characters; the list shows them whole and
    // scrolls sideways when the columns are wider than the panel.
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // FitColumns alone decides the widths; a stretched last section would override the one it sets
    // for column 4.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

void FileListBox::FitColumns()
{
    // The longest text each column can hold: a three-digit row number, the highest bitrate,
    // a play length, and a file size of some gigabytes.
    static const char* const Longest[] = {"999", "", "320kbps", "00:00:00", "9,999,999Kb"};
    const QFontMetrics text = fontMetrics();
    const QFontMetrics heading = header()->fontMetrics();
    // Added to each measured text, so that header margins and cell spacing do not eat into it.
    const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header()) + 8;
    int others = 0;
    std::array<int, 5> widths = DesignWidths;
    for (int column : {0, 2, 3, 4}) {
        const int needed = std::max(heading.horizontalAdvance(headerItem()->text(column)),
                                    text.horizontalAdvance(QString::fromLatin1(Longest[column])));
        widths[column] = std::max(DesignWidths[column], needed + padding);
        others += widths[column];
    }
    // The file name column shows its texts whole: at least its designed width, wider for a long
    // name, and the rest of the list's width when that is more.
    int names = text.horizontalAdvance(headerItem()->text(1));
    for (int row = 0; row < topLevelItemCount(); ++row)
        names = std::max(names, text.horizontalAdvance(topLevelItem(row)->text(1)));
    // At the designed widths the other columns take 216, so a viewport of 520 gives the names 304.
    // A viewport of 500 would leave 284, so the designed 296 holds and the list scrolls.
    widths[1] = std::max({DesignWidths[1], names + padding, viewport()->width() - others});
    for (int column = 0; column < 5; ++column)
        setColumnWidth(column, widths[column]);
}

void FileListBox::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    FitColumns();
}

void FileListBox::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    // Both kinds of change alter what FitColumns measures: the text widths or the style's header
    // margin.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitColumns();
}

void FileListBox::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    if (topLevelItemCount() > 0 || m_emptyHint.isEmpty())
        return;
    // Painted on the viewport, where a scroll area shows its contents, and after the base class so
    // that the hint lies on top.
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
               m_emptyHint);
}

} // namespace mevrada

namespace mevrada {

namespace {

// Paints only the background, the rule and the picture; the texts are child labels laid out over
// it.
class WhiteHeader : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Colours::PanelBorder);
        p.drawLine(0, height() - 1, width(), height() - 1);
        constexpr int Side = 36;
        PictureIcon(Picture::VisualEditor)
            .paint(&p, QRect(width() - Side - 14, (height() - Side) / 2, Side, Side));
    }
};

} // namespace

// The labels and the layout belong to the returned widget, which in turn belongs to parent if one
// is given.
QWidget* CreateWhiteHeader(const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* header = new WhiteHeader(parent);
    // 60 pixels high, or as high as the two lines need in a large font.
    header->setMinimumHeight(60);
    // An outer layout cannot stretch the band vertically; its height comes from the texts and the
    // minimum.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* titleLabel = new QLabel(title, header);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    auto* subtitleLabel = new QLabel(subtitle, header);
    auto* layout = new QVBoxLayout(header);
    // The right margin of 64 keeps the texts off the picture, which takes the last 50 pixels (36
    // plus a gap of 14).
    layout->setContentsMargins(16, 10, 64, 10);
    layout->setSpacing(2);
    layout->addWidget(titleLabel);
    layout->addWidget(subtitleLabel);
    // Takes up spare height below the two lines, so they stay together at the top.
    layout->addStretch();
    return header;
}

} // namespace mevrada

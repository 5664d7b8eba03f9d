#pragma once
// The small widget kinds the main window is built from.

#include <QColor>
#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

#include <array>

class QToolButton;

namespace mevrada {

enum class Picture;

// A panel painted with a colour gradient from BeginColor to EndColor.
class GradientPanel : public QWidget
{
    Q_OBJECT
public:
    GradientPanel(QColor beginColor, QColor endColor, Qt::Orientation direction,
                  QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_beginColor;
    QColor m_endColor;
    Qt::Orientation m_direction;
};

// A panel with a 25-pixel header bar (picture, title, an up/down button pair) above its body.
// The up button collapses the panel to its header, the down button expands it again; each click
// first swaps which button of the pair is shown.
class CollapsiblePanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int HeaderHeight = 25;
    static constexpr int IconSide = 17;

    // upName/downName are the object names of the two buttons; expandedHeight the full height.
    CollapsiblePanel(const QString& objectName, const QString& title, Picture picture,
                     const QString& upName, const QString& downName, int expandedHeight,
                     QWidget* parent);

    QWidget* Body() const { return m_body; }
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }
    bool IsCollapsed() const { return m_collapsed; }
    // How far the panels below move up when this one collapses: its expanded height less the
    // header. Placing the panel while expanded sets its expanded height.
    int CollapseShift() const { return m_expandedHeight - HeaderHeight; }
    // The height it expands to again, for a collapsed panel whose room changed meanwhile (the
    // window was resized); an expanded panel takes it at once.
    void SetExpandedHeight(int height);
    // The smallest size that shows the body's layout whole in the current font (0 where the body
    // has no layout).
    QSize ContentsMinimum() const;
    const QString& Title() const { return m_title; }
    // Where the title is drawn, and the font it is drawn in: bold, and smaller than the panel's
    // font when that is needed for the whole title to fit.
    QRect TitleRect() const;
    QFont TitleFont() const;

signals:
    // Emitted after the height changed: true when it collapsed.
    void Toggled(bool collapsed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetCollapsed(bool collapsed);

    QString m_title;
    QIcon m_icon;
    int m_expandedHeight;
    bool m_collapsed = false;
    QWidget* m_body;
    QToolButton* m_up;
    QToolButton* m_down;
};

// A label that shows a value, bold and right-aligned, in the totals of the work area's panels.
QLabel* ValueLabel(QWidget* parent, const char* name, const QString& text);

// `object` (a widget, a menu, an action) with its object name set, for building in one line;
// tests and settings find controls by these names.
template <typename T> T* Named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// A label that acts as a link: hand cursor, emits Clicked on a left click.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The five-column file list of the Joiner and the WAV tool. While empty it shows a hint.
// Every column is at least its designed width; columns 0, 2, 3 and 4 are also wide enough for
// their header and their longest possible text in the current font, and the file name column is
// wide enough for its longest row and takes whatever room is left. Wider than the list, the
// list scrolls sideways, so no text is cut.
class FileListBox : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr std::array<int, 5> DesignWidths{22, 296, 46, 48, 100};

    FileListBox(const QString& objectName, QWidget* parent);
    void SetEmptyHint(const QString& hint) { m_emptyHint = hint; }
    // Sets the column widths for the current font, width and rows; call it after the rows change.
    void FitColumns();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_emptyHint;
};

} // namespace mevrada

namespace mevrada {

// The white band across the top of the about box and the error report: a bold title, a
// subtitle under it and a picture at the right, with a rule below.
QWidget* CreateWhiteHeader(const QString& title, const QString& subtitle, QWidget* parent);

} // namespace mevrada

/*
 * Keeps the level curve in an off-screen image and copies that image to the widget on each paint,
 * with the play head laid over the copy. DrawMapped picks between two ways of drawing: the outline
 * with flood fill of DrawProfile, or a column-by-column drawing for other views, sizes and decoded
 * peaks. Both, like Clear, overwrite the whole image, so an inverted range is lost and must be
 * inverted again afterwards. Mouse presses and wheel turns leave as signals carrying the widget's
 * x.
 */
#include "gui/editor/waveform_display.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <utility>
#include <vector>

namespace mevrada {

WaveformDisplay::WaveformDisplay(QWidget* parent)
    : QWidget(parent), m_picture(ImageWidth, ImageHeight, QImage::Format_RGB32)
{
    setObjectName(QStringLiteral("ImgMP3"));
    setFixedSize(ImageWidth, ImageHeight);
    // A right click goes on to the panel, whose menu is the display's.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // A new QImage has uninitialised pixels, so it must be filled before the first paint.
    Clear();
}

void WaveformDisplay::SetPictureSize(QSize size)
{
    // An unchanged size keeps the drawing, and an empty one would make a null image.
    if (size == m_picture.size() || size.isEmpty())
        return;
    m_picture = QImage(size, QImage::Format_RGB32);
    // The widget stays as large as the picture, so a mouse x is also a picture column.
    setFixedSize(size);
    Clear();
}

void WaveformDisplay::DrawMapped(const GainProfileData& profile, const DisplayMapping& view,
                                 bool scanCancelled, const std::vector<ColumnPeak>& peaks)
{
    const std::int32_t t = static_cast<std::int32_t>(view.FrameCount);
    // DrawProfile works with the constants ImageWidth and ImageHeight and knows no peaks, so the
    // picture must have exactly that size and peaks must be empty.
    if (view == DesignedMapping(t, ImageWidth) && m_picture.width() == ImageWidth &&
        m_picture.height() == ImageHeight && peaks.empty()) {
        DrawProfile(profile, t, scanCancelled);
        return;
    }
    m_picture.fill(m_colours.Background);
    const std::int32_t last = profile.GainProfileLast;
    if (t < 1 || last < 0 || static_cast<std::size_t>(last) >= profile.GainProfile.size()) {
        update();
        return;
    }
    const int w = m_picture.width();
    const int h = m_picture.height();
    // Profile bytes are pixels of the designed 129-pixel height.
    const double scale = static_cast<double>(h) / ImageHeight;
    const QRgb fill = m_colours.Fill.rgb();
    const QRgb pen = m_colours.Pen.rgb();
    const QRgb wave = QColor(60, 80, 150).rgb();
    const std::int64_t end = std::min<std::int64_t>(EndPixel(view), w);
    // Gives a column's height in pixels, or -1 where the profile has no entry. With last = 99, a
    // column showing frame 150 takes entry 99 after a cancelled scan; otherwise it gets -1 and
    // ends the drawing.
    const auto levelAt = [&](std::int64_t x) -> int {
        std::int64_t i = MappedFrame(view, x);
        if (i > last) {
            if (!scanCancelled)
                return -1;
            i = last;
        }
        return std::clamp(
            static_cast<int>(profile.GainProfile[static_cast<std::size_t>(i)] * scale), 0, h);
    };
    int previous = -1;
    const int middle = h / 2;
    for (int x = 0; x < end; ++x) {
        const int level = levelAt(x);
        if (level < 0)
            break;
        const int top = h - level;
        for (int y = std::max(top, 0); y < h; ++y)
            reinterpret_cast<QRgb*>(m_picture.scanLine(y))[x] = fill;
        if (static_cast<std::size_t>(x) < peaks.size() &&
            peaks[static_cast<std::size_t>(x)].Covered) {
            // The waveform: full scale is the picture's height.
            const ColumnPeak& peak = peaks[static_cast<std::size_t>(x)];
            // Rows grow downwards, so High gives the upper row. With h = 129 the middle is 64: a
            // High of 16384 lands on row 32, a Low of -32768 on row 128.
            const int y0 = std::clamp(middle - peak.High * middle / 32768, 0, h - 1);
            const int y1 = std::clamp(middle - peak.Low * middle / 32768, 0, h - 1);
            for (int y = y0; y <= y1; ++y)
                reinterpret_cast<QRgb*>(m_picture.scanLine(y))[x] = wave;
        }
        // The curve: this column's level, joined to the previous column's.
        const int from = previous < 0 ? top : std::min(top, h - previous);
        const int to = previous < 0 ? top : std::max(top, h - previous);
        for (int y = std::max(from, 0); y <= std::min(to, h - 1); ++y)
            reinterpret_cast<QRgb*>(m_picture.scanLine(y))[x] = pen;
        previous = level;
    }
    update();
}

void WaveformDisplay::Clear()
{
    m_picture.fill(m_colours.Background);
    update();
}

void WaveformDisplay::DrawProfile(const GainProfileData& profile, std::int32_t frameCount,
                                  bool scanCancelled)
{
    // Everything takes the fill colour; the curve is drawn over it, and what lies above the curve
    // (connected to the top-left corner) returns to the background.
    m_picture.fill(m_colours.Fill);
    // Shorter files take one column per ten frames: 1000 frames fill 100 columns. Below 10 frames
    // n is 0, no curve is drawn and the flood fill clears the whole picture.
    const std::int32_t n = frameCount >= 4580 ? ImageWidth : frameCount / 10;
    const std::int32_t last = profile.GainProfileLast;
    if (n > 0 && last >= 0 && static_cast<std::size_t>(last) < profile.GainProfile.size()) {
        const auto& gain = profile.GainProfile;
        const int h = ImageHeight;
        QPainter painter(&m_picture);
        // Blended edge pixels would differ from the pen colour, and the flood fill would not stop
        // at them.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(m_colours.Pen, 0));
        QPoint at(0, h - gain[0]);
        int lastX = -1;
        // Frames per column: 9180 frames over 459 columns give 20, so column 10 reads entry 200.
        const long double step = static_cast<long double>(frameCount) / n;
        for (int x = 0; x <= n; ++x) {
            auto i = static_cast<std::int64_t>(step * x);
            if (i > last) {
                if (!scanCancelled)
                    break;
                i = last;
            }
            const QPoint to(x, h - gain[static_cast<std::size_t>(i)]);
            painter.drawLine(at, to);
            at = to;
            lastX = x;
        }
        // Closes the outline down to the bottom edge; otherwise the flood fill would come round
        // the curve's right end and clear the area under it.
        painter.drawLine(at, QPoint(lastX + 1, h));
    }
    FloodFill(0, 0, m_colours.Pen.rgb(), m_colours.Background.rgb());
    update();
}

void WaveformDisplay::FloodFill(int x, int y, QRgb boundary, QRgb colour)
{
    const auto pixel = [this](int px, int py) {
        return reinterpret_cast<QRgb*>(m_picture.scanLine(py)) + px;
    };
    const auto open = [&](int px, int py) {
        if (px < 0 || py < 0 || px >= m_picture.width() || py >= m_picture.height())
            return false;
        // Format_RGB32 does not use the alpha byte, so it is set on both sides before comparing.
        const QRgb value = *pixel(px, py) | 0xFF000000u;
        return value != (boundary | 0xFF000000u) && value != (colour | 0xFF000000u);
    };
    if (!open(x, y))
        return;
    // An explicit stack avoids deep recursion. Pixels are coloured when pushed, which closes them,
    // so none is pushed twice.
    std::vector<std::pair<int, int>> pending{{x, y}};
    *pixel(x, y) = colour;
    while (!pending.empty()) {
        const auto [px, py] = pending.back();
        pending.pop_back();
        // Only the four direct neighbours are followed; diagonal steps would slip through a
        // one-pixel sloping line.
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            if (open(px + dx, py + dy)) {
                *pixel(px + dx, py + dy) = colour;
                pending.emplace_back(px + dx, py + dy);
            }
        }
    }
}

void WaveformDisplay::Invert(std::int32_t left, std::int32_t right)
{
    const int from = std::clamp(left, 0, m_picture.width());
    const int to = std::clamp(right, 0, m_picture.width());
    for (int y = 0; y < m_picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_picture.scanLine(y));
        // Flips the colour bits and keeps alpha opaque: (200, 208, 212) becomes (55, 47, 43), and
        // a second pass brings it back.
        for (int x = from; x < to; ++x)
            line[x] = (~line[x] & 0x00FFFFFFu) | 0xFF000000u;
    }
    update();
}

void WaveformDisplay::SetPlayHead(int x)
{
    if (x == m_playHead)
        return;
    m_playHead = x;
    update();
}

void WaveformDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
    if (m_playHead >= 0 && m_playHead < m_picture.width()) {
        painter.setPen(QPen(QColor(210, 30, 30), 1));
        painter.drawLine(m_playHead, 0, m_playHead, m_picture.height() - 1);
    }
}

void WaveformDisplay::mousePressEvent(QMouseEvent* event)
{
    emit Pressed(static_cast<int>(event->position().x()));
}

void WaveformDisplay::wheelEvent(QWheelEvent* event)
{
    QPoint angle = event->angleDelta();
    // Shift turns a vertical wheel into a horizontal one on some systems.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta == 0)
        return;
    // A standard notch is 120 units; dividing by 120.0 keeps the fractions of finer wheels, so 40
    // gives a third of a step.
    emit Wheel(static_cast<int>(event->position().x()), delta / 120.0, event->modifiers());
    event->accept();
}

} // namespace mevrada

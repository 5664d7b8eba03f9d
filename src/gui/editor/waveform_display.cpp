#include "gui/editor/waveform_display.h"

#include <QMouseEvent>
#include <QPainter>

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
    Clear();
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
    const std::int32_t n = frameCount >= 4580 ? ImageWidth : frameCount / 10;
    const std::int32_t last = profile.GainProfileLast;
    if (n > 0 && last >= 0 && static_cast<std::size_t>(last) < profile.GainProfile.size()) {
        const auto& gain = profile.GainProfile;
        const int h = ImageHeight;
        QPainter painter(&m_picture);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(m_colours.Pen, 0));
        QPoint at(0, h - gain[0]);
        int lastX = -1;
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
        const QRgb value = *pixel(px, py) | 0xFF000000u;
        return value != (boundary | 0xFF000000u) && value != (colour | 0xFF000000u);
    };
    if (!open(x, y))
        return;
    std::vector<std::pair<int, int>> pending{{x, y}};
    *pixel(x, y) = colour;
    while (!pending.empty()) {
        const auto [px, py] = pending.back();
        pending.pop_back();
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
        for (int x = from; x < to; ++x)
            line[x] = (~line[x] & 0x00FFFFFFu) | 0xFF000000u;
    }
    update();
}

void WaveformDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void WaveformDisplay::mousePressEvent(QMouseEvent* event)
{
    emit Pressed(static_cast<int>(event->position().x()));
}

} // namespace mevrada

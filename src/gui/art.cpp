/*
 * Paints the program's icons and the banner with QPainter at run time instead of loading image
 * files. Tile icons are drawn in a 32-unit square and arrows in a 16-unit one, then scaled to the
 * wanted size on a transparent canvas. The public icon functions gather several such pixmaps into
 * one QIcon, while the banner is painted directly at its own size. Nothing is cached, so each call
 * paints again, and as with any QPixmap the GUI application object must exist first.
 */
#include "gui/art.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mevrada {
namespace {

// The coordinates in DrawSymbol are literal numbers on this grid, so changing the size alone would
// leave the symbols misplaced on their tile.
constexpr int IconSize = 32; // logical units of the drawings below

QColor TileColour(Picture picture)
{
    // There is no default label, so a compiler that checks enum switches can report a picture
    // without a colour. Gray covers a value outside the enumeration.
    switch (picture) {
    case Picture::VisualEditor:
        return QColor(0xe0, 0x8e, 0x2b);
    case Picture::Joiner:
        return QColor(0x3f, 0x9c, 0x4f);
    case Picture::ToWav:
        return QColor(0x2f, 0x7f, 0xd6);
    case Picture::Catalog:
        return QColor(0x86, 0x5c, 0xc9);
    case Picture::Batch:
        return QColor(0xcf, 0x4b, 0x4b);
    case Picture::Markers:
        return QColor(0xd9, 0x7b, 0x1f);
    case Picture::Sections:
        return QColor(0x2b, 0x9a, 0x9a);
    case Picture::Information:
        return QColor(0x4f, 0x74, 0x9e);
    case Picture::Tag:
        return QColor(0x6b, 0x7c, 0x8e);
    }
    return Qt::gray;
}

// A few columns of a level curve, as the waveform display shows a file.
void DrawWave(QPainter& p, QRectF area)
{
    static constexpr double Levels[] = {0.35, 0.6, 0.9, 0.55, 0.75, 1.0, 0.5, 0.3, 0.65, 0.4};
    // The bars use the pen and brush the caller has set. Each fills 64% of its column with 18%
    // free on either side, and is centred vertically: in the 20-unit area of the editor symbol a
    // column is 2 units wide and its bar 1.28.
    const int n = static_cast<int>(std::size(Levels));
    const double w = area.width() / n;
    for (int i = 0; i < n; ++i) {
        const double h = area.height() * Levels[i];
        p.drawRoundedRect(
            QRectF(area.left() + i * w + w * 0.18, area.center().y() - h / 2, w * 0.64, h), w * 0.3,
            w * 0.3);
    }
}

void DrawSymbol(QPainter& p, Picture picture)
{
    // Outlined symbols use this pen with no brush; the solid ones swap it for no pen and a white
    // brush inside their case. The pen is in grid units, so its width scales with the icon.
    const QPen line(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    switch (picture) {
    case Picture::VisualEditor:
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        DrawWave(p, QRectF(6, 8, 20, 16));
        break;
    case Picture::Joiner:
        p.drawRoundedRect(QRectF(5, 10, 9, 12), 2, 2);
        p.drawRoundedRect(QRectF(18, 10, 9, 12), 2, 2);
        p.drawLine(QPointF(14, 16), QPointF(18, 16));
        break;
    case Picture::ToWav: {
        p.drawLine(QPointF(6, 16), QPointF(24, 16));
        p.drawLine(QPointF(19, 11), QPointF(24, 16));
        p.drawLine(QPointF(19, 21), QPointF(24, 16));
        // A thinner pen keeps the ripple open, as its swing is only 2 units to either side of y =
        // 25. The sine is 0 at x = 7, so the first segment joins the starting point without a
        // jump.
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        QPainterPath wave;
        wave.moveTo(7, 25);
        for (int x = 7; x <= 25; ++x)
            wave.lineTo(x, 25 - 2.0 * std::sin((x - 7) * 0.8));
        p.drawPath(wave);
        break;
    }
    case Picture::Catalog:
        for (int row = 0; row < 4; ++row) {
            const double y = 9 + row * 5;
            // The round cap of the 2.4-unit pen turns a single point into a visible dot, the
            // bullet of the row.
            p.drawPoint(QPointF(8, y));
            p.drawLine(QPointF(12, y), QPointF(25, y));
        }
        break;
    case Picture::Batch:
        p.drawRoundedRect(QRectF(11, 6, 14, 16), 2, 2);
        // The two lines meet at (8, 25) and suggest a second sheet lying behind the first, of
        // which only the left and bottom edges show.
        p.drawLine(QPointF(8, 10), QPointF(8, 25));
        p.drawLine(QPointF(8, 25), QPointF(21, 25));
        break;
    case Picture::Markers: {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        QPainterPath flag;
        flag.moveTo(16, 22);
        flag.lineTo(10, 14);
        flag.lineTo(10, 7);
        flag.lineTo(22, 7);
        flag.lineTo(22, 14);
        flag.closeSubpath();
        p.drawPath(flag);
        // The stem is centred on x = 16 and starts at y = 22, exactly where the flag's tip ends,
        // so the two filled shapes join.
        p.drawRect(QRectF(15, 22, 2, 4));
        break;
    }
    case Picture::Sections:
        p.drawLine(QPointF(7, 9), QPointF(7, 23));
        p.drawLine(QPointF(25, 9), QPointF(25, 23));
        p.drawLine(QPointF(11, 16), QPointF(21, 16));
        p.drawLine(QPointF(11, 16), QPointF(14, 13));
        p.drawLine(QPointF(11, 16), QPointF(14, 19));
        p.drawLine(QPointF(21, 16), QPointF(18, 13));
        p.drawLine(QPointF(21, 16), QPointF(18, 19));
        break;
    case Picture::Information:
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 9.5), 2.2, 2.2);
        p.drawRoundedRect(QRectF(14, 14, 4, 11), 1.5, 1.5);
        break;
    case Picture::Tag: {
        QPainterPath tag;
        tag.moveTo(7, 9);
        tag.lineTo(17, 9);
        tag.lineTo(25, 17);
        tag.lineTo(17, 25);
        tag.lineTo(7, 15);
        tag.closeSubpath();
        p.drawPath(tag);
        p.drawEllipse(QPointF(11.5, 13), 1.4, 1.4);
        break;
    }
    }
}

QPixmap Canvas(int logicalSize, qreal dpr)
{
    // The pixmap holds logical size times ratio in real pixels, 48 by 48 for size 24 at ratio 2.
    // Setting the ratio afterwards lets painters go on working in logical units.
    QPixmap pixmap(QSize(logicalSize, logicalSize) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined contents, so without this the corners outside the rounded tile
    // and the area around an arrow could show garbage.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap TilePixmap(Picture picture, int logicalSize, qreal dpr)
{
    QPixmap pixmap = Canvas(logicalSize, dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on everything is in grid units: at size 16 the factor is 0.5, and the 2.4-unit
    // symbol pen comes out 1.2 logical pixels wide.
    p.scale(double(logicalSize) / IconSize, double(logicalSize) / IconSize);
    const QColor base = TileColour(picture);
    QLinearGradient fill(0, 0, 0, IconSize);
    fill.setColorAt(0, base.lighter(118));
    fill.setColorAt(1, base.darker(108));
    p.setPen(QPen(base.darker(130), 1));
    p.setBrush(fill);
    // The inset of 1 leaves room for the border, whose 1-unit pen reaches half a unit beyond the
    // rectangle and would otherwise be cut at the canvas edge.
    p.drawRoundedRect(QRectF(1, 1, IconSize - 2, IconSize - 2), 7, 7);
    DrawSymbol(p, picture);
    return pixmap;
}

QPixmap ArrowPixmap(bool up, int logicalSize, qreal dpr)
{
    QPixmap pixmap = Canvas(logicalSize, dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(double(logicalSize) / 16, double(logicalSize) / 16);
    p.setPen(QPen(Colours::HeaderText, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Both arrows span x = 4..12 and y = 6..10 and differ only in which way the tip at x = 8
    // points, so switching direction does not shift the picture.
    if (up)
        p.drawPolyline(QPolygonF({QPointF(4, 10), QPointF(8, 6), QPointF(12, 10)}));
    else
        p.drawPolyline(QPolygonF({QPointF(4, 6), QPointF(8, 10), QPointF(12, 6)}));
    return pixmap;
}

} // namespace

QIcon PictureIcon(Picture picture)
{
    QIcon icon;
    // Five sizes at two ratios give ten pixmaps, so QIcon can choose a close match instead of
    // enlarging a small one. The ratio 2 versions are painted anew and stay sharp on dense
    // screens.
    for (const int size : {16, 24, 32, 48, 64})
        for (const qreal dpr : {1.0, 2.0})
            icon.addPixmap(TilePixmap(picture, size, dpr));
    return icon;
}

QIcon ArrowIcon(bool up)
{
    QIcon icon;
    for (const qreal dpr : {1.0, 2.0})
        icon.addPixmap(ArrowPixmap(up, 16, dpr));
    return icon;
}

QPixmap BannerPicture(QSize size, qreal devicePixelRatio)
{
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, size.width(), 0);
    ground.setColorAt(0, Colours::StripBegin);
    ground.setColorAt(1, Colours::StripEnd);
    // This covers the whole logical area, so the banner needs no transparent fill beforehand.
    p.fillRect(QRect(QPoint(0, 0), size), ground);
    // Two overlapping level curves, as the display draws them, fading to the right.
    for (int layer = 0; layer < 2; ++layer) {
        QPainterPath curve;
        const double h = size.height();
        // The outline starts at the bottom left and ends at the bottom right, so closing it makes
        // a filled area down to the lower edge. Steps of 3 may stop short of the width (at 99 for
        // 100), and the last line then slopes down over the rest.
        curve.moveTo(0, h);
        for (int x = 0; x <= size.width(); x += 3) {
            const double t = x * (layer == 0 ? 0.045 : 0.071);
            // The swings add up to at most 0.4, so the level stays within 0.1..0.9. The back curve
            // therefore rises to at most 81% of the height and the front one to 54%. The layer
            // number shifts the phase so that the two do not run in step.
            const double level =
                0.5 + 0.28 * std::sin(t) * std::cos(t * 0.37 + layer) + 0.12 * std::sin(t * 3.1);
            curve.lineTo(x, h - level * h * (layer == 0 ? 0.9 : 0.6));
        }
        curve.lineTo(size.width(), h);
        curve.closeSubpath();
        // The display's fill colour, and a light veil over it.
        QColor colour = layer == 0 ? QColor(0xdc, 0xbe, 0x64) : QColor(0xff, 0xff, 0xff);
        colour.setAlpha(layer == 0 ? 225 : 70);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(curve);
    }
    return pixmap;
}

} // namespace mevrada

#pragma once
// The Visual Editor's display: the level curve of the open file, one column per pixel, drawn
// once from the gain profile when the file is opened. The picture is the only store of the
// drawing: afterwards only the section highlight changes it, by inverting pixel ranges (and
// inverting them again to restore them).

#include "analysis/gain_scan.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>

namespace mevrada {

struct DisplayColours
{
    QColor Background{200, 208, 212}; // above the curve
    QColor Fill{220, 190, 100};       // under the curve
    QColor Pen{0, 0, 0};              // the curve and the boundary of the fill
};

class WaveformDisplay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ImageWidth = 459;
    static constexpr int ImageHeight = 129;

    explicit WaveformDisplay(QWidget* parent);

    void SetColours(const DisplayColours& colours) { m_colours = colours; }
    const DisplayColours& Colours() const { return m_colours; }
    // Fills the picture with the background colour.
    void Clear();
    // Draws the curve of `profile` for a file of frameCount frames (T). A cancelled scan has
    // fewer entries than columns need: the rest of the curve stays at the level of the last
    // entry. Fewer than 10 frames leave the picture blank.
    void DrawProfile(const GainProfileData& profile, std::int32_t frameCount, bool scanCancelled);
    // Inverts the columns left <= x < right over the whole height (clipped to the picture).
    void Invert(std::int32_t left, std::int32_t right);
    const QImage& Picture() const { return m_picture; }

signals:
    // Any mouse button went down at column x.
    void Pressed(int x);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Everything of another colour than the boundary that is connected to (x, y) takes `colour`.
    void FloodFill(int x, int y, QRgb boundary, QRgb colour);

    DisplayColours m_colours;
    QImage m_picture;
};

} // namespace mevrada

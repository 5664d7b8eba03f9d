#pragma once
// The Visual Editor's display: the level curve of the open file, one column per pixel, drawn
// once from the gain profile when the file is opened. The picture is the only store of the
// drawing: afterwards only the section highlight changes it, by inverting pixel ranges (and
// inverting them again to restore them).

#include "analysis/gain_scan.h"
#include "editor/viewport.h"
#include "jobs/frame_samples.h"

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

    // A new picture size (the window grew): the picture is blank until drawn again.
    void SetPictureSize(QSize size);

    void SetColours(const DisplayColours& colours) { m_colours = colours; }
    const DisplayColours& Colours() const { return m_colours; }
    // Fills the picture with the background colour.
    void Clear();
    // Draws the curve of `profile` for a file of frameCount frames (T). A cancelled scan has
    // fewer entries than columns need: the rest of the curve stays at the level of the last
    // entry. Fewer than 10 frames leave the picture blank.
    void DrawProfile(const GainProfileData& profile, std::int32_t frameCount, bool scanCancelled);
    // Draws the curve under `view`: the designed drawing above where the view is the designed
    // display of the whole file; otherwise the profile byte of the frame each column shows (one
    // bar per frame where a frame is wider than a pixel), scaled to the picture's height, and,
    // where `peaks` has columns, the decoded waveform's lowest and highest sample per column
    // under the curve. Columns past the end of the file stay in the background colour.
    void DrawMapped(const GainProfileData& profile, const DisplayMapping& view, bool scanCancelled,
                    const std::vector<ColumnPeak>& peaks = {});
    // Inverts the columns left <= x < right over the whole height (clipped to the picture).
    void Invert(std::int32_t left, std::int32_t right);
    const QImage& Picture() const { return m_picture; }
    // The play head: a line over column x while playing (-1: none). It is drawn over the
    // picture, never into it.
    void SetPlayHead(int x);
    int PlayHead() const { return m_playHead; }

signals:
    // Any mouse button went down at column x.
    void Pressed(int x);
    // The wheel turned over column x (`steps` in notches, positive away from the user).
    void Wheel(int x, double steps, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Everything of another colour than the boundary that is connected to (x, y) takes `colour`.
    void FloodFill(int x, int y, QRgb boundary, QRgb colour);

    DisplayColours m_colours;
    QImage m_picture;
    int m_playHead = -1;
};

} // namespace mevrada

#pragma once
// The program's pictures, painted at run time so that they stay sharp at any screen scale.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace mevrada {

enum class Picture
{
    VisualEditor,
    Joiner,
    ToWav,
    Catalog,
    Batch,
    Markers,
    Sections,
    Information,
    Tag,
};

// A rounded tile in the picture's colour with a white symbol; reads on dark and light grounds.
QIcon PictureIcon(Picture picture);

// The up and down arrows of the collapse buttons.
QIcon ArrowIcon(bool up);

// A wide band of stylised level curves for the splash window, the about box and the error report.
QPixmap BannerPicture(QSize size, qreal devicePixelRatio);

// Colours of the window's gradients.
namespace Colours {
inline const QColor StripBegin{0x1d, 0x3a, 0x5c};
inline const QColor StripEnd{0x3f, 0x72, 0xa6};
inline const QColor HeaderBegin{0xe9, 0xef, 0xf6};
inline const QColor HeaderEnd{0xc3, 0xd3, 0xe4};
inline const QColor HeaderText{0x1d, 0x3a, 0x5c};
inline const QColor PanelBorder{0x9d, 0xb0, 0xc6};
inline const QColor PanelBody{0xfb, 0xfc, 0xfe};
inline const QColor WorkArea{0xf0, 0xf2, 0xf5};
inline const QColor InfoBegin{0xe4, 0xea, 0xf1};
inline const QColor InfoEnd{0xcc, 0xd7, 0xe3};
inline const QColor Link{0x1a, 0x4f, 0xc4};
} // namespace Colours

} // namespace mevrada

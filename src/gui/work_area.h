#pragma once
// The fixed geometry of the main window's client area, in pixels. The panels move by fixed
// amounts when one above them collapses, and the display maps frames onto a 459-pixel picture,
// so the work area keeps these places whatever the style.

namespace mevrada::WorkArea {

inline constexpr int ClientWidth = 780;
inline constexpr int ClientHeight = 453;
inline constexpr int StripHeight = 56;
inline constexpr int Left = 12;
inline constexpr int Width = 492;
inline constexpr int UpperTop = 68;
inline constexpr int LowerTop = 261; // 106 while the upper panel is collapsed
inline constexpr int UpperHeight = 180;
inline constexpr int LowerHeight = 155;
inline constexpr int InfoWidth = 264;
// How far a lower panel moves up when the one above it collapses (180 -> 25 pixels high).
inline constexpr int CollapseShift = 155;

} // namespace mevrada::WorkArea

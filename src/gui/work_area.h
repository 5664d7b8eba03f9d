#pragma once
// The designed geometry of the main window's client area, in pixels: the places and sizes the
// panels keep at the usual font sizes. A larger font makes the panels grow from these
// (work_area_layout.h); the display's picture is 459 pixels wide in the designed window.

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

} // namespace mevrada::WorkArea

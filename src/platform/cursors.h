// Mouse cursors: the platform's cursor values (0 is the window's default, negative values name
// stock shapes) and the FLTK cursor each one shows as.
#pragma once
#include <FL/Enumerations.H>

namespace kv {

using TCursor = int;

inline constexpr TCursor crDefault = 0;     // the window's default cursor
inline constexpr TCursor crNone = -1;       // no visible cursor
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// The FLTK cursor of a cursor value; values without a shape of their own show the default.
Fl_Cursor FLCursorFor(TCursor cursor);

}  // namespace kv

// Cursor values to FLTK cursors.
#include "platform/cursors.h"

namespace kv {

// Translates stock cursor numbers to FLTK shapes in one stateless switch; it only returns the
// shape, so applying it to a window is left to the caller.
Fl_Cursor FLCursorFor(TCursor cursor) {
  switch (cursor) {
    case crNone: return FL_CURSOR_NONE;
    case crArrow: return FL_CURSOR_ARROW;
    case crCross: return FL_CURSOR_CROSS;
    case crIBeam: return FL_CURSOR_INSERT;
    case crSizeNESW: return FL_CURSOR_NESW;
    case crSizeNS: return FL_CURSOR_NS;
    case crSizeNWSE: return FL_CURSOR_NWSE;
    case crSizeWE: return FL_CURSOR_WE;
    case crHourGlass: return FL_CURSOR_WAIT;
    case crHelp: return FL_CURSOR_HELP;
    case crHandPoint: return FL_CURSOR_HAND;
    case crSizeAll: return FL_CURSOR_MOVE;
    // crDefault (0) has no case of its own and lands here, as do gaps in the numbering such as -5
    // or -10.
    default: return FL_CURSOR_DEFAULT;
  }
}

}  // namespace kv

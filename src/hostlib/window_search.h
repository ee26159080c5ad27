// The wildcard window search of the host units: the first window whose class name and title
// match masks (ignoring case) and, optionally, whose process is given, after skipping windows.
// Used by MFWindow and by the key strokes sent to a window named by its title.
#pragma once
#include <cstdint>
#include <string>

#include "platform/foreign_windows.h"

namespace kv {

// The state of one search; after a match the masks and ProcID hold the window's own values.
struct TWinRec {
  std::string ClassName;    // mask for the class name ("" any)
  std::string WindowText;   // mask for the title ("" any)
  uint32_t ProcID = 0;      // the process the window must belong to (0 any)
  xwin::TWindowId Found = 0;
  xwin::TWindowId ChildAfter = 0;  // when set, windows up to and including it are passed over
  int32_t Num = 0;                 // matches still to skip
};

// Searches the top-level windows (Descendants false) or every window below `parent` (true;
// parent 0 stands for the top-level windows and theirs). R keeps its skip count and ChildAfter
// between calls, as repeated waits do. True when a window was found.
bool SearchWindows(TWinRec& r, bool descendants, xwin::TWindowId parent = 0);

}  // namespace kv

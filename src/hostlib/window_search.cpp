// The window search: one pass over the enumerated windows, the match test per window.
#include "hostlib/window_search.h"

#include "hostlib/wildcard.h"

namespace kv {

namespace {

// Examines one window; true when the search stops at it.
bool Examine(TWinRec& r, xwin::TWindowId window) {
  if (r.ChildAfter != 0) {
    if (window == r.ChildAfter) r.ChildAfter = 0;
    return false;
  }
  std::optional<std::string> className = xwin::ClassName(window);
  if (!className) return false;  // no class to test: gone, or not an application's window
  std::string title = xwin::Title(window);
  uint32_t process = xwin::ProcessId(window);
  bool matches = (r.ClassName.empty() || WildcardMatch(*className, r.ClassName, true)) &&
                 (r.WindowText.empty() || WildcardMatch(title, r.WindowText, true)) &&
                 (r.ProcID == 0 || r.ProcID == process);
  if (!matches) return false;
  if (r.Num > 0) {
    --r.Num;
    return false;
  }
  r.Found = window;
  r.ClassName = *className;
  r.WindowText = title;
  r.ProcID = process;
  return true;
}

}  // namespace

bool SearchWindows(TWinRec& r, bool descendants, xwin::TWindowId parent) {
  for (xwin::TWindowId window : descendants ? xwin::Descendants(parent) : xwin::TopLevelWindows())
    if (Examine(r, window)) return true;
  return false;
}

}  // namespace kv

// The process viewer of MFSystem: the top-level windows of the display with the program file of
// each one's process, and ending programs by window or by name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foreign_windows.h"

namespace kv {

struct TProcessInfo {
  std::string ExeName;  // upper case; "" when the window's process is unknown
  std::string Caption;
  bool Visible = false;
  xwin::TWindowId Handle = 0;
  std::string ClassName;
  uint32_t ProcessID = 0;
};

// A fresh enumeration of the top-level windows.
std::vector<TProcessInfo> RefreshWindowList();
// The program file name of the window's process (as /proc names it); "" when unknown.
std::string GetWindowExeName(xwin::TWindowId window);
// The name part of `fileName` (after its last \, / or :), upper-cased; "" for an empty one.
std::string ExeNamePart(std::string_view fileName);
// True when the name part of `fileName` occurs within the program file name of some window's
// process; false for an empty name.
bool IsExeRunning(std::string_view fileName);
// Ends the first process (every process, with `all`) whose windows' program file name contains
// the name part of `name`; false when one could not be ended. A name no window matches gives true.
bool KillProcessByName(std::string_view name, bool all);
// Ends the process and waits (up to two seconds, handling the application's messages meanwhile)
// for its windows to go; true when none is left.
bool TerminateProcessID(uint32_t pid);

}  // namespace kv

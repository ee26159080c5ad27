// The process viewer over the foreign-window functions and /proc.
#include "hostlib/process_viewer.h"

#include <chrono>
#include <thread>

#include "platform/application.h"
#include "platform/processes.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// The first window entry whose program file name contains `part`; nullptr when none.
const TProcessInfo* FindContaining(const std::vector<TProcessInfo>& list, const std::string& part) {
  // The comparison is case-sensitive, so `part` must be upper case like ExeName. The result points
  // into `list`, which must outlive it.
  for (const TProcessInfo& entry : list)
    if (!entry.ExeName.empty() && entry.ExeName.find(part) != std::string::npos) return &entry;
  return nullptr;
}

bool HasWindowOf(uint32_t pid) {
  for (const TProcessInfo& entry : RefreshWindowList())
    if (entry.ProcessID == pid) return true;
  return false;
}

// Upper case of the ASCII letters only, as the viewer has always compared.
std::string AsciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

std::vector<TProcessInfo> RefreshWindowList() {
  std::vector<TProcessInfo> list;
  for (xwin::TWindowId window : xwin::TopLevelWindows()) {
    TProcessInfo entry;
    entry.Handle = window;
    entry.Caption = xwin::Title(window);
    entry.ClassName = xwin::ClassName(window).value_or("");
    entry.Visible = xwin::Visible(window);
    entry.ProcessID = xwin::ProcessId(window);
    entry.ExeName = AsciiUpper(process::ExecutableName(static_cast<pid_t>(entry.ProcessID)));
    list.push_back(std::move(entry));
  }
  return list;
}

// Keeps the case of the name, unlike the ExeName of a list entry.
std::string GetWindowExeName(xwin::TWindowId window) {
  return process::ExecutableName(static_cast<pid_t>(xwin::ProcessId(window)));
}

std::string ExeNamePart(std::string_view fileName) {
  // "C:\Tools\app.exe" gives "APP.EXE", and a name ending in a separator gives "".
  size_t slash = fileName.find_last_of("\\/:");
  return AsciiUpper(std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1)));
}

bool IsExeRunning(std::string_view fileName) {
  std::string part = ExeNamePart(fileName);
  return !part.empty() && FindContaining(RefreshWindowList(), part);
}

bool KillProcessByName(std::string_view name, bool all) {
  std::string part = ExeNamePart(name);
  // An empty part would be found in every program name, so it is refused before anything is ended.
  if (part.empty()) return false;
  // Each pass takes a fresh list. TerminateProcessID returns true only once the process has no
  // windows left, so with `all` the next pass moves on to another process, until none matches or
  // one cannot be ended.
  do {
    const std::vector<TProcessInfo> list = RefreshWindowList();
    const TProcessInfo* entry = FindContaining(list, part);
    if (!entry) return true;
    if (!TerminateProcessID(entry->ProcessID)) return false;
  } while (all);
  return true;
}

bool TerminateProcessID(uint32_t pid) {
  // 0 is no usable process id, so nothing is attempted.
  if (pid == 0) return false;
  // A failed request still counts as success when the process has no window left, for instance
  // because it had already exited.
  if (!process::Terminate(static_cast<pid_t>(pid))) return !HasWindowOf(pid);
  // The display removes the windows once it sees the program's connection close.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    ApplicationInstance().ProcessMessages();
    // Checked before the deadline, so the windows are looked for at least once after the messages
    // are handled.
    if (!HasWindowOf(pid)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace kv

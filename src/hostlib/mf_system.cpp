// Unit MFSystem: other programs, ending the session, mailslots, the process list, window
// messages, 16-bit halves and simulated key strokes.
#include "hostlib/host_units.h"
#include "hostlib/process_viewer.h"
#include "hostlib/script_string_list.h"
#include "hostlib/send_keys.h"
#include "hostlib/system_actions.h"
#include "hostlib/window_search.h"
#include "platform/processes.h"
#include "platform/text_utils.h"
#include "scriptlib/builtins.h"
#include "scriptlib/date_ops.h"

namespace kv {

namespace {

// Window messages that X11 can carry out, as the window manager's and ICCCM's requests.
constexpr int32_t WM_CLOSE = 0x0010, WM_SYSCOMMAND = 0x0112;
// The low four bits of these codes are zero, as DeliverMessage clears those bits before comparing.
// A code added here must keep to that or its case is not reached.
constexpr int32_t SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120;

// Carries out a message; false for one that has no X11 counterpart or a window that is gone.
bool DeliverMessage(xwin::TWindowId window, int32_t msg, int32_t wParam) {
  if (msg == WM_CLOSE) return xwin::RequestClose(window);
  if (msg != WM_SYSCOMMAND) return false;
  // Windows uses the low four bits of a system command's wParam internally, so they are masked
  // off: 0xF063 becomes 0xF060 and closes the window.
  switch (wParam & 0xFFF0) {
    case SC_CLOSE: return xwin::RequestClose(window);
    case SC_MINIMIZE: return xwin::Minimize(window);
    case SC_MAXIMIZE: return xwin::SetMaximized(window, true);
    case SC_RESTORE: return xwin::SetMaximized(window, false);
    default: return false;
  }
}

// Types `keys` into the window that has the keyboard, unless it is not visible.
void TypeIntoForeground(const std::string& keys) {
  TSyntheticKeyboard* keyboard = XTestKeyboard();
  // Without a keyboard or a visible active window the keys are dropped silently, as nothing is
  // returned to the caller.
  if (!keyboard || !xwin::Visible(xwin::ActiveWindow())) return;
  TypeKeys(*keyboard, keys, dateops::Now());
}

// Activates `window` (0: the foreground one), types, and gives the foreground back with `back`:
// 0 typed, 1 no such window, 2 it could not be activated.
int32_t SendKeysTo(xwin::TWindowId window, const std::string& keys, bool back) {
  // Must be read before Activate changes the foreground, or the target itself would be remembered.
  // 0 means there is nothing to give back.
  xwin::TWindowId previous = back ? xwin::ActiveWindow() : 0;
  if (window != 0) {
    // Existence is checked before activation, so a missing window gives 1 and not the 2 of a
    // failed activation.
    if (!xwin::Exists(window)) return 1;
    if (!xwin::Activate(window)) return 2;
  }
  TypeIntoForeground(keys);
  // With `window` 0 the foreground was not changed here, and a target that was already active
  // needs no switch back. The outcome of this activation does not affect the result.
  if (window != 0 && previous != 0 && previous != window) xwin::Activate(previous);
  return 0;
}

// The search leaves the window it finds in r.Found. A title without a match gives 1, the same code
// SendKeysTo uses for a window that does not exist.
int32_t SendKeysToNamed(const std::string& title, const std::string& keys, bool back) {
  TWinRec r{"", title};
  if (!SearchWindows(r, false)) return 1;
  return SendKeysTo(r.Found, keys, back);
}

void DeclareProcesses(TScrUnit& unit) {
  unit.AddFunction("ShellExecute",
                   {Str("Operation"), Str("Filename"), Str("Parameters"), Str("Directory"), Int("ShowCmd")}, "Integer",
                   [](TProgramInfo& info) {
                     WriteUnsigned(info, "Result",
                                   ShellExecuteFile(lib::Str(info, "Operation"), lib::Str(info, "Filename"),
                                                    lib::Str(info, "Parameters"), lib::Str(info, "Directory")));
                   });
  unit.AddFunction("ShellExecuteWait", {Str("Filename"), Str("Parameters"), Str("Directory"), Int("ShowCmd")},
                   "Boolean", [](TProgramInfo& info) {
                     // False is stored first, so it stands if starting or waiting raises an
                     // exception.
                     info.WriteResult(false);
                     info.WriteResult(StartProgramAndWait(lib::Str(info, "Filename"), lib::Str(info, "Parameters"),
                                                          lib::Str(info, "Directory")));
                   });
  unit.AddFunction("ExitWindowsEx", {Int("Flags")}, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(false);
    auto command = ExitCommand(lib::Int(info, "Flags"));
    // Flags without a command leave the False stored above.
    if (!command) return;
    // The first element is the program and the rest are its arguments, so ExitCommand must not
    // return an empty list.
    pid_t child = process::Spawn(command->front(), {command->begin() + 1, command->end()}, "");
    // The wait happens only for a positive process id. True needs both a successful start and a 0
    // from WaitFor.
    info.WriteResult(child > 0 && process::WaitFor(child) == 0);
  });
  unit.AddFunction("WriteMailslot", {Str("Machine"), Str("Mailslot"), Str("Text")}, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(WriteMailslotMessage(lib::Str(info, "Machine"), lib::Str(info, "Mailslot"), lib::Str(info, "Text")));
  });
  unit.AddFunction("GetProcessList", {}, "TStringList", [](TProgramInfo& info) {
    auto list = std::make_unique<TScrStringList>();
    for (const TProcessInfo& entry : RefreshWindowList())
      if (!entry.ExeName.empty()) list->Add(entry.ExeName);
    // Sorting must come before the hand-over, because `list` is empty once it has been moved.
    list->Sort();
    info.WriteResult(NewScriptStringList(info, std::move(list)));
  });
  unit.AddFunction("IsFileActive", {Str("FileName")}, "Boolean",
                   [](TProgramInfo& info) { info.WriteResult(IsExeRunning(lib::Str(info, "FileName"))); });
  unit.AddFunction("KillProcess", {Int("Window"), Str("FileName"), Bool("KillAll")}, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(false);
    auto window = static_cast<xwin::TWindowId>(lib::Int(info, "Window"));
    std::string fileName = lib::Str(info, "FileName");
    bool all = info.ReadVarValue("KillAll").AsBoolean();
    const std::string windowExe = window != 0 ? GetWindowExeName(window) : "";
    // When both a window and a file name are given, the name acts as a check: a window of another
    // program ends the call with False and nothing is terminated.
    if (!fileName.empty() && !windowExe.empty() && !SameText(windowExe, fileName)) return;
    // The window's program name takes precedence. If the window yields none, the file name is used
    // alone and the process is looked up by name.
    std::string name = windowExe.empty() ? fileName : windowExe;
    // The window's own process, not the first one of its name.
    if (!windowExe.empty() && !all)
      info.WriteResult(TerminateProcessID(xwin::ProcessId(window)));
    else if (!name.empty())
      info.WriteResult(KillProcessByName(name, all));
  });
}

void DeclareWords(TScrUnit& unit) {
  unit.AddFunction("HiWord", {Int("Value")}, "Integer", [](TProgramInfo& info) {
    // The shift is done unsigned, so the sign does not spread: -1 gives 65535, not -1.
    info.WriteResult(static_cast<int32_t>(static_cast<uint32_t>(lib::Int(info, "Value")) >> 16));
  });
  unit.AddFunction("LoWord", {Int("Value")}, "Integer", [](TProgramInfo& info) {
    info.WriteResult(static_cast<int32_t>(static_cast<uint32_t>(lib::Int(info, "Value")) & 0xFFFF));
  });
  unit.AddFunction("MakeLong", {Int("Low"), Int("High")}, "Integer", [](TProgramInfo& info) {
    // Low is masked so its upper bits cannot spill into the high half: Low -1 with High 1 gives
    // 0x1FFFF. High needs no mask, as the shift drops its upper bits.
    uint32_t low = static_cast<uint32_t>(lib::Int(info, "Low")) & 0xFFFF;
    uint32_t high = static_cast<uint32_t>(lib::Int(info, "High"));
    info.WriteResult(static_cast<int32_t>((high << 16) | low));
  });
}

void DeclareMessagesAndKeys(TScrUnit& unit) {
  const TScrParams message = {Int("Window"), Int("Msg"), Int("WParam"), Int("LParam")};
  unit.AddFunction("PostMessage", message, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(DeliverMessage(static_cast<xwin::TWindowId>(lib::Int(info, "Window")), lib::Int(info, "Msg"),
                                    lib::Int(info, "WParam")));
  });
  unit.AddFunction("SendMessage", message, "Integer", [](TProgramInfo& info) {
    DeliverMessage(static_cast<xwin::TWindowId>(lib::Int(info, "Window")), lib::Int(info, "Msg"), lib::Int(info, "WParam"));
    // The result is 0 whether or not the message was delivered, the value a Windows program
    // returns after handling WM_CLOSE or WM_SYSCOMMAND. PostMessage does report the delivery.
    info.WriteResult(0);
  });
  unit.AddProcedure("SendKeys", {Str("Keys")}, [](TProgramInfo& info) { TypeIntoForeground(lib::Str(info, "Keys")); });
  unit.AddProcedure("SendKeysEx", {Str("Keys"), Int("Wait")},
                    [](TProgramInfo& info) { TypeIntoForeground(lib::Str(info, "Keys")); });
  unit.AddFunction("SendKeysWin", {Int("Window"), Str("Keys")}, "Integer", [](TProgramInfo& info) {
    // `back` is false, so a window activated for typing stays in the foreground.
    info.WriteResult(SendKeysTo(static_cast<xwin::TWindowId>(lib::Int(info, "Window")), lib::Str(info, "Keys"), false));
  });
  unit.AddFunction("SendKeysWinEx", {Int("Window"), Str("Keys"), Int("Wait"), Bool("Back")}, "Integer",
                   [](TProgramInfo& info) {
                     info.WriteResult(SendKeysTo(static_cast<xwin::TWindowId>(lib::Int(info, "Window")),
                                                 lib::Str(info, "Keys"), info.ReadVarValue("Back").AsBoolean()));
                   });
  unit.AddFunction("SendKeysNamedWin", {Str("Window"), Str("Keys")}, "Integer", [](TProgramInfo& info) {
    info.WriteResult(SendKeysToNamed(lib::Str(info, "Window"), lib::Str(info, "Keys"), false));
  });
  unit.AddFunction("SendKeysNamedWinEx", {Str("Window"), Str("Keys"), Int("Wait"), Bool("Back")}, "Integer",
                   [](TProgramInfo& info) {
                     info.WriteResult(
                         SendKeysToNamed(lib::Str(info, "Window"), lib::Str(info, "Keys"), info.ReadVarValue("Back").AsBoolean()));
                   });
}

}  // namespace

void DeclareMFSystem(TScrUnit& unit) {
  DeclareProcesses(unit);
  DeclareWords(unit);
  DeclareMessagesAndKeys(unit);
}

}  // namespace kv

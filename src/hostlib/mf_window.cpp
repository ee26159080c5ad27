// Unit MFWindow: finding other programs' windows, waiting for them, moving and resizing them.
// Window handles are X window ids (platform/foreign_windows.h).
#include <chrono>
#include <thread>

#include "hostlib/host_units.h"
#include "hostlib/window_search.h"
#include "platform/text_utils.h"
#include "script/program.h"
#include "scriptlib/builtins.h"

namespace kv {

namespace {

using xwin::TWindowId;

// The default fits the routines whose handle parameter is called Window; the ones that take a
// Parent or ChildAfter handle pass that name instead.
TWindowId Handle(TProgramInfo& info, const char* name = "Window") {
  return static_cast<TWindowId>(lib::Int(info, name));
}

// The first window among `windows` after `childAfter` whose class and title are the given texts
// (ignoring case; an empty text matches any).
TWindowId FindAmong(const std::vector<TWindowId>& windows, TWindowId childAfter, const std::string& className,
                    const std::string& title) {
  // With childAfter 0 the search starts at the first window. Otherwise windows are skipped up to
  // and including childAfter: for the list 5, 7, 9 and childAfter 7, only 9 is tested. A
  // childAfter that is not in the list leaves nothing to test, so the result is 0.
  bool passed = childAfter == 0;
  for (TWindowId window : windows) {
    if (!passed) {
      passed = window == childAfter;
      continue;
    }
    // A window without a class name can still match, but only when className is empty.
    std::optional<std::string> cls = xwin::ClassName(window);
    if ((className.empty() || (cls && SameText(*cls, className))) &&
        (title.empty() || SameText(xwin::Title(window), title)))
      return window;
  }
  return 0;
}

// Polls every 100 ms until `done` holds or more than `timeoutMs` have passed (0: no limit); a stop
// of the calling script or its time limit ends the wait.
template <class F>
bool PollUntil(TProgramInfo& info, int32_t timeoutMs, F done) {
  // The steady clock keeps the wait's length independent of changes to the system time.
  auto start = std::chrono::steady_clock::now();
  // The condition is tested before the first sleep, so one that holds already returns true without
  // delay. The limit is tested after each sleep: with timeoutMs 250 the condition is tried at
  // about 0, 100 and 200 ms, and the wait gives up at about 300 ms.
  while (!done()) {
    // Called on every round before the sleep, so a script stuck in a long or unlimited wait can
    // still be stopped within about one interval.
    info.CallerProgram->PollStop();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (timeoutMs != 0 && elapsed.count() > int64_t(timeoutMs)) return false;
  }
  return true;
}

// The search of SearchWindow and the waits, written back through the var parameters.
TWinRec SearchFrom(TProgramInfo& info) {
  TWinRec r;
  r.ClassName = lib::Str(info, "Class");
  r.WindowText = lib::Str(info, "Window");
  return r;
}
// Takes the record as the search left it: the var parameters Class and Window receive its texts
// and the routine's result is Found. Callers must therefore run the search between SearchFrom and
// this.
void WriteBack(TProgramInfo& info, const TWinRec& r) {
  info.WriteVarValue("Class", r.ClassName);
  info.WriteVarValue("Window", r.WindowText);
  WriteUnsigned(info, "Result", r.Found);
}

bool WaitClosed(TProgramInfo& info, TWindowId window, int32_t timeoutMs) {
  // Handle 0 stands for the active window. It is looked up once, before polling, so a later change
  // of focus does not change which window is waited for.
  if (window == 0) window = xwin::ActiveWindow();
  return PollUntil(info, timeoutMs, [window] { return !xwin::Exists(window); });
}

// The first top-level window matching the masks and process, or 0.
TWindowId SearchOnce(const std::string& className, const std::string& title, int32_t procId) {
  // The initializer is positional and relies on class name, window text and process id being the
  // first three fields of TWinRec, in that order.
  TWinRec r{className, title, static_cast<uint32_t>(procId)};
  return SearchWindows(r, false) ? r.Found : 0;
}

// Moves or sizes a window: `change` sets the new rectangle from the current one.
template <class F>
TFuncEvalEvent OnRect(F change) {
  // The returned handler outlives this call, so it holds its own copy of `change`. A window whose
  // rectangle cannot be read is left alone, and the procedure ends without an error.
  return [change](TProgramInfo& info) {
    TWindowId window = Handle(info);
    std::optional<xwin::TWindowRect> rect = xwin::Rect(window);
    if (!rect) return;
    change(*rect, lib::Int(info, "X"), lib::Int(info, "Y"), info.ReadVarValue("Abs").AsBoolean());
    xwin::SetRect(window, *rect);
  };
}

// The dock windows HideTaskbar hid, shown again by ShowTaskbar.
std::vector<TWindowId>& HiddenDocks() {
  // One list for the whole process: a taskbar hidden by one script can be shown again by another.
  static std::vector<TWindowId> docks;
  return docks;
}

}  // namespace

// Declares the unit's routines with their handlers. The handlers fetch arguments by parameter
// name, so a name in a declaration and the one read in its handler must change together.
// Parameters made with VS are var parameters, which the search routines overwrite through
// WriteBack.
void DeclareMFWindow(TScrUnit& unit) {
  const auto VS = [](const char* n) { return Var(n, "String"); };
  unit.AddFunction("FindWindow", {Str("Class"), Str("Window")}, "Integer", [](TProgramInfo& info) {
    WriteUnsigned(info, "Result", FindAmong(xwin::TopLevelWindows(), 0, lib::Str(info, "Class"), lib::Str(info, "Window")));
  });
  unit.AddFunction("FindWindowEx", {Int("Parent"), Int("ChildAfter"), Str("Class"), Str("Window")}, "Integer",
                   [](TProgramInfo& info) {
                     // Parent supplies the list and ChildAfter the place to resume, so passing
                     // each result back as ChildAfter walks through the matching children until 0
                     // comes back.
                     WriteUnsigned(info, "Result",
                                   FindAmong(xwin::Children(Handle(info, "Parent")), Handle(info, "ChildAfter"),
                                             lib::Str(info, "Class"), lib::Str(info, "Window")));
                   });
  unit.AddFunction("GetClassName", {Int("Window")}, "String",
                   [](TProgramInfo& info) { info.WriteResult(xwin::ClassName(Handle(info)).value_or("")); });
  unit.AddFunction("GetWindowText", {Int("Window")}, "String",
                   [](TProgramInfo& info) { info.WriteResult(xwin::Title(Handle(info))); });
  const std::pair<const char*, bool (*)(TWindowId)> tests[] = {
      {"IsIconic", xwin::Iconic},
      {"IsWindow", xwin::Exists},
      {"IsWindowEnabled", xwin::Exists},  // X windows have no disabled state
      {"IsWindowVisible", xwin::Visible},
      {"IsZoomed", xwin::Maximized}};
  // The table is local to this function, so each handler captures a copy of its function pointer
  // rather than a reference to the entry.
  for (auto [name, test] : tests)
    unit.AddFunction(name, {Int("Window")}, "Boolean",
                     [test = test](TProgramInfo& info) { info.WriteResult(test(Handle(info))); });
  unit.AddProcedure("HideTaskbar", {}, [](TProgramInfo&) {
    for (TWindowId dock : xwin::DockWindows())
      if (xwin::Visible(dock)) {
        // Only docks visible now are hidden and recorded, so ShowTaskbar does not bring up one
        // that was already hidden for another reason.
        xwin::Unmap(dock);
        HiddenDocks().push_back(dock);
      }
  });
  unit.AddProcedure("ShowTaskbar", {}, [](TProgramInfo&) {
    for (TWindowId dock : HiddenDocks()) xwin::Map(dock);
    // Emptying the list makes a second ShowTaskbar do nothing until docks are hidden again.
    HiddenDocks().clear();
  });
  unit.AddFunction("SearchWindow", {VS("Class"), VS("Window"), Int("ProcID")}, "Integer", [](TProgramInfo& info) {
    TWinRec r = SearchFrom(info);
    r.ProcID = static_cast<uint32_t>(lib::Int(info, "ProcID"));
    // The returned flag is not needed here, because the script gets its answer from r.Found in
    // WriteBack.
    SearchWindows(r, false);
    WriteBack(info, r);
  });
  unit.AddFunction("SearchWindowEx", {Int("Parent"), Int("ChildAfter"), VS("Class"), VS("Window"), Int("Num")},
                   "Integer", [](TProgramInfo& info) {
                     TWinRec r = SearchFrom(info);
                     r.ChildAfter = Handle(info, "ChildAfter");
                     r.Num = lib::Int(info, "Num");
                     SearchWindows(r, true, Handle(info, "Parent"));
                     WriteBack(info, r);
                   });
  unit.AddFunction("WaitForWindow", {VS("Class"), VS("Window"), Int("Timeout"), Int("ProcID")}, "Integer",
                   [](TProgramInfo& info) {
                     TWinRec r = SearchFrom(info);
                     r.ProcID = static_cast<uint32_t>(lib::Int(info, "ProcID"));
                     // The search is repeated on the same record, which is written back whether
                     // the wait succeeded or timed out.
                     PollUntil(info, lib::Int(info, "Timeout"), [&r] { return SearchWindows(r, false); });
                     WriteBack(info, r);
                   });
  unit.AddFunction("WaitForWindowEx", {Int("Parent"), VS("Class"), VS("Window"), Int("Timeout"), Int("Num")},
                   "Integer", [](TProgramInfo& info) {
                     TWinRec r = SearchFrom(info);
                     r.Num = lib::Int(info, "Num");
                     // Read once before the wait, so every poll searches under the same parent.
                     TWindowId parent = Handle(info, "Parent");
                     PollUntil(info, lib::Int(info, "Timeout"), [&] { return SearchWindows(r, true, parent); });
                     WriteBack(info, r);
                   });
  unit.AddFunction("WaitForWindowClose", {Int("Window"), Int("Timeout")}, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(WaitClosed(info, Handle(info), lib::Int(info, "Timeout")));
  });
  unit.AddFunction("WaitForWindowCloseEx", {Str("Class"), Str("Window"), Int("Timeout"), Int("ProcID")}, "Boolean",
                   [](TProgramInfo& info) {
                     TWindowId window = SearchOnce(lib::Str(info, "Class"), lib::Str(info, "Window"), lib::Int(info, "ProcID"));
                     // No match counts as closed and gives true at once. The test for 0 must come
                     // first, since WaitClosed would take 0 to mean the active window.
                     info.WriteResult(window == 0 || WaitClosed(info, window, lib::Int(info, "Timeout")));
                   });
  unit.AddFunction("WaitForWindowEnabled", {Int("Window"), Int("Timeout")}, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(xwin::Responds(Handle(info), lib::Int(info, "Timeout")));
  });
  unit.AddFunction("WaitForWindowEnabledEx", {Str("Class"), Str("Window"), Int("Timeout"), Int("ProcID")}, "Boolean",
                   [](TProgramInfo& info) {
                     TWindowId window = SearchOnce(lib::Str(info, "Class"), lib::Str(info, "Window"), lib::Int(info, "ProcID"));
                     // The window is searched for once, without waiting for it to appear; no match
                     // gives false straight away. The timeout applies only to Responds.
                     info.WriteResult(window != 0 && xwin::Responds(window, lib::Int(info, "Timeout")));
                   });
  unit.AddProcedure("WindowMove", {Int("Window"), Int("X"), Int("Y"), Val("Abs", "Boolean")},
                    OnRect([](xwin::TWindowRect& rect, int x, int y, bool abs) {
                      // With Left 100 and X 20, the new left edge is 20 when Abs is true and 120
                      // when it is false. Width and height stay as they were read.
                      rect.Left = abs ? x : rect.Left + x;
                      rect.Top = abs ? y : rect.Top + y;
                    }));
  unit.AddProcedure("WindowResize", {Int("Window"), Int("X"), Int("Y"), Val("Abs", "Boolean")},
                    OnRect([](xwin::TWindowRect& rect, int x, int y, bool abs) {
                      // X and Y are a size here, or a change of size without Abs: width 300 with X
                      // -50 becomes 250. The position is kept.
                      rect.Width = abs ? x : rect.Width + x;
                      rect.Height = abs ? y : rect.Height + y;
                    }));
}

}  // namespace kv

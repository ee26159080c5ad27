// Unit MFWindow: finding other programs' windows, waiting for them, moving and resizing them.
#include "hostlib/host_units.h"
#include "hostlib/pending_routines.h"

namespace kv {

void DeclareMFWindow(TScrUnit& unit) {
  const auto VS = [](const char* n) { return Var(n, "String"); };
  unit.AddFunction("FindWindow", {Str("Class"), Str("Window")}, "Integer", nullptr);
  unit.AddFunction("FindWindowEx", {Int("Parent"), Int("ChildAfter"), Str("Class"), Str("Window")}, "Integer", nullptr);
  unit.AddFunction("GetClassName", {Int("Window")}, "String", nullptr);
  unit.AddFunction("GetWindowText", {Int("Window")}, "String", nullptr);
  for (const char* name : {"IsIconic", "IsWindow", "IsWindowEnabled", "IsWindowVisible", "IsZoomed"})
    unit.AddFunction(name, {Int("Window")}, "Boolean", nullptr);
  unit.AddProcedure("HideTaskbar", {}, nullptr);
  unit.AddProcedure("ShowTaskbar", {}, nullptr);
  unit.AddFunction("SearchWindow", {VS("Class"), VS("Window"), Int("ProcID")}, "Integer", nullptr);
  unit.AddFunction("SearchWindowEx", {Int("Parent"), Int("ChildAfter"), VS("Class"), VS("Window"), Int("Num")}, "Integer",
                   nullptr);
  unit.AddFunction("WaitForWindow", {VS("Class"), VS("Window"), Int("Timeout"), Int("ProcID")}, "Integer", nullptr);
  unit.AddFunction("WaitForWindowEx", {Int("Parent"), VS("Class"), VS("Window"), Int("Timeout"), Int("Num")}, "Integer",
                   nullptr);
  unit.AddFunction("WaitForWindowClose", {Int("Window"), Int("Timeout")}, "Boolean", nullptr);
  unit.AddFunction("WaitForWindowCloseEx", {Str("Class"), Str("Window"), Int("Timeout"), Int("ProcID")}, "Boolean", nullptr);
  unit.AddFunction("WaitForWindowEnabled", {Int("Window"), Int("Timeout")}, "Boolean", nullptr);
  unit.AddFunction("WaitForWindowEnabledEx", {Str("Class"), Str("Window"), Int("Timeout"), Int("ProcID")}, "Boolean", nullptr);
  unit.AddProcedure("WindowMove", {Int("Window"), Int("X"), Int("Y"), Val("Abs", "Boolean")}, nullptr);
  unit.AddProcedure("WindowResize", {Int("Window"), Int("X"), Int("Y"), Val("Abs", "Boolean")}, nullptr);
  constexpr const char* kPending[] = {
      "FindWindow",    "FindWindowEx",  "GetClassName",       "GetWindowText",        "IsIconic",
      "IsWindow",      "IsWindowEnabled", "IsWindowVisible",  "IsZoomed",             "HideTaskbar",
      "ShowTaskbar",   "SearchWindow",  "SearchWindowEx",     "WaitForWindow",        "WaitForWindowEx",
      "WaitForWindowClose", "WaitForWindowCloseEx", "WaitForWindowEnabled", "WaitForWindowEnabledEx",
      "WindowMove",    "WindowResize"};
  BindPendingRoutines(unit, kPending);
}

}  // namespace kv

// Unit MFSystem: other programs, shutting down, mailslots, the process list, window messages,
// 16-bit halves and simulated key strokes.
#include "hostlib/host_units.h"
#include "hostlib/pending_routines.h"

namespace kv {

void DeclareMFSystem(TScrUnit& unit) {
  unit.AddFunction("ShellExecute", {Str("Operation"), Str("Filename"), Str("Parameters"), Str("Directory"), Int("ShowCmd")},
                   "Integer", nullptr);
  unit.AddFunction("ShellExecuteWait", {Str("Filename"), Str("Parameters"), Str("Directory"), Int("ShowCmd")}, "Boolean",
                   nullptr);
  unit.AddFunction("ExitWindowsEx", {Int("Flags")}, "Boolean", nullptr);
  unit.AddFunction("WriteMailslot", {Str("Machine"), Str("Mailslot"), Str("Text")}, "Boolean", nullptr);
  unit.AddFunction("GetProcessList", {}, "TStringList", nullptr);
  unit.AddFunction("IsFileActive", {Str("FileName")}, "Boolean", nullptr);
  unit.AddFunction("KillProcess", {Int("Window"), Str("FileName"), Bool("KillAll")}, "Boolean", nullptr);
  unit.AddFunction("HiWord", {Int("Value")}, "Integer", [](TProgramInfo& info) {
    info.WriteResult(static_cast<int32_t>(static_cast<uint32_t>(info.ReadVarValue("Value").AsInteger()) >> 16));
  });
  unit.AddFunction("LoWord", {Int("Value")}, "Integer", [](TProgramInfo& info) {
    info.WriteResult(static_cast<int32_t>(static_cast<uint32_t>(info.ReadVarValue("Value").AsInteger()) & 0xFFFF));
  });
  unit.AddFunction("MakeLong", {Int("Low"), Int("High")}, "Integer", [](TProgramInfo& info) {
    uint32_t low = static_cast<uint32_t>(info.ReadVarValue("Low").AsInteger()) & 0xFFFF;
    uint32_t high = static_cast<uint32_t>(info.ReadVarValue("High").AsInteger());
    info.WriteResult(static_cast<int32_t>((high << 16) | low));
  });
  unit.AddFunction("PostMessage", {Int("Window"), Int("Msg"), Int("WParam"), Int("LParam")}, "Boolean", nullptr);
  unit.AddFunction("SendMessage", {Int("Window"), Int("Msg"), Int("WParam"), Int("LParam")}, "Integer", nullptr);
  unit.AddProcedure("SendKeys", {Str("Keys")}, nullptr);
  unit.AddProcedure("SendKeysEx", {Str("Keys"), Int("Wait")}, nullptr);
  unit.AddFunction("SendKeysWin", {Int("Window"), Str("Keys")}, "Integer", nullptr);
  unit.AddFunction("SendKeysWinEx", {Int("Window"), Str("Keys"), Int("Wait"), Bool("Back")}, "Integer", nullptr);
  unit.AddFunction("SendKeysNamedWin", {Str("Window"), Str("Keys")}, "Integer", nullptr);
  unit.AddFunction("SendKeysNamedWinEx", {Str("Window"), Str("Keys"), Int("Wait"), Bool("Back")}, "Integer", nullptr);
  constexpr const char* kPending[] = {
      "ShellExecute", "ShellExecuteWait", "ExitWindowsEx",   "WriteMailslot", "GetProcessList",
      "IsFileActive", "KillProcess",      "PostMessage",     "SendMessage",   "SendKeys",
      "SendKeysEx",   "SendKeysWin",      "SendKeysWinEx",   "SendKeysNamedWin", "SendKeysNamedWinEx"};
  BindPendingRoutines(unit, kPending);
}

}  // namespace kv

// Unit MFString: token lists, column formatting, path cropping, translation, German number words,
// pattern comparisons, CRC-32, code pages and calling a script function per string.
#include "hostlib/host_units.h"
#include "hostlib/pending_routines.h"

namespace kv {

void DeclareMFString(TScrUnit& unit) {
  const auto L = [](const char* n) { return Val(n, "TStringList"); };
  unit.AddFunction("ANSI2OEM", {Str("S")}, "String", nullptr);
  unit.AddFunction("ChangeTokenValue", {Str("S"), Str("Name"), Str("Value"), Str("Delimiter")}, "String", nullptr);
  unit.AddFunction("Chr", {Int("Byte")}, "String", nullptr);
  unit.AddFunction("CmpRE", {Str("S"), Str("RE")}, "Boolean", nullptr);
  unit.AddFunction("CmpWC", {Str("S"), Str("WC"), Bool("Case")}, "Boolean", nullptr);
  unit.AddFunction("Crop", {Str("S"), Int("Len"), Int("Dir"), Str("Delimiter")}, "String", nullptr);
  unit.AddFunction("ForEach", {L("List"), Str("Func"), Int("Flag")}, "Boolean", nullptr);
  unit.AddProcedure("FormatColumns", {L("List"), Str("Delimiter"), Str("Space"), Int("Adjustment")}, nullptr);
  unit.AddFunction("GetCRC32FromString", {Str("S")}, "Integer", nullptr);
  unit.AddFunction("GetStringFromList", {L("List"), Str("Delimiter")}, "String", nullptr);
  unit.AddFunction("GetTokenList", {Str("S"), Str("Delimiter"), Bool("Repeater"), Bool("IgnoreFirst"), Bool("IgnoreLast")},
                   "TStringList", nullptr);
  unit.AddFunction("IncWC", {Str("S"), Str("WC"), Bool("Case")}, "String", nullptr);
  unit.AddFunction("Num2Text", {Int("Num")}, "String", nullptr);
  unit.AddFunction("OEM2ANSI", {Str("S")}, "String", nullptr);
  unit.AddFunction("Ord", {Str("Char")}, "Integer", nullptr);
  unit.AddFunction("PosX", {Str("SubStr"), Str("S")}, "Integer", nullptr);
  unit.AddFunction("StringOfChar", {Str("Ch"), Int("Count")}, "String", nullptr);
  unit.AddFunction("TestWC", {Str("S")}, "Integer", nullptr);
  unit.AddFunction("Translate", {Str("S"), Str("Out"), Str("In"), Str("Place"), Bool("Case")}, "String", nullptr);
  constexpr const char* kPending[] = {
      "ANSI2OEM", "ChangeTokenValue", "Chr",       "CmpRE",        "CmpWC",   "Crop",     "ForEach",
      "FormatColumns", "GetCRC32FromString", "GetStringFromList", "GetTokenList", "IncWC", "Num2Text",
      "OEM2ANSI", "Ord",              "PosX",      "StringOfChar", "TestWC",  "Translate"};
  BindPendingRoutines(unit, kPending);
}

}  // namespace kv

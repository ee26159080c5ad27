// Units MFIniFiles, MFRegistry and MFShell: INI files, the registry and the desktop refresh.
#include "hostlib/host_units.h"
#include "hostlib/pending_routines.h"

namespace kv {

void DeclareMFIniFiles(TScrUnit& unit) {
  TScrClass& ini = unit.AddClass("TIniFile");
  ini.AddConstructor("Create", {Str("FileName")}, nullptr);
  ini.AddMethod("Destroy", {}, "", nullptr, maOverride).Kind = TMethodKind::mkDestructor;
  ini.AddMethod("DeleteKey", {Str("Section"), Str("Ident")}, "", nullptr);
  ini.AddMethod("EraseSection", {Str("Section")}, "", nullptr);
  // The typed reads and writes: Read<Type>(Section, Ident, Default): Type and Write<Type>(Section, Ident, Value).
  const std::pair<const char*, const char*> typed[] = {{"Bool", "Boolean"},  {"Date", "DateTime"},
                                                       {"DateTime", "DateTime"}, {"Float", "Float"},
                                                       {"Integer", "Integer"},   {"String", "String"},
                                                       {"Time", "DateTime"}};
  for (auto [suffix, type] : typed)
    ini.AddMethod(std::string("Read") + suffix, {Str("Section"), Str("Ident"), Val("Default", type)}, type, nullptr);
  ini.AddMethod("ReadFileName", {}, "String", nullptr);
  ini.AddMethod("ReadSection", {Str("Section"), Val("Strings", "TStringList")}, "", nullptr);
  ini.AddMethod("ReadSections", {Val("Strings", "TStringList")}, "", nullptr);
  ini.AddMethod("ReadSectionValues", {Str("Section"), Val("Strings", "TStringList")}, "", nullptr);
  ini.AddMethod("SectionExists", {Str("Section")}, "Boolean", nullptr);
  ini.AddMethod("UpdateFile", {}, "", nullptr);
  ini.AddMethod("ValueExists", {Str("Section"), Str("Ident")}, "Boolean", nullptr);
  for (auto [suffix, type] : typed)
    ini.AddMethod(std::string("Write") + suffix, {Str("Section"), Str("Ident"), Val("Value", type)}, "", nullptr);
  ini.AddProperty("FileName", "String", "ReadFileName");
  constexpr const char* kPending[] = {"TIniFile.*"};
  BindPendingRoutines(unit, kPending);
}

void DeclareMFRegistry(TScrUnit& unit) {
  unit.AddProcedure("RegCreateKey", {Int("MainKey"), Str("SubKey")}, nullptr);
  unit.AddProcedure("RegDeleteKey", {Int("MainKey"), Str("SubKey")}, nullptr);
  unit.AddProcedure("RegDeleteValue", {Int("MainKey"), Str("SubKey"), Str("ValName")}, nullptr);
  unit.AddFunction("RegReadInteger", {Int("MainKey"), Str("SubKey"), Str("ValName"), Int("ValDef")}, "Integer", nullptr);
  unit.AddFunction("RegReadString", {Int("MainKey"), Str("SubKey"), Str("ValName"), Str("ValDef")}, "String", nullptr);
  unit.AddFunction("RegGetType", {Int("MainKey"), Str("SubKey"), Str("ValName"), Var("Size", "Integer")}, "Integer", nullptr);
  unit.AddFunction("RegKeyExists", {Int("MainKey"), Str("SubKey")}, "Boolean", nullptr);
  unit.AddFunction("RegValueExists", {Int("MainKey"), Str("SubKey"), Str("ValName")}, "Boolean", nullptr);
  unit.AddProcedure("RegWriteInteger", {Int("MainKey"), Str("SubKey"), Str("ValName"), Int("Value")}, nullptr);
  unit.AddProcedure("RegWriteString", {Int("MainKey"), Str("SubKey"), Str("ValName"), Str("Value")}, nullptr);
  constexpr const char* kPending[] = {"RegCreateKey",  "RegDeleteKey", "RegDeleteValue", "RegReadInteger",
                                      "RegReadString", "RegGetType",   "RegKeyExists",   "RegValueExists",
                                      "RegWriteInteger", "RegWriteString"};
  BindPendingRoutines(unit, kPending);
}

void DeclareMFShell(TScrUnit& unit) {
  unit.AddProcedure("DesktopRefresh", {}, nullptr);
  constexpr const char* kPending[] = {"DesktopRefresh"};
  BindPendingRoutines(unit, kPending);
}

}  // namespace kv

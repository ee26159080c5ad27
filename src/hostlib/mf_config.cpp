// Units MFIniFiles, MFRegistry and MFShell: INI files, the registry and the desktop refresh.
#include "hostlib/host_units.h"
#include "hostlib/ini_file.h"
#include "hostlib/pending_routines.h"
#include "hostlib/script_string_list.h"
#include "platform/date_time.h"
#include "platform/text_utils.h"
#include "scriptlib/string_ops.h"

namespace kv {

namespace {

std::string Text(TProgramInfo& info, const char* name) { return info.ReadVarValue(name).AsString(); }

TIniFile& IniOf(TExternalObject* obj) {
  auto* ini = dynamic_cast<TIniFile*>(obj);
  if (!ini) throw Exception("Invalid external object.");
  return *ini;
}

// A method handler on Self's INI file.
template <class F>
TMethodEvalEvent OnIni(F f) {
  return [f](TProgramInfo& info, TExternalObject* obj) { f(info, IniOf(obj)); };
}

// Fills the script list `Strings` with `lines` through Clear and Add (a sorted list sorts them).
void FillList(TProgramInfo& info, const std::vector<std::string>& lines) {
  TScrStringList* list = ReadStringList(info, "Strings");
  if (!list) return;
  list->Clear();
  for (const std::string& line : lines) list->Add(line);
}

// Text forms of dates and times in the file: ISO 8601, to the millisecond.
std::string DateText(double v) { return DateTimeToIso(v).substr(0, 10); }
std::string TimeText(double v) { return DateTimeToIso(v - static_cast<int64_t>(v)).substr(11); }
std::optional<double> ParseDate(const std::string& s) { return s.size() == 10 ? IsoToDateTime(s) : std::nullopt; }
std::optional<double> ParseTime(const std::string& s) {
  auto v = IsoToDateTime("1899-12-30T" + s);
  return v && s.size() >= 8 ? v : std::nullopt;
}

// One typed entry kind: how its value is written and read back (none: the Default stands).
struct TTyped {
  const char* Suffix;
  const char* Type;
  std::string (*Write)(const TVariant& v);
  std::optional<TVariant> (*Read)(const std::string& text);
};

const TTyped kTyped[] = {
    {"Bool", "Boolean", [](const TVariant& v) { return std::string(v.AsBoolean() ? "1" : "0"); },
     [](const std::string& s) -> std::optional<TVariant> {
       auto i = strops::TryStrToInt(s);
       return i ? std::optional<TVariant>(TVariant(*i != 0)) : std::nullopt;
     }},
    {"Date", "DateTime", [](const TVariant& v) { return DateText(v.AsFloat()); },
     [](const std::string& s) -> std::optional<TVariant> {
       auto d = ParseDate(s);
       return d ? std::optional<TVariant>(TVariant::DateTime(*d)) : std::nullopt;
     }},
    {"DateTime", "DateTime", [](const TVariant& v) { return DateTimeToIso(v.AsFloat()); },
     [](const std::string& s) -> std::optional<TVariant> {
       auto d = IsoToDateTime(s);
       return d ? std::optional<TVariant>(TVariant::DateTime(*d)) : std::nullopt;
     }},
    {"Float", "Float", [](const TVariant& v) { return FloatToText(v.AsFloat()); },
     [](const std::string& s) -> std::optional<TVariant> {
       auto f = strops::TryStrToFloat(s);
       return f ? std::optional<TVariant>(TVariant(*f)) : std::nullopt;
     }},
    {"Integer", "Integer", [](const TVariant& v) { return std::to_string(v.AsInteger()); },
     [](const std::string& s) -> std::optional<TVariant> {
       auto i = strops::TryStrToInt(s);
       return i ? std::optional<TVariant>(TVariant(*i)) : std::nullopt;
     }},
    {"String", "String", [](const TVariant& v) { return v.AsString(); },
     [](const std::string& s) -> std::optional<TVariant> { return TVariant(s); }},
    {"Time", "DateTime", [](const TVariant& v) { return TimeText(v.AsFloat()); },
     [](const std::string& s) -> std::optional<TVariant> {
       auto t = ParseTime(s);
       return t ? std::optional<TVariant>(TVariant::DateTime(*t)) : std::nullopt;
     }},
};

}  // namespace

void DeclareMFIniFiles(TScrUnit& unit) {
  TScrClass& ini = unit.AddClass("TIniFile");
  ini.AddConstructor("Create", {Str("FileName")}, nullptr, [](TProgramInfo& info, TExternalObject*& obj) {
    delete obj;  // a constructor run again on an object starts over with the new name
    obj = new TIniFile(Text(info, "FileName"));
  });
  TScrMethod& destroy =
      ini.AddMethod("Destroy", {}, "", [](TProgramInfo&, TExternalObject* obj) { delete obj; }, maOverride);
  destroy.Kind = TMethodKind::mkDestructor;
  ini.OnObjectDestroy = [](TExternalObject* obj) { delete obj; };
  ini.AddMethod("DeleteKey", {Str("Section"), Str("Ident")}, "", OnIni([](TProgramInfo& info, TIniFile& f) {
                  f.DeleteKey(Text(info, "Section"), Text(info, "Ident"));
                }));
  ini.AddMethod("EraseSection", {Str("Section")}, "",
                OnIni([](TProgramInfo& info, TIniFile& f) { f.EraseSection(Text(info, "Section")); }));
  for (const TTyped& t : kTyped)
    ini.AddMethod(std::string("Read") + t.Suffix, {Str("Section"), Str("Ident"), Val("Default", t.Type)}, t.Type,
                  OnIni([&t](TProgramInfo& info, TIniFile& f) {
                    std::optional<std::string> text = f.Read(Text(info, "Section"), Text(info, "Ident"));
                    std::optional<TVariant> v = text ? t.Read(*text) : std::nullopt;
                    info.WriteResult(v ? *v : info.ReadVarValue("Default"));
                  }));
  ini.AddMethod("ReadFileName", {}, "String",
                OnIni([](TProgramInfo& info, TIniFile& f) { info.WriteResult(f.FileName()); }));
  ini.AddMethod("ReadSection", {Str("Section"), Val("Strings", "TStringList")}, "",
                OnIni([](TProgramInfo& info, TIniFile& f) { FillList(info, f.EntryNames(Text(info, "Section"))); }));
  ini.AddMethod("ReadSections", {Val("Strings", "TStringList")}, "",
                OnIni([](TProgramInfo& info, TIniFile& f) { FillList(info, f.SectionNames()); }));
  ini.AddMethod("ReadSectionValues", {Str("Section"), Val("Strings", "TStringList")}, "",
                OnIni([](TProgramInfo& info, TIniFile& f) { FillList(info, f.SectionValues(Text(info, "Section"))); }));
  ini.AddMethod("SectionExists", {Str("Section")}, "Boolean", OnIni([](TProgramInfo& info, TIniFile& f) {
                  info.WriteResult(!f.EntryNames(Text(info, "Section")).empty());
                }));
  ini.AddMethod("UpdateFile", {}, "", OnIni([](TProgramInfo&, TIniFile&) {}));  // every write is on disk already
  ini.AddMethod("ValueExists", {Str("Section"), Str("Ident")}, "Boolean", OnIni([](TProgramInfo& info, TIniFile& f) {
                  bool found = false;
                  for (const std::string& name : f.EntryNames(Text(info, "Section")))
                    found = found || SameText(name, Text(info, "Ident"));
                  info.WriteResult(found);
                }));
  for (const TTyped& t : kTyped)
    ini.AddMethod(std::string("Write") + t.Suffix, {Str("Section"), Str("Ident"), Val("Value", t.Type)}, "",
                  OnIni([&t](TProgramInfo& info, TIniFile& f) {
                    f.WriteString(Text(info, "Section"), Text(info, "Ident"), t.Write(info.ReadVarValue("Value")));
                  }));
  ini.AddProperty("FileName", "String", "ReadFileName");
}

void DeclareMFRegistry(TScrUnit& unit) {
  unit.AddProcedure("RegCreateKey", {Int("MainKey"), Str("SubKey")}, nullptr);
  unit.AddProcedure("RegDeleteKey", {Int("MainKey"), Str("SubKey")}, nullptr);
  unit.AddProcedure("RegDeleteValue", {Int("MainKey"), Str("SubKey"), Str("ValName")}, nullptr);
  unit.AddFunction("RegReadInteger", {Int("MainKey"), Str("SubKey"), Str("ValName"), Int("ValDef")}, "Integer", nullptr);
  unit.AddFunction("RegReadString", {Int("MainKey"), Str("SubKey"), Str("ValName"), Str("ValDef")}, "String", nullptr);
  unit.AddFunction("RegGetType", {Int("MainKey"), Str("SubKey"), Str("ValName"), Var("Size", "Integer")}, "Integer",
                   nullptr);
  unit.AddFunction("RegKeyExists", {Int("MainKey"), Str("SubKey")}, "Boolean", nullptr);
  unit.AddFunction("RegValueExists", {Int("MainKey"), Str("SubKey"), Str("ValName")}, "Boolean", nullptr);
  unit.AddProcedure("RegWriteInteger", {Int("MainKey"), Str("SubKey"), Str("ValName"), Int("Value")}, nullptr);
  unit.AddProcedure("RegWriteString", {Int("MainKey"), Str("SubKey"), Str("ValName"), Str("Value")}, nullptr);
  constexpr const char* kPending[] = {"RegCreateKey",    "RegDeleteKey",  "RegDeleteValue", "RegReadInteger",
                                      "RegReadString",   "RegGetType",    "RegKeyExists",   "RegValueExists",
                                      "RegWriteInteger", "RegWriteString"};
  BindPendingRoutines(unit, kPending);
}

void DeclareMFShell(TScrUnit& unit) {
  unit.AddProcedure("DesktopRefresh", {}, nullptr);
  constexpr const char* kPending[] = {"DesktopRefresh"};
  BindPendingRoutines(unit, kPending);
}

}  // namespace kv

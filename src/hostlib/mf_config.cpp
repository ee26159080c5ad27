// Units MFIniFiles, MFRegistry and MFShell: INI files, the registry and the desktop refresh.
#include "hostlib/host_units.h"
#include "hostlib/ini_file.h"
#include "hostlib/notice_once.h"
#include "hostlib/script_string_list.h"
#include "platform/date_time.h"
#include "platform/registry_store.h"
#include "platform/text_utils.h"
#include "scriptlib/builtins.h"
#include "scriptlib/string_ops.h"

namespace kv {

namespace {

// Gives the object behind a script instance as a TIniFile. The dynamic_cast also yields null for a
// null pointer, so a method called on an instance without an object raises the exception instead
// of reading through null.
TIniFile& IniOf(TExternalObject* obj) {
  auto* ini = dynamic_cast<TIniFile*>(obj);
  if (!ini) throw Exception("Invalid external object.");
  return *ini;
}

// A method handler on Self's INI file.
template <class F>
TMethodEvalEvent OnIni(F f) {
  // The wrapper keeps its own copy of f, since the handler runs long after the declaring call has
  // returned. The object is checked on each call, before f sees it.
  return [f](TProgramInfo& info, TExternalObject* obj) { f(info, IniOf(obj)); };
}

// Fills the script list `Strings` with `lines` through Clear and Add (a sorted list sorts them).
void FillList(TProgramInfo& info, const std::vector<std::string>& lines) {
  TScrStringList* list = ReadStringList(info, "Strings");
  if (!list) return;
  // Clearing comes first, so a missing section or file leaves the script with an empty list and
  // not with its former lines.
  list->Clear();
  for (const std::string& line : lines) list->Add(line);
}

// Text forms of dates and times in the file: ISO 8601, to the millisecond.
std::string DateText(double v) { return DateTimeToIso(v).substr(0, 10); }
// Subtracting the whole days leaves the time of day: 45000.75 becomes 0.75, which is 18:00. Index
// 11 is the first character after the ten of the date and the 'T'.
std::string TimeText(double v) { return DateTimeToIso(v - static_cast<int64_t>(v)).substr(11); }
// The length test accepts a bare date only; an entry written by WriteDateTime is longer and makes
// ReadDate return its Default.
std::optional<double> ParseDate(const std::string& s) { return s.size() == 10 ? IsoToDateTime(s) : std::nullopt; }
// The text is completed with day zero of the date-time count, so the parsed number is the time of
// day alone. At least eight characters are asked for, as in "08:30:00"; a shorter "08:30" gives
// the Default.
std::optional<double> ParseTime(const std::string& s) {
  auto v = IsoToDateTime("1899-12-30T" + s);
  return v && s.size() >= 8 ? v : std::nullopt;
}

// One typed entry kind: how its value is written and read back (none: the Default stands).
struct TTyped {
  // Suffix completes the method names, "Read" and "Write" plus "Bool" for instance, and Type is
  // the script type of the Default and Value parameters and of the read's result.
  const char* Suffix;
  const char* Type;
  std::string (*Write)(const TVariant& v);
  std::optional<TVariant> (*Read)(const std::string& text);
};

// DeclareMFIniFiles walks this table twice, once for the readers and once for the writers, so a
// new row adds both methods. The handlers keep references to the rows, which therefore need static
// storage. Read must return none for text it cannot parse, not a value of its own, or the script's
// Default would be lost.
const TTyped kTyped[] = {
    {"Bool", "Boolean", [](const TVariant& v) { return std::string(v.AsBoolean() ? "1" : "0"); },
     [](const std::string& s) -> std::optional<TVariant> {
       // Any integer other than 0 counts as true, so "2" and "-1" do as well as the "1" that the
       // writer stores.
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
    obj = new TIniFile(lib::Str(info, "FileName"));
  });
  TScrMethod& destroy =
      ini.AddMethod("Destroy", {}, "", [](TProgramInfo&, TExternalObject* obj) { delete obj; }, maOverride);
  destroy.Kind = TMethodKind::mkDestructor;
  ini.OnObjectDestroy = [](TExternalObject* obj) { delete obj; };
  ini.AddMethod("DeleteKey", {Str("Section"), Str("Ident")}, "", OnIni([](TProgramInfo& info, TIniFile& f) {
                  f.DeleteKey(lib::Str(info, "Section"), lib::Str(info, "Ident"));
                }));
  ini.AddMethod("EraseSection", {Str("Section")}, "",
                OnIni([](TProgramInfo& info, TIniFile& f) { f.EraseSection(lib::Str(info, "Section")); }));
  // Capturing t by reference binds the handler to the table row and not to the loop variable, so
  // the ten or so calls made later by a script still find the right converter.
  for (const TTyped& t : kTyped)
    ini.AddMethod(std::string("Read") + t.Suffix, {Str("Section"), Str("Ident"), Val("Default", t.Type)}, t.Type,
                  OnIni([&t](TProgramInfo& info, TIniFile& f) {
                    std::optional<std::string> text = f.Read(lib::Str(info, "Section"), lib::Str(info, "Ident"));
                    // Two cases lead to the Default: no such entry, and an entry whose text does
                    // not parse. An entry with an empty value is present, so ReadString returns
                    // the empty text and not the Default.
                    std::optional<TVariant> v = text ? t.Read(*text) : std::nullopt;
                    info.WriteResult(v ? *v : info.ReadVarValue("Default"));
                  }));
  ini.AddMethod("ReadFileName", {}, "String",
                OnIni([](TProgramInfo& info, TIniFile& f) { info.WriteResult(f.FileName()); }));
  ini.AddMethod("ReadSection", {Str("Section"), Val("Strings", "TStringList")}, "",
                OnIni([](TProgramInfo& info, TIniFile& f) { FillList(info, f.EntryNames(lib::Str(info, "Section"))); }));
  ini.AddMethod("ReadSections", {Val("Strings", "TStringList")}, "",
                OnIni([](TProgramInfo& info, TIniFile& f) { FillList(info, f.SectionNames()); }));
  ini.AddMethod("ReadSectionValues", {Str("Section"), Val("Strings", "TStringList")}, "",
                OnIni([](TProgramInfo& info, TIniFile& f) { FillList(info, f.SectionValues(lib::Str(info, "Section"))); }));
  // The test is for entries, not for the header: a section that holds only comments or nothing at
  // all answers false, although ReadSections lists its name.
  ini.AddMethod("SectionExists", {Str("Section")}, "Boolean", OnIni([](TProgramInfo& info, TIniFile& f) {
                  info.WriteResult(!f.EntryNames(lib::Str(info, "Section")).empty());
                }));
  ini.AddMethod("UpdateFile", {}, "", OnIni([](TProgramInfo&, TIniFile&) {}));  // every write is on disk already
  // Unlike the typed readers, this looks only at names, so an entry whose value would not parse
  // still exists.
  ini.AddMethod("ValueExists", {Str("Section"), Str("Ident")}, "Boolean", OnIni([](TProgramInfo& info, TIniFile& f) {
                  const std::string ident = lib::Str(info, "Ident");
                  bool found = false;
                  for (const std::string& name : f.EntryNames(lib::Str(info, "Section"))) found = found || SameText(name, ident);
                  info.WriteResult(found);
                }));
  for (const TTyped& t : kTyped)
    ini.AddMethod(std::string("Write") + t.Suffix, {Str("Section"), Str("Ident"), Val("Value", t.Type)}, "",
                  OnIni([&t](TProgramInfo& info, TIniFile& f) {
                    // The value is turned into text before WriteString loads the file, so a
                    // failing conversion leaves the file untouched.
                    f.WriteString(lib::Str(info, "Section"), lib::Str(info, "Ident"), t.Write(info.ReadVarValue("Value")));
                  }));
  ini.AddProperty("FileName", "String", "ReadFileName");
}

namespace {

// Script Integers are signed, so a root with its top bit set arrives negative; the cast restores
// it: -2147483647 becomes 0x80000001.
uint32_t RootOf(TProgramInfo& info) { return static_cast<uint32_t>(lib::Int(info, "MainKey")); }

// Runs a registry call; a hive that cannot be read or written leaves the default result, with
// the store's message (naming the file) on stderr once.
template <class F>
TFuncEvalEvent OnRegistry(F f) {
  // Since an exception ends f midway, a function handler must write its default result before it
  // calls the store. The script then sees that default and no error.
  return [f](TProgramInfo& info) {
    try {
      f(info, RootOf(info), lib::Str(info, "SubKey"));
    } catch (const Exception& e) {
      NoticeOnce(e.Message());
    }
  };
}

// Takes the value's name from the parameter ValName, so only routines that declare one may call
// it. None means that there is no such value; a failing store throws through to OnRegistry.
std::optional<TRegistryValue> ReadNamedValue(TProgramInfo& info, uint32_t root, const std::string& key) {
  return registry::ReadValue(root, key, lib::Str(info, "ValName"));
}

}  // namespace

void DeclareMFRegistry(TScrUnit& unit) {
  const std::vector<TScrParam> key = {Int("MainKey"), Str("SubKey")};
  // Builds a parameter list from the two shared leading parameters, which OnRegistry reads by
  // name, and the routine's own. It refers to `key`, so it is usable only within this function.
  const auto with = [&key](std::vector<TScrParam> more) {
    std::vector<TScrParam> all = key;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  unit.AddProcedure("RegCreateKey", key, OnRegistry([](TProgramInfo&, uint32_t root, const std::string& subKey) {
                      registry::CreateKey(root, subKey);
                    }));
  unit.AddProcedure("RegDeleteKey", key, OnRegistry([](TProgramInfo&, uint32_t root, const std::string& subKey) {
                      registry::DeleteKey(root, subKey);
                    }));
  unit.AddProcedure("RegDeleteValue", with({Str("ValName")}),
                    OnRegistry([](TProgramInfo& info, uint32_t root, const std::string& subKey) {
                      registry::DeleteValue(root, subKey, lib::Str(info, "ValName"));
                    }));
  unit.AddFunction("RegReadInteger", with({Str("ValName"), Int("ValDef")}), "Integer",
                   OnRegistry([](TProgramInfo& info, uint32_t root, const std::string& subKey) {
                     // The default goes out first and is overwritten on success; the early return
                     // and an exception both rely on it.
                     info.WriteResult(lib::Int(info, "ValDef"));
                     auto value = ReadNamedValue(info, root, subKey);
                     // The stored type is not consulted, only the length: up to four bytes are
                     // taken as a number, and longer data leaves ValDef.
                     if (!value || value->Data.size() > 4) return;
                     // The bytes 34 12 (hex) give 0x1234, that is 4660, and empty data gives 0.
                     // Going through unsigned char keeps bytes of 0x80 and above from being
                     // sign-extended over the higher ones.
                     uint32_t number = 0;  // little-endian, missing high bytes 0
                     for (size_t i = 0; i < value->Data.size(); ++i)
                       number |= uint32_t(static_cast<unsigned char>(value->Data[i])) << (8 * i);
                     info.WriteResult(static_cast<int32_t>(number));
                   }));
  unit.AddFunction("RegReadString", with({Str("ValName"), Str("ValDef")}), "String",
                   OnRegistry([](TProgramInfo& info, uint32_t root, const std::string& subKey) {
                     info.WriteResult(lib::Str(info, "ValDef"));
                     auto value = ReadNamedValue(info, root, subKey);
                     // Text ends at the first zero byte, or with the data when there is none. Data
                     // of more than 1024 bytes leaves ValDef; it is not cut short.
                     if (value && value->Data.size() <= 1024)
                       info.WriteResult(value->Data.substr(0, value->Data.find('\0')));
                   }));
  unit.AddFunction("RegGetType", with({Str("ValName"), Var("Size", "Integer")}), "Integer",
                   OnRegistry([](TProgramInfo& info, uint32_t root, const std::string& subKey) {
                     info.WriteResult(0);
                     auto value = ReadNamedValue(info, root, subKey);
                     // A missing value gives 0 and leaves the caller's Size variable as it was.
                     if (!value) return;
                     info.WriteResult(static_cast<int32_t>(value->Type));
                     info.WriteVarValue("Size", static_cast<int32_t>(value->Data.size()));
                   }));
  unit.AddFunction("RegKeyExists", key, "Boolean",
                   OnRegistry([](TProgramInfo& info, uint32_t root, const std::string& subKey) {
                     // Looks redundant, but it is the answer that stands when KeyExists throws.
                     info.WriteResult(false);
                     info.WriteResult(registry::KeyExists(root, subKey));
                   }));
  unit.AddFunction("RegValueExists", with({Str("ValName")}), "Boolean",
                   OnRegistry([](TProgramInfo& info, uint32_t root, const std::string& subKey) {
                     info.WriteResult(false);
                     info.WriteResult(ReadNamedValue(info, root, subKey).has_value());
                   }));
  unit.AddProcedure("RegWriteInteger", with({Str("ValName"), Int("Value")}),
                    OnRegistry([](TProgramInfo& info, uint32_t root, const std::string& subKey) {
                      // Shifting is done on the unsigned form, so negative numbers keep their bit
                      // pattern: -1 is stored as four FF bytes.
                      auto number = static_cast<uint32_t>(lib::Int(info, "Value"));
                      std::string bytes;
                      // The lowest byte goes first, the order in which RegReadInteger puts them
                      // together again: 4660 becomes 34 12 00 00 (hex).
                      for (int i = 0; i < 4; ++i) bytes += static_cast<char>(number >> (8 * i));
                      registry::WriteValue(root, subKey, lib::Str(info, "ValName"), {REG_DWORD, bytes});
                    }));
  unit.AddProcedure("RegWriteString", with({Str("ValName"), Str("Value")}),
                    OnRegistry([](TProgramInfo& info, uint32_t root, const std::string& subKey) {
                      // The text is handed over without a terminating zero; RegReadString accepts
                      // data with or without one.
                      registry::WriteValue(root, subKey, lib::Str(info, "ValName"), {REG_SZ, lib::Str(info, "Value")});
                    }));
}

void DeclareMFShell(TScrUnit& unit) {
  // Linux desktops redraw their icons when files change; there is no Program Manager window to
  // ask, which is the case in which the routine does nothing.
  unit.AddProcedure("DesktopRefresh", {}, [](TProgramInfo&) {});
}

}  // namespace kv

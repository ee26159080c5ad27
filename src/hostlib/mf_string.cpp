// Unit MFString: token lists, column formatting, path cropping, translation, German number words,
// pattern comparisons, CRC-32, code pages and calling a script function per string.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "hostlib/crc32.h"
#include "hostlib/host_units.h"
#include "hostlib/oem_code_page.h"
#include "hostlib/script_string_list.h"
#include "hostlib/text_tools.h"
#include "hostlib/wildcard.h"
#include "script/program.h"
#include "scriptlib/builtins.h"
#include "scriptlib/string_ops.h"

namespace kv {

namespace {

// Copies the entries one by one through Get, so the text helpers work on plain strings and the
// script's own list stays unchanged until a caller writes rows back with Put.
std::vector<std::string> StringsOf(const TScrStringList& list) {
  std::vector<std::string> strings;
  for (int i = 0; i < list.Count(); ++i) strings.push_back(list.Get(i));
  return strings;
}

// Whether the regular expression finds a match anywhere in `s`; false for an invalid one. Bytes
// are single-byte characters; '.' also matches line breaks.
bool RegExFound(const std::string& s, const std::string& re) {
  int error;
  PCRE2_SIZE offset;
  // The smart pointer frees the compiled pattern on each way out. The length is passed along, so a
  // zero byte inside `re` is part of the pattern and does not end it.
  std::unique_ptr<pcre2_code, void (*)(pcre2_code*)> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(re.data()), re.size(), PCRE2_DOTALL, &error, &offset, nullptr),
      pcre2_code_free);
  if (!code) return false;
  // Sized from the pattern, so it has room for the captures. It is declared after `code` and is
  // therefore freed before it.
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> match(
      pcre2_match_data_create_from_pattern(code.get(), nullptr), pcre2_match_data_free);
  // PCRE2 answers a failed match with a negative number: no match is -1, and running into a match
  // limit is negative too, so both give false.
  return pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, 0, match.get(), nullptr) >= 0;
}

// Calls the script function `func` (S: String; Index: Integer; Flag: Integer): Boolean for each
// string of `list` until one answers False; any failure answers False.
bool ForEachString(TProgramInfo& info, TScrStringList* list, const std::string& func, int32_t flag) {
  try {
    // The lookup goes through the calling program's root table. It stands inside the try, so an
    // Exception it raises becomes False just like one from the called function.
    TProgramInfo root(info.CallerProgram->RootTable.get(), info.CallerProgram);
    IInfo f = root.Func(func);
    if (!list) return false;
    // Count is asked again on each pass because the called function may change the list. If the
    // call for index 0 removes the first of three strings, index 1 then reads the former third one
    // and the second is skipped. An empty list gives True without a call.
    for (int i = 0; i < list->Count(); ++i) {
      std::string s = list->Get(i);  // a copy: the function may change the list
      if (!f->Call({TVariant(s), TVariant(i), TVariant(flag)})->Value().AsBoolean()) return false;
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The matcher's poll: the caller's stop request and time limit.
TWildcardPoll PollOf(TProgramInfo& info) {
  // Captures the program pointer and not `info`, so the poll does not depend on the call's `info`
  // object. The program must outlive the poll.
  return [program = info.CallerProgram] { program->PollStop(); };
}

}  // namespace

// The bodies read their arguments by name, so a name in a parameter list and in the lib:: call
// that reads it must be changed together.
void DeclareMFString(TScrUnit& unit) {
  const auto L = [](const char* n) { return Val(n, "TStringList"); };
  unit.AddFunction("ANSI2OEM", {Str("S")}, "String",
                   [](TProgramInfo& info) { info.WriteResult(AnsiToOem(lib::Str(info, "S"))); });
  unit.AddFunction("ChangeTokenValue", {Str("S"), Str("Name"), Str("Value"), Str("Delimiter")}, "String",
                   [](TProgramInfo& info) {
                     info.WriteResult(ChangeTokenValue(lib::Str(info, "S"), lib::Str(info, "Name"), lib::Str(info, "Value"),
                                                       lib::Str(info, "Delimiter")));
                   });
  unit.AddFunction("Chr", {Int("Byte")}, "String", [](TProgramInfo& info) {
    int32_t b = lib::Int(info, "Byte");
    // Values outside 0 to 255 give an empty string and do not wrap: 256 gives "", while 0 gives a
    // string of one zero byte.
    info.WriteResult(b >= 0 && b <= 255 ? std::string(1, static_cast<char>(b)) : std::string());
  });
  unit.AddFunction("CmpRE", {Str("S"), Str("RE")}, "Boolean",
                   [](TProgramInfo& info) { info.WriteResult(RegExFound(lib::Str(info, "S"), lib::Str(info, "RE"))); });
  unit.AddFunction("CmpWC", {Str("S"), Str("WC"), Bool("Case")}, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(WildcardMatch(lib::Str(info, "S"), lib::Str(info, "WC"), lib::Flag(info, "Case"), PollOf(info)));
  });
  unit.AddFunction("Crop", {Str("S"), Int("Len"), Int("Dir"), Str("Delimiter")}, "String", [](TProgramInfo& info) {
    info.WriteResult(Crop(lib::Str(info, "S"), lib::Int(info, "Len"), lib::Int(info, "Dir"), lib::Str(info, "Delimiter")));
  });
  unit.AddFunction("ForEach", {L("List"), Str("Func"), Int("Flag")}, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(ForEachString(info, ReadStringList(info, "List"), lib::Str(info, "Func"), lib::Int(info, "Flag")));
  });
  unit.AddProcedure("FormatColumns", {L("List"), Str("Delimiter"), Str("Space"), Int("Adjustment")},
                    [](TProgramInfo& info) {
                      TScrStringList* list = ReadStringList(info, "List");
                      if (!list) return;
                      std::vector<std::string> rows = StringsOf(*list);
                      // The formatting works on the copy in `rows`. When it answers false, the
                      // procedure returns before the first Put and the list keeps its old rows.
                      if (!FormatColumns(rows, lib::Str(info, "Delimiter"), lib::Str(info, "Space"), lib::Int(info, "Adjustment")))
                        return;
                      for (int i = 0; i < static_cast<int>(rows.size()); ++i) list->Put(i, std::move(rows[i]));
                    });
  // The checksum keeps its 32 bits but is read as signed: 0xFFFFFFFF becomes -1, and values from
  // 0x80000000 up are negative.
  unit.AddFunction("GetCRC32FromString", {Str("S")}, "Integer",
                   [](TProgramInfo& info) { info.WriteResult(static_cast<int32_t>(Crc32(lib::Str(info, "S")))); });
  unit.AddFunction("GetStringFromList", {L("List"), Str("Delimiter")}, "String", [](TProgramInfo& info) {
    TScrStringList* list = ReadStringList(info, "List");
    std::string delimiter = lib::Str(info, "Delimiter");
    // Only the first character of the delimiter counts, so "; " joins with ';' alone. An empty
    // delimiter is passed on as '\0', and a null list gives an empty string.
    info.WriteResult(list ? JoinStrings(StringsOf(*list), delimiter.empty() ? '\0' : delimiter[0]) : std::string());
  });
  unit.AddFunction("GetTokenList", {Str("S"), Str("Delimiter"), Bool("Repeater"), Bool("IgnoreFirst"), Bool("IgnoreLast")},
                   "TStringList", [](TProgramInfo& info) {
                     // The unique_ptr owns the list until NewScriptStringList takes it over, so an
                     // exception during the splitting, for instance from the poll, still frees it.
                     auto list = std::make_unique<TScrStringList>();
                     TLoopPoll poll(*info.CallerProgram);
                     ForEachToken(lib::Str(info, "S"), lib::Str(info, "Delimiter"), lib::Flag(info, "Repeater"),
                                  lib::Flag(info, "IgnoreFirst"), lib::Flag(info, "IgnoreLast"), [&](std::string&& token) {
                                    list->Add(std::move(token));
                                    poll();
                                  });
                     info.WriteResult(NewScriptStringList(info, std::move(list)));
                   });
  unit.AddFunction("IncWC", {Str("S"), Str("WC"), Bool("Case")}, "String", [](TProgramInfo& info) {
    info.WriteResult(WildcardIncludedMatch(lib::Str(info, "S"), lib::Str(info, "WC"), lib::Flag(info, "Case"), PollOf(info)));
  });
  unit.AddFunction("Num2Text", {Int("Num")}, "String",
                   [](TProgramInfo& info) { info.WriteResult(NumberToGermanWords(lib::Int(info, "Num"))); });
  unit.AddFunction("OEM2ANSI", {Str("S")}, "String",
                   [](TProgramInfo& info) { info.WriteResult(OemToAnsi(lib::Str(info, "S"))); });
  unit.AddFunction("Ord", {Str("Char")}, "Integer", [](TProgramInfo& info) {
    std::string c = lib::Str(info, "Char");
    // The cast to unsigned char keeps high bytes positive: 0xE4 gives 228, not -28. An empty
    // string gives 0, the same as one that starts with a zero byte.
    info.WriteResult(c.empty() ? 0 : static_cast<int32_t>(static_cast<unsigned char>(c[0])));
  });
  unit.AddFunction("PosX", {Str("SubStr"), Str("S")}, "Integer",
                   [](TProgramInfo& info) { info.WriteResult(PosX(lib::Str(info, "SubStr"), lib::Str(info, "S"))); });
  unit.AddFunction("StringOfChar", {Str("Ch"), Int("Count")}, "String", [](TProgramInfo& info) {
    std::string ch = lib::Str(info, "Ch");
    info.WriteResult(ch.empty() ? std::string() : strops::StringOfChar(ch, lib::Int(info, "Count")));
  });
  unit.AddFunction("TestWC", {Str("S")}, "Integer",
                   [](TProgramInfo& info) { info.WriteResult(WildcardMaskTest(lib::Str(info, "S"))); });
  unit.AddFunction("Translate", {Str("S"), Str("Out"), Str("In"), Str("Place"), Bool("Case")}, "String",
                   [](TProgramInfo& info) {
                     info.WriteResult(
                         Translate(lib::Str(info, "S"), lib::Str(info, "Out"), lib::Str(info, "In"), lib::Str(info, "Place")));
                   });
}

}  // namespace kv

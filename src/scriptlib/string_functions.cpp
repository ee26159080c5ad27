// The string library: conversions between numbers and text, characters, substrings, case,
// trimming, comparison and quoting.
#include "scriptlib/builtins.h"
#include "scriptlib/string_ops.h"

namespace kv::lib {

namespace {
using namespace strops;

// A function of one String argument. A plain function, not a std::function: the operation wrapped in
// one would take an allocation of its own at every start.
[[gnu::cold]] void RegisterText(const char* name, const char* resultType, TVariant (*op)(const std::string&)) {
  // `op` returns a variant and not a fixed type, so that one helper serves String, Integer and
  // Float results; `resultType` must name the type that `op` really returns. Fold is set for all
  // of them, so only operations that depend on their text alone belong here.
  RegisterUnary(name, "str", "String", resultType, [op](const TVariant& v) { return op(v.AsString()); }, Fold);
}
}  // namespace

void RegisterStringFunctions() {
  RegisterUnary("IntToStr", "i", "Integer", "String", [](const TVariant& v) { return TVariant(std::to_string(v.AsInteger())); }, Fold);
  RegisterText("StrToInt", "Integer", [](const std::string& s) { return TVariant(StrToInt(s)); });
  RegisterInternalFunction("StrToIntDef", {{"str", "String"}, {"def", "Integer"}}, "Integer", [](TProgramInfo& info) {
    // TryStrToInt gives an empty optional for text it cannot read, and `def` then takes its place,
    // so bad text does not end the script.
    info.WriteResult(TryStrToInt(Str(info, "str")).value_or(Int(info, "def")));
  });
  RegisterInternalFunction("IntToHex", {{"v", "Integer"}, {"digits", "Integer"}}, "String", [](TProgramInfo& info) {
    info.WriteResult(IntToHex(Int(info, "v"), Int(info, "digits")));
  });
  RegisterUnary("FloatToStr", "f", "Float", "String", [](const TVariant& v) { return TVariant(FloatToText(v.AsFloat())); }, Fold);
  RegisterText("StrToFloat", "Float", [](const std::string& s) { return TVariant(StrToFloat(s)); });
  RegisterInternalFunction("StrToFloatDef", {{"str", "String"}, {"def", "Float"}}, "Float", [](TProgramInfo& info) {
    // Works like StrToIntDef, with a Float default.
    info.WriteResult(TryStrToFloat(Str(info, "str")).value_or(Flt(info, "def")));
  });
  RegisterInternalFunction("Chr", {{"x", "Integer"}}, "String", [](TProgramInfo& info) {
    // Makes a string of one byte from the low 8 bits of the number: 321 is 256 + 65 and gives "A".
    // A zero gives a string of length 1 and not an empty one, because the length is stated.
    info.WriteResult(std::string(1, char(uint8_t(Int(info, "x")))));
  });
  RegisterInternalFunction("Ord", {{"s", "String"}}, "Integer", [](TProgramInfo& info) {
    std::string s = Str(info, "s");
    // An empty string gives 0, the same as a string that starts with a zero byte. The cast to
    // unsigned keeps bytes from 128 up positive: the byte E9 gives 233 and not -23.
    info.WriteResult(s.empty() ? 0 : int32_t(static_cast<unsigned char>(s[0])));
  });
  RegisterInternalFunction("CharAt", {{"s", "String"}, {"x", "Integer"}}, "String", [](TProgramInfo& info) {
    int32_t x = Int(info, "x");
    // Positions count from 1. An index below 1 is answered with an empty string here, so Copy is
    // never asked for it.
    info.WriteResult(x < 1 ? std::string() : Copy(Str(info, "s"), x, 1));
  });
  RegisterInternalFunction("SetCharAt", {{"s", "String", Var}, {"x", "Integer"}, {"c", "String"}}, "", [](TProgramInfo& info) {
    std::string s = Str(info, "s"), c = Str(info, "c");
    int32_t x = Int(info, "x");
    // x < 1 is tested before the conversion to size_t, which would turn a negative index into a
    // huge one. On this return the script's variable is left untouched.
    if (c.empty() || x < 1 || size_t(x) > s.size()) return;  // no such character: nothing to replace
    // Script position 1 is s[0]. Only the first byte of `c` is used, so the length of the string
    // does not change.
    s[size_t(x) - 1] = c[0];
    // `s` is a local copy of the script's variable, so the change takes effect only with this
    // write.
    info.WriteVarValue("s", s);
  });
  // Follows the pattern of the procedures that change a string: read the Var parameter into a
  // local, edit it in place and write it back. The keys are spelled as in the parameter list, here
  // with a capital S.
  RegisterInternalFunction("Delete", {{"S", "String", Var}, {"Index", "Integer"}, {"Len", "Integer"}}, "", [](TProgramInfo& info) {
    std::string s = Str(info, "S");
    Delete(s, Int(info, "Index"), Int(info, "Len"));
    info.WriteVarValue("S", s);
  });
  // The text to insert comes first and the variable that receives it second, and the operation
  // takes them in the same order.
  RegisterInternalFunction("Insert", {{"src", "String"}, {"S", "String", Var}, {"Index", "Integer"}}, "", [](TProgramInfo& info) {
    std::string s = Str(info, "S");
    Insert(Str(info, "src"), s, Int(info, "Index"));
    info.WriteVarValue("S", s);
  });
  RegisterText("LowerCase", "String", [](const std::string& s) { return TVariant(LowerCase(s)); });
  RegisterText("AnsiLowerCase", "String", [](const std::string& s) { return TVariant(AnsiLowerCase(s)); });
  RegisterText("UpperCase", "String", [](const std::string& s) { return TVariant(UpperCase(s)); });
  RegisterText("AnsiUpperCase", "String", [](const std::string& s) { return TVariant(AnsiUpperCase(s)); });
  // The text to look for comes before the text to search in.
  RegisterInternalFunction("Pos", {{"subStr", "String"}, {"str", "String"}}, "Integer", [](TProgramInfo& info) {
    info.WriteResult(Pos(TStrArg(info, "subStr"), TStrArg(info, "str")));
  });
  // Counts bytes, so a character stored in several bytes adds more than 1.
  RegisterText("Length", "Integer", [](const std::string& s) { return TVariant(int32_t(s.size())); });
  // Edits a copy and writes it back, as Delete and Insert do.
  RegisterInternalFunction("SetLength", {{"S", "String", Var}, {"NewLength", "Integer"}}, "", [](TProgramInfo& info) {
    std::string s = Str(info, "S");
    SetLength(s, Int(info, "NewLength"));
    info.WriteVarValue("S", s);
  });
  RegisterText("TrimLeft", "String", [](const std::string& s) { return TVariant(TrimLeft(s)); });
  RegisterText("TrimRight", "String", [](const std::string& s) { return TVariant(TrimRight(s)); });
  // Trims the right end first and then the left; the order does not affect the result, as the two
  // ends are cut independently.
  RegisterText("Trim", "String", [](const std::string& s) { return TVariant(TrimLeft(TrimRight(s))); });
  using TCompare = int32_t (*)(std::string_view, std::string_view);
  // The four comparisons share one signature, so a single loop registers them. They differ only in
  // name and operation, and another of the same form needs just one more pair here.
  for (auto [name, compare] : {std::pair<const char*, TCompare>{"CompareText", CompareText}, {"AnsiCompareText", AnsiCompareText},
                               {"CompareStr", CompareStr}, {"AnsiCompareStr", AnsiCompareStr}}) {
    // `compare = compare` gives each callback its own copy of the pointer, since the loop's
    // variable is gone by the time a script calls the function.
    RegisterInternalFunction(name, {{"str1", "String"}, {"str2", "String"}}, "Integer", [compare = compare](TProgramInfo& info) {
      info.WriteResult(compare(Str(info, "str1"), Str(info, "str2")));
    });
  }
  // The set of delimiters is the first argument, here and in LastDelimiter, and the text to
  // examine the second.
  RegisterInternalFunction("IsDelimiter", {{"delims", "String"}, {"s", "String"}, {"index", "Integer"}}, "Boolean",
                           [](TProgramInfo& info) { info.WriteResult(IsDelimiter(Str(info, "delims"), Str(info, "s"), Int(info, "index"))); });
  RegisterInternalFunction("LastDelimiter", {{"delims", "String"}, {"s", "String"}}, "Integer",
                           [](TProgramInfo& info) { info.WriteResult(LastDelimiter(Str(info, "delims"), Str(info, "s"))); });
  RegisterText("QuotedStr", "String", [](const std::string& s) { return TVariant(QuotedStr(s)); });
  // LeftStr and MidStr below use this same operation, so a change to how Copy treats its index or
  // length reaches them and CharAt as well.
  RegisterInternalFunction("Copy", {{"str", "String"}, {"Index", "Integer"}, {"Len", "Integer"}}, "String", [](TProgramInfo& info) {
    info.WriteResult(TVariant(Copy(TStrArg(info, "str"), Int(info, "Index"), Int(info, "Len"))));
  });
  // Copy with a fixed start of 1, the first character.
  RegisterInternalFunction("LeftStr", {{"AText", "String"}, {"ACount", "Integer"}}, "String",
                           [](TProgramInfo& info) { info.WriteResult(Copy(Str(info, "AText"), 1, Int(info, "ACount"))); });
  // Has an operation of its own, because its start depends on the length of the text.
  RegisterInternalFunction("RightStr", {{"AText", "String"}, {"ACount", "Integer"}}, "String",
                           [](TProgramInfo& info) { info.WriteResult(RightStr(Str(info, "AText"), Int(info, "ACount"))); });
  RegisterInternalFunction("MidStr", {{"AText", "String"}, {"AStart", "Integer"}, {"ACount", "Integer"}}, "String", [](TProgramInfo& info) {
    info.WriteResult(Copy(Str(info, "AText"), Int(info, "AStart"), Int(info, "ACount")));
  });
  // `Ch` is declared as a String, like the `c` of SetCharAt, so a script may pass text of any
  // length and StringOfChar has to deal with it.
  RegisterInternalFunction("StringOfChar", {{"Ch", "String"}, {"Count", "Integer"}}, "String",
                           [](TProgramInfo& info) { info.WriteResult(StringOfChar(Str(info, "Ch"), Int(info, "Count"))); });
}

}  // namespace kv::lib

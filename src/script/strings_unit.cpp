// String result and the unit "Strings".
#include "script/strings_unit.h"

#include "script/program_info.h"

namespace kv {

// Carries text between a running script and the host: writes go to the result of the calling
// program, and reads are answered by the host's events. The unit's routines keep no state of their
// own and find the result afresh on each call. Plain writes use the virtual AddText and so work on
// whatever result is there, while replacing or reading by event needs a TScrStringResult and has a
// fallback when the cast gives null. The base class gets added text before the event runs.
void TScrStringResult::AddText(std::string_view text) {
  TScrResult::AddText(text);
  if (type_.OnAddString) type_.OnAddString(*this, std::string(text));
}

void TScrStringResult::SetText(const std::string& text) {
  Text = text;
  if (type_.OnSetString) type_.OnSetString(*this, Text);
}

// Without a handler the text stays empty, so a script sees the same as for an empty line.
std::string TScrStringResult::ReadLn() {
  std::string text;
  if (type_.OnReadLn) type_.OnReadLn(*this, text);
  return text;
}

std::string TScrStringResult::ReadChar() {
  std::string text;
  if (type_.OnReadChar) type_.OnReadChar(*this, text);
  return text;
}

void TScrStringsUnit::DeclareSymbols(TSymbolTable& table) {
  auto write = [](TProgramInfo& info, const char* end) {
    info.CallerProgram->Result()->AddText(info.ReadVarValue("Str").AsString() + end);
  };
  auto stringResult = [](TProgramInfo& info) { return dynamic_cast<TScrStringResult*>(info.CallerProgram->Result()); };
  DeclareHostFunction(table, "WriteStr", {{"Str", "Variant"}}, "", [write](TProgramInfo& info) { write(info, ""); });
  // Text and line end travel as one piece: writing 12 gives a single AddText of "12\r\n", hence
  // one OnAddString.
  DeclareHostFunction(table, "WriteLn", {{"Str", "Variant"}}, "", [write](TProgramInfo& info) { write(info, "\r\n"); });
  DeclareHostFunction(table, "WriteAll", {{"Str", "Variant"}}, "", [stringResult](TProgramInfo& info) {
    std::string text = info.ReadVarValue("Str").AsString();
    if (TScrStringResult* result = stringResult(info)) result->SetText(text);
    else info.CallerProgram->Result()->Text = text;
  });
  DeclareHostFunction(table, "ReadChar", {}, "String", [stringResult](TProgramInfo& info) {
    TScrStringResult* result = stringResult(info);
    info.WriteResult(result ? result->ReadChar() : std::string());
  });
  DeclareHostFunction(table, "ReadLn", {}, "String", [stringResult](TProgramInfo& info) {
    TScrStringResult* result = stringResult(info);
    info.WriteResult(result ? result->ReadLn() : std::string());
  });
  DeclareHostFunction(table, "ReadAll", {}, "String",
                      [](TProgramInfo& info) { info.WriteResult(info.CallerProgram->Result()->Text); });
}

}  // namespace kv

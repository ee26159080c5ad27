// A run result that collects text and lets the host watch and feed it, and the unit "Strings"
// whose routines write to and read from the running program's result.
#pragma once
#include <functional>
#include <string>

#include "script/script_engine.h"

namespace kv {

class TScrStringResultType;

// The text a run wrote, with the events of its result type.
class TScrStringResult : public TScrResult {
public:
  explicit TScrStringResult(TScrStringResultType& type) : type_(type) {}
  void AddText(std::string_view text) override;  // appends; OnAddString gets the piece
  void SetText(const std::string& text);         // replaces; OnSetString gets the new text
  std::string ReadLn();                          // what OnReadLn supplies, or ""
  std::string ReadChar();                        // what OnReadChar supplies, or ""

private:
  TScrStringResultType& type_;
};

class TScrStringResultType : public TScrResultType {
public:
  using TChangeStringEvent = std::function<void(TScrStringResult& result, const std::string& text)>;
  using TReadStringEvent = std::function<void(TScrStringResult& result, std::string& text)>;
  std::unique_ptr<TScrResult> NewResult() override { return std::make_unique<TScrStringResult>(*this); }
  TChangeStringEvent OnAddString, OnSetString;
  TReadStringEvent OnReadLn, OnReadChar;
};

// "Strings": WriteStr, WriteLn (text and CR LF) and WriteAll (replaces) write the text form of
// their argument to the run's result; ReadChar, ReadLn and ReadAll read from it. On another
// result than a TScrStringResult the writes change its text, ReadChar and ReadLn give "" and
// ReadAll the text.
class TScrStringsUnit : public TScrUnitComponent {
public:
  TScrStringsUnit() : TScrUnitComponent("Strings") { StaticSymbols = true; }
  void DeclareSymbols(TSymbolTable& table) override;
};

}  // namespace kv

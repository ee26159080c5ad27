// Game scripts compiled as the game compiles them (the game's compiler options and units, as
// `kvscript --check --game`), and the maps their LoadMap calls name by a literal.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "script/messages.h"

namespace kv {

class TScriptEngine;

// A `LoadMap('Name', ...)` call whose map name is a literal: the name, and where the call stands
// (the place the game names when the call refuses the map).
struct TLoadMapLiteral {
  std::string MapName;
  TScriptPos Pos;
};

// What compiling one script found.
struct TScriptCheckResult {
  std::vector<std::string> Errors;        // the compile errors in their order, each after its place
  std::vector<TLoadMapLiteral> LoadMaps;  // the literal map names of LoadMap calls
};

class TScriptCheck {
public:
  // `folder`: the game folder, where included files are looked for.
  explicit TScriptCheck(const std::string& folder);
  ~TScriptCheck();
  // Compiles `text`, the script at `location` (ScriptLocation); each error is named as the game
  // names it (ScriptMessageText).
  TScriptCheckResult Check(const std::string& text, const std::string& location);

private:
  struct TEngine;
  std::unique_ptr<TEngine> engine_;
};

// The LoadMap calls of a script text whose first argument is a string literal. A text the
// tokenizer cannot read gives the calls found before the fault.
std::vector<TLoadMapLiteral> LoadMapLiterals(const std::string& text);

}  // namespace kv

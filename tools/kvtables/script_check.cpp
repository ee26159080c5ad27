// Game scripts compiled with the game's units.
#include "script_check.h"

#include "game/script_source.h"
#include "game_units.h"
#include "platform/text_utils.h"
#include "script/compiler.h"
#include "script/script_engine.h"
#include "script/strings_unit.h"
#include "script/tokenizer.h"
#include "scriptlib/script_libraries.h"

namespace kv {

// Compiles game scripts without running them and returns their errors, together with the map names
// that LoadMap calls give as literals. The constructor sets up one engine, which serves each Check
// call; the program made by a call is freed at its end, so none is left when the units are
// destroyed. LoadMapLiterals reads tokens only, and so finds calls in a script that does not
// compile too.
struct TScriptCheck::TEngine {
  TScriptEngine Engine;
  TScrStringsUnit Strings;
  std::optional<kvscript::TGameUnits> Units;
};

TScriptCheck::TScriptCheck(const std::string& folder) : engine_(std::make_unique<TEngine>()) {
  RegisterScriptLibraries();
  TScriptEngine& engine = engine_->Engine;
  // The engine is given the unit's address, which stays the same because TEngine lives on the
  // heap.
  engine.AddUnit(&engine_->Strings);
  engine.Config.CompilerOptions = coOptimize | coSymbolDictionary | coContextMap;
  engine.Config.SetScriptPaths({folder});
  engine_->Units = kvscript::LinkGameUnits(engine);
}

TScriptCheck::~TScriptCheck() = default;

TScriptCheckResult TScriptCheck::Check(const std::string& text, const std::string& location) {
  TScriptCheckResult result;
  const std::unique_ptr<TProgram> program = engine_->Engine.Compile(text);
  for (int i = 0; i < program->Msgs.Count(); ++i) {
    const TScrMsg& message = program->Msgs.Msgs(i);
    // Formatted here: a message's position points into the program's source texts.
    if (message.Kind == TMsgKind::Error || message.Kind == TMsgKind::CompilerError)
      result.Errors.push_back(ScriptMessageText(location, message.Pos, message.Text));
  }
  result.LoadMaps = LoadMapLiterals(text);
  return result;
}

std::vector<TLoadMapLiteral> LoadMapLiterals(const std::string& text) {
  std::vector<TLoadMapLiteral> found;
  TMsgs messages;
  TTokenizer tokens(text, messages, TMsgs::MainModuleName);
  // The last three tokens: LoadMap ( 'name'
  TToken recent[3];
  try {
    while (tokens.HasToken()) {
      recent[0] = std::move(recent[1]);
      recent[1] = std::move(recent[2]);
      recent[2] = tokens.Current();
      tokens.Drop();
      // Letter case is ignored, as Pascal does. The third token must be a string literal:
      // LoadMap(Name) is passed over, since its value is known only in a run.
      const bool call = recent[0].Kind == ttName && SameText(recent[0].Text, "LoadMap") && recent[1].Kind == ttBLEFT &&
                        recent[2].Kind == ttStrVal;
      if (!call) continue;
      TScriptPos at = recent[0].Pos;
      at.SourceFile = nullptr;  // the tokenizer's source text goes with it
      found.push_back({recent[2].Text, at});
    }
  } catch (const Exception&) {
    // A fault of the text itself: the compile reports it.
  }
  return found;
}

}  // namespace kv

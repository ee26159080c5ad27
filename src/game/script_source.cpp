// The place of a game script in its table.
#include "game/script_source.h"

namespace kv {

std::string ScriptSourcePlace(const TScriptSource& source, const TScriptPos& pos) {
  std::string place = "row " + std::to_string(source.Row) + ", " + source.Owner + ", " + source.Column;
  if (pos.IsNull()) return place;
  place += ", line " + std::to_string(pos.Line) + ", column " + std::to_string(pos.Col);
  if (pos.SourceFile && pos.SourceFile->SourceFile != TMsgs::MainModuleName) place += " of " + pos.SourceFile->SourceFile;
  return place;
}

std::string ScriptSourceMessage(const TScriptSource& source, const TScrMsg& message) {
  return ScriptSourcePlace(source, message.Pos) + ": " + message.Text;
}

}  // namespace kv

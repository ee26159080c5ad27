// The running game as the handlers reach it.
#include "gameapi/game_access.h"

#include "core/material/lib_material.h"
#include "platform/exceptions.h"
#include "script/symbols.h"
#include "core/material/material_library.h"

namespace kv {

TFormEventos& RunningGame(TProgramInfo& info) {
  if (TFormEventos* host = GameHostOf(info.CallerProgram)) return *host;
  const std::string name = info.FunctionSymbol ? info.FunctionSymbol->Name : std::string("This function");
  throw Exception(name + " needs a running game");
}

void ShowScriptError(TProgramInfo& info, const std::string& text) { GameSession(info).Scripts().ShowScriptError(text); }

TGLBaseSceneObject* LookupObjectParam(TProgramInfo& info, std::string_view param) {
  TGameSession& game = GameSession(info);
  return game.ObjectNames.Find(game.Parts().ShadowVolume, StringParam(info, param));
}

TGLBaseSceneObject* FindObjectParam(TProgramInfo& info, std::string_view param) {
  TGLBaseSceneObject* object = LookupObjectParam(info, param);
  if (!object) ShowScriptError(info, "Object \"" + StringParam(info, param) + "\" not found.");
  return object;
}

TGLLibMaterial* LibMaterialParam(TProgramInfo& info) {
  return GameSession(info).Parts().MaterialLibrary->Materials()->FindByName(StringParam(info, "MaterialName"));
}

void ShowNotCompatible(TProgramInfo& info, std::string_view param) {
  ShowScriptError(info, "Object \"" + StringParam(info, param) + "\" not is compatible.");
}

}  // namespace kv

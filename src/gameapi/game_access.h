// What the handlers of BasicClasses share: the running game, the object lookup by name with its
// class test, the misuse messages, and reading Float parameters as the engine stores them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/scene/base_scene_object.h"
#include "game/event_host.h"
#include "game/game_session.h"
#include "script/program_info.h"
#include "world/shadow_volume.h"

namespace kv {

class TContentPathResolver;
class TGLLibMaterial;

// The game's script host that runs the calling program. Outside a game (scripts checked by
// kvscript --game) raises "<function> needs a running game", which ends the script run.
TFormEventos& RunningGame(TProgramInfo& info);
// The running game's session (raises as RunningGame does).
inline TGameSession& GameSession(TProgramInfo& info) { return RunningGame(info).Session(); }

// The "Script Error" box for misuse by the calling script (raises as RunningGame does).
void ShowScriptError(TProgramInfo& info, const std::string& text);

// The object the String parameter `param` names, looked up below ShadowVolume at any depth
// without regard to case; nullptr after "Object \"<name>\" not found." in the script error box.
TGLBaseSceneObject* FindObjectParam(TProgramInfo& info, std::string_view param);
// The same without the box: nullptr when nothing has the name.
TGLBaseSceneObject* LookupObjectParam(TProgramInfo& info, std::string_view param);
// Shows "Object \"<name>\" not is compatible." for the object `param` names.
void ShowNotCompatible(TProgramInfo& info, std::string_view param);

// The object `param` names when it is a T (or derives from one); nullptr after the not-found or
// the not-compatible box.
template <class T>
T* FindObjectParamOf(TProgramInfo& info, std::string_view param) {
  TGLBaseSceneObject* object = FindObjectParam(info, param);
  if (!object) return nullptr;
  if (auto* typed = dynamic_cast<T*>(object)) return typed;
  ShowNotCompatible(info, param);
  return nullptr;
}

// The library material MaterialName names in the game's material library (the whole name, with
// regard to case); nullptr, silently, when there is none.
TGLLibMaterial* LibMaterialParam(TProgramInfo& info);

// The file a script names, inside the game folder: a relative name or a full one below the folder
// (ProjectPath + 'Data\...'), matched as every content path is (any letter case, either
// separator); nullopt when it names no file there. A name that leads elsewhere (a full one, one
// that climbs out, one through a symbolic link) is answered as a missing one, without anything
// outside the folder being opened, so a script learns nothing of other places.
std::optional<std::string> GameFile(const TContentPathResolver& paths, const std::string& name);

// A Float parameter in the single precision the engine stores.
inline float SingleParam(TProgramInfo& info, std::string_view param) {
  return float(info.ReadVarValue(param).AsFloat());
}
inline std::string StringParam(TProgramInfo& info, std::string_view param) {
  return info.ReadVarValue(param).AsString();
}

}  // namespace kv

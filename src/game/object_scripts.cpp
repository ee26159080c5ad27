// Replacing an object's script at run time.
#include "game/object_scripts.h"

#include <algorithm>

#include "core/scene/base_scene_object.h"
#include "game/event_host.h"
#include "game/game_session.h"
#include "script/program.h"

namespace kv {

// Looks up the scripts a scene object carries and swaps one of them while the game runs.
// SetObjectScript finds the object by name, tests its kind against the shared set returned here,
// picks the program and source that the script type names, then stores the compiled program and
// its text. The set starts empty and is built at its first use, so kinds must be added before
// their objects can be changed.
TGameObjectKinds& ScriptReplaceableKinds() {
  static TGameObjectKinds kinds;
  return kinds;
}

TObjectScripts* ScriptsOf(TGLBaseSceneObject& object) {
  auto* game = dynamic_cast<IScriptedGameObject*>(&object);
  return game ? &game->Scripts() : nullptr;
}

std::string SingleQuoted(std::string text) {
  std::replace(text.begin(), text.end(), '"', '\'');
  return text;
}

TSetScriptResult SetObjectScript(TFormEventos& host, TGLBaseSceneObject& root, const std::string& objectName,
                                 const std::string& scriptType, const std::string& newScript) {
  TGLBaseSceneObject* object = root.FindChildNamed(objectName);
  if (!object) {
    host.Session().Scripts().ShowScriptError("Object \"" + objectName + "\" not found.");
    return TSetScriptResult::NotFound;
  }
  auto* scripted = dynamic_cast<IScriptedGameObject*>(object);
  // The set has 256 bits, one for each value of the uint8_t kind, so test() cannot go out of
  // range.
  if (!scripted || !ScriptReplaceableKinds().test(scripted->GameObjectKind())) return TSetScriptResult::Ignored;
  TObjectScripts& scripts = scripted->Scripts();
  std::shared_ptr<TProgram>* program = nullptr;
  std::string* source = nullptr;
  if (scriptType == "OnInteract") {
    program = &scripts.OnInteractProgram, source = &scripts.OnInteractSource;
  } else if (scriptType == "OnCollision") {
    program = &scripts.OnCollisionProgram, source = &scripts.OnCollisionSource;
  } else if (scriptType == "OnLoop") {
    program = &scripts.OnLoopProgram, source = &scripts.OnLoopSource;
  } else {
    return TSetScriptResult::Ignored;
  }
  // A run in progress holds the program it runs: replacing it here frees it after that run.
  *program = host.Session().Scripts().Compile(newScript);
  *source = newScript;
  // Installed last, when the new program and its text are already stored.
  if (program == &scripts.OnLoopProgram) scripted->InstallLoopHandler(host.Session().ObjectContext());
  return TSetScriptResult::Replaced;
}

}  // namespace kv

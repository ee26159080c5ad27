// The scripts a game object carries (OnCollision, OnInteract, OnLoop, OnClick: a compiled program
// and its source each) and SetObjectScript, which replaces one of them while the game runs.
#pragma once
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

namespace kv {

class TFormEventos;
class TGLBaseSceneObject;
class TProgram;
struct TGameObjectContext;

// The script part of a game object's common block. A program runs only while its source text is
// not empty. Programs are shared: a run holds its program, so a script that replaces the program
// running it ends its run safely, and the replaced program is freed after that run.
struct TObjectScripts {
  std::shared_ptr<TProgram> OnCollisionProgram, OnInteractProgram, OnLoopProgram, OnClickProgram;
  std::string OnClickSource, OnCollisionSource, OnInteractSource, OnLoopSource;
};

// A game object class's number; the map's classes number themselves.
using TGameObjectKind = uint8_t;
using TGameObjectKinds = std::bitset<256>;

// What SetObjectScript needs of a game object; the game object classes implement it.
class IScriptedGameObject {
public:
  virtual ~IScriptedGameObject() = default;
  virtual TGameObjectKind GameObjectKind() const = 0;
  virtual TObjectScripts& Scripts() = 0;
  // Makes the class's per-frame handler the object's OnProgress, so OnLoop runs every frame with
  // what `context` gives.
  virtual void InstallLoopHandler(std::shared_ptr<const TGameObjectContext> context) = 0;
};

// The kinds whose scripts SetObjectScript replaces (primitives and their pointer kinds, the area
// kinds, free forms, animated objects, trees with their pointer kinds, water planes, cameras); the
// map's classes add theirs at start. Other kinds are left alone without a message.
TGameObjectKinds& ScriptReplaceableKinds();

// The scripts of a game object; nullptr for other scene objects.
TObjectScripts* ScriptsOf(TGLBaseSceneObject& object);

// What SetObjectScript did.
enum class TSetScriptResult { Replaced, NotFound, Ignored };

// Every double quote of `text` turned into a single quote: scripts may write their literals
// between double quotes.
std::string SingleQuoted(std::string text);

// Looks `objectName` up below `root` (any depth, without regard to case); a missing object shows
// "Object \"<name>\" not found." in the host's script error box. For an object of a replaceable
// kind and a `scriptType` of exactly "OnCollision", "OnInteract" or "OnLoop", compiles
// `newScript` (already single-quoted) on the host's engine and stores program and text; "OnLoop"
// also installs the per-frame handler over the host's session. Compile errors are stored with the program and shown when
// it runs.
TSetScriptResult SetObjectScript(TFormEventos& host, TGLBaseSceneObject& root, const std::string& objectName,
                                 const std::string& scriptType, const std::string& newScript);

}  // namespace kv

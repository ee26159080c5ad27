// Object creation and physics functions: solid primitives made at run time (each a game object
// with a static collider), a push of an object's dynamic body, and the one fixed spinning object.
#include "collision/dce_colliders.h"
#include "collision/inertia.h"
#include "game/game_classes.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "platform/component.h"
#include "platform/exceptions.h"
#include "platform/scope_exit.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

constexpr float kCreatedFriction = 15;

// True when `ancestor` is on the parent chain of `object`.
bool IsBelow(const TGLBaseSceneObject* object, const TGLBaseSceneObject* ancestor) {
  for (const TGLBaseSceneObject* p = object->Parent(); p; p = p->Parent())
    if (p == ancestor) return true;
  return false;
}

// The parent of a created object: ShadowVolume for the exact default 'Scene', else the object
// RefObjectName names (nullptr after the not-found box).
TGLBaseSceneObject* CreationParent(TProgramInfo& info) {
  if (StringParam(info, "RefObjectName") == "Scene") return GameSession(info).Parts().ShadowVolume;
  return FindObjectParam(info, "RefObjectName");
}

// Raises the component naming error for a name a new game object may not take: one that is not an
// identifier, or one that a component of the world or the window or an object below ShadowVolume
// holds in any letter case (the game's components are named uniquely).
void CheckNewObjectName(TGameSession& game, const std::string& name) {
  if (name.empty()) return;
  if (!IsValidIdent(name)) throw EComponentError(Format("\"%s\" is not a valid component name.", name.c_str()));
  if (game.ComponentNameTaken(name) || game.ObjectNames.Find(game.Parts().ShadowVolume, name))
    throw EComponentError(Format("A component named %s already exists", name.c_str()));
}

// A new last child of class `cls` under the parent, named Name, placed and scaled, registered as
// a shadow caster when it lies below Scene, with a static collider of `shape` as large as its
// scale. An invalid or taken Name raises the naming error and leaves nothing behind.
void CreateSolid(TProgramInfo& info, const TClassInfo* cls, TDCEShape shape) {
  TGLBaseSceneObject* parent = CreationParent(info);
  if (!parent) return;
  TGameSession& game = GameSession(info);
  const std::string name = StringParam(info, "Name");
  CheckNewObjectName(game, name);
  TGLBaseSceneObject* object = parent->NewChildOfClass(cls);
  {
    TScopeExit dropUnnamed([object] { delete object; });
    object->SetName(name);
    dropUnnamed.Dismiss();
  }
  TGameObjectBlock& block = AsGameObject(object)->Game();
  block.CodMaterial = -1;
  block.CodObjeto = -1;
  object->SetPositionXYZ(SingleParam(info, "PositionX"), SingleParam(info, "PositionY"),
                         SingleParam(info, "PositionZ"));
  object->Scale()->SetVectorXYZ(SingleParam(info, "ScaleX"), SingleParam(info, "ScaleY"), SingleParam(info, "ScaleZ"));
  // Its scripts stay empty (so none runs) and it gets no per-frame handler until SetObjectScript
  // gives it an OnLoop script.
  if (IsBelow(object, game.Parts().Scene))
    game.Parts().ShadowVolume->Occluders().RegisterCaster(object, 0, scmRecursivelyVisible);
  TGLDCEStatic* collider = FindOrAddDCEStatic(object->Behaviours());
  collider->SetManager(game.Parts().GLDCEManager1);
  collider->SetBounceFactor(0);
  collider->SetFriction(kCreatedFriction);
  collider->SetShape(shape);
  collider->SetSize(object->Scale()->AsVector());
}

template <class GameClass>
void AddCreate(TScrUnit& unit, const char* name, TDCEShape shape) {
  DeclareGameFunction(unit, name,
                      "const Name: String; const PositionX, PositionY, PositionZ, ScaleX, ScaleY, ScaleZ: Float; "
                      "const RefObjectName: String = 'Scene'",
                      "", [shape](TProgramInfo& info) { CreateSolid(info, GameClass::StaticClass(), shape); });
}

}  // namespace

void DeclareCreationFunctions(TScrUnit& unit) {
  AddCreate<TGameCube>(unit, "CreateCube", csBox);
  AddCreate<TGameSphere>(unit, "CreateSphere", csBox);
  AddCreate<TGameCone>(unit, "CreateCone", csEllipsoid);
  AddCreate<TGameDisk>(unit, "CreateDisk", csEllipsoid);
  AddCreate<TGamePlane>(unit, "CreatePlane", csBox);
  AddCreate<TGameCylinder>(unit, "CreateCylinder", csEllipsoid);
  AddCreate<TGameTrapezio>(unit, "CreateTrapezio", csBox);
  // One push along the object's own axes, consumed by its body's next step. An object without a
  // body gets one without a manager, which the collision engine skips (saying so once).
  DeclareGameFunction(unit, "ApplyForce", "const ObjectName: String; const V1, V2, V3: Float", "",
                      [](TProgramInfo& info) {
                        if (TGLBaseSceneObject* object = FindObjectParam(info, "ObjectName"))
                          FindOrAddDCEDynamicOfObject(object)->PushRelative(
                              {SingleParam(info, "V1"), SingleParam(info, "V2"), SingleParam(info, "V3")});
                      });
  // "Objeto4" turns about its up axis at 50 degrees a second for good; without such an object
  // nothing happens. A second call fails the collection's one-inertia assertion, which ends the
  // script run.
  DeclareGameFunction(unit, "CreateInertia", "", "", [](TProgramInfo& info) {
    TGameSession& game = GameSession(info);
    TGLBaseSceneObject* object = game.ObjectNames.Find(game.Parts().ShadowVolume, "Objeto4");
    if (!object) return;
    auto* inertia = static_cast<TGLBInertia*>(XCollectionItemClassOf<TGLBInertia>()->Create(&object->Behaviours()));
    inertia->SetDampingEnabled(true);
    inertia->SetTurnSpeed(50);
  });
}

}  // namespace kv

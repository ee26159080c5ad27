// Animation functions: the animation, mode and speed of animated meshes, the animations of the
// legs and torso of MD3 objects, and the look directions of MD3 objects' torso and head.
#include "game/animation_mode_text.h"
#include "game/game_classes.h"
#include "game/player_character.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"

namespace kv {

namespace {

// The actor ObjectName names; the exact name 'MainActor' is the player's actor without a lookup.
TGLActor* ActorOrMainActorParam(TProgramInfo& info) {
  // The player's actor is returned as it stands, which may be null, so callers test the result
  // before use.
  if (StringParam(info, "ObjectName") == "MainActor") return GameSession(info).Parts().MainActor;
  return FindObjectParamOf<TGLActor>(info, "ObjectName");
}

// The legs or torso actor of the MD3 object ObjectName for ObjectPart "Legs" or "Torso"; nullptr
// after a box (not found, not compatible, or another part word).
TGLActor* MD3PartParam(TProgramInfo& info) {
  // The object is resolved before the part word is read, so a failed lookup ends here and no
  // second box about the part follows.
  auto* object = FindObjectParamOf<TGameMD3Object>(info, "ObjectName");
  if (!object) return nullptr;
  // Matched in exact case: "legs" or "Head" falls through to the box below.
  const std::string part = StringParam(info, "ObjectPart");
  if (part == "Torso") return object->TorsoActor;
  if (part == "Legs") return object->LegsActor;
  ShowScriptError(info, "Object \"" + part + "\" not found. Try Torso or Legs.");
  return nullptr;
}

// Registers the functions that work on one actor. Each callback resolves its actor first and does
// nothing more when that gives null, so a getter then leaves its result unwritten.
// SetObjectAnimation and both mode functions resolve through ActorOrMainActorParam and so accept
// 'MainActor' directly; the other object functions look the name up among the objects.
void DeclareActorFunctions(TScrUnit& unit) {
  DeclareGameFunction(unit, "SetObjectAnimation", "const ObjectName, Animation: String", "", [](TProgramInfo& info) {
    if (TGLActor* actor = ActorOrMainActorParam(info)) actor->PlayAnimationNamed(StringParam(info, "Animation"), false);
  });
  DeclareGameFunction(unit, "SetObjectAnimationMode", "const ObjectName, Mode: String", "", [](TProgramInfo& info) {
    TGLActor* actor = ActorOrMainActorParam(info);
    if (!actor) return;
    // Text that names no mode yields an empty optional; the actor then keeps its current mode and
    // no box is shown.
    if (const std::optional<TActorAnimationMode> mode = AnimationModeFromText(StringParam(info, "Mode")))
      actor->SetAnimationMode(*mode);
  });
  DeclareGameFunction(unit, "SetObjectAnimationSpeed", "const ObjectName: String; const Speed: Float", "",
                      [](TProgramInfo& info) {
                        // Scripts pass a speed, but the actor is driven by an interval, so
                        // AnimationInterval converts the value before it is stored.
                        if (auto* actor = FindObjectParamOf<TGLActor>(info, "ObjectName"))
                          actor->SetInterval(AnimationInterval(info.ReadVarValue("Speed").AsFloat()));
                      });
  DeclareGameFunction(unit, "GetObjectAnimation", "const ObjectName: String", "String", [](TProgramInfo& info) {
    if (auto* actor = FindObjectParamOf<TGLActor>(info, "ObjectName")) info.WriteResult(actor->ActiveAnimationName());
  });
  DeclareGameFunction(unit, "GetObjectAnimationMode", "ObjectName: String", "String", [](TProgramInfo& info) {
    if (TGLActor* actor = ActorOrMainActorParam(info))
      info.WriteResult(std::string(AnimationModeText(actor->AnimationMode())));
  });
  DeclareGameFunction(unit, "GetObjectAnimationSpeed", "ObjectName: String", "Float", [](TProgramInfo& info) {
    if (auto* actor = FindObjectParamOf<TGLActor>(info, "ObjectName")) info.WriteResult(double(actor->Interval()));
  });
  // One function serves both halves of the character: MD3PartParam picks the actor, so legs and
  // torso can play different animations at the same time.
  DeclareGameFunction(unit, "SetMD3Animation", "const ObjectName, ObjectPart, AnimationName: String", "",
                      [](TProgramInfo& info) {
                        if (TGLActor* part = MD3PartParam(info))
                          part->PlayAnimationNamed(StringParam(info, "AnimationName"), false);
                      });
  DeclareGameFunction(unit, "GetMD3Animation", "const ObjectName, ObjectPart: String", "String",
                      [](TProgramInfo& info) {
                        if (TGLActor* part = MD3PartParam(info)) info.WriteResult(part->ActiveAnimationName());
                      });
}

// The MD3 look directions: a missing object or one of another class does nothing, silently.
void DeclareMD3DirectionFunctions(TScrUnit& unit) {
  // Pairs a setter and a getter name with the field both work on, through a pointer to member, so
  // one loop can declare all the functions.
  struct TDirection {
    const char *Set, *Get;
    // The fields hold whole numbers although scripts see Float: the setter converts with AsInteger
    // and the getter widens to double, so a fraction passed in does not come back.
    int32_t TMD3GameFields::*Field;
  };
  // These strings are the names scripts call, "Toroso" included, so changing a spelling would
  // break the scripts that use it.
  static constexpr TDirection kDirections[] = {
      {"SetMD3ActorTorosoDirectionX", "GetMD3ActorTorosoDirectionX", &TMD3GameFields::TorsoDirectionX},
      {"SetMD3ActorTorosoDirectionY", "GetMD3ActorTorosoDirectionY", &TMD3GameFields::TorsoDirectionY},
      {"SetMD3ActorHeadDirectionX", "GetMD3ActorHeadDirectionX", &TMD3GameFields::HeadDirectionX},
      {"SetMD3ActorHeadDirectionY", "GetMD3ActorHeadDirectionY", &TMD3GameFields::HeadDirectionY}};
  // Each lambda copies the member pointer out of the row, so it keeps its own field after the loop
  // has moved on.
  for (const TDirection& d : kDirections) {
    DeclareGameFunction(unit, d.Set, "const ObjectName: String; const Value: Float", "",
                        [field = d.Field](TProgramInfo& info) {
                          // dynamic_cast of a null pointer gives null, so this one test covers
                          // both a missing object and one of another class.
                          if (auto* md3 = dynamic_cast<TGameMD3Object*>(LookupObjectParam(info, "ObjectName")))
                            md3->*field = info.ReadVarValue("Value").AsInteger();
                        });
    DeclareGameFunction(unit, d.Get, "const ObjectName: String", "Float", [field = d.Field](TProgramInfo& info) {
      if (auto* md3 = dynamic_cast<TGameMD3Object*>(LookupObjectParam(info, "ObjectName")))
        info.WriteResult(double(md3->*field));
    });
  }
}

}  // namespace

// The only function here visible to other files; both helpers add to the same unit, and neither
// depends on what the other declares.
void DeclareAnimationFunctions(TScrUnit& unit) {
  DeclareActorFunctions(unit);
  DeclareMD3DirectionFunctions(unit);
}

}  // namespace kv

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
  if (StringParam(info, "ObjectName") == "MainActor") return GameSession(info).Parts().MainActor;
  return FindObjectParamOf<TGLActor>(info, "ObjectName");
}

// The legs or torso actor of the MD3 object ObjectName for ObjectPart "Legs" or "Torso"; nullptr
// after a box (not found, not compatible, or another part word).
TGLActor* MD3PartParam(TProgramInfo& info) {
  auto* object = FindObjectParamOf<TGameMD3Object>(info, "ObjectName");
  if (!object) return nullptr;
  const std::string part = StringParam(info, "ObjectPart");
  if (part == "Torso") return object->TorsoActor;
  if (part == "Legs") return object->LegsActor;
  TFormEventos::ShowScriptError("Object \"" + part + "\" not found. Try Torso or Legs.");
  return nullptr;
}

void AddActorHandlers(TBasicClassesHandlers& h) {
  h.emplace_back("SetObjectAnimation", [](TProgramInfo& info) {
    if (TGLActor* actor = ActorOrMainActorParam(info)) actor->PlayAnimationNamed(StringParam(info, "Animation"), false);
  });
  h.emplace_back("SetObjectAnimationMode", [](TProgramInfo& info) {
    TGLActor* actor = ActorOrMainActorParam(info);
    if (!actor) return;
    if (const std::optional<TActorAnimationMode> mode = AnimationModeFromText(StringParam(info, "Mode")))
      actor->SetAnimationMode(*mode);
  });
  h.emplace_back("SetObjectAnimationSpeed", [](TProgramInfo& info) {
    if (auto* actor = FindObjectParamOf<TGLActor>(info, "ObjectName"))
      actor->SetInterval(AnimationInterval(info.ReadVarValue("Speed").AsFloat()));
  });
  h.emplace_back("GetObjectAnimation", [](TProgramInfo& info) {
    if (auto* actor = FindObjectParamOf<TGLActor>(info, "ObjectName")) info.WriteResult(actor->ActiveAnimationName());
  });
  h.emplace_back("GetObjectAnimationMode", [](TProgramInfo& info) {
    if (TGLActor* actor = ActorOrMainActorParam(info))
      info.WriteResult(std::string(AnimationModeText(actor->AnimationMode())));
  });
  h.emplace_back("GetObjectAnimationSpeed", [](TProgramInfo& info) {
    if (auto* actor = FindObjectParamOf<TGLActor>(info, "ObjectName")) info.WriteResult(double(actor->Interval()));
  });
  h.emplace_back("SetMD3Animation", [](TProgramInfo& info) {
    if (TGLActor* part = MD3PartParam(info)) part->PlayAnimationNamed(StringParam(info, "AnimationName"), false);
  });
  h.emplace_back("GetMD3Animation", [](TProgramInfo& info) {
    if (TGLActor* part = MD3PartParam(info)) info.WriteResult(part->ActiveAnimationName());
  });
}

// The MD3 look directions: a missing object or one of another class does nothing, silently.
void AddMD3DirectionHandlers(TBasicClassesHandlers& h) {
  struct TDirection {
    const char *Set, *Get;
    int32_t TMD3GameFields::*Field;
  };
  static constexpr TDirection kDirections[] = {
      {"SetMD3ActorTorosoDirectionX", "GetMD3ActorTorosoDirectionX", &TMD3GameFields::TorsoDirectionX},
      {"SetMD3ActorTorosoDirectionY", "GetMD3ActorTorosoDirectionY", &TMD3GameFields::TorsoDirectionY},
      {"SetMD3ActorHeadDirectionX", "GetMD3ActorHeadDirectionX", &TMD3GameFields::HeadDirectionX},
      {"SetMD3ActorHeadDirectionY", "GetMD3ActorHeadDirectionY", &TMD3GameFields::HeadDirectionY}};
  for (const TDirection& d : kDirections) {
    h.emplace_back(d.Set, [field = d.Field](TProgramInfo& info) {
      if (auto* md3 = dynamic_cast<TGameMD3Object*>(LookupObjectParam(info, "ObjectName")))
        md3->*field = info.ReadVarValue("Value").AsInteger();
    });
    h.emplace_back(d.Get, [field = d.Field](TProgramInfo& info) {
      if (auto* md3 = dynamic_cast<TGameMD3Object*>(LookupObjectParam(info, "ObjectName")))
        info.WriteResult(double(md3->*field));
    });
  }
}

}  // namespace

void AddAnimationHandlers(TBasicClassesHandlers& h) {
  AddActorHandlers(h);
  AddMD3DirectionHandlers(h);
}

}  // namespace kv

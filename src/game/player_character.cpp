// The player character: the single animated mesh from Data\MainChar.zrd or the three-part MD3
// character of Data\Actor configured by Data\MainCharMD3.zrd, with its movement values and
// collider, then the main camera; and its steps of every tick.
#include "game/player_character.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "collision/dce_colliders.h"
#include "core/material/material_library.h"
#include "game/collision_handling.h"
#include "game/data_module.h"
#include "game/game_parts.h"
#include "game/game_state.h"
#include "game/game_view.h"
#include "game/map_row.h"
#include "game/md3_set.h"
#include "game/start_faults.h"
#include "platform/dialogs.h"
#include "world/dummy_cube.h"
#include "world/shadow_volume.h"

namespace kv {

// Turns the rows of the character tables into a playable character and passes each tick's movement
// on. Load chooses the single mesh or the MD3 set by ProjectActorFormat; the row then fills the
// actors, moveValues_ and Player's collider before the main camera is loaded. MoveStep reads the
// flags in state_ that the small setters change, and hands Body and moveValues_ to the movement
// functions. UpdateMD3Tags depends on the tag lists of an earlier MD3 load and does nothing until
// both exist.
int32_t AnimationInterval(double speed) {
  // Halves go to the even neighbour (the default rounding mode); values no int32 holds are clamped.
  if (!std::isfinite(speed)) return 0;
  // A speed of 2.5 gives 2 and 3.5 gives 4.
  const double rounded = std::nearbyint(speed);
  // The limits are tested while the value is still a double, because converting a double outside
  // the int32 range is undefined behaviour.
  if (rounded <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (rounded >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(rounded);
}

void TPlayerCharacter::Load() {
  // The comparison is exact: every format text other than "MD3" takes the single mesh path.
  if (state_.ProjectActorFormat == "MD3") {
    LoadMD3Character();
    return;
  }
  // Set inside the reader callback and acted on after ReadTable has returned, so the window is
  // closed only once the table work is over.
  bool actorMissing = false;
  const bool read = ReadTable(data_.CDSMainChar, "Data\\MainChar.zrd", "", [&](TClientDataSet& table) {
    if (table.IsEmpty()) {
      std::fprintf(stderr, "%s: ERROR: Main Actor no found!\n", NoRowLine(TableFilePath(table), table.Name()).c_str());
      MessageBox("ERROR: Main Actor no found!", "ERROR", MB_ABORTRETRYIGNORE | MB_ICONERROR);
      actorMissing = true;
      return;
    }
    // A row without model data leaves the actor, moveValues_ and the collider as they were, but
    // the camera is still loaded.
    if (!table.FieldByName("Modelo").AsBytes().empty()) LoadSingleMeshCharacter(table);
  });
  if (!read) return;
  if (actorMissing) {
    view_.FailAndClose();
    return;
  }
  LoadMainCamera();
}

void TPlayerCharacter::LoadSingleMeshCharacter(TClientDataSet& table) {
  auto number = [&](const char* column) { return table.FieldByName(column).AsFloat(); };
  auto text = [&](const char* column) { return table.FieldByName(column).AsString(); };
  // A model the readers refuse names its cell, as an object row's does.
  ReadDetailBlob(table, "Modelo", [&](TStream& model) { parts_.MainActor->LoadModelStream(text("FileName"), model); });
  // A named material ties the actor's own material to that library entry; an empty name gives the
  // library to the actor as a whole instead.
  if (const std::string material = text("Material"); !material.empty()) {
    parts_.MainActor->Material()->SetMaterialLibrary(parts_.MaterialLibrary);
    parts_.MainActor->Material()->SetLibMaterialName(material);
  } else {
    parts_.MainActor->SetMaterialLibrary(parts_.MaterialLibrary);
  }
  parts_.MainActor->Scale()->SetVectorXYZ(float(number("ScaleX")), float(number("ScaleY")), float(number("ScaleZ")));
  parts_.MainActor->SetPositionXYZ(float(number("PositionX")), float(number("PositionY")), float(number("PositionZ")));
  parts_.MainActor->SetPitchAngle(float(number("PitchAngle")));
  parts_.MainActor->SetRollAngle(float(number("RollAngle")));
  parts_.MainActor->SetTurnAngle(float(number("TurnAngle")));
  parts_.MainActor->SetAnimationMode(aamLoop);
  parts_.MainActor->PlayAnimationNamed(text("AniStand"), false);
  // Fills name and interval together. A speed column of 33.5 becomes an interval of 34, the even
  // neighbour.
  auto animation = [&](TPlayerAnimation& a, const char* name, const char* speed) {
    a = {text(name), AnimationInterval(number(speed))};
  };
  animation(moveValues_.Walk, "AniWalk", "AniWalkSpeed");
  animation(moveValues_.Run, "AniRun", "AniRunSpeed");
  animation(moveValues_.Jump, "AniJump", "AniJumpSpeed");
  animation(moveValues_.Stand, "AniStand", "AniStandSpeed");
  StoreForces(table);
  parts_.MainActor->SetFrameInterpolation(afpLinear);
  // The player's own mesh casts a shadow: it lies beside Scene, not below it, so it is registered
  // itself rather than looked up by name below Scene, which finds nothing. A reload (the script
  // function ReloadMainActor) keeps the one entry rather than adding a shadow pass each time.
  TGLShadowVolumeCasters& occluders = parts_.ShadowVolume->Occluders();
  bool registered = false;
  // The search ends at the first match because the loop condition also tests the flag.
  for (int i = 0; i < occluders.Count() && !registered; ++i)
    registered = occluders.CasterAt(i)->Caster() == parts_.MainActor;
  if (!registered) occluders.RegisterCaster(parts_.MainActor, 0, scmRecursivelyVisible);
  SetUpPlayerCollider(table, 15);
}

void TPlayerCharacter::LoadMD3Character() {
  // An empty table is not told apart: its fields read as null.
  const bool read = ReadTable(data_.CDSMainCharMD3, "Data\\MainCharMD3.zrd", "", [&](TClientDataSet& table) {
    auto number = [&](const char* column) { return float(table.FieldByName(column).AsFloat()); };
    auto text = [&](const char* column) { return table.FieldByName(column).AsString(); };
    // Emptied before the set is read, so a reload does not keep the materials of the load before.
    // If the set then raises an error, the old entries are already gone.
    parts_.MatLib->Materials()->Clear();
    LoadMD3CharacterSet();
    parts_.Player->Scale()->SetVectorXYZ(number("ScaleX"), number("ScaleY"), number("ScaleZ"));
    parts_.Legs->SetAnimationMode(aamLoop);
    parts_.Torso->SetAnimationMode(aamLoop);
    parts_.Legs->PlayAnimationNamed(text("AniStand"), false);
    parts_.Torso->PlayAnimationNamed(text("AniStand2"), false);
    parts_.Player->SetPitchAngle(number("PitchAngle"));
    parts_.Player->SetRollAngle(number("RollAngle"));
    parts_.Player->SetTurnAngle(number("TurnAngle"));
    // Scale and angles go to Player, but the position goes to the legs. Torso, head and weapon get
    // their places from the tags in UpdateMD3Tags, starting from the legs.
    parts_.Legs->SetPositionXYZ(number("PositionX"), number("PositionY"), number("PositionZ"));
    // The speed column's name is built from the animation's column: "AniWalk2" gives the name and
    // "AniWalk2Speed" the interval.
    auto animation = [&](TPlayerAnimation& a, const std::string& name) {
      a = {text(name.c_str()), AnimationInterval(table.FieldByName(name + "Speed").AsFloat())};
    };
    TPlayerMoveValues& v = moveValues_;
    // Entries without a 2 are played by the legs and those ending in 2 by the torso; the movement
    // code chooses them in pairs.
    const std::pair<TPlayerAnimation*, const char*> animations[] = {
        {&v.Walk, "AniWalk"},   {&v.Run, "AniRun"},   {&v.Jump, "AniJump"},   {&v.Stand, "AniStand"},
        {&v.Turn, "AniTurn"},   {&v.Walk2, "AniWalk2"}, {&v.Run2, "AniRun2"}, {&v.Jump2, "AniJump2"},
        {&v.Stand2, "AniStand2"}, {&v.Turn2, "AniTurn2"}};
    for (auto [a, name] : animations) animation(*a, name);
    StoreForces(table);
    parts_.MainActor->SetFrameInterpolation(afpLinear);
    SetUpPlayerCollider(table, 0.5f);
  });
  if (read) LoadMainCamera();
}

void TPlayerCharacter::LoadMD3CharacterSet() {
  // Read into new lists that replace the members only after LoadMD3Set has returned. If it raises
  // an error, the lists of the previous load stay in place for UpdateMD3Tags.
  auto legsTags = std::make_unique<TMD3TagList>(), torsoTags = std::make_unique<TMD3TagList>();
  LoadMD3Set(kPlayerMD3Folder, {parts_.Legs, parts_.Torso, parts_.Head, parts_.Weapon}, *legsTags, *torsoTags);
  LegsTagList = std::move(legsTags);
  TorsoTagList = std::move(torsoTags);
}

void TPlayerCharacter::StoreForces(TClientDataSet& table) {
  auto number = [&](const char* column) { return table.FieldByName(column).AsFloat(); };
  moveValues_.MoveForce = number("MoveForce");
  moveValues_.RunForce = number("RunForce");
  moveValues_.JumpForce = number("JumpForce");
  moveValues_.TurnForce = number("TurnForce");
  moveValues_.JumpHeight = number("JumpHeight");
  // JumpSpeed is stored as a whole number by the same rounding as the animation speeds, so 4.5
  // becomes 4.
  moveValues_.JumpSpeed = AnimationInterval(number("JumpSpeed"));
}

void TPlayerCharacter::SetUpPlayerCollider(TClientDataSet& table, float friction) {
  auto number = [&](const char* column) { return float(table.FieldByName(column).AsFloat()); };
  // Reuses the collider Player already has, so a reload overwrites its settings instead of adding
  // a second one.
  TGLDCEDynamic* collider = FindOrAddDCEDynamicOfObject(parts_.Player);
  collider->SetManager(parts_.GLDCEManager1);
  collider->SetBounceFactor(0.75f);
  collider->SetFriction(friction);
  collider->SetLayer(0);
  collider->SetSlideOrBounce(csbSlide);
  collider->SetSolid(true);
  collider->SetSize({number("ColisionScaleX"), number("ColisionScaleY"), number("ColisionScaleZ"), 0});
  // The handler captures this pointer by value and not the character object, so it does not depend
  // on the lifetime of TPlayerCharacter.
  TGLBaseSceneObject* player = parts_.Player;
  collider->OnCollision = [player](TObject*, TGLBaseSceneObject* other, const TDCECollision&) {
    if (other) PlayerCollisionPush(*player, *other);
  };
}

// Gathers the parts anew for each step. The temporary lives until the movement call ends, which is
// needed because TMoveStep keeps only a reference to it.
TPlayerBody TPlayerCharacter::Body() const {
  return {parts_.Player, parts_.GLNavigator1, parts_.MainActor, parts_.Legs, parts_.Torso};
}

// The two steps do not exclude each other: with the keys enabled and AutoMoveState set, both run
// in the same tick, the scripted one last.
void TPlayerCharacter::MoveStep(double d) {
  if (state_.MainActorControlEnabled) KeyboardMoveStep(d);
  if (state_.AutoMoveState != 0) ScriptedMoveStep(d);
}

void TPlayerCharacter::SetAutoMove(int32_t state) { state_.AutoMoveState = state; }

void TPlayerCharacter::EnableMove(bool enabled) { state_.PlayerMoveEnabled = enabled; }

void TPlayerCharacter::EnableKeyControl(bool enabled) { state_.MainActorControlEnabled = enabled; }

void TPlayerCharacter::UpdateMD3Tags() {
  // The test covers ticks before the first MD3 load and projects with a single mesh, where the
  // lists are null.
  if (LegsTagList && TorsoTagList)
    AttachMD3Parts({parts_.Legs, parts_.Torso, parts_.Head, parts_.Weapon}, *LegsTagList, *TorsoTagList);
}

}  // namespace kv

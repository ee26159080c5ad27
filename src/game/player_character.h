// TPlayerCharacter: the player's character as the game plays it. It reads the single animated
// mesh of Data\MainChar.zrd or the three-part MD3 character of Data\Actor configured by
// Data\MainCharMD3.zrd, with its movement values and collider, then the main camera of
// Data\MainCamera.zrd; every tick it moves the player, lets the camera follow and places the MD3
// parts. The session owns it; it works on the session's fixed scene objects.
#pragma once
#include <cstdint>
#include <memory>

#include "game/main_camera.h"
#include "game/player_movement.h"
#include "mesh/formats/md3_file.h"

namespace kv {

class IGameView;
class TClientDataSet;
class TDataModule1;
struct TGameParts;
struct TGameState;

// A speed column as milliseconds per animation frame: rounded to the nearest integer, halves to
// even; values beyond int32 are clamped, not-a-number gives 0.
int32_t AnimationInterval(double speed);

class TPlayerCharacter {
public:
  TPlayerCharacter(TDataModule1& data, TGameParts& parts, TGameState& state, IGameView& view)
      : data_(data), parts_(parts), state_(state), view_(view) {}

  // Reads Data\MainChar.zrd: the single mesh from the Modelo blob (its format by FileName's
  // extension), its material, placement, animations and forces, Player's collider; then the
  // camera. A missing table shows its box and loads nothing; an empty one shows
  // "ERROR: Main Actor no found!" and closes the window.
  // "MD3" projects read Data\MainCharMD3.zrd instead: MatLib emptied, the set of Data\Actor into
  // Legs, Torso and Head, Player's scale and angles, Legs' position, the ten animations, the
  // forces, the collider (friction 0.5); then the camera. A missing or damaged set file raises
  // the reader's error naming it (no camera then). The script function ReloadMainActor runs it
  // again.
  void Load();
  // The player's MD3 set from kPlayerMD3Folder: models, new tag lists, skins, animations.
  void LoadMD3CharacterSet();
  // Reads Data\MainCamera.zrd: style, depth of view, focal length, near-plane bias, scene scale,
  // the follow values and the start position; a missing or empty table keeps the camera as it is.
  void LoadMainCamera();

  // The tick's movement: the keyboard step while MainActorControlEnabled, the scripted step while
  // AutoMoveState is set.
  void MoveStep(double d);
  // The scripted movement AutoMoveState (0 none, 1 walk, 2 run, 3 walk back, 4 and 5 turn).
  void SetAutoMove(int32_t state);
  // PlayerMoveEnabled: the single mesh moves at all.
  void EnableMove(bool enabled);
  // MainActorControlEnabled: the keys move the player.
  void EnableKeyControl(bool enabled);
  void KeyboardMoveStep(double d) { kv::KeyboardMoveStep(Body(), moveValues_, state_, d); }
  void ScriptedMoveStep(double d) { kv::ScriptedMoveStep(Body(), moveValues_, state_, d); }
  TPlayerBody Body() const;
  TPlayerMoveValues& MoveValues() { return moveValues_; }

  // The camera follows, zooms and orbits in "Third Person Dynamic" projects only.
  bool CameraFollows() const;
  // The follow step of the tick.
  void ThirdPersonCameraFollow();
  const TCameraFollow& CameraFollow() const { return cameraFollow_; }

  // Attaches Torso to the legs' "tag_torso", Head and Weapon to the torso's "tag_head" and
  // "tag_weapon", each blended between the current and following frame.
  void UpdateMD3Tags();
  // The tag lists of the MD3 player's lower.md3 and upper.md3; none before its first load.
  std::unique_ptr<TMD3TagList> LegsTagList, TorsoTagList;

private:
  void LoadSingleMeshCharacter(TClientDataSet& table);
  void LoadMD3Character();
  // MoveForce, RunForce, JumpForce, TurnForce, JumpHeight and JumpSpeed of the current row.
  void StoreForces(TClientDataSet& table);
  // Player's dynamic collider on GLDCEManager1 with the row's collision size; its contacts push.
  void SetUpPlayerCollider(TClientDataSet& table, float friction);

  TDataModule1& data_;
  TGameParts& parts_;
  TGameState& state_;
  IGameView& view_;
  TPlayerMoveValues moveValues_;
  TCameraFollow cameraFollow_;
};

}  // namespace kv

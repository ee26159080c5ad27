// The player character from Data\MainChar.zrd (a single mesh) and Data\MainCharMD3.zrd (an MD3 set)
// in a game session without a window.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "collision/dce_colliders.h"
#include "collision/dce_manager.h"
#include "core/material/material_library.h"
#include "core/scene/camera.h"
#include "game/player_character.h"
#include "mesh/actor.h"
#include "platform/exceptions.h"
#include "world/dummy_cube.h"
#include "world/shadow_volume.h"
#include "md3_set_fixture.h"
#include "session_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// Wavefront OBJ text with three vertices and one face, whose indices count from 1. It goes into
// the Modelo cell itself, so these tests need no model file on disk.
const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// A CDSMainChar row with `model` as its mesh text; an empty string gives the case without a mesh.
// The three scales differ, so a swapped axis shows, and the collider sizes differ from the mesh
// scales for the same reason. The speeds are fractions picked for rounding: ties (2.5, 3.5, -0.5)
// and a plain one (100.4).
std::map<std::string, std::string> CharacterRow(const std::string& model) {
  return {{"Nome", "Hero"}, {"Modelo", model}, {"Material", ""}, {"AniWalk", "walk"}, {"AniRun", "run"},
          {"AniJump", "jump"}, {"AniStand", "stand"}, {"ScaleX", "2"}, {"ScaleY", "3"}, {"ScaleZ", "4"},
          {"PitchAngle", "0"}, {"RollAngle", "0"}, {"TurnAngle", "90"}, {"FileName", "C:\\models\\Hero.OBJ"},
          {"ColisionScaleX", "0.5"}, {"ColisionScaleY", "1.5"}, {"ColisionScaleZ", "0.5"},
          {"AniWalkSpeed", "2.5"}, {"AniStandSpeed", "3.5"}, {"AniJumpSpeed", "100.4"}, {"AniRunSpeed", "-0.5"},
          {"MoveForce", "6"}, {"JumpForce", "7"}, {"PositionX", "1"}, {"PositionY", "-1"}, {"PositionZ", "0"},
          {"JumpHeight", "2"}, {"JumpSpeed", "4.5"}, {"TurnForce", "90"}, {"RunForce", "9"}};
}

// DepthOfView works as a marker. The tests read 321 when the camera row was applied and 200 when
// Load ended before it got there.
const std::map<std::string, std::string> kCameraRow = {{"CameraStyle", "Perspective"}, {"DepthOfView", "321"},
                                                       {"FocalLenght", "50"}};

// Walks through a complete load of the single mesh, then loads again in the same session to show
// that a reload does not pile up shadow occluders.
TEST(PlayerCharacter, SingleMeshFromTheBlobWithValuesRoundedHalfToEvenColliderAndCamera) {
  const fs::path game = FreshFolder("game");
  WriteTable(game / "Data" / "MainChar.zrd", "CDSMainChar", {CharacterRow(kTriangle)});
  WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera", {kCameraRow});
  TSessionUnderTest under(game);
  TGameSession& session = under.Session();
  session.Character().Load();
  EXPECT_EQ(under.Boxes(), "");
  EXPECT_EQ(session.Parts().MainActor->MeshObjects().Count(), 1);
  EXPECT_FLOAT_EQ(session.Parts().MainActor->Scale()->Y(), 3);
  EXPECT_FLOAT_EQ(session.Parts().MainActor->Position()->Y(), -1);
  EXPECT_EQ(session.Parts().MainActor->MaterialLibrary(), session.Parts().MaterialLibrary);
  const TPlayerMoveValues& v = session.Character().MoveValues();
  EXPECT_EQ(v.Walk.Name, "walk");
  // The speeds become whole intervals, ties going to the even neighbour: 2.5 gives 2, 3.5 gives 4,
  // 100.4 gives 100 and -0.5 gives 0. JumpSpeed follows the same rule, 4.5 giving 4.
  EXPECT_EQ(v.Walk.Interval, 2);
  EXPECT_EQ(v.Stand.Interval, 4);
  EXPECT_EQ(v.Jump.Interval, 100);
  EXPECT_EQ(v.Run.Interval, 0);
  EXPECT_EQ(v.JumpSpeed, 4);
  EXPECT_DOUBLE_EQ(v.MoveForce, 6);
  EXPECT_DOUBLE_EQ(v.RunForce, 9);
  EXPECT_EQ(v.Turn.Name, "");  // the single mesh loads only four animations
  const int index = session.Parts().Player->Behaviours().FindIndexOfClass<TGLDCEDynamic>();
  // The index is negative when the player has no such behaviour, so the test must stop here before
  // ItemAt uses it. The cast below relies on the same search, which matched the class.
  ASSERT_GE(index, 0);
  auto* collider = static_cast<TGLDCEDynamic*>(session.Parts().Player->Behaviours().ItemAt(index));
  EXPECT_EQ(collider->Manager(), session.Parts().GLDCEManager1);
  // Friction and bounce are not columns of the row; they come from the loading code. The MD3 path
  // sets a different friction, 0.5.
  EXPECT_FLOAT_EQ(collider->Friction(), 15);
  EXPECT_FLOAT_EQ(collider->BounceFactor(), 0.75f);
  // The size is ColisionScaleY (1.5), not the mesh's ScaleY (3).
  EXPECT_FLOAT_EQ(collider->Size()->Y(), 1.5f);
  EXPECT_TRUE(collider->OnCollision != nullptr);
  EXPECT_FLOAT_EQ(session.Parts().MainCamera->DepthOfView(), 321);
  // Taken after the first load, so the comparison below sees only what the second load adds.
  const int occluders = session.Parts().ShadowVolume->Occluders().Count();
  session.Character().Load();
  EXPECT_EQ(session.Parts().ShadowVolume->Occluders().Count(), occluders) << "a reload keeps the actor's one occluder entry";
}

// Three kinds of incomplete data with three outcomes. A row without a mesh still reads the camera,
// a missing table shows a box and stops the load, and a table without rows shows an error and also
// closes the game. Each block has its own folder and session, so no boxes or calls carry over.
TEST(PlayerCharacter, EmptyBlobLoadsNoMeshButTheCameraMissingTableNeitherEmptyTableCloses) {
  {
    const fs::path game = FreshFolder("empty blob");
    WriteTable(game / "Data" / "MainChar.zrd", "CDSMainChar", {CharacterRow("")});
    WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera", {kCameraRow});
    TSessionUnderTest under(game);
    under.Session().Character().Load();
    EXPECT_EQ(under.Session().Parts().MainActor->MeshObjects().Count(), 0);
    // The row does name "walk", but without a mesh neither the movement values nor the collider
    // are set up.
    EXPECT_EQ(under.Session().Character().MoveValues().Walk.Name, "");
    EXPECT_LT(under.Session().Parts().Player->Behaviours().FindIndexOfClass<TGLDCEDynamic>(), 0);
    EXPECT_FLOAT_EQ(under.Session().Parts().MainCamera->DepthOfView(), 321);
  }
  {
    const fs::path game = FreshFolder("missing");
    WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera", {kCameraRow});
    TSessionUnderTest under(game);
    under.Session().Character().Load();
    // The part before the first bar is empty here, while the empty table below gives "ERROR"
    // there. The path is built from the same folder, so the text matches wherever the tests run.
    EXPECT_EQ(under.Boxes(), "|18|File \"" + (game / "Data" / "MainChar.zrd").string() + "\" not found!\n");
    EXPECT_FLOAT_EQ(under.Session().Parts().MainCamera->DepthOfView(), 200);
    // No call reached the view, so a missing table leaves the game open.
    EXPECT_TRUE(under.View().Calls.empty());
  }
  {
    const fs::path game = FreshFolder("empty");
    WriteTable(game / "Data" / "MainChar.zrd", "CDSMainChar", {});
    WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera", {kCameraRow});
    TSessionUnderTest under(game);
    under.Session().Character().Load();
    EXPECT_EQ(under.Boxes(), "ERROR|18|ERROR: Main Actor no found!\n");
    EXPECT_EQ(under.View().Calls, std::vector<std::string>{"FailAndClose"});
    EXPECT_FLOAT_EQ(under.Session().Parts().MainCamera->DepthOfView(), 200);
  }
}

// Halves go to the even side for both signs. 1e12 lies far beyond the 32-bit range of about 2.1e9,
// and converting such a double directly is undefined in C++, so the limits must be applied before
// the conversion.
TEST(PlayerCharacter, IntervalsRoundHalvesToEvenAndClampWhatNoIntegerHolds) {
  const std::pair<double, int32_t> cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},          {-2.5, -2},
                                              {99.49, 99}, {1e12, INT32_MAX}, {-1e12, INT32_MIN}};
  for (auto [speed, interval] : cases) EXPECT_EQ(AnimationInterval(speed), interval) << speed;
}

// The MD3 row: names without 2 drive the legs, those with 2 the torso.
std::map<std::string, std::string> MD3CharacterRow() {
  // Columns such as AniRunSpeed and JumpHeight are left out, and the load must still show no box.
  // LEGS_RUN and the other names absent from the set's animation.cfg are only compared as text;
  // LEGS_IDLE and TORSO_STAND have to exist there because they are played.
  return {{"Nome", "Knight"}, {"AniWalk", "LEGS_WALK"}, {"AniRun", "LEGS_RUN"}, {"AniJump", "LEGS_JUMP"},
          {"AniStand", "LEGS_IDLE"}, {"AniTurn", "LEGS_TURN"}, {"AniWalk2", "TORSO_WALK"}, {"AniRun2", "TORSO_RUN"},
          {"AniJump2", "TORSO_JUMP"}, {"AniStand2", "TORSO_STAND"}, {"AniTurn2", "TORSO_TURN"},
          {"ScaleX", "2"}, {"ScaleY", "2"}, {"ScaleZ", "2"}, {"TurnAngle", "45"}, {"PositionY", "-3"},
          {"ColisionScaleX", "1"}, {"ColisionScaleY", "2"}, {"ColisionScaleZ", "1"}, {"AniWalkSpeed", "10.5"},
          {"AniTurn2Speed", "11.5"}, {"AniStand2Speed", "7"}, {"MoveForce", "5"}, {"RunForce", "8"},
          {"JumpSpeed", "2.5"}};
}

// Joins the names in library order, each followed by a space, so one string comparison checks the
// order, the count and the absence of extra materials.
std::string MaterialNames(const TGLMaterialLibrary& library) {
  std::string names;
  for (int i = 0; i < library.Materials()->Count(); ++i) names += library.Materials()->MaterialAt(i)->Name() + " ";
  return names;
}

TEST(PlayerCharacter, MD3SetFromDataActorWithTenAnimationsColliderAndCameraAndTheFrameLoopPlacesTheTorso) {
  const fs::path game = FreshFolder("md3");
  WriteMD3Set(game / "Data" / "Actor");
  WriteTable(game / "Data" / "MainCharMD3.zrd", "CDSMainCharMD3", {MD3CharacterRow()});
  WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera", {kCameraRow});
  TSessionUnderTest under(game);
  TGameSession& session = under.Session();
  session.State().ProjectActorFormat = "MD3";
  // Planted before the load to show that the library is emptied first: the name must be gone from
  // the list below, which holds only the set's surfaces in the order legs, torso, head.
  session.Parts().MatLib->Materials()->NewMaterial()->SetName("left over");
  session.Character().Load();
  EXPECT_EQ(under.Boxes(), "");
  EXPECT_EQ(MaterialNames(*session.Parts().MatLib), "l_legs u_torso u_belt h_head ");
  EXPECT_EQ(session.Parts().Torso->MeshObjects().Count(), 2);
  EXPECT_EQ(session.Parts().Legs->ActiveAnimationName(), "LEGS_IDLE");
  EXPECT_EQ(session.Parts().Torso->ActiveAnimationName(), "TORSO_STAND");
  EXPECT_EQ(session.Parts().Legs->AnimationMode(), aamLoop);
  // Scale and turn go to the Player object that carries the parts, while PositionY goes to the
  // legs. The single mesh takes its scale and position on MainActor instead.
  EXPECT_FLOAT_EQ(session.Parts().Player->Scale()->Z(), 2);
  EXPECT_NEAR(session.Parts().Player->TurnAngle(), 45, 1e-4);
  EXPECT_FLOAT_EQ(session.Parts().Legs->Position()->Y(), -3);
  const TPlayerMoveValues& v = session.Character().MoveValues();
  EXPECT_EQ(v.Turn.Name, "LEGS_TURN");
  EXPECT_EQ(v.Stand2.Name, "TORSO_STAND");
  // Ties again: 10.5 gives 10 and 11.5 gives 12, so always rounding up or always rounding down
  // would fail one of the two.
  EXPECT_EQ(v.Walk.Interval, 10);   // halves to even
  EXPECT_EQ(v.Turn2.Interval, 12);
  EXPECT_EQ(v.Stand2.Interval, 7);
  EXPECT_EQ(v.JumpSpeed, 2);
  EXPECT_DOUBLE_EQ(v.RunForce, 8);
  const int index = session.Parts().Player->Behaviours().FindIndexOfClass<TGLDCEDynamic>();
  ASSERT_GE(index, 0);
  auto* collider = static_cast<TGLDCEDynamic*>(session.Parts().Player->Behaviours().ItemAt(index));
  EXPECT_FLOAT_EQ(collider->Friction(), 0.5f);
  EXPECT_FLOAT_EQ(collider->Size()->Y(), 2);
  EXPECT_FLOAT_EQ(session.Parts().MainCamera->DepthOfView(), 321);
  // The tick below places the parts from these lists, so the test stops here if either is unset.
  ASSERT_TRUE(session.Character().LegsTagList && session.Character().TorsoTagList);

  // A tick puts the torso on the legs' tag (LEGS_IDLE is frame 3 of lower.md3: x = 12), the head on
  // the torso's (TORSO_STAND starts at frame 3: y = 6); other projects leave the parts alone.
  session.Tick(0.01);
  EXPECT_FLOAT_EQ(session.Parts().Torso->Position()->X(), 12);
  EXPECT_FLOAT_EQ(session.Parts().Head->Position()->Y(), 6);
  session.State().ProjectActorFormat = "";
  // The torso tag reaches x = 16 at most (4 x frame 4), so 99 can survive the tick only if the
  // parts were not attached.
  session.Parts().Torso->SetPositionXYZ(99, 0, 0);
  session.Tick(0.01);
  EXPECT_FLOAT_EQ(session.Parts().Torso->Position()->X(), 99);
}

TEST(PlayerCharacter, MD3MissingTableShowsTheBoxAMissingSetFileRaisesNamingItBothWithoutCamera) {
  {
    const fs::path game = FreshFolder("missing table");
    WriteMD3Set(game / "Data" / "Actor");
    WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera", {kCameraRow});
    TSessionUnderTest under(game);
    under.Session().State().ProjectActorFormat = "MD3";
    under.Session().Character().Load();
    EXPECT_EQ(under.Boxes(), "|18|File \"" + (game / "Data" / "MainCharMD3.zrd").string() + "\" not found!\n");
    EXPECT_FALSE(under.Session().Character().LegsTagList);
    EXPECT_FLOAT_EQ(under.Session().Parts().MainCamera->DepthOfView(), 200);
  }
  {
    const fs::path game = FreshFolder("missing head");
    WriteMD3Set(game / "Data" / "Actor");
    // Removed after the whole set was written, so the legs and torso files are still readable and
    // the failure concerns the head alone.
    fs::remove(game / "Data" / "Actor" / "head.md3");
    WriteTable(game / "Data" / "MainCharMD3.zrd", "CDSMainCharMD3", {MD3CharacterRow()});
    WriteTable(game / "Data" / "MainCamera.zrd", "CDSMainCamera", {kCameraRow});
    TSessionUnderTest under(game);
    under.Session().State().ProjectActorFormat = "MD3";
    try {
      under.Session().Character().Load();
      // Reached only when Load returns normally. An exception of another type is not caught here
      // and fails the test by itself.
      ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
      EXPECT_NE(e.Message().find("head.md3"), std::string::npos) << e.Message();
    }
    // The tag lists stay unset although lower.md3 was there to read, so a failed load leaves no
    // half-made set for the frame loop to use.
    EXPECT_FALSE(under.Session().Character().LegsTagList);
    EXPECT_FLOAT_EQ(under.Session().Parts().MainCamera->DepthOfView(), 200);
  }
}

}  // namespace
}  // namespace kv::test

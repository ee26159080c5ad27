// The map loader's MD3 rows: the four parts from the object's set folder, the detail row and the
// map row, the animations and modes, the collider, the per-frame tag placement, and the errors.
#include <gtest/gtest.h>

#include "collision/dce_colliders.h"
#include "game/game_classes.h"
#include "map_fixture.h"
#include "md3_set_fixture.h"

namespace kv::test {
namespace {

using TRow = std::map<std::string, std::string>;

// Builds the map's row for one knight, scaled by 3 on all axes. Entries in `extra` are written by
// column name, so they replace a default or add a column. `code` goes into CodObjeto and has to
// equal the Codigo of a detail row: Knight1 with 4 takes its data from KnightDetail(4).
TRow MD3Row(const std::string& name, int code, TRow extra = {}) {
  TRow row = {{"Nome", name}, {"Tipo", "MD3Obj"}, {"CodObjeto", std::to_string(code)}, {"ScaleX", "3"},
              {"ScaleY", "3"}, {"ScaleZ", "3"}};
  for (auto& [column, value] : extra) row[column] = value;
  return row;
}

// Scale 2 and turn 30 differ on purpose from the map rows' scale 3 and turn 90, so an assert can
// tell which of the two rows a value came from.
TRow KnightDetail(int code, TRow extra = {}) {
  TRow row = {{"Codigo", std::to_string(code)}, {"Nome", "Knight"}, {"ScaleX", "2"}, {"ScaleY", "2"},
              {"ScaleZ", "2"}, {"TurnAngle", "30"}, {"TorsoDirectionX", "10"}, {"TorsoDirectionY", "20"},
              {"HeadDirectionX", "5"}, {"HeadDirectionY", "6"}};
  for (auto& [column, value] : extra) row[column] = value;
  return row;
}

class MD3Rows : public MapFixture, public testing::Test {
protected:
  // A name that isn't in the scene and an object of another class both end as a null cast, so both
  // throw. The reference is good only until the map is unloaded.
  TGameMD3Object& Object(const char* name) {
    auto* object = dynamic_cast<TGameMD3Object*>(scene_->FindChildNamed(name));
    if (!object) throw std::runtime_error(std::string("no MD3 object ") + name);
    return *object;
  }
};

TEST_F(MD3Rows, BuildFourPartsFromTheSetPlacedScriptedAndAnimatedByTheirRows) {
  WriteMD3Set(root_ / "Data" / "Data" / "Knight");
  // The two rows mirror each other: 4 names only Animation2 and 5 only Animation1, so each knight
  // shows one animation from its row and one default.
  WriteTable(root_ / "Data" / "MD3Actors.zrd", "CDSMD3Objects",
             {KnightDetail(4, {{"Animation2", "BOTH_DEATH1"}, {"AnimationMode", "LoopBackward"}}),
              KnightDetail(5, {{"Animation1", "LEGS_WALK"}, {"AnimationMode", "loop"}})});
  // Knight1 gives no rotation order and keeps the detail row's 30 degrees; Knight2 gives all three
  // orders, so its own 90 counts.
  WriteMap("M.zrm",
           {MD3Row("Knight1", 4, {{"CodMaterial", "3"}, {"PositionX", "7"}, {"Solid", "True"},
                                  {"CollisionType", "Static"}, {"ScriptOnLoop", "Print('loop');"}}),
            MD3Row("Knight2", 5, {{"TurnAngle", "90"}, {"RotationOrderRoll", "1"}, {"RotationOrderTurn", "2"},
                                  {"RotationOrderPitch", "3"}})},
           &kShadowedIndexRow);
  Load("M.zrm");
  ASSERT_EQ(Boxes(), "");

  TGameMD3Object& first = Object("Knight1");
  // Legs carry the torso, and the torso carries head and weapon, so moving one part takes along
  // those that hang on it.
  ASSERT_EQ(first.ChildCount(), 1);
  EXPECT_EQ(first.ChildAt(0), first.LegsActor);
  EXPECT_EQ(first.LegsActor->ChildAt(0), first.TorsoActor);
  EXPECT_EQ(first.TorsoActor->ChildAt(0), first.HeadActor);
  EXPECT_EQ(first.TorsoActor->ChildAt(1), first.WeaponActor);
  for (TGLActor* part : {first.LegsActor, first.TorsoActor, first.HeadActor, first.WeaponActor}) {
    EXPECT_EQ(part->Owner(), &form_);
    EXPECT_EQ(part->MaterialLibrary(), first.MeshMaterialLibrary);
    EXPECT_EQ(part->AnimationMode(), aamLoopBackward);
  }
  EXPECT_EQ(first.MeshMaterialLibrary->Owner(), &form_);
  EXPECT_EQ(first.MeshMaterialLibrary->TexturePaths(), "Textures\\");
  EXPECT_EQ(first.HeadActor->MeshObjects().Count(), 1);
  EXPECT_EQ(first.TorsoTags.TagsPerFrame(), 2);
  EXPECT_EQ(first.LegsActor->ActiveAnimationName(), "LEGS_IDLE");  // Animation1 is empty
  EXPECT_EQ(first.TorsoActor->ActiveAnimationName(), "BOTH_DEATH1");
  EXPECT_EQ(first.Game().CodObjeto, 4);
  EXPECT_EQ(first.Game().CodMaterial, 3);
  EXPECT_FLOAT_EQ(first.Scale()->X(), 3);         // the map row's scale
  EXPECT_NEAR(first.TurnAngle(), 30, 1e-4);       // no rotation order: the detail row's angle
  EXPECT_FLOAT_EQ(first.Position()->X(), 7);
  EXPECT_EQ(first.TorsoDirectionY, 20);
  EXPECT_EQ(first.HeadDirectionX, 5);
  EXPECT_EQ(first.Tag(), 0);
  EXPECT_GE(first.Behaviours().FindIndexOfClass<TGLDCEDynamic>(), 0);  // "Static" or not
  EXPECT_LT(first.Behaviours().FindIndexOfClass<TGLDCEStatic>(), 0);

  TGameMD3Object& second = Object("Knight2");
  EXPECT_NEAR(second.TurnAngle(), 90, 1e-4);
  EXPECT_EQ(second.LegsActor->ActiveAnimationName(), "LEGS_WALK");
  EXPECT_EQ(second.TorsoActor->ActiveAnimationName(), "TORSO_STAND");
  EXPECT_EQ(second.TorsoActor->AnimationMode(), aamNone);  // "loop" names no mode
  // Knight2's row has no Solid column, so it gets no collider; a negative index means that the
  // class was not found.
  EXPECT_LT(second.Behaviours().FindIndexOfClass<TGLDCEDynamic>(), 0);

  // Every frame: the torso on the legs' tag_torso (LEGS_IDLE is frame 3: x = 12), turned by the
  // look directions, then the every-frame script; the handler is there without script or clipping.
  ASSERT_TRUE(second.OnProgress() != nullptr);
  // Drops the calls recorded during the load, so that the comparison below sees just what one
  // frame runs.
  calls_.clear();
  first.OnProgress()(&first, 0.01, 1);
  EXPECT_FLOAT_EQ(first.TorsoActor->Position()->X(), 12);
  // Rebuilds the expected turn by hand from TorsoDirectionX 10 and TorsoDirectionY 20, both
  // negated. Roll has to come before Turn, since turns about different axes give another result
  // when swapped.
  TGLActor expected;
  expected.SetMatrix(first.TorsoTags.TagMatrix("tag_torso", 0));  // the legs' tag is the identity turn
  expected.Roll(-10);
  expected.Turn(-20);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(first.TorsoActor->Direction()->AsVector()[i], expected.Direction()->AsVector()[i], 1e-5);
  EXPECT_EQ(calls_, std::vector<std::string>{"run Print('loop'); 2"});

  // The unload frees the objects with their parts.
  Loader().UnloadMap("Mapas\\M.zrm");
  EXPECT_EQ(scene_->ChildCount(), 0);
}

TEST_F(MD3Rows, MissingDetailTableEndsTheLoadAndAMissingOrEscapingSetRaisesNamingTheFile) {
  // The detail table has not been written yet. The plain cube after the knight shows that the load
  // stops there: were only the knight's row skipped, the scene would hold one child.
  WriteMap("M.zrm", {MD3Row("Knight1", 4), {{"Nome", "After"}, {"Tipo", "Cube"}}}, &kShadowedIndexRow);
  Load("M.zrm");
  EXPECT_NE(Boxes().find("MD3Actors.zrd\" not found!"), std::string::npos) << Boxes();
  EXPECT_EQ(scene_->ChildCount(), 0);

  // Each pair holds a set folder and the text its error must contain. "Empty" exists but has no
  // lower.md3; the other climbs three levels from Data\Data, which ends above root_.
  const std::pair<const char*, const char*> sets[] = {{"Empty", "lower.md3"}, {"..\\..\\..\\Outside", "Outside"}};
  // A failed load may leave objects behind, so each round ends by freeing the scene's children
  // until none is left.
  for (auto [folder, message] : sets) {
    SCOPED_TRACE(folder);
    std::filesystem::create_directories(root_ / "Data" / "Data" / "Empty");
    // The map file stays as it is and still asks for code 4; only the folder name in the detail
    // row changes between rounds.
    WriteTable(root_ / "Data" / "MD3Actors.zrd", "CDSMD3Objects", {KnightDetail(4, {{"Nome", folder}})});
    try {
      Load("M.zrm");
      // Without this line a load that raises nothing would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
      EXPECT_NE(e.Message().find(message), std::string::npos) << e.Message();
    }
    while (scene_->ChildCount() > 0) scene_->ChildAt(0)->Free();
  }
}

}  // namespace
}  // namespace kv::test

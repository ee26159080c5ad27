// Map rows whose model is a 3D Studio file: a static mesh row and an animated row that plays the
// file's key-framer animation.
#include <gtest/gtest.h>

#include "game/game_classes.h"
#include "map_fixture.h"
#include "support/tds_test_writer.h"

namespace kv::test {
namespace {

class Map3DSRows : public MapFixture, public testing::Test {
protected:
  // Writes both tables before each test body runs, so a test has only to write its map. Both rows
  // use code 1, each in its own table, so a lookup in the wrong table would give the wrong model.
  Map3DSRows() {
    // Two keys move the box along x from 0 at frame 0 to 10 at frame 20.
    const std::string moving = MeshNode(0, "Box", -1, Track(0xB020, {{0, {0, 0, 0}}, {20, {10, 0, 0}}}));
    WriteTable(root_ / "Data" / "Objeto.zrd", "CDSObjeto",
               {{{"Cod", "1"}, {"Modelo", Scene(UnitCube().Write())}, {"FileName", "box.3ds"}, {"Material", "NULL"}}});
    WriteTable(root_ / "Data" / "AnimObjects.zrd", "CDSAnimObject",
               {{{"Cod", "1"}, {"Modelo", Scene(UnitCube().Write(), KeyFramer(20, moving))}, {"FileName", "Mover.3DS"},
                 {"AnimationMode", "Loop"}, {"Animation", "Animation"}}});
  }
  template <class T>
  T* Named(const std::string& name) {
    // Gives null both for a name that is not in the scene and for an object of another class, so
    // callers assert on the result before using it.
    return dynamic_cast<T*>(scene_->FindChildNamed(name));
  }
};

TEST_F(Map3DSRows, RowsNamingThreeDSFilesLoadThemAndAnimatedOnesPlayTheKeyFramer) {
  WriteMap("Boxes.zrm", {MapRow("Box", "FreeForm", {{"CodObjeto", "1"}}), MapRow("Mover", "AnimObj", {{"CodObjeto", "1"}})},
           &kShadowedIndexRow);
  Load("Boxes.zrm");
  ASSERT_EQ(Boxes(), "");
  auto* box = Named<TGameObject>("Box");
  ASSERT_NE(box, nullptr);
  // A cube has six faces of two triangles each, hence 12.
  EXPECT_EQ(box->MeshObjects().TriangleCount(), 12);
  auto* mover = Named<TGameAnimObject>("Mover");
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->MeshObjects().TriangleCount(), 12);
  EXPECT_EQ(mover->AnimationMode(), aamLoop);
  EXPECT_EQ(mover->ActiveAnimationName(), "Animation");
  // The end frame comes from the key-framer's length of 20 in the model file; the table row gives
  // no frame numbers.
  EXPECT_EQ(mover->EndFrame(), 20);
}

}  // namespace
}  // namespace kv::test

// Animated-object rows whose model is a skeletal format (MD5, SMD, MS3D): the row's file name picks
// the reader, and the object plays skeleton frames.
#include <gtest/gtest.h>

#include <string>

#include "game/game_classes.h"
#include "map_fixture.h"
#include "mesh/skeleton.h"
#include "mesh/skeleton_mesh_object.h"
#include "support/ms3d_test_writer.h"
#include "support/skeletal_test_models.h"

namespace kv::test {
namespace {

class MapSkeletalRows : public MapFixture, public testing::Test {};

// One triangle bound to the second of two joints, which turns in two key frames.
std::string KeyFramedMS3D() {
  TMS3DTestModel m;
  m.Vertices = {{{0, 0, 0}, 1}, {{1, 0, 0}, 1}, {{0, 1, 0}, 1}};
  m.Triangles = {{{0, 1, 2}, {}, {}, {}}};
  m.Groups = {{"body", {0}, -1}};
  m.Joints = {{"root", "", {}, {}, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
              {"arm", "root", {}, {1, 0, 0}, {{0, 0, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 1, 0}}}};
  return WriteMS3D(m);
}

TEST_F(MapSkeletalRows, AnimatedObjectRowsReadSkeletalModelsByTheirFileName) {
  std::string smd = kSMDTwoBoneModel;
  for (size_t at; (at = smd.find("skin.bmp")) != std::string::npos;) smd.replace(at, 8, "null.bmp");
  WriteTable(root_ / "Data" / "AnimObjects.zrd", "CDSAnimObject",
             {{{"Cod", "1"}, {"Modelo", kMD5TwoJointMesh}, {"FileName", "hero.md5mesh"}},
              {{"Cod", "2"}, {"Modelo", smd}, {"FileName", "Models\\hero.smd"}, {"AnimationMode", "Loop"}, {"Animation", "Models\\hero"}},
              {{"Cod", "3"}, {"Modelo", KeyFramedMS3D()}, {"FileName", "hero.ms3d"}, {"AnimationMode", "Loop"}}});
  const TRow index = {{"ShadowEnabled", "False"}};
  WriteMap("Skeletal.zrm",
           {MapRow("Doom", "AnimObj", {{"CodObjeto", "1"}}), MapRow("HalfLife", "AnimObj", {{"CodObjeto", "2"}}),
            MapRow("Milk", "AnimObj", {{"CodObjeto", "3"}})},
           &index);
  Load("Skeletal.zrm");
  ASSERT_EQ(Boxes(), "");
  for (const char* name : {"Doom", "HalfLife", "Milk"}) {
    auto* object = dynamic_cast<TGameAnimObject*>(scene_->FindChildNamed(name));
    ASSERT_NE(object, nullptr) << name;
    ASSERT_EQ(object->MeshObjects().Count(), 1) << name;
    EXPECT_NE(dynamic_cast<TSkeletonMeshObject*>(object->MeshObjects().MeshObjectAt(0)), nullptr) << name;
    EXPECT_EQ(object->Reference(), aarSkeleton) << name;
    EXPECT_EQ(object->Skeleton().RootBones().BoneCount(), 3) << name;
  }
  auto* halfLife = dynamic_cast<TGameAnimObject*>(scene_->FindChildNamed("HalfLife"));
  EXPECT_EQ(halfLife->ActiveAnimationName(), "Models\\hero");
  auto* milk = dynamic_cast<TGameAnimObject*>(scene_->FindChildNamed("Milk"));
  EXPECT_EQ(milk->AnimationMode(), aamLoop);
  EXPECT_EQ(milk->FrameCount(), 3);
  EXPECT_EQ(milk->EndFrame(), 2);
}

}  // namespace
}  // namespace kv::test

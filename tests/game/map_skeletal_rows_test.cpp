// Animated-object rows whose model is a skeletal format (MD5, SMD, MS3D): the row's file name picks
// the reader, and the object plays skeleton frames; rows naming MDC, B3D and GLM models read them.
#include <gtest/gtest.h>

#include <string>

#include "game/game_classes.h"
#include "map_fixture.h"
#include "mesh/skeleton.h"
#include "mesh/skeleton_mesh_object.h"
#include "support/b3d_test_writer.h"
#include "support/ghoul2_test_writer.h"
#include "support/mdc_test_writer.h"
#include "support/ms3d_test_writer.h"
#include "support/skeletal_test_models.h"

namespace kv::test {
namespace {

// Builds small maps whose AnimObj rows point into an animated-object table, then inspects the
// scene objects that loading leaves behind. A map row's CodObjeto selects the table row with the
// same Cod; that row carries the model bytes in Modelo and the name that picks the reader in
// FileName. Each test writes the table, writes the map and then loads it, since loading reads
// both. The check that no message box was recorded comes before any look at the objects, so a
// reported problem stops the test first.
class MapSkeletalRows : public MapFixture, public testing::Test {};

// One triangle bound to the second of two joints, which turns in two key frames.
std::string KeyFramedMS3D() {
  TMS3DTestModel m;
  // The number after each position is a joint index counted from 0, so the whole triangle hangs on
  // "arm".
  m.Vertices = {{{0, 0, 0}, 1}, {{1, 0, 0}, 1}, {{0, 1, 0}, 1}};
  m.Triangles = {{{0, 1, 2}, {}, {}, {}}};
  m.Groups = {{"body", {0}, -1}};
  // Both joints have two keys in each key list. The root's keys are all zero, so the arm alone
  // moves. The loading test expects three frames from these two keys, with 2 as the last frame.
  m.Joints = {{"root", "", {}, {}, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
              {"arm", "root", {}, {1, 0, 0}, {{0, 0, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 1, 0}}}};
  return WriteMS3D(m);
}

TEST_F(MapSkeletalRows, AnimatedObjectRowsReadSkeletalModelsByTheirFileName) {
  std::string smd = kSMDTwoBoneModel;
  // Both names are eight characters long, so the replacement keeps the length of the text. The
  // loop ends because the new name no longer contains the one searched for.
  for (size_t at; (at = smd.find("skin.bmp")) != std::string::npos;) smd.replace(at, 8, "null.bmp");
  // The three rows differ in more than format: the first gives no animation settings, the second
  // names an animation and a looping mode, and the third gives the mode alone and relies on the
  // keys inside its model.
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
  // An ASSERT, because after a reported load error the checks on the objects would only add noise.
  ASSERT_EQ(Boxes(), "");
  for (const char* name : {"Doom", "HalfLife", "Milk"}) {
    auto* object = dynamic_cast<TGameAnimObject*>(scene_->FindChildNamed(name));
    ASSERT_NE(object, nullptr) << name;
    // The count has to hold before MeshObjectAt(0) is used on the next line.
    ASSERT_EQ(object->MeshObjects().Count(), 1) << name;
    EXPECT_NE(dynamic_cast<TSkeletonMeshObject*>(object->MeshObjects().MeshObjectAt(0)), nullptr) << name;
    EXPECT_EQ(object->Reference(), aarSkeleton) << name;
    // The number is not simply the joint count: the MS3D model declares two joints and still gives
    // 3.
    EXPECT_EQ(object->Skeleton().RootBones().BoneCount(), 3) << name;
  }
  auto* halfLife = dynamic_cast<TGameAnimObject*>(scene_->FindChildNamed("HalfLife"));
  // The active animation keeps the row's text as written, folder included and without an
  // extension.
  EXPECT_EQ(halfLife->ActiveAnimationName(), "Models\\hero");
  auto* milk = dynamic_cast<TGameAnimObject*>(scene_->FindChildNamed("Milk"));
  EXPECT_EQ(milk->AnimationMode(), aamLoop);
  EXPECT_EQ(milk->FrameCount(), 3);
  EXPECT_EQ(milk->EndFrame(), 2);
}

// Rows naming the other model formats of this family: MDC frames, a B3D node mesh, a GLM mesh.
TEST_F(MapSkeletalRows, AnimatedObjectRowsReadMdcB3dAndGlmModelsByTheirFileName) {
  TMDCTestModel mdc;
  mdc.Origins = {{0, 0, 0}, {0, 0, 1}};
  TMDCTestSurface surface;
  surface.Name = "body";
  surface.VertexCount = 3;
  surface.Triangles = {{0, 1, 2}};
  surface.TexCoords = {{0, 0}, {1, 0}, {0, 1}};
  surface.BaseFrames = {{{{0, 0, 0}, {0, 0}}, {{64, 0, 0}, {0, 0}}, {{0, 64, 0}, {0, 0}}}};
  // Both frames refer to base frame 0, so a single stored set of three vertices serves two frames.
  // The Spider check at the end therefore expects two morph targets, not one.
  surface.BaseOfFrame = {0, 0};
  surface.CompOfFrame = {65535, 65535};
  mdc.Surfaces = {surface};
  const std::string b3d = B3DFile(B3DNode("box", {}, B3DMesh(-1, B3DVertices(0, 0, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0}) +
                                                                     B3DTriangles(-1, {0, 1, 2}))));
  TGLMTestSurface glmSurface;
  // The first triple is the same for the three vertices; the second one differs and spans the
  // triangle.
  glmSurface.Vertices = {{{0, 0, 1}, {0, 0, 0}, 0, {}, {}}, {{0, 0, 1}, {1, 0, 0}, 0, {}, {}}, {{0, 0, 1}, {0, 1, 0}, 0, {}, {}}};
  glmSurface.Triangles = {{0, 1, 2}};
  glmSurface.BoneRefs = {0};
  WriteTable(root_ / "Data" / "AnimObjects.zrd", "CDSAnimObject",
             {{{"Cod", "1"}, {"Modelo", WriteMDC(mdc)}, {"FileName", "spider.mdc"}},
              {{"Cod", "2"}, {"Modelo", b3d}, {"FileName", "box.b3d"}},
              {{"Cod", "3"}, {"Modelo", WriteGLM({{"body", {1}}}, {{glmSurface}})}, {"FileName", "hero.glm"}}});
  const TRow index = {{"ShadowEnabled", "False"}};
  WriteMap("Others.zrm",
           {MapRow("Spider", "AnimObj", {{"CodObjeto", "1"}}), MapRow("Box", "AnimObj", {{"CodObjeto", "2"}}),
            MapRow("Ghoul", "AnimObj", {{"CodObjeto", "3"}})},
           &index);
  Load("Others.zrm");
  ASSERT_EQ(Boxes(), "");
  for (const char* name : {"Spider", "Box", "Ghoul"}) {
    auto* object = dynamic_cast<TGameAnimObject*>(scene_->FindChildNamed(name));
    ASSERT_NE(object, nullptr) << name;
    ASSERT_EQ(object->MeshObjects().Count(), 1) << name;
    // Each of the three writers was given exactly one triangle, so a lost or doubled face shows up
    // here whatever the format.
    EXPECT_EQ(object->MeshObjects().TriangleCount(), 1) << name;
  }
  // The chained casts are not checked again: the ASSERTs in the loop have already shown that these
  // objects exist and hold one mesh object each.
  EXPECT_EQ(dynamic_cast<TGameAnimObject*>(scene_->FindChildNamed("Spider"))->MeshObjects().MeshObjectAt(0)->MorphTargetCount(), 2);
  EXPECT_NE(dynamic_cast<TSkeletonMeshObject*>(
                dynamic_cast<TGameAnimObject*>(scene_->FindChildNamed("Ghoul"))->MeshObjects().MeshObjectAt(0)),
            nullptr);
}

}  // namespace
}  // namespace kv::test

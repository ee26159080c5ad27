// MilkShape 3D models: groups and materials into face groups, per-corner normals and texture
// coordinates, the skeleton and key frames on an actor, textures found inside the game folder
// only, and refused files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/image/graphics.h"
#include "core/material/lib_material.h"
#include "core/material/material.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "mesh/actor.h"
#include "mesh/face_group.h"
#include "mesh/skeleton.h"
#include "mesh/skeleton_mesh_object.h"
#include "platform/content_path.h"
#include "platform/streams.h"
#include "support/expect_refused.h"
#include "support/ms3d_test_writer.h"
#include "support/load_model_bytes.h"

namespace kv {
namespace {

using test::ExpectRefused;
using test::TMS3DTestModel;
using test::WriteMS3D;

// Four vertices, two triangles: group "plain" without material, group "glass" on material 0.
TMS3DTestModel TwoGroups() {
  TMS3DTestModel m;
  // The number after each position is the vertex's bone, so vertices 2 and 3 belong to bone 1. The
  // actor test reads that back; the free form tests load the same numbers without any joints.
  m.Vertices = {{{0, 0, 0}, 0}, {{1, 0, 0}, 0}, {{0, 1, 0}, 1}, {{1, 1, 0}, 1}};
  // After the corner normals come three s values and then three t values, not three pairs: corner
  // 0 of triangle 0 has s 0.25 and t 0.75.
  m.Triangles = {{{0, 1, 2}, {{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}}, {0.25f, 1, 0}, {0.75f, 0, 1}},
                 {{1, 3, 2}, {{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}}, {1, 1, 0}, {0, 1, 1}}};
  // A group lists triangle indices and then its material index, where -1 means none.
  m.Groups = {{"plain", {0}, -1}, {"glass", {1}, 0}};
  m.Materials = {{"glass", "maps\\glass.bmp"}};
  m.Materials[0].Transparency = 0.5f;
  // A fraction above one half tells rounding, which gives 13, from truncation, which would give
  // 12.
  m.Materials[0].Shininess = 12.6f;
  return m;
}

// The name matters as much as the bytes: texture paths are resolved from its folder, and refusals
// are expected to quote it.
void LoadMs3d(TGLBaseMesh& mesh, const std::string& bytes, const std::string& name = "model.ms3d") {
  test::LoadModelBytes(mesh, bytes, name);
}

// The cast result is dereferenced unchecked, so `g` must be a valid index and the group of exactly
// this kind; callers assert the group count first.
TFGVertexNormalTexIndexList& GroupMs3d(TGLBaseMesh& mesh, int g) {
  return *dynamic_cast<TFGVertexNormalTexIndexList*>(mesh.MeshObjects().MeshObjectAt(0)->FaceGroups().FaceGroupAt(g));
}

TEST(Ms3dFile, GroupsBecomeFaceGroupsWithPerCornerNormalsAndTexCoords) {
  // Declared before the mesh, so it is destroyed after the mesh that holds a pointer to it.
  TGLMaterialLibrary library;
  TGLFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  LoadMs3d(mesh, WriteMS3D(TwoGroups()));
  ASSERT_EQ(mesh.MeshObjects().Count(), 1);
  TMeshObject& object = *mesh.MeshObjects().MeshObjectAt(0);
  // A free form gets a plain mesh object even though the vertices carry bone numbers; only the
  // actor test expects the skeleton kind.
  EXPECT_EQ(dynamic_cast<TSkeletonMeshObject*>(&object), nullptr);
  EXPECT_EQ(object.Mode(), moFaceGroups);
  EXPECT_EQ(object.Vertices().Count(), 4);
  ASSERT_EQ(object.FaceGroups().Count(), 2);
  EXPECT_EQ(GroupMs3d(mesh, 0).MaterialName(), "");
  EXPECT_EQ(GroupMs3d(mesh, 1).MaterialName(), "glass");
  // Group "glass" holds triangle 1, whose corners are vertices 1, 3 and 2.
  EXPECT_EQ(GroupMs3d(mesh, 1).VertexIndices()[1], 3);
  // Every corner has a normal and texture coordinate of its own; t is negated.
  EXPECT_EQ(object.Normals().Count(), 6);
  // Two triangles of three corners give 6 entries although there are only 4 vertices, so normals
  // and texture coordinates must be looked up through their own index lists, not by vertex index.
  EXPECT_EQ(object.TexCoords().Count(), 6);
  EXPECT_EQ(object.TexCoords()[GroupMs3d(mesh, 0).TexCoordIndices()[0]], (TAffineVector3f{0.25f, -0.75f, 0}));
  EXPECT_EQ(object.Normals()[GroupMs3d(mesh, 1).NormalIndices()[2]], (TAffineVector3f{0, 1, 0}));
  // The texture is missing: a plain material, transparent, shininess rounded.
  TGLLibMaterial* glass = library.Materials()->FindByName("glass");
  ASSERT_NE(glass, nullptr);
  EXPECT_EQ(glass->Material()->BlendingMode(), bmTransparency);
  EXPECT_EQ(glass->Material()->FrontProperties()->Shininess(), 13);
  EXPECT_TRUE(glass->Material()->Texture()->Disabled());
}

// Group "glass" is left out because its material has no library to go into, and loading still
// succeeds. The one group left is "plain", with the three corners of triangle 0.
TEST(Ms3dFile, WithoutMaterialLibraryOnlyTheGroupsWithoutMaterialAreAdded) {
  TGLFreeForm mesh;
  LoadMs3d(mesh, WriteMS3D(TwoGroups()));
  ASSERT_EQ(mesh.MeshObjects().MeshObjectAt(0)->FaceGroups().Count(), 1);
  EXPECT_EQ(GroupMs3d(mesh, 0).VertexIndices().Count(), 3);
}

TEST(Ms3dFile, TexturesAreFoundInsideTheGameFolderOnly) {
  // The process id keeps test processes running at the same time out of each other's folders.
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("kv_ms3d_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "game" / "Models" / "maps");
  TBitmap(2, 2, TPixelFormat::pf24bit).SaveToFile((root / "game" / "Models" / "maps" / "glass.bmp").string());
  // This file really exists, so the disabled "stray" texture below can't be explained by a missing
  // file: from Models, "..\..\outside.bmp" leads to this very place, one level above the game
  // folder.
  TBitmap(2, 2, TPixelFormat::pf24bit).SaveToFile((root / "outside.bmp").string());
  // The game folder is shared by the whole process, so the old one is kept and put back at the end
  // for later tests.
  const std::string previous = GameContentPaths().Root();
  SetGameFolder((root / "game").string());
  TMS3DTestModel model = TwoGroups();
  model.Materials.push_back({"stray", "..\\..\\outside.bmp"});
  // Index 1 is the material just added; group "plain" takes it so that both materials are in use.
  model.Groups[0].Material = 1;
  for (const char* name : {"Models\\hero.ms3d", "Models/hero.ms3d"}) {
    // A new library for each spelling of the path, so the second pass can't find materials made by
    // the first.
    TGLMaterialLibrary library;
    TGLFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    LoadMs3d(mesh, WriteMS3D(model), name);
    EXPECT_FALSE(library.Materials()->FindByName("glass")->Material()->Texture()->Disabled()) << name;
    EXPECT_TRUE(library.Materials()->FindByName("stray")->Material()->Texture()->Disabled()) << name;
  }
  SetGameFolder(previous);
  std::filesystem::remove_all(root);
}

TEST(Ms3dFile, OnAnActorJointsMakeTheSkeletonAndKeysTheFrames) {
  TMS3DTestModel m = TwoGroups();
  // Each joint gives name, parent name, rotation, position, rotation keys and position keys. The
  // parent "ROOT" below must match "root", so parent names are compared without regard to letter
  // case.
  m.Joints = {{"root", "", {0, 0, 0}, {1, 0, 0}, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
              {"child", "ROOT", {0, 0, 0}, {0, 2, 0}, {{0, 0, 0}, {0, 0, 0.5f}}, {{0, 0, 0}, {1, 0, 0}}},
              // Key counts that differ: no entry in the key frames.
              {"tail", "child", {0, 0, 0}, {0, 1, 0}, {{0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}}};
  TGLActor actor;
  LoadMs3d(actor, WriteMS3D(m));
  auto* object = dynamic_cast<TSkeletonMeshObject*>(actor.MeshObjects().MeshObjectAt(0));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->BoneSlotsPerVertex(), 1);
  // Vertex 2 was written with bone 1, which becomes its single slot at full weight.
  EXPECT_EQ(object->VertexBoneWeights(2)[0], (TVertexBoneWeight{1, 1}));
  TSkeleton& skeleton = actor.Skeleton();
  ASSERT_NE(skeleton.BoneByName("tail"), nullptr);
  EXPECT_EQ(skeleton.BoneByName("tail")->Owner(), skeleton.BoneByName("child"));
  EXPECT_EQ(skeleton.BoneByName("child")->Owner(), skeleton.BoneByName("root"));
  EXPECT_EQ(skeleton.BoneByName("tail")->BoneNumber(), 2);
  // One bind pose frame plus one frame for each of the two keys.
  ASSERT_EQ(skeleton.Frames().Count(), 3);
  const TSkeletonFrame& bind = *skeleton.Frames().FrameAt(0);
  EXPECT_EQ(bind.TransformKind(), sfkEulerAngles);
  EXPECT_EQ(bind.Position().Count(), 3);
  // Positions are relative to the parent: "tail" keeps its own (0, 1, 0) here, without the offsets
  // of "root" and "child".
  EXPECT_EQ(bind.Position()[2], (TAffineVector3f{0, 1, 0}));
  const TSkeletonFrame& last = *skeleton.Frames().FrameAt(2);
  // "tail" has one rotation key but two position keys, so the key frames hold only "root" and
  // "child", while the bind frame above holds all three.
  ASSERT_EQ(last.Position().Count(), 2);
  EXPECT_EQ(last.Position()[0], (TAffineVector3f{1, 0, 0}));  // a root keeps its own pose
  EXPECT_EQ(last.Position()[1], (TAffineVector3f{1, 2, 0}));  // key + joint position
  EXPECT_NEAR(last.Rotation()[1].z, 0.5f, 1e-5);
  EXPECT_NEAR(last.Rotation()[1].x, 0, 1e-5);
  EXPECT_EQ(actor.Reference(), aarSkeleton);
  EXPECT_EQ(actor.FrameCount(), 3);
  // The bind pose puts the child bone at root + child positions.
  const TMatrix& child = skeleton.BoneByName("child")->GlobalMatrix();
  // Row 3 of the matrix holds the translation. With no rotation in the bind pose it is a plain
  // sum: (1, 0, 0) + (0, 2, 0).
  EXPECT_EQ((TAffineVector3f{child[3].x, child[3].y, child[3].z}), (TAffineVector3f{1, 2, 0}));
}

TEST(Ms3dFile, BrokenFilesAreRefusedNamingTheFile) {
  TMS3DTestModel m = TwoGroups();
  // A joint with one key of each kind makes the cuts below pass through the skeleton data too.
  m.Joints = {{"root", "", {}, {}, {{0, 0, 0}}, {{0, 0, 0}}}};
  const std::string good = WriteMS3D(m);
  // Every prefix of a good file is refused.
  for (size_t size = 0; size < good.size(); ++size) {
    TGLActor actor;
    ExpectRefused([&] { LoadMs3d(actor, good.substr(0, size), "cut.ms3d"); }, "cut at " + std::to_string(size), "", "cut.ms3d");
    // A refused load must leave no half-built mesh object behind.
    EXPECT_EQ(actor.MeshObjects().Count(), 0) << size;
  }
  TMS3DTestModel version = m, vertex = m, triangle = m, parent = m;
  version.Version = 3;
  // Vertices 0 to 3 exist, so 4 is the first index out of range; likewise triangle 2 in the next
  // line, where only 0 and 1 exist.
  vertex.Triangles[1].Vertices[1] = 4;
  triangle.Groups[1].Triangles = {2};
  // The parent's name is found, but at index 1, after the child at index 0. Parents have to come
  // first.
  parent.Joints = {{"child", "root", {}, {}, {}, {}}, {"root", "", {}, {}, {}, {}}};
  const std::pair<TMS3DTestModel, const char*> cases[] = {
      {version, "can only handle MS3D files of version 4, this is version 3"},
      {vertex, "triangle 1 names vertex 4 of 4"},
      {triangle, "group 'glass' names triangle 2 of 2"},
      {parent, "joint 0 names parent 1, which is not a bone before it"},
  };
  for (const auto& [model, message] : cases) {
    TGLActor actor;
    const std::string bytes = WriteMS3D(model);  // lambdas capture no structured binding in clang 14
    ExpectRefused([&] { LoadMs3d(actor, bytes, "bad.ms3d"); }, message, message, "bad.ms3d");
  }
}

}  // namespace
}  // namespace kv

// Ghoul2 models: GLM surfaces into skeletal mesh objects with their packed bone weights, GLA
// skeletons and frames into an actor that then moves the mesh, and refused files.
#include <gtest/gtest.h>

#include <string>

#include "core/material/material_library.h"
#include "core/material/lib_material.h"
#include "mesh/actor.h"
#include "mesh/face_group.h"
#include "mesh/skeleton.h"
#include "mesh/skeleton_mesh_object.h"
#include "platform/streams.h"
#include "support/expect_refused.h"
#include "support/ghoul2_test_writer.h"
#include "support/expect_vector_near.h"
#include "support/load_model_bytes.h"

namespace kv {
namespace {

using test::ExpectRefused;
using test::ExpectNear;
using test::TGLMTestSurface;
using test::WriteGLA;
using test::WriteGLM;

// Models and animations are written in memory by the test writers, read back through the mesh's
// stream loaders, and compared with the values that went in. A GLM supplies mesh objects whose
// vertices refer to bones by number; a GLA appended to the same actor supplies the bones and
// frames that move those vertices. The refusal test starts from valid files and spoils one thing
// per case, expecting a message that tells the fault and the file.
void LoadGlm(TGLBaseMesh& mesh, const std::string& bytes, const std::string& name) {
  test::LoadModelBytes(mesh, bytes, name);
}

// Appending keeps the mesh objects already loaded, which is how an animation joins the model read
// before it.
void AppendGlm(TGLBaseMesh& mesh, const std::string& bytes, const std::string& name) {
  TStringStream stream(bytes);
  mesh.AppendModelStream(name, stream);
}

// Surface 1 of three vertices with bone references {7, 3}: one weight; two weights of which the
// first is 1023/1023 (byte 255 and bits 20-21 set); two weights on slots 1 and 0 with the first
// 128/1023. Surface 2: one triangle whose three vertices all hang on bone reference 0 (bone 0).
std::vector<TGLMTestSurface> Surfaces() {
  TGLMTestSurface first;
  // The packed word holds the weight count less one from bit 30, a five-bit bone slot per weight
  // from bit 0, and the top two bits of the first weight from bit 20. In the second vertex that
  // gives slots 0 and 1 and a weight of 255 + 3 * 256 = 1023. In the third, slot 0 of the word
  // holds 1 and the next holds 0, so the references are taken in the order 3, 7.
  first.Vertices = {{{0, 0, 1}, {1, 2, 3}, 0, {}, {0.25f, 0.25f}},
                    {{0, 0, 1}, {4, 5, 6}, 1u << 30 | 3u << 20 | 1u << 5, {255, 0, 0, 0}, {}},
                    {{0, 0, 1}, {7, 8, 9}, 1u << 30 | 1u, {128, 0, 0, 0}, {}}};
  first.Triangles = {{0, 1, 2}};
  first.BoneRefs = {7, 3};
  TGLMTestSurface second;
  second.Vertices = {{{0, 0, 1}, {1, 0, 0}, 0, {}, {}}, {{0, 0, 1}, {0, 1, 0}, 0, {}, {}}, {{0, 0, 1}, {0, 0, 1}, 0, {}, {}}};
  second.Triangles = {{0, 1, 2}};
  second.BoneRefs = {0};
  return {first, second};
}

// Children are surface numbers counted from 1. The blank after "body" is there to be trimmed: the
// mesh object, its material and its face group must all come out as "body".
const std::vector<test::TGLMTestEntry> kHierarchy = {{"body ", {1}}, {"arm", {2, 9}}};  // 9 names no surface

TEST(GlmFile, SurfacesBecomeSkeletalMeshObjectsWithUnpackedWeights) {
  TGLMaterialLibrary library;
  TGLFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  const std::vector<TGLMTestSurface> lod = Surfaces();
  // The same surfaces are written as two levels of detail, yet two mesh objects are expected, one
  // per hierarchy entry, so the second level must add none.
  LoadGlm(mesh, WriteGLM(kHierarchy, {lod, lod}), "hero.glm");
  ASSERT_EQ(mesh.MeshObjects().Count(), 2);
  auto* body = dynamic_cast<TSkeletonMeshObject*>(mesh.MeshObjects().MeshObjectAt(0));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->Name(), "body");
  EXPECT_NE(library.Materials()->FindByName("body"), nullptr);
  ASSERT_EQ(body->Vertices().Count(), 3);
  EXPECT_EQ(body->Vertices()[1], (TAffineVector3f{4, 5, 6}));
  // The v coordinate is flipped on reading: 0.25 in the file becomes 1 - 0.25 = 0.75.
  EXPECT_EQ(body->TexCoords()[0], (TAffineVector3f{0.25f, 0.75f, 0}));
  // Every vertex gets four slots however many weights it uses; the unused ones hold bone 0 at
  // weight 0, so they add nothing to a deformation.
  ASSERT_EQ(body->BoneSlotsPerVertex(), 4);
  ASSERT_EQ(body->WeightedVertexCount(), 3);
  const TVertexBoneWeight* one = body->VertexBoneWeights(0);
  EXPECT_EQ(one[0], (TVertexBoneWeight{7, 1}));
  EXPECT_EQ(one[1], (TVertexBoneWeight{0, 0}));
  const TVertexBoneWeight* full = body->VertexBoneWeights(1);
  EXPECT_EQ(full[0], (TVertexBoneWeight{7, 1}));
  EXPECT_EQ(full[1], (TVertexBoneWeight{3, 0}));
  const TVertexBoneWeight* split = body->VertexBoneWeights(2);
  EXPECT_EQ(split[0].BoneID, 3);
  EXPECT_FLOAT_EQ(split[0].Weight, 128.f / 1023);
  EXPECT_EQ(split[1].BoneID, 7);
  // Only the first weight is stored for a vertex with two; the last is whatever remains to 1, here
  // 895/1023.
  EXPECT_FLOAT_EQ(split[1].Weight, 1 - 128.f / 1023);
  auto& group = *dynamic_cast<TFGVertexIndexList*>(body->FaceGroups().FaceGroupAt(0));
  EXPECT_EQ(group.MaterialName(), "body");
  ASSERT_EQ(group.VertexIndices().Count(), 3);
  EXPECT_EQ(group.VertexIndices()[1], 2);  // winding reversed
  // The second entry takes surface 2; the child number naming no surface adds nothing.
  EXPECT_EQ(mesh.MeshObjects().MeshObjectAt(1)->Vertices().Count(), 3);
}

TEST(GlmFile, AnAnimationGivesTheActorItsBonesAndFramesThatMoveTheMesh) {
  // The first four numbers are a quaternion, w first, counted from 32726; the last three are a
  // position in 64ths, counted from 32768. So `rest` is no turn at the origin, and 640 / 64 gives
  // the 10 units of `reach`.
  const std::array<uint16_t, 7> rest{32727, 32726, 32726, 32726, 32768, 32768, 32768};
  const std::array<uint16_t, 7> reach{32727, 32726, 32726, 32726, 32768 + 640, 32768, 32768};  // x + 10
  const std::array<uint16_t, 7> turn{32726, 32726, 32726, 32727, 32768, 32768, 32768};         // half a turn about z
  // The arm comes before its parent in the file.
  const std::string gla = WriteGLA({{"arm", 1}, {"root", -1}}, {{0, 0}, {1, 0}, {2, 0}}, {rest, reach, turn});
  TGLActor actor;
  LoadGlm(actor, WriteGLM(kHierarchy, {Surfaces()}), "hero.glm");
  AppendGlm(actor, gla, "walk.gla");
  EXPECT_EQ(actor.Reference(), aarSkeleton);
  TSkeleton& skeleton = actor.Skeleton();
  ASSERT_EQ(skeleton.RootBones().Count(), 1);
  EXPECT_EQ(skeleton.RootBones().BoneAt(0)->Name(), "root");
  ASSERT_NE(skeleton.BoneByName("arm"), nullptr);
  // Bones keep their file position as their number even when a child precedes its parent. The
  // GLM's bone references and the pool entries of each frame rely on that numbering.
  EXPECT_EQ(skeleton.BoneByName("arm")->BoneNumber(), 0);
  // Three frames from the file follow a base pose put in front of them, so file frame n sits at
  // index n + 1 and "Frame1" is found at 2.
  ASSERT_EQ(skeleton.Frames().Count(), 4);
  EXPECT_EQ(skeleton.Frames().FrameAt(0)->Name(), "basepose");
  EXPECT_EQ(skeleton.Frames().FrameAt(2)->Name(), "Frame1");
  EXPECT_EQ(skeleton.Frames().FrameAt(2)->Position()[0], (TAffineVector3f{10, 0, 0}));
  EXPECT_EQ(skeleton.Frames().FrameAt(3)->Quaternion()[0], (TQuaternion4f{0, 0, 1, 0}));
  // The arm object's vertex (1, 0, 0) hangs on the arm bone.
  auto* arm = dynamic_cast<TSkeletonMeshObject*>(actor.MeshObjects().MeshObjectAt(1));
  struct Case {
    int frame;
    TAffineVector3f vertex0;
  } cases[] = {{1, {1, 0, 0}}, {2, {11, 0, 0}}, {3, {-1, 0, 0}}};
  // Each pose is applied to the rest vertices, not to the result of the previous one: after frame
  // 2 has put the vertex at x = 11, the half turn of frame 3 gives -1, not -11.
  for (const Case& c : cases) {
    skeleton.SetCurrentFrame(*skeleton.Frames().FrameAt(c.frame));
    skeleton.DeformMeshes(false);
    ExpectNear(arm->Vertices()[0], c.vertex0, "frame " + std::to_string(c.frame));
  }

  // On a mesh that is not an actor the animation is read and adds nothing.
  TGLFreeForm still;
  LoadGlm(still, gla, "walk.gla");
  EXPECT_EQ(still.Skeleton().Frames().Count(), 0);
  EXPECT_EQ(still.Skeleton().RootBones().Count(), 0);
}

TEST(GlmFile, RefusesBrokenFilesNamingThem) {
  const std::vector<TGLMTestSurface> good = Surfaces();
  const std::string glm = WriteGLM(kHierarchy, {good});
  const std::array<uint16_t, 7> rest{32727, 32726, 32726, 32726, 32768, 32768, 32768};
  const std::string gla = WriteGLA({{"arm", 1}, {"root", -1}}, {{0, 0}}, {rest});
  // Copies, so that each broken model differs from the valid one in a single value and the refusal
  // can only come from that value.
  std::vector<TGLMTestSurface> badSlot = good, badTriangle = good;
  badSlot[0].Vertices[0].Packed = 2;  // slot 2 of two references
  badTriangle[1].Triangles[0][2] = 3;
  // One surface named 3000 times: a small file asking for many vertices.
  std::vector<test::TGLMTestEntry> repeated = kHierarchy;
  // Each mention of the surface would copy its three vertices, about 9000 in all, from a file that
  // stores them once. The reader must therefore weigh the total against the file's size, not just
  // check each surface.
  repeated[0].Children.assign(3000, 1);
  struct Case {
    const char* what;
    std::string bytes;
    const char* name;
    const char* message;
  } cases[] = {
      {"GLM tag", test::Replaced(glm, "2LGM", "2LGX"), "bad.glm", "Unknown or incorrect identity tag: [2LGX]"},
      {"GLM version", WriteGLM(kHierarchy, {good}, 7), "bad.glm", "Only GLM (MDXM) version 6 is supported. File is version 7."},
      {"GLM truncated", glm.substr(0, glm.size() - 10), "bad.glm", "lies outside the file"},
      {"GLM cut header", glm.substr(0, 100), "bad.glx", "Ghoul2 data truncated"},
      {"bone reference", WriteGLM(kHierarchy, {badSlot}), "bad.glm", "names bone reference 2 of 2"},
      {"triangle", WriteGLM(kHierarchy, {badTriangle}), "bad.glm", "triangle vertex index 3 outside 0..2"},
      {"repeated surface", WriteGLM(repeated, {good}), "bad.glm", "more than a file of"},
      {"GLA tag", test::Replaced(gla, "2LGA", "XLGA"), "bad.gla", "Unknown or incorrect identity tag: [XLGA]"},
      {"GLA version", WriteGLA({{"root", -1}}, {}, {}, 5), "bad.gla", "Only GLA (MDXA) version 6 is supported. File is version 5."},
      {"GLA truncated", gla.substr(0, gla.size() - 3), "bad.gla", "lies outside the file"},
      {"pool index", WriteGLA({{"root", -1}}, {{1}}, {rest}), "bad.gla", "frame 0 names bone pool entry 1 of 1"},
      {"frames of no bones", WriteGLA({}, {{}, {}, {}}, {}), "bad.gla", "3 frames of no bones"},
      {"parent loop", WriteGLA({{"a", 1}, {"b", 0}}, {}, {}), "bad.gla", "lies in a loop of parents"},
      {"parent beyond", WriteGLA({{"a", 4}}, {}, {}), "bad.gla", "bone 0 names parent 4 of 1"},
  };
  // Every case gets a fresh actor, so nothing left by one refused file can affect the next. The
  // file name is passed as an expected part of the message as well.
  for (const Case& c : cases) {
    TGLActor actor;
    ExpectRefused([&] { LoadGlm(actor, c.bytes, c.name); }, c.what, c.message, c.name);
  }
}

}  // namespace
}  // namespace kv

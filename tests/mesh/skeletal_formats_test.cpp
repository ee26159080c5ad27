// One model in several skeletal formats gives the same triangles and bounds (up to the axis turn
// between the formats): a small model written as MS3D, SMD and B3D, and the shared Wuson files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/actor.h"
#include "mesh/skeleton_mesh_object.h"
#include "mesh/vector_file.h"
#include "platform/streams.h"
#include "platform/text_utils.h"
#include "support/b3d_test_writer.h"
#include "support/expect_refused.h"
#include "support/ms3d_test_writer.h"
#include "support/run_on_small_stack.h"
#include "support/skeletal_shapes.h"

namespace kv {
namespace {

struct TFigures {
  int triangles = 0;
  std::array<float, 3> min{}, max{};
};

TFigures FiguresOf(const TGLBaseMesh& mesh) {
  TAffineVector3f lo, hi;
  mesh.MeshExtents(lo, hi);
  return {mesh.MeshObjects().TriangleCount(), {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
}

// Whether some signed permutation of b's axes gives a's box, within `tolerance`.
bool SameBoxUpToAxisTurn(const TFigures& a, const TFigures& b, float tolerance) {
  std::array<int, 3> axes{0, 1, 2};
  do {
    for (int signs = 0; signs < 8; ++signs) {
      bool same = true;
      for (int k = 0; k < 3 && same; ++k) {
        const bool flip = signs >> k & 1;
        const float lo = flip ? -b.max[size_t(axes[size_t(k)])] : b.min[size_t(axes[size_t(k)])];
        const float hi = flip ? -b.min[size_t(axes[size_t(k)])] : b.max[size_t(axes[size_t(k)])];
        same = std::abs(lo - a.min[size_t(k)]) <= tolerance && std::abs(hi - a.max[size_t(k)]) <= tolerance;
      }
      if (same) return true;
    }
  } while (std::next_permutation(axes.begin(), axes.end()));
  return false;
}

TEST(SkeletalFormats, OneModelInMs3dSmdAndB3dGivesTheSameTrianglesAndBounds) {
  test::TMS3DTestModel m;
  m.Vertices = {{{-1, 0, 2}, 0}, {{3, 0, 2}, 0}, {{-1, 5, 2}, 0}, {{3, 5, -4}, 0}};
  m.Triangles = {{{0, 1, 2}, {}, {}, {}}, {{1, 3, 2}, {}, {}, {}}};
  m.Groups = {{"all", {0, 1}, -1}};
  m.Joints = {{"root", "", {}, {}, {}, {}}};
  std::string smd = "version 1\nnodes\n  0 \"root\" -1\nend\nskeleton\ntime 0\n  0 0 0 0 0 0 0\nend\ntriangles\n";
  for (const auto& t : m.Triangles) {
    smd += "skin.bmp\n";
    for (uint16_t v : t.Vertices) {
      const auto& p = m.Vertices[v].Position;
      smd += Format("0 %g %g %g 0 0 1 0 0\n", p[0], p[1], p[2]);
    }
  }
  smd += "end\n";
  std::vector<float> positions;
  for (const auto& v : m.Vertices) positions.insert(positions.end(), v.Position.begin(), v.Position.end());
  const std::string b3d = test::B3DFile(test::B3DNode(
      "model", {}, test::B3DMesh(-1, test::B3DVertices(0, 0, 0, positions) + test::B3DTriangles(-1, {0, 1, 2, 1, 3, 2}))));
  TGLActor ms3d, half, blitz;
  TStringStream ms3dBytes(test::WriteMS3D(m)), smdText(smd), b3dBytes(b3d);
  ms3d.LoadModelStream("model.ms3d", ms3dBytes);
  half.LoadModelStream("model.smd", smdText);
  blitz.LoadModelStream("model.b3d", b3dBytes);
  const TFigures a = FiguresOf(ms3d), b = FiguresOf(half), c = FiguresOf(blitz);
  EXPECT_EQ(a.triangles, 2);
  EXPECT_EQ(b.triangles, 2);
  EXPECT_EQ(c.triangles, 2);
  EXPECT_EQ(a.min, b.min);
  EXPECT_EQ(a.max, b.max);
  // B3D exchanges the first two axes.
  EXPECT_EQ(c.min, (std::array<float, 3>{a.min[1], a.min[0], a.min[2]}));
  EXPECT_EQ(c.max, (std::array<float, 3>{a.max[1], a.max[0], a.max[2]}));
}

TEST(SkeletalFormats, TheSharedWusonFilesAgree) {
  const std::filesystem::path folder = std::filesystem::path(KV_SHARED_DIR) / "testdata" / "models";
  std::vector<std::pair<std::string, TFigures>> read;
  for (const char* name : {"MS3D/Wuson.ms3d", "SMD/Wuson.smd", "B3D/WusonBlitz.b3d"}) {
    const std::filesystem::path path = folder / name;
    if (!std::filesystem::exists(path) || !ModelFormatRegistry().ClassForExtension(path.extension().string().substr(1)))
      continue;
    TGLActor actor;
    actor.SetIgnoreMissingTextures(true);
    actor.LoadModelFile(path.string());
    read.emplace_back(name, FiguresOf(actor));
  }
  if (read.size() < 2) GTEST_SKIP() << "fewer than two Wuson files with a reader";
  const TFigures& first = read[0].second;
  for (size_t i = 1; i < read.size(); ++i) {
    const TFigures& other = read[i].second;
    EXPECT_EQ(other.triangles, first.triangles) << read[i].first;
    float size = 0;
    for (size_t k = 0; k < 3; ++k) size = std::max(size, first.max[k] - first.min[k]);
    EXPECT_TRUE(SameBoxUpToAxisTurn(first, other, 1e-4f * size)) << read[0].first << " vs " << read[i].first;
  }
}

void LoadInto(TGLActor& actor, const std::string& name, const std::string& bytes) {
  TStringStream stream(bytes);
  actor.LoadModelStream(name, stream);
}

// A chain of parents as long as each format allows, each bone the child of the one before: read,
// written as SMD and freed, on a small stack (a recursion per bone would overflow).
TEST(SkeletalFormats, ChainsOfParentBonesLoadWhole) {
  using namespace test::shapes;
  const struct {
    const char* Name;
    std::string Bytes;
    int Bones;
  } files[] = {{"chain.md5mesh", MD5JointChain(100000), 100000},
               {"chain.ms3d", MS3DJoints(65535, true), 65535},
               {"chain.smd", SMDNodeChain(100000), 100000},
               {"chain.gla", GLABones(100000, true), 100000}};
  for (const auto& file : files) {
    test::RunOnSmallStack([&] {
      TGLActor actor;
      LoadInto(actor, file.Name, file.Bytes);
      const TSkeleton& skeleton = actor.Skeleton();
      EXPECT_EQ(skeleton.RootBones().BoneCount() - 1, file.Bones) << file.Name;
      ASSERT_EQ(skeleton.RootBones().Count(), 1) << file.Name;
      EXPECT_EQ(skeleton.RootBones().BoneAt(0)->BoneCount() - 1, file.Bones - 1) << file.Name;
      // A chain without triangles is written as an animation: its node list holds every bone.
      TStringStream written("");
      actor.SaveModelStream("copy.smd", written);
      const std::string& text = written.DataString();
      const size_t nodes = text.find("nodes\r\n"), end = text.find("end\r\n", nodes);
      ASSERT_NE(end, std::string::npos) << file.Name;
      EXPECT_EQ(std::count(text.begin() + nodes, text.begin() + end, '\n') - 1, file.Bones) << file.Name;
    });
  }
}

// Every vertex of a skeletal mesh takes as many bone slots as its widest vertex: a file whose
// vertices would take far more slots than it lists weights is refused, a small one of a wide
// vertex read.
TEST(SkeletalFormats, BoneSlotsBeyondTheFileAreRefused) {
  using namespace test::shapes;
  for (const auto& [name, bytes, message] :
       {std::tuple{"shared.md5mesh", MD5SharedWeights(3000), "MD5: 3000 vertices of 3000 bone slots each"},
        std::tuple{"wide.smd", SMDBoneSlots(2000), "SMD: 1503 vertices of 2000 bone slots each"}}) {
    TGLActor actor;
    const std::string file = name, content = bytes;  // lambdas capture no structured binding in clang 14
    test::ExpectRefused([&] { LoadInto(actor, file, content); }, name, message, name);
  }
  TGLActor small;
  LoadInto(small, "small.md5mesh", MD5SharedWeights(90));
  const auto& object = dynamic_cast<const TSkeletonMeshObject&>(*small.MeshObjects()[0]);
  EXPECT_EQ(object.BoneSlotsPerVertex(), 90);
  EXPECT_EQ(object.WeightedVertexCount(), 90);
}

}  // namespace
}  // namespace kv

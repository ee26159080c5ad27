// MDC models: base frames plus compressed offsets into morph targets, the axis turn, normals,
// face groups with their materials, and refused files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/material/lib_material.h"
#include "core/material/material_library.h"
#include "mesh/actor.h"
#include "mesh/face_group.h"
#include "mesh/morph_target.h"
#include "platform/streams.h"
#include "support/expect_refused.h"
#include "support/mdc_test_writer.h"
#include "support/expect_vector_near.h"
#include "support/load_model_bytes.h"

namespace kv {
namespace {

using test::ExpectRefused;
using test::ExpectNear;
using test::TMDCTestModel;
using test::WriteMDC;

// One surface of three vertices, one triangle, three frames: frame 0 and 2 on base frame 0 alone,
// frame 1 on base frame 0 plus compressed frame 0 with a moved origin.
TMDCTestModel Spider() {
  TMDCTestModel m;
  m.Origins = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
  test::TMDCTestSurface s;
  s.Name = "body  ";
  s.VertexCount = 3;
  s.Triangles = {{0, 1, 2}};
  s.TexCoords = {{0, 0.25f}, {1, 0}, {0.5f, 1}};
  s.BaseFrames = {{{{64, 128, -64}, {0, 0}}, {{0, 0, 64}, {0, 64}}, {{-64, 0, 0}, {0, 0}}}};
  s.CompFrames = {{{129, 128, 127}, {128, 128, 128}, {128, 128, 128}}};
  s.BaseOfFrame = {0, 0, 0};
  s.CompOfFrame = {65535, 0, 65535};
  m.Surfaces = {s};
  return m;
}

void LoadMdc(TGLBaseMesh& mesh, const std::string& bytes, const std::string& name = "spider.mdc") {
  test::LoadModelBytes(mesh, bytes, name);
}

TEST(MdcFile, SurfacesBecomeMorphableObjectsWithATargetPerFrame) {
  TGLMaterialLibrary library;
  TGLActor actor;
  actor.SetMaterialLibrary(&library);
  LoadMdc(actor, WriteMDC(Spider()));
  ASSERT_EQ(actor.MeshObjects().Count(), 1);
  auto* object = dynamic_cast<TMorphableMeshObject*>(actor.MeshObjects().MeshObjectAt(0));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Name(), "body");
  ASSERT_EQ(object->MorphTargets().Count(), 3);
  EXPECT_EQ(object->MorphTargets().TargetAt(1)->Name(), "body[1]");
  // Base (64, 128, -64) / 64 = (1, 2, -1), stored as (x, z, -y).
  const TMeshMorphTarget& first = *object->MorphTargets().TargetAt(0);
  ExpectNear(first.Vertices()[0], {1, -1, -2}, "frame 0 vertex 0");
  // Frame 1: origin (1, 0, 0) plus the compressed (129, 128, 127) = (3/64, 0, -3/64).
  const TMeshMorphTarget& second = *object->MorphTargets().TargetAt(1);
  ExpectNear(second.Vertices()[0], {2 + 3.f / 64, -1 - 3.f / 64, -2}, "frame 1 vertex 0");
  ExpectNear(second.Vertices()[1], {1, 1, 0}, "frame 1 vertex 1");
  // Normal bytes (0, 0): file (0, 0, 1), stored (0, 1, 0). Bytes (0, 64): the second byte tilts
  // the normal from the file's z axis by b = 64 x 2 pi / 255 towards x: (sin b, 0, cos b).
  ExpectNear(first.Normals()[0], {0, 1, 0}, "normal 0");
  const float b = 64 * float(2 * M_PI) / 255;
  ExpectNear(first.Normals()[1], {std::sin(b), std::cos(b), 0}, "normal 1");
  // The object shows frame 0.
  ExpectNear(object->Vertices()[2], {-1, 0, 0}, "shown vertex 2");
  // Winding reversed, t flipped, the material named after the surface.
  auto& group = *dynamic_cast<TFGIndexTexCoordList*>(object->FaceGroups().FaceGroupAt(0));
  EXPECT_EQ(group.VertexIndices()[1], 2);
  EXPECT_EQ(group.VertexIndices()[2], 1);
  EXPECT_EQ(group.TexCoords()[0], (TAffineVector3f{0, 0.75f, 0}));
  EXPECT_EQ(group.MaterialName(), "body");
  EXPECT_NE(library.Materials()->FindByName("body"), nullptr);
}

// A frame shown before the targets are reached is decoded into the object straight; it must equal
// the target made for it later, vertices and normals, whichever frame was shown before.
TEST(MdcFile, FramesShownBeforeTheTargetsAreMadeEqualTheirTargets) {
  TGLMaterialLibrary library;
  TGLActor shown, kept;
  shown.SetMaterialLibrary(&library);
  kept.SetMaterialLibrary(&library);
  LoadMdc(shown, WriteMDC(Spider()));
  LoadMdc(kept, WriteMDC(Spider()));
  auto& object = dynamic_cast<TMorphableMeshObject&>(*shown.MeshObjects().MeshObjectAt(0));
  const auto& targets = dynamic_cast<TMorphableMeshObject&>(*kept.MeshObjects().MeshObjectAt(0)).MorphTargets();
  for (int frame : {1, 2, 0, 1}) {
    object.MorphTo(frame);
    const TMeshMorphTarget& target = *targets.TargetAt(frame);
    ASSERT_EQ(object.Vertices().Count(), 3);
    ASSERT_EQ(object.Normals().Count(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(object.Vertices()[i], target.Vertices()[i]) << "frame " << frame << " vertex " << i;
      EXPECT_EQ(object.Normals()[i], target.Normals()[i]) << "frame " << frame << " normal " << i;
    }
  }
}

TEST(MdcFile, RefusesBrokenFilesNamingThem) {
  const TMDCTestModel good = Spider();
  const std::string bytes = WriteMDC(good);
  const size_t surface = test::MDCFirstSurface(good);
  auto patched = [&](size_t at, int32_t value) {
    test::TBytes b;
    b.data = bytes;
    b.PatchI32(at, value);
    return b.data;
  };
  TMDCTestModel noBase = good, noComp = good, badIndex = good, negativeIndex = good, manyFrames = good;
  noBase.Surfaces[0].BaseOfFrame[2] = 1;
  noComp.Surfaces[0].CompOfFrame[2] = 1;
  // Twelve frames, tables checked eight entries at a time and then one by one: valid, with no
  // compressed frame on every other frame, it loads; a bad entry fails wherever it sits.
  TMDCTestModel twelve = good;
  twelve.Origins.assign(12, {0, 0, 0});
  twelve.Surfaces[0].BaseOfFrame.assign(12, 0);
  twelve.Surfaces[0].CompOfFrame.clear();
  for (int f = 0; f < 12; ++f) twelve.Surfaces[0].CompOfFrame.push_back(f % 2 ? 0 : 65535);
  {
    TGLActor actor;
    LoadMdc(actor, WriteMDC(twelve));
    EXPECT_EQ(actor.MeshObjects().MorphTargetCount(), 12);
  }
  TMDCTestModel baseInBlock = twelve, compInBlock = twelve, compInTail = twelve, compNearNone = twelve;
  baseInBlock.Surfaces[0].BaseOfFrame[5] = 1;
  compInBlock.Surfaces[0].CompOfFrame[6] = 1;
  compInTail.Surfaces[0].CompOfFrame[10] = 1;
  compNearNone.Surfaces[0].CompOfFrame[3] = 65534;
  badIndex.Surfaces[0].Triangles[0][1] = 3;
  negativeIndex.Surfaces[0].Triangles[0][2] = -1;
  // 1000 frames of 300 vertices all on the one base frame: a small file asking for much memory.
  test::TMDCTestSurface& many = manyFrames.Surfaces[0];
  many.VertexCount = 300;
  many.TexCoords.resize(300);
  many.BaseFrames[0].resize(300);
  many.CompFrames.clear();
  manyFrames.Origins.assign(1000, {0, 0, 0});
  many.BaseOfFrame.assign(1000, 0);
  many.CompOfFrame.assign(1000, 65535);
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"identifier", test::Replaced(bytes, "IDPC", "IDPX"), "Incorrect MDC file Ident"},
      {"version", patched(4, 3), "Incorrect MDC version number"},
      {"truncated", bytes.substr(0, bytes.size() - 5), "compressed frame 0, beyond the end"},
      {"short header", bytes.substr(0, 60), "MDC data truncated"},
      {"negative frames", patched(76, -1), "negative frame count"},
      {"huge surface count", patched(84, 1 << 30), "surface count 1073741824"},
      {"negative offset", patched(surface + 112, -8), "base-frame table block at offset -8"},
      {"triangles outside", patched(surface + 92, 1 << 30), "triangle block at offset"},
      {"base frame", WriteMDC(noBase), "frame 2 names base frame 1"},
      {"compressed frame", WriteMDC(noComp), "frame 2 names compressed frame 1"},
      {"base frame in a block of eight", WriteMDC(baseInBlock), "frame 5 names base frame 1"},
      {"compressed frame in a block of eight", WriteMDC(compInBlock), "frame 6 names compressed frame 1"},
      {"compressed frame after the blocks", WriteMDC(compInTail), "frame 10 names compressed frame 1"},
      {"compressed frame 65534", WriteMDC(compNearNone), "frame 3 names compressed frame 65534"},
      {"triangle index", WriteMDC(badIndex), "triangle vertex index 3 outside 0..2"},
      {"negative triangle index", WriteMDC(negativeIndex), "triangle vertex index -1 outside 0..2"},
      {"frames beyond the file", WriteMDC(manyFrames), "more than a file of"},
  };
  for (const Case& c : cases) {
    TGLActor actor;
    ExpectRefused([&] { LoadMdc(actor, c.bytes, "broken.mdc"); }, c.what, c.message, "broken.mdc");
    EXPECT_EQ(actor.MeshObjects().Count(), 0) << c.what;
  }
}

}  // namespace
}  // namespace kv

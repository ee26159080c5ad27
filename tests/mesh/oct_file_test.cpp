// OCT files: positions and both coordinate sets, fan face groups, light maps into the lightmap
// library, and the files refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/graphics.h"
#include "core/material/material_library.h"
#include "mesh/base_mesh.h"
#include "support/lightmap_material.h"
#include "support/model_bytes.h"

namespace kv {
namespace {

using test::TBytes;
using VOct = TAffineVector3f;

struct TFace {
  int first, count, lightmap;
};

// An OCT file: vertex i at (i, 2i, 3i) with texture (i / 10, 1 - i / 10) and light map (i / 100,
// i / 50); one texture and one light record; light map n has the pixel bytes (10 + n, 20, 30) at
// the start of its first stored row and (1, 2, 3) at the start of its last.
std::string WriteOCT(int vertices, const std::vector<TFace>& faces, int lightmaps, bool trailer = true) {
  TBytes b;
  b.I32(vertices).I32(int(faces.size())).I32(1).I32(lightmaps).I32(1);
  for (int i = 0; i < vertices; ++i)
    b.F32(i / 10.f).F32(1 - i / 10.f).F32(i / 100.f).F32(i / 50.f).F32(float(i)).F32(2.f * i).F32(3.f * i);
  for (const TFace& f : faces) b.I32(f.first).I32(f.count).I32(7).I32(f.lightmap).Zeros(16);
  b.Zeros(68);
  for (int n = 0; n < lightmaps; ++n) {
    std::string pixels(3 * 128 * 128, '\0');
    pixels[0] = char(10 + n), pixels[1] = 20, pixels[2] = 30;
    const size_t last = 3 * 128 * 127;
    pixels[last] = 1, pixels[last + 1] = 2, pixels[last + 2] = 3;
    b.Zeros(4).Text(pixels);
  }
  b.Zeros(28);
  if (trailer) b.Zeros(12);
  return b.data;
}

const std::vector<TFace> kFaces = {{0, 3, 1}, {10, 4, 0}, {3, 4, 5}};

TEST(OctFile, VerticesCarryBothCoordinateSetsAndFacesBecomeFans) {
  TGLFreeForm form;
  test::LoadModelBytes(form, WriteOCT(14, kFaces, 2), "room.oct");
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  const TMeshObject& object = *form.MeshObjects()[0];
  EXPECT_EQ(object.Mode(), moFaceGroups);
  ASSERT_EQ(object.Vertices().Count(), 14);
  EXPECT_EQ(object.Vertices()[5], (VOct{5, 10, 15}));
  EXPECT_EQ(object.TexCoords()[5], (VOct{0.5f, 1 - 0.5f, 0}));
  ASSERT_EQ(object.LightmapTexCoords().Count(), 14);
  EXPECT_EQ(object.LightmapTexCoords()[5], (TTexPoint{0.05f, 0.1f}));
  EXPECT_EQ(object.Normals().Count(), 0);
  ASSERT_EQ(object.FaceGroups().Count(), 3);
  auto* fan = dynamic_cast<const TFGVertexIndexList*>(object.FaceGroups().FaceGroupAt(1));
  ASSERT_NE(fan, nullptr);
  EXPECT_EQ(fan->Mode(), fgTriangleFan);
  EXPECT_EQ(fan->MaterialName(), "");
  const TIntegerList& indices = fan->VertexIndices();
  EXPECT_EQ(std::vector<int>(indices.List(), indices.List() + indices.Count()), (std::vector<int>{10, 11, 12, 13}));
  EXPECT_EQ(object.TriangleCount(), 1 + 2 + 2);
  // Without a lightmap library no face group has a light map.
  for (int g = 0; g < 3; ++g) EXPECT_EQ(object.FaceGroups().FaceGroupAt(g)->LightmapIndex(), -1);
}

TEST(OctFile, LightMapsBecomeFlippedLibraryMaterialsAfterTheOnesThere) {
  TGLMaterialLibrary lightmaps;
  lightmaps.Materials()->NewMaterial()->SetName("already there");
  TGLFreeForm form;
  form.SetLightmapLibrary(&lightmaps);
  test::LoadModelBytes(form, WriteOCT(14, kFaces, 2, false), "room.oct");
  ASSERT_EQ(lightmaps.Materials()->Count(), 3);
  for (int n = 0; n < 2; ++n) {
    TGLLibMaterial* material = lightmaps.Materials()->MaterialAt(1 + n);
    EXPECT_EQ(material->Name(), std::to_string(n));
    const TBitmap bitmap = test::LightmapMaterialBitmap(*material);
    ASSERT_EQ(bitmap.Width(), 128);
    ASSERT_EQ(bitmap.Height(), 128);
    // The first stored row is the bottom one; the bytes keep their order as blue, green, red.
    const uint8_t* bottom = bitmap.ScanLine(127);
    EXPECT_EQ(std::vector<int>(bottom, bottom + 3), (std::vector<int>{10 + n, 20, 30}));
    const uint8_t* top = bitmap.ScanLine(0);
    EXPECT_EQ(std::vector<int>(top, top + 3), (std::vector<int>{1, 2, 3}));
  }
  const TMeshObject& object = *form.MeshObjects()[0];
  EXPECT_EQ(object.FaceGroups().FaceGroupAt(0)->LightmapIndex(), 2);
  EXPECT_EQ(object.FaceGroups().FaceGroupAt(1)->LightmapIndex(), 1);
  EXPECT_EQ(object.FaceGroups().FaceGroupAt(2)->LightmapIndex(), -1);  // light map 5 is not in the file
}

TEST(OctFile, BadFilesFailNamingTheFileAndTheFault) {
  const std::string good = WriteOCT(14, kFaces, 1);
  const std::pair<std::string, std::string> cases[] = {
      {good.substr(0, 10), "OCT data truncated"},
      {WriteOCT(14, kFaces, 1).substr(0, 20 + 28 * 13), "14 vertex records need 392 bytes, the file has 364 left"},
      {good.substr(0, good.size() - 12 - 1), "1 light records need 28 bytes, the file has 27 left"},
      {WriteOCT(14, {{0, 3, 0}, {12, 3, 0}}, 1), "face 1: 3 vertices from vertex 12, the file has 14"},
      {WriteOCT(14, {{-1, 3, 0}}, 1), "face 0: 3 vertices from vertex -1"},
      {WriteOCT(14, {{0, 14, 0}, {2, 3, 0}}, 1), "the faces have 17 corners, more than the 14 vertices"},
      {WriteOCT(-2, {}, 0), "negative vertex count -2"},
      {TBytes().I32(0).I32(0).I32(0).I32(1000000).I32(0).data, "1000000 light map records need"},
  };
  test::ExpectLoadFailures(cases, "bad.oct");
}

}  // namespace
}  // namespace kv

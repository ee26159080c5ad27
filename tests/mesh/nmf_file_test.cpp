// NMF files: triangles with corner normals and texture coordinates, chunks before the triangles,
// the writer's layout and round trips, and the files refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "mesh/base_mesh.h"
#include "mesh/formats/nmf_file.h"
#include "platform/streams.h"
#include "support/model_bytes.h"

namespace kv {
namespace {

using test::TBytes;
using VNmf = TAffineVector3f;

std::string SaveNmf(TGLBaseMesh& mesh, const std::string& name) {
  TStringStream stream("");
  mesh.SaveModelStream(name, stream);
  return stream.DataString();
}

// Copies the bytes because `offset` need not be aligned, and reads them in the machine's own byte
// order. Nothing checks the range: four bytes must exist at `offset`.
int32_t I32At(const std::string& bytes, size_t offset) {
  int32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// A triangle record whose corner k has position (t + k, 0, 0), normal (0, 2, k) and texture
// coordinate (k / 4, t).
void AppendTriangle(TBytes& b, int t) {
  // The record is grouped by kind, not by corner: 9 floats of positions, 9 of normals and 6 of
  // texture coordinates, 24 floats or 96 bytes in all.
  for (int k = 0; k < 3; ++k) b.F32(float(t + k)).F32(0).F32(0);
  for (int k = 0; k < 3; ++k) b.F32(0).F32(2).F32(float(k));
  for (int k = 0; k < 3; ++k) b.F32(k / 4.f).F32(float(t));
}

TEST(NmfFile, CornersKeepTheirNormalsAndTexCoordsAfterOtherChunks) {
  TBytes b;
  // "TRIS" follows the number 123 directly, so that number must not be skipped over as a length.
  // The zeros where sizes belong show that the reader goes by the triangle count, here 2.
  b.Text("NMF ").I32(0).Text("INFO").I32(123).Text("TRIS").I32(0).I32(2);
  AppendTriangle(b, 0);
  AppendTriangle(b, 5);
  TGLFreeForm form;
  test::LoadModelBytes(form, b.data, "two.nmf");
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  const TMeshObject& object = *form.MeshObjects()[0];
  EXPECT_EQ(object.Mode(), moTriangles);
  ASSERT_EQ(object.Vertices().Count(), 6);
  // Vertex 4 is corner 1 of the second triangle, written with t = 5, so x is 5 + 1.
  EXPECT_EQ(object.Vertices()[4], (VNmf{6, 0, 0}));
  EXPECT_EQ(object.Normals()[5], (VNmf{0, 2, 2}));  // as stored, not normalised
  // Corner 2 gives 2 / 4 = 0.5, and the second coordinate stays 5, not negated.
  EXPECT_EQ(object.TexCoords()[5], (VNmf{0.5f, 5, 0}));
  // No triangles: an empty object.
  test::LoadModelBytes(form, TBytes().Text("NMF ").I32(0).Text("TRIS").I32(0).I32(0).data, "none.nmf");
  EXPECT_EQ(form.MeshObjects()[0]->Vertices().Count(), 0);
}

TEST(NmfFile, TheWriterStoresEveryObjectsTrianglesAndReadsBackBitForBit) {
  TGLFreeForm form;
  auto* strip = new TMeshObject(&form.MeshObjects());  // 2 triangles, with normals and coordinates
  strip->SetMode(moTriangleStrip);
  for (int i = 0; i < 4; ++i) {
    strip->Vertices().AppendXYZ(float(i), float(i % 2), 0.25f);
    // Length 3 on purpose: normalising on the way out or in would change the bits compared below.
    strip->Normals().AppendXYZ(0, 0, 3);
    strip->TexCoords().AppendXYZ(i * 0.1f, 1, 0);
  }
  auto* bare = new TMeshObject(&form.MeshObjects());  // 3 triangles, positions only
  // Each triple is (0, 0, z), (1, 0, z), (0, 1, z) with z from 0 to 2, so every face normal is (0,
  // 0, 1).
  for (int i = 0; i < 9; ++i) bare->Vertices().AppendXYZ(float(i % 3 == 1), float(i % 3 == 2), float(i / 3));
  const std::string saved = SaveNmf(form, "out.nmf");
  ASSERT_EQ(saved.size(), 20u + 5 * 96);
  EXPECT_EQ(saved.substr(0, 4), "NMF ");
  // The file has 500 bytes, and each size counts from its own field to the end: 500 - 4 = 496
  // here, 500 - 12 = 488 for the chunk.
  EXPECT_EQ(I32At(saved, 4), 496);
  EXPECT_EQ(saved.substr(8, 4), "TRIS");
  EXPECT_EQ(I32At(saved, 12), 488);
  EXPECT_EQ(I32At(saved, 16), 5);

  TGLFreeForm again;
  test::LoadModelBytes(again, saved, "out.nmf");
  const TMeshObject& read = *again.MeshObjects()[0];
  TAffineVectorList texCoords, normals;
  // The strip is unrolled into 6 separate corners, the form in which the file stores it.
  const std::unique_ptr<TAffineVectorList> triangles = strip->CollectTriangles(&texCoords, &normals);
  ASSERT_EQ(read.Vertices().Count(), 15);
  EXPECT_EQ(std::memcmp(read.Vertices().List(), triangles->List(), 6 * sizeof(VNmf)), 0);
  // The bare object's 9 corners follow the strip's 6, in the order the objects were added.
  EXPECT_EQ(std::memcmp(read.Vertices().List() + 6, bare->Vertices().List(), 9 * sizeof(VNmf)), 0);
  EXPECT_EQ(std::memcmp(read.Normals().List(), normals.List(), 6 * sizeof(VNmf)), 0);
  EXPECT_EQ(std::memcmp(read.TexCoords().List(), texCoords.List(), 6 * sizeof(VNmf)), 0);
  // Without normals a triangle's corners get its face normal; without coordinates (0, 0).
  EXPECT_EQ(read.Normals()[6], (VNmf{0, 0, 1}));
  EXPECT_EQ(read.TexCoords()[14], (VNmf{}));
  // The filled-in normals and coordinates are now ordinary stored data, so a second save has to
  // give identical bytes.
  EXPECT_EQ(SaveNmf(again, "again.nmf"), saved);
}

TEST(NmfFile, BadFilesFailNamingTheFileAndTheFault) {
  TBytes good;
  good.Text("NMF ").I32(0).Text("TRIS").I32(0).I32(1);
  AppendTriangle(good, 0);
  // The 12-byte cut still contains the "TRIS" tag but nothing after it, and counts as having no
  // chunk. For the last case the size must be computed in more than 32 bits: 2^30 * 96 wraps to
  // exactly 0 there and would seem to fit.
  const std::pair<std::string, std::string> cases[] = {
      {"NMF_" + good.data.substr(4), "the file does not begin with \"NMF \""},
      {"", "the file does not begin with \"NMF \""},
      {good.data.substr(0, 12), "no \"TRIS\" chunk"},
      {good.data.substr(0, good.data.size() - 1), "1 triangles need 96 bytes, the file has 95 left"},
      {TBytes().Text("NMF ").I32(0).Text("TRIS").I32(0).I32(-1).data, "negative triangle count -1"},
      {TBytes().Text("NMF ").I32(0).Text("TRIS").I32(0).I32(1 << 30).data, "1073741824 triangles need"},
  };
  test::ExpectLoadFailures(cases, "bad.nmf");
}

}  // namespace
}  // namespace kv

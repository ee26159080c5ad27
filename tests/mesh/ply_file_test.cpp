// Text PLY files: vertices, polygon faces as reversed fans or ears, averaged normals, files that end
// early, and the files refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/base_mesh.h"
#include "platform/text_utils.h"
#include "support/model_bytes.h"
#include "support/triangle_area.h"

namespace kv {
namespace {

using test::LoadModelBytes;
using VPly = TAffineVector3f;

// A unit square in z = 0 as one quad, then a triangle standing on its edge y = 0; header lines
// padded with blanks as some writers pad them.
const char* const kPlySquare =
    "ply\n"
    "format ascii 1.0   \n"
    "comment made by hand\n"
    "element vertex 5    \n"
    "property float x\nproperty float y\nproperty float z\nproperty float nx\n"
    "element face 3   \n"
    "property list uchar int vertex_indices\n"
    "end_header\n"
    "0 0 0 9\n1 0 0 9\n1 1 0 9\n0 1 0 9\n0.5 0 -1.5e0 9\n"
    "4 0 1 2 3\n"
    "3 0 1 4 255 0 0\n"  // further numbers after the corners are other properties
    "2 0 1\n";          // fewer than three corners make no triangle

TEST(PlyFile, PolygonsBecomeReversedFansWithAveragedNormals) {
  TGLFreeForm form;
  LoadModelBytes(form, kPlySquare, "square.ply");
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  const TMeshObject& object = *form.MeshObjects()[0];
  EXPECT_EQ(object.Mode(), moFaceGroups);
  ASSERT_EQ(object.Vertices().Count(), 5);
  EXPECT_EQ(object.Vertices()[4], (VPly{0.5f, 0, -1.5f}));
  ASSERT_EQ(object.FaceGroups().Count(), 1);
  auto* group = dynamic_cast<const TFGVertexIndexList*>(object.FaceGroups().FaceGroupAt(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Mode(), fgTriangles);
  const TIntegerList& indices = group->VertexIndices();
  EXPECT_EQ(std::vector<int>(indices.List(), indices.List() + indices.Count()),
            (std::vector<int>{2, 1, 0, 3, 2, 0, 4, 1, 0}));
  // The square is wound clockwise seen from +z once reversed; the triangle (4, 1, 0) faces -y.
  ASSERT_EQ(object.Normals().Count(), 5);
  EXPECT_EQ(object.Normals()[2], (VPly{0, 0, -1}));
  EXPECT_EQ(object.Normals()[4], (VPly{0, -1, 0}));
  const float half = 1 / std::sqrt(2.0f);
  EXPECT_NEAR(object.Normals()[1].y, -half, 1e-6f);
  EXPECT_NEAR(object.Normals()[1].z, -half, 1e-6f);
}

TEST(PlyFile, AFileWithoutFacesGivesItsPoints) {
  TGLFreeForm form;
  LoadModelBytes(form, "ply\nformat ascii 1.0\nelement vertex 2\nend_header\n1 2 3\n-1 -2 -3\n", "points.ply");
  EXPECT_EQ(form.MeshObjects()[0]->Vertices().Count(), 2);
  EXPECT_EQ(form.MeshObjects().TriangleCount(), 0);
}

// A file that ends early gives what it holds: a line cut off by the end is no error, and a face
// naming a vertex the file did not reach (or none at all) is dropped and counted.
TEST(PlyFile, ATruncatedFileGivesWhatItHolds) {
  const std::string square = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
  struct {
    int declaredVertices;
    std::string body;
    int vertices, triangles, dropped;
  } cases[] = {
      {700000000, "", 0, 0, 0},
      {700000000, "0 0 0\n1 0", 1, 0, 0},                   // cut in a vertex line
      {4, square, 4, 0, 0},                                  // cut after the vertices
      {4, square + "4 0 1 2 3\n3 0 1", 4, 2, 0},            // cut in a face line
      {4, square + "4 0 1 2 3\n3 0 1 7\n3 0 -1 2\n", 4, 2, 2},  // faces naming vertices never read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    TGLFreeForm form;
    LoadModelBytes(form, Format("ply\nelement vertex %d\nelement face 9\nend_header\n", c.declaredVertices) + c.body,
                   "cut.ply");
    EXPECT_EQ(form.MeshObjects()[0]->Vertices().Count(), c.vertices);
    EXPECT_EQ(form.MeshObjects().TriangleCount(), c.triangles);
    EXPECT_EQ(form.LoadOmissions().droppedPolygons, c.dropped);
  }
}

// A concave face is split into ears (wound the other way, as every face) covering its area.
TEST(PlyFile, ConcaveFacesSplitIntoTheirArea) {
  TGLFreeForm form;
  LoadModelBytes(form,
                 "ply\nelement vertex 6\nelement face 1\nend_header\n0 0 0\n2 0 0\n2 1 0\n1 1 0\n1 2 0\n0 2 0\n"
                 "6 0 1 2 3 4 5\n",
                 "l.ply");
  EXPECT_EQ(form.MeshObjects().TriangleCount(), 4);
  EXPECT_NEAR(test::TriangleArea(form.MeshObjects()), 3, 1e-6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(form.MeshObjects()[0]->Normals()[i], (VPly{0, 0, -1})) << i;
}

TEST(PlyFile, BadFilesFailNamingTheFileAndTheFault) {
  const std::string header = "ply\nformat ascii 1.0\nelement vertex 3\nelement face 1\nend_header\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", "Not a valid ply file !"},
      {"plyx\n", "Not a valid ply file !"},
      {"ply\nformat ascii 1.0\nelement vertex 0\n", "line 3: the header has no \"end_header\" line"},
      {"ply\nformat binary_little_endian 1.0\nend_header\n", "line 2: only text PLY files are read"},
      {"ply\nelement face 2000000000\nend_header\n", "line 2: element count 2000000000 outside"},
      {"ply\nelement vertex -2\nend_header\n", "line 2: element count -2"},
      {header + "0 0 0\n1 0\n0 1 0\n3 0 1 2\n", "line 7: a vertex line needs three numbers"},
      {header + "0 0 0\n1 0 0\n0 1 0\n4 0 1 2\n", "line 9: the face has 3 of its 4 corners"},
      {header + "0 0 0\n1 0 0\n0 1 0\n4294967295 0 1 2\n", "the face has 3 of its 4294967295 corners"},
      {header + "0 0 0\n1 0 0\n0 1 0\n\n", "line 9: a face line needs its corner count"},
  };
  test::ExpectLoadFailures(cases, "bad.ply");
}

}  // namespace
}  // namespace kv

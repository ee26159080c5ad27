// GTS files: corners found from the edges faces share, averaged normals, and the files refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/base_mesh.h"
#include "support/model_bytes.h"

namespace kv {
namespace {

using VGts = TAffineVector3f;

// Four vertices, five edges, two faces making the unit square in z = 0.
const char* const kGtsSquare =
    "4 5 2 GtsSurface GtsFace GtsEdge GtsVertex\n"
    "0 0 0\n1 0 0\n1 1 0\n0 1 0\n"
    "1 2\n2 3\n3 1\n3 4\n4 1\n"
    "1 2 3\n"   // edges (1-2), (2-3), (3-1): corners 2, 3, 1
    "4 5 3\n";  // edges (3-4), (4-1), (3-1): corners 4, 1, 3

// A GTS face names three edges rather than vertices, so the reader must recover each corner as the
// vertex that two successive edges have in common. The tests load a unit square of two such faces
// and check the resulting indices and normals, then feed in an empty surface and damaged copies of
// the square.
TEST(GtsFile, FacesTakeTheVerticesTheirEdgesShare) {
  TGLFreeForm form;
  test::LoadModelBytes(form, kGtsSquare, "square.gts");
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  const TMeshObject& object = *form.MeshObjects()[0];
  EXPECT_EQ(object.Mode(), moFaceGroups);
  ASSERT_EQ(object.Vertices().Count(), 4);
  EXPECT_EQ(object.Vertices()[2], (VGts{1, 1, 0}));
  auto* group = dynamic_cast<const TFGVertexIndexList*>(object.FaceGroups().FaceGroupAt(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Mode(), fgTriangles);
  const TIntegerList& indices = group->VertexIndices();
  // File numbers start at 1 and indices at 0, so corners 2, 3, 1 become 1, 2, 0 and corners 4, 1,
  // 3 become 3, 0, 2.
  EXPECT_EQ(std::vector<int>(indices.List(), indices.List() + indices.Count()), (std::vector<int>{1, 2, 0, 3, 0, 2}));
  ASSERT_EQ(object.Normals().Count(), 4);
  // Vertices 0 and 2 belong to both faces, so their normals must come out at unit length after
  // averaging, not as a sum of two.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(object.Normals()[i], (VGts{0, 0, 1})) << i;
}

TEST(GtsFile, EmptySurfacesAndBadFiles) {
  TGLFreeForm form;
  // Zero counts are valid and give one mesh object without vertices, unlike a file with no text at
  // all, which is refused below.
  test::LoadModelBytes(form, "0 0 0\n", "nothing.gts");
  EXPECT_EQ(form.MeshObjects().Count(), 1);
  EXPECT_EQ(form.MeshObjects()[0]->Vertices().Count(), 0);
  const std::string square = kGtsSquare;
  auto replace = [&](const std::string& from, const std::string& to) { return test::Replaced(square, from, to); };
  const std::pair<std::string, std::string> cases[] = {
      {"", "GTS: the file is empty"},
      {"4 5\n", "line 1: the first line needs the vertex, edge and face counts"},
      {replace("4 5 2", "4 5 3"), "line 1: the counts 4, 5 and 3 need more lines than the 11"},
      {replace("4 5 2", "4 -5 2"), "line 1: count -5 outside"},
      {replace("1 1 0\n", "1 1\n"), "line 4: a vertex line needs three numbers"},
      {replace("3 4\n", "3 5\n"), "line 9: vertex number 5 outside 1..4"},
      {replace("4 1\n", "0 1\n"), "line 10: vertex number 0 outside 1..4"},
      {replace("4 5 3\n", "4 6 3\n"), "line 12: edge number 6 outside 1..5"},
      {replace("1 2 3\n", "1 2\n"), "line 11: a face line needs three edge numbers"},
  };
  test::ExpectLoadFailures(cases, "bad.gts");
}

}  // namespace
}  // namespace kv

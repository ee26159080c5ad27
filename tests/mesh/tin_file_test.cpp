// TIN files: triangle lines with flat normals; every other line passed over.
#include <gtest/gtest.h>

#include <string>

#include "mesh/base_mesh.h"
#include "support/model_bytes.h"

namespace kv {
namespace {

using VTin = TAffineVector3f;

TEST(TinFile, TriangleLinesGiveTrianglesWithFlatNormals) {
  const std::string text =
      "# a network of two triangles\r\n"
      "t 0 0 0 1 0 0 0 1 0\r\n"
      "T 5 5 5 6 5 5 5 6 5\r\n"           // upper case: not a triangle
      "t 1 2 3 4 5 6 7 8\r\n"             // eight fields: not a triangle
      "t  2,0,0, 2,0,1 \"2,5\" x 0\r\n"  // commas and blanks split; "2,5" is 2.5; x reads as 0
      "t 1 1 1 1 1 1 2 2 2";              // on one line: no area, a zero normal
  TGLFreeForm form;
  test::LoadModelBytes(form, text, "net.tin");
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  const TMeshObject& object = *form.MeshObjects()[0];
  EXPECT_EQ(object.Mode(), moTriangles);
  ASSERT_EQ(object.Vertices().Count(), 9);
  ASSERT_EQ(object.Normals().Count(), 9);
  EXPECT_EQ(object.Vertices()[1], (VTin{1, 0, 0}));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(object.Normals()[k], (VTin{0, 0, 1})) << k;
  EXPECT_EQ(object.Vertices()[3], (VTin{2, 0, 0}));
  EXPECT_EQ(object.Vertices()[4], (VTin{2, 0, 1}));
  EXPECT_EQ(object.Vertices()[5], (VTin{2.5f, 0, 0}));
  // (2, 0, 1) - (2, 0, 0) = +z, (2.5, 0, 0) - (2, 0, 0) = +x: z x x = +y.
  EXPECT_EQ(object.Normals()[4], (VTin{0, 1, 0}));
  EXPECT_EQ(object.Normals()[8], (VTin{}));
}

}  // namespace
}  // namespace kv

// One model written in several formats reads as the same triangles within the same bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/base_mesh.h"
#include "platform/streams.h"
#include "support/lwo_test_writer.h"

namespace kv {
namespace {

// Six points: a quad and two triangles on its sides, as (x, y, z).
const std::vector<std::vector<float>> kPoints{{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}, {5, 0.5f, 0.25f}, {-1, 0.5f, -0.5f}};
// The triangles share the quad's edges 1-2 and 0-3. With the quad as two, the model has 2 + 1 + 1
// = 4 triangles.
const std::vector<std::vector<int>> kPolygons{{0, 1, 2, 3}, {1, 4, 2}, {0, 3, 5}};

std::string AsObj() {
  std::string text;
  for (const auto& p : kPoints) text += "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
  for (const auto& polygon : kPolygons) {
    text += "f";
    // OBJ counts vertices from 1, so the quad 0, 1, 2, 3 is written as "f 1 2 3 4".
    for (int v : polygon) text += " " + std::to_string(v + 1);
    text += "\n";
  }
  return text;
}

std::string AsLwo() {
  using namespace test::lwo;
  // SurfTags gets one 0 for each of the three polygons, so a polygon added to kPolygons needs
  // another entry here.
  return Form(Tags({"Body"}) + Layer("Model") + Points(kPoints) + Faces(kPolygons) + SurfTags({0, 0, 0}));
}

// ASE faces are triangles: the quad as two.
std::string AsAse() {
  std::string text = "*GEOMOBJECT {\n\t*MESH {\n\t\t*MESH_VERTEX_LIST {\n";
  for (size_t i = 0; i < kPoints.size(); ++i)
    text += "\t\t\t*MESH_VERTEX " + std::to_string(i) + "\t" + std::to_string(kPoints[i][0]) + "\t" +
            std::to_string(kPoints[i][1]) + "\t" + std::to_string(kPoints[i][2]) + "\n";
  text += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
  // Written out by hand, with the quad cut along its diagonal 0-2; a change to kPolygons has to be
  // repeated here and in the loop's count of 4.
  const int triangles[][3] = {{0, 1, 2}, {0, 2, 3}, {1, 4, 2}, {0, 3, 5}};
  for (int f = 0; f < 4; ++f)
    text += "\t\t\t*MESH_FACE " + std::to_string(f) + ": A: " + std::to_string(triangles[f][0]) + " B: " +
            std::to_string(triangles[f][1]) + " C: " + std::to_string(triangles[f][2]) + " AB: 1 BC: 1 CA: 1\n";
  return text + "\t\t}\n\t}\n}\n";
}

TEST(ModelFormatsAgree, OneModelAsObjLwoAndAseGivesTheSameTrianglesAndBounds) {
  for (const auto& [name, bytes] : {std::pair{"model.obj", AsObj()}, std::pair{"model.lwo", AsLwo()}, std::pair{"model.ase", AsAse()}}) {
    TGLFreeForm form;
    TStringStream stream(bytes);
    // The stream holds bare bytes, so the extension in the name is what tells the formats apart.
    form.LoadModelStream(name, stream);
    EXPECT_EQ(form.MeshObjects().TriangleCount(), 4) << name;
    TAffineVector3f min, max;
    form.MeshExtents(min, max);
    // Point 5 sets the lowest x and z, point 4 the highest. These coordinates are exact both in
    // float and in six printed decimals, so plain equality holds for the text formats too.
    EXPECT_EQ(min, (TAffineVector3f{-1, 0, -0.5f})) << name;
    EXPECT_EQ(max, (TAffineVector3f{5, 1, 0.25f})) << name;
  }
}

}  // namespace
}  // namespace kv

// B3D models: vertices, texture coordinates and triangle lists into mesh objects, brushes into
// library materials with their textures found inside the game folder only, the node tree and its
// transforms, and refused files.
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
#include "platform/content_path.h"
#include "platform/streams.h"
#include "support/b3d_test_writer.h"
#include "support/expect_refused.h"
#include "support/expect_vector_near.h"
#include "support/load_model_bytes.h"

namespace kv {
namespace {

using test::B3DBrushes;
using test::ExpectNear;
using test::B3DFile;
using test::B3DMesh;
using test::B3DNode;
using test::B3DTextures;
using test::B3DTriangles;
using test::B3DVertices;
using test::ExpectRefused;
using test::TB3DTestTransform;

// Builds small B3D files in memory, loads them into free-form meshes and compares the objects,
// materials and error messages with values worked out by hand. The name passed with the bytes
// matters: textures are looked up from the model's folder, and a refusal must quote it. Box()
// supplies the full model, loaded whole by the first test and cut or patched by the last, while
// the middle test writes its own node tree. Stored positions have the file's x and y swapped, so
// expected vertices are in stored order.
void LoadB3d(TGLBaseMesh& mesh, const std::string& bytes, const std::string& name = "model.b3d") {
  test::LoadModelBytes(mesh, bytes, name);
}

// Four vertices with normals, colours and one set of (s, t); a list of seven indices on the
// translucent textured brush "glass" (with a light map), one on "plain", one without brush.
std::string Box() {
  // Flags 3 announce a normal and a colour, then comes one set of two coordinates: 3 + 3 + 4 + 2 =
  // 12 floats a vertex. Each row must keep that length or the following vertices shift.
  const std::string vertices = B3DVertices(3, 1, 2, {1, 2, 3, /*normal*/ 0, 2, 0, /*colour*/ 1, 0, 0, 1, 0.25f, 0.75f,
                                                     0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0,
                                                     4, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0,
                                                     0, 4, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1});
  const std::string mesh = B3DMesh(-1, vertices + B3DTriangles(0, {0, 1, 2, 1, 2, 3, 0}) + B3DTriangles(1, {0, 2, 3}) +
                                           B3DTriangles(-1, {1, 2, 3}));
  // Brushes name textures by position: "glass" takes texture 0 and, in its second slot, texture 2
  // as light map; "plain" takes texture 1, and its -1 leaves the second slot empty.
  return B3DFile(B3DTextures({{"maps\\glass.bmp", 1, {0.5f, 0.25f, 2, 3}}, {"..\\..\\outside.bmp"}, {"maps\\light.bmp"}}) +
                 B3DBrushes(2, {{"glass", {1, 1, 1, 0.5f}, 0, {0, 2}}, {"plain", {0, 0.5f, 1, 1}, 0.126f, {1, -1}}}) +
                 B3DNode("box", {}, mesh));
}

TEST(B3dFile, VerticesTrianglesAndBrushesBecomeAMeshObjectAndMaterials) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("kv_b3d_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "game" / "Models" / "maps");
  TBitmap(2, 2, TPixelFormat::pf24bit).SaveToFile((root / "game" / "Models" / "maps" / "glass.bmp").string());
  // This image really exists, two folders above Models, where the brush's path leads. The texture
  // is therefore left out because of where it lies, not because it is missing.
  TBitmap(2, 2, TPixelFormat::pf24bit).SaveToFile((root / "outside.bmp").string());
  TBitmap(2, 2, TPixelFormat::pf24bit).SaveToFile((root / "game" / "Models" / "maps" / "light.bmp").string());
  const std::string previous = GameContentPaths().Root();
  SetGameFolder((root / "game").string());
  TGLMaterialLibrary library, lightmaps;
  TGLFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  mesh.SetLightmapLibrary(&lightmaps);
  // Set to the opposite of what is expected below, to show that loading puts the orientation back
  // to the default.
  mesh.SetNormalsOrientation(mnoInvert);
  LoadB3d(mesh, Box(), "Models\\box.b3d");
  // The folder setting is shared by the whole process, so it is restored, and the files removed,
  // before the checks: a failing ASSERT returns at once and would skip the cleanup.
  SetGameFolder(previous);
  std::filesystem::remove_all(root);

  EXPECT_EQ(mesh.NormalsOrientation(), mnoDefault);
  ASSERT_EQ(mesh.MeshObjects().Count(), 1);
  TMeshObject& object = *mesh.MeshObjects().MeshObjectAt(0);
  EXPECT_EQ(object.Name(), "box");
  EXPECT_EQ(object.Mode(), moFaceGroups);
  ASSERT_EQ(object.Vertices().Count(), 4);
  // File (x, y, z) is stored (y, x, z); normals likewise and normalised; t negated.
  ExpectNear(object.Vertices()[0], {2, 1, 3}, "vertex 0");
  ExpectNear(object.Normals()[0], {1, 0, 0}, "normal 0");
  EXPECT_EQ(object.Colors()[0], (TVector4f{1, 0, 0, 1}));
  EXPECT_EQ(object.TexCoords()[0], (TAffineVector3f{0.25f, -0.75f, 0}));
  ASSERT_EQ(object.FaceGroups().Count(), 3);
  auto& glass = *dynamic_cast<TFGVertexIndexList*>(object.FaceGroups().FaceGroupAt(0));
  EXPECT_EQ(glass.MaterialName(), "glass0");
  ASSERT_EQ(glass.VertexIndices().Count(), 6);  // the seventh index is dropped, the winding reversed
  // Swapping x and y mirrors the model, so the order of corners is turned round as well: of the
  // seven indices 0, 1, 2, 1, 2, 3, 0 the first six remain and are stored as 3, 2, 1, 2, 1, 0.
  EXPECT_EQ(glass.VertexIndices()[0], 3);
  EXPECT_EQ(glass.VertexIndices()[5], 0);
  // An index into the light map library, not the file's texture number: texture 2 is the first
  // light map added, hence 0. A group without one has -1.
  EXPECT_EQ(glass.LightmapIndex(), 0);
  ASSERT_EQ(lightmaps.Materials()->Count(), 1);
  EXPECT_EQ(lightmaps.Materials()->MaterialAt(0)->Name(), "maps\\light.bmp");
  EXPECT_EQ(lightmaps.Materials()->MaterialAt(0)->Material()->Texture()->TextureMode(), tmReplace);
  EXPECT_EQ(object.FaceGroups().FaceGroupAt(1)->LightmapIndex(), -1);
  EXPECT_EQ(object.FaceGroups().FaceGroupAt(1)->MaterialName(), "plain1");
  EXPECT_EQ(object.FaceGroups().FaceGroupAt(2)->MaterialName(), "");
  EXPECT_EQ(object.FaceGroups().FaceGroupAt(2)->LightmapIndex(), -1);

  // The translucent brush: blended, not culled, unlit, its found texture placed and taking its
  // alpha from the intensity.
  TGLLibMaterial* glassMaterial = library.Materials()->FindByName("glass0");
  ASSERT_NE(glassMaterial, nullptr);
  TGLMaterial& look = *glassMaterial->Material();
  EXPECT_EQ(look.BlendingMode(), bmTransparency);
  EXPECT_EQ(look.FaceCulling(), fcNoCull);
  EXPECT_EQ(look.MaterialOptions(), moNoLighting);
  EXPECT_FALSE(look.Texture()->Disabled());
  EXPECT_EQ(look.Texture()->ImageAlpha(), tiaAlphaFromIntensity);
  EXPECT_EQ(glassMaterial->TextureOffset()->AsAffineVector(), (TAffineVector3f{0.5f, 0.25f, 0}));
  EXPECT_EQ(glassMaterial->TextureScale()->AsAffineVector(), (TAffineVector3f{2, 3, 1}));
  // The opaque brush names a texture outside the game folder: a plain material.
  TGLLibMaterial* plain = library.Materials()->FindByName("plain1");
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->Material()->Texture()->Disabled());
  // 0.126 as a percentage is 12.6, rounded to 13; cutting off the fraction would give 12.
  EXPECT_EQ(plain->Material()->FrontProperties()->Shininess(), 13);
  EXPECT_EQ(plain->Material()->FrontProperties()->Diffuse()->Color(), (TVector4f{0, 0.5f, 1, 1}));
  EXPECT_NE(plain->Material()->FaceCulling(), fcNoCull);
}

TEST(B3dFile, EveryNodeMeshIsPlacedByItsOwnAndItsParentsTransforms) {
  auto point = [](float x, float y, float z) { return B3DMesh(-1, B3DVertices(0, 0, 0, {x, y, z})); };
  TB3DTestTransform root, a, a1, door;
  root.Position = {1, 0, 0};
  a.Position = {0, 0, 2};
  a1.Rotation = {0, 0, 0, 1};  // half a turn about the file's z axis
  door.Position = {5, 0, 0};   // dropped: an entity node keeps only its rotation and scale
  door.Scale = {2, 1, 1};
  const std::string file = B3DFile(B3DNode(
      "root", root,
      point(0, 0, 0) + B3DNode("a", a, point(0, 0, 0) + B3DNode("a1", a1, point(1, 0, 0))) +
          B3DNode("ent_door", door, point(1, 0, 0))));
  TGLFreeForm mesh;
  LoadB3d(mesh, file);
  ASSERT_EQ(mesh.MeshObjects().Count(), 4);
  // Worked in file axes, then x and y swapped: root gives (1, 0, 0); a adds 2 in z, giving (1, 0,
  // 2); a1 first turns its point to (-1, 0, 0), ending at (0, 0, 2); ent_door doubles x to 2 and
  // adds only the root's 1, making 3, where keeping its own position would make 8.
  struct Case {
    const char* name;
    TAffineVector3f vertex;
  } cases[] = {{"root", {0, 1, 0}}, {"a", {0, 1, 2}}, {"a1", {0, 0, 2}}, {"ent_door", {0, 3, 0}}};
  for (int i = 0; i < 4; ++i) {
    TMeshObject& object = *mesh.MeshObjects().MeshObjectAt(i);
    EXPECT_EQ(object.Name(), cases[i].name);
    ExpectNear(object.Vertices()[0], cases[i].vertex, cases[i].name);
  }
}

TEST(B3dFile, RefusesBrokenFilesNamingThem) {
  const std::string good = Box();
  std::string deep = B3DNode("leaf", {}, "");
  // 301 nodes inside one another, well-formed otherwise, so that only the depth limit can refuse
  // them.
  for (int i = 0; i < 300; ++i) deep = B3DNode("n", {}, deep);
  const std::string tri = B3DVertices(0, 0, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0});
  // Each case breaks one thing, and the message must name it. Index 3 is the first past three
  // vertices. The huge coordinate sets multiply to 2^40 values, which wraps to 0 in 32 bits and
  // would then seem to fit the chunk.
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"truncated", good.substr(0, good.size() - 6), "B3D data truncated"},
      {"cut header", good.substr(0, 5), "B3D data truncated"},
      {"negative length", test::Replaced(good, std::string("NODE"), "NODE\xff\xff\xff\xff").substr(0, good.size()),
       "B3D data truncated"},
      {"vertex index", B3DFile(B3DNode("n", {}, B3DMesh(-1, tri + B3DTriangles(-1, {0, 1, 3})))), "names vertex 3 of 3"},
      {"negative vertex index", B3DFile(B3DNode("n", {}, B3DMesh(-1, tri + B3DTriangles(-1, {0, -1, 2})))),
       "names vertex -1 of 3"},
      {"brush id", B3DFile(B3DNode("n", {}, B3DMesh(-1, tri + B3DTriangles(2, {0, 1, 2})))), "names brush 2 of 0"},
      {"texture id", B3DFile(B3DBrushes(1, {{"b", {1, 1, 1, 1}, 0, {4}}})), "names texture 4 of 0"},
      {"cut vertex", B3DFile(B3DNode("n", {}, B3DMesh(-1, B3DVertices(0, 0, 0, {0, 0, 0, 1})))), "a vertex is cut off"},
      {"huge coordinate sets", B3DFile(B3DNode("n", {}, B3DMesh(-1, B3DVertices(0, 1 << 20, 1 << 20, {0, 0, 0})))),
       "exceed their chunk"},
      {"deep nesting", B3DFile(deep), "nodes nested deeper than"},
  };
  for (const Case& c : cases) {
    TGLFreeForm mesh;
    ExpectRefused([&] { LoadB3d(mesh, c.bytes, "broken.b3d"); }, c.what, c.message, "broken.b3d");
  }
}

}  // namespace
}  // namespace kv

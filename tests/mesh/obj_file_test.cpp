// OBJ models: lines, corners, groups and materials, MTL files and the paths an OBJ file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/obj_file.h"
#include "platform/content_path.h"
#include "platform/streams.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

TAffineVector3f V(float x, float y, float z) { return {x, y, z}; }

// Loads OBJ text into `form` under the name `name`.
void Load(TGLFreeForm& form, const std::string& text, const std::string& name = "model.obj") {
  TStringStream stream(text);
  form.LoadModelStream(name, stream);
}

TOBJFGVertexNormalTexIndexList* Group(TGLFreeForm& form, int i) {
  return dynamic_cast<TOBJFGVertexNormalTexIndexList*>(form.MeshObjects()[0]->FaceGroups().FaceGroupAt(i));
}

TEST(ObjFile, CommentsOnlyGiveOneEmptyMeshObject) {
  TGLFreeForm form;
  Load(form, "# nothing\n\n$ neither\r\n   \n");
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  EXPECT_EQ(form.MeshObjects()[0]->Mode(), moFaceGroups);
  EXPECT_EQ(form.MeshObjects()[0]->Vertices().Count(), 0);
  EXPECT_EQ(form.MeshObjects()[0]->FaceGroups().Count(), 0);
}

TEST(ObjFile, NumbersBeyondWhatALineTakesAreDropped) {
  TGLFreeForm form;
  Load(form, "v 1 2 3 4\nV 1\nvt 0.5 0.25 0.9\nvn 0\t0 1\n");
  const TMeshObject& mesh = *form.MeshObjects()[0];
  EXPECT_EQ(mesh.Vertices()[0], V(1, 2, 3));
  EXPECT_EQ(mesh.Vertices()[1], V(1, 0, 0));
  EXPECT_EQ(mesh.TexCoords()[0], V(0.5f, 0.25f, 0));
  EXPECT_EQ(mesh.Normals()[0], V(0, 0, 1));
}

TEST(ObjFile, PolygonsStayPolygonsAndCollectAsFans) {
  TGLFreeForm form;
  Load(form, "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\nf 1 2 3 4 5\n");
  TOBJFGVertexNormalTexIndexList* group = Group(form, 0);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->PolygonVertexCounts(), std::vector<int>{5});
  EXPECT_EQ(group->TriangleCount(), 3);
  auto triangles = form.MeshObjects().CollectTriangles();
  const std::vector<float> xs = {0, 1, 2, 0, 2, 1, 0, 1, 0};
  ASSERT_EQ(triangles->Count(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ((*triangles)[i].x, xs[size_t(i)]) << i;
}

TEST(ObjFile, CornerReferencesAndComputedNormals) {
  TGLFreeForm form;
  Load(form, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 -1\nvn 0 0 1\n"
             "f -3/1 -2//2 -1/2/\n");
  TOBJFGVertexNormalTexIndexList* group = Group(form, 0);
  const std::vector<int> vertices(group->VertexIndices().List(), group->VertexIndices().List() + 3);
  const std::vector<int> texCoords(group->TexCoordIndices().List(), group->TexCoordIndices().List() + 3);
  EXPECT_EQ(vertices, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(texCoords, (std::vector<int>{0, -1, 1}));
  EXPECT_EQ(group->NormalIndices()[1], 1);
  // The two corners without normal got their own computed one each, after the file's two.
  EXPECT_EQ(group->NormalIndices()[0], 2);
  EXPECT_EQ(group->NormalIndices()[2], 3);
  EXPECT_EQ(form.MeshObjects()[0]->Normals()[3], V(0, 0, 1));
  TAffineVectorList texOut;
  form.MeshObjects().CollectTriangles(&texOut, nullptr);
  EXPECT_EQ(texOut.Count(), 3);  // a corner without texture coordinate still gives an entry
}

TEST(ObjFile, GroupsComeBackAsNewGroupsOnceTheyHaveFaces) {
  TGLFreeForm form;
  Load(form, "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf 1 2 3\ng b\nf 1 2 3\ng a\nf 1 2 3\n");
  ASSERT_EQ(form.MeshObjects()[0]->FaceGroups().Count(), 3);
  int named = 0;
  for (int i = 0; i < 3; ++i) named += Group(form, i)->Name() == "a";
  EXPECT_EQ(named, 2);
}

TEST(ObjFile, AMaterialAfterAGroupLineSplitsTheGroupOnlyWithALibrary) {
  const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nusemtl red\nf 1 2 3\n";
  TGLFreeForm plain;
  Load(plain, text);
  ASSERT_EQ(plain.MeshObjects()[0]->FaceGroups().Count(), 1);
  EXPECT_EQ(Group(plain, 0)->Name(), "a");
  EXPECT_EQ(Group(plain, 0)->MaterialName(), "");

  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  Load(form, text);
  ASSERT_EQ(form.MeshObjects()[0]->FaceGroups().Count(), 2);
  TOBJFGVertexNormalTexIndexList* withFaces = Group(form, 0)->TriangleCount() ? Group(form, 0) : Group(form, 1);
  EXPECT_EQ(withFaces->Name(), "a-red");
  EXPECT_EQ(withFaces->MaterialName(), "red");
  EXPECT_NE(library.Materials()->FindByName("red"), nullptr);
}

TEST(ObjFile, BadLinesNameTheirLine) {
  const struct {
    const char* text;
    const char* message;
    int line;
  } cases[] = {
      {"v 1 2 3\n  v 1\n", "Unsupported Command ''", 2},
      {"# x\nv 1 y 3\n", "'y' is not a valid floating-point constant.", 2},
      {"v 1 2 3\nq 1 1 1\n", "q-line without preceding t-line.", 2},
      {"\n\r\n\r\nbogus 1\n", "Unsupported Command 'BOGUS'", 4},  // LF, CR LF, CR LF: three lines
  };
  for (const auto& c : cases) {
    TGLFreeForm form;
    try {
      Load(form, c.text, "bad.obj");
      ADD_FAILURE() << c.text;
    } catch (const EGLOBJFileError& e) {
      EXPECT_EQ(e.LineNumber(), c.line) << c.text;
      EXPECT_EQ(std::string(e.what()), std::string(c.message) + " (file \"bad.obj\")");
    }
  }
  TGLFreeForm strip;
  EXPECT_THROW(Load(strip, "v 0 0 0\nv 1 0 0\nv 0 1 0\nt 1 2 3\nf 1 2 3\n"), EAssertionFailed);
}

TEST(ObjFile, ReferencesBeyondTheListsAreRefused) {
  for (const char* face : {"f 12 1 2\n", "f 0 1 2\n", "f 1/5 2 3\n", "f 1//9 2 3\n"}) {
    TGLFreeForm form;
    EXPECT_THROW(Load(form, std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\n") + face, "broken.obj"), EReadError) << face;
    EXPECT_EQ(form.MeshObjects().Count(), 0);
  }
}

// A game folder with a model in Models/, its MTL file and a texture, names in other letter cases.
class ObjGameFolder : public ::testing::Test {
protected:
  void SetUp() override {
    root = fs::path(::testing::TempDir()) / "obj_game";
    fs::remove_all(root);
    fs::create_directories(root / "Models" / "Tex");
    Write(root / "Models" / "Crate.MTL",
          "newmtl Wood\n\tKd 1, 0.5, 0.25\nKa 0.1 0.2 0.3\nd 0.5\nNs 300\nillum 2\nKs 1 1 1\nmap_Kd .\\tex\\wood.tga\n"
          "newmtl Stone\nNs 2.5\nmap_Kd ..\\..\\outside.tga\n");
    // A 1 x 1 true-colour TGA.
    Write(root / "Models" / "Tex" / "WOOD.TGA", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\x20\xff\0\0", 21));
    SetGameFolder(root.string());
  }
  void TearDown() override { SetGameFolder("."); }
  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  fs::path root;
};

TEST_F(ObjGameFolder, MaterialsComeFromTheMtlFileBesideTheModel) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  Load(form, "mtllib crate.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Wood\nf 1 2 3\n", "Models\\Crate.obj");
  TGLLibMaterial* wood = library.Materials()->FindByName("Wood");
  ASSERT_NE(wood, nullptr);
  TGLFaceProperties& front = *wood->Material()->FrontProperties();
  EXPECT_EQ(front.Diffuse()->Color(), (TVector4f{1, 0.5f, 0.25f, 0.5f}));
  EXPECT_EQ(front.Ambient()->Color(), (TVector4f{0.1f, 0.2f, 0.3f, 0}));
  EXPECT_EQ(front.Specular()->Color(), (TVector4f{1, 1, 1, 0}));
  EXPECT_EQ(front.Shininess(), 300 % 256);
  EXPECT_EQ(wood->Material()->BlendingMode(), bmTransparency);
  EXPECT_FALSE(wood->Material()->Texture()->Disabled());
  EXPECT_EQ(wood->Material()->Texture()->Image()->ImageWidth(), 1);
}

TEST_F(ObjGameFolder, ATextureOutsideTheGameFolderIsRefusedEvenWhenMissingOnesAreIgnored) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  form.SetIgnoreMissingTextures(true);
  EXPECT_THROW(Load(form, "mtllib Crate.mtl\nusemtl Stone\n", "Models/Crate.obj"), EInvalidContentPath);
  EXPECT_EQ(library.Materials()->FindByName("Stone")->Material()->FrontProperties()->Shininess(), 1);
}

}  // namespace
}  // namespace kv

// ASE scene files: geometric objects with shared or per-face vertices, normals and texture
// channels, materials into the libraries, and refused files.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/material/lib_material.h"
#include "core/material/material.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "mesh/base_mesh.h"
#include "mesh/face_group.h"
#include "mesh/formats/ase_file.h"
#include "platform/streams.h"
#include "support/expect_refused.h"
#include "support/load_model_bytes.h"

namespace kv {
namespace {

using test::ExpectRefused;
using test::Replaced;

// The name goes along with the bytes; the refusal tests pass their own and then look for it in the
// error.
void LoadAse(TGLBaseMesh& mesh, const std::string& text, const std::string& name = "scene.ase") {
  test::LoadModelBytes(mesh, text, name);
}

// Object and group must exist and the group must be a vertex index list, as the cast result is
// dereferenced at once.
TFGVertexIndexList& GroupAse(TGLBaseMesh& mesh, int object, int group) {
  return *dynamic_cast<TFGVertexIndexList*>(mesh.MeshObjects()[object]->FaceGroups().FaceGroupAt(group));
}

// Two triangles over four vertices, as a mesh block's vertex and face lists.
const std::string kQuadLists =
    "\t\t*MESH_NUMVERTEX 4\n"
    "\t\t*MESH_VERTEX_LIST {\n"
    "\t\t\t*MESH_VERTEX    0\t0.0000\t0.0000\t0.0000\n"
    "\t\t\t*MESH_VERTEX    1\t2,0000\t0.0000\t0.0000\n"
    "\t\t\t*MESH_VERTEX    2\t2.0000\t1.0000\t0.0000\n"
    "\t\t\t*MESH_VERTEX    3\t0.0000\t1.0000\t0.0000\n"
    "\t\t}\n"
    "\t\t*MESH_FACE_LIST {\n"
    "\t\t\t*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n"
    "\t\t\t*MESH_FACE    1:    A:    0 B:    2 C:    3 AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING  \t*MESH_MTLID 0\n"
    "\t\t}\n";

// Texture vertices are numbered apart from the mesh's: three serve the four vertices here. Face 1
// takes them in the order 0, 2, 1, so a mix-up of its corners shows. The nested channel has a
// single texture vertex, which every corner uses.
const std::string kTextured =
    "\t\t*MESH_NUMTVERTEX 3\n"
    "\t\t*MESH_TVERTLIST {\n"
    "\t\t\t*MESH_TVERT 0\t0.0000\t0.0000\t0.0000\n"
    "\t\t\t*MESH_TVERT 1\t1.0000\t0.0000\t0.0000\n"
    "\t\t\t*MESH_TVERT 2\t1.0000\t0.5000\t0.0000\n"
    "\t\t}\n"
    "\t\t*MESH_TFACELIST {\n"
    "\t\t\t*MESH_TFACE 0\t0\t1\t2\n"
    "\t\t\t*MESH_TFACE 1\t0\t2\t1\n"
    "\t\t}\n"
    "\t\t*MESH_MAPPINGCHANNEL 2 {\n"
    "\t\t\t*MESH_TVERTLIST {\n"
    "\t\t\t\t*MESH_TVERT 0\t0.2500\t0.7500\t0.0000\n"
    "\t\t\t}\n"
    "\t\t\t*MESH_TFACELIST {\n"
    "\t\t\t\t*MESH_TFACE 0\t0\t0\t0\n"
    "\t\t\t\t*MESH_TFACE 1\t0\t0\t0\n"
    "\t\t\t}\n"
    "\t\t}\n";

// Face 0 has a different normal at each corner, so the order in which they are read can be
// checked. The numbers after *MESH_VERTEXNORMAL must repeat the corners of the face (0, 1, 2 and
// 0, 2, 3); a different one is refused.
const std::string kNormals =
    "\t\t*MESH_NORMALS {\n"
    "\t\t\t*MESH_FACENORMAL 0\t0.0\t0.0\t1.0\n"
    "\t\t\t\t*MESH_VERTEXNORMAL 0\t0.0\t0.0\t1.0\n"
    "\t\t\t\t*MESH_VERTEXNORMAL 1\t0.0\t1.0\t0.0\n"
    "\t\t\t\t*MESH_VERTEXNORMAL 2\t1.0\t0.0\t0.0\n"
    "\t\t\t*MESH_FACENORMAL 1\t0.0\t0.0\t1.0\n"
    "\t\t\t\t*MESH_VERTEXNORMAL 0\t0.0\t0.0\t1.0\n"
    "\t\t\t\t*MESH_VERTEXNORMAL 2\t0.0\t0.0\t1.0\n"
    "\t\t\t\t*MESH_VERTEXNORMAL 3\t0.0\t0.0\t1.0\n"
    "\t\t}\n";

// The mesh text goes inside the *MESH block, the tail after it at object level, where
// *MATERIAL_REF belongs. The node block has its own name "x" and a position of 5, and neither may
// reach the object: the tests expect the outer name and the vertices as listed. Eight lines come
// before the mesh text, and the line numbers in the refusal test depend on that.
std::string ObjectAse(const std::string& name, const std::string& mesh, const std::string& tail = "") {
  return "*GEOMOBJECT {\n\t*NODE_NAME \"" + name +
         "\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"x\"\n\t\t*TM_POS 5.0 5.0 5.0\n\t}\n\t*MESH {\n\t\t*TIMEVALUE 0\n" + mesh +
         "\t}\n\t*PROP_CASTSHADOW 1\n" + tail + "}\n";
}

// The shine is written with a decimal comma. The sub-material's name and bitmap lie inside
// material 0 and must not replace what that material says of itself.
const std::string kMaterials =
    "*MATERIAL_LIST {\n"
    "\t*MATERIAL_COUNT 1\n"
    "\t*MATERIAL 0 {\n"
    "\t\t*MATERIAL_NAME \"Wood\"\n"
    "\t\t*MATERIAL_CLASS \"Standard\"\n"
    "\t\t*MATERIAL_AMBIENT 0.1000\t0.2000\t0.3000\n"
    "\t\t*MATERIAL_DIFFUSE 0.5000\t0.5000\t0.5000\n"
    "\t\t*MATERIAL_SPECULAR 1.0000\t1.0000\t1.0000\n"
    "\t\t*MATERIAL_SHINE 0,2500\n"
    "\t\t*MATERIAL_SHINESTRENGTH 0.5000\n"
    "\t\t*SUBMATERIAL 0 {\n\t\t\t*MATERIAL_NAME \"Inner\"\n\t\t\t*MAP_DIFFUSE {\n\t\t\t\t*BITMAP \"inner.png\"\n\t\t\t}\n\t\t}\n"
    "\t}\n"
    "}\n";

// With neither texture nor normal lists the four vertices stay shared, and the single group
// indexes them with the corners just as the faces give them.
TEST(AseFile, AnObjectWithOnlyListsSharesItsVerticesAndAveragesNormals) {
  TGLFreeForm form;
  LoadAse(form, "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"made by hand\"\n" + ObjectAse("Plate", kQuadLists));
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  const TMeshObject& mesh = *form.MeshObjects()[0];
  EXPECT_EQ(mesh.Name(), "Plate");
  ASSERT_EQ(mesh.Vertices().Count(), 4);
  EXPECT_EQ(mesh.Vertices()[1], (TAffineVector3f{2, 0, 0}));  // "2,0000": either decimal separator
  ASSERT_EQ(mesh.FaceGroups().Count(), 1);
  EXPECT_EQ(GroupAse(form, 0, 0).MaterialName(), "");
  const std::vector<int> corners{0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GroupAse(form, 0, 0).VertexIndices()[i], corners[size_t(i)]);
  // One normal for each shared vertex. Both faces lie in the plane z = 0 and wind the same way, so
  // any average of their normals is (0, 0, 1), also at vertex 3, which only the second face uses.
  ASSERT_EQ(mesh.Normals().Count(), 4);
  EXPECT_EQ(mesh.Normals()[3], (TAffineVector3f{0, 0, 1}));
}

TEST(AseFile, ListLinesReadAlikeHoweverTheirNumbersAreWritten) {
  // Plain lines, and lines with an index written as a decimal, exponents, blanks in runs and
  // words after the numbers.
  std::string other = Replaced(kQuadLists, "VERTEX    1\t2,0000\t0.0000\t0.0000", "VERTEX 1.0  2e0 \t0 -0.0 extra");
  other = Replaced(other, "VERTEX    3\t0.0000\t1.0000\t0.0000", "VERTEX 3\t0\t100E-2\t0.0000\t");
  for (const std::string& lists : {kQuadLists, other}) {
    TGLFreeForm form;
    LoadAse(form, ObjectAse("Plate", lists));
    const TAffineVectorList& vertices = form.MeshObjects()[0]->Vertices();
    ASSERT_EQ(vertices.Count(), 4);
    const std::vector<TAffineVector3f> expected{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    // The second form gives vertex 1 a z of -0.0, which equals 0 as a float, and writes vertex 3's
    // y as 100E-2, which is 1; so one expected list serves both.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vertices[i], expected[size_t(i)]) << i;
  }
}

TEST(AseFile, NumbersReadTheSameNearTheTextsEndAndAwayFromIt) {
  // Vertex numbers are read in place with some bytes either side; near the text's end they take
  // another path. Each form must give the float nearest it on both.
  const char* const numbers[] = {"0.1",       "-0.0000",        "123456.78",           "16777217",
                                 "0.3333333", "12345678.5",     "0.000000059604645",   "1.00000005960464477539",
                                 "7.0e-3",    "-99999999.125"};
  // Placed after the mesh block, this puts about a hundred more bytes between the vertex line and
  // the end of the text. Without it only a few short closing lines follow.
  const std::string tail = "\t*PROP_RECVSHADOW 0\n\t*PROP_MOTIONBLUR 0\n\t*WIREFRAME_COLOR 0.5000\t0.5000\t0.5000\n";
  for (const char* number : numbers) {
    const std::string line = std::string("\t\t\t*MESH_VERTEX    0\t") + number + "\t" + number + "\t" + number + "\n";
    // The nearest float to the decimal text. For example 16777217 is 2^24 + 1, half-way between
    // two floats, and goes to the even one, 16777216.
    const float expected = std::strtof(number, nullptr);
    for (const std::string& after : {std::string(), tail}) {
      TGLFreeForm form;
      LoadAse(form, ObjectAse("N", "\t\t*MESH_VERTEX_LIST {\n" + line + "\t\t}\n", after));
      ASSERT_EQ(form.MeshObjects()[0]->Vertices().Count(), 1) << number;
      const TAffineVector3f v = form.MeshObjects()[0]->Vertices()[0];
      // Compared as bits because -0.0000 must keep its sign, and == would take 0 and -0 for the
      // same.
      for (float read : {v.x, v.y, v.z})
        EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(expected)) << number << (after.empty() ? " at the end" : "");
    }
  }
}

TEST(AseFile, NormalsAndChannelsGiveEveryFaceItsOwnCornersAndMaterialGroups) {
  TGLMaterialLibrary library, lightmaps;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  form.SetLightmapLibrary(&lightmaps);
  form.SetIgnoreMissingTextures(true);
  const std::string ref = "\t*MATERIAL_REF 0\n";
  LoadAse(form, kMaterials + ObjectAse("A", kQuadLists + kTextured + kNormals, ref) + ObjectAse("B", kQuadLists + kTextured, ref));
  ASSERT_EQ(form.MeshObjects().Count(), 2);
  const TMeshObject& a = *form.MeshObjects()[0];
  // Two faces of three corners give six vertices, none shared. Corner c of face f is at 3f + c, so
  // index 5 is the last corner of face 1, which is listed vertex 3 at (0, 1, 0).
  ASSERT_EQ(a.Vertices().Count(), 6);
  EXPECT_EQ(a.Vertices()[5], (TAffineVector3f{0, 1, 0}));
  EXPECT_EQ(a.Normals()[1], (TAffineVector3f{0, 1, 0}));  // as written, corner by corner
  // Corners 4 and 5 belong to face 1, whose texture face is 0, 2, 1: texture vertex 2 is (1, 0.5)
  // and texture vertex 1 is (1, 0).
  EXPECT_EQ(a.TexCoords()[4], (TAffineVector3f{1, 0.5f, 0}));
  EXPECT_EQ(a.TexCoords()[5], (TAffineVector3f{1, 0, 0}));
  // The lightmap coordinates come from mapping channel 2, whose only texture vertex is (0.25,
  // 0.75).
  ASSERT_EQ(a.LightmapTexCoords().Count(), 6);
  EXPECT_EQ(a.LightmapTexCoords()[2], (TTexPoint{0.25f, 0.75f}));
  ASSERT_EQ(a.FaceGroups().Count(), 1);
  EXPECT_EQ(GroupAse(form, 0, 0).MaterialName(), "Wood00");
  EXPECT_EQ(GroupAse(form, 0, 0).LightmapIndex(), -1);  // no ambient map
  // Without a normals block each face is flat.
  const TMeshObject& b = *form.MeshObjects()[1];
  EXPECT_EQ(b.Normals()[4], (TAffineVector3f{0, 0, 1}));
  EXPECT_EQ(GroupAse(form, 1, 0).MaterialName(), "Wood00");
  // Both objects refer to material 0, yet the library holds it once and their groups share its
  // name.
  ASSERT_EQ(library.Materials()->Count(), 1);
  const TGLFaceProperties& front = *library.Materials()->MaterialAt(0)->Material()->FrontProperties();
  EXPECT_EQ(front.Ambient()->Color(), (TVector4f{0.1f, 0.2f, 0.3f, 1}));
  // The file's specular of 1, with shine 0.25 and strength 0.5, ends as 0.75 in all four
  // components, alpha included.
  EXPECT_EQ(front.Specular()->Color(), (TVector4f{0.75f, 0.75f, 0.75f, 0.75f}));
  EXPECT_EQ(front.Shininess(), 64);
  EXPECT_TRUE(library.Materials()->MaterialAt(0)->Material()->Texture()->Disabled());
}

// Two faces with the same material number go into one group of six corners. With no library set,
// the group's material name stays empty although the object refers to a material.
TEST(AseFile, FacesOfAMaterialShareOneGroupWithoutAMaterialLibrary) {
  TGLFreeForm form;
  LoadAse(form, kMaterials + ObjectAse("A", kQuadLists + kNormals, "\t*MATERIAL_REF 0\n"));
  ASSERT_EQ(form.MeshObjects()[0]->FaceGroups().Count(), 1);
  EXPECT_EQ(GroupAse(form, 0, 0).VertexIndices().Count(), 6);
  EXPECT_EQ(GroupAse(form, 0, 0).MaterialName(), "");
}

TEST(AseFile, ATextureChoiceOfASubMaterialNeedsItsImage) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  // The choice is set outside any form and outlasts the load, so it is put back to -1 below;
  // otherwise later tests that load kMaterials would ask for inner.png too.
  SetASETextureMapChoice(asemkDiffuse, 0);
  const std::string scene = kMaterials + ObjectAse("A", kQuadLists + kTextured, "\t*MATERIAL_REF 0\n");
  ExpectRefused([&] { LoadAse(form, scene, "textured.ase"); }, "missing image", "inner.png", "textured.ase");
  SetASETextureMapChoice(asemkDiffuse, -1);
}

TEST(AseFile, BrokenFilesAreRefusedNamingTheFileAndLine) {
  const std::string good = ObjectAse("A", kQuadLists + kTextured + kNormals);
  const struct {
    const char* what;
    std::string text, message;
  } cases[] = {
      {"unsorted vertices", Replaced(good, "VERTEX    1", "VERTEX    2"), "line 12: unexpeted unsorted vertices"},
      {"vertex index beyond an integer", Replaced(good, "VERTEX    1", "VERTEX    3333333333"),
       "line 12: number 3333333333 out of range"},
      {"unsorted faces", Replaced(good, "FACE    1:", "FACE    0:"), "line 18: unexpexted unsorted faces"},
      {"unsorted texture vertices", Replaced(good, "TVERT 1", "TVERT 0"), "unexpected unsorted texture coordinates"},
      {"corner not an integer", Replaced(good, "B:    1", "B:    x"), "'x' is not a valid integer value"},
      {"corner beyond the vertices", Replaced(ObjectAse("A", kQuadLists), "C:    3", "C:    4"), "line 18: vertex 4 is beyond the 4 vertices"},
      {"texture vertex beyond its channel", Replaced(good, "TFACE 1\t0\t2\t1", "TFACE 1\t0\t2\t9"),
       "texture vertex 9 is beyond the 3 of channel 0"},
      {"texture face beyond the faces", Replaced(good, "TFACE 1\t", "TFACE 5\t"), "face 5 is beyond the 2 faces"},
      {"a face in fewer channels", Replaced(good, "\t\t\t\t*MESH_TFACE 1\t0\t0\t0\n", ""), "Assertion failure"},
      {"vertex normal of another vertex", Replaced(good, "VERTEXNORMAL 3", "VERTEXNORMAL 1"), "Assertion failure"},
      {"number out of range", Replaced(good, "2.0000\t1.0000", "2.0000\t1e999"), "line 13: number 1e999 out of range"},
      {"unknown material", ObjectAse("A", kQuadLists + kNormals, "\t*MATERIAL_REF 3\n"), "material 3 is beyond the 0"},
      {"unclosed block", good.substr(0, good.size() - 2), "line 1: the block opened here does not end"},
      {"thirteen channels", [&] {
         // Each *MESH_TVERTLIST counts as a channel even when empty, so no texture vertices or
         // faces are needed to go past the maximum.
         std::string many;
         for (int i = 0; i < 13; ++i) many += "\t\t*MESH_TVERTLIST {\n\t\t}\n";
         return ObjectAse("A", kQuadLists + many);
       }(), "texture channels count maximum reached"},
  };
  for (const auto& c : cases) {
    TGLFreeForm form;
    ExpectRefused([&] { LoadAse(form, c.text, "broken.ase"); }, c.what, c.message, "broken.ase");
  }
}

TEST(AseFile, SkippedBlocksAndEveryLineEndKeepTheLineCount) {
  // Blocks the reader passes over: nested, with a brace pair on one line and braces amid a line;
  // the lines after them must still be read, and counted, whatever the line ends.
  const std::string skipped =
      "*SCENE {\n\t*SCENE_FILENAME \"a.max\"\n\t*X { }\n\t*Y {\n\t\t*Z 1\n\t\t*W {\n\t\t}\n\t}\n}\n";
  const std::string animated = "\t*TM_ANIMATION {\n\t\t*CONTROL_POS_SAMPLE 0\t1.0\t2.0\t3.0\n\t}\n";
  const std::string good = "*3DSMAX_ASCIIEXPORT\t200\n" + skipped + ObjectAse("A", kQuadLists, animated);
  const std::string broken = Replaced(good, "VERTEX    1", "VERTEX    2");
  // Counted in the text with plain line feeds: the header, nine skipped lines and eleven lines of
  // the object come first, which makes it 22. The same number is expected for all three line ends,
  // so a carriage return with a line feed must count as one line.
  const size_t brokenLine = size_t(std::count(broken.begin(), broken.begin() + long(broken.find("VERTEX    2")), '\n')) + 1;
  for (const char* end : {"\n", "\r\n", "\r"}) {
    auto withEnds = [&](std::string text) {
      // The search goes on behind the inserted line end. The "\r\n" form holds a line feed itself,
      // and starting again at the same place would find it for ever.
      for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + std::strlen(end)))
        text.replace(at, 1, end);
      return text;
    };
    TGLFreeForm form;
    LoadAse(form, withEnds(good));
    ASSERT_EQ(form.MeshObjects().Count(), 1) << int(end[0]);
    EXPECT_EQ(form.MeshObjects()[0]->Name(), "A");
    EXPECT_EQ(form.MeshObjects()[0]->TriangleCount(), 2);
    TGLFreeForm refused;
    ExpectRefused([&] { LoadAse(refused, withEnds(broken), "broken.ase"); }, "unsorted vertices after skipped blocks",
                  "line " + std::to_string(brokenLine) + ": unexpeted unsorted vertices", "broken.ase");
  }
}

TEST(AseFile, BlocksNestedBeyondTheLimitAreRefused) {
  std::string text;
  // None of the 300 blocks is closed, so the depth limit has to stop the reader before it can
  // complain of a missing end.
  for (int i = 0; i < 300; ++i) text += "*SCENE {\n";
  TGLFreeForm form;
  ExpectRefused([&] { LoadAse(form, text, "deep.ase"); }, "deep nesting", "blocks nested deeper than 256", "deep.ase");
}

TEST(AseFile, ALineTakesTheLatestKeywordItHoldsAnywhere) {
  // A comment line stays a comment only while no later keyword lies anywhere in it, inside words too.
  const std::pair<const char*, const char*> cases[] = {
      {"made by hand", "made by hand"},  {"a mesh in lower case", "a mesh in lower case"},
      {"MESS and MAP", "MESS and MAP"},  {"a MESH inside", ""},
      {"XMESHY", ""},                     {"MATMESH", ""},  // a keyword begun inside the start of another
  };
  for (auto [comment, kept] : cases) {
    TGLFreeForm form;
    // The comment is kept by the file object and not by the form, so the reader is run directly
    // here.
    TGLASEVectorFile file(&form);
    TStringStream stream(std::string("*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"") + comment + "\"\n");
    file.LoadDataFromStream(stream);
    EXPECT_EQ(file.Comment(), kept) << comment;
  }
}

TEST(AseFile, Utf16TextReadsAsItsSingleByteForm) {
  const std::string text = ObjectAse("Wide", kQuadLists);
  // The byte order mark for little-endian UTF-16. Each character then becomes its own byte and a
  // zero byte, which is right only because the text is plain ASCII.
  std::string wide = "\xFF\xFE";
  for (char c : text) wide += c, wide += '\0';
  TGLFreeForm form;
  LoadAse(form, wide);
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  EXPECT_EQ(form.MeshObjects()[0]->Name(), "Wide");
  EXPECT_EQ(form.MeshObjects()[0]->TriangleCount(), 2);
}

}  // namespace
}  // namespace kv

// STL files: facet order and normals in both forms, telling the forms apart, several solids, bad
// and truncated files, and the binary writer's round trips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mesh/base_mesh.h"
#include "mesh/formats/face_normal.h"
#include "mesh/formats/model_text.h"
#include "platform/streams.h"
#include "support/model_bytes.h"

namespace kv {
namespace {

using test::LoadModelBytes;
using test::TBytes;

using VStl = TAffineVector3f;

// A binary STL file of the given facets (normal, a, b, c each), with `header` at its start.
std::string BinarySTL(const std::vector<std::array<VStl, 4>>& facets, const std::string& header = "binary") {
  TBytes b;
  std::string head = header;
  head.resize(80, '\0');
  b.Text(head).I32(int32_t(facets.size()));
  for (const auto& facet : facets) {
    for (const VStl& v : facet) b.F32(v.x).F32(v.y).F32(v.z);
    b.Zeros(2);
  }
  return b.data;
}

const VStl A{0, 0, 0}, B{1, 0, 0}, C{0, 1, 0};  // counter-clockwise seen from +z

std::vector<VStl> Vertices(const TMeshObject& object) {
  return {object.Vertices().List(), object.Vertices().List() + object.Vertices().Count()};
}
std::vector<VStl> Normals(const TMeshObject& object) {
  return {object.Normals().List(), object.Normals().List() + object.Normals().Count()};
}

TEST(StlFile, FacetsKeepTheirOrderUnlessTheStoredNormalOpposesIt) {
  TGLFreeForm form;
  // Agreeing normal; opposing normal; zero normal (the corners' own is used); no area.
  LoadModelBytes(form, BinarySTL({{VStl{0, 0, 2}, A, B, C}, {VStl{0, 0, -1}, A, B, C}, {VStl{}, A, B, C}, {VStl{}, A, A, B}}),
                 "facets.stl");
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  const TMeshObject& object = *form.MeshObjects()[0];
  EXPECT_EQ(object.Mode(), moTriangles);
  EXPECT_EQ(object.Name(), "");
  EXPECT_EQ(Vertices(object), (std::vector<VStl>{A, B, C, C, B, A, A, B, C, A, A, B}));
  EXPECT_EQ(Normals(object), (std::vector<VStl>{VStl{0, 0, 2}, VStl{0, 0, 2}, VStl{0, 0, 2}, VStl{0, 0, -1}, VStl{0, 0, -1},
                                             VStl{0, 0, -1}, VStl{0, 0, 1}, VStl{0, 0, 1}, VStl{0, 0, 1}, VStl{}, VStl{}, VStl{}}));
}

// The index of the first item of `list` whose bytes differ from `expected`'s; -1 when none does.
int FirstDifference(const TAffineVectorList& list, const std::vector<VStl>& expected) {
  if (size_t(list.Count()) != expected.size()) return 0;
  for (size_t i = 0; i < expected.size(); ++i)
    if (std::memcmp(&list.List()[i], &expected[i], sizeof(VStl)) != 0) return int(i);
  return -1;
}

TEST(StlFile, FacetsOfEveryKindAcrossReadingBlocksFollowTheRuleBitForBit) {
  // Enough facets for three blocks of reading; normals agreeing, opposing, zero of either sign,
  // NaN and random; some facets without area. The last facet is read apart from the others.
  std::mt19937 random(17);
  std::uniform_real_distribution<float> coordinate(-100, 100);
  auto point = [&] { return VStl{coordinate(random), coordinate(random), coordinate(random)}; };
  std::vector<std::array<VStl, 4>> facets;
  for (int i = 0; i < 9000; ++i) {
    const VStl a = point(), b = i % 7 == 0 ? a : point(), c = point();
    const VStl cross = VectorCrossProductAffine(VectorSubtractAffine(b, a), VectorSubtractAffine(c, a));
    const VStl normals[] = {cross, VectorOppositeAffine(cross), VStl{}, VStl{-0.0f, 0, -0.0f},
                         VStl{std::numeric_limits<float>::quiet_NaN(), 0, 1}, point()};
    facets.push_back({normals[random() % std::size(normals)], a, b, c});
  }
  TGLFreeForm form;
  LoadModelBytes(form, BinarySTL(facets), "many.stl");
  // The rule, one facet at a time.
  std::vector<VStl> vertices, normals;
  for (const auto& [stored, a, b, c] : facets) {
    const VStl cross = VectorCrossProductAffine(VectorSubtractAffine(b, a), VectorSubtractAffine(c, a));
    const bool reversed = VectorDotProductAffine(cross, stored) < 0;
    vertices.insert(vertices.end(), {reversed ? c : a, b, reversed ? a : c});
    const VStl normal = stored.x == 0 && stored.y == 0 && stored.z == 0 ? FaceNormalOrZero(a, b, c) : stored;
    normals.insert(normals.end(), {normal, normal, normal});
  }
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  EXPECT_EQ(FirstDifference(form.MeshObjects()[0]->Vertices(), vertices), -1);
  EXPECT_EQ(FirstDifference(form.MeshObjects()[0]->Normals(), normals), -1);
}

TEST(StlFile, TextInAnyCaseWithSeveralSolidsKeepsEveryFacet) {
  const std::string text =
      "solid first\r\n"
      "  facet normal 0 0 1\r\n    outer loop\r\n      vertex 0 0 0\r\n      vertex 1 0 0\r\n"
      "      vertex 0 1 0\r\n    endloop\r\n  endfacet\r\n"
      "\r\n"  // a blank line between facets is passed over
      "  FACET NORMAL 0 0 -1\r\n    OUTER LOOP\r\n      VERTEX 0 0 0\r\n      VERTEX 1 0 0\r\n"
      "      VERTEX 0 1 0\r\n    ENDLOOP\r\n  ENDFACET\r\n"
      "endsolid first\r\n"
      "solid second\n"
      "facet normal 0 0 1\nouter loop\nvertex 2.5 0 1e1\nvertex \"3,5\" 0 1\nVertex 2 1 1\nendloop\nendfacet\n"
      "endsolid second\n";
  TGLFreeForm form;
  LoadModelBytes(form, text, "solids.stl");
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  const TMeshObject& object = *form.MeshObjects()[0];
  EXPECT_EQ(Vertices(object), (std::vector<VStl>{A, B, C, C, B, A, VStl{2.5f, 0, 10}, VStl{3.5f, 0, 1}, VStl{2, 1, 1}}));
  EXPECT_EQ(object.Normals()[3], (VStl{0, 0, -1}));
  EXPECT_EQ(object.Normals()[8], (VStl{0, 0, 1}));
}

std::string OneFacetText(const std::string& firstLine) {
  return firstLine +
         "\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid\n";
}

TEST(StlFile, TheFormFollowsTheHeaderTheStartAndTheSize) {
  struct Case {
    const char* what;
    std::string bytes;
    int triangles;
  };
  std::string controlHeader = "COLOR=";
  controlHeader += std::string("\x01\x02\x03\x04", 4);
  const Case cases[] = {
      {"text with a first line of 80 characters or more", OneFacetText("solid " + std::string(100, 'x')), 1},
      {"binary whose header holds control characters", BinarySTL({{VStl{}, A, B, C}, {VStl{}, A, C, B}}, controlHeader), 2},
      {"binary whose header begins with solid", BinarySTL({{VStl{}, A, B, C}}, "solid but binary"), 1},
      {"text shorter than the binary header", "solid\nendsolid\n", 0},
  };
  for (const Case& c : cases) {
    TGLFreeForm form;
    LoadModelBytes(form, c.bytes, "form.stl");
    EXPECT_EQ(form.MeshObjects().TriangleCount(), c.triangles) << c.what;
  }
}

TEST(StlFile, BadAndTruncatedFilesFailNamingTheFileAndTheFault) {
  const std::string good = OneFacetText("solid s");
  auto replace = [&](const std::string& from, const std::string& to) { return test::Replaced(good, from, to); };
  const std::string binary = BinarySTL({{VStl{}, A, B, C}, {VStl{}, A, B, C}});
  const std::pair<std::string, std::string> cases[] = {
      {replace("facet normal 0 0 1", "facet normal 0 0"), "line 2: Invalid Normal"},
      {replace("vertex 1 0 0", "vertex 1 0 0 0"), "line 5: Invalid Vertex"},
      {replace("vertex 1 0 0", "vortex 1 0 0"), "line 5: Invalid Vertex"},
      {replace("endloop", "end loop"), "line 7: End of Loop Not Found"},
      {replace("endfacet", "end"), "line 8: End of Facet Not found"},
      {replace("outer loop", "inner loop"), "line 3: \"outer loop\" expected"},
      {replace("endsolid\n", ""), "ends before \"endsolid\""},
      {replace("facet normal", "normal facet"), "line 2: \"facet normal\" or \"endsolid\" expected"},
      {"not solid\n\x01", "the file has 11 bytes, fewer than the 84 of a binary header"},
      {binary.substr(0, binary.size() - 1), "2 facets need 100 bytes after the header, the file has 99"},
      {"", "the file has 0 bytes"},
  };
  test::ExpectLoadFailures(cases, "bad.stl");
}

// The usual lines (short plain decimals ending the line) are read in place, others through the
// general split: both give every number as the general conversion gives it, in the middle of a
// long text as at its ends, and the same errors.
TEST(StlFile, NumbersOfEveryFormReadAsTheGeneralConversionReadsThem) {
  const char* const numbers[] = {"0.907128", "-0.863498", "12345.678", "-0.0", "1.23456789", "1e1", "-2.5E-3",
                                 "2", "-7", ".5", "5.", "0.1000000000000000055511151231257827", "x"};
  const char* const separators[] = {" ", "   ", "\t"};
  std::string text = "solid s\n";
  std::vector<VStl> expected;
  auto filler = [&] {
    text += "facet normal 0.0 0.0 1.0\nouter loop\nvertex 0.0 0.0 0.0\nvertex 1.0 0.0 0.0\nvertex 0.0 1.0 0.0\n"
            "endloop\nendfacet\n";
    expected.insert(expected.end(), {A, B, C});
  };
  filler();
  for (size_t i = 0; i < std::size(numbers); ++i)
    for (const char* gap : separators) {
      const std::string n = numbers[i], other = numbers[(i + 5) % std::size(numbers)];
      const VStl value{FieldFloat(n), FieldFloat(other), FieldFloat(n)};
      text += std::string("facet normal 0.0 0.0 0.0\nouter loop\n") + "  vertex" + gap + n + gap + other + gap + n +
              (i % 2 ? "  \n" : "\n") + "vertex 1.0 0.0 0.0\nvertex 0.0 1.0 0.0\nendloop\nendfacet\n";
      expected.insert(expected.end(), {value, B, C});
      filler();
    }
  TGLFreeForm form;
  LoadModelBytes(form, text + "endsolid\n", "forms.stl");
  const std::vector<VStl> read = Vertices(*form.MeshObjects()[0]);
  ASSERT_EQ(read.size(), expected.size());
  // Bit for bit, so that a lost minus of -0.0 shows (a zero normal keeps the file's order).
  for (size_t k = 0; k < read.size(); ++k) EXPECT_EQ(std::memcmp(&read[k], &expected[k], sizeof(VStl)), 0) << "corner " << k;

  // Lines of the usual look that break a rule fail as before, far from either end of the text.
  std::string body;
  for (int i = 0; i < 10; ++i) body += "facet normal 0.0 0.0 1.0\nouter loop\nvertex 0.0 0.0 0.0\nvertex 1.0 0.0 0.0\n"
                                      "vertex 0.0 1.0 0.0\nendloop\nendfacet\n";
  const std::string good = "solid s\n" + body +
                           "facet normal 0.5 0.5 0.5\nouter loop\nvertex 0.25 0.0 0.0\nvertex 1.0 0.0 0.0\n"
                           "vertex 0.0 1.0 0.0\nendloop\nendfacet\n" + body + "endsolid\n";
  auto replace = [&](const std::string& from, const std::string& to) { return test::Replaced(good, from, to); };
  const std::pair<std::string, std::string> cases[] = {
      {replace("facet normal 0.5 0.5 0.5", "facet normal 0.5 0.5"), "line 72: Invalid Normal"},
      {replace("facet normal 0.5 0.5 0.5", "facet normal 0.5 0.5 0.5 0.5"), "line 72: Invalid Normal"},
      {replace("facet normal 0.5 0.5 0.5", "facet normal0.5 0.5 0.5"), "line 72: \"facet normal\" or \"endsolid\" expected"},
      {replace("vertex 0.25 0.0 0.0", "vertex0.25 0.0 0.0"), "line 74: Invalid Vertex"},
      {replace("vertex 0.25 0.0 0.0", "vertex 0.25 0.0"), "line 74: Invalid Vertex"},
      {replace("vertex 0.25 0.0 0.0", "vertex 0.25 0.0 0.0 0.0"), "line 74: Invalid Vertex"},
      {replace("vertex 0.25 0.0 0.0", "vertexes 0.25 0.0 0.0"), "line 74: Invalid Vertex"},
  };
  test::ExpectLoadFailures(cases, "bad.stl");

  // Blanks to the end of a file after a number, with no line break: the line is not read in place
  // (whose scan of blanks would run to whatever follows the bytes) and is refused as before.
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_blanks.stl";
  TMemoryStream(good.substr(0, good.find("vertex 0.25")) + "vertex 0.25 " + std::string(100, ' ')).SaveToFile(path);
  test::ExpectRefused([&] { TGLFreeForm().LoadModelFile(path); }, "blanks to the end", "line 74: Invalid Vertex", path);
  unlink(path.c_str());
}

// Read from disk, the form and the facets the size allows follow the file's size as opened.
TEST(StlFile, FilesOnDiskAreSizedAsTheBytesAre) {
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_sized.stl";
  const std::string two = BinarySTL({{VStl{}, A, B, C}, {VStl{}, A, C, B}});
  TMemoryStream(two).SaveToFile(path);
  TGLFreeForm form;
  form.LoadModelFile(path);
  EXPECT_EQ(form.MeshObjects().TriangleCount(), 2);
  TMemoryStream(two.substr(0, two.size() - 1)).SaveToFile(path);
  test::ExpectRefused([&] { TGLFreeForm().LoadModelFile(path); }, "truncated",
                      "2 facets need 100 bytes after the header, the file has 99", path);
  unlink(path.c_str());
}

// A mesh of two objects in face-group and strip modes, with a triangle without area.
void BuildMesh(TGLFreeForm& form) {
  auto* fan = new TMeshObject(&form.MeshObjects());
  fan->SetMode(moFaceGroups);
  for (const VStl& v : {VStl{0.1f, 0.2f, 0.3f}, VStl{1.7f, 0, -2}, VStl{1.5f, 1.25f, 3}, VStl{0, 1e-3f, 7}}) fan->Vertices().AppendVector(v);
  auto* group = new TFGVertexIndexList(&fan->FaceGroups());
  group->SetMode(fgTriangleFan);
  for (int i : {0, 1, 2, 3}) group->AddIndex(i);
  auto* strip = new TMeshObject(&form.MeshObjects());
  strip->SetMode(moTriangleStrip);
  for (const VStl& v : {VStl{5, 5, 5}, VStl{6, 5, 5}, VStl{5, 6, 5}, VStl{6, 6, 5}, VStl{6, 6, 5}}) strip->Vertices().AppendVector(v);
}

std::string SaveStl(TGLBaseMesh& mesh, const std::string& name) {
  TStringStream stream("");
  mesh.SaveModelStream(name, stream);
  return stream.DataString();
}

TEST(StlFile, WrittenThenReadKeepsTheTrianglesBitForBit) {
  TGLFreeForm form;
  BuildMesh(form);
  const std::unique_ptr<TAffineVectorList> triangles = form.MeshObjects().CollectTriangles();
  ASSERT_EQ(triangles->Count(), 15);
  const std::string saved = SaveStl(form, "out.stl");
  ASSERT_EQ(saved.size(), 84u + 5 * 50);
  EXPECT_EQ(saved.substr(0, 22), std::string("SceneGraph STL export\0", 22));
  TGLFreeForm again;
  LoadModelBytes(again, saved, "out.stl");
  ASSERT_EQ(again.MeshObjects().Count(), 1);
  const TAffineVectorList& read = again.MeshObjects()[0]->Vertices();
  ASSERT_EQ(read.Count(), 15);
  EXPECT_EQ(std::memcmp(read.List(), triangles->List(), 15 * sizeof(VStl)), 0);
  // The normals come from the corners' winding; the strip's last triangle has no area.
  EXPECT_EQ(again.MeshObjects()[0]->Normals()[9], (VStl{0, 0, 1}));
  EXPECT_EQ(again.MeshObjects()[0]->Normals()[14], (VStl{}));
  EXPECT_EQ(SaveStl(again, "again.stl"), saved);
}

TEST(StlFile, AnObjModelWrittenAsStlKeepsItsTrianglesAndBounds) {
  const std::string obj =
      "v 0 0 0\nv 2 0 0\nv 2 3 0\nv 0 3 0\nv 1 1 -4\n"
      "f 1 2 3 4\nf 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\n";
  TGLFreeForm form;
  LoadModelBytes(form, obj, "pyramid.obj");
  TGLFreeForm stl;
  LoadModelBytes(stl, SaveStl(form, "pyramid.stl"), "pyramid.stl");
  EXPECT_EQ(stl.MeshObjects().TriangleCount(), 6);
  EXPECT_EQ(stl.MeshObjects().TriangleCount(), form.MeshObjects().TriangleCount());
  VStl min, max, objMin, objMax;
  stl.MeshExtents(min, max);
  form.MeshExtents(objMin, objMax);
  EXPECT_EQ(min, objMin);
  EXPECT_EQ(max, objMax);
  EXPECT_EQ(max, (VStl{2, 3, 0}));
}

}  // namespace
}  // namespace kv

// OBJ models: lines, corners, groups and materials, MTL files and the paths an OBJ file names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/material/lib_material.h"
#include "core/material/material.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "core/persist/utilities.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/obj_file.h"
#include "platform/content_path.h"
#include "platform/streams.h"
#include "platform/text_utils.h"
#include "support/triangle_area.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

TAffineVector3f VObj(float x, float y, float z) { return {x, y, z}; }

// Loads OBJ text into `form` under the name `name`.
void LoadObj(TGLFreeForm& form, const std::string& text, const std::string& name = "model.obj") {
  TStringStream stream(text);
  form.LoadModelStream(name, stream);
}

TOBJFGVertexNormalTexIndexList* GroupObj(TGLFreeForm& form, int i) {
  return dynamic_cast<TOBJFGVertexNormalTexIndexList*>(form.MeshObjects()[0]->FaceGroups().FaceGroupAt(i));
}

TEST(ObjFile, CommentsOnlyGiveOneEmptyMeshObject) {
  TGLFreeForm form;
  LoadObj(form, "# nothing\n\n$ neither\r\n   \n");
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  EXPECT_EQ(form.MeshObjects()[0]->Mode(), moFaceGroups);
  EXPECT_EQ(form.MeshObjects()[0]->Vertices().Count(), 0);
  EXPECT_EQ(form.MeshObjects()[0]->FaceGroups().Count(), 0);
}

TEST(ObjFile, NumbersBeyondWhatALineTakesAreDropped) {
  TGLFreeForm form;
  LoadObj(form, "v 1 2 3 4\nV 1\nvt 0.5 0.25 0.9\nvn 0\t0 1\n");
  const TMeshObject& mesh = *form.MeshObjects()[0];
  EXPECT_EQ(mesh.Vertices()[0], VObj(1, 2, 3));
  EXPECT_EQ(mesh.Vertices()[1], VObj(1, 0, 0));
  EXPECT_EQ(mesh.TexCoords()[0], VObj(0.5f, 0.25f, 0));
  EXPECT_EQ(mesh.Normals()[0], VObj(0, 0, 1));
}

TEST(ObjFile, PolygonsStayPolygonsAndCollectAsFans) {
  TGLFreeForm form;
  LoadObj(form, "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\nf 1 2 3 4 5\n");
  TOBJFGVertexNormalTexIndexList* group = GroupObj(form, 0);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->PolygonVertexCounts(), std::vector<int>{5});
  EXPECT_EQ(group->TriangleCount(), 3);
  auto triangles = form.MeshObjects().CollectTriangles();
  const std::vector<float> xs = {0, 1, 2, 0, 2, 1, 0, 1, 0};
  ASSERT_EQ(triangles->Count(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ((*triangles)[i].x, xs[size_t(i)]) << i;
}

// A star of 33 tips (66 corners, radii 1 and 0.3) as one face, then a bow tie, whose edges cross.
std::string ConcaveAndCrossingPolygonsObj() {
  std::string text;
  for (int i = 0; i < 66; ++i) {
    const double angle = std::numbers::pi * i / 33, r = i % 2 ? 0.3 : 1;
    text += Format("v %.9g %.9g 0\n", r * std::cos(angle), r * std::sin(angle));
  }
  text += "f";
  for (int i = 1; i <= 66; ++i) text += " " + std::to_string(i);
  return text + "\nv 0 0 1\nv 1 1 1\nv 1 0 1\nv 0 1 1\nf -4 -3 -2 -1\n";
}
const double kStarArea = 66 * 0.5 * 0.3 * std::sin(std::numbers::pi / 33);

TEST(ObjFile, ConcavePolygonsSplitIntoTheirAreaAndCrossingOnesAreDropped) {
  TGLFreeForm form;
  LoadObj(form, ConcaveAndCrossingPolygonsObj());
  const TOBJFGVertexNormalTexIndexList* group = GroupObj(form, 0);
  EXPECT_EQ(group->PolygonVertexCounts(), (std::vector<int>{66, 4}));  // kept as read
  EXPECT_EQ(group->TriangleCount(), 64);
  EXPECT_EQ(group->DroppedPolygonCount(), 1);
  EXPECT_EQ(form.MeshObjects().CollectTriangles()->Count(), 3 * 64);
  EXPECT_NEAR(test::TriangleArea(form.MeshObjects()), kStarArea, 1e-5);
}

TEST(ObjFile, APolygonOfFewerThanThreeCornersAfterALargerOneGivesNoTriangle) {
  TGLFreeForm form;
  LoadObj(form, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\nf 1 2\nf 3\n");
  EXPECT_EQ(GroupObj(form, 0)->TriangleCount(), 2);
  EXPECT_EQ(form.MeshObjects().CollectTriangles()->Count(), 3 * 2);
}

TEST(ObjFile, LinesAndPointsAreSkippedAndCounted) {
  TGLFreeForm form;
  LoadObj(form, "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\np 1\nf 1 2 3\nL 2 3\n");
  EXPECT_EQ(form.MeshObjects().TriangleCount(), 1);
  EXPECT_EQ(form.LoadOmissions().skippedRecords, 3);
  LoadObj(form, "v 0 0 0\n");
  EXPECT_EQ(form.LoadOmissions().skippedRecords, 0);  // counted per load
}

TEST(ObjFile, Utf16TextIsReportedAsSuch) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\xff\xfe#\0 \0x\0", 8), "little-endian"},
      {std::string("v\0 \0", 4), "little-endian"},
      {std::string("\xfe\xff\0v\0 ", 6), "big-endian"},
  };
  for (const auto& [text, order] : cases) {
    TGLFreeForm form;
    try {
      LoadObj(form, text, "wide.obj");
      ADD_FAILURE() << order;
    } catch (const EReadError& e) {
      EXPECT_EQ(std::string(e.what()),
                "the file is UTF-16 text (" + order + "); model files are 8-bit text (file \"wide.obj\")");
    }
  }
}

// The GLSM archive keeps an OBJ group's triangles, as the base group's record other readers take;
// each comes back as a polygon.
TEST(ObjFile, GroupsArchivedInAGlsmFileKeepTheirTriangles) {
  TGLFreeForm form;
  LoadObj(form, ConcaveAndCrossingPolygonsObj() + "t 1 2 3 4\n");  // and a strip of two triangles
  TStringStream saved("");
  form.SaveModelStream("copy.glsm", saved);
  saved.SetPosition(0);
  TGLFreeForm copy;
  copy.LoadModelStream("copy.glsm", saved);
  EXPECT_EQ(copy.MeshObjects().TriangleCount(), 66);
  EXPECT_NEAR(test::TriangleArea(copy.MeshObjects()), test::TriangleArea(form.MeshObjects()), 1e-6);
  std::vector<int> polygons;  // of both groups, the strip's too
  for (int g = 0; g < 2; ++g) {
    const TOBJFGVertexNormalTexIndexList* group = GroupObj(copy, g);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GroupMode(), objfgmmPolygons);
    polygons.insert(polygons.end(), group->PolygonVertexCounts().begin(), group->PolygonVertexCounts().end());
  }
  EXPECT_EQ(polygons, std::vector<int>(66, 3));
}

TEST(ObjFile, CornerReferencesAndComputedNormals) {
  TGLFreeForm form;
  LoadObj(form, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 -1\nvn 0 0 1\n"
             "f -3/1 -2//2 -1/2/\n");
  TOBJFGVertexNormalTexIndexList* group = GroupObj(form, 0);
  const std::vector<int> vertices(group->VertexIndices().List(), group->VertexIndices().List() + 3);
  const std::vector<int> texCoords(group->TexCoordIndices().List(), group->TexCoordIndices().List() + 3);
  EXPECT_EQ(vertices, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(texCoords, (std::vector<int>{0, -1, 1}));
  EXPECT_EQ(group->NormalIndices()[1], 1);
  // The two corners without normal got their own computed one each, after the file's two.
  EXPECT_EQ(group->NormalIndices()[0], 2);
  EXPECT_EQ(group->NormalIndices()[2], 3);
  EXPECT_EQ(form.MeshObjects()[0]->Normals()[3], VObj(0, 0, 1));
  TAffineVectorList texOut;
  form.MeshObjects().CollectTriangles(&texOut, nullptr);
  EXPECT_EQ(texOut.Count(), 3);  // a corner without texture coordinate still gives an entry
}

TEST(ObjFile, GroupsComeBackAsNewGroupsOnceTheyHaveFaces) {
  TGLFreeForm form;
  LoadObj(form, "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf 1 2 3\ng b\nf 1 2 3\ng a\nf 1 2 3\n");
  ASSERT_EQ(form.MeshObjects()[0]->FaceGroups().Count(), 3);
  int named = 0;
  for (int i = 0; i < 3; ++i) named += GroupObj(form, i)->Name() == "a";
  EXPECT_EQ(named, 2);
}

// q-lines add corners to the current group's open polygon, whatever its mode; a group taken up
// again keeps its open corners, and its next face closes them with its own. Read once near the end
// of the text and once with room after it (where the common lines are read in place).
TEST(ObjFile, OpenCornersStayWithTheirGroupAcrossGroupChanges) {
  const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nq 4\nt 1 2 3\nq 4\n"
                           "g a\nq 1 2\ng b\ng a\nf 3 4\nf 2 3 4\n";
  for (const std::string& file : {text, text + "#" + std::string(100, ' ') + "\n"}) {
    TGLFreeForm form;
    LoadObj(form, file);
    const TFaceGroups& groups = form.MeshObjects()[0]->FaceGroups();
    ASSERT_EQ(groups.Count(), 4);
    std::vector<std::string> seen;
    for (int g = 0; g < groups.Count(); ++g) {
      const TOBJFGVertexNormalTexIndexList& group = *GroupObj(form, g);
      const std::vector<int> vertices(group.VertexIndices().List(), group.VertexIndices().List() + group.VertexIndices().Count());
      std::string line = group.Name() + (group.GroupMode() == objfgmmStrip ? " strip:" : " polygons:");
      for (int v : vertices) line += " " + std::to_string(v);
      line += " |";
      for (int n : group.PolygonVertexCounts()) line += " " + std::to_string(n);
      line += " open " + std::to_string(group.OpenPolygonVertexCount());
      seen.push_back(line);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{" polygons: 0 1 2 3 | 3 open 1", " strip: 0 1 2 3 | open 4",
                                              "a polygons: 0 1 2 3 1 2 3 | 4 3 open 0", "b polygons: | open 0"}));
  }
}

TEST(ObjFile, AMaterialAfterAGroupLineSplitsTheGroupOnlyWithALibrary) {
  const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nusemtl red\nf 1 2 3\n";
  TGLFreeForm plain;
  LoadObj(plain, text);
  ASSERT_EQ(plain.MeshObjects()[0]->FaceGroups().Count(), 1);
  EXPECT_EQ(GroupObj(plain, 0)->Name(), "a");
  EXPECT_EQ(GroupObj(plain, 0)->MaterialName(), "");

  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  LoadObj(form, text);
  ASSERT_EQ(form.MeshObjects()[0]->FaceGroups().Count(), 2);
  TOBJFGVertexNormalTexIndexList* withFaces = GroupObj(form, 0)->TriangleCount() ? GroupObj(form, 0) : GroupObj(form, 1);
  EXPECT_EQ(withFaces->Name(), "a-red");
  EXPECT_EQ(withFaces->MaterialName(), "red");
  EXPECT_NE(library.Materials()->FindByName("red"), nullptr);
}

TEST(ObjFile, AGroupSplitByMaterialsIsNamedAfterItsGroupLineAndEachMaterial) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\n";
  for (const char* material : {"red", "blue", "green"}) text += std::string("usemtl ") + material + "\nf 1 2 3\n";
  text += "g b\nf 1 2 3\nusemtl red\nf 1 2 3\n";
  LoadObj(form, text);
  std::vector<std::string> named;
  for (int i = 0; i < form.MeshObjects()[0]->FaceGroups().Count(); ++i)
    if (GroupObj(form, i)->TriangleCount()) named.push_back(GroupObj(form, i)->Name() + ":" + GroupObj(form, i)->MaterialName());
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{"a-blue:blue", "a-green:green", "a-red:red", "b-red:red", "b:green"}));
  EXPECT_EQ(library.Materials()->Count(), 3);  // a material named again is found, not made twice
}

// A group line finds the earlier group of its name in any letter case: the split by material takes
// the new line's spelling.
TEST(ObjFile, GroupLinesFindEarlierGroupsInAnyLetterCase) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  LoadObj(form, "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nusemtl red\nf 1 2 3\ng A\nf 1 2 3\n");
  std::vector<std::string> named;
  for (int i = 0; i < form.MeshObjects()[0]->FaceGroups().Count(); ++i)
    if (GroupObj(form, i)->TriangleCount()) named.push_back(GroupObj(form, i)->Name());
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{"A-red", "a-red"}));
}

TEST(ObjFile, ThousandsOfGroupsAndMaterialsEachKeepTheirFaces) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  for (int i = 0; i < 4000; ++i) text += "g g" + std::to_string(i) + "\nusemtl m" + std::to_string(i) + "\nf 1 2 3\n";
  LoadObj(form, text);
  int withFaces = 0;
  for (int i = 0; i < form.MeshObjects()[0]->FaceGroups().Count(); ++i) withFaces += GroupObj(form, i)->TriangleCount();
  EXPECT_EQ(withFaces, 4000);
  EXPECT_EQ(library.Materials()->Count(), 4000);
  EXPECT_NE(library.Materials()->FindByName("m3999"), nullptr);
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
      // CR LF, LF CR, then CR CR: two line ends, so the empty line between counts.
      {"v 10.5 20.25 30.125\r\nvn 0.0 0.0 1.0\n\rv 1 2 3\r\rbogus 1\n", "Unsupported Command 'BOGUS'", 5},
  };
  for (const auto& c : cases) {
    TGLFreeForm form;
    try {
      LoadObj(form, c.text, "bad.obj");
      ADD_FAILURE() << c.text;
    } catch (const EGLOBJFileError& e) {
      EXPECT_EQ(e.LineNumber(), c.line) << c.text;
      EXPECT_EQ(std::string(e.what()), std::string(c.message) + " (file \"bad.obj\")");
    }
  }
  TGLFreeForm strip;
  EXPECT_THROW(LoadObj(strip, "v 0 0 0\nv 1 0 0\nv 0 1 0\nt 1 2 3\nf 1 2 3\n"), EAssertionFailed);
}

TEST(ObjFile, NumbersOfEveryFormAndTheErrorsOfBadOnes) {
  const struct {
    const char* word;
    float value;
  } values[] = {
      {"1", 1},           {"-2.5", -2.5f},      {"1.", 1},          {".5", 0.5f},         {"-.5", -0.5f},
      {"+1.5", 1.5f},     {"1,5", 1.5f},        {"1e3", 1000},      {"2.5E+2", 250},      {"1e-3", 0.001f},
      {"0.1", 0.1f},      {"16777217", 16777216}, {"8388609.5", 8388610}, {"3.14159265358979323846", 3.14159265f},
      {"1e-40", 1e-40f},  {"1e-50", 0},
  };
  for (const auto& c : values) {
    TGLFreeForm form;
    LoadObj(form, std::string("v ") + c.word + "\t2 3\n");
    EXPECT_EQ(form.MeshObjects()[0]->Vertices()[0], VObj(c.value, 2, 3)) << c.word;
  }
  // Beyond a float: the platform conversion's infinity, as for "+1e50", not zero; a point there
  // is no point, and the file is refused.
  for (const auto& [word, shown] : {std::pair{"1e50", "(inf, 2, 3)"}, std::pair{"+1e50", "(inf, 2, 3)"}, std::pair{"-1e50", "(-inf, 2, 3)"}}) {
    TGLFreeForm form;
    try {
      LoadObj(form, std::string("v ") + word + "\t2 3\n", "far.obj");
      ADD_FAILURE() << word << " was accepted";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("vertex 0 is ") + shown + ", not a finite point (file \"far.obj\")"),
                std::string::npos) << e.what();
    }
  }
  TGLFreeForm negativeZero;
  LoadObj(negativeZero, "v -0 -0.000 0\n");
  EXPECT_TRUE(std::signbit(negativeZero.MeshObjects()[0]->Vertices()[0].x));
  EXPECT_TRUE(std::signbit(negativeZero.MeshObjects()[0]->Vertices()[0].y));

  for (const char* word : {"nan", "inf", "1e", "--1", "1.2.3", "0x10", ".", "1e400", "1e5x"}) {
    TGLFreeForm form;
    try {
      LoadObj(form, std::string("# numbers\nv 1 ") + word + " 3\n", "bad.obj");
      ADD_FAILURE() << word;
    } catch (const EGLOBJFileError& e) {
      EXPECT_EQ(e.LineNumber(), 2) << word;
      EXPECT_EQ(std::string(e.what()), "'" + std::string(word) + "' is not a valid floating-point constant. (file \"bad.obj\")");
    }
  }
}

TEST(ObjFile, CornerFormsGiveTheirReferences) {
  // The first corner of "f <corner> 2 3" over three vertices, two texture coordinates, two normals.
  const struct {
    const char* corner;
    int v, t, n;  // n -1: no normal, so a computed one after the file's two
  } cases[] = {
      {"1", 0, -1, -1},     {"2/1", 1, 0, -1},      {"3//2", 2, -1, 1},     {"-1/-1/-1", 2, 1, 1},
      {"1/2/1/9", 0, 1, 0}, {"+1/+2/+1", 0, 1, 0},  {"1/2/", 0, 1, -1},     {"0001/02", 0, 1, -1},
      {"1/x/1", 0, -1, 0},  {"1/\x01" "2/1", 0, 1, 0},
  };
  for (const auto& c : cases) {
    TGLFreeForm form;
    LoadObj(form, std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\nf ") + c.corner + " 2 3\n");
    const TOBJFGVertexNormalTexIndexList& group = *GroupObj(form, 0);
    EXPECT_EQ(group.VertexIndices()[0], c.v) << c.corner;
    EXPECT_EQ(group.TexCoordIndices()[0], c.t) << c.corner;
    EXPECT_EQ(group.NormalIndices()[0] >= 2 ? -1 : group.NormalIndices()[0], c.n) << c.corner;
  }
}

TEST(ObjFile, ReferencesBeyondTheListsAreRefused) {
  for (const char* face : {"f 12 1 2\n", "f 0 1 2\n", "f 1/5 2 3\n", "f 1//9 2 3\n"}) {
    TGLFreeForm form;
    EXPECT_THROW(LoadObj(form, std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\n") + face, "broken.obj"), EReadError) << face;
    EXPECT_EQ(form.MeshObjects().Count(), 0);
  }
}

// The lists of a loaded model as bytes, and its groups' corners and polygons, for comparing loads.
std::string Contents(TGLFreeForm& form) {
  const TMeshObject& mesh = *form.MeshObjects()[0];
  std::string out;
  auto add = [&](const void* data, size_t size) { out.append(static_cast<const char*>(data), size) += '|'; };
  for (const TAffineVectorList* list : {&mesh.Vertices(), &mesh.Normals(), &mesh.TexCoords()})
    add(list->List(), size_t(list->Count()) * sizeof(TAffineVector3f));
  for (int g = 0; g < mesh.FaceGroups().Count(); ++g) {
    const TOBJFGVertexNormalTexIndexList& group = *GroupObj(form, g);
    out += group.Name() + "|" + group.MaterialName() + "|";
    for (const TIntegerList* list : {&group.VertexIndices(), &group.NormalIndices(), &group.TexCoordIndices()})
      add(list->List(), size_t(list->Count()) * sizeof(int));
    add(group.PolygonVertexCounts().data(), group.PolygonVertexCounts().size() * sizeof(int));
  }
  return out;
}

// The outcome of loading `text`: the contents, or the error and its line.
std::string LoadOutcome(const std::string& text) {
  TGLFreeForm form;
  try {
    LoadObj(form, text);
    return Contents(form);
  } catch (const EGLOBJFileError& e) {
    return "line " + std::to_string(e.LineNumber()) + ": " + e.what();
  } catch (const EReadError& e) {
    return e.what();
  }
}

// Lines of the common forms are read in place; the same lines with their commands in capitals take
// the general path. Random lines of numbers and corners in every form (some bad), blanks, tabs and
// every kind of line break, up to the end of the text, give the same lists, groups and errors.
TEST(ObjFile, CommonLinesReadInPlaceAsTheGeneralPathReadsThem) {
  std::mt19937 random(21);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  auto number = [&] {
    static const char* const odd[] = {"-0", ".5", "5.", "+1.5", "1e3", "1,5", "x", "123456789", "-0.000", "3.4e39"};
    if (pick(8) == 0) return std::string(odd[pick(10)]);
    std::string text = pick(2) ? "-" : "";
    const int digits = 1 + pick(17), point = pick(digits + 1);
    for (int d = 0; d < digits; ++d) text += (d == point && d ? "." : "") + std::to_string(pick(10));
    return text;
  };
  auto corner = [&] {
    if (pick(30) == 0) return std::string(pick(2) ? "-1/1" : "1/2/3/4");
    const int form = pick(4);
    std::string text = std::to_string(1 + pick(20));
    if (form) text += "/" + (form != 2 ? std::to_string(1 + pick(20)) : "");
    if (form >= 2) text += "/" + std::to_string(1 + pick(20));
    return text;
  };
  const char* const blanks[] = {" ", "  ", "\t", " \t "};
  const char* const breaks[] = {"\n", "\r\n", "\r", "\n\r", " \n"};
  int differentOutcomes = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> lines = {"# a model\n"};
    for (const char* command : {"v", "vt", "vn"})
      for (int i = 0; i < 20; ++i) lines.push_back(std::string(command) + " 0.5 1 0.25\n");
    lines.push_back(pick(2) ? "g part\n" : "usemtl m\n");
    for (int i = 0; i < 30; ++i) {
      static const char* const commands[] = {"v", "vn", "vt", "f", "f"};
      const std::string command = commands[pick(5)];
      std::string line = command;
      for (int k = (command == "f" ? 1 + pick(i == 29 ? 60 : 6) : 2 + pick(3)); k > 0; --k)
        line += blanks[pick(4)] + (command == "f" ? corner() : number());
      lines.push_back(line + breaks[pick(5)]);
    }
    // Without a last comment, long lines run into the end of the text (some without a line break).
    if (pick(2)) lines.push_back("# " + std::string(80, '-') + "\n");
    else if (pick(2)) lines.back().erase(lines.back().find_last_not_of(" \r\n") + 1);
    std::string common, general;
    for (const std::string& line : lines) {
      common += line;
      std::string capitals = line;
      for (size_t i = 0; i < capitals.size() && std::isalpha(static_cast<unsigned char>(capitals[i])); ++i)
        capitals[i] = char(std::toupper(static_cast<unsigned char>(capitals[i])));
      general += capitals;
    }
    const std::string expected = LoadOutcome(general);
    ASSERT_EQ(LoadOutcome(common), expected) << common;
    differentOutcomes += expected.starts_with("line ");
  }
  EXPECT_GT(differentOutcomes, 30);  // bad lines met after lines read in place name their own line
}

// A game folder with a model in Models/, its MTL file and a texture, names in other letter cases.
class ObjGameFolder : public ::testing::Test {
protected:
  void SetUp() override {
    root = fs::path(::testing::TempDir()) / ("obj_game_" + std::to_string(getpid()));  // processes run side by side
    fs::remove_all(root);
    fs::create_directories(root / "Models" / "Tex");
    Write(root / "Models" / "Crate.MTL",
          "newmtl Wood\n\tKd 1, 0.5, 0.25\nKa 0.1 0.2 0.3\nd 0.5\nNs 300\nillum 2\nKs 1 1 1\nmap_Kd .\\tex\\wood.tga\n"
          "newmtl Stone\nNs 2.5\nmap_Kd ..\\..\\outside.tga\n");
    // A 1 x 1 true-colour TGA.
    Write(root / "Models" / "Tex" / "WOOD.TGA", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\x20\xff\0\0", 21));
    SetGameFolder(root.string());
  }
  void TearDown() override {
    SetGameFolder(".");
    fs::remove_all(root);
  }
  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // The library's material `material` after `text` was loaded as `model` into `form` with `library`.
  static TGLLibMaterial* LoadedMaterial(TGLMaterialLibrary& library, TGLFreeForm& form, const std::string& text,
                                        const std::string& model, const std::string& material) {
    form.SetMaterialLibrary(&library);
    LoadObj(form, text, model);
    return library.Materials()->FindByName(material);
  }

  fs::path root;
};

TEST_F(ObjGameFolder, MaterialsComeFromTheMtlFileBesideTheModel) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  TGLLibMaterial* wood = LoadedMaterial(library, form, "mtllib crate.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Wood\nf 1 2 3\n",
                                        "Models\\Crate.obj", "Wood");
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

// A material's section starts at the first "newmtl" line naming it, in any letter case, and ends
// at the next one: a name met twice keeps its first section, a longer name sharing its start is
// another material, and a section without lines leaves the defaults.
TEST_F(ObjGameFolder, MtlSectionsAreFoundByNameInAnyCase) {
  Write(root / "Models" / "Rocks.mtl",
        "newmtl stone2\nKd 0 0 1\nnewmtl Stone\nKd 1 0 0\n# a comment inside\nnewmtl STONE\nKd 0 1 0\nnewmtl Empty\n");
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  LoadObj(form,
          "mtllib rocks.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl sToNe\nf 1 2 3\nusemtl STONE2\nf 1 2 3\nusemtl empty\nf 1 2 3\n",
          "Models\\Rocks.obj");
  const struct {
    const char* material;
    TAffineVector3f diffuse;
  } kCases[] = {{"sToNe", {1, 0, 0}}, {"STONE2", {0, 0, 1}}, {"empty", {0.8f, 0.8f, 0.8f}}};
  for (const auto& c : kCases) {
    const TGLLibMaterial* material = library.Materials()->FindByName(c.material);
    ASSERT_NE(material, nullptr) << c.material;
    const TVector4f diffuse = material->Material()->FrontProperties()->Diffuse()->Color();
    EXPECT_EQ((TAffineVector3f{diffuse[0], diffuse[1], diffuse[2]}), c.diffuse) << c.material;
  }
}

// Colour numbers are separated by blanks or commas; quotes around or inside them are dropped, an
// item of quotes only counts for nothing, and a fifth number is ignored.
TEST_F(ObjGameFolder, MtlColoursTakeCommasBlanksAndQuotes) {
  Write(root / "Models" / "Quoted.mtl", "newmtl Q\nKa \"0.5\",0.25 ,\"\" 1\t2 3\nKd 0\".7\"5\n");
  TGLMaterialLibrary library;
  TGLFreeForm form;
  TGLLibMaterial* material = LoadedMaterial(library, form, "mtllib quoted.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Q\nf 1 2 3\n",
                                            "Models\\Quoted.obj", "Q");
  ASSERT_NE(material, nullptr);
  TGLFaceProperties& front = *material->Material()->FrontProperties();
  EXPECT_EQ(front.Ambient()->Color(), (TVector4f{0.5f, 0.25f, 1, 2}));
  EXPECT_EQ(front.Diffuse()->Color(), (TVector4f{0.75f, 0, 0, 1}));
}

TEST_F(ObjGameFolder, ASavedModelNamesTheTextureFilesItsMaterialsWereReadFrom) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  LoadObj(form, "mtllib crate.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Wood\nf 1 2 3\n", "Models\\Crate.obj");
  struct Case {
    fs::path saveAs;
    std::string mapLine;
  } cases[] = {
      {root / "Models" / "Saved.obj", "map_Kd Tex/WOOD.TGA\r\n"},
      // Outside the model's folder the image is copied beside it, so that the model reads back
      // with that folder as the game folder.
      {root / "Export" / "Saved.obj", "map_Kd WOOD.TGA\r\n"},
  };
  for (const Case& c : cases) {
    fs::create_directories(c.saveAs.parent_path());
    form.SaveModelFile(c.saveAs.string());
    const std::string mtl = LoadStringFromFile(fs::path(c.saveAs).replace_extension(".mtl").string());
    EXPECT_NE(mtl.find(c.mapLine), std::string::npos) << mtl;
    SetGameFolder(c.saveAs.parent_path().string());
    TGLMaterialLibrary readLibrary;
    TGLFreeForm copy;
    copy.SetMaterialLibrary(&readLibrary);
    copy.LoadModelFile(c.saveAs.string());
    SetGameFolder(root.string());
    const TGLTexture& texture = *readLibrary.Materials()->FindByName("Wood")->Material()->Texture();
    EXPECT_FALSE(texture.Disabled()) << c.saveAs;
    EXPECT_EQ(texture.Image()->ImageWidth(), 1) << c.saveAs;
  }
  // A picture set otherwise has no file to name.
  auto* image = dynamic_cast<TGLPersistentImage*>(library.Materials()->FindByName("Wood")->Material()->Texture()->Image());
  ASSERT_NE(image, nullptr);
  image->SetPicture(TPicture());
  form.SaveModelFile(cases[0].saveAs.string());
  EXPECT_EQ(LoadStringFromFile((root / "Models" / "Saved.mtl").string()).find("map_Kd"), std::string::npos);
}

// A model named by its file-system path finds its MTL file and texture whatever the form of the
// path, is refused once the path leaves the game folder, and follows a change of game folder.
TEST_F(ObjGameFolder, AModelNamedByItsFileSystemPathResolvesInsideTheCurrentGameFolder) {
  const std::string text = "mtllib crate.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Wood\nf 1 2 3\n";
  auto textureWidth = [&](const std::string& name) {
    TGLMaterialLibrary library;
    TGLFreeForm form;
    form.SetMaterialLibrary(&library);
    LoadObj(form, text, name);
    return library.Materials()->FindByName("Wood")->Material()->Texture()->Image()->ImageWidth();
  };
  const std::string base = root.string();
  for (const std::string& name : {base + "/Models/Crate.obj", base + "/Export/../Models/Crate.obj",
                                  base + "//Models/./Crate.obj", base + "/Models/Tex/../Crate.obj"})
    EXPECT_EQ(textureWidth(name), 1) << name;
  EXPECT_THROW(textureWidth(base + "/../" + root.filename().string() + "_other/Models/Crate.obj"), EInvalidContentPath);
  SetGameFolder((root / "Models").string());
  EXPECT_EQ(textureWidth(base + "/Models/Crate.obj"), 1);
  SetGameFolder((root / "Models" / "Tex").string());
  EXPECT_THROW(textureWidth(base + "/Models/Crate.obj"), EInvalidContentPath);
}

TEST_F(ObjGameFolder, ATextureOutsideTheGameFolderIsRefusedEvenWhenMissingOnesAreIgnored) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  form.SetIgnoreMissingTextures(true);
  EXPECT_THROW(LoadObj(form, "mtllib Crate.mtl\nusemtl Stone\n", "Models/Crate.obj"), EInvalidContentPath);
  EXPECT_EQ(library.Materials()->FindByName("Stone")->Material()->FrontProperties()->Shininess(), 1);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Saves `form` as OBJ text and reads it back into `copy`; returns the text.
std::string SaveAndReload(TGLFreeForm& form, TGLFreeForm& copy) {
  TStringStream out;
  form.SaveModelStream("saved.obj", out);
  TStringStream in(out.DataString());
  copy.LoadModelStream("saved.obj", in);
  return out.DataString();
}

// Each triangle with its texture coordinates and normals, as 27 numbers, sorted: what a mesh draws,
// whatever the order of its face groups.
std::vector<std::vector<float>> TrianglesOf(const TGLFreeForm& form) {
  TAffineVectorList texCoords, normals;
  auto triangles = form.MeshObjects().CollectTriangles(&texCoords, &normals);
  std::vector<std::vector<float>> result;
  for (int t = 0; t + 2 < triangles->Count(); t += 3) {
    std::vector<float> numbers;
    for (const TAffineVectorList* list : {triangles.get(), &texCoords, &normals})
      for (int c = t; c < t + 3; ++c) numbers.insert(numbers.end(), {(*list)[c].x, (*list)[c].y, (*list)[c].z});
    result.push_back(numbers);
  }
  std::sort(result.begin(), result.end());
  return result;
}

TEST(ObjWriter, EveryModeReadsBackAsTheSameTriangles) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  LoadObj(form, "v 0.1 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvn 0 0 1\n"
             "usemtl red\nf 1/1/1 2/2/1 3//1 4\n");
  auto* strip = new TMeshObject(&form.MeshObjects());  // no texture coordinates, a strip group
  for (float x : {5.f, 6.f, 5.f, 6.f}) strip->Vertices().AppendXYZ(x, x * 2, 1);
  strip->SetMode(moFaceGroups);
  auto* group = new TFGVertexIndexList(&strip->FaceGroups());
  group->SetMode(fgTriangleStrip);
  for (int i : {0, 1, 2, 3}) group->AddIndex(i);
  auto* list = new TMeshObject(&form.MeshObjects());  // a plain triangle list with normals
  for (float z : {7.f, 8.f, 9.f}) list->Vertices().AppendXYZ(0, z, z), list->Normals().AppendXYZ(1, 0, 0);

  TGLFreeForm copy;
  const std::string text = SaveAndReload(form, copy);
  EXPECT_NE(text.find("\r\nv 0.100000001490116 0 0\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nusemtl red\r\n"), std::string::npos);
  EXPECT_EQ(TrianglesOf(copy), TrianglesOf(form));
}

TEST(ObjWriter, OnlyFreeFormsAreSaved) {
  TGLBaseMesh mesh;
  TStringStream out;
  EXPECT_THROW(mesh.SaveModelStream("x.obj", out), EAssertionFailed);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(ObjWriter, TheSharedSpiderReadsBackWhole) {
  const fs::path folder = fs::path(KV_SHARED_DIR) / "testdata" / "models" / "OBJ";
  if (!fs::exists(folder / "spider.obj")) GTEST_SKIP() << "no shared model folder";
  SetGameFolder(folder.string());
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  form.LoadModelFile((folder / "spider.obj").string());
  SetGameFolder(".");
  TGLFreeForm copy;
  SaveAndReload(form, copy);
  EXPECT_EQ(copy.MeshObjects().TriangleCount(), 1368);
  EXPECT_EQ(TrianglesOf(copy), TrianglesOf(form));
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(ObjWriter, MaterialsGoToAnMtlFileBesideTheModelAndReadBack) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("obj_mtl_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  TGLMaterialLibrary library;
  TGLLibMaterial* glass = library.Materials()->NewMaterial();
  glass->SetName("Glass");
  TGLFaceProperties& front = *glass->Material()->FrontProperties();
  front.Ambient()->SetColorVector({0.1f, 0.2f, 0.3f, 1});
  front.Diffuse()->SetColorVector({1, 0.5f, 0.25f, 0.5f});
  front.Specular()->SetColorVector({0.5f, 0.5f, 0.5f, 1});
  front.SetShininess(40);
  glass->Material()->SetBlendingMode(bmTransparency);
  TGLLibMaterial* flat = library.Materials()->NewMaterial();
  flat->SetName("Flat");
  flat->Material()->SetMaterialOptions(moNoLighting);
  library.Materials()->NewMaterial()->SetName("Unused");

  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  LoadObj(form, "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Glass\nf 1 2 3\nusemtl Flat\nf 3 2 1\n");
  form.SaveModelFile((folder / "model.obj").string());
  const std::string obj = LoadStringFromFile((folder / "model.obj").string());
  EXPECT_EQ(obj.find("mtllib model.mtl\r\n"), obj.find("\r\n") + 2) << obj;
  const std::string mtl = LoadStringFromFile((folder / "model.mtl").string());
  EXPECT_EQ(mtl.find("Unused"), std::string::npos) << mtl;

  SetGameFolder(folder.string());
  TGLMaterialLibrary readLibrary;
  TGLFreeForm copy;
  copy.SetMaterialLibrary(&readLibrary);
  copy.LoadModelFile((folder / "model.obj").string());
  SetGameFolder(".");
  ASSERT_EQ(readLibrary.Materials()->Count(), 2);
  for (const char* name : {"Glass", "Flat"}) {
    const TGLMaterial& want = *library.Materials()->FindByName(name)->Material();
    const TGLLibMaterial* lib = readLibrary.Materials()->FindByName(name);
    ASSERT_NE(lib, nullptr) << name;
    const TGLMaterial& got = *lib->Material();
    EXPECT_EQ(got.FrontProperties()->Ambient()->Color(), want.FrontProperties()->Ambient()->Color()) << name;
    EXPECT_EQ(got.FrontProperties()->Diffuse()->Color(), want.FrontProperties()->Diffuse()->Color()) << name;
    EXPECT_EQ(got.FrontProperties()->Shininess(), want.FrontProperties()->Shininess()) << name;
    EXPECT_EQ(got.BlendingMode(), want.BlendingMode()) << name;
    EXPECT_EQ(got.MaterialOptions(), want.MaterialOptions()) << name;
  }
  EXPECT_EQ(readLibrary.Materials()->FindByName("Glass")->Material()->FrontProperties()->Specular()->Color(),
            (TVector4f{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(TrianglesOf(copy), TrianglesOf(form));

  // A save to a stream names no material file.
  TStringStream out;
  form.SaveModelStream("stream.obj", out);
  EXPECT_EQ(out.DataString().find("mtllib"), std::string::npos);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kv

// VRML 1.0 worlds: tokens and the node tree, then the mesh objects, face groups, normals and
// materials made from them, and refused files.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/material/lib_material.h"
#include "core/material/material.h"
#include "core/material/material_library.h"
#include "core/math/vector_geometry.h"
#include "mesh/base_mesh.h"
#include "mesh/face_group.h"
#include "mesh/formats/vrml_parser.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "support/expect_refused.h"
#include "support/load_model_bytes.h"

namespace kv {
namespace {

using test::ExpectRefused;

void LoadVrml(TGLBaseMesh& mesh, const std::string& text, const std::string& name = "world.wrl") {
  test::LoadModelBytes(mesh, text, name);
}

std::vector<std::string> Texts(const std::string& text) {
  std::vector<std::string> out;
  for (const TVRMLToken& token : SplitVRMLTokens(text)) out.push_back(token.Text);
  return out;
}

// The tree as nested names, for comparing shapes.
std::string Shape(const TVRMLNode& node) {
  std::string out = node.Name + (node.DefName.empty() ? "" : ":" + node.DefName);
  if (node.ChildCount() == 0) return out;
  out += "(";
  for (int i = 0; i < node.ChildCount(); ++i) out += (i ? " " : "") + Shape(*node.Child(i));
  return out + ")";
}

std::string Tree(const std::string& text) {
  TVRMLParser parser;
  parser.ParseText(text);
  return Shape(parser.Root());
}

TEST(VrmlParser, TokensSplitAtBracesBracketsCommasAndComments) {
  EXPECT_EQ(Texts("#VRML V1.0 ascii\nSeparator{Material{diffuseColor 1 0 0}}# end\n"),
            (std::vector<std::string>{"Separator", "{", "Material", "{", "diffuseColor", "1", "0", "0", "}", "}"}));
  EXPECT_EQ(Texts("point [1,2, 3,]"), (std::vector<std::string>{"point", "[", "1", "2", "3", "]"}));
  EXPECT_EQ(Texts("a, ,b \"two words\""), (std::vector<std::string>{"a", "", "b", "two words"}));
  EXPECT_EQ(Texts("# only a comment"), std::vector<std::string>{});
}

TEST(VrmlParser, CommentsCutQuotesAndCountLinesAsRemovedText) {
  const struct {
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a#c\nb", {"a", "b"}},
      {"\"x#c\ny\"", {"x\ny"}},  // a comment inside quotes is cut too; the quotes run on
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"a{b\"", {"a", "{", "b"}},
      {"1,#c", {"1", ""}},  // the comma ends the text once the comment is gone
      {"1,#c\n", {"1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Texts(c.text), c.tokens) << c.text;
  // CR, then a comment, then LF is one line break, as CR LF is.
  std::vector<int> lines;
  for (const TVRMLToken& token : SplitVRMLTokens("a\r#c\nb\rc\n\"d\ne\" f")) lines.push_back(token.Line);
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(VrmlParser, NodesByContextWithDefNamesInLowerCase) {
  EXPECT_EQ(Tree("Separator{Material{diffuseColor 1 0 0}}"), Tree("Separator {\n Material { diffuseColor 1 0 0 }\n}"));
  EXPECT_EQ(Tree("DEF Red MATERIAL { } Group { Normal { vector [ 0 0 1 ] } Cube { width 2 } }"), "Root(Material:red Group)");
  EXPECT_EQ(Tree("Separator { Normal { vector [ 0 0 1 ] } DEF n Normal { } USE Red }"),
            "Root(Separator(Normal(PointArray) Use))");
  EXPECT_EQ(Tree("IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] normalIndex [ ] }"),
            "Root(IndexedFaceSet(CoordIndexArray NormalIndexArray))");
}

// The values of the first array of the first node.
template <class Array>
auto FirstArrayValues(const std::string& text) {
  TVRMLParser parser;
  parser.ParseText(text);
  return dynamic_cast<const Array&>(*parser.Root().Child(0)->Child(0)).Values;
}

TEST(VrmlParser, ArrayEntriesReadAlikeHoweverTheyAreWrittenAndEnd) {
  // Entries ending at a blank, comma or line break, or at a bracket, a comment or the text's end.
  for (const char* entries : {"1 2.5 -3 10 0.5 4", "1,2.5,-3,10,0.5,4", "1\n2.5\r\n-3 1e1#c\n.5 +4", "1 2.5 -3 10 0.5 4]"})
    EXPECT_EQ(FirstArrayValues<TVRMLSingleArray>(std::string("Coordinate3 { point [") + entries + "] }"),
              (std::vector<float>{1, 2.5f, -3, 10, 0.5f, 4}))
        << entries;
  for (const char* entries : {"0 1 -1 7 1234567890 -1", "0,1,-1,007,1234567890,-1", "0#c\n1 -1\n7 1234567890 -1]"})
    EXPECT_EQ(FirstArrayValues<TVRMLIntegerArray>(std::string("IndexedFaceSet { coordIndex [") + entries + "] }"),
              (std::vector<int>{0, 1, -1, 7, 1234567890, -1}))
        << entries;
}

TEST(VrmlParser, NumbersReadTheSameNearTheTextsEndAndAwayFromIt) {
  // Numbers and indices are read in place with some bytes either side; near the text's end, or
  // before a comma, they take another path. Each form must read alike on every path.
  const char* const numbers[] = {"0.1",       "-0.0000",    "123456.78",         "16777217",
                                 "0.3333333", "12345678.5", "0.000000059604645", "-99999999.125"};
  const std::string tail = "\nSeparator { Info { string \"a node of no interest, only there to be passed over\" } }\n";
  for (const char* number : numbers) {
    const float expected = std::strtof(number, nullptr);
    for (const std::string& after : {std::string(), tail}) {
      const std::string text = std::string("Coordinate3 { point [ ") + number + " " + number + ", " + number + " ] }" + after;
      const std::vector<float> values = FirstArrayValues<TVRMLSingleArray>(text);
      ASSERT_EQ(values.size(), 3u) << number;
      for (float read : values)
        EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(expected)) << number << (after.empty() ? " at the end" : "");
    }
  }
  const std::string indices = "0 -1 12345678, -12345678 123456789 -007 42";
  for (const std::string& after : {std::string(), tail})
    EXPECT_EQ(FirstArrayValues<TVRMLIntegerArray>("IndexedFaceSet { coordIndex [ " + indices + " ] }" + after),
              (std::vector<int>{0, -1, 12345678, -12345678, 123456789, -7, 42}))
        << (after.empty() ? "at the end" : "");
}

TEST(VrmlParser, LongIndexArraysReadAlikeWhateverTheirSeparatorsAndLines) {
  // Runs of indices well inside the text are read many at a time. Every way of parting them, words
  // the run reader leaves to the general path (nine and ten digits, leading zeros, a minus alone
  // or doubled) at any place, and the lines counted up to a refused entry must come out alike.
  const char* const separators[] = {" ", ", ", ",", " ,  ", ",\n      ", "\n", "\t", "\r\n", " , \n ", "  \n,", "\n\n"};
  const struct {
    const char* word;
    int value;
  } odd[] = {{"123456789", 123456789}, {"1234567890", 1234567890}, {"-0007", -7}, {"-12345678", -12345678}};
  const std::string tail = "\n] }\nSeparator { Info { string \"a node of no interest, only there to be passed over\" } }\n";
  for (const char* separator : separators)
    for (int oddAt = 0; oddAt < 24; oddAt += 5) {
      std::string text = "IndexedFaceSet { coordIndex [ ";
      std::vector<int> expected;
      for (int i = 0; i < 60; ++i) {
        const int value = i % 4 == 3 ? -1 : (i * 397) % 5000;
        const bool isOdd = i % 24 == oddAt;
        text += (isOdd ? std::string(odd[i % 4].word) : std::to_string(value)) + separator;
        expected.push_back(isOdd ? odd[i % 4].value : value);
      }
      const std::string where = std::string("separator '") + separator + "', odd word at " + std::to_string(oddAt);
      EXPECT_EQ(FirstArrayValues<TVRMLIntegerArray>(text + tail), expected) << where;
      // A refused entry after them names its own line.
      const std::string refused = text + "1.5" + tail;
      const int line = 1 + int(std::count(text.begin(), text.end(), '\n'));
      try {
        FirstArrayValues<TVRMLIntegerArray>(refused);
        ADD_FAILURE() << where << ": not refused";
      } catch (const EConvertError& e) {
        EXPECT_NE(e.Message().find("line " + std::to_string(line) + ": '1.5'"), std::string::npos) << where << ": " << e.Message();
      }
    }
  // Two commas with only blanks between are left to the general path, where the empty entry
  // between them ends the array, however long the run before.
  EXPECT_EQ(FirstArrayValues<TVRMLIntegerArray>("IndexedFaceSet { coordIndex [ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,\n , 11, 12" + tail),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(VrmlParser, LongNumberArraysReadAlikeHoweverTheirRowsAreWritten) {
  // Rows of numbers well inside the text are read a row at a time where they have the common form.
  // Rows of other lengths, separators and line ends, and words that form leaves to the general path
  // (long, whole or exponent numbers, a lone point) at any place, must read alike, bit for bit, with
  // the lines counted up to a refused number after them.
  const char* const rowEnds[] = {",\n      ", "\n    ", ",\n", ",\r\n  ", ", ", "\n                  "};
  const char* const odd[] = {"0.000000059604645", "-3", "1e-3", ".5", "123456.789"};
  const std::string tail = "\n] }\nSeparator { Info { string \"a node of no interest, only there to be passed over\" } }\n";
  for (const char* rowEnd : rowEnds)
    for (int length : {2, 3, 4})
      for (int oddAt = 0; oddAt < 24; oddAt += 7) {
        std::string text = "Coordinate3 { point [\n";
        std::vector<float> expected;
        for (int i = 0; i < 60; ++i) {
          const std::string word = i % 24 == oddAt ? odd[i % 5] : std::to_string((i % 7 - 3) * 1.2345 + i * 0.0161);
          text += word + (i % length == length - 1 ? rowEnd : i % 11 == 5 ? "  " : " ");
          expected.push_back(std::strtof(word.c_str(), nullptr));
        }
        const std::string where = std::string("row end '") + rowEnd + "', rows of " + std::to_string(length) + ", odd word at " +
                                  std::to_string(oddAt);
        const std::vector<float> values = FirstArrayValues<TVRMLSingleArray>(text + tail);
        ASSERT_EQ(values.size(), expected.size()) << where;
        for (size_t i = 0; i < values.size(); ++i)
          ASSERT_EQ(std::bit_cast<uint32_t>(values[i]), std::bit_cast<uint32_t>(expected[i])) << where << " " << i;
        const int line = 1 + int(std::count(text.begin(), text.end(), '\n'));
        try {
          FirstArrayValues<TVRMLSingleArray>(text + "1e999" + tail);
          ADD_FAILURE() << where << ": not refused";
        } catch (const EReadError& e) {
          EXPECT_NE(e.Message().find("line " + std::to_string(line) + ": number 1e999"), std::string::npos) << where << ": " << e.Message();
        }
      }
}

const std::string kVrmlSquare =
    "Separator {\n"
    "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
    "  IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n"
    "}\n";

TEST(VrmlFile, AQuadBecomesTwoTrianglesOverWeldedCorners) {
  TGLFreeForm form;
  LoadVrml(form, "#VRML V1.0 ascii\n" + kVrmlSquare);
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  const TMeshObject& mesh = *form.MeshObjects()[0];
  EXPECT_EQ(mesh.TriangleCount(), 2);
  EXPECT_EQ(mesh.Vertices().Count(), 4);  // flat: the shared corners weld
  EXPECT_EQ(mesh.Normals()[0], (TAffineVector3f{0, 0, 1}));
  auto& group = *dynamic_cast<TFGVertexIndexList*>(mesh.FaceGroups().FaceGroupAt(0));
  EXPECT_EQ(group.VertexIndices().Count(), 6);
  EXPECT_EQ(mesh.Vertices()[group.VertexIndices()[5]], (TAffineVector3f{0, 1, 0}));
}

TEST(VrmlFile, CornersWeldWhereTheirNormalsAreEqualNumbers) {
  // The two triangles share points 0 and 2 with normals that differ only in the signs of their
  // zeros (all three negative, or the transform's sums would make them positive).
  TGLFreeForm form;
  LoadVrml(form, "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
             "Normal { vector [ 0 0 0, -0 -0 -0 ] }\n"
             "IndexedFaceSet { coordIndex [ 0 1 2 -1 0 2 3 -1 ] normalIndex [ 0 0 0 -1 1 1 1 -1 ] } }\n");
  EXPECT_EQ(form.MeshObjects()[0]->Vertices().Count(), 4);
}

TEST(VrmlFile, APentagonIsSplitIntoThreeTriangles) {
  TGLFreeForm form;
  LoadVrml(form, "Coordinate3 { point [ 0 0 0, 2 0 0, 3 1 0, 1 2 0, -1 1 0 ] }\nIndexedFaceSet { coordIndex [ 0 1 2 3 4 -1 ] }\n");
  EXPECT_EQ(form.MeshObjects()[0]->TriangleCount(), 3);
}

TEST(VrmlFile, FaceSetsOfOnePointListEachKeepTheirCornersAfterTheOnesBefore) {
  // The second face set's triangle is begun in one index array and ended in the next.
  TGLFreeForm form;
  LoadVrml(form, "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
             "IndexedFaceSet { coordIndex [ 0 1 2 -1 ] }\n"
             "IndexedFaceSet { coordIndex [ 0 2 ] coordIndex [ 3 -1 ] }\n");
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  const TMeshObject& mesh = *form.MeshObjects()[0];
  ASSERT_EQ(mesh.FaceGroups().Count(), 2);
  EXPECT_EQ(mesh.Vertices().Count(), 6);
  EXPECT_EQ(mesh.Normals().Count(), 6);
  const std::vector<TAffineVector3f> expected[] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  for (int k = 0; k < 2; ++k) {
    auto& group = *dynamic_cast<TFGVertexIndexList*>(mesh.FaceGroups().FaceGroupAt(k));
    ASSERT_EQ(group.VertexIndices().Count(), 3) << k;
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(group.VertexIndices()[c], 3 * k + c) << k;
      EXPECT_EQ(mesh.Vertices()[group.VertexIndices()[c]], expected[k][size_t(c)]) << k;
      EXPECT_NEAR(mesh.Normals()[group.VertexIndices()[c]].z, 1, 1e-6) << k;
    }
  }
}

TEST(VrmlFile, TransformsMoveByTheCentreAndTurnAQuarterWithAnyRotation) {
  const std::string points = "Coordinate3 { point [ 1 0 0 ] }";
  auto first = [&](const std::string& transform) {
    TGLFreeForm form;
    LoadVrml(form, "Separator { " + transform + " " + points + " }");
    return form.MeshObjects()[0]->Vertices()[0];
  };
  EXPECT_EQ(first("Transform { center 1 2 3 translation 9 9 9 }"), (TAffineVector3f{2, 2, 3}));
  EXPECT_EQ(first("Transform { rotation 0 0 0 0 }"), (TAffineVector3f{1, 0, 0}));
  const TAffineVector3f turned = first("Transform { rotation 0 0 1 0 }");
  EXPECT_NEAR(turned.x, 0, 1e-6);
  EXPECT_NEAR(std::fabs(turned.y), 1, 1e-6);
}

TEST(VrmlFile, NormalsAreAveragedOnlyWithinTheCreaseAngle) {
  // Two triangles folded along the edge 0-1 at a right angle.
  const std::string fold =
      "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ] }\nIndexedFaceSet { coordIndex [ 0 1 2 -1 1 0 3 -1 ] }\n";
  for (auto [hints, shared] : {std::pair{"", 2}, std::pair{"ShapeHints { creaseAngle 1.6 }\n", 1}}) {
    TGLFreeForm form;
    LoadVrml(form, hints + fold);
    const TMeshObject& mesh = *form.MeshObjects()[0];
    // Face normals keep the two shared points apart in each face; averaged ones weld them.
    EXPECT_EQ(mesh.Vertices().Count(), shared == 2 ? 6 : 4) << hints;
  }
}

// The finished mesh object of a file without normals, worked out plainly: each face set's corners
// with normals creased as described (the other triangles using the corner's point, in triangle
// order, averaged with the corner's face when all lie within the crease angle), welded to the first
// equal earlier corner and compacted in order, each set's points after those before.
struct TFinishedMesh {
  std::vector<TAffineVector3f> positions, normals, texCoords;
  std::vector<std::vector<int>> indices;  // per face set
};

TFinishedMesh FinishPlainly(const std::vector<TAffineVector3f>& points, const std::vector<TAffineVector3f>& texCoords,
                            const std::vector<std::vector<int>>& faceSets, float creaseAngle) {
  TFinishedMesh out;
  for (const std::vector<int>& corners : faceSets) {
    const size_t triangles = corners.size() / 3;
    std::vector<TAffineVector3f> faces;
    for (size_t t = 0; t < triangles; ++t) {
      const TAffineVector3f &p0 = points[size_t(corners[3 * t])], &p1 = points[size_t(corners[3 * t + 1])],
                            &p2 = points[size_t(corners[3 * t + 2])];
      faces.push_back(VectorNormalizeAffine(
          VectorCrossProductAffine(VectorNormalizeAffine(VectorSubtractAffine(p1, p0)), VectorNormalizeAffine(VectorSubtractAffine(p2, p0)))));
    }
    std::vector<TAffineVector3f> position, normal, texCoord;
    for (size_t c = 0; c < corners.size(); ++c) {
      const size_t t = c / 3;
      const int point = corners[c];
      std::vector<size_t> atPoint;  // the triangles using the point, in order
      for (size_t g = 0; g < triangles; ++g)
        if (corners[3 * g] == point || corners[3 * g + 1] == point || corners[3 * g + 2] == point) atPoint.push_back(g);
      bool smooth = atPoint.size() > 1;
      for (size_t g : atPoint) smooth = smooth && (g == t || VectorDotProductAffine(faces[t], faces[g]) > std::cos(creaseAngle));
      // The corner's own face first, then the others; at a point of more than 64 triangles, all of
      // them in order (the one sum of the point).
      const size_t first = atPoint.size() > 64 ? atPoint[0] : t;
      TAffineVector3f sum = faces[first];
      for (size_t g : atPoint)
        if (g != first) sum = VectorAddAffine(sum, faces[g]);
      position.push_back(points[size_t(point)]);
      normal.push_back(smooth ? VectorNormalizeAffine(sum) : faces[t]);
      if (!texCoords.empty()) texCoord.push_back(texCoords[size_t(point)]);
    }
    std::vector<int> place(corners.size());
    std::vector<int>& indices = out.indices.emplace_back();
    for (size_t c = 0; c < corners.size(); ++c) {
      size_t first = 0;  // a corner with a NaN normal equals no other, nor itself
      while (first < c && !(position[first] == position[c] && normal[first] == normal[c] && (texCoord.empty() || texCoord[first] == texCoord[c])))
        ++first;
      if (first == c) {
        place[c] = int(out.positions.size());
        out.positions.push_back(position[c]), out.normals.push_back(normal[c]);
        if (!texCoord.empty()) out.texCoords.push_back(texCoord[c]);
      } else {
        place[c] = place[first];
      }
      indices.push_back(place[c]);
    }
  }
  return out;
}

void ExpectSameBitsVrml(const TAffineVectorList& got, const std::vector<TAffineVector3f>& expected, const char* what) {
  ASSERT_EQ(got.Count(), int(expected.size())) << what;
  for (int i = 0; i < got.Count(); ++i)
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(std::bit_cast<uint32_t>((&got[i].x)[k]), std::bit_cast<uint32_t>((&expected[size_t(i)].x)[k])) << what << " " << i;
}

// The form's one mesh object is `expected`, bit for bit.
void ExpectFinishedAs(const TGLFreeForm& form, const TFinishedMesh& expected) {
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  const TMeshObject& mesh = *form.MeshObjects()[0];
  ExpectSameBitsVrml(mesh.Vertices(), expected.positions, "positions");
  ExpectSameBitsVrml(mesh.Normals(), expected.normals, "normals");
  ExpectSameBitsVrml(mesh.TexCoords(), expected.texCoords, "texture coordinates");
  ASSERT_EQ(mesh.FaceGroups().Count(), int(expected.indices.size()));
  for (size_t k = 0; k < expected.indices.size(); ++k) {
    auto& group = *dynamic_cast<TFGVertexIndexList*>(mesh.FaceGroups().FaceGroupAt(int(k)));
    EXPECT_EQ(std::vector<int>(group.VertexIndices().List(), group.VertexIndices().List() + group.VertexIndices().Count()),
              expected.indices[k])
        << k;
  }
}

TEST(VrmlFile, CreasedNormalsAndWeldedCornersAreThoseWorkedOutPlainly) {
  // A bumpy grid of triangles, some folds within the crease angle and some beyond it; one run has
  // texture coordinates and a second face set over the same points.
  const int side = 6;
  std::vector<TAffineVector3f> points, texCoords;
  std::string text = "Separator { ShapeHints { creaseAngle 1.0 }\nCoordinate3 { point [\n";
  std::string texts = "TextureCoordinate2 { point [\n";
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const std::string coordinates[] = {std::to_string(x * 0.5137 + y * 0.0613), std::to_string(y * 0.4871 - x * 0.0127),
                                         std::to_string((x * 7 + y * 13) % 5 * 0.1173 + x * 0.0131)};
      points.push_back({std::strtof(coordinates[0].c_str(), nullptr), std::strtof(coordinates[1].c_str(), nullptr),
                        std::strtof(coordinates[2].c_str(), nullptr)});
      text += coordinates[0] + " " + coordinates[1] + " " + coordinates[2] + ",\n";
      texCoords.push_back({float(x) / 8, float(y) / 4, 0});
      texts += std::to_string(float(x) / 8) + " " + std::to_string(float(y) / 4) + ",\n";
    }
  text += "] }\n";
  // All triangles in one face set, or in two that meet along row 3 (whose points are then in both).
  for (size_t sets : {1, 2}) {
    std::vector<std::vector<int>> faceSets(sets);
    std::vector<std::string> faces(sets);
    for (int y = 0; y + 1 < side; ++y)
      for (int x = 0; x + 1 < side; ++x) {
        const int i = y * side + x;
        const size_t set = sets == 2 && y >= 3 ? 1 : 0;
        for (int corner : {i, i + 1, i + side, i + 1, i + side + 1, i + side}) faceSets[set].push_back(corner);
        faces[set] += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + side) + " -1 " +
                      std::to_string(i + 1) + " " + std::to_string(i + side + 1) + " " + std::to_string(i + side) + " -1\n";
      }
    std::string faceText;
    for (const std::string& set : faces) faceText += "IndexedFaceSet { coordIndex [ " + set + "] }\n";
    for (bool textured : {false, true}) {
      TGLFreeForm form;
      LoadVrml(form, text + (textured ? texts + "] }\n" : "") + faceText + "}\n");
      const TFinishedMesh expected = FinishPlainly(points, textured ? texCoords : std::vector<TAffineVector3f>{}, faceSets, 1.0f);
      ExpectFinishedAs(form, expected);
      // The fixture shows both kinds of corner: some welded over smooth normals, some kept apart by a crease.
      EXPECT_LT(expected.positions.size(), 2 * 25 * 3u);
      EXPECT_GT(expected.positions.size(), size_t(side * side + side));
    }
  }
}

TEST(VrmlFile, APointOfManyTrianglesWeldsItsCornersAsWorkedOutPlainly) {
  // Fans of 5 to 257 triangles about a centre point: its corners are many more than a grid point's.
  // Flat, the centre's corners all share one normal and weld; with the rim raised and lowered in
  // turn, some folds lie beyond the crease angle and some corners stay apart. With the rim on a
  // tilted plane the faces' normals differ a little, all within the crease angle: past 64 triangles
  // the centre's one sum gives its corners one normal, and they weld. With the rim lowered evenly
  // the fan is a cone whose tip lies off its axis: its faces' normals spread about the axis by
  // angles from within a quarter of the crease angle to beyond all of it, so that every face at
  // the tip passes the test with every other, or some do, or none; one cone also has a degenerate
  // triangle at its tip, which fails the test with all.
  struct TRim {
    double tilt, raise, cone;
    bool degenerate = false;
  };
  const TRim kFlat{0, 0, 0}, kRaised{0, 0.21, 0}, kTilted{0.37, 0, 0};
  const std::vector<TRim> rims = {kFlat, kRaised, kTilted, {0, 0, 0.12}, {0, 0, 0.25}, {0, 0, 0.4}, {0, 0, 0.8},
                                  {0, 0, 0.25, true}};
  std::set<std::string> outcomes;  // of the cones past 64 triangles: "welded", "some apart", "all apart"
  for (int n : {5, 9, 40, 100, 257})
    for (const TRim& rim : rims) {
      std::vector<TAffineVector3f> points = {{2.25f, 2.5f, 0}};
      std::string text = "Separator { ShapeHints { creaseAngle 0.6 }\nCoordinate3 { point [ 2.25 2.5 0,\n";
      std::vector<std::vector<int>> fan(1);
      std::string faces;
      for (int k = 0; k < n; ++k) {
        const double turn = 2 * 3.14159265358979 * k / n;
        const double height = k % 3 * rim.raise + rim.tilt * (std::cos(turn) + 0.57 * std::sin(turn)) - rim.cone;
        const std::string coordinates[] = {std::to_string(2 + std::cos(turn)), std::to_string(3 + std::sin(turn)),
                                           std::to_string(height)};
        points.push_back({std::strtof(coordinates[0].c_str(), nullptr), std::strtof(coordinates[1].c_str(), nullptr),
                          std::strtof(coordinates[2].c_str(), nullptr)});
        text += coordinates[0] + " " + coordinates[1] + " " + coordinates[2] + ",\n";
        for (int corner : {0, 1 + k, 1 + (k + 1) % n}) fan[0].push_back(corner);
        faces += "0 " + std::to_string(1 + k) + " " + std::to_string(1 + (k + 1) % n) + " -1\n";
      }
      if (rim.degenerate) {
        for (int corner : {0, 1, 1}) fan[0].push_back(corner);
        faces += "0 1 1 -1\n";
      }
      TGLFreeForm form;
      LoadVrml(form, text + "] }\nIndexedFaceSet { coordIndex [ " + faces + "] }\n}\n");
      const TFinishedMesh expected = FinishPlainly(points, {}, fan, 0.6f);
      ExpectFinishedAs(form, expected);
      const size_t count = expected.positions.size(), atTip = size_t(std::count(expected.positions.begin(), expected.positions.end(), points[0]));
      if (rim.cone > 0 && n > 64) outcomes.insert(atTip == 1 ? "welded" : atTip < size_t(n) ? "some apart" : "all apart");
      if (rim.raise == 0 && rim.cone == 0 && (rim.tilt == 0 || n > 64)) {
        EXPECT_EQ(count, size_t(n + 1)) << n << " " << rim.tilt;
      } else if (rim.raise > 0) {
        EXPECT_GT(count, size_t(n + 1)) << n;
      }
    }
  EXPECT_EQ(outcomes, (std::set<std::string>{"welded", "some apart", "all apart"}));
}

TEST(VrmlFile, MaterialsByDefNameAreSharedAndUsed) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  LoadVrml(form, "DEF Red Material { diffuseColor 1 0 0 transparency 0.25 }\n"
             "Separator { DEF Red Material { shininess 0.5 } " + kVrmlSquare + " }\n"
             "Separator { Material { } USE red " + kVrmlSquare + " }\n");
  ASSERT_EQ(library.Materials()->Count(), 2);  // red and UntitledMaterial0
  TGLLibMaterial& red = *library.Materials()->FindByName("red");
  EXPECT_EQ(red.Material()->FrontProperties()->Diffuse()->Color(), (TVector4f{1, 0, 0, 0.75f}));
  EXPECT_EQ(red.Material()->FrontProperties()->Shininess(), 64);
  EXPECT_EQ(red.Material()->BlendingMode(), bmTransparency);
  EXPECT_NE(library.Materials()->FindByName("UntitledMaterial0"), nullptr);
  EXPECT_EQ(form.MeshObjects()[1]->FaceGroups().FaceGroupAt(0)->MaterialName(), "red");
  EXPECT_EQ(form.MeshObjects()[0]->FaceGroups().FaceGroupAt(0)->MaterialName(), "red");
}

TEST(VrmlFile, BrokenFilesAreRefusedNamingTheFileAndLine) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "Separator {\n";
  std::string rows = "Coordinate3 { point [\n";
  for (int i = 0; i < 5; ++i) rows += "      0.5 -0.25 1,\n";
  std::string manyCorners = "Coordinate3 { point [ 0 0 0 1 0 0 0 1 0 ] }\nIndexedFaceSet { coordIndex [";
  for (int i = 0; i < 300; ++i) manyCorners += " " + std::to_string(i % 3);
  const struct {
    const char* what;
    std::string text, message;
  } cases[] = {
      {"VRML 2.0", "#VRML V2.0 utf8\nShape { }\n", "only VRML 1.0 files are read"},
      {"index not an integer", "Coordinate3 { point [ 0 0 0 ] }\nIndexedFaceSet {\n coordIndex [ 0, 1.5, 2, -1 ] }",
       "line 3: '1.5' is not a valid integer value"},
      {"index beyond an integer", "Coordinate3 { point [ 0 0 0 ] }\nIndexedFaceSet { coordIndex [ 0, 4666666666 ] }",
       "line 2: '4666666666' is not a valid integer value"},
      {"index beyond the points", "Coordinate3 { point [ 0 0 0, 1 0 0 ] }\nIndexedFaceSet { coordIndex [ 0 1 2 -1 ] }",
       "line 2: coordinate index 2 is beyond the 2 given"},
      {"normal indices short", "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\nNormal { vector [ 0 0 1 ] }\n"
                               "IndexedFaceSet { coordIndex [ 0 1 2 -1 0 2 1 -1 ] normalIndex [ 0 0 0 -1 ] } }",
       "3 normal indices for 6 corners"},
      {"normal beyond the normals", "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\nNormal { vector [ 0 0 1 ] }\n"
                                    "IndexedFaceSet { coordIndex [ 0 1 2 -1 ] } }",
       "normal index 1 is beyond the 1 given"},
      {"faces without points", "Coordinate3 { point [ 1 2 ] }\nIndexedFaceSet { coordIndex [ 0 1 2 -1 ] }",
       "line 2: coordinate index 0 is beyond the 0 given"},
      {"number out of range", "Coordinate3 {\n point [ 0 0 1e999 ] }", "line 2: number 1e999 out of range"},
      {"number out of range after lines of numbers", "Coordinate3 { point [ 0 0 0,\n 1 1 1,\r\n 2 2 1e999 ] }",
       "line 3: number 1e999 out of range"},
      {"number out of range after indented rows", rows + "      2 2 1e999 ] }\nSeparator { Info { string \"passed over\" } }\n",
       "line 7: number 1e999 out of range"},
      {"nesting too deep", deep, "nodes nested deeper than 256"},
      {"too many corners", manyCorners + " -1 ] }", "a polygon of 300 corners"},
      {"corners too far apart", "Coordinate3 { point [ 0 0 0, 20000 0 0, 30000 10000 0, 10000 20000 0, -10000 10000 0 ] }\n"
                                "IndexedFaceSet { coordIndex [ 0 1 2 3 4 -1 ] }",
       "Failed to tessellate polygon."},
  };
  for (const auto& c : cases) {
    TGLFreeForm form;
    ExpectRefused([&] { LoadVrml(form, c.text, "broken.wrl"); }, c.what, c.message, "broken.wrl");
  }
}

}  // namespace
}  // namespace kv

// LWO2 objects: layers, polygons into triangles by surface, vertex maps, surfaces into materials,
// smoothed corner normals, and refused files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/material/lib_material.h"
#include "core/material/material.h"
#include "core/material/material_library.h"
#include "mesh/base_mesh.h"
#include "mesh/face_group.h"
#include "mesh/formats/lwo_chunks.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "support/expect_refused.h"
#include "support/load_model_bytes.h"
#include "support/lwo_test_writer.h"
#include "support/triangle_area.h"

namespace kv {
namespace {

using namespace test::lwo;
using test::ExpectRefused;
using test::Replaced;

void LoadLwo(TGLBaseMesh& mesh, const std::string& bytes, const std::string& name = "model.lwo") {
  test::LoadModelBytes(mesh, bytes, name);
}

TFGVertexNormalTexIndexList& GroupLwo(TGLBaseMesh& mesh, int object, int group) {
  return *dynamic_cast<TFGVertexNormalTexIndexList*>(mesh.MeshObjects()[object]->FaceGroups().FaceGroupAt(group));
}

// Two layers: the first with a quad, a triangle, a two-point line and a pentagon over six points,
// tagged with two surfaces, and a UV map; the second with one triangle. The surfaces come last.
std::string TwoLayerModel() {
  const std::string uv = Chunk("VMAP", std::string("TXUV") + U2(2) + S0("uv") + U2(2) + F4(0.5f) + F4(0.25f) +
                                           U2(5) + F4(1) + F4(1));
  return Form(Tags({"Wood", "Metal"}) + Layer("Stock") +
              Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 2, 0}}) + uv +
              Faces({{0, 1, 2, 3}, {1, 4, 2}, {0, 5}, {0, 1, 4, 5, 3}}) + SurfTags({0, 1, 0, 0}) +
              Layer("Barrel") + Points({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}) + Faces({{0, 1, 2}}) + SurfTags({1}) +
              Surface("Wood", SubChunk("COLR", Vec(1, 0.5f, 0.25f)) + SubChunk("DIFF", F4(0.5f)) +
                                  SubChunk("TRAN", F4(0.3f)) + SubChunk("GLOS", F4(0.5f))) +
              Surface("Metal", SubChunk("SPEC", F4(1)), "Wood"));
}

TEST(LwoFile, LayersBecomeMeshObjectsWithTrianglesGroupedBySurface) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  LoadLwo(form, TwoLayerModel());
  ASSERT_EQ(form.MeshObjects().Count(), 2);
  const TMeshObject& stock = *form.MeshObjects()[0];
  EXPECT_EQ(stock.Name(), "Stock");
  EXPECT_EQ(form.MeshObjects()[1]->Name(), "Barrel");
  EXPECT_EQ(stock.Vertices().Count(), 6);
  EXPECT_EQ(stock.Vertices()[5], (TAffineVector3f{2, 2, 0}));
  // Texture coordinates by point; points no map names keep zero.
  EXPECT_EQ(stock.TexCoords()[2], (TAffineVector3f{0.5f, 0.25f, 0}));
  EXPECT_EQ(stock.TexCoords()[5], (TAffineVector3f{1, 1, 0}));
  EXPECT_EQ(stock.TexCoords()[0], (TAffineVector3f{0, 0, 0}));
  // Wood: the quad as (0,1,2)(0,2,3), the line as a degenerate triangle, the pentagon (convex, a
  // corner on a line) as its fan.
  TFGVertexNormalTexIndexList& wood = GroupLwo(form, 0, 0);
  EXPECT_EQ(wood.MaterialName(), "Wood");
  const std::vector<int> woodCorners{0, 1, 2, 0, 2, 3, 0, 5, 0, 0, 1, 4, 0, 4, 5, 0, 5, 3};
  ASSERT_EQ(wood.VertexIndices().Count(), 18);
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(wood.VertexIndices()[i], woodCorners[size_t(i)]);
    EXPECT_EQ(wood.TexCoordIndices()[i], woodCorners[size_t(i)]);
    EXPECT_EQ(wood.NormalIndices()[i], i);  // every corner its own normal
  }
  EXPECT_EQ(GroupLwo(form, 0, 1).MaterialName(), "Metal");
  EXPECT_EQ(GroupLwo(form, 0, 1).VertexIndices().Count(), 3);
  // The next group's corners take the layer's next normals.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GroupLwo(form, 0, 1).NormalIndices()[i], 18 + i);
    EXPECT_EQ(GroupLwo(form, 0, 1).TexCoordIndices()[i], GroupLwo(form, 0, 1).VertexIndices()[i]);
  }
  EXPECT_EQ(stock.Normals()[0], (TAffineVector3f{0, 0, 1}));
  EXPECT_EQ(form.MeshObjects()[1]->TriangleCount(), 1);
  // Surfaces: converted although they follow the layers; Metal takes Wood's colour as its source.
  const TGLMaterial& woodMaterial = *library.Materials()->FindByName("Wood")->Material();
  EXPECT_EQ(woodMaterial.BlendingMode(), bmTransparency);
  const TVector4f diffuse = woodMaterial.FrontProperties()->Diffuse()->Color();
  EXPECT_FLOAT_EQ(diffuse.x, 0.5f);
  EXPECT_FLOAT_EQ(diffuse.z, 0.125f);
  EXPECT_FLOAT_EQ(diffuse.w, 0.3f);
  EXPECT_EQ(woodMaterial.FrontProperties()->Shininess(), 11);
  const TGLMaterial& metal = *library.Materials()->FindByName("Metal")->Material();
  EXPECT_EQ(metal.BlendingMode(), bmTransparency);
  EXPECT_FLOAT_EQ(metal.FrontProperties()->Specular()->Color().y, 0.5f);
}

// Polygons of any corner count: a concave hexagon (an L) and a convex one are split into triangles
// covering their area, the convex one as its fan; a polygon whose edges cross, or whose corners lie
// on a line, is dropped and counted; the lists hold only the corners kept.
TEST(LwoFile, PolygonsOfManyCornersSplitIntoTheirAreaAndBadOnesAreDropped) {
  TGLFreeForm form;
  LoadLwo(form, Form(Tags({"Paint"}) + Layer("Body") +
                     Points({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0},
                             {0, 0, 1}, {2, 0, 1}, {3, 1, 1}, {2, 2, 1}, {0, 2, 1}, {-1, 1, 1}}) +
                     Faces({{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}, {0, 2, 1, 3, 4}, {0, 1, 6, 7}, {0, 2, 0, 2, 0}}) +
                     SurfTags({0, 0, 0, 0, 0})));
  EXPECT_EQ(form.MeshObjects().TriangleCount(), 8);
  EXPECT_NEAR(test::TriangleArea(form.MeshObjects()), 3 + 6, 1e-6);
  EXPECT_EQ(form.LoadOmissions().droppedPolygons, 3);  // two whose edges cross, one on a line
  const TFGVertexNormalTexIndexList& group = GroupLwo(form, 0, 0);
  EXPECT_EQ(group.NormalIndices().Count(), 24);
  EXPECT_EQ(form.MeshObjects()[0]->Normals().Count(), 24);
  EXPECT_EQ(std::vector<int>(group.VertexIndices().List() + 12, group.VertexIndices().List() + 24),
            (std::vector<int>{6, 7, 8, 6, 8, 9, 6, 9, 10, 6, 10, 11}));
}

// Only faces are drawn: a layer's subdivision patches give no triangles, and are counted as
// skipped, so a model made of them does not load as nothing without a word.
TEST(LwoFile, SubdivisionPatchesAreNotDrawnAndAreCountedAsSkipped) {
  TGLFreeForm form;
  LoadLwo(form, Form(Tags({"Paint"}) + Layer("Body") + Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                     Polygons("PTCH", {{0, 1, 2, 3}, {0, 2, 3}}) + SurfTags({0, 0}) + Faces({{0, 1, 2}}) +
                     SurfTags({0})));
  EXPECT_EQ(form.MeshObjects().TriangleCount(), 1);
  EXPECT_EQ(form.LoadOmissions().skippedRecords, 2);
  EXPECT_EQ(form.LoadOmissions().droppedPolygons, 0);
}

TEST(LwoFile, CornerNormalsAreSmoothedWithinTheSurfaceAngle) {
  // Two triangles folded 90 degrees along the edge 0-1.
  auto model = [](float angle) {
    return Form(Tags({"S"}) + Surface("S", SubChunk("SMAN", F4(angle))) + Layer("L") +
                Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) + Faces({{0, 1, 2}, {1, 0, 3}}) + SurfTags({0, 0}));
  };
  for (auto [angle, z] : {std::pair{0.0f, 1.0f}, std::pair{1.6f, std::sqrt(0.5f)}, std::pair{1.5f, 1.0f}}) {
    TGLFreeForm form;
    LoadLwo(form, model(angle));
    const TMeshObject& mesh = *form.MeshObjects()[0];
    const TAffineVector3f shared = mesh.Normals()[0], alone = mesh.Normals()[2];
    EXPECT_NEAR(shared.z, z, 1e-6) << angle;
    EXPECT_NEAR(alone.z, 1, 1e-6) << angle;  // point 2 belongs to one polygon only
  }
}

TEST(LwoFile, EachPolygonSmoothsWithinItsOwnSurfaceAngle) {
  // The fold above with each triangle on a surface of its own: only the one whose angle takes the
  // other in bends towards it.
  for (auto [first, second] : {std::pair{1.6f, 0.0f}, std::pair{0.0f, 1.6f}}) {
    TGLFreeForm form;
    LoadLwo(form, Form(Tags({"S", "T"}) + Surface("S", SubChunk("SMAN", F4(first))) + Surface("T", SubChunk("SMAN", F4(second))) +
                    Layer("L") + Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) + Faces({{0, 1, 2}, {1, 0, 3}}) +
                    SurfTags({0, 1})));
    const TMeshObject& mesh = *form.MeshObjects()[0];
    const TAffineVector3f firstShared = mesh.Normals()[0], secondShared = mesh.Normals()[3];  // both at a shared point
    EXPECT_NEAR(firstShared.z, first > 0 ? std::sqrt(0.5f) : 1, 1e-6) << first;
    EXPECT_NEAR(secondShared.y, second > 0 ? std::sqrt(0.5f) : 1, 1e-6) << second;
  }
}

TEST(LwoFile, OddChunksPadAndLongIndicesAndFlagsRead) {
  // An unknown chunk of odd size, a polygon with flag bits and four-byte point indices.
  const std::string pols = Chunk("POLS", std::string("FACE") + U2(0x4003) + U4(0xFF000000) + U2(1) + U2(2));
  TGLFreeForm form;
  LoadLwo(form, Form(Chunk("XTRA", "abc") + Layer("L") + Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + pols +
                  Chunk("PTAG", std::string("SURF") + U4(0xFF000000) + U2(0))));
  EXPECT_EQ(form.MeshObjects()[0]->TriangleCount(), 1);
  EXPECT_EQ(GroupLwo(form, 0, 0).VertexIndices()[0], 0);
  // Polygon tags with a long polygon index among short ones: each pair keeps its tag.
  TGLFreeForm tagged;
  const std::string pairs = std::string("SURF") + U2(0) + U2(0) + U4(0xFF000001) + U2(1) + U2(2) + U2(0) + U2(3) + U2(1) +
                            U2(4) + U2(1) + U2(5) + U2(0);
  LoadLwo(tagged, Form(Tags({"A", "B"}) + Layer("L") + Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                    Faces({{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}, {2, 0, 1}}) + Chunk("PTAG", pairs)));
  const std::vector<int> a{0, 1, 2, 2, 1, 0, 2, 0, 1}, b{1, 0, 2, 0, 2, 1, 1, 2, 0};
  for (int group = 0; group < 2; ++group) {
    const TIntegerList& corners = GroupLwo(tagged, 0, group).VertexIndices();
    ASSERT_EQ(corners.Count(), 9) << group;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(corners[i], (group == 0 ? a : b)[size_t(i)]) << group << " " << i;
  }
  // A layer whose points chunk is empty is an empty mesh object.
  TGLFreeForm empty;
  LoadLwo(empty, Form(Layer("L") + Chunk("PNTS", "")));
  EXPECT_EQ(empty.MeshObjects()[0]->Vertices().Count(), 0);
}

TEST(LwoFile, VertexMapsOfEveryDimensionRead) {
  // Three entries a map, the second with a long point index; the last stops short of room for a
  // long index, so that the entries are read both in bulk and one by one.
  const std::vector<float> values{0.5f, -1, 2, 3.25f, 4, 5, 6, 7, 8};
  for (int dimension : {1, 2, 3, 4}) {
    std::string body = std::string("WGHT") + U2(uint16_t(dimension)) + S0("map");
    for (int entry = 0; entry < 3; ++entry) {
      body += entry == 1 ? U4(0xFF000003) : U2(uint16_t(entry));
      for (int k = 0; k < dimension; ++k) body += F4(values[size_t(entry * dimension + k) % values.size()]);
    }
    const std::string bytes = Form(Layer("L") + Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) + Chunk("VMAP", body));
    TLWObjectFile file;
    file.ReadObject(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const auto& map = *ChunkAs<TLWVMap>(ChunkAs<TLWLayr>(file.Chunks[0].get())->FirstItem<TLWPnts>()->Items[0].get());
    EXPECT_EQ(std::vector<int>(map.PointIndices.begin(), map.PointIndices.end()), (std::vector<int>{0, 3, 2})) << dimension;
    ASSERT_EQ(map.Values.size(), size_t(3 * dimension)) << dimension;
    for (int i = 0; i < 3 * dimension; ++i) EXPECT_EQ(map.Values[size_t(i)], values[size_t(i) % values.size()]) << dimension;
  }
}

TEST(LwoFile, BrokenFilesAreRefusedNamingTheFileAndTheFault) {
  const std::string layer = Layer("L") + Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const std::string good = Form(Tags({"S"}) + layer + Faces({{0, 1, 2}}) + SurfTags({0}));
  const struct {
    const char* what;
    std::string bytes, message;
  } cases[] = {
      {"empty", "", "too few for the FORM header"},
      {"not IFF", "RIFF" + good.substr(4), "Invalid magic number"},
      {"LWOB", Replaced(good, "LWO2", "LWOB"), "Only Version 6.0+"},
      {"truncated chunk", good.substr(0, good.size() - 3), "claims"},
      {"cut in a chunk header", good + "PNT", "inside a chunk header"},
      {"point beyond the layer", Form(layer + Faces({{0, 1, 3}})), "point 3, the layer has 3 points"},
      {"point beyond the layer, polygons following", Form(layer + Faces({{0, 1, 2}, {0, 1, 3}, {0, 1, 2}})),
       "point 3, the layer has 3 points"},
      {"high point beyond the layer", Form(layer + Faces({{0, 0x9000, 2}, {0, 1, 2}})), "point 36864, the layer has 3"},
      {"polygon tag beyond the polygons", Form(Tags({"S"}) + layer + Faces({{0, 1, 2}}) + SurfTags({0, 0})),
       "polygon 1 is beyond the 1 polygons"},
      {"polygon tag beyond the polygons, pairs following",
       Form(Tags({"S"}) + layer + Faces({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}) + SurfTags({0, 0, 0, 0, 0})),
       "polygon 3 is beyond the 3 polygons"},
      {"tag beyond the tag list", Form(Tags({"S"}) + layer + Faces({{0, 1, 2}}) + SurfTags({4})), "tag 4 is beyond"},
      {"polygon tags before polygons", Form(layer + SurfTags({0})), "PTAG chunk before any POLS"},
      {"vertex map before points", Form(Layer("L") + Chunk("VMAP", std::string("TXUV") + U2(2) + S0("uv"))),
       "VMAP chunk before any PNTS"},
      {"polygons outside a layer", Form(Points({{0, 0, 0}}) + Faces({{0, 0, 0}})), "POLS chunk outside a layer"},
      {"map entry beyond the points",
       Form(layer + Chunk("VMAP", std::string("TXUV") + U2(2) + S0("uv") + U2(7) + F4(0) + F4(0))), "point 7 is beyond"},
      {"short sub-chunk", Form(Tags({"S"}) + Surface("S", SubChunk("SMAN", U2(1))) + layer + Faces({{0, 1, 2}})),
       "SMAN sub-chunk holds 2 bytes"},
  };
  for (const auto& c : cases) {
    TGLFreeForm form;
    ExpectRefused([&] { LoadLwo(form, c.bytes, "broken.lwo"); }, c.what, c.message, "broken.lwo");
  }
}

TEST(LwoFile, TagsNameTheFilesFirstSurfaceOfTheirNameAndAFileReadAgainHoldsOnlyItsOwnChunks) {
  // Tags over many surfaces, one name twice: a tag names the first surface of its name.
  std::vector<std::string> names;
  std::string surfaces;
  for (int i = 0; i < 40; ++i) names.push_back("S" + std::to_string(i * 7 % 40)), surfaces += Surface(names.back(), "");
  names.push_back("Twice");
  surfaces += Surface("Twice", SubChunk("SMAN", F4(0.5f))) + Surface("Twice", SubChunk("SMAN", F4(1.5f)));
  const std::string many = Form(Tags(names) + surfaces + Layer("L") + Points({{0, 0, 0}}));
  TLWObjectFile file;
  auto read = [&](const std::string& bytes) { file.ReadObject(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); };
  read(many);
  for (int tag = 0; tag < 40; ++tag) EXPECT_EQ(file.SurfaceByTag(tag)->SurfaceName, names[size_t(tag)]);
  EXPECT_EQ(file.SurfaceByTag(40)->SubchunkFloat(LWID("SMAN")), 0.5f);
  EXPECT_EQ(file.SurfaceByName("S41"), nullptr);
  // A broken file read in between leaves nothing of the first behind; the next file is read whole.
  EXPECT_THROW(read(many.substr(0, many.size() - 5)), EReadError);
  read(TwoLayerModel());
  int layers = 0;
  for (const auto& chunk : file.Chunks) layers += ChunkAs<TLWLayr>(chunk.get()) != nullptr;
  EXPECT_EQ(layers, 2);
  EXPECT_EQ(file.SurfaceByTag(1)->SurfaceName, "Metal");
  EXPECT_EQ(file.SurfaceByName("Twice"), nullptr);
}

TEST(LwoFile, MaterialsTakeASurfacesFirstSubchunkElseItsSourcesAndRefuseAShortOne) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  // Top repeats DIFF (the first counts) and takes its colour and transparency from Base.
  const std::string base = Surface("Base", SubChunk("COLR", Vec(1, 1, 1)) + SubChunk("DIFF", F4(0.25f)) + SubChunk("TRAN", F4(0.5f)));
  LoadLwo(form, Form(base + Surface("Top", SubChunk("DIFF", F4(0.5f)) + SubChunk("DIFF", F4(0.75f)) + SubChunk("SIDE", U2(2)), "Base") +
                  Layer("L") + Points({{0, 0, 0}})));
  const TGLMaterial& top = *library.Materials()->FindByName("Top")->Material();
  EXPECT_EQ(top.FrontProperties()->Diffuse()->Color(), (TVector4f{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(top.BlendingMode(), bmTransparency);
  EXPECT_EQ(top.FaceCulling(), fcNoCull);
  // A colour too short for its three values, met through the source, is refused.
  TGLMaterialLibrary otherLibrary;
  TGLFreeForm other;
  other.SetMaterialLibrary(&otherLibrary);
  ExpectRefused([&] { LoadLwo(other, Form(Surface("Top", "", "Base") + Surface("Base", SubChunk("COLR", F4(1)))), "short.lwo"); },
                "short colour", "COLR sub-chunk holds 4 bytes, 12 needed", "short.lwo");
}

TEST(LwoFile, SourceSurfacesThatLoopEndTheLookUp) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  LoadLwo(form, Form(Surface("A", "", "B") + Surface("B", "", "A") + Layer("L") + Points({{0, 0, 0}})));
  // No COLR in either: the default colour (0, 1, 2) times DIFF 0.
  EXPECT_EQ(library.Materials()->FindByName("A")->Material()->FrontProperties()->Diffuse()->Color().y, 0);
}

}  // namespace
}  // namespace kv

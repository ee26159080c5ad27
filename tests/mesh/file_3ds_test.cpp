// 3DS files: the chunk tree and its checks, smoothing-group normals, materials, the key-framer's
// tracks (carried, never applied), archives of the key-framed objects, and the shared model files.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/image/tga_image.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/math/vector_geometry.h"
#include "mesh/actor.h"
#include "mesh/file_3ds_scene_objects.h"
#include "mesh/formats/file_3ds.h"
#include "mesh/formats/file_3ds_objects.h"
#include "mesh/formats/file_3ds_name_index.h"
#include "mesh/formats/file_3ds_records.h"
#include "platform/binary_properties.h"
#include "platform/content_path.h"
#include "platform/streams.h"
#include "support/tds_test_writer.h"
#include "support/load_model_bytes.h"

namespace kv {
namespace {

using namespace test;

void Load3ds(TGLBaseMesh& mesh, const std::string& bytes, const std::string& name = "model.3ds") {
  test::LoadModelBytes(mesh, bytes, name);
}

std::string LoadError(const std::string& bytes) {
  TGLFreeForm form;
  try {
    Load3ds(form, bytes);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "loaded";
}

void ExpectNear3ds(const TAffineVector3f& got, const TAffineVector3f& want, const std::string& what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-4) << what << " component " << c;
}

TGLFile3DSDummyObject& Object3ds(TGLBaseMesh& mesh, int i) { return *dynamic_cast<TGLFile3DSDummyObject*>(mesh.MeshObjects()[i]); }

TAffineVector3f Translation3ds(const TMatrix& m) { return {m[3].x, m[3].y, m[3].z}; }

TEST(File3DS, ChunkTreeDecodesFixedPartsAndFindsSubChunksAfterThem) {
  // A named object (string fixed part), an unknown tag of 6 and of 10 bytes, extension data with a
  // child outside its range of tags, which ends it.
  const std::string file = Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Str("A") + Chunk(0x4010)) + Chunk(0x1234) +
                                                           Chunk(0x1235, U32(7))) +
                                             Chunk(0x8001, Chunk(0x8002) + Chunk(0x8010) + Chunk(0x8003)));
  TStringStream stream(file);
  T3DSDatabase db;
  db.LoadFromStream(stream);
  const int named = db.SearchChunkTree(0, 0x4000);
  ASSERT_GE(named, 0);
  EXPECT_EQ(db.ChunkString(named), "A");
  EXPECT_GE(db.FindChild(named, 0x4010), 0);
  const int small = db.SearchChunkTree(0, 0x1234), raw = db.SearchChunkTree(0, 0x1235);
  EXPECT_EQ(db.Node(small).FirstChild, -1);
  EXPECT_EQ(db.Read(raw).Int(), 7);
  EXPECT_EQ(db.Node(raw).FirstChild, -1);  // a raw block has no sub-chunks
  const int extension = db.SearchChunkTree(0, 0x8001);
  EXPECT_GE(db.FindChild(extension, 0x8002), 0);
  EXPECT_EQ(db.FindChild(extension, 0x8003), -1);
}

// The tags of a chunk's children in order.
std::vector<uint16_t> ChildTags(const T3DSDatabase& db, int chunk) {
  std::vector<uint16_t> tags;
  for (int c = db.Node(chunk).FirstChild; c >= 0; c = db.Node(c).NextSibling) tags.push_back(db.Node(c).Tag);
  return tags;
}

TEST(File3DS, ExtensionDataSkipsOverlongChunksAndLeavesAStrayTail) {
  // Inside extension data a chunk too long for it is passed over after its header (its bytes are read
  // as the next chunk) and a tail too short for a header is left; the chunks after the extension data
  // are read as usual and lie outside its sub-tree.
  const std::string extension =
      Chunk(0x8001, Chunk(0x8002) + U16(0x8003) + U32(500) + Chunk(0x8004, "x") + "abc");
  const std::string file = Chunk(0x4D4D, extension + Chunk(0x3D3D, Chunk(0x4000, Str("A"))));
  TStringStream stream(file);
  T3DSDatabase db;
  db.LoadFromStream(stream);
  const int data = db.SearchChunkTree(0, 0x8001);
  ASSERT_GE(data, 0);
  EXPECT_EQ(ChildTags(db, data), (std::vector<uint16_t>{0x8002, 0x8004}));
  EXPECT_EQ(db.SearchChunkTree(data, 0x4000), -1);
  EXPECT_EQ(db.ChunkString(db.SearchChunkTree(0, 0x4000)), "A");
  EXPECT_EQ(ChildTags(db, 0), (std::vector<uint16_t>{0x8001, 0x3D3D}));
}

std::string EditError(const std::function<void()>& edit) {
  try {
    edit();
  } catch (const E3DSError& e) {
    return e.Message();
  }
  return "done";
}

TEST(File3DS, ChunksAreInsertedByPriorityAndFoundAfterTheLoadedOnes) {
  const std::string file = Chunk(0x4D4D, Chunk(0x0002, U32(3)) + Chunk(0x3D3D) + Chunk(0xB000));
  TStringStream stream(file);
  T3DSDatabase db;
  db.LoadFromStream(stream);
  // 0x80F0 has no place (last), 0xB001 the highest (first), 0x2D2D one above 0x80F0 only.
  const int parentName = db.NewChunk(0x80F0, Str("Body.Left"));
  for (const uint16_t tag : {0x80F0, 0xB001, 0x2D2D})
    db.InsertSubChunkByPriority(0, tag == 0x80F0 ? parentName : db.NewChunk(tag));
  EXPECT_EQ(ChildTags(db, 0), (std::vector<uint16_t>{0xB001, 0x0002, 0x3D3D, 0xB000, 0x2D2D, 0x80F0}));
  EXPECT_EQ(db.SearchChunkTree(0, 0x80F0), parentName);
  EXPECT_EQ(db.ChunkString(parentName), "Body.Left");
  db.AppendSubChunk(db.SearchChunkTree(0, 0xB000), db.NewChunk(0xB002));
  EXPECT_GE(db.SearchChunkTree(0, 0xB002), 0);
  EXPECT_EQ(db.Read(db.SearchChunkTree(0, 0x0002)).Int(), 3);  // loaded chunks read as before
  // A made chunk whose data was dropped has nothing to read again.
  db.DropChunkData(parentName);
  EXPECT_NE(EditError([&] { db.ChunkString(parentName); }).find("chunk 0x80F0 made in memory"), std::string::npos);
}

TEST(File3DS, ADetachedCopyTakesTheDecodedDataAndCanBeLinkedAndDisposed) {
  const std::string file = Chunk(
      0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Str("A") + Chunk(0x4100, Chunk(0x4110, U16(1) + Floats({1, 2, 3}))))));
  TStringStream stream(file);
  T3DSDatabase db;
  db.LoadFromStream(stream);
  const int editor = db.SearchChunkTree(0, 0x3D3D), object = db.SearchChunkTree(0, 0x4000);
  const int points = db.SearchChunkTree(0, 0x4110);
  db.Read3DSChunkData(points);
  const int copy = db.DetachChunkCopy(object);
  EXPECT_EQ(db.Node(copy).Parent, -1);
  EXPECT_EQ(db.SearchChunkTree(editor, 0x4000), object);  // the copy is not in the tree
  const int copiedPoints = db.SearchChunkTree(copy, 0x4110);
  ASSERT_GE(copiedPoints, 0);
  EXPECT_NE(copiedPoints, points);
  EXPECT_TRUE(db.HasChunkData(copiedPoints));
  EXPECT_FALSE(db.HasChunkData(points));
  for (const int chunk : {points, copiedPoints}) {
    T3DSDatabase::TReader r = db.Read(chunk);
    EXPECT_EQ(r.Word(), 1);
    ExpectNear3ds(r.Point(), {1, 2, 3}, "points of chunk " + std::to_string(chunk));
  }
  EXPECT_EQ(db.ChunkString(copy), "A");

  // Linked after the source, then disposed of with its data.
  db.AppendSubChunk(editor, copy);
  EXPECT_EQ(db.SearchSiblings(db.Node(object).NextSibling, 0x4000), copy);
  db.DisposeChunkTree(copy);
  EXPECT_EQ(ChildTags(db, editor), (std::vector<uint16_t>{0x4000}));
  EXPECT_FALSE(db.HasChunkData(copiedPoints));
  EXPECT_EQ(db.Node(copy).Parent, -1);

  // Nothing to copy, a chunk that already has a place, a chunk under its own sub-tree.
  const int again = db.DetachChunkCopy(object);
  const std::function<void()> refused[] = {
      [&] { db.DetachChunkCopy(-1); },
      [&] { db.AppendSubChunk(editor, object); },
      [&] { db.InsertSubChunkByPriority(db.SearchChunkTree(again, 0x4110), again); },
      [&] { db.AppendSubChunk(again, 0); },
  };
  for (const auto& edit : refused)
    EXPECT_EQ(EditError(edit), "The argument passed to the function is invalid.\rUsually caused by a nil pointer or an "
                               "out of range numeric argument.");
  EXPECT_EQ(ChildTags(db, editor), (std::vector<uint16_t>{0x4000}));
}

TEST(File3DS, SearchesForSeveralTagsFindWhatOneTagSearchesFindBeforeAndAfterEdits) {
  // Tags close together and far apart, a tag asked twice and one that is not there.
  const std::string file = Chunk(
      0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Str("A") + Chunk(0x4100, Chunk(0x4110, U16(0)) + Chunk(0x4160, Floats({1, 0, 0})))) +
                                Chunk(0x4000, Str("B") + Chunk(0x4600, Floats({0, 0, 0})))) +
                  Chunk(0xB000, Chunk(0xB008, U32(0) + U32(1))));
  TStringStream stream(file);
  T3DSDatabase db;
  db.LoadFromStream(stream);
  const std::vector<std::vector<uint16_t>> lists = {
      {0x4110, 0x4160, 0x4600}, {0x4000, 0x4000, 0x4100}, {0x4600, 0x1234, 0xB008, 0x4160}, {0xB008, 0xB000, 0x4D4D}};
  const int object = db.SearchChunkTree(0, 0x4000);
  auto expectAgreement = [&](const char* when) {
    for (const int root : {0, db.SearchChunkTree(0, 0x3D3D), object, db.SearchChunkTree(0, 0xB000)})
      for (const std::vector<uint16_t>& tags : lists) {
        std::vector<int> found(tags.size());
        db.SearchChunkTreeTags(root, tags.data(), found.data(), int(tags.size()));
        for (size_t t = 0; t < tags.size(); ++t)
          EXPECT_EQ(found[t], db.SearchChunkTree(root, tags[t])) << when << ": tag " << tags[t] << " under " << root;
      }
  };
  expectAgreement("as loaded");
  // A chunk linked into the first object's sub-tree is found there, though made after every loaded chunk.
  const int light = db.NewChunk(0x4600, Floats({1, 2, 3}));
  db.AppendSubChunk(db.SearchChunkTree(object, 0x4100), light);
  EXPECT_EQ(db.SearchChunkTree(object, 0x4600), light);
  expectAgreement("after an edit");
}

TEST(File3DS, AMeshReadIntoARecordThatHeldAnotherIsTheMeshReadAfresh) {
  TTestMesh big = UnitCube();
  big.name = "A name longer than fifteen";
  big.smoothing.assign(12, 1);
  big.materials = {{"M", {0, 1, 2}}, {"N", {3, 4}}};
  big.texCoords.assign(8, {0.5f, 0.25f});
  big.localFrame = {0, 1, 0, -1, 0, 0, 0, 0, 1, 4, 5, 6};
  TTestMesh small;
  small.name = "B";
  small.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  small.faces = {{0, 1, 2}};
  small.materials = {{"M", {0}}};
  TStringStream stream(Scene(big.Write() + small.Write()));
  TFile3DS file;
  file.LoadFromStream(stream);
  auto expectSame = [](const TMesh3DS& got, const TMesh3DS& want) {
    EXPECT_EQ(got.Name, want.Name);
    EXPECT_EQ(got.Vertices, want.Vertices);
    EXPECT_EQ(got.TexCoords, want.TexCoords);
    ASSERT_EQ(got.Faces.size(), want.Faces.size());
    for (size_t f = 0; f < got.Faces.size(); ++f)
      EXPECT_EQ(std::tie(got.Faces[f].V1, got.Faces[f].V2, got.Faces[f].V3),
                std::tie(want.Faces[f].V1, want.Faces[f].V2, want.Faces[f].V3));
    EXPECT_EQ(got.SmoothGroups, want.SmoothGroups);
    ASSERT_EQ(got.MatArray.size(), want.MatArray.size());
    for (size_t g = 0; g < got.MatArray.size(); ++g) {
      EXPECT_EQ(got.MatArray[g].Name, want.MatArray[g].Name);
      EXPECT_EQ(got.MatArray[g].Faces, want.MatArray[g].Faces);
    }
    EXPECT_EQ(got.LocMatrix, want.LocMatrix);
  };
  TMesh3DS record;
  file.ReadMesh(0, record);
  file.ReadMesh(1, record);  // fewer faces, groups and lists than the mesh before
  expectSame(record, file.Mesh(1));
  file.ReadMesh(0, record);  // and more again
  expectSame(record, file.Mesh(0));
  EXPECT_EQ(record.MatArray.size(), 2u);
}

TEST(File3DS, ARecordLoadedAgainAnswersForTheNewStreamOnly) {
  auto scene = [](const std::string& material, const std::vector<std::string>& names) {
    std::string editor = Material(material), nodes;
    for (size_t i = 0; i < names.size(); ++i) {
      TTestMesh mesh = UnitCube();
      mesh.name = names[i];
      editor += mesh.Write();
      // Each node's parent is the node before it, named by its id.
      nodes += MeshNode(int16_t(i), names[i], int16_t(i) - 1, Track(0xB020, {{0, {float(i), 0, 0}}}));
    }
    return Scene(editor, KeyFramer(10, nodes));
  };
  TFile3DS file;
  TStringStream first(scene("Red", {"A", "B", "C"}));
  file.LoadFromStream(first);
  ASSERT_EQ(file.MeshCount(), 3);
  EXPECT_EQ(file.MeshMotion(2).Parent, "B");
  EXPECT_NE(file.MaterialByName("Red"), nullptr);
  TStringStream second(scene("Blue", {"D", "E"}));
  file.LoadFromStream(second);
  ASSERT_EQ(file.MeshCount(), 2);
  EXPECT_EQ(file.Mesh(1).Name, "E");
  ASSERT_EQ(file.MeshMotionCount(), 2);
  EXPECT_EQ(file.MeshMotion(1).Name, "E");
  EXPECT_EQ(file.MeshMotion(1).Parent, "D");
  EXPECT_EQ(file.MaterialByName("Red"), nullptr);
  ASSERT_NE(file.MaterialByName("Blue"), nullptr);
  EXPECT_EQ(file.MaterialCount(), 1);
}

TEST(File3DS, BadChunksAreRefusedNamingTheFileAndTheChunk) {
  const std::string cube = UnitCube().Write();
  TTestMesh badFace = UnitCube();
  badFace.faces[3] = {0, 1, 8};
  // The first bad face is named, wherever it lies, and indexes past 32767 are not taken as negative.
  TTestMesh badFaces = UnitCube();
  badFaces.faces[5] = {9, 0, 1}, badFaces.faces[2] = {0, 40000, 1};
  TTestMesh badLastFace = UnitCube();
  badLastFace.faces.push_back({0, 1, 65535});
  TTestMesh badGroup = UnitCube();
  badGroup.materials = {{"M", {0, 12}}};
  const std::pair<std::string, std::string> cases[] = {
      {"", "too short"},
      {Chunk(0x4D4D).substr(0, 4), "too short"},
      {U16(0x4D4D) + U32(1000) + cube, "declares 1000 bytes"},
      // A child reaching beyond its parent, and a chunk of size 0 (which would be read forever).
      {Chunk(0x4D4D, Chunk(0x3D3D, U16(0x4000) + U32(500) + "x")), "chunk 0x4000 at offset 12 declares 500 bytes"},
      {Chunk(0x4D4D, U16(0x3D3D) + U32(0) + std::string(10, '\0')), "chunk 0x3D3D at offset 6 declares 0 bytes"},
      // One byte short of a header, one byte past the parent.
      {Chunk(0x4D4D, U16(0x3D3D) + U32(5) + std::string(10, '\0')), "chunk 0x3D3D at offset 6 declares 5 bytes"},
      {Chunk(0x4D4D, U16(0x3D3D) + U32(8) + "x"), "chunk 0x3D3D at offset 6 declares 8 bytes, but chunk 0x4D4D"},
      {Chunk(0x4D4D, Chunk(0x3D3D) + "abc"), "3 stray bytes"},
      // Extension data skips a chunk too long for it, but not one shorter than its header.
      {Chunk(0x4D4D, Chunk(0x8001, U16(0x8002) + U32(3) + "zzzz")), "chunk 0x8002 at offset 12 declares 3 bytes"},
      // A name without its zero byte; more vertices than the chunk holds.
      {Scene(cube, KeyFramer(10, Chunk(0xB002, Chunk(0xB010, "Box")))), "string without its zero byte"},
      {Scene(Chunk(0x4000, Str("Box") + Chunk(0x4100, Chunk(0x4110, U16(1000) + Floats({1, 2, 3}))))),
       "1000 records of 12 bytes do not fit"},
      {Scene(badFace.Write()), "face 3 uses vertex 8 of 8"},
      {Scene(badFaces.Write()), "face 2 uses vertex 40000 of 8"},
      {Scene(badLastFace.Write()), "face 12 uses vertex 65535 of 8"},
      {Scene(Material("M") + badGroup.Write()), "names face 12 of 12"},
      {Scene(Chunk(0x4000, Str("B") + Chunk(0x4100, Chunk(0x4110, U16(1) + Floats({0, 0, 0})) +
                                                     Chunk(0x4120, U16(1) + U16(0) + U16(0) + U16(0) + U16(0) +
                                                                       Chunk(0x4130, Str("Missing") + U16(0)))))),
       "material \"Missing\""},
  };
  for (const auto& [bytes, fragment] : cases) {
    const std::string message = LoadError(bytes);
    EXPECT_NE(message.find("model.3ds"), std::string::npos) << message;
    EXPECT_NE(message.find(fragment), std::string::npos) << message;
  }
}

TEST(File3DS, FacesWithoutSmoothingGetTheirOwnVerticesAndFaceNormals) {
  TGLFreeForm form;
  Load3ds(form, Scene(UnitCube().Write()));
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  TMeshObject& cube = *form.MeshObjects()[0];
  EXPECT_EQ(cube.Name(), "Box");
  ASSERT_EQ(cube.Vertices().Count(), 36);
  ASSERT_EQ(cube.Normals().Count(), 36);
  EXPECT_EQ(cube.TriangleCount(), 12);
  auto* group = dynamic_cast<TFGVertexIndexList*>(cube.FaceGroups().FaceGroupAt(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->MaterialName(), "");  // no material library
  // Face 0 (0, 2, 1) lies in z = 0: (C - B) x (A - B) = (0, -1, 0) x (-1, -1, 0) points down.
  for (int k = 0; k < 3; ++k) ExpectNear3ds(cube.Normals()[group->VertexIndices()[k]], {0, 0, -1}, "bottom face");
  for (int k = 6; k < 9; ++k) ExpectNear3ds(cube.Normals()[group->VertexIndices()[k]], {0, 0, 1}, "top face");
}

TEST(File3DS, AMeshWithoutVerticesLoadsAsAnEmptyObject) {
  TTestMesh empty;
  empty.name = "Empty";
  empty.smoothing = {};
  TGLFreeForm form;
  Load3ds(form, Scene(empty.Write()));  // first in the load: its work lists have no block yet
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  EXPECT_EQ(form.MeshObjects()[0]->Vertices().Count(), 0);
  EXPECT_EQ(form.MeshObjects()[0]->TriangleCount(), 0);
}

// Face normals are worked out several faces at a time: every face, whole blocks and the faces left
// over, must get exactly the bits of the normal its own corners give, flat or summed, turned or not.
TEST(File3DS, EveryFaceGetsTheBitsOfItsOwnNormal) {
  TTestMesh mesh;
  for (int v = 0; v < 9; ++v)
    mesh.vertices.push_back({0.37f * float(v * v % 7), 1.3f * float(v % 4) - 0.11f * float(v), 0.71f * float((v * 5) % 9)});
  // Seven faces: a block of four and three left over, none degenerate, no two alike.
  mesh.faces = {{0, 1, 2}, {2, 3, 4}, {4, 5, 6}, {6, 7, 8}, {8, 0, 3}, {1, 5, 7}, {2, 6, 0}};
  auto faceNormal = [&](size_t f, float sign) {  // (C - B) x (A - B)
    const auto &a = mesh.vertices[mesh.faces[f][0]], &b = mesh.vertices[mesh.faces[f][1]], &c = mesh.vertices[mesh.faces[f][2]];
    const float px = a[0] - b[0], py = a[1] - b[1], pz = a[2] - b[2], qx = c[0] - b[0], qy = c[1] - b[1], qz = c[2] - b[2];
    return TAffineVector3f{sign * (qy * pz - qz * py), sign * (qz * px - qx * pz), sign * (qx * py - qy * px)};
  };
  auto bits = [](const TAffineVector3f& v) {
    return std::array<uint32_t, 3>{std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z)};
  };
  for (const bool smooth : {false, true})
    for (const TMeshNormalsOrientation orientation : {mnoDefault, mnoInvert}) {
      const float sign = orientation == mnoDefault ? 1.0f : -1.0f;
      TTestMesh variant = mesh;
      // Smoothed: faces 0 and 6 share a group (and corners 0 and 2 of each), face 3 is flat, the
      // others have groups of their own.
      if (smooth) variant.smoothing = {1, 2, 4, 0, 16, 32, 1};
      TGLFreeForm form;
      form.SetNormalsOrientation(orientation);
      Load3ds(form, Scene(variant.Write()));
      const TMeshObject& object = *form.MeshObjects()[0];
      const TIntegerList& corners =
          dynamic_cast<const TFGVertexIndexList&>(*object.FaceGroups().FaceGroupAt(0)).VertexIndices();
      ASSERT_EQ(corners.Count(), 21);
      const TAffineVector3f n0 = faceNormal(0, sign), n6 = faceNormal(6, sign);
      const TAffineVector3f shared = VectorNormalizeAffine({n0.x + n6.x, n0.y + n6.y, n0.z + n6.z});
      for (size_t f = 0; f < mesh.faces.size(); ++f)
        for (int k = 0; k < 3; ++k) {
          const bool summed = smooth && (f == 0 || f == 6) && k != 1;
          const TAffineVector3f want = summed ? shared : VectorNormalizeAffine(faceNormal(f, sign));
          EXPECT_EQ(bits(object.Normals()[corners[int(3 * f) + k]]), bits(want))
              << "face " << f << " corner " << k << (smooth ? " smoothed" : " flat") << " sign " << sign;
        }
    }
}

TEST(File3DS, FacesOfOneSmoothingGroupShareVerticesAndSumTheirNormals) {
  TTestMesh smooth = UnitCube();
  smooth.smoothing.assign(12, 1);
  TGLFreeForm form;
  Load3ds(form, Scene(smooth.Write()));
  TMeshObject& cube = *form.MeshObjects()[0];
  ASSERT_EQ(cube.Vertices().Count(), 8);
  // Every triangle has area 1/2, so its unnormalised normal has length 1. Corner (0, 0, 0) lies on
  // both bottom and both front triangles but on one of the left side's: (-1, -2, -2) / 3. Corner
  // (1, 1, 1) on both top and right triangles and one of the back's: (2, 1, 2) / 3.
  const float third = 1 / 3.0f;
  ExpectNear3ds(cube.Normals()[0], {-third, -2 * third, -2 * third}, "corner 0");
  ExpectNear3ds(cube.Normals()[6], {2 * third, third, 2 * third}, "corner 6");

  // Masks 0x3 and 0x2 have different lowest bits: their faces do not share vertices.
  TTestMesh split = UnitCube();
  for (int f = 0; f < 12; ++f) split.smoothing.push_back(f % 2 ? 0x2 : 0x3);
  TGLFreeForm other;
  Load3ds(other, Scene(split.Write()));
  EXPECT_GT(other.MeshObjects()[0]->Vertices().Count(), 8);

  // Inverted normals are the negated ones.
  TGLFreeForm inverted;
  inverted.SetNormalsOrientation(mnoInvert);
  Load3ds(inverted, Scene(smooth.Write()));
  ExpectNear3ds(inverted.MeshObjects()[0]->Normals()[0], {third, 2 * third, 2 * third}, "inverted corner 0");
}

TEST(File3DS, FaceGroupsHoldTheSplitCornersOfTheirFaces) {
  // Flat faces beside two smoothing groups, and a mapping that stops short of the last two vertices.
  TTestMesh cube = UnitCube();
  cube.smoothing = {0, 0, 1, 1, 2, 2, 0, 1, 2, 0, 1, 2};
  for (int v = 0; v < 6; ++v) cube.texCoords.push_back({0.1f * float(v), 1 - 0.1f * float(v)});
  TGLFreeForm plain;
  Load3ds(plain, Scene(cube.Write()));
  const TMeshObject& reference = *plain.MeshObjects()[0];
  auto groupIndices = [](const TMeshObject& object, int g) -> const TIntegerList& {
    return dynamic_cast<const TFGVertexIndexList&>(*object.FaceGroups().FaceGroupAt(g)).VertexIndices();
  };
  const TIntegerList& corners = groupIndices(reference, 0);
  ASSERT_EQ(corners.Count(), 36);
  for (int v : {6, 7}) EXPECT_EQ(reference.TexCoords()[v].x, 0) << "unmapped vertex " << v;
  EXPECT_FLOAT_EQ(reference.TexCoords()[5].x, 0.5f);

  std::vector<uint16_t> reversed;
  for (int f = 11; f >= 0; --f) reversed.push_back(uint16_t(f));
  const std::vector<std::vector<std::pair<std::string, std::vector<uint16_t>>>> cases = {
      {{"M", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
      {{"M", reversed}},
      {{"M", {1, 3, 5, 7, 9, 11}}, {"N", {0, 2, 4, 6, 8, 10}}},
      {{"M", {4}}},
  };
  for (const auto& materials : cases) {
    TTestMesh grouped = cube;
    grouped.materials = materials;
    TGLFreeForm form;
    Load3ds(form, Scene(Material("M") + Material("N") + grouped.Write()));
    const TMeshObject& object = *form.MeshObjects()[0];
    EXPECT_EQ(object.Vertices().Count(), reference.Vertices().Count());
    ASSERT_EQ(object.FaceGroups().Count(), int(materials.size()));
    for (size_t g = 0; g < materials.size(); ++g) {
      const TIntegerList& indices = groupIndices(object, int(g));
      const std::vector<uint16_t>& faces = materials[g].second;
      ASSERT_EQ(indices.Count(), int(faces.size()) * 3);
      for (size_t i = 0; i < faces.size(); ++i)
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(indices[int(3 * i) + k], corners[3 * faces[i] + k]) << "group " << g << " face " << faces[i];
    }
  }
}

TEST(File3DS, MaterialsGoToTheLibraryOncePerName) {
  TTestMesh a = UnitCube(), b = UnitCube();
  b.name = "Other";
  a.materials = {{"glass", {0, 1, 2, 3, 4, 5}}, {"wood", {6, 7, 8, 9, 10, 11}}};
  b.materials = {{"GLASS", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  Load3ds(form, Scene(Material("glass", {255, 0, 0}, 25) + Material("wood") + a.Write() + b.Write()));
  ASSERT_EQ(library.Materials()->Count(), 3);  // glass, wood, and GLASS (found ignoring case, named as used)
  TGLLibMaterial* glass = library.Materials()->FindByName("glass");
  ASSERT_NE(glass, nullptr);
  const TVector4f diffuse = glass->Material()->FrontProperties()->Diffuse()->Color();
  EXPECT_FLOAT_EQ(diffuse.x, 1);
  EXPECT_FLOAT_EQ(diffuse.w, 0.75f);
  EXPECT_EQ(glass->Material()->BlendingMode(), bmTransparency);
  EXPECT_EQ(library.Materials()->FindByName("wood")->Material()->BlendingMode(), bmOpaque);
  EXPECT_EQ(form.MeshObjects()[0]->FaceGroups().Count(), 2);
  EXPECT_EQ(form.MeshObjects()[0]->FaceGroups().FaceGroupAt(1)->MaterialName(), "wood");

  // A mesh without material groups gets one new default material.
  TGLMaterialLibrary plain;
  TGLFreeForm single;
  single.SetMaterialLibrary(&plain);
  Load3ds(single, Scene(UnitCube().Write()));
  ASSERT_EQ(plain.Materials()->Count(), 1);
  EXPECT_EQ(single.MeshObjects()[0]->FaceGroups().FaceGroupAt(0)->MaterialName(), plain.Materials()->MaterialAt(0)->Name());
}

TEST(File3DS, APercentageIsItsFirstHundredthsChunkElseItsFirstSingleElseZero) {
  const std::string hundredths = Chunk(0x0030, U16(40)), single = Chunk(0x0031, F32(0.25f));
  const struct {
    std::string body;  // of the shininess chunk
    float shininess;
  } cases[] = {
      {hundredths, 0.40f},
      {single, 0.25f},
      {single + hundredths, 0.40f},                             // hundredths win wherever they are
      {Chunk(0x0031, F32(0.5f) + hundredths), 0.40f},           // even below the single
      {Chunk(0x0030, U16(70) + hundredths) + hundredths, 0.70f},  // the first one met, not its child
      {Chunk(0x0002, U32(3)), 0.0f},
  };
  for (const auto& c : cases) {
    TStringStream stream(Scene(Chunk(0xAFFF, Chunk(0xA000, Str("m")) + Chunk(0xA040, c.body))));
    TFile3DS file;
    file.LoadFromStream(stream);
    ASSERT_EQ(file.MaterialCount(), 1);
    EXPECT_FLOAT_EQ(file.Material(0).Shininess, c.shininess) << c.body.size() << "-byte body";
  }
}

TEST(File3DS, AMissingTextureFailsTheLoadUnlessIgnored) {
  TTestMesh cube = UnitCube();
  cube.materials = {{"M", {0}}};
  const std::string file = Scene(Material("M", {1, 2, 3}, 0, "nowhere.bmp") + cube.Write());
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  try {
    Load3ds(form, file);
    ADD_FAILURE() << "loaded";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Error!loading main texture"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("nowhere.bmp"), std::string::npos) << e.Message();
  }
  form.SetIgnoreMissingTextures(true);
  Load3ds(form, file);
  EXPECT_EQ(form.MeshObjects().Count(), 1);
}

TEST(File3DS, MapsAreFoundBesideTheModelOrInTheTextureFoldersWhateverTheirCase) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("kv_3ds_maps_" + std::to_string(getpid()));
  fs::create_directories(folder / "Models");
  fs::create_directories(folder / "Textures");
  TTGAImage image;
  image.SetSize(2, 2, TPixelFormat::pf24bit);
  image.SaveToFile((folder / "Models" / "near.tga").string());
  image.SaveToFile((folder / "Textures" / "far.tga").string());
  SetGameFolder(folder.string() + "/");
  TTestMesh cube = UnitCube();
  cube.materials = {{"Near", {0, 1, 2, 3, 4, 5}}, {"Far", {6, 7, 8, 9, 10, 11}}};
  TGLMaterialLibrary library;
  library.SetTexturePaths("Textures\\");
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  Load3ds(form, Scene(Material("Near", {1, 1, 1}, 0, "NEAR.TGA") + Material("Far", {1, 1, 1}, 0, "Far.Tga") + cube.Write()),
       "Models\\box.3ds");
  SetGameFolder(".");
  fs::remove_all(folder);
  for (const char* name : {"Near", "Far"})
    EXPECT_EQ(library.Materials()->FindByName(name)->Material()->Texture()->Image()->ImageWidth(), 2) << name;
}

// The key-framer fixture: the unit cube with a quarter turn about Z, a move from (0, 0, 0) at frame
// 0 to (10, 0, 0) at frame 10, a scale key and hide keys at frames 3 and 6.
std::string MovingCube(std::array<float, 3> pivot = {0, 0, 0}) {
  const float quarter = 3.14159265f / 2;
  const std::string tracks = Track(0xB020, {{0, {0, 0, 0}}, {10, {10, 0, 0}}}) + Track(0xB021, {{0, {quarter, 0, 0, 1}}}) +
                             Track(0xB022, {{0, {1, 1, 1}}}) + Track(0xB029, {{3, {}}, {6, {}}});
  return Scene(UnitCube().Write(), KeyFramer(10, MeshNode(0, "Box", -1, tracks, pivot)));
}

// What an object shows: its model matrix is the identity, it is visible, and its extents and
// triangles are the stored unit cube's.
void ExpectStoredCube(TGLFile3DSDummyObject& cube, const std::string& what) {
  EXPECT_EQ(cube.CurrentData().ModelMatrix, IdentityHmgMatrix) << what;
  EXPECT_TRUE(cube.Visible()) << what;
  TAffineVector3f min, max;
  cube.Extents(min, max);
  ExpectNear3ds(min, {0, 0, 0}, what + ": min");
  ExpectNear3ds(max, {1, 1, 1}, what + ": max");
  const std::unique_ptr<TAffineVectorList> triangles = cube.CollectTriangles(nullptr, nullptr);
  ASSERT_EQ(triangles->Count(), 36) << what;
  for (int i = 0; i < triangles->Count(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_TRUE((*triangles)[i][c] == 0 || (*triangles)[i][c] == 1) << what << " corner " << i;
}

// The key-framer's tracks are carried and archived but never applied: every frame an actor shows
// is the file's stored vertices.
TEST(File3DS, KeysAreCarriedButEveryFrameShowsTheStoredVertices) {
  TGLActor actor;
  Load3ds(actor, MovingCube({1, 2, 3}));
  TGLFile3DSDummyObject& cube = Object3ds(actor, 0);
  EXPECT_EQ(cube.MorphTargetCount(), 11);  // frames 0 to 10: the key-framer's length covers the last key
  ASSERT_EQ(actor.Animations().Count(), 1);
  EXPECT_EQ(actor.Animations().AnimationAt(0)->EndFrame(), 10);
  const TGLFile3DSAnimationKeyList& keys = cube.KeyList();
  ASSERT_EQ(keys.Count(), 4);
  ASSERT_EQ(keys.Find(kkPosition)->Count(), 2);
  EXPECT_EQ(keys.Find(kkPosition)->Value(1)[0], 10);
  EXPECT_EQ(keys.Find(kkHide)->Count(), 2);
  // The pivot moves the initial translation only.
  ExpectNear3ds(Translation3ds(cube.InitialData().ModelMatrix), {-1, -2, -3}, "initial translation");
  ExpectStoredCube(cube, "as loaded");
  for (int frame : {0, 3, 5, 10, 20}) {
    cube.MorphTo(frame);
    ExpectStoredCube(cube, "frame " + std::to_string(frame));
  }
  cube.Lerp(5, 6, 0.5f);
  ExpectStoredCube(cube, "frame 5.5");
}

// The file's key-framer puts the mesh under the camera's node, whose tracks would carry it some 190
// units away: the mesh is drawn where the file stores it, and the camera stays where its record
// puts it.
TEST(File3DS, AMeshWhoseKeyFramerParentIsTheCameraKeepsItsStoredPoints) {
  const std::string nodes = Node(0xB003, 0, "Cam", -1, Track(0xB020, {{0, {0, -150, 120}}})) +
                            MeshNode(1, "Box", 0, Track(0xB020, {{0, {0, 0, -190}}, {10, {50, 0, -190}}}));
  TGLActor actor;
  Load3ds(actor, Scene(UnitCube().Write() + Camera("Cam", {0, 0, 10}, {0, 0, 1}, 50), KeyFramer(10, nodes)));
  ASSERT_EQ(actor.MeshObjects().Count(), 2);
  TGLFile3DSDummyObject& box = Object3ds(actor, 0);
  auto* camera = dynamic_cast<TGLFile3DSCameraObject*>(actor.MeshObjects()[1]);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(box.KeyList().Find(kkPosition)->Value(0)[2], -190);
  EXPECT_EQ(camera->KeyList().Find(kkPosition)->Value(0)[1], -150);
  for (int frame : {0, 5, 10}) {
    box.MorphTo(frame);
    camera->MorphTo(frame);
    ExpectStoredCube(box, "frame " + std::to_string(frame));
    ExpectNear3ds(camera->Camera()->Position()->AsAffineVector(), {0, 0, 10}, "camera at frame " + std::to_string(frame));
    ExpectNear3ds(camera->Target()->Position()->AsAffineVector(), {0, 0, 1}, "target at frame " + std::to_string(frame));
  }
  TAffineVector3f min, max;
  actor.MeshObjects().Extents(min, max);
  ExpectNear3ds(min, {0, 0, 0}, "the model's min");
  ExpectNear3ds(max, {1, 1, 1}, "the model's max");
}

TEST(File3DS, RotationKeysAreNormalisedAsTheyAreCopied) {
  T3DSTrack track;
  track.Keys.resize(2);
  track.Keys[0].Value = {4.0f, 0, 0, 0};
  track.Keys[1].Value = {1.0f, 0, 0, 2};
  TGLFile3DSAnimationKeys keys(kkRotation);
  keys.FillKeys(track);
  EXPECT_NEAR(keys.Value(0)[0], 2.2831853f, 1e-6);
  EXPECT_EQ(keys.Value(0)[1], -1);
  EXPECT_EQ(keys.Value(0)[2], 0);
  EXPECT_EQ(keys.Value(1)[0], 1.0f);  // within pi: kept
  EXPECT_EQ(keys.Value(1)[3], 2);
}

TEST(File3DS, KeyArraysKeepTheirKeysThroughResizesCopiesAndMoves) {
  auto times = [](const T3DSKeyArray& keys) {
    std::vector<int> out;
    for (const T3DSKey& key : keys) out.push_back(key.Time);
    return out;
  };
  T3DSKeyArray keys;
  keys.resize(1);  // held in place
  keys[0].Time = 5;
  keys.resize(3);  // moves to a block, the first key kept, the new ones zero
  keys[2].Time = 7;
  EXPECT_EQ(times(keys), (std::vector<int>{5, 0, 7}));
  T3DSKeyArray copy = keys;
  copy[0].Time = 9;  // a copy has keys of its own
  EXPECT_EQ(times(keys), (std::vector<int>{5, 0, 7}));
  T3DSKeyArray moved = std::move(copy);
  EXPECT_EQ(times(moved), (std::vector<int>{9, 0, 7}));
  EXPECT_TRUE(copy.empty());
  keys.resize(1);  // back in place
  EXPECT_EQ(times(keys), (std::vector<int>{5}));
  T3DSKeyArray one = keys;
  one[0].Time = 6;
  EXPECT_EQ(times(keys), (std::vector<int>{5}));
  keys.clear();
  EXPECT_TRUE(keys.empty());
}

TEST(File3DS, NameIndexesKeepTheFirstValueOfEachName) {
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) names.push_back("Box" + std::to_string(i));  // past its first block
  T3DSNameIndex<int> folded(true), exact(false);
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(folded.Add(names[size_t(i)], i));
    EXPECT_TRUE(exact.Add(names[size_t(i)], i));
  }
  const std::string upper = "BOX7";
  EXPECT_FALSE(folded.Add(upper, 1000));  // the same name in another case
  EXPECT_TRUE(exact.Add(upper, 1000));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(folded.Find(names[size_t(i)], -1), i) << names[size_t(i)];
  EXPECT_EQ(folded.Find("box7", -1), 7);
  EXPECT_EQ(exact.Find("box7", -1), -1);
  EXPECT_EQ(exact.Find(upper, -1), 1000);
  EXPECT_EQ(T3DSNameIndex<int>(true).Find("Box1", -1), -1);  // empty
}

TEST(File3DS, FoldedNamesMatchInAnyCaseOfTheirLettersOnly) {
  // Names of several words and tails; the bytes next to the capitals ('@', '[', '`', '{') and
  // bytes from 0x80 up keep their case.
  const struct {
    const char *added, *sought;
    bool same;
  } cases[] = {
      {"Material #1", "MATERIAL #1", true},
      {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
      {"ZZZZZZZZAAAAAAAA", "zzzzzzzzaaaaaaaa", true},
      {"@[`{", "@[`{", true},
      {"@@@@@@@@", "````````", false},
      {"[[[[[[[[", "{{{{{{{{", false},
      {"\xC4rger", "\xE4RGER", false},
      {"\xC4rger", "\xC4RGER", true},
      {"Box", "Box ", false},
  };
  for (const auto& c : cases) {
    T3DSNameIndex<int> index(true);
    index.Add(c.added, 1);
    EXPECT_EQ(index.Find(c.sought, 0), c.same ? 1 : 0) << c.added << " / " << c.sought;
  }
}

TEST(File3DS, AnObjectsFrameCountFollowsTheKeysItTakes) {
  TGLActor actor;
  Load3ds(actor, MovingCube());
  TGLFile3DSDummyObject& cube = Object3ds(actor, 0);
  EXPECT_EQ(cube.MorphTargetCount(), 11);
  TKFMesh3DS later;  // a motion whose one key lies beyond the key-framer's length
  later.Pos.Keys.reset(1);
  later.Pos.Keys[0].Time = 40;
  cube.TakeMotion(later);
  EXPECT_EQ(cube.MorphTargetCount(), 41);
  TKFMesh3DS none;
  cube.TakeMotion(none);
  EXPECT_EQ(cube.MorphTargetCount(), 10);  // the key-framer's length alone
}

TEST(File3DS, KeysAtTheFarthestFramesCountWithoutOverflow) {
  const std::string tracks = Track(0xB020, {{INT32_MIN, {0, 0, 0}}, {0, {1, 0, 0}}, {INT32_MAX, {2, 0, 0}}});
  TGLActor actor;
  Load3ds(actor, Scene(UnitCube().Write(), KeyFramer(10, MeshNode(0, "Box", -1, tracks))));
  EXPECT_EQ(Object3ds(actor, 0).MorphTargetCount(), INT32_MAX);
}

TEST(File3DS, MorphKeysAreCarriedAndArchivedAndTheVerticesStayAsStored) {
  TTestMesh big = UnitCube();
  big.name = "Big";
  for (auto& v : big.vertices) v = {2 * v[0], 2 * v[1], 2 * v[2]};
  const std::string morph = Chunk(0xB026, U16(0) + U32(0) + U32(0) + U32(2) + U32(0) + U16(0) + Str("Box") + U32(10) + U16(0) + Str("Big"));
  const std::string nodes = MeshNode(0, "Box", -1, Track(0xB020, {{0, {0, 0, 0}}}) + morph) +
                            MeshNode(1, "Big", -1, Track(0xB020, {{0, {0, 0, 0}}}));
  TGLFreeForm form;
  Load3ds(form, Scene(UnitCube().Write() + big.Write(), KeyFramer(10, nodes)));
  TGLFile3DSDummyObject& box = Object3ds(form, 0);
  box.MorphTo(5);
  ExpectStoredCube(box, "frame 5");
  TMeshObjectList again;
  again.LoadArchiveFromString(form.MeshObjects().SaveArchiveToString());
  auto* copy = dynamic_cast<TGLFile3DSMeshObject*>(again[0]);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->KeyList().Find(kkMorph), nullptr);
  EXPECT_EQ(copy->KeyList().Find(kkMorph)->Names(), (std::vector<std::string>{"Box", "Big"}));
  ExpectNear3ds(copy->Vertices()[2], {1, 1, 0}, "archived");
}

TEST(File3DS, ChildNodesKnowTheirParentsAndNodesWithoutMeshesBecomeEmptyObjects) {
  TTestMesh wheel = UnitCube();
  wheel.name = "Wheel";
  const std::string nodes = MeshNode(0, "Car", -1, Track(0xB020, {{0, {0, 0, 0}}, {10, {20, 0, 0}}})) +
                            MeshNode(1, "Wheel", 0, Track(0xB020, {{0, {0, 5, 0}}}));
  TGLFreeForm form;
  Load3ds(form, Scene(wheel.Write(), KeyFramer(10, nodes)));
  ASSERT_EQ(form.MeshObjects().Count(), 2);
  TGLFile3DSDummyObject& car = Object3ds(form, 1);
  EXPECT_EQ(car.Name(), "Car");
  EXPECT_EQ(car.Vertices().Count(), 0);
  TGLFile3DSDummyObject& child = Object3ds(form, 0);
  EXPECT_EQ(child.Parent(), &car);
  child.PoseAtFrame(5);
  ExpectStoredCube(child, "wheel at frame 5");
}

// A motion whose name matches a mesh only in letter case gives its keys to the mesh and to an
// object of its own.
TEST(File3DS, AMotionNamedLikeAMeshInAnotherCaseGivesItsKeysToTheMeshAndItsOwnObject) {
  TGLFreeForm form;
  Load3ds(form, Scene(UnitCube().Write(), KeyFramer(10, MeshNode(0, "BOX", -1, Track(0xB020, {{0, {0, 0, 0}}, {10, {4, 0, 0}}})))));
  ASSERT_EQ(form.MeshObjects().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TGLFile3DSAnimationKeys* keys = Object3ds(form, i).KeyList().Find(kkPosition);
    ASSERT_NE(keys, nullptr) << i;
    EXPECT_EQ(keys->Value(1)[0], 4) << i;
  }
}

TEST(File3DS, NodesThatAreEachOthersParentsKeepOneLink) {
  const std::string nodes = Node(0xB002, 0, "A", 1, Track(0xB020, {{0, {1, 0, 0}}})) +
                            Node(0xB002, 1, "B", 0, Track(0xB020, {{0, {0, 1, 0}}}));
  TGLFreeForm form;
  Load3ds(form, Scene({}, KeyFramer(10, nodes)));
  ASSERT_EQ(form.MeshObjects().Count(), 2);
  TGLFile3DSDummyObject &a = Object3ds(form, 0), &b = Object3ds(form, 1);
  EXPECT_EQ(a.Parent(), &b);
  EXPECT_EQ(b.Parent(), nullptr);
}

TEST(File3DS, KeyFramedObjectsSurviveAMeshArchive) {
  TGLFreeForm form;
  Load3ds(form, MovingCube({1, 0, 0}));
  const std::string saved = form.MeshObjects().SaveArchiveToString();
  TMeshObjectList again;
  again.LoadArchiveFromString(saved);
  ASSERT_EQ(again.Count(), 1);
  auto* cube = dynamic_cast<TGLFile3DSMeshObject*>(again[0]);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->KeyList().Count(), 4);
  EXPECT_EQ(again.SaveArchiveToString(), saved);
  EXPECT_EQ(cube->InitialData().ModelMatrix, Object3ds(form, 0).InitialData().ModelMatrix);
  cube->PoseAtFrame(5);
  ExpectStoredCube(*cube, "archived, frame 5");
}

TEST(File3DS, LightsAndCamerasBecomeSceneObjectsUnderTheMesh) {
  const std::array<float, 5> spot = {1, 2, -2, 44, 45};  // target, hot spot, fall-off
  TGLFreeForm form;
  Load3ds(form, Scene(Light("Spot 1", {1, 2, 3}, {1, 0.5f, 0}, 2, &spot) + Camera("Cam", {0, 0, 10}, {0, 0, 1}, 50)));
  ASSERT_EQ(form.MeshObjects().Count(), 2);
  auto* spotObject = dynamic_cast<TGLFile3DSSpotLightObject*>(form.MeshObjects()[0]);
  auto* cameraObject = dynamic_cast<TGLFile3DSCameraObject*>(form.MeshObjects()[1]);
  ASSERT_TRUE(spotObject && cameraObject);
  EXPECT_EQ(spotObject->Name(), "Spot 1");
  TGLFile3DSLight* light = spotObject->Light();
  ASSERT_EQ(light->Parent(), &form);
  EXPECT_EQ(light->Name(), "");  // a name with a blank is no component name
  EXPECT_EQ(light->LightStyle(), lsSpot);
  ExpectNear3ds(light->Position()->AsAffineVector(), {1, 2, 3}, "light position");
  EXPECT_FLOAT_EQ(light->SpotCutOff(), 22.5f);
  EXPECT_FLOAT_EQ(light->HotSpot(), 22);
  EXPECT_EQ(light->Diffuse()->Color(), (TVector4f{2, 1, 0, 0}));  // the colour times the multiplier
  ExpectNear3ds(VectorToAffine(light->SpotDirection()->AsVector()), {0, 0, -1}, "spot direction");
  TGLFile3DSCamera* camera = cameraObject->Camera();
  ASSERT_EQ(camera->Parent(), &form);
  EXPECT_EQ(camera->Name(), "Cam");
  EXPECT_FLOAT_EQ(camera->FocalLength(), 48);  // the field of view of a 50 mm lens
  EXPECT_EQ(camera->TargetObject(), cameraObject->Target());
  ExpectNear3ds(cameraObject->Target()->Position()->AsAffineVector(), {0, 0, 1}, "camera target");
  // Reloading frees them with their objects.
  Load3ds(form, Scene(UnitCube().Write()));
  EXPECT_EQ(form.ChildCount(), 0);
}

// A light's keys are carried too: at every frame, and after an archive, it stays as its record says.
TEST(File3DS, LightsKeepTheirRecordsWhateverTheirKeys) {
  const std::string node = Node(0xB005, 0, "Lamp", -1, Track(0xB020, {{0, {0, 0, 0}}, {10, {10, 0, 0}}}));
  TGLFreeForm form;
  Load3ds(form, Scene(Light("Lamp", {5, 5, 5}, {1, 1, 1}, 1), KeyFramer(10, node)));
  auto* lamp = dynamic_cast<TGLFile3DSOmniLightObject*>(form.MeshObjects()[0]);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->KeyList().Find(kkPosition)->Count(), 2);
  for (int frame : {0, 5}) {
    lamp->MorphTo(frame);
    ExpectNear3ds(lamp->Light()->Position()->AsAffineVector(), {5, 5, 5}, "frame " + std::to_string(frame));
    EXPECT_EQ(lamp->Light()->Diffuse()->Color(), (TVector4f{1, 1, 1, 0})) << frame;
  }
  TGLFreeForm again;
  again.MeshObjects().LoadArchiveFromString(form.MeshObjects().SaveArchiveToString());
  auto* copy = dynamic_cast<TGLFile3DSOmniLightObject*>(again.MeshObjects()[0]);
  ASSERT_NE(copy, nullptr);
  copy->MorphTo(5);
  ExpectNear3ds(copy->Light()->Position()->AsAffineVector(), {5, 5, 5}, "archived");
}

TEST(File3DS, TheAimedLightPointsAtItsTarget) {
  TGLFile3DSLight light;
  light.SpotTargetPos()->SetPoint(0, 0, -5);
  ExpectNear3ds(VectorToAffine(light.SpotDirection()->AsVector()), {0, 0, -1}, "towards the target");
  light.Position()->SetPoint(0, 3, -5);
  ExpectNear3ds(VectorToAffine(light.SpotDirection()->AsVector()), {0, -1, 0}, "after moving the light");
}

TEST(File3DS, TheFreeFormTurnsAndScalesByItsOwnCoordinatesAndStreamsThem) {
  TGLFile3DSFreeForm form;
  EXPECT_EQ(form.RotationMatrix(), IdentityHmgMatrix);
  form.Rot3DS()->SetVector(0, 1, 0, 3.14159265f / 2);
  form.Scale3DS()->SetVector(2, 2, 2, 0);
  // The quarter turn about Y, as these matrices lay it out, takes X to Z.
  ExpectNear3ds(VectorTransformAffine({1, 0, 0}, form.RotationMatrix()), {0, 0, 1}, "turned X");
  ExpectNear3ds(VectorTransformAffine({1, 1, 1}, form.ScaleMatrix()), {2, 2, 2}, "scaled");
  TMatrix reference = IdentityHmgMatrix;
  reference[3] = {1, 2, 3, 1};
  form.SetRefMatrix(reference);
  Load3ds(form, Scene(UnitCube().Write()));
  const TBinaryProperties stored = WriteBinaryProperties(form);
  TGLFile3DSFreeForm copy;
  ReadBinaryProperties(copy, stored);
  EXPECT_EQ(copy.RefMatrix(), reference);
  EXPECT_EQ(copy.Rot3DS()->AsVector(), form.Rot3DS()->AsVector());
  EXPECT_EQ(copy.Scale3DS()->AsVector(), (TVector4f{2, 2, 2, 0}));
  EXPECT_EQ(copy.RotationMatrix(), form.RotationMatrix());
  ASSERT_EQ(copy.MeshObjects().Count(), 1);
  EXPECT_EQ(copy.MeshObjects()[0]->TriangleCount(), 12);
}

// A stored reference matrix beyond the floats or not numbers leaves the extents the meshes' own.
TEST(File3DS, TheFreeFormsExtentsStayFiniteUnderAHostileReferenceMatrix) {
  TGLFile3DSFreeForm form;
  Load3ds(form, Scene(UnitCube().Write()));
  TMatrix moved = IdentityHmgMatrix;
  moved[3] = {10, 0, 0, 1};
  form.SetRefMatrix(moved);
  const TVector4f half = form.HalfExtentsUnscaled(), centre = form.CenterAbsolutePosition();
  EXPECT_GT(centre.x, 5.f);  // placed by the reference matrix
  TMatrix huge = IdentityHmgMatrix, notNumbers = IdentityHmgMatrix;
  huge[0].x = huge[1].y = huge[2].z = 3e38f;
  huge[3] = {3e38f, -3e38f, 3e38f, 1};
  notNumbers[1].y = std::numeric_limits<float>::quiet_NaN();
  for (const TMatrix& hostile : {huge, notNumbers}) {
    form.SetRefMatrix(hostile);
    for (const TVector4f& v : {form.HalfExtentsUnscaled(), form.CenterAbsolutePosition()})
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << v.x << " " << v.y << " " << v.z;
    EXPECT_EQ(form.HalfExtentsUnscaled(), half);  // the cube's own: a reference that moves it only keeps its size
  }
}

TEST(File3DS, ProjectFilesReadLikeSceneFiles) {
  std::string project = Scene(UnitCube().Write());
  project[0] = char(0x3D), project[1] = char(0xC2);  // top tag 0xC23D
  TGLFreeForm form;
  Load3ds(form, project, "model.prj");
  EXPECT_EQ(form.MeshObjects().Count(), 1);
  // A material library holds no objects.
  std::string library = Scene(UnitCube().Write());
  library[0] = char(0xAA), library[1] = char(0x3D);
  EXPECT_NE(LoadError(library).find("wrong kind"), std::string::npos);
}

TEST(File3DS, TheSharedSceneLoadsItsTexturesWhateverTheirCase) {
  const std::filesystem::path folder = std::filesystem::path(KV_SHARED_DIR) / "testdata" / "models" / "3DS";
  if (!std::filesystem::exists(folder / "test1.3ds")) GTEST_SKIP() << "no shared model files";
  SetGameFolder(folder.string() + "/");
  TGLMaterialLibrary library;
  TGLActor actor;
  actor.SetMaterialLibrary(&library);
  actor.LoadModelFile((folder / "test1.3ds").string());
  EXPECT_EQ(actor.MeshObjects().TriangleCount(), 108);
  int textured = 0;
  for (int i = 0; i < library.Materials()->Count(); ++i)
    textured += library.Materials()->MaterialAt(i)->Material()->Texture()->Image()->ImageWidth() > 0;
  SetGameFolder(".");
  EXPECT_EQ(textured, 3);  // IMAGE1.JPG and the others are stored as IMAGE1.jpg
}

}  // namespace
}  // namespace kv

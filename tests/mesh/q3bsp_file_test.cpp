// BSP maps: the tree as face groups with leaf-face chains and pruning, the draw order for a camera,
// cluster visibility, shader materials and lightmaps, and damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/image/bitmap32.h"
#include "core/image/graphics.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "mesh/base_mesh.h"
#include "core/persist/binary_archive.h"
#include "mesh/bsp_mesh_object.h"
#include "platform/content_path.h"
#include "support/expect_refused.h"
#include "support/lightmap_material.h"
#include "support/load_model_bytes.h"
#include "support/q3bsp_test_writer.h"

namespace kv {
namespace {

using test::TQ3BSPContent;
using test::WriteQ3BSP;

// A quad in the plane z = 0 at x0..x1, y0..y1, its texture t running 0.25 to 0.75.
void AddQuad(TQ3BSPContent& c, float x0, float x1, float y0, float y1) {
  c.vertices.push_back({x0, y0, 0, 0, 0.25f});
  c.vertices.push_back({x1, y0, 0, 1, 0.25f});
  c.vertices.push_back({x1, y1, 0, 1, 0.75f});
  c.vertices.push_back({x0, y1, 0, 0, 0.75f});
}

// Node 0 splits at x = 0: in front node 1, which splits at y = 0 into leaf 0 (in front, cluster 0)
// and the empty leaf 1; behind, leaf 2 (cluster 1). Leaf 0 lists faces b, a patch, a and c through
// the leaf-face table; leaf 2 lists face d.
TQ3BSPContent Rooms() {
  TQ3BSPContent c;
  c.shaders = {"  a  ", "patch", "b", "c", "d"};
  c.planes = {{1, 0, 0, 0}, {0, 1, 0, 0}};
  c.nodes = {{0, 1, -3}, {1, -1, -2}};
  c.leaves = {{0, 0, 4}, {1, 0, 0}, {1, 4, 1}};
  c.leafFaces = {2, 1, 0, 3, 4};
  for (int f = 0; f < 5; ++f) AddQuad(c, float(f), float(f) + 1, 0, 1);
  c.faces = {{0, 1, 0, 4, 0}, {1, 2, 4, 4}, {2, 1, 8, 4, 5}, {3, 1, 12, 4}, {4, 1, 16, 4}};
  return c;
}

TBSPMeshObject& Map(TGLBaseMesh& mesh) { return *dynamic_cast<TBSPMeshObject*>(mesh.MeshObjects()[0]); }

std::string NamesQ3bsp(const std::vector<TFGBSPNode*>& nodes) {
  std::string out;
  for (const TFGBSPNode* node : nodes) out += node->MaterialName();
  return out;
}

TEST(Q3BspFile, LeavesChainTheirPolygonsAndEmptyBranchesArePruned) {
  TGLFreeForm mesh;
  test::LoadModelBytes(mesh, WriteQ3BSP(Rooms()), "rooms.bsp");
  ASSERT_EQ(mesh.MeshObjects().Count(), 1);
  TBSPMeshObject& map = Map(mesh);
  EXPECT_EQ(map.Mode(), moFaceGroups);
  EXPECT_EQ(map.DrawOrder(), bdoBackToFront);
  EXPECT_FALSE(map.CullByCluster());
  // Nodes 0 and 1, leaf 0 (face b), leaf 2 (face d), then the chain a, c; the empty leaf is gone.
  ASSERT_EQ(map.FaceGroups().Count(), 6);
  const std::vector<std::string> names{"", "", "b", "d", "a", "c"};
  const std::vector<std::pair<int, int>> children{{1, 3}, {2, 0}, {4, 0}, {0, 0}, {5, 0}, {0, 0}};
  const std::vector<int> clusters{0, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) {
    const TFGBSPNode& node = *map.Node(i);
    EXPECT_EQ(node.MaterialName(), names[size_t(i)]) << i;
    EXPECT_EQ(std::make_pair(node.FrontChild(), node.BackChild()), children[size_t(i)]) << i;
    EXPECT_EQ(node.ClusterIndex(), clusters[size_t(i)]) << i;
    EXPECT_EQ(node.LightmapIndex(), -1) << i;  // no lightmap library
  }
  EXPECT_EQ(map.Node(0)->DividingPlane(), (TVector4f{1, 0, 0, 0}));
  EXPECT_EQ(map.Node(1)->DividingPlane(), (TVector4f{0, 1, 0, 0}));
  // Face a: its first vertex, then the rest in reverse, as a fan.
  const TFGBSPNode& a = *map.Node(4);
  EXPECT_EQ(a.Mode(), fgTriangleFan);
  ASSERT_EQ(a.VertexIndices().Count(), 4);
  EXPECT_EQ((std::vector<int>{a.VertexIndices()[0], a.VertexIndices()[1], a.VertexIndices()[2], a.VertexIndices()[3]}),
            (std::vector<int>{0, 3, 2, 1}));
  EXPECT_EQ(map.Vertices().Count(), 20);
  EXPECT_EQ(map.TexCoords()[0], (TAffineVector3f{0, 0.75f, 0}));
  EXPECT_EQ(map.Normals()[0], (TAffineVector3f{0, 0, 1}));
  EXPECT_EQ(map.LightmapTexCoords().Count(), 0);
  EXPECT_EQ(map.TriangleCount(), 8);
}

// A face two leaves list is stored and counted once, and drawn once from wherever it is seen.
TEST(Q3BspFile, AFaceListedByTwoLeavesIsHeldOnceAndDrawnOnce) {
  TGLFreeForm mesh;
  test::LoadModelBytes(mesh, WriteQ3BSP(test::SharedFaceMap()), "shared.bsp");
  TBSPMeshObject& map = Map(mesh);
  // The root, leaf 0 holding face 0, leaf 1 holding face 1, and its chained node naming leaf 0.
  ASSERT_EQ(map.FaceGroups().Count(), 4);
  EXPECT_EQ(map.TriangleCount(), 4);  // two quads
  EXPECT_EQ((std::vector<int>{map.Node(1)->FaceNode(), map.Node(2)->FaceNode(), map.Node(3)->FaceNode()}),
            (std::vector<int>{-1, -1, 1}));
  EXPECT_EQ(map.Node(3)->VertexIndices().Count(), 0);
  EXPECT_EQ(map.Node(3)->ClusterIndex(), 1);
  const TFGBSPNode* right = map.Node(1);
  const TFGBSPNode* left = map.Node(2);
  map.SetCullByCluster(true);
  const struct {
    uint8_t order;
    TAffineVector3f camera;
    std::vector<const TFGBSPNode*> faces;
  } cases[] = {
      // From cluster 1 both leaves are seen: face 0 comes once, where it is first listed (by leaf 0
      // far to near, by leaf 1's chain, which the walk lists before leaf 1's own face, near to far).
      {bdoBackToFront, {-5, 0, 0}, {right, left}},
      {bdoFrontToBack, {-5, 0, 0}, {right, left}},
      // From cluster 0 only leaf 1 is seen, and it lists both faces.
      {bdoBackToFront, {5, 0, 0}, {left, right}},
  };
  for (const auto& k : cases) {
    map.SetDrawOrder(k.order);
    const std::vector<TFGBSPNode*> faces = map.FacesToDraw(k.camera);
    EXPECT_EQ(std::vector<const TFGBSPNode*>(faces.begin(), faces.end()), k.faces) << int(k.order) << " " << k.camera.x;
  }
  EXPECT_EQ(map.CameraLeaf({5, 0, 0}), right);
  EXPECT_EQ(map.CameraLeaf({-5, 0, 0}), left);
}

TEST(Q3BspFile, ALeafWithoutFacesAnywhereLeavesNothing) {
  TQ3BSPContent c = Rooms();
  c.faces[0].type = c.faces[2].type = c.faces[3].type = c.faces[4].type = 3;  // meshes only
  TGLFreeForm mesh;
  test::LoadModelBytes(mesh, WriteQ3BSP(c), "empty.q3bsp");
  EXPECT_EQ(Map(mesh).FaceGroups().Count(), 0);
}

TEST(Q3BspFile, WithoutALeafFaceTableTheEntriesAreFaceNumbers) {
  TQ3BSPContent c = Rooms();
  c.leafFaces.clear();
  c.leaves = {{0, 0, 9}, {1, 0, 0}, {1, 4, 1}};  // leaf 0: faces 0 to 4, stopping past the last
  TGLFreeForm mesh;
  test::LoadModelBytes(mesh, WriteQ3BSP(c), "direct.bsp");
  std::string chain;
  for (int i = 2; i != 0; i = Map(mesh).Node(i)->FrontChild()) chain += Map(mesh).Node(i)->MaterialName();
  EXPECT_EQ(chain, "abcd");
}

TEST(Q3BspFile, TheTreeListsItsFacesInTheOrderAskedForTheCamera) {
  TGLFreeForm mesh;
  test::LoadModelBytes(mesh, WriteQ3BSP(Rooms()), "rooms.bsp");
  TBSPMeshObject& map = Map(mesh);
  const TAffineVector3f front{5, 5, 0}, back{-5, -5, 0};
  const struct {
    uint8_t order;
    TAffineVector3f camera;
    const char* faces;
  } cases[] = {
      {bdoNone, front, "cabd"},         {bdoNone, back, "cabd"},
      {bdoBackToFront, front, "dbac"}, {bdoBackToFront, back, "bacd"},
      {bdoFrontToBack, front, "cabd"}, {bdoFrontToBack, back, "dcab"},
  };
  for (const auto& k : cases) {
    map.SetDrawOrder(k.order);
    EXPECT_EQ(NamesQ3bsp(map.NodesInDrawOrder(k.camera)), k.faces) << int(k.order) << " " << k.camera.x;
  }
  map.SetDrawOrder(3);
  EXPECT_THROW(map.NodesInDrawOrder(front), EAssertionFailed);
  EXPECT_EQ(map.CameraLeaf(front)->MaterialName(), "b");
  EXPECT_EQ(map.CameraLeaf(back)->MaterialName(), "d");
  EXPECT_EQ(map.CameraLeaf({5, -5, 0}), nullptr);  // the pruned leaf
}

TEST(Q3BspFile, ClusterVisibilityBits) {
  TBSPClusterVisibility visibility;
  std::vector<uint8_t> bits(30, 0);
  bits[2 * 3 + 1] = 1 << 1;  // cluster 9 seen from cluster 2
  visibility.LoadBits(bits.data(), 10);
  EXPECT_EQ(visibility.RowBytes(), 3);
  EXPECT_TRUE(visibility.CanSee(2, 9));
  EXPECT_FALSE(visibility.CanSee(9, 2));
  EXPECT_FALSE(visibility.CanSee(2, 8));
  for (auto [a, b] : {std::pair{10, 0}, {0, -1}}) EXPECT_THROW(visibility.CanSee(a, b), EAssertionFailed);
  visibility.Resize(20);  // the old bytes stay where they lay
  EXPECT_EQ(visibility.RowBytes(), 4);
  EXPECT_EQ(visibility.Bits()[7], 1 << 1);
}

// The rooms with two clusters: cluster 0 sees only cluster 1, which sees both.
TQ3BSPContent RoomsWithVisibility() {
  TQ3BSPContent c = Rooms();
  c.clusters = 2;
  c.rowBytes = 1;
  c.visibility = {0b10, 0b11};
  return c;
}

// The file's rows are one byte for two clusters, the visibility's two: each row keeps its place.
TEST(Q3BspFile, VisibilityRowsShorterThanTheBlocksKeepTheirClusters) {
  TGLFreeForm mesh;
  test::LoadModelBytes(mesh, WriteQ3BSP(RoomsWithVisibility()), "rooms.bsp");
  const TBSPClusterVisibility& visibility = Map(mesh).VisibilityBits();
  ASSERT_EQ(visibility.ClusterTotal(), 2);
  EXPECT_FALSE(visibility.CanSee(0, 0));
  EXPECT_TRUE(visibility.CanSee(0, 1));
  EXPECT_TRUE(visibility.CanSee(1, 0));
  EXPECT_TRUE(visibility.CanSee(1, 1));
}

// What a node of the tree is made of, as one comparable text.
std::string NodeText(const TFGBSPNode& node) {
  const TVector4f& p = node.DividingPlane();
  return node.MaterialName() + " plane " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) +
         "," + std::to_string(p.w) + " children " + std::to_string(node.FrontChild()) + "," +
         std::to_string(node.BackChild()) + " cluster " + std::to_string(node.ClusterIndex()) + " corners " +
         std::to_string(node.VertexIndices().Count()) + " face node " + std::to_string(node.FaceNode());
}

// `bytes` with the archived class name `from` renamed `to` (both below 256 characters).
std::string Renamed(std::string bytes, const std::string& from, const std::string& to) {
  const std::string was = char(from.size()) + from, now = char(to.size()) + to;
  for (size_t at = bytes.find(was); at != std::string::npos; at = bytes.find(was, at + now.size()))
    bytes.replace(at, was.size(), now);
  return bytes;
}

// Loads the rooms with visibility, face d listed by leaf 0 too, into `mesh`, drawn front to back
// and by cluster.
void LoadCullingRooms(TGLFreeForm& mesh) {
  TQ3BSPContent c = RoomsWithVisibility();
  c.leaves[0].leafFaceCount = 5;
  test::LoadModelBytes(mesh, WriteQ3BSP(c), "rooms.bsp");
  Map(mesh).SetDrawOrder(bdoFrontToBack);
  Map(mesh).SetCullByCluster(true);
}

TEST(Q3BspFile, AnArchivedMapReadsBackWithItsTreeItsClustersAndItsSettings) {
  TGLFreeForm mesh;
  LoadCullingRooms(mesh);
  TGLFreeForm again;
  again.MeshObjects().LoadArchiveFromString(mesh.MeshObjects().SaveArchiveToString());
  ASSERT_EQ(again.MeshObjects().Count(), 1);
  TBSPMeshObject& map = Map(again);
  ASSERT_EQ(map.FaceGroups().Count(), Map(mesh).FaceGroups().Count());
  for (int i = 0; i < map.FaceGroups().Count(); ++i) EXPECT_EQ(NodeText(*map.Node(i)), NodeText(*Map(mesh).Node(i)));
  EXPECT_EQ(map.Node(3)->FaceNode(), 6);  // leaf 2 names the end of leaf 0's chain for face d
  EXPECT_EQ(map.DrawOrder(), bdoFrontToBack);
  EXPECT_TRUE(map.CullByCluster());
  EXPECT_EQ(map.VisibilityBits().ClusterTotal(), 2);
  EXPECT_EQ(map.VisibilityBits().Bits(), Map(mesh).VisibilityBits().Bits());
  for (const TAffineVector3f camera : {TAffineVector3f{5, 5, 0}, TAffineVector3f{-5, -5, 0}}) {
    EXPECT_EQ(NamesQ3bsp(map.FacesToDraw(camera)), NamesQ3bsp(Map(mesh).FacesToDraw(camera))) << camera.x;
    EXPECT_EQ(map.CameraLeaf(camera)->MaterialName(), Map(mesh).CameraLeaf(camera)->MaterialName()) << camera.x;
  }
}

TEST(Q3BspFile, ArchivesWithoutTheTreeReadAsPlainNodesAndBrokenOnesAreRefused) {
  // Made before the tree was archived: the nodes' faces and the mesh object without their blocks.
  TMeshObjectList plain;
  auto* object = new TMeshObject(&plain);
  object->SetMode(moFaceGroups);
  object->Vertices().AppendVector({0, 0, 0});
  auto* face = new TFGVertexIndexList(&object->FaceGroups());
  face->SetMaterialName("a");
  face->VertexIndices().AppendValue(0);
  new TFGVertexIndexList(&object->FaceGroups());
  TGLFreeForm old;
  old.MeshObjects().LoadArchiveFromString(Renamed(Renamed(plain.SaveArchiveToString(), "TFGVertexIndexList", "TFGBSPNode"),
                                                  "TMeshObject", "TBSPMeshObject"));
  TBSPMeshObject& map = Map(old);
  ASSERT_EQ(map.FaceGroups().Count(), 2);
  EXPECT_EQ(NodeText(*map.Node(0)), "a plane 0.000000,0.000000,0.000000,0.000000 children 0,0 cluster 0 corners 1 face node -1");
  EXPECT_EQ(map.DrawOrder(), bdoBackToFront);
  EXPECT_EQ(map.VisibilityBits().ClusterTotal(), 0);

  // The draw order is the third value of the mesh object's block: list, version 0, order 2, true.
  TGLFreeForm mesh;
  LoadCullingRooms(mesh);
  std::string saved = mesh.MeshObjects().SaveArchiveToString();
  const std::string block = {char(vaList), char(vaInt8), 0, char(vaInt8), 2, char(vaTrue)};
  const size_t at = saved.find(block);
  ASSERT_NE(at, std::string::npos);
  saved[at + 4] = 9;
  TGLFreeForm broken;
  try {
    broken.MeshObjects().LoadArchiveFromString(saved);
    ADD_FAILURE() << "a draw order of 9 was read";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Invalid BSP draw order 9");
  }
}

// A lightmap whose first row is one colour and the rest another.
std::string TwoToneLightmap() {
  std::string texels;
  for (int i = 0; i < 128 * 128; ++i) texels += i < 128 ? std::string{char(10), char(100), char(40)} : std::string(3, char(1));
  return texels;
}

TEST(Q3BspFile, LightmapsAreBrightenedFlippedLibraryMaterials) {
  TQ3BSPContent c = Rooms();
  c.lightmaps = {TwoToneLightmap()};
  TGLMaterialLibrary lightmaps;
  TGLFreeForm mesh;
  mesh.SetLightmapLibrary(&lightmaps);
  test::LoadModelBytes(mesh, WriteQ3BSP(c), "lit.bsp");
  ASSERT_EQ(lightmaps.Materials()->Count(), 1);
  TGLLibMaterial* material = lightmaps.Materials()->MaterialAt(0);
  EXPECT_EQ(material->Name(), "0");
  const TBitmap bitmap = test::LightmapMaterialBitmap(*material);
  ASSERT_EQ(bitmap.Height(), 128);
  // The file's first row, brightened twice and gamma-corrected, is the bitmap's last, blue first.
  uint8_t texel[3] = {10, 100, 40};
  ApplyBrightnessToRGB24(texel, 1, 2.0f);
  ApplyGammaToRGB24(texel, 1, 2.5f);
  EXPECT_GT(texel[1], 200);
  const uint8_t* bottom = bitmap.ScanLine(127);
  EXPECT_EQ(std::vector<int>(bottom, bottom + 3), (std::vector<int>{texel[2], texel[1], texel[0]}));
  EXPECT_NE(bitmap.ScanLine(0)[1], bottom[1]);
  TBSPMeshObject& map = Map(mesh);
  EXPECT_EQ(map.LightmapTexCoords().Count(), 20);
  EXPECT_EQ(map.Node(4)->LightmapIndex(), 0);   // face a
  EXPECT_EQ(map.Node(2)->LightmapIndex(), -1);  // face b names lightmap 5, which the file lacks
}

TEST(Q3BspFile, ShaderMaterialsFindTheirImagesInTheGameFolder) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("kv_bsp_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "textures");
  TBitmap(2, 2, TPixelFormat::pf24bit).SaveToFile((root / "wall.bmp").string());
  TBitmap(4, 4, TPixelFormat::pf24bit).SaveToFile((root / "textures" / "Floor.BMP").string());
  const std::string previous = GameContentPaths().Root();
  SetGameFolder(root.string());
  TQ3BSPContent c = Rooms();
  c.shaders = {"textures/base/wall", "textures/floor", "sky.bmp", "../outside", "kept"};
  TGLMaterialLibrary library;
  library.Materials()->NewMaterial()->SetName("kept");
  TGLFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  test::LoadModelBytes(mesh, WriteQ3BSP(c), "maps/rooms.bsp");
  SetGameFolder(previous);
  std::filesystem::remove_all(root);
  ASSERT_EQ(library.Materials()->Count(), 5);
  // Names with an image found show it; the others have none (0 for no image loaded).
  const std::vector<std::pair<std::string, int>> expected{
      {"kept", -1}, {"textures/base/wall", 2}, {"textures/floor", 4}, {"sky.bmp", 0}, {"../outside", 0}};
  for (size_t i = 0; i < expected.size(); ++i) {
    TGLLibMaterial* material = library.Materials()->MaterialAt(int(i));
    EXPECT_EQ(material->Name(), expected[i].first);
    if (expected[i].second < 0) continue;  // the library's own
    TGLTexture* texture = material->Material()->Texture();
    EXPECT_EQ(texture->TextureMode(), tmModulate) << material->Name();
    auto* image = dynamic_cast<TGLPersistentImage*>(texture->Image());
    ASSERT_NE(image, nullptr) << material->Name();
    EXPECT_EQ(image->ImageWidth(), expected[i].second) << material->Name();
  }
}

TEST(Q3BspFile, DamagedMapsAreRefusedNamingTheFile) {
  const std::string good = WriteQ3BSP(Rooms());
  auto patched = [&](int at, int32_t value) {
    std::string bytes = good;
    std::memcpy(&bytes[size_t(at)], &value, 4);
    return bytes;
  };
  const int nodes = test::Q3BSPLumpOffset(good, 3), faces = test::Q3BSPLumpOffset(good, 13);
  TQ3BSPContent shared = Rooms();
  shared.nodes[1].back = -3;  // leaf 2 under both nodes
  TQ3BSPContent shortRows = Rooms();
  shortRows.clusters = 17;
  shortRows.rowBytes = 2;
  shortRows.visibility.assign(34, 0);
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"a cut header", good.substr(0, 100), "Q3BSP data truncated"},
      {"a cut face lump", good.substr(0, size_t(faces) + 150), "data truncated: 5 face records"},
      {"a negative lump offset", patched(8 + 8 * 13, -4), "face lump at offset -4"},
      {"a plane beyond the planes", patched(nodes, 2), "node 0: plane 2, the file has 2 planes"},
      {"a child beyond the leaves", patched(nodes + 8, -9), "Assertion failure"},
      {"the root as a child", patched(nodes + 36 + 4, 0), "Assertion failure"},
      {"a leaf under two nodes", WriteQ3BSP(shared), "is a child of node 0 too"},
      {"a face beyond the vertices", patched(faces + 104 * 2 + 16, 40), "face 2: 40 vertices from vertex 8"},
      {"visibility rows too short", WriteQ3BSP(shortRows), "visibility rows of 2 bytes cannot hold 17 clusters"},
  };
  for (const auto& k : cases) {
    TGLFreeForm mesh;
    test::ExpectRefused([&] { test::LoadModelBytes(mesh, k.bytes, "maps/broken.bsp"); }, k.what, k.message,
                        "maps/broken.bsp");
    EXPECT_EQ(mesh.MeshObjects().Count(), 0) << k.what;
  }
}

}  // namespace
}  // namespace kv

// Skeletons and vertex-array meshes drawn under a real GL context and read back.
#include <gtest/gtest.h>

#include "core/material/texture.h"
#include "mesh/skeleton.h"
#include "mesh/vertex_array_mesh.h"
#include "support/offscreen_scene.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

constexpr int kSkeletonSize = 128;

class MeshDrawing : public OffscreenScene {
protected:
  MeshDrawing() : OffscreenScene(kSkeletonSize) {}
};

// Draws its skeleton's bones, as an actor overlays them.
class TBoneOverlay : public TGLBaseSceneObject {
public:
  explicit TBoneOverlay(TComponent* owner) : TGLBaseSceneObject(owner) { SetObjectStyle(osDirectDraw); }
  void EmitGeometry(TRenderContextInfo& rci) override { skeleton.RootBones().DrawBones(rci); }
  TSkeleton skeleton;
};

TEST_F(MeshDrawing, BonesArePointsInTheirColourJoinedToTheirParents) {
  auto* overlay = new TBoneOverlay(&owner);
  scene->Objects()->AddChild(overlay);
  auto* root = new TSkeletonBone(&overlay->skeleton.RootBones());
  root->SetDrawColor(0xFF0000FF);  // red
  auto* child = new TSkeletonBone(root);
  child->SetBoneNumber(1);
  child->SetDrawColor(0xFF00FF00);  // green
  auto* frame = new TSkeletonFrame(&overlay->skeleton.Frames());
  frame->Position().AppendXYZ(0, 0, 0);
  frame->Position().AppendXYZ(1, 0, 0);
  frame->Rotation().AppendXYZ(0, 0, 0);
  frame->Rotation().AppendXYZ(0, 0, 0);
  overlay->skeleton.RootBones().PrepareGlobalMatrices();
  viewer->Render();
  const int c = kSkeletonSize / 2;
  EXPECT_EQ(Rgb(c, c), kRed);
  EXPECT_EQ(Rgb(c - 2, c + 2), kRed);  // five pixels wide
  EXPECT_EQ(Rgb(c - 3, c), kBlue);
  // The line to the child, in the child's colour, one pixel high on the row either side of the
  // centre line (the origin falls on a pixel corner).
  EXPECT_TRUE(Rgb(c + 6, c) == kGreen || Rgb(c + 6, c - 1) == kGreen);
  EXPECT_EQ(Rgb(c + 6, c + 2), kBlue);
  EXPECT_EQ(Rgb(c + 6, c - 3), kBlue);
}

// A square of side 2 around the origin facing the camera, in `color`, texture point `tex` everywhere.
void AddSquare(TGLMesh& mesh, const TVector4f& color, const TTexPoint& tex = {}) {
  for (auto [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}})
    mesh.Vertices().AppendVertex({x, y, 0, 1}, {0, 0, 1}, color, tex);
}

TEST_F(MeshDrawing, ANewVertexArrayMeshIsABlackTriangle) {
  Add<TGLMesh>();
  viewer->Render();
  const int c = kSkeletonSize / 2;
  EXPECT_EQ(Rgb(c + 6, c + 6), kBlack);  // around the centroid of (1, 0, 0), (0, 1, 0), (0, 0, 1)
  EXPECT_EQ(Rgb(c - 6, c - 6), kBlue);
}

TEST_F(MeshDrawing, VertexModesSendTheirPartsOfTheRecords) {
  TBitmap halves(2, 1, TPixelFormat::pf24bit);  // red, then green
  halves.ScanLine(0)[2] = 255;
  halves.ScanLine(0)[4] = 255;
  struct Case {
    TVertexMode mode;
    Rgb3 expected;
  } cases[] = {
      {vmV, kGreen},      // the material's colour
      {vmVN, kGreen},
      {vmVNC, kRed},      // the records' colour
      {vmVNCT, kRed},
      {vmVT, kGreen},     // the texel the records' texture point names
  };
  for (const Case& c : cases) {
    auto* mesh = Add<TGLMesh>();
    TVertexList empty(nullptr);
    mesh->Vertices().Assign(&empty);  // without the three default vertices
    AddSquare(*mesh, {1, 0, 0, 1}, {0.75f, 0.5f});
    mesh->SetMode(mmQuads);
    mesh->SetVertexMode(c.mode);
    mesh->Material()->FrontProperties()->Diffuse()->SetRGBA(0, 1, 0, 1);
    if (c.mode == vmVT) {
      mesh->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 1, 1, 1);
      TGLTexture* texture = mesh->Material()->Texture();
      texture->AssignObject(&halves);
      texture->SetDisabled(false);
      texture->SetMinFilter(miNearest);
      texture->SetMagFilter(maNearest);
    }
    viewer->Render();
    EXPECT_EQ(Rgb(kSkeletonSize / 2, kSkeletonSize / 2), c.expected) << int(c.mode);
    delete mesh;
  }
}

}  // namespace
}  // namespace kv

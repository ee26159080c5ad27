// The procedural tree drawn in a real context with its library materials and read back.
#include <gtest/gtest.h>

#include <vector>

#include "core/gl/gl_context.h"
#include "core/material/material_library.h"
#include "core/scene/proxy_object.h"
#include "world/tree.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

class TreeScene : public WorldScene {
protected:
  void SetUp() override {
    WorldScene::SetUp();
    if (IsSkipped()) return;
    AddMaterial("Bark", 1, 0, 0);
    AddMaterial("Leaf", 0, 1, 0);
    AddMaterial("LeafBack", 1, 1, 0);
    // Looking along -X at the tree, which grows up its local Z.
    camera->SetPositionXYZ(10, 0, 2);
    camera->SetDirection({-1, 0, 0, 0});
    camera->SetUp({0, 0, 1, 0});
  }
  void AddMaterial(const char* name, float r, float g, float b) {
    TGLLibMaterial* material = library->Materials()->NewMaterial();
    material->SetName(name);
    material->Material()->FrontProperties()->Diffuse()->SetRGBA(r, g, b, 1);
  }
  TGLTree* NewTree() {
    auto* tree = Add<TGLTree>();
    tree->SetMaterialLibrary(library);
    tree->SetBranchMaterialName("Bark");
    tree->SetLeafMaterialName("Leaf");
    tree->SetLeafBackMaterialName("Leaf");
    tree->SetLeafSize(0.3f);
    tree->SetBranchRadius(0.2f);
    tree->SetDepth(4);
    return tree;
  }
  // Pixels of that colour in the columns [x0, x1) of the view, read in one go.
  int Count(const Rgb3& colour, int x0 = 0, int x1 = kSize) {
    std::vector<unsigned char> rgba(size_t(4) * kSize * kSize);
    TGLContext* context = viewer->Buffer().RenderingContext();
    context->Activate();
    GL->glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    context->Deactivate();
    int n = 0;
    for (size_t y = 0; y < kSize; ++y)
      for (size_t x = size_t(x0); x < size_t(x1); ++x) {
        const unsigned char* p = &rgba[4 * (y * kSize + x)];
        n += Rgb3{p[0], p[1], p[2]} == colour;
      }
    return n;
  }

  TGLMaterialLibrary* library = new TGLMaterialLibrary(&owner);
};

TEST_F(TreeScene, TrunkAndLeavesShowInTheirMaterialsAndRegrowOnAChange) {
  TGLTree* tree = NewTree();
  viewer->Render();
  // The trunk rises from the middle of the view's lower part; the crown is leaves above it.
  const int trunkY = 20;
  EXPECT_EQ(Rgb(kSize / 2, trunkY), kRed);
  EXPECT_EQ(Rgb(2, kSize - 3), kBlue);
  const int leaves = Count(kGreen);
  EXPECT_GT(leaves, 100);
  EXPECT_EQ(Count(kYellow), 0);

  // A deeper tree has more leaves, drawn from a rebuilt display list.
  tree->SetDepth(6);
  viewer->Render();
  EXPECT_EQ(Rgb(kSize / 2, trunkY), kRed);
  EXPECT_GT(Count(kGreen), leaves);

  // Another back material shows where the cards face away.
  tree->SetLeafBackMaterialName("LeafBack");
  viewer->Render();
  EXPECT_GT(Count(kYellow), 20);
  EXPECT_GT(Count(kGreen), 20);
}

TEST_F(TreeScene, AProxyDrawsItsMasterTreeInItsOwnPlace) {
  TGLTree* tree = NewTree();
  tree->SetPositionXYZ(0, 2, 0);
  auto* proxy = Add<TGLProxyObject>();
  proxy->SetMasterObject(tree);
  proxy->SetProxyOptions(pooObjects);
  proxy->SetPositionXYZ(0, -2, 0);
  camera->SetPositionXYZ(20, 0, 2);
  viewer->Render();
  // The tree on one side of the view, its copy on the other, about as large.
  const int left = Count(kRed, 0, kSize / 2), right = Count(kRed, kSize / 2, kSize);
  EXPECT_GT(left, 30);
  EXPECT_GT(right, 30);
  EXPECT_NEAR(left, right, left / 2);
}

TEST_F(TreeScene, WithoutItsMaterialsTheTreeStillDraws) {
  TGLTree* tree = NewTree();
  tree->SetMaterialLibrary(nullptr);
  viewer->Render();
  EXPECT_NE(Rgb(kSize / 2, 20), kBlue);
}

}  // namespace
}  // namespace kv

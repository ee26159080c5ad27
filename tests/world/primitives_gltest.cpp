// Primitives drawn in a real context and read back.
#include <gtest/gtest.h>

#include "world/cube.h"
#include "world/sphere.h"
#include "world/sprite.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

using Primitives = WorldScene;

TEST_F(Primitives, UnlitRedCubeCoversTheCentreOnly) {
  auto* cube = Add<TGLCube>();
  cube->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 0, 0, 1);
  viewer->Render();
  EXPECT_EQ(Rgb(kSize / 2, kSize / 2), (Rgb3{255, 0, 0}));
  EXPECT_EQ(Rgb(2, 2), (Rgb3{0, 0, 255}));
}

TEST_F(Primitives, SpriteFacesTheCameraWhereverItLooksFrom) {
  auto* sprite = Add<TGLSprite>();
  sprite->Material()->FrontProperties()->Diffuse()->SetRGBA(0, 1, 0, 1);
  // Seen from the side, a plain quad would be an edge; the sprite still fills the centre.
  camera->SetPositionXYZ(5, 0, 0);
  camera->SetDirection({-1, 0, 0, 0});
  viewer->Render();
  EXPECT_EQ(Rgb(kSize / 2, kSize / 2), (Rgb3{0, 255, 0}));
  EXPECT_EQ(Rgb(kSize / 2 + 3, kSize / 2 + 3), (Rgb3{0, 255, 0}));
  EXPECT_EQ(Rgb(2, 2), (Rgb3{0, 0, 255}));
}

TEST_F(Primitives, SphereDrawsFromItsDisplayListAndRebuildsItWhenChanged) {
  auto* sphere = Add<TGLSphere>();
  sphere->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 1, 0, 1);
  viewer->Render();
  EXPECT_EQ(Rgb(kSize / 2, kSize / 2), (Rgb3{255, 255, 0}));
  // 48 pixels off centre (about 0.7 units at this distance): outside a 0.5 sphere, inside a 1.5 one.
  EXPECT_EQ(Rgb(kSize / 2 + 48, kSize / 2), (Rgb3{0, 0, 255}));
  sphere->SetRadius(1.5f);
  viewer->Render();
  EXPECT_EQ(Rgb(kSize / 2 + 48, kSize / 2), (Rgb3{255, 255, 0}));
}

}  // namespace
}  // namespace kv

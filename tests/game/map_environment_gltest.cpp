// The map environment in a rendered frame: the background colour and the fog of the map index row.
#include <gtest/gtest.h>

#include "game/map_passes.h"
#include "map_fixture.h"
#include "support/offscreen_scene.h"
#include "support/rgb_colours.h"
#include "world/cube.h"

namespace kv::test {
namespace {

class MapEnvironmentFrame : public MapFixture, public OffscreenScene {
protected:
  MapEnvironmentFrame() : OffscreenScene(64) {}
};

TEST_F(MapEnvironmentFrame, TheBackgroundAndTheFogOfTheMapIndexReachTheFrame) {
  auto* cube = Add<TGLCube>();  // 25 units from the camera, far inside the fog
  cube->SetPositionXYZ(0, 0, -20);
  cube->SetCubeWidth(3);
  cube->SetCubeHeight(3);
  cube->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 0, 0, 1);
  TRow index = {{"FogEnabled", "True"}, {"FogMode", "Linear"}, {"FogStart", "1"},     {"FogEnd", "10"},
                {"ColorRed", "1"},      {"ColorGreen", "1"},  {"ColorBlue", "0"},     {"ColorAlpha", "1"},
                {"Lighting", "False"},  {"BackgroundColor", "clLime"}, {"AutoLoadMainActor", "True"}};
  TMapEnvironmentTargets targets;
  targets.Buffers = {&viewer->Buffer()};
  const struct {
    const char* FogEnabled;
    Rgb3 Cube;
  } cases[] = {{"True", {255, 255, 0}}, {"False", {255, 0, 0}}};
  for (const auto& c : cases) {
    index["FogEnabled"] = c.FogEnabled;
    WriteMap("Fog.zrm", {}, &index);
    ApplyMapEnvironment(data_, "Mapas\\Fog.zrm", targets);
    viewer->Render();
    EXPECT_EQ(Rgb(32, 32), c.Cube) << c.FogEnabled;
    EXPECT_EQ(Rgb(1, 1), (Rgb3{0, 255, 0})) << c.FogEnabled;
  }
}

}  // namespace
}  // namespace kv::test

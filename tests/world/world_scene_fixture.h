// The off-screen scene of the world objects' pixel tests, 128 pixels square.
#pragma once
#include "support/offscreen_scene.h"

namespace kv {

class WorldScene : public OffscreenScene {
public:
  static constexpr int kSize = 128;

protected:
  WorldScene() : OffscreenScene(kSize) {}
};

}  // namespace kv

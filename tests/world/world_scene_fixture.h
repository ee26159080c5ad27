// A scene drawn off-screen through a memory viewer, for pixel tests of world objects: a camera at
// (0, 0, 5) looking down -Z, a blue background, lighting off unless a test turns it on.
#pragma once
#include <gtest/gtest.h>

#include <array>

#include "core/scene/scene_graph.h"
#include "core/view/non_visual_viewer.h"
#include "platform/glx_display.h"

namespace kv {

class WorldScene : public ::testing::Test {
public:
  static constexpr int kSize = 128;

protected:
  void SetUp() override {
    if (!GLXDisplayAvailable()) GTEST_SKIP() << "no X display with GLX";
    viewer->SetWidth(kSize);
    viewer->SetHeight(kSize);
    camera->SetPositionXYZ(0, 0, 5);
    viewer->SetCamera(camera);
    viewer->Buffer().SetBackgroundColor(0xFF0000);  // blue: red is the low byte
    viewer->Buffer().SetLighting(false);
  }
  template <class T>
  T* Add(TGLBaseSceneObject* parent = nullptr) {
    return TGLBaseSceneObject::CreateAsChild<T>(parent ? parent : scene->Objects());
  }
  std::array<int, 4> Pixel(int x, int y) {
    unsigned char rgba[4] = {};
    viewer->ReadPixel(x, y, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
  }
  std::array<int, 3> Rgb(int x, int y) {
    const auto p = Pixel(x, y);
    return {p[0], p[1], p[2]};
  }

  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCamera* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
  TGLMemoryViewer* viewer = new TGLMemoryViewer(&owner);
};

}  // namespace kv

// A scene drawn off-screen through a memory viewer, for pixel tests: a camera at (0, 0, 5) looking
// down -Z, a blue background, lighting off unless a test turns it on. Tests skip without a display
// with GLX.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/gl/gl_binding.h"
#include "core/scene/camera.h"
#include "core/scene/scene_graph.h"
#include "core/view/non_visual_viewer.h"
#include "platform/glx_display.h"

namespace kv {

// A unit quad in the XY plane facing +Z, in the current colour.
inline void EmitUnitQuad() {
  GL->glNormal3f(0, 0, 1);
  GL->glBegin(GL_QUADS);
  GL->glVertex3f(-0.5f, -0.5f, 0);
  GL->glVertex3f(0.5f, -0.5f, 0);
  GL->glVertex3f(0.5f, 0.5f, 0);
  GL->glVertex3f(-0.5f, 0.5f, 0);
  GL->glEnd();
}

class OffscreenScene : public ::testing::Test {
public:
  static constexpr uint32_t kBlueBackground = 0xFF0000;  // packed colours: red in the low byte

protected:
  // A square viewer of `size` pixels.
  explicit OffscreenScene(int size) : size_(size) {}

  void SetUp() override {
    if (!GLXDisplayAvailable()) GTEST_SKIP() << "no X display with GLX";
    viewer->SetWidth(size_);
    viewer->SetHeight(size_);
    camera->SetPositionXYZ(0, 0, 5);
    viewer->SetCamera(camera);
    viewer->Buffer().SetBackgroundColor(kBlueBackground);
    viewer->Buffer().SetLighting(false);
  }
  // A new object of class T under `parent` (the scene's root by default).
  template <class T>
  T* Add(TGLBaseSceneObject* parent = nullptr) {
    return TGLBaseSceneObject::CreateAsChild<T>(parent ? parent : scene->Objects());
  }
  // RGBA and RGB of the pixel (x, y), rows counted from the bottom as GL counts them.
  std::array<int, 4> Pixel(int x, int y) {
    unsigned char rgba[4] = {};
    viewer->ReadPixel(x, y, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
  }
  std::array<int, 3> Rgb(int x, int y) {
    const auto p = Pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  // RGB of every pixel of the last render, rows from the bottom, read at once (reading pixel by
  // pixel costs a round trip to the display each).
  std::vector<std::array<int, 3>> RgbFrame() {
    std::vector<unsigned char> rgba(size_t(size_) * size_t(size_) * 4);
    viewer->ReadPixels(0, 0, size_, size_, rgba.data());
    std::vector<std::array<int, 3>> frame(size_t(size_) * size_t(size_));
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
    return frame;
  }

  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCamera* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
  TGLMemoryViewer* viewer = new TGLMemoryViewer(&owner);

private:
  int size_;
};

}  // namespace kv

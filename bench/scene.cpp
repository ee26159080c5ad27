// CPU cost of the scene graph's render pass and picking: 10,000 objects in a tiny off-screen
// viewport, so that the figures are the engine's traversal, sorting, culling and state changes
// rather than rasterisation. Needs an X display with GLX (run under scripts/with-display).
#include <benchmark/benchmark.h>

#include "core/gl/gl_binding.h"
#include "core/view/non_visual_viewer.h"
#include "core/scene/scene_graph.h"
#include "platform/glx_display.h"

namespace kv {
namespace {

constexpr int kObjects = 10000;

// One triangle per object, drawn every frame (direct) or through its display list.
class BenchObject : public TGLBaseSceneObject {
public:
  BenchObject(TComponent* owner, bool direct, bool blended) : TGLBaseSceneObject(owner), blended_(blended) {
    if (direct) SetObjectStyle(osDirectDraw);
  }
  void EmitGeometry(TRenderContextInfo&) override {
    GL->glBegin(GL_TRIANGLES);
    GL->glVertex3f(0, 0, 0);
    GL->glVertex3f(0.1f, 0, 0);
    GL->glVertex3f(0, 0.1f, 0);
    GL->glEnd();
  }
  bool NeedsBlending() override { return blended_; }

private:
  bool blended_;
};

// A scene of kObjects objects on a 100 x 100 grid in front of the camera, a quarter of them
// blended (sorted by distance every frame), viewed through an 8 x 8 memory viewer.
struct BenchScene {
  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCamera* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
  TGLMemoryViewer* viewer = new TGLMemoryViewer(&owner);

  BenchScene(bool direct, TGLVisibilityCulling culling) {
    camera->SetPositionXYZ(0, 0, 60);
    for (int i = 0; i < kObjects; ++i) {
      auto* object = new BenchObject(&owner, direct, i % 4 == 0);
      object->SetPositionXYZ(float(i % 100) - 50, float(i / 100) - 50, 0);
      scene->Objects()->AddChild(object);
    }
    scene->SetVisibilityCulling(culling);
    viewer->SetWidth(8);
    viewer->SetHeight(8);
    viewer->SetCamera(camera);
    viewer->Buffer().SetLighting(false);
    viewer->Render();  // context and display lists
  }
};

void RenderFrame(benchmark::State& state, bool direct, TGLVisibilityCulling culling) {
  if (!GLXDisplayAvailable()) {
    state.SkipWithError("no X display with GLX");
    return;
  }
  BenchScene bench(direct, culling);
  for (auto _ : state) bench.viewer->Render();
  state.SetItemsProcessed(state.iterations() * kObjects);
  state.counters["ns_per_object"] = benchmark::Counter(
      double(state.iterations()) * kObjects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameDisplayLists(benchmark::State& state) { RenderFrame(state, false, vcNone); }
void BM_FrameDirectDraw(benchmark::State& state) { RenderFrame(state, true, vcNone); }
void BM_FrameObjectCulling(benchmark::State& state) { RenderFrame(state, false, vcObjectBased); }
BENCHMARK(BM_FrameDisplayLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameDirectDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameObjectCulling)->Unit(benchmark::kMillisecond);

void BM_ObjectAtPixel(benchmark::State& state) {
  if (!GLXDisplayAvailable()) {
    state.SkipWithError("no X display with GLX");
    return;
  }
  BenchScene bench(false, vcNone);
  for (auto _ : state) benchmark::DoNotOptimize(bench.viewer->Buffer().ObjectAtPixel(4, 4));
  state.counters["ns_per_object"] = benchmark::Counter(
      double(state.iterations()) * kObjects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ObjectAtPixel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv

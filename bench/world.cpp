// CPU cost of world objects under a shadow volume: 2,000 cubes and spheres as occluders of an
// active volume (darkening, one light) in a tiny off-screen viewport, so that the figures are the
// silhouettes, stencil passes and state changes rather than rasterisation; and the post effects'
// pixel passes over an 800 x 600 frame; one fire of 1,000 particles, stepped and drawn; a 256 x 256
// height-map terrain, built from its picture and drawn; a 256 x 256 height field, built; the growth
// of a default tree of depth 7 (127 branches, 128 leaves) from its seed; one step of the water
// plane's wave simulation; and 3D text of 1,000 characters, built cold and drawn from its lists. Frames need an X display with GLX (scripts/with-display).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gl/render_context_info.h"
#include "core/scene/light_source.h"
#include "core/scene/scene_graph.h"
#include "core/view/non_visual_viewer.h"
#include "platform/glx_display.h"
#include "world/height_data.h"
#include "world/height_field.h"
#include "world/terrain_renderer.h"
#include "world/cube.h"
#include "world/dummy_cube.h"
#include "world/fire_fx.h"
#include "world/post_effect.h"
#include "world/shadow_volume.h"
#include "world/space_text.h"
#include "world/sphere.h"
#include "world/tree.h"
#include "world/water_plane.h"

namespace kv {
namespace {

constexpr int kObjects = 2000;

struct ShadowBench {
  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCamera* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
  TGLMemoryViewer* viewer = new TGLMemoryViewer(&owner);
  TGLShadowVolume* volume = TGLBaseSceneObject::CreateAsChild<TGLShadowVolume>(scene->Objects());

  // Shadowed: every object an occluder; otherwise the volume is inactive.
  explicit ShadowBench(bool shadowed) {
    camera->SetPositionXYZ(0, 0, 60);
    auto* light = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(scene->Objects());
    light->SetPositionXYZ(0, 40, 40);
    volume->SetMode(svmDarkening);
    volume->SetActive(shadowed);
    volume->Lights().RegisterCaster(light);
    for (int i = 0; i < kObjects; ++i) {
      TGLBaseSceneObject* object;
      if (i % 2) object = TGLBaseSceneObject::CreateAsChild<TGLCube>(volume);
      else object = TGLBaseSceneObject::CreateAsChild<TGLSphere>(volume);
      object->SetPositionXYZ(float(i % 50) - 25, float(i / 50) - 20, 0);
      object->SetScale({0.5f, 0.5f, 0.5f, 0});
      volume->Occluders().RegisterCaster(object);
    }
    viewer->Buffer().SetContextOptions(viewer->Buffer().ContextOptions() | roStencilBuffer);
    viewer->SetWidth(8);
    viewer->SetHeight(8);
    viewer->SetCamera(camera);
    viewer->Render();  // context, display lists and the first silhouettes
  }
};

void ReportPerCaster(benchmark::State& state) {
  state.counters["us_per_caster"] = benchmark::Counter(
      double(state.iterations()) * kObjects * 1e-6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Nothing moves: every silhouette comes from the cache.
void BM_ShadowFrameCached(benchmark::State& state) {
  if (!GLXDisplayAvailable()) return state.SkipWithError("no X display with GLX");
  ShadowBench bench(true);
  const unsigned built = bench.volume->SilhouettesBuilt();
  for (auto _ : state) bench.viewer->Render();
  state.counters["silhouettes_rebuilt"] = double(bench.volume->SilhouettesBuilt() - built);
  ReportPerCaster(state);
}
BENCHMARK(BM_ShadowFrameCached)->Unit(benchmark::kMillisecond);

// Every silhouette rebuilt each frame (the cache flushed before each).
void BM_ShadowFrameCold(benchmark::State& state) {
  if (!GLXDisplayAvailable()) return state.SkipWithError("no X display with GLX");
  ShadowBench bench(true);
  for (auto _ : state) {
    bench.volume->FlushSilhouetteCache();
    bench.viewer->Render();
  }
  ReportPerCaster(state);
}
BENCHMARK(BM_ShadowFrameCold)->Unit(benchmark::kMillisecond);

// The same scene with the volume inactive.
void BM_FrameUnshadowed(benchmark::State& state) {
  if (!GLXDisplayAvailable()) return state.SkipWithError("no X display with GLX");
  ShadowBench bench(false);
  for (auto _ : state) bench.viewer->Render();
  ReportPerCaster(state);
}
BENCHMARK(BM_FrameUnshadowed)->Unit(benchmark::kMillisecond);

// One preset's pixel pass over an 800 x 600 frame (no read-back).
void BM_PostEffectPreset(benchmark::State& state) {
  const auto preset = TGLPostEffectPreset(state.range(0));
  TGLPostEffect effect;
  TRenderContextInfo rci;
  TGLPostEffectBuffer buffer(800 * 600);
  for (size_t i = 0; i < buffer.size(); ++i)
    buffer[i] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), 255};
  for (auto _ : state) {
    effect.ApplyPreset(preset, rci, buffer, 800);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_PostEffectPreset)
    ->ArgName("preset")
    ->DenseRange(pepGray, pepBlur)
    ->Unit(benchmark::kMillisecond);

// One fire of 1,000 particles on a dummy cube: the manager's step (particles age and move, the dead
// ones are replaced so that the pool stays full), alone and followed by drawing the frame.
struct FireBench {
  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCamera* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
  TGLMemoryViewer* viewer = new TGLMemoryViewer(&owner);
  TGLFireFXManager* fire = new TGLFireFXManager(&owner);

  FireBench() {
    auto* burner = TGLBaseSceneObject::CreateAsChild<TGLDummyCube>(scene->Objects());
    static_cast<TGLBFireFX*>(burner->Effects().AddEffectOfClass(XCollectionItemClassOf<TGLBFireFX>()))
        ->SetManager(fire);
    fire->SetReference(burner);
    fire->SetMaxParticles(1000);
    fire->SetUseInterval(false);
    fire->SetParticleLife(1);
    fire->SetRandomSeed(1);
    for (int i = 0; i < 100; ++i) fire->AdvanceTime(0.02, 0);  // particles of every age
    camera->SetPositionXYZ(0, 2, 8);
    viewer->SetWidth(8);
    viewer->SetHeight(8);
    viewer->SetCamera(camera);
  }
};

void BM_FireAdvance(benchmark::State& state) {
  FireBench bench;
  for (auto _ : state) bench.fire->AdvanceTime(0.02, 0);
  state.counters["particles"] = bench.fire->ParticleCount();
}
BENCHMARK(BM_FireAdvance)->Unit(benchmark::kMicrosecond);

void BM_FireAdvanceAndDraw(benchmark::State& state) {
  if (!GLXDisplayAvailable()) return state.SkipWithError("no X display with GLX");
  FireBench bench;
  bench.viewer->Render();  // the context
  for (auto _ : state) {
    bench.fire->AdvanceTime(0.02, 0);
    bench.viewer->Render();
  }
  state.counters["particles"] = bench.fire->ParticleCount();
}
BENCHMARK(BM_FireAdvanceAndDraw)->Unit(benchmark::kMicrosecond);

// A 256 x 256 height map of rolling hills (one sample a unit, heights up to about +-50 units) seen
// whole from above, in a tiny viewport so that the figures are the tiles, refinement and batching.
struct TerrainBench {
  static constexpr int kSide = 256;
  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCamera* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
  TGLMemoryViewer* viewer = new TGLMemoryViewer(&owner);
  TGLBitmapHDS* source = new TGLBitmapHDS(&owner);
  TGLTerrainRenderer* terrain = TGLBaseSceneObject::CreateAsChild<TGLTerrainRenderer>(scene->Objects());

  explicit TerrainBench(float qualityDistance) {
    TBitmap hills(kSide, kSide, TPixelFormat::pf24bit);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        for (int c = 0; c < 3; ++c)
          hills.ScanLine(y)[x * 3 + c] = uint8_t(128 + 100 * std::sin(float(x) / 20) * std::cos(float(y) / 13));
    TPicture picture;
    picture.SetGraphic(&hills);
    source->SetPicture(picture);
    source->SetInfiniteWrap(false);
    terrain->SetHeightDataSource(source);
    terrain->SetQualityDistance(qualityDistance);
    camera->SetPositionXYZ(kSide / 2, kSide / 2, 320);
    camera->SetDirection({0, 0, -1, 0});
    camera->SetUp({0, 1, 0, 0});
    camera->SetDepthOfView(600);
    viewer->SetWidth(8);
    viewer->SetHeight(8);
    viewer->SetCamera(camera);
    viewer->Render();  // the context, the tiles and their patches
  }
  void Report(benchmark::State& state) const {
    state.counters["triangles"] = terrain->TrianglesLastFrame();
    state.counters["tiles_held"] = terrain->HeldTileCount();
  }
};

// Building: every tile read again from the picture, its patch and trees made, then drawn.
void BM_TerrainBuildAndDraw(benchmark::State& state) {
  if (!GLXDisplayAvailable()) return state.SkipWithError("no X display with GLX");
  TerrainBench bench(0);
  for (auto _ : state) {
    bench.terrain->FreeDisplayList();  // lets go of every tile and clears the source's cache
    bench.viewer->Render();
  }
  bench.Report(state);
}
BENCHMARK(BM_TerrainBuildAndDraw)->Unit(benchmark::kMillisecond);

// A steady frame at varying detail: tiles kept, patches refined for the viewer and batched.
void BM_TerrainFrame(benchmark::State& state) {
  if (!GLXDisplayAvailable()) return state.SkipWithError("no X display with GLX");
  TerrainBench bench(0);
  for (auto _ : state) bench.viewer->Render();
  bench.Report(state);
}
BENCHMARK(BM_TerrainFrame)->Unit(benchmark::kMillisecond);

// A steady frame with every tile at full detail, replayed from the patches' display lists.
void BM_TerrainFrameFullDetail(benchmark::State& state) {
  if (!GLXDisplayAvailable()) return state.SkipWithError("no X display with GLX");
  TerrainBench bench(1000);
  for (auto _ : state) bench.viewer->Render();
  bench.Report(state);
}
BENCHMARK(BM_TerrainFrameFullDetail)->Unit(benchmark::kMillisecond);

// A seed change: new noise, then the whole mesh regrown.
void BM_TreeGrowDepth7(benchmark::State& state) {
  TComponent owner;
  auto* tree = new TGLTree(&owner);
  int32_t seed = 1;
  for (auto _ : state) tree->SetSeed(seed++);
  state.counters["branches"] = tree->Branches().BranchCount();
  state.counters["leaves"] = tree->Leaves().LeafCount();
}
BENCHMARK(BM_TreeGrowDepth7)->Unit(benchmark::kMicrosecond);

// A shape change: the noise kept, the mesh regrown.
void BM_TreeRegrowDepth7(benchmark::State& state) {
  TComponent owner;
  auto* tree = new TGLTree(&owner);
  tree->SetSeed(1);
  TAffineVector3f min, max;
  float angle = 0.4f;
  for (auto _ : state) {
    tree->SetBranchAngle(angle = angle == 0.4f ? 0.41f : 0.4f);
    tree->MeshExtents(min, max);
  }
}
BENCHMARK(BM_TreeRegrowDepth7)->Unit(benchmark::kMicrosecond);

// One simulation step of a water plane at the resolution given; a drop every 64 steps keeps the
// sea moving as rain would (a calm sea decays towards tiny values).
void BM_WaterSimulateStep(benchmark::State& state) {
  TGLWaterPlane water;
  water.SetResolution(int32_t(state.range(0)));
  const int middle = int(state.range(0) / 2);
  int step = 0;
  for (auto _ : state) {
    if (step++ % 64 == 0) water.KickCell(middle + step % 7, middle - step % 5);
    water.SimulateStep();
    benchmark::DoNotOptimize(water.Heights().data());
  }
  state.counters["cells"] = double(state.range(0) * state.range(0));
}
BENCHMARK(BM_WaterSimulateStep)->ArgName("resolution")->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

// A 256 x 256 height field (the default ripple, 65,536 samples, 130,050 triangles) in a tiny
// viewport: each build samples the function and computes the normals; each drawing sends the strips.
struct HeightFieldBench {
  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCamera* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
  TGLMemoryViewer* viewer = new TGLMemoryViewer(&owner);
  TGLHeightField* field = TGLBaseSceneObject::CreateAsChild<TGLHeightField>(scene->Objects());

  HeightFieldBench() {
    for (TGLSamplingScale* scale : {field->XSamplingScale(), field->YSamplingScale()}) {
      scale->SetMax(255);
      scale->SetStep(1);
    }
    camera->SetPositionXYZ(128, 128, 400);
    camera->SetDepthOfView(800);
    viewer->SetWidth(8);
    viewer->SetHeight(8);
    viewer->SetCamera(camera);
    viewer->Render();
  }
};

void BM_HeightFieldBuild256(benchmark::State& state) {
  if (!GLXDisplayAvailable()) return state.SkipWithError("no X display with GLX");
  HeightFieldBench bench;
  for (auto _ : state) {
    bench.field->InvalidateGeometry();
    bench.viewer->Render();
  }
  state.counters["triangles"] = bench.field->TriangleCount();
}
BENCHMARK(BM_HeightFieldBuild256)->Unit(benchmark::kMillisecond);

// The same field drawn again, its geometry unchanged.
void BM_HeightFieldDraw256(benchmark::State& state) {
  if (!GLXDisplayAvailable()) return state.SkipWithError("no X display with GLX");
  HeightFieldBench bench;
  for (auto _ : state) bench.viewer->Render();
}
BENCHMARK(BM_HeightFieldDraw256)->Unit(benchmark::kMillisecond);


// 3D text of 1,000 characters (20 lines of 50, extruded) in a tiny viewport. Cold: a text whose
// settings no other text has, so that its 256 glyph lists are read from the font, tessellated and
// compiled before it is drawn; cached: the same text drawn again from its lists.
struct SpaceTextBench {
  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCamera* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
  TGLMemoryViewer* viewer = new TGLMemoryViewer(&owner);

  SpaceTextBench() {
    camera->SetPositionXYZ(25, -10, 60);
    viewer->SetWidth(8);
    viewer->SetHeight(8);
    viewer->SetCamera(camera);
    viewer->Render();
  }
  TGLSpaceText* NewText(float extrusion) {
    auto* text = TGLBaseSceneObject::CreateAsChild<TGLSpaceText>(scene->Objects());
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i) lines.emplace_back("The quick brown fox jumps over the lazy dog 0123456").resize(50);
    text->SetLines(std::move(lines));
    text->SetExtrusion(extrusion);
    return text;
  }
};

void BM_SpaceText1000Cold(benchmark::State& state) {
  if (!GLXDisplayAvailable()) return state.SkipWithError("no X display with GLX");
  SpaceTextBench bench;
  float extrusion = 0.1f;
  for (auto _ : state) {
    TGLSpaceText* text = bench.NewText(extrusion += 0.001f);  // settings never seen: a new entry
    bench.viewer->Render();
    state.PauseTiming();
    delete text;  // its entry and lists go with it
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SpaceText1000Cold)->Unit(benchmark::kMillisecond);

void BM_SpaceText1000Cached(benchmark::State& state) {
  if (!GLXDisplayAvailable()) return state.SkipWithError("no X display with GLX");
  SpaceTextBench bench;
  bench.NewText(0.1f);
  bench.viewer->Render();
  for (auto _ : state) bench.viewer->Render();
}
BENCHMARK(BM_SpaceText1000Cached)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv

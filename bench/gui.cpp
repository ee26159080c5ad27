// CPU cost of text and GUI drawing in a tiny off-screen viewport (so the figures are the engine's
// work, not rasterisation), and of rasterising the game's three start-up fonts. Needs an X display
// with GLX for the frames (run under scripts/with-display).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/material/texture.h"
#include "core/scene/camera.h"
#include "core/scene/scene_graph.h"
#include "core/view/non_visual_viewer.h"
#include "gui/flat_text.h"
#include "gui/gui_controls.h"
#include "gui/windows_bitmap_font.h"
#include "platform/glx_display.h"

namespace kv {
namespace {

// The codes of the Windows ANSI code page that have a character, as the game's fonts take them.
void AddGameRanges(TBitmapFontRanges& ranges) {
  ranges.Clear();
  const int runs[][2] = {{32, 126}, {128, 128}, {130, 140}, {142, 142}, {145, 156}, {158, 255}};
  for (const auto& run : runs) ranges.AddRange(uint8_t(run[0]), uint8_t(run[1]));
}

struct BenchView {
  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCamera* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
  TGLMemoryViewer* viewer = new TGLMemoryViewer(&owner);
  BenchView() {
    camera->SetPositionXYZ(0, 0, 5);
    viewer->SetWidth(8);
    viewer->SetHeight(8);
    viewer->SetCamera(camera);
    viewer->Buffer().SetLighting(false);
  }
};

bool NeedDisplay(benchmark::State& state) {
  if (GLXDisplayAvailable()) return true;
  state.SkipWithError("no X display with GLX");
  return false;
}

// 10,000 glyphs of flat text a frame: 100 lines of 100 printable characters.
void BM_FlatText10000Glyphs(benchmark::State& state) {
  if (!NeedDisplay(state)) return;
  BenchView view;
  TGLWindowsBitmapFont font;
  AddGameRanges(font.Ranges());
  auto* text = TGLBaseSceneObject::CreateAsChild<TGLFlatText>(view.scene->Objects());
  std::string block;
  for (int line = 0; line < 100; ++line) {
    for (int i = 0; i < 100; ++i) block += char(33 + (line + i) % 94);
    if (line < 99) block += '\r';
  }
  text->SetBitmapFont(&font);
  text->SetText(block);
  view.viewer->Render();  // context and glyph sheet
  for (auto _ : state) view.viewer->Render();
  state.SetItemsProcessed(state.iterations() * 10000);
  text->SetBitmapFont(nullptr);
}
BENCHMARK(BM_FlatText10000Glyphs)->Unit(benchmark::kMillisecond);

// A form holding 100 buttons, all skinned with a nine-slice border and captioned.
void BM_SkinnedForm100Controls(benchmark::State& state) {
  if (!NeedDisplay(state)) return;
  BenchView view;
  TGLWindowsBitmapFont font;
  AddGameRanges(font.Ranges());
  TGLGuiLayout layout;
  layout.SetBitmapFont(&font);
  TBitmap skin(64, 64, TPixelFormat::pf24bit);
  layout.Material()->Texture()->AssignObject(&skin);
  layout.Material()->Texture()->SetDisabled(false);
  for (const char* name : {"form", "button_up"}) {
    TGLGuiComponent* component = layout.GuiComponents().Add();
    component->SetName(name);
    TGLGuiElement* border = component->Elements().Add();
    border->SetAlign(GLAlBorder);
    border->BottomRight()->SetX(32);
    border->BottomRight()->SetY(32);
    border->Scale()->SetVector(4, 4, 1, 0);
  }
  auto* form = TGLBaseSceneObject::CreateAsChild<TGLForm>(view.scene->Objects());
  form->SetGuiLayoutName("form");
  form->SetGuiLayout(&layout);
  form->SetWidth(800);
  form->SetHeight(600);
  form->SetCaption("Form");
  for (int i = 0; i < 100; ++i) {
    auto* button = TGLBaseSceneObject::CreateAsChild<TGLButton>(form);
    button->SetGuiLayoutName("button_up");
    button->SetGuiLayout(&layout);
    button->SetLeft(float(10 + (i % 10) * 78));
    button->SetTop(float(30 + (i / 10) * 56));
    button->SetWidth(70);
    button->SetHeight(40);
    button->SetCaption("Button " + std::to_string(i));
  }
  view.viewer->Render();
  for (auto _ : state) view.viewer->Render();
  state.SetItemsProcessed(state.iterations() * 101);
  view.scene->Objects()->FreeChildren();
}
BENCHMARK(BM_SkinnedForm100Controls)->Unit(benchmark::kMillisecond);

// A map's GUI label rows as the game makes them (owned by one component beside the scene, each
// with the layout, the font and a caption): built, drawn once and freed, as a game's start and
// exit do, at two sizes so that the growth with the count shows.
void BM_LabelRowsBuiltDrawnFreed(benchmark::State& state) {
  if (!NeedDisplay(state)) return;
  const int count = int(state.range(0));
  BenchView view;
  TGLWindowsBitmapFont font;
  AddGameRanges(font.Ranges());
  TGLGuiLayout layout;
  layout.SetBitmapFont(&font);
  view.viewer->Render();  // the context
  for (auto _ : state) {
    auto rows = std::make_unique<TComponent>(&view.owner);
    for (int i = 0; i < count; ++i) {
      auto* label = new TGLLabel(rows.get());
      view.scene->Objects()->AddChild(label);
      label->SetLeft(float(i % 40) * 20);
      label->SetTop(float(i / 40 % 30) * 20);
      label->SetGuiLayout(&layout);
      label->SetBitmapFont(&font);
      label->SetCaption("Label " + std::to_string(i));
    }
    view.viewer->Render();
    rows.reset();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LabelRowsBuiltDrawnFreed)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The main window's three fonts: two "MS Sans Serif" and one bold "Arial", height -11.
void BM_StartupFontsRasterised(benchmark::State& state) {
  for (auto _ : state) {
    TGLWindowsBitmapFont fonts[3];
    for (int i = 0; i < 3; ++i) {
      fonts[i].Font().SetName(i == 2 ? "Arial" : "MS Sans Serif");
      fonts[i].Font().SetHeight(-11);
      if (i == 2) fonts[i].Font().SetStyle(fsBold);
      AddGameRanges(fonts[i].Ranges());
      fonts[i].RasteriseGlyphs();
    }
    benchmark::DoNotOptimize(fonts[2].CharWidth());
  }
}
BENCHMARK(BM_StartupFontsRasterised)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv

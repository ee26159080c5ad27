// Mouse clicks of both viewers routed to the in-game GUI a map builds: a button row runs its
// interaction script once per click over it and never for a click elsewhere or with another
// button, and a click on an edit row gives it the keys. Clicks enter through the viewers' own
// mouse events, on a shown window, picked by the real object-at-pixel operation.
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include "core/material/texture.h"
#include "game/event_host.h"
#include "game/game_gui_classes.h"
#include "window_fixture.h"
#include "gui/gui_layout.h"
#include "support/run_loop_until.h"

namespace kv::test {
namespace {

// Skins of one border element over a plain 32 x 32 picture, so that the controls draw (and pick).
void AddPlainSkins(TGLGuiLayout& layout, std::initializer_list<const char*> names) {
  const TBitmap picture(32, 32, TPixelFormat::pf24bit);
  layout.Material()->Texture()->AssignObject(&picture);
  layout.Material()->Texture()->SetDisabled(false);
  for (const char* name : names) {
    TGLGuiComponent* skin = layout.GuiComponents().Add();
    skin->SetName(name);
    TGLGuiElement* border = skin->Elements().Add();
    border->SetAlign(GLAlBorder);
    border->BottomRight()->SetX(32);
    border->BottomRight()->SetY(32);
    border->Scale()->SetVector(8, 8, 1, 0);
  }
}

std::map<std::string, std::string> GuiRow(const std::string& name, const std::string& tipo, int left, int top,
                                          const std::string& interact = "") {
  return {{"Nome", name},
          {"Tipo", tipo},
          {"PositionX", std::to_string(left)},
          {"PositionY", std::to_string(top)},
          {"ScaleX", "80"},
          {"ScaleY", "30"},
          {"ScriptOnInteract", interact}};
}

class GuiRouting : public ::testing::Test {
protected:
  GuiRouting() : folder_(FreshFolder("game")), under_(folder_), form_(under_.Form()) {
    host_ = new TFormEventos(form_.Session());
    host_->PrintLogFile = (folder_ / "print.log").string();
    AddPlainSkins(*form_.Parts().GLGuiLayout1, {"button_up", "button_down", "edit"});
    WriteTable(folder_ / "Data" / "MapIndex.zri", "CDSMapList", {{{"Nome", "Gui.zrm"}, {"ScriptOnClick", "Print('map ');"}}});
    WriteTable(folder_ / "Mapas" / "Gui.zrm", "CDSMapa",
               {GuiRow("Go", "GUIButton", 20, 20, "Print('go ');"), GuiRow("Entry", "GUIEdit", 20, 80)});
    form_.Session().MapLoader().LoadMapScene("Mapas\\Gui.zrm");
    form_.Show();
    WaitForContext(form_.Parts().GameViewer->Buffer());
  }
  static void WaitForContext(TGLSceneBuffer& buffer) {
    test::RunLoopUntil([&buffer] { return buffer.HasRenderingContext(); });
  }
  // A press and release of `button` at (x, y) through the events of `viewer`; the printed text.
  template <class Viewer>
  std::string Click(Viewer& viewer, int button, int x, int y) {
    std::filesystem::remove(host_->PrintLogFile);
    viewer.OnMouseDown(&viewer, button, x, y);
    viewer.OnMouseUp(&viewer, button, x, y);
    return ReadBytes(host_->PrintLogFile);
  }
  std::string Focus() const {
    const TComponent* focus = form_.State().FocusedGuiObject.Get();
    return focus ? focus->Name() : "";
  }

  std::filesystem::path folder_;
  TFormUnderTest under_;
  TMainForm& form_;
  TFormEventos* host_ = nullptr;
};

TEST_F(GuiRouting, TheWindowedViewerRunsAButtonsScriptOnALeftClickOverItOnlyAndFocusesEdits) {
  ASSERT_EQ(under_.Boxes(), "");
  TGLSceneViewer& viewer = *form_.Parts().GameViewer;
  ASSERT_TRUE(viewer.Buffer().HasRenderingContext());
  ASSERT_EQ(viewer.Buffer().ObjectAtPixel(50, 35), form_.Parts().Scene->FindChildNamed("Go"));

  struct TCase {
    const char* What;
    int Button, X, Y;
    const char* Printed;  // the map's click script runs for every press in this viewer
    const char* Focus;
  } cases[] = {
      {"left on the button", 1, 50, 35, "map go ", ""},
      {"right on the button", 3, 50, 35, "map ", ""},
      {"left beside the button", 1, 150, 35, "map ", ""},
      {"left on the edit", 1, 50, 95, "map ", "Entry"},
      {"left on nothing", 1, 300, 200, "map ", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Click(viewer, c.Button, c.X, c.Y), c.Printed);
    EXPECT_EQ(Focus(), c.Focus);
  }

  // Keys reach the edit while it has the focus, and nothing once a click elsewhere took it.
  auto* entry = static_cast<TGameGUIEdit*>(form_.Parts().Scene->FindChildNamed("Entry"));
  Click(viewer, 1, 50, 95);
  form_.FormKeyPress('a');
  form_.FormKeyPress('b');
  EXPECT_EQ(entry->Caption(), "ab");
  Click(viewer, 1, 300, 200);
  form_.FormKeyPress('c');
  EXPECT_EQ(entry->Caption(), "ab");
}

TEST_F(GuiRouting, TheFullScreenViewerRunsAButtonsScriptOncePerClickAndNoMapScript) {
  form_.Parts().GLFullScreenViewer1->SetFullScreenActive(true);
  TGLFullScreenViewer& viewer = *form_.Parts().GLFullScreenViewer1;
  WaitForContext(viewer.Buffer());
  ASSERT_TRUE(viewer.Buffer().HasRenderingContext());

  EXPECT_EQ(Click(viewer, 1, 50, 35), "go ");
  EXPECT_EQ(Focus(), "");
  EXPECT_EQ(Click(viewer, 1, 150, 35), "");
  // Another button does not press it, but its release still runs the script.
  EXPECT_EQ(Click(viewer, 3, 50, 35), "go ");
  EXPECT_EQ(Click(viewer, 1, 50, 95), "");
  EXPECT_EQ(Focus(), "Entry");
  form_.FormKeyPress('x');
  EXPECT_EQ(static_cast<TGameGUIEdit*>(form_.Parts().Scene->FindChildNamed("Entry"))->Caption(), "x");
  form_.Parts().GLFullScreenViewer1->SetFullScreenActive(false);
}

}  // namespace
}  // namespace kv::test

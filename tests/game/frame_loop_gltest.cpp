// The frame handler on a main window made in this process: the full-screen keys, the frame-rate
// text and the tag blend.
#include <gtest/gtest.h>

#include "core/view/keyboard.h"
#include "game/frame_loop.h"
#include "window_fixture.h"
#include "platform/virtual_keys.h"

namespace kv::test {
namespace {

TEST(FrameLoop, FullScreenKeysF10WinsOverF11InOneTickAndHoldingF11KeepsFullScreen) {
  TFormUnderTest under(FreshFolder("game"));
  TMainForm& form = under.Form();
  // Both keys are down in the same tick while the viewer is still inactive, so a handler that let
  // F11 win would activate it here.
  under.HoldKeys({VK_F11, VK_F10});
  form.GLCadencer1Progress(nullptr, 0.02, 0.02);
  EXPECT_FALSE(form.Parts().GLFullScreenViewer1->Active());
  under.HoldKeys({VK_F11});
  form.GLCadencer1Progress(nullptr, 0.02, 0.04);
  ASSERT_TRUE(form.Parts().GLFullScreenViewer1->Active());
  // F11 is still held from the tick before; a handler that toggled on each tick would leave full
  // screen here.
  form.GLCadencer1Progress(nullptr, 0.02, 0.06);
  EXPECT_TRUE(form.Parts().GLFullScreenViewer1->Active());
  under.HoldKeys({VK_F10});
  form.GLCadencer1Progress(nullptr, 0.02, 0.08);
  EXPECT_FALSE(form.Parts().GLFullScreenViewer1->Active());
}

TEST(FrameLoop, ShowFPSWritesTheRateEverySecondAndHideFPSKeepsTheLastText) {
  TFormUnderTest under(FreshFolder("game"));
  TMainForm& form = under.Form();
  // The timer fires before ShowFPS and must leave the text empty.
  form.TimerFPSTimer();
  EXPECT_EQ(form.Parts().FPSText->Text(), "");
  form.ShowFPS();
  EXPECT_TRUE(form.State().ShowFPSEnabled);
  EXPECT_TRUE(form.Parts().FPSText->Visible());
  form.TimerFPSTimer();
  EXPECT_EQ(form.Parts().FPSText->Text(), "0.0 FPS");
  form.Parts().FPSText->SetText("59.8 FPS");
  form.HideFPS();
  EXPECT_FALSE(form.Parts().FPSText->Visible());
  form.TimerFPSTimer();
  EXPECT_EQ(form.Parts().FPSText->Text(), "59.8 FPS");
}

TEST(FrameLoop, InterpolateMatrixBlendsEveryElementWithoutNormalising) {
  TMatrix a{}, b{};
  for (int i = 0; i < 16; ++i) {
    // Element i differs by 2i + 1 between the matrices: for i = 5, a holds 5 and b holds 16, so t
    // = 0.25 gives 5 + 11 * 0.25 = 7.75.
    a.Data()[i] = float(i);
    b.Data()[i] = float(3 * i + 1);
  }
  for (float t : {0.0f, 0.25f, 1.0f}) {
    const TMatrix m = InterpolateMatrix(a, b, t);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.Data()[i], float(i) + float(2 * i + 1) * t) << i << " at " << t;
  }
}

}  // namespace
}  // namespace kv::test

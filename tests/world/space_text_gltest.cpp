// Extruded 3D text drawn in a real context: the area its letters cover, its extrusion seen from an
// angle, its alignment, and the glyph lists shared through the font manager.
#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "projection.h"
#include "world/space_text.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

class SpaceTextScene : public WorldScene {
protected:
  TGLSpaceText* Text(const std::string& text) {
    auto* t = Add<TGLSpaceText>();
    t->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 0, 0, 1);
    t->SetText(text);
    return t;
  }
  Rgb3 At(float x, float y) {
    const auto p = ProjectToPixel(*camera, kSize, x, y, 0);
    return Rgb(p[0], p[1]);
  }
  // Pixels not of the background inside [x0, x1) x [y0, y1).
  int Covered(int x0, int y0, int x1, int y1) {
    const auto frame = RgbFrame();
    int covered = 0;
    for (int y = std::max(0, y0); y < std::min(kSize, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(kSize, x1); ++x) covered += frame[size_t(y * kSize + x)] != kBlue;
    return covered;
  }
};

TEST_F(SpaceTextScene, LettersCoverTheAreaOfTheirMetrics) {
  TGLSpaceText* text = Text("HI");
  text->SetTextHeight(1);
  text->Adjust()->SetHorz(haCenter);
  text->Adjust()->SetVert(vaCenter);
  viewer->Render();
  ASSERT_NE(text->FontEntry(), nullptr);
  const TVector4f half = text->HalfExtentsUnscaled();
  EXPECT_NEAR(half.y, 0.5f, 0.02f);  // an ascent of 1, no descent
  EXPECT_GT(half.x, 0.4f);
  const auto low = ProjectToPixel(*camera, kSize, -half.x, -half.y, 0);
  const auto high = ProjectToPixel(*camera, kSize, half.x, half.y, 0);
  const int inside = Covered(low[0] - 1, low[1] - 1, high[0] + 2, high[1] + 2);  // a pixel of rounding
  const int box = (high[0] + 1 - low[0]) * (high[1] + 1 - low[1]);
  EXPECT_GT(inside, box / 4);  // stems and bar of the H, stem of the I
  EXPECT_LT(inside, box);      // with the room between the strokes
  EXPECT_EQ(Covered(0, 0, kSize, kSize), inside);  // nothing outside the box
}

TEST_F(SpaceTextScene, ExtrusionShowsFromAnAngle) {
  TGLSpaceText* text = Text("I");
  text->SetTextHeight(1);
  text->Adjust()->SetHorz(haCenter);
  text->Adjust()->SetVert(vaCenter);
  camera->SetPositionXYZ(3, 0, 4);
  camera->SetDirection({-3, 0, -4, 0});
  viewer->Render();
  const int flat = Covered(0, 0, kSize, kSize);
  EXPECT_GT(flat, 0);
  text->SetExtrusion(0.5f);
  viewer->Render();
  const int extruded = Covered(0, 0, kSize, kSize);
  EXPECT_GT(extruded, flat + flat / 3);  // the side wall shows beside the front
  // Seen straight on, the walls hide behind the front face.
  camera->SetPositionXYZ(0, 0, 5);
  camera->SetDirection({0, 0, -1, 0});
  viewer->Render();
  const int front = Covered(0, 0, kSize, kSize);
  text->SetExtrusion(0);
  viewer->Render();
  EXPECT_NEAR(front, Covered(0, 0, kSize, kSize), front / 10 + 2);
}

TEST_F(SpaceTextScene, SecondLineLiesLowerByItsAscentPlusTheAspectRatio) {
  TGLSpaceText* text = Text("I\r\nI");
  ASSERT_EQ(text->Lines().size(), 2u);
  text->SetScale({0.5f, 0.5f, 0.5f, 0});
  viewer->Render();
  const float ascent = text->TextMetrics("I").Ascent;
  ASSERT_GT(ascent, 0.5f);
  const float x = text->TextMetrics("I").Width * 0.25f;  // the stem, scaled by one half
  // The first line stands on y = 0, the second on y = -ascent (both halved by the scale).
  EXPECT_NE(At(x, ascent * 0.25f), kBlue);
  EXPECT_NE(At(x, -ascent * 0.25f), kBlue);
  text->SetAspectRatio(1);  // stretched x 1 and one more unit down
  viewer->Render();
  EXPECT_EQ(At(x, -ascent * 0.25f), kBlue);
}

TEST_F(SpaceTextScene, TextsOfTheSameSettingsShareOneEntry) {
  TGLSpaceText* a = Text("12");
  TGLSpaceText* b = Text("34");
  for (TGLSpaceText* t : {a, b}) t->SetCharacterRange(stcrNumbers);
  viewer->Render();
  ASSERT_NE(a->FontEntry(), nullptr);
  EXPECT_EQ(a->FontEntry(), b->FontEntry());
  EXPECT_EQ(a->FontEntry()->RefCount, 2);
  EXPECT_EQ(a->FontEntry()->LastChar - a->FontEntry()->FirstChar + 1, 10);
  // A character outside the range has no list: it is neither measured nor drawn.
  EXPECT_EQ(a->TextMetrics("1A2").Width, a->TextMetrics("12").Width);
  EXPECT_GT(a->TextMetrics("12").Width, 0);
  b->SetExtrusion(0.2f);
  viewer->Render();
  EXPECT_NE(a->FontEntry(), b->FontEntry());
  EXPECT_EQ(a->FontEntry()->RefCount, 1);
  const int entries = FontManager().EntryCount();
  delete b;
  EXPECT_EQ(FontManager().EntryCount(), entries - 1);
}

TEST_F(SpaceTextScene, FontManagerMessageMakesATextForgetItsEntry) {
  const unsigned message = FontManagerMessage();
  EXPECT_GE(message, kFirstRegisteredMessage);
  EXPECT_EQ(RegisterWindowMessage("scene fontmanagermessage"), message);  // one number per name
  EXPECT_NE(RegisterWindowMessage("Another Message"), message);
  TGLSpaceText* a = Text("12");
  TGLSpaceText* b = Text("34");
  viewer->Render();
  TFontEntry* entry = a->FontEntry();
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->RefCount, 2);
  // Another message leaves the text alone.
  TMessage other{.Msg = message + 1};
  a->DefaultHandler(other);
  EXPECT_EQ(a->FontEntry(), entry);
  // Letting go of a reference sends the message to the text that let go; the other keeps the entry.
  FontManager().Release(entry, a);
  EXPECT_EQ(a->FontEntry(), nullptr);
  EXPECT_EQ(b->FontEntry(), entry);
  viewer->Render();  // the text gets the entry again
  EXPECT_EQ(a->FontEntry(), entry);
  EXPECT_EQ(entry->RefCount, 2);
  // Sent directly, the message makes the text give its reference back: the entry keeps no pointer
  // to it, and deleting it later leaves the entry sound for the other text.
  TMessage sent{.Msg = message};
  b->DefaultHandler(sent);
  EXPECT_EQ(b->FontEntry(), nullptr);
  EXPECT_EQ(entry->RefCount, 1);
  EXPECT_EQ(entry->Clients, std::vector<TFontManagerClient*>{a});
  delete b;
  const int entries = FontManager().EntryCount();
  delete a;  // the last reference: the entry goes
  EXPECT_EQ(FontManager().EntryCount(), entries - 1);
}

TEST(SpaceText, TextLinesAndClamps) {
  TGLSpaceText text;
  text.SetText("one line");
  EXPECT_EQ(text.Text(), "one line");
  text.SetText("a\r\nb\nc");
  EXPECT_EQ(text.Lines(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(text.Text(), "a\r\nb\r\nc\r\n");
  text.SetAllowedDeviation(-1);
  EXPECT_EQ(text.AllowedDeviation(), 0);
  EXPECT_THROW(text.SetExtrusion(-1), EAssertionFailed);
}

}  // namespace
}  // namespace kv

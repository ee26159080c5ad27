// The recipes (docs/recipes/*.md) followed to the letter: each page's blocks are added to the
// tutorial's game, the game is built with the page's build script and played with the page's
// commands; what the page shows of the print log and the dump must be what the play left, the
// page's own check below looks at its pictures, and the pictures go to DocImagesFolder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "doc_page.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

const fs::path kDocs = fs::path(KV_SOURCE_DIR) / "docs";

// The pixels of `shot` within the rectangle (fractions of its size) for which `colour` holds.
size_t PixelsWhere(const TShot& shot, const std::function<bool(int r, int g, int b)>& colour, float left = 0,
                   float top = 0, float right = 1, float bottom = 1) {
  size_t count = 0;
  for (int y = int(top * float(shot.Height)); y < int(bottom * float(shot.Height)); ++y)
    for (int x = int(left * float(shot.Width)); x < int(right * float(shot.Width)); ++x)
      count += colour(shot.At(x, y)[0], shot.At(x, y)[1], shot.At(x, y)[2]);
  return count;
}

// What each page says its pictures show, by the page's file name; the plays are its commands'.
using TPictureCheck = std::function<void(const std::vector<TPagePlay>& plays)>;
const std::map<std::string, TPictureCheck>& PictureChecks() {
  auto yellow = [](int r, int g, int b) { return r > 200 && g > 200 && b < 90; };
  auto brown = [](int r, int g, int b) { return r > 100 && r < 200 && g > 40 && g < 120 && b < 80 && r > g + 40; };
  auto white = [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; };
  auto water = [](int r, int g, int b) { return b > 180 && r < 160 && g > 100; };
  auto flame = [](int r, int g, int b) { return r > 215 && g > 190 && r >= b; };
  auto shot = [](const TPagePlay& play, const char* name) -> const TShot& { return play.Shots.at(name); };
  static const std::map<std::string, TPictureCheck> checks = {
      {"animated-character",
       [=](const std::vector<TPagePlay>& plays) {
         // The walking character in the middle of the view: its orange shirt, its blue trousers.
         auto shirt = [](int r, int g, int b) { return r > 170 && g > 80 && g < 190 && b < 80 && r > g + 40; };
         auto trousers = [](int r, int g, int b) { return b > 90 && b > r + 50 && b > g + 30; };
         const TShot& walk = shot(plays[0], "animated-character.png");
         EXPECT_GT(PixelsWhere(walk, shirt, 0.3f, 0.2f, 0.7f, 0.8f), 300u);
         EXPECT_GT(PixelsWhere(walk, trousers, 0.3f, 0.2f, 0.7f, 0.8f), 200u);
       }},
      {"pickup",
       [=](const std::vector<TPagePlay>& plays) {
         EXPECT_GT(PixelsWhere(shot(plays[0], "pickup-before.png"), yellow), 200u);
         EXPECT_EQ(PixelsWhere(shot(plays[0], "pickup-after.png"), yellow), 0u);
       }},
      {"door",
       [=](const std::vector<TPagePlay>& plays) {
         // Shut, the door fills the middle band of the view; lifted, the band shows the way on.
         EXPECT_GT(PixelsWhere(shot(plays[0], "door-shut.png"), brown, 0, 0.4f, 1, 0.5f), 10000u);
         EXPECT_LT(PixelsWhere(shot(plays[0], "door-open.png"), brown, 0, 0.4f, 1, 0.5f), 5000u);
       }},
      {"hud-counter",
       [=](const std::vector<TPagePlay>& plays) {
         EXPECT_GT(PixelsWhere(shot(plays[0], "hud-counter.png"), white, 0, 0, 0.3f, 0.12f), 100u);
       }},
      {"gui-label",
       [=](const std::vector<TPagePlay>& plays) {
         // "The gate is 9 units ahead" reaches further right than "Almost there!".
         const TShot &far = shot(plays[0], "gui-label-far.png"), &near = shot(plays[0], "gui-label-near.png");
         EXPECT_GT(PixelsWhere(far, white, 0, 0, 0.2f, 0.12f), 100u);
         EXPECT_GT(PixelsWhere(near, white, 0, 0, 0.2f, 0.12f), 100u);
         EXPECT_GT(PixelsWhere(far, white, 0.25f, 0, 0.4f, 0.12f), 50u);
         EXPECT_EQ(PixelsWhere(near, white, 0.25f, 0, 0.4f, 0.12f), 0u);
       }},
      {"sound", [](const std::vector<TPagePlay>&) {}},  // the print log says it: IsPlaying answered True
      {"sky-box",
       [=](const std::vector<TPagePlay>& plays) {
         // Blue where the background's teal (0, 128, 128) was.
         const TShot& sky = shot(plays[0], "sky-box.png");
         const uint8_t* top = sky.At(sky.Width / 2, 2);
         EXPECT_TRUE(top[2] > 150 && top[2] > top[0] + 40 && top[0] > 40)
             << int(top[0]) << "," << int(top[1]) << "," << int(top[2]);
       }},
      {"terrain",
       [=](const std::vector<TPagePlay>& plays) {
         EXPECT_GT(FindDumpObject(plays[0].Run.Dump, "Player").Y(), 1.6f) << plays[0].Run.Dump;
         auto green = [](int r, int g, int b) { return g > 140 && r < 110 && b < 80; };
         EXPECT_GT(PixelsWhere(shot(plays[0], "terrain-start.png"), green), 20000u);
       }},
      {"water",
       [=](const std::vector<TPagePlay>& plays) {
         // The pond on the left, and its ripples move: the two pictures differ there.
         const TShot &first = shot(plays[0], "water.png"), &later = shot(plays[0], "water-later.png");
         EXPECT_GT(PixelsWhere(first, water, 0, 0.3f, 0.5f, 0.6f), 5000u);
         size_t changed = 0;
         for (int y = first.Height * 4 / 10; y < first.Height * 6 / 10; ++y)
           for (int x = first.Width / 10; x < first.Width / 2; ++x)
             changed += std::abs(first.At(x, y)[2] - later.At(x, y)[2]) > 8;
         EXPECT_GT(changed, 100u);
       }},
      {"fire",
       [=](const std::vector<TPagePlay>& plays) {
         EXPECT_GT(PixelsWhere(shot(plays[0], "fire.png"), flame, 0.3f, 0.25f, 0.48f, 0.5f), 300u);
       }},
      {"hidden-helper",
       [=](const std::vector<TPagePlay>& plays) {
         // The helper wears the crate's orange on the left of the way: none of it is drawn.
         auto orange = [](int r, int g, int b) { return r > 235 && g > 120 && g < 160 && b < 30; };
         EXPECT_EQ(PixelsWhere(shot(plays[0], "hidden-helper.png"), orange, 0, 0, 0.45f, 1), 0u);
         EXPECT_GT(PixelsWhere(shot(plays[0], "hidden-helper.png"), orange, 0.55f, 0, 1, 1), 1000u);
         EXPECT_EQ(FindDumpObject(plays[0].Run.Dump, "Helper").Visible, "0") << plays[0].Run.Dump;
       }},
      {"short-material",
       [=](const std::vector<TPagePlay>& plays) {
         // The planks on both sides of the way: the short material draws the picture as the long one.
         auto orange = [](int r, int g, int b) { return r > 235 && g > 120 && g < 160 && b < 30; };
         EXPECT_GT(PixelsWhere(shot(plays[0], "short-material.png"), orange, 0, 0, 0.45f, 1), 1000u);
         EXPECT_GT(PixelsWhere(shot(plays[0], "short-material.png"), orange, 0.55f, 0, 1, 1), 1000u);
       }},
      {"game-time", [](const std::vector<TPagePlay>&) {}},  // the print log says it
      {"chase",
       [](const std::vector<TPagePlay>& plays) {
         // Stopped 1.5 units from the player, on the ground.
         const TDumpObject player = FindDumpObject(plays[0].Run.Dump, "Player");
         const TDumpObject follower = FindDumpObject(plays[0].Run.Dump, "Follower");
         EXPECT_NEAR(std::hypot(player.X() - follower.X(), player.Z() - follower.Z()), 1.5, 0.06) << plays[0].Run.Dump;
       }},
      {"platform",
       [](const std::vector<TPagePlay>& plays) {
         // The player stands on the lift's top, never inside its box: its collider's lowest point
         // (1 below its centre) is at the top of the lift (0.4 above the lift's centre).
         const TDumpObject player = FindDumpObject(plays[0].Run.Dump, "Player");
         const TDumpObject lift = FindDumpObject(plays[0].Run.Dump, "Lift");
         EXPECT_NEAR(lift.Y(), 1.6, 0.03) << plays[0].Run.Dump;
         EXPECT_GE(player.Y() - 1, lift.Y() + 0.4 - 0.01) << plays[0].Run.Dump;
         EXPECT_LT(player.Y() - 1, lift.Y() + 0.4 + 0.1) << plays[0].Run.Dump;
       }},
  };
  return checks;
}

std::vector<std::string> RecipePages() {
  std::vector<std::string> pages;
  for (const fs::directory_entry& entry : fs::directory_iterator(kDocs / "recipes"))
    if (entry.path().extension() == ".md" && entry.path().stem() != "README") pages.push_back(entry.path().stem());
  std::sort(pages.begin(), pages.end());
  return pages;
}

class Recipe : public testing::TestWithParam<std::string> {};

TEST_P(Recipe, BuildsAndPlaysAsThePageSays) {
  const TDocPage tutorial = ReadDocPage(kDocs / "making-a-game.md");
  const TDocPage page = ReadDocPage(kDocs / "recipes" / (GetParam() + ".md"));
  ASSERT_FALSE(page.Commands.empty()) << page.File << " has no command";
  const auto check = PictureChecks().find(GetParam());
  ASSERT_NE(check, PictureChecks().end()) << "no check of the pictures of " << page.File;
  const fs::path root = FreshFolder("recipe");
  std::string out;
  ASSERT_EQ(BuildPageGame(root, {&tutorial, &page}, "cubes", out), 0) << out;
  std::vector<TPagePlay> plays;
  for (const TPageCommand& command : page.Commands) {
    plays.push_back(PlayPageCommand(root / "cubes" / "game", command));
    const TPagePlay& play = plays.back();
    ASSERT_EQ(play.Run.Status, 0) << play.Run.Stderr;
    EXPECT_EQ(play.Run.BoxLog, "");
    ExpectPageOutputs(page, command, play);
    WritePageShots(page, play);
  }
  check->second(plays);
}

INSTANTIATE_TEST_SUITE_P(Docs, Recipe, testing::ValuesIn(RecipePages()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace kv::test

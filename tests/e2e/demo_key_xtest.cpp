// The demo game played with a real key: the Up arrow is pressed through XTest on the game's window,
// so the movement reads the display's keyboard rather than the test hook. Runs alone: it moves the
// display's keyboard focus and holds a key.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "demo_play.h"
#include "game_fixture.h"

// After the test's own headers: Xlib's macros (None, Bool, Status) would clash with their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status

namespace kv::test {
namespace {

TEST(DemoKeys, ARealUpKeyWalksTheHeroTowardsTheWall) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) GTEST_SKIP() << "no X display";
  int event = 0, error = 0, major = 0, minor = 0;
  ASSERT_TRUE(XTestQueryExtension(d, &event, &error, &major, &minor)) << "XTEST missing";
  const KeyCode up = XKeysymToKeycode(d, XK_Up);

  // The game plays in its own process; the key goes down once its window is shown and focused
  // (the game start waits a second before the first tick) and up after the game has ended.
  TDemoPlay play;
  std::thread game([&play] { play = PlayDemo("realkey", 150, "", 0, {{"KV_START_PAUSE", "1000"}}); });
  const Window window = WaitForWindow("Game", 60);
  if (window) {
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    XTestFakeKeyEvent(d, up, True, CurrentTime);
    XSync(d, False);
  }
  game.join();
  XTestFakeKeyEvent(d, up, False, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);

  ASSERT_NE(window, 0u) << "the game's window never showed";
  EXPECT_EQ(play.Status, 0) << play.Stderr;
  EXPECT_EQ(play.BoxLog, "");
  EXPECT_EQ(play.FolderAfter, play.FolderBefore);
  // Held for most of the 150 ticks, the key walks the hero several units towards the wall (-z).
  const TDumpObject player = FindDumpObject(play.Dump, "Player");
  EXPECT_LT(player.Z(), -2.0f) << player.Position;
  EXPECT_NEAR(player.X(), 0.0f, 0.01f) << player.Position;
}

}  // namespace
}  // namespace kv::test

// The keys the window passes on to a game session without a window: the release of the key a
// script waits for, and F12, which opens the debug window where the project allows it.
#include <gtest/gtest.h>

#include "game/debug_form.h"
#include "platform/virtual_keys.h"
#include "session_fixture.h"

namespace kv::test {
namespace {

TEST(MainCameraInput, KeyUpSetsTheWaitLatchOrOpensTheDebugWindowOnlyWhenAllowed) {
  TSessionUnderTest under(FreshFolder("game"));
  TGameSession& session = under.Session();
  TFormDebug debug(nullptr, session.State());
  session.Scripts().Debugger = &debug;
  struct TCase {
    bool DebugAllowed;
    int WaitKey;
    int Key;
    bool Latch;
    bool DebugShown;
  } cases[] = {
      {true, 0, VK_F12, false, true},    {false, 0, VK_F12, false, false}, {true, VK_F12, VK_F12, true, false},
      {true, 'A', 'A', true, false},     {true, 'A', 'B', false, false},   {true, 0, 0, false, false},
  };
  for (const TCase& c : cases) {
    session.State().ProjectDebugAllowed = c.DebugAllowed;
    session.State().WaitKeyCode = c.WaitKey;
    session.State().WaitKeyReleased = false;
    session.KeyReleased(c.Key);
    EXPECT_EQ(session.State().WaitKeyReleased, c.Latch) << c.Key;
    EXPECT_EQ(debug.Visible(), c.DebugShown) << c.Key;
    EXPECT_EQ(session.State().DebugMode, c.DebugShown) << c.Key;
    debug.Close();
    EXPECT_FALSE(session.State().DebugMode);
  }
  session.Scripts().Debugger = nullptr;
}

}  // namespace
}  // namespace kv::test

// The fixtures of the BasicClasses tests: a game session without a window (a view that records what
// the game asks of it) with the game's script host; GameFunctions has Box1 and Other ready,
// GameFolderFunctions reads a game folder of the test's own.
#pragma once
#include "game/game_session.h"
#include "game/session_fixture.h"
#include "gameapi/game_script_test.h"

namespace kv {

class GameFunctions : public GameScriptTest {
protected:
  explicit GameFunctions(TGameAt at = TGameAt::Elsewhere) : session_(dataModule_, view_, GameFolder(at), "Game") {
    StartScripts();
    AddPlainObjects();
  }
  TGameSession& Session() override { return session_; }
  TComponent& Owner() override { return session_.Owner(); }

  test::TRecordingView view_;
  TGameSession session_;
};

class GameFolderFunctions : public GameScriptTest {
protected:
  GameFolderFunctions() : session_(dataModule_, view_, GameFolder(TGameAt::TestFolder), "Game") { StartScripts(); }
  TGameSession& Session() override { return session_; }
  TComponent& Owner() override { return session_.Owner(); }

  test::TRecordingView view_;
  TGameSession session_;
};

}  // namespace kv

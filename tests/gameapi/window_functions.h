// The fixtures of the BasicClasses tests that need the main window (its viewers, video panel, sound
// device, key events): GameFunctions has Box1 and Other ready; GameFolderFunctions reads a game
// folder of the test's own. They carry the names of the windowless fixtures, in a program of
// their own.
#pragma once
#include <memory>

#include "game/main_form.h"
#include "gameapi/game_script_test.h"

namespace kv {

class GameFunctions : public GameScriptTest {
protected:
  explicit GameFunctions(TGameAt at = TGameAt::Elsewhere) : form_(nullptr, dataModule_, GameFolder(at), "Game") {
    StartScripts();
    AddPlainObjects();
  }
  TGameSession& Session() override { return form_.Session(); }
  TComponent& Owner() override { return form_; }

  TMainForm form_;
};

class GameFolderFunctions : public GameScriptTest {
protected:
  GameFolderFunctions() : form_(std::make_unique<TMainForm>(nullptr, dataModule_, GameFolder(TGameAt::TestFolder), "Game")) {
    StartScripts();
  }
  ~GameFolderFunctions() override { form_.reset(); }
  TGameSession& Session() override { return form_->Session(); }
  TComponent& Owner() override { return *form_; }

  std::unique_ptr<TMainForm> form_;
};

}  // namespace kv

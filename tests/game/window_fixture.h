// A main window made in the test's own process on a game folder of game_fixture.h, for the tests of
// the window itself (its viewers, input, loading screen, frame handler) and of what needs them.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/data_module.h"
#include "game/main_form.h"
#include "game_fixture.h"
#include "platform/dialogs.h"

namespace kv::test {

// A main window made in this process on the game folder `gameFolder` (ending in '/'), and nothing
// more: its start runs from the message loop, the test makes the script host.
class TBareWindow {
public:
  explicit TBareWindow(std::string gameFolder) : form_(nullptr, data_, std::move(gameFolder), "Game") {}
  TGameSession& Session() { return form_.Session(); }
  TMainForm& Form() { return form_; }

private:
  TDataModule1 data_;
  TMainForm form_;
};

// A main window made in this process on the game folder `folder` (its start does not run: the
// test drives the handlers itself). Keys the test holds go through the KV_KEYS path.
class TFormUnderTest {
public:
  explicit TFormUnderTest(const std::filesystem::path& folder);
  ~TFormUnderTest();
  TMainForm& Form() { return *form_; }
  // Holds exactly these virtual keys from now on (none for an empty list).
  void HoldKeys(std::vector<int> keys);
  // The message boxes shown since the form was made, one "caption|flags|text" line each.
  std::string Boxes() const;

private:
  std::filesystem::path boxLog_;
  TDialogScript dialogs_;
  TComponent application_;
  TDataModule1* data_ = nullptr;
  TMainForm* form_ = nullptr;
};

}  // namespace kv::test

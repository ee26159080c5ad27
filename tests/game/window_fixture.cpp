// Main windows made in the test's own process.
#include "window_fixture.h"

#include "core/view/keyboard.h"

namespace kv::test {

namespace fs = std::filesystem;

// dialogs_ takes the script in force before the body replaces it, so the destructor can put it
// back.
TFormUnderTest::TFormUnderTest(const fs::path& folder) : boxLog_(folder / "boxes.log"), dialogs_(DialogScript()) {
  // Set before the form is made, so boxes shown during its construction are logged too.
  SetDialogScript({false, boxLog_.string(), {"abort"}});
  data_ = new TDataModule1(&application_);
  form_ = new TMainForm(&application_, *data_, folder.string() + "/", "Game");
}

TFormUnderTest::~TFormUnderTest() {
  // Held keys and the dialog script outlive the form and would reach the next test in this
  // process.
  SetExtraHeldKeys({});
  SetDialogScript(dialogs_);
}

std::string TFormUnderTest::Boxes() const { return ReadBytes(boxLog_); }

// Without the test:: qualifier the name would find this method again and recurse without end.
void TFormUnderTest::HoldKeys(std::vector<int> keys) { test::HoldKeys(std::move(keys)); }

}  // namespace kv::test

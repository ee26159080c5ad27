// Tests with a game folder of their own.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "material_fixture.h"
#include "platform/content_path.h"
#include "platform/dialogs.h"

namespace kv::test {

// A test with a game folder of its own (below the build tree, named after the test, with its
// Data folder), whose message boxes are answered at once and logged.
class TGameFolderTest : public testing::Test {
protected:
  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::path(KV_BINARY_DIR) / test->test_suite_name() / test->name();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Data");
    SetGameFolder(root_.string() + "/");
    saved_ = DialogScript();
    SetDialogScript({false, (root_ / "boxes.log").string(), {"abort"}});
  }
  void TearDown() override {
    SetDialogScript(saved_);
    SetGameFolder(".");
  }
  // The boxes shown so far, one line each.
  std::string Boxes() const { return ReadFile(root_ / "boxes.log"); }
  // The missing-file box of a game file ("Data/Material.zrd").
  std::string MissingBox(const std::string& file) const {
    return "|18|File \"" + (root_ / file).string() + "\" not found!\n";
  }

  std::filesystem::path root_;
  TDialogScript saved_;
};

}  // namespace kv::test

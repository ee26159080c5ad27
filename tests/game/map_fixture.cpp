// The miniature main window of the map tests.
#include "map_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/content_path.h"
#include "script/program.h"

namespace kv::test {

namespace fs = std::filesystem;

// Columns in `extra` are assigned over the defaults, so {"ScaleX", "120"} replaces the "1" and
// does not add a second ScaleX.
TRow MapRow(const std::string& name, const std::string& tipo, const TRow& extra) {
  TRow row = {{"Nome", name}, {"Tipo", tipo}, {"ScaleX", "1"}, {"ScaleY", "1"}, {"ScaleZ", "1"}};
  for (const auto& [column, value] : extra) row[column] = value;
  return row;
}

MapFixture::MapFixture() {
  // One folder per test: ctest runs the cases side by side.
  root_ = fs::path(KV_BINARY_DIR) / "map_tests" / testing::UnitTest::GetInstance()->current_test_info()->name();
  // Clears what an earlier run of the same test left, such as a boxes.log whose old lines Boxes()
  // would return.
  fs::remove_all(root_);
  fs::create_directories(root_ / "Data");
  fs::create_directories(root_ / "Mapas");
  SetGameFolder(root_.string() + "/");
  // Taken before SetDialogScript replaces it; the destructor puts it back for the next test in the
  // process.
  savedDialogs_ = DialogScript();
  SetDialogScript({false, (root_ / "boxes.log").string(), {"abort"}});

  scriptHost_.OnCompile = [this](const std::string& text) {
    calls_.push_back("compile " + text);
    std::shared_ptr<TProgram> program = engine_.Compile(text);
    // Keyed by address, because the error and run callbacks get only the program and look its text
    // up here.
    texts_[program.get()] = text;
    return program;
  };
  scriptHost_.OnShowProgramErrors = [this](TProgram& program) { calls_.push_back("errors " + texts_[&program]); };
  scriptHost_.OnExecute = [this](const std::shared_ptr<TProgram>& program) {
    calls_.push_back("run " + texts_[program.get()] + " " + std::to_string(scene_->ChildCount()));
  };
  scriptHost_.OnRunDepth = [] { return 0; };
}

MapFixture::~MapFixture() {
  SetDialogScript(savedDialogs_);
  SetGameFolder(".");
}

void MapFixture::WriteMap(const std::string& name, const TRows& rows,
                          const std::map<std::string, std::string>* indexRow) {
  WriteTable(root_ / "Mapas" / name, "CDSMapa", rows);
  if (!indexRow) return;
  // Writing a map again replaces its index row, and the whole index is rewritten from
  // `indexRows_`; a null `indexRow` has returned by now and left the index file as it was, or
  // absent.
  indexRows_[name] = *indexRow;
  indexRows_[name]["Nome"] = name;
  TRows index;
  for (const auto& [map, row] : indexRows_) index.push_back(row);
  WriteTable(root_ / "Data" / "MapIndex.zri", "CDSMapList", index);
}

std::string MapFixture::Boxes() const {
  std::ifstream in(root_ / "boxes.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kv::test

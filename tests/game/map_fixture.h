// A main window in miniature for map tests (the map parts of map_world.h), with a game folder of
// its own, boxes logged to a file, and script calls that compile for real and record each run.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "map_world.h"
#include "platform/dialogs.h"
#include "script/script_engine.h"

namespace kv::test {

using TRow = std::map<std::string, std::string>;
// A map index row that turns the map's shadows on.
inline const TRow kShadowedIndexRow = {{"ShadowEnabled", "True"}};

// A map row of kind `tipo` named `name` at the origin with unit scale, plus `extra`.
TRow MapRow(const std::string& name, const std::string& tipo, const TRow& extra = {});

class MapFixture : public TMapWorldParts {
public:
  MapFixture();
  ~MapFixture();

  // Writes Mapas\<name> and, unless `indexRow` is null, its Data\MapIndex.zri row (the index
  // holds the rows of every map written so far).
  void WriteMap(const std::string& name, const TRows& rows, const std::map<std::string, std::string>* indexRow);
  void WriteLights(const TRows& rows) { WriteTable(root_ / "Data" / "Light.zrd", "CDSLight", rows); }
  std::string Boxes() const;
  void Load(const std::string& map) { Loader().LoadMapScene("Mapas\\" + map); }

  std::filesystem::path root_;
  TScriptEngine engine_;
  // "compile <text>", "errors <text>", "run <text> <objects below Scene>", in call order.
  std::vector<std::string> calls_;

private:
  TDialogScript savedDialogs_;
  std::map<std::string, std::map<std::string, std::string>> indexRows_;
  std::map<const TProgram*, std::string> texts_;
};

}  // namespace kv::test

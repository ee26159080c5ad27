// The columns of every game data table, in file order with their types and widths: the persistent
// fields the data module binds, and what kvtables checks tables against.
#pragma once
#include <span>
#include <string_view>

#include "platform/client_dataset.h"

namespace kv {

// One column of a table preset.
struct TColumnPreset {
  const char* Name;
  TFieldType Type;
  int Size = 0;  // the width of a string column
};

// One table of the data module.
struct TTablePreset {
  const char* Component;  // the table component, e.g. "CDSObjeto"
  // The file under the game folder as the game names it ("Data\Objeto.zrd"); empty for the project
  // table (named after the executable) and the map files (any name under "Mapas\").
  const char* FileName;
  // The column rows are looked up by ("Cod", "Codigo" or "Nome"); empty where the first row is read.
  const char* KeyColumn;
  std::span<const TColumnPreset> Columns;
};

// Every table preset, the project table first.
std::span<const TTablePreset> TablePresets();
// The preset of a table component ("CDSMapaTemp" gives the map file's), compared without regard to
// case; nullptr if none.
const TTablePreset* FindTablePreset(std::string_view component);
// The preset of a data file by its name under the game folder ("Data\Light.zrd", any case, either
// separator), or nullptr.
const TTablePreset* FindTablePresetByFile(std::string_view relativePath);
// The detail table a map row of kind `tipo` (exact case) takes its settings from through its
// `CodObjeto`, as the kind's row names it; nullptr for kinds without one.
const TTablePreset* DetailPresetOfKind(std::string_view tipo);
// Declares the preset's columns as persistent fields of `dataSet`.
void AddPresetFields(TClientDataSet& dataSet, const TTablePreset& preset);

}  // namespace kv

// Checks of table files against the game's table presets, and of a game folder's tables against one
// another: columns, types, widths, codes and names that rows refer to, object names.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/table_presets.h"
#include "platform/content_path.h"

namespace kv {

class TGraphic;
class TScriptCheck;

// The tables of a game folder that the checks between tables read, by component.
struct TGameTables {
  TContentPathResolver Paths;
  std::map<std::string, std::shared_ptr<const TTableData>> Tables;
  std::map<std::string, std::string> Files;
  // The table of a component, nullptr when the folder has none or it did not read.
  const TTableData* Of(const char* component) const;
};

// One problem found: an error (the game would fail or misbehave) or a warning (worth a look).
struct TFinding {
  bool IsError;
  std::string File;
  std::string Text;
};

class TTableChecker {
public:
  TTableChecker();
  ~TTableChecker();
  // Checks one table file: that it reads, and its columns and values against `preset` (when null,
  // the preset its path names: a .zrp project, a file under Mapas, or a known file under Data).
  // Returns the table, or nullptr when it could not be read.
  std::shared_ptr<const TTableData> CheckFile(const std::string& path, const TTablePreset* preset);
  // Checks every table of a game folder, then the references between them.
  void CheckGameFolder(const std::string& folder);

  const std::vector<TFinding>& Findings() const { return findings_; }
  int ErrorCount() const;

private:
  void Error(const std::string& file, std::string text) { findings_.push_back({true, file, std::move(text)}); }
  void Warning(const std::string& file, std::string text) { findings_.push_back({false, file, std::move(text)}); }
  void CheckColumns(const std::string& file, const TTableData& table, const TTablePreset& preset);
  // One check per family of tables: project and start map, map index, material shaders, map files.
  // What the game start reads first, in its order: the GUI skin picture; then per project its
  // start map, its integer and colour cells and the tables the game cannot start without.
  void CheckSkin(const std::string& folder, const TGameTables& game);
  void CheckProjects(const std::string& folder, const TGameTables& game);
  void CheckProjectCells(const std::string& file, const TTableData& project);
  void CheckRequiredTables(const std::string& folder, const TTableData& project, const TGameTables& game);
  // The camera's table and its row, which the game reads after the player's.
  void CheckCamera(const std::string& folder, const TGameTables& game);
  // Texts of the kind columns the runtime compares exactly: a value it does not know is skipped or
  // taken as its default.
  void CheckKnownValue(const std::string& file, size_t row, const char* column, const std::string& value,
                       const std::vector<std::string_view>& known, const char* meaning);
  void CheckAnimationModes(const TGameTables& game);
  // The colour texts of the material table (every "...Color" column; the runtime refuses an empty
  // one) and the map index's background colours (empty: none), named by their row's Nome.
  void CheckColourTexts(const TGameTables& game);
  // Every material's picture decoded as its TexType says, and the brightness and gamma of those
  // that give one, as the runtime refuses them.
  void CheckMaterialPictures(const TGameTables& game);
  // The model of a detail row (Modelo, read as its FileName says) with the game's readers, once per
  // row; `required`: a row without a model is a fault (a map object that would show nothing).
  void CheckModel(const TGameTables& game, const char* component, size_t row, bool required);
  // The pictures of `columns` of each row of `component`, read with the graphic `newGraphic` makes
  // for the row (none: the row's pictures are not read).
  void CheckPictureColumns(const TGameTables& game, const char* component, const std::vector<const char*>& columns,
                           const std::function<std::unique_ptr<TGraphic>(size_t row)>& newGraphic);
  // The six faces of every sky box, read as its FileType says, and every height map's bitmap.
  void CheckSkyBoxAndHeightPictures(const TGameTables& game);
  // The MD3 character of game folder `folder` ("Data\Actor"), its models, skins and
  // animation.cfg read as the game reads them; a fault goes to `file` after `place`.
  void CheckMD3Set(const std::string& file, const std::string& place, const std::string& folder);
  // The character of every row of the MD3 objects' table.
  void CheckMD3Objects(const TGameTables& game);
  // The file of every sound of the audio table, found and read as the game does.
  void CheckSounds(const TGameTables& game);
  // One script compiled as the game compiles it, and the maps its LoadMap calls name by a literal:
  // the script of `column` of the row of `owner` (an object of the map `mapFile`, or the map itself),
  // named as the game names it.
  void CheckScript(const TGameTables& game, const std::string& file, const std::string& owner,
                   const std::string& mapFile, const char* column, const std::string& text);
  void CheckMapIndexScripts(const TGameTables& game);
  void CheckMapIndex(const TGameTables& game);
  void CheckMaterialShaders(const TGameTables& game);
  // The Material names of the detail rows (height maps, water planes, objects, animated objects):
  // each a Nome of the material table, as the runtime's library finds it.
  void CheckDetailMaterialNames(const TGameTables& game);
  void CheckMaps(const std::string& folder, const TGameTables& game);
  void CheckMap(const std::string& file, const TTableData& map, const TGameTables& game);
  void CheckMapRowTables(const std::string& file, const TTableData& map, size_t row, const TGameTables& game);
  void CheckMapRowEffects(const std::string& file, const TTableData& map, size_t row, const TGameTables& game);
  // A row that says Visible = false of an object the runtime draws all the same.
  void CheckMapRowVisible(const std::string& file, const TTableData& map, size_t row);
  // True when `name` is a map under Mapas; a path the folder refuses (one leaving it) is an error
  // naming the file, row and column, and counts as found so that it is reported once.
  bool CheckMapName(const TGameTables& game, const std::string& file, size_t row, const char* column,
                    const std::string& name);

  std::vector<TFinding> findings_;
  std::set<std::pair<std::string, size_t>> checkedModels_;  // component and row
  std::unique_ptr<TScriptCheck> scripts_;                    // made for the first script
  bool projectClipping_ = false;                             // a project's EnableClipping is true
};

// The order findings are best read in: errors first, each group in the order found.
std::vector<TFinding> ErrorsFirst(std::vector<TFinding> findings);
// The preset a table file's path names, or nullptr.
const TTablePreset* PresetOfPath(const std::string& path);
// True for a name scripts can write as an identifier: a letter or '_', then letters, digits, '_'.
bool IsIdentifier(std::string_view name);

}  // namespace kv

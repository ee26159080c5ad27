/*
 * Reads the table files of a game folder and collects errors and warnings about them in one shared
 * list, findings_, in the order they turn up. CheckFile loads a single table and compares its
 * columns with a preset; CheckGameFolder does this for the known tables and keeps them in a
 * TGameTables, which the later checks use to follow names and codes from one table to another. The
 * tables have to be loaded before those checks run, and the projects come before the maps because
 * a project setting changes what is said about hidden objects. Small helpers read cells so that an
 * absent column, a null cell or a column of the wrong type gives an empty result instead of a
 * failure.
 */
#include "table_check.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/image/graphics.h"
#include "game/animation_mode_text.h"
#include "game/color_text.h"
#include "game/data_module.h"
#include "game/map_loader.h"
#include "game/material_columns.h"
#include "game/material_loading.h"
#include "game/md3_set.h"
#include "game/script_source.h"
#include "game/start_faults.h"
#include "game/table_relations.h"
#include "platform/content_path.h"
#include "platform/datapacket.h"
#include "platform/font.h"
#include "platform/text_utils.h"
#include "name_suggestion.h"
#include "script_check.h"

namespace kv {

namespace {

namespace fs = std::filesystem;

// A file of the game folder by its game path ("Data\\Material.zrd" -> "FOLDER/Data/Material.zrd").
std::string FolderFile(const std::string& folder, std::string_view gamePath) {
  std::string path = folder;
  // An empty folder gets no slash, so the result stays a relative path instead of starting at the
  // root.
  if (!path.empty() && path.back() != '/') path += '/';
  // Nothing is looked up on disk, so the path may name a file that does not exist, which is what
  // the findings about missing tables need.
  for (char c : gamePath) path += c == '\\' ? '/' : c;
  return path;
}

// Rows count from 0 in the code and from 1 in messages: row 0 is written "row 1: ".
std::string RowText(size_t row) { return "row " + std::to_string(row + 1) + ": "; }

// The text of a column of a row, empty when the column is absent or null.
std::string TextAt(const TTableData& table, const char* column, size_t row) {
  int c = table.FieldIndex(column);
  // The test for a negative index has to come first, since -1 turned into size_t would index far
  // outside the fields.
  if (c < 0 || !IsTextType(table.Fields()[size_t(c)].DataType)) return {};
  return std::string(table.Text(size_t(c), row));
}

// The number of a column of a row; nothing when absent or null.
std::optional<double> NumberAt(const TTableData& table, const char* column, size_t row) {
  int c = table.FieldIndex(column);
  // Null is kept apart from zero here so that each caller picks its own default with value_or: an
  // unset Visible counts as 1, an unset EnableClipping as 0.
  if (c < 0 || IsTextType(table.Fields()[size_t(c)].DataType) || table.IsNull(size_t(c), row))
    return std::nullopt;
  return table.Number(size_t(c), row);
}

// True when some row's `column` equals `value` (a number or a text by the column's type).
bool HasRow(const TTableData& table, const char* column, const TFilterValue& value) {
  int c = table.FieldIndex(column);
  // An absent column counts as holding no such value, so callers report a missing reference and
  // need no test of their own.
  return c >= 0 && !table.FindRows(size_t(c), value).empty();
}

// The line of a cell the runtime refuses, as the runtime writes it after the file's name.
std::string CellFault(const char* table, size_t row, const char* column, const std::string& message) {
  return CellPlaceText({table, row + 1, column}) + ": " + message;
}

// A map as the game in play names it: "Mapas\\Start.zrm".
std::string RuntimeMapFile(const std::string& name) { return MapFilePath(name).value_or("Mapas\\" + name); }

// These two builders keep the leading flag in step with the member that is filled: true goes with
// the text, false with the number.
TFilterValue Text(std::string text) { return {true, 0, std::move(text)}; }
TFilterValue Number(double n) { return {false, n, {}}; }

}  // namespace

// Compares against ASCII ranges instead of asking the locale, so an accented letter makes a name
// fail everywhere alike. "_a1" passes; "1a" and the empty name do not.
bool IsIdentifier(std::string_view name) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (name.empty() || !letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

const TTablePreset* PresetOfPath(const std::string& path) {
  fs::path p(path);
  std::string parent = p.parent_path().filename().string();
  if (SameText(p.extension().string(), ".zrp")) return FindTablePreset("CDSProjeto");
  if (SameText(parent, "Mapas")) return FindTablePreset("CDSMapa");
  return FindTablePresetByFile(parent + "\\" + p.filename().string());
}

// The constructor and destructor are defaulted here and not in the header because scripts_ is a
// unique_ptr to TScriptCheck, which the header only forward declares; destroying it needs the full
// type from script_check.h.
TTableChecker::TTableChecker() = default;
TTableChecker::~TTableChecker() = default;

int TTableChecker::ErrorCount() const {
  return int(std::count_if(findings_.begin(), findings_.end(), [](const TFinding& f) { return f.IsError; }));
}

// A file that cannot be read becomes one error and a null result, so callers test the pointer and
// add no finding of their own. A preset that is passed in wins over the one the path names.
std::shared_ptr<const TTableData> TTableChecker::CheckFile(const std::string& path,
                                                           const TTablePreset* preset) {
  std::shared_ptr<const TTableData> table;
  try {
    table = LoadDataPacketFile(path);
  } catch (const Exception& e) {
    Error(path, e.Message());
    return nullptr;
  }
  if (!preset) preset = PresetOfPath(path);
  if (preset)
    CheckColumns(path, *table, *preset);
  else
    Warning(path, "not a table of the game (no preset for this file name); only its form was checked");
  // The table is returned even when its columns had errors, so later checks cannot assume that a
  // column exists or has the preset's type.
  return table;
}

namespace {

// The preset's column of that name, letter case aside; nullptr when it has none.
const TColumnPreset* FindColumnPreset(const TTablePreset& preset, std::string_view name) {
  for (const TColumnPreset& c : preset.Columns)
    if (SameText(c.Name, name)) return &c;
  return nullptr;
}

}  // namespace

// Goes over the columns twice: first each preset column is looked for in the table, then each
// table column in the preset. The first pass finds what is missing or different, the second what
// is extra.
void TTableChecker::CheckColumns(const std::string& file, const TTableData& table,
                                 const TTablePreset& preset) {
  // Holds the table index of each preset column found, in preset order, so a rising list means the
  // same relative order. Indexes 0, 2, 3 pass although an extra column sits at 1; 0, 2, 1 give the
  // order warning.
  std::vector<int> positions;
  for (const TColumnPreset& want : preset.Columns) {
    int c = table.FieldIndex(want.Name);
    TFieldDef wantDef{want.Name, want.Type, want.Size};
    if (c < 0) {
      // A column of the table near the name is likely the same column misspelt.
      std::vector<std::string_view> others;
      // Columns that match another preset column are left out, as they are already accounted for
      // and cannot be the misspelt one.
      for (const TFieldDef& have : table.Fields())
        if (!FindColumnPreset(preset, have.Name)) others.push_back(have.Name);
      const std::vector<std::string_view> near = NearestNames(want.Name, others);
      Error(file, std::string("column '") + want.Name + "' of " + preset.Component + " is missing" +
                      (near.empty() ? "" : "; the table has " + QuotedNames(near)));
      continue;
    }
    // Recorded before the type is compared, so a column of the wrong type still takes part in the
    // order check.
    positions.push_back(c);
    const TFieldDef& have = table.Fields()[size_t(c)];
    if (have.DataType != want.Type) {
      Error(file, "column '" + have.Name + "' is " + FieldTypeName(have.DataType) + "; " +
                      preset.Component + " has it " + FieldTypeName(want.Type));
      // With the wrong type the spelling, width and cell checks below are skipped; reading the
      // cells as text would make no sense.
      continue;
    }
    if (have.Name != want.Name)
      Warning(file, "column '" + have.Name + "' is spelt '" + want.Name + "' in " + preset.Component);
    // Only ftString columns have their width and cell lengths compared; for other types the
    // preset's size is not looked at.
    if (want.Type != TFieldType::ftString) continue;
    if (have.Size != want.Size)
      Warning(file, "column '" + have.Name + "' has the width " + std::to_string(have.Size) + "; " +
                        preset.Component + " has " + std::to_string(want.Size));
    // Cells are measured against the preset's width, not the table's own. With 50 in the table and
    // 30 in the preset there is one warning for the column, and an error only for each row whose
    // text is longer than 30.
    for (size_t row = 0; row < table.RowCount(); ++row)
      if (table.Text(size_t(c), row).size() > size_t(want.Size))
        Error(file, RowText(row) + "'" + have.Name + "' is wider than " + std::to_string(want.Size) +
                        " characters");
  }
  if (!std::is_sorted(positions.begin(), positions.end()))
    Warning(file, std::string("the columns are not in the order of ") + preset.Component);
  std::vector<std::string_view> knownNames;
  for (const TColumnPreset& c : preset.Columns) knownNames.push_back(c.Name);
  for (const TFieldDef& have : table.Fields()) {
    if (!FindColumnPreset(preset, have.Name))
      Warning(file, "column '" + have.Name + "' is not a column of " + preset.Component + DidYouMean(have.Name, knownNames));
  }
}

const TTableData* TGameTables::Of(const char* component) const {
  // Tables receives an entry only after a successful read, so a null result covers both an absent
  // file and an unreadable one.
  auto it = Tables.find(component);
  return it == Tables.end() ? nullptr : it->second.get();
}

std::vector<TFinding> ErrorsFirst(std::vector<TFinding> findings) {
  // The stable form is needed to keep the order of discovery inside each group. The list is taken
  // by value, so the checker's own findings stay as they were.
  std::stable_partition(findings.begin(), findings.end(), [](const TFinding& f) { return f.IsError; });
  return findings;
}

void TTableChecker::CheckGameFolder(const std::string& folder) {
  // The game's own readers (sounds, map names) find the folder's files through the game's resolver.
  SetGameFolder(folder);
  TGameTables game{TContentPathResolver(folder), {}, {}};
  CheckSkin(folder, game);
  for (const TTablePreset& preset : TablePresets()) {
    // A preset with an empty file name has no fixed file to look up and is passed over.
    if (!*preset.FileName) continue;
    auto found = game.Paths.TryResolve(preset.FileName);
    // An absent file is not reported here; CheckRequiredTables and CheckCamera report those the
    // game needs.
    if (!found) continue;
    // Filled before the file is read, so a table present in Tables has its path here too. The
    // checks rely on this when they call Files.at, which would throw for an unknown component,
    // after Of has given them a table.
    game.Files[preset.Component] = *found;
    if (auto table = CheckFile(*found, &preset)) game.Tables[preset.Component] = table;
  }
  // Has to run before CheckMaps: it sets projectClipping_, which CheckMapRowVisible reads for each
  // map row.
  CheckProjects(folder, game);
  CheckMapIndex(game);
  CheckMapIndexScripts(game);
  CheckMaterialShaders(game);
  CheckDetailMaterialNames(game);
  CheckMaps(folder, game);
  CheckAnimationModes(game);
  CheckColourTexts(game);
  CheckMaterialPictures(game);
  CheckSkyBoxAndHeightPictures(game);
  CheckMD3Objects(game);
  CheckSounds(game);
  // Only the first row of the player's table is checked, and `required` is false, so a row without
  // a model is no fault here.
  if (const TTableData* player = game.Of("CDSMainChar"); player && player->RowCount() > 0)
    CheckModel(game, "CDSMainChar", 0, false);
}

void TTableChecker::CheckSkin(const std::string& folder, const TGameTables& game) {
  const char* skin = "Data\\DefaultSkin.bmp";
  const std::optional<std::string> file = game.Paths.TryResolve(skin);
  if (!file) {
    Error((fs::path(folder) / "Data" / "DefaultSkin.bmp").string(), "the GUI skin picture is missing; the game cannot start without it");
    return;
  }
  try {
    // The picture is loaded only to see whether the reader throws; the decoded result is dropped
    // at once.
    TBitmap picture;
    picture.LoadFromFile(*file);
  } catch (const Exception& e) {
    Error(*file, e.Message());
  }
}

void TTableChecker::CheckProjectCells(const std::string& file, const TTableData& project) {
  // The converted value is thrown away, since only an EConvertError matters. A null cell is not
  // skipped but goes to the converter as an empty text.
  auto check = [&](const char* column, auto convert) {
    if (project.FieldIndex(column) < 0) return;  // reported with the columns
    try {
      convert(TextAt(project, column, 0));
    } catch (const EConvertError& e) {
      Error(file, CellFault("CDSProjeto", 0, column, e.Message()));
    }
  };
  for (const char* key : {"KeyUp", "KeyDown", "KeyLeft", "KeyRight", "KeyJump", "KeyAction"})
    check(key, [](const std::string& text) { return StrToInt(text); });
  check("FontColor", [](const std::string& text) { return StringToColor(text); });
  // The font is given its name and style before the question is asked, so the answer is for the
  // font as the project sets it. An empty answer means there is nothing to report.
  TFont font;
  font.SetName(TextAt(project, "FontName", 0));
  font.SetStyle((NumberAt(project, "FontBold", 0).value_or(0) != 0 ? unsigned(fsBold) : 0u) |
                (NumberAt(project, "FontItalic", 0).value_or(0) != 0 ? unsigned(fsItalic) : 0u));
  if (const std::string standIn = FontStandInText(font); !standIn.empty())
    Warning(file, CellFault("CDSProjeto", 0, "FontName", standIn));
  CheckKnownValue(file, 0, "ProjectType", TextAt(project, "ProjectType", 0), {"Third Person Dynamic"},
                  "the third-person camera");
  CheckKnownValue(file, 0, "ActorFormat", TextAt(project, "ActorFormat", 0), {"MD3"}, "the MD3 character");
}

// Which tables are required depends on the project's ActorFormat. An absent file and a table
// without its row are separate errors.
void TTableChecker::CheckRequiredTables(const std::string& folder, const TTableData& project, const TGameTables& game) {
  for (const TRequiredTable& required : RequiredGameTables(TextAt(project, "ActorFormat", 0))) {
    if (const std::optional<std::string> found = game.Paths.TryResolve(required.File)) {
      // Null here means the file exists but did not read; CheckFile has reported that already, so
      // no second finding is added.
      const TTableData* table = game.Of(required.Table);
      if (required.NeedsRow && table && table->RowCount() == 0)
        Error(*found, std::string("table ") + required.Table + " has no row: the game cannot start without its row");
      continue;
    }
    const std::string path = FolderFile(folder, required.File);
    Error(path, MissingTableLine(path, required.Table) + "; the game cannot start without it");
  }
}

void TTableChecker::CheckCamera(const std::string& folder, const TGameTables& game) {
  // The game starts without its camera's table, but says so in a box, as it does of a table
  // without a row.
  const char* file = FindTablePreset("CDSMainCamera")->FileName;
  // A missing file and a table with no row are reported differently. A camera table that exists
  // but could not be read adds nothing here, as CheckFile has already named it.
  if (!game.Paths.TryResolve(file)) {
    const std::string path = FolderFile(folder, file);
    Error(path, MissingTableLine(path, "CDSMainCamera") + "; the game shows it in a box and keeps its own view");
  } else if (const TTableData* camera = game.Of("CDSMainCamera"); camera && camera->RowCount() == 0) {
    Error(game.Files.at("CDSMainCamera"), "table CDSMainCamera has no row: ERROR: Main Camera not found!");
  }
}

// Warns only about a known word in the wrong letter case. Against {"MD3"}, the value "md3" gives a
// warning, while "MD3" and an unrelated word such as "Other" give none.
void TTableChecker::CheckKnownValue(const std::string& file, size_t row, const char* column, const std::string& value,
                                    const std::vector<std::string_view>& known, const char* meaning) {
  for (std::string_view word : known) {
    if (value == word) return;
    // Another case of a known word is read as a different text: the game would not get what it says.
    if (SameText(value, word))
      Warning(file, RowText(row) + "'" + column + "' is '" + value + "'; only '" + std::string(word) + "' selects " +
                        meaning + " (exact case)");
  }
}

void TTableChecker::CheckColourTexts(const TGameTables& game) {
  // The two tables differ in how they treat an empty colour: a map may leave it out, but a
  // material's empty text goes on to StringToColor like any other.
  const struct {
    const char* Table;
    const char* RowKind;  // how the runtime's message names the row
    bool EmptyAllowed;
  } tables[] = {{"CDSMaterial", "material", false}, {"CDSMapList", "map", true}};
  for (const auto& t : tables) {
    const TTableData* rows = game.Of(t.Table);
    if (!rows) continue;
    for (const TFieldDef& field : rows->Fields()) {
      // The columns are picked by the end of their name, so a new text column ending in "Color" is
      // checked without a change here. The comparison is case sensitive.
      if (!IsTextType(field.DataType) || !field.Name.ends_with("Color")) continue;
      for (size_t row = 0; row < rows->RowCount(); ++row) {
        const std::string text = TextAt(*rows, field.Name.c_str(), row);
        if (text.empty() && t.EmptyAllowed) continue;
        try {
          StringToColor(text);
        } catch (const EConvertError& e) {
          Error(game.Files.at(t.Table), std::string(t.RowKind) + " \"" + TextAt(*rows, "Nome", row) + "\": " +
                                            CellFault(t.Table, row, field.Name.c_str(), e.Message()));
        }
      }
    }
  }
}

// An empty mode is passed over, and a table without the AnimationMode column is skipped whole.
void TTableChecker::CheckAnimationModes(const TGameTables& game) {
  for (const char* table : {"CDSAnimObject", "CDSMD3Objects"}) {
    const TTableData* rows = game.Of(table);
    if (!rows || rows->FieldIndex("AnimationMode") < 0) continue;
    for (size_t row = 0; row < rows->RowCount(); ++row)
      if (std::string mode = TextAt(*rows, "AnimationMode", row); !mode.empty() && !AnimationModeFromText(mode))
        Warning(game.Files.at(table), RowText(row) + "the animation mode '" + mode +
                                          "' is unknown; the model keeps its mode");
  }
}

bool TTableChecker::CheckMapName(const TGameTables& game, const std::string& file, size_t row,
                                 const char* column, const std::string& name) {
  // Without this test an empty name would ask for the Mapas folder itself, which may well be found
  // and would pass as a map.
  if (name.empty()) return false;
  try {
    return game.Paths.TryResolve("Mapas\\" + name).has_value();
  } catch (const Exception& e) {
    Error(file, RowText(row) + "'" + column + "': " + e.Message());
    return true;  // reported already
  }
}

// Looks only at .zrp files directly in the folder, not in its subfolders. The checks of cells and
// references all read row 0, so a project without rows stops after one error.
void TTableChecker::CheckProjects(const std::string& folder, const TGameTables& game) {
  int projects = 0;
  std::error_code ec;
  // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
  // an exception, and ends in the finding that there is no project table.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file() || !SameText(entry.path().extension().string(), ".zrp")) continue;
    // Counted before it is read, so an unreadable project is not also reported as no project at
    // all.
    ++projects;
    std::string path = entry.path().string();
    auto project = CheckFile(path, FindTablePreset("CDSProjeto"));
    if (!project) continue;
    if (project->RowCount() == 0) {
      Error(path, "the project table has no row");
      continue;
    }
    // An empty start map is an error too, because CheckMapName answers false for an empty name.
    if (std::string start = TextAt(*project, "MapaInicial", 0); !CheckMapName(game, path, 0, "MapaInicial", start))
      Error(path, "the start map '" + start + "' is not in Mapas");
    CheckProjectCells(path, *project);
    // Once one project turns clipping on, the flag stays on for all the maps, whichever project
    // comes later.
    projectClipping_ = projectClipping_ || NumberAt(*project, "EnableClipping", 0).value_or(0) != 0;
    CheckRequiredTables(folder, *project, game);
    CheckCamera(folder, game);
    // The comparison is exact: "md3" gets the letter case warning from CheckProjectCells and its
    // character files are not read.
    if (TextAt(*project, "ActorFormat", 0) == "MD3") CheckMD3Set(path, "", kPlayerMD3Folder);
  }
  if (projects == 0) Error(folder, "no project table (*.zrp, table CDSProjeto) in the game folder");
}

// A listed map that is absent is only a warning, while an absent start map is an error in
// CheckProjects.
void TTableChecker::CheckMapIndex(const TGameTables& game) {
  const TTableData* index = game.Of("CDSMapList");
  if (!index) return;
  const std::string& file = game.Files.at("CDSMapList");
  for (size_t row = 0; row < index->RowCount(); ++row)
    if (std::string name = TextAt(*index, "Nome", row); !CheckMapName(game, file, row, "Nome", name))
      Warning(file, RowText(row) + "the map '" + name + "' is not in Mapas");
}

void TTableChecker::CheckMapIndexScripts(const TGameTables& game) {
  const TTableData* index = game.Of("CDSMapList");
  if (!index) return;
  for (size_t row = 0; row < index->RowCount(); ++row) {
    // The map's runtime name is passed twice below, since the map is both the owner of these
    // scripts and the file they belong to.
    const std::string map = RuntimeMapFile(TextAt(*index, "Nome", row));
    for (const char* column : {"ScriptOnCreate", "ScriptMainLoop", "ScriptOnClick", "ScriptOnCollision", "ScriptOnDestroy"})
      CheckScript(game, game.Files.at("CDSMapList"), map, map, column, TextAt(*index, column, row));
  }
}

void TTableChecker::CheckMaterialShaders(const TGameTables& game) {
  const TTableData* materials = game.Of("CDSMaterial");
  if (!materials) return;
  const std::string& file = game.Files.at("CDSMaterial");
  for (size_t row = 0; row < materials->RowCount(); ++row) {
    std::string shader = TextAt(*materials, "Shader", row);
    if (shader.empty()) continue;
    std::string type = TextAt(*materials, "ShaderType", row);
    // The type decides which table is searched, so an unknown type leaves nothing to search and
    // gives a warning. With a known type, a missing table and a missing row give the same error.
    const char* table = ShaderTableOfType(type);
    if (!table) {
      Warning(file, RowText(row) + "the shader type '" + type + "' is unknown");
    } else if (const TTableData* shaders = game.Of(table); !shaders || !HasRow(*shaders, "Nome", Text(shader))) {
      Error(file, RowText(row) + "the shader '" + shader + "' is not in " + table);
    }
  }
}

void TTableChecker::CheckDetailMaterialNames(const TGameTables& game) {
  const TTableData* materials = game.Of("CDSMaterial");
  if (!materials) return;
  // "NULL" means no material only in the two object tables. In CDSHeightMaps or CDSWaterPlane it
  // is looked up like any other name, and is an error unless a material is called that.
  const struct {
    const char* Table;
    bool NullIsNone;  // the text "NULL" stands for no material
  } details[] = {{"CDSHeightMaps", false}, {"CDSWaterPlane", false}, {"CDSObjeto", true}, {"CDSAnimObject", true}};
  for (const auto& detail : details) {
    const TTableData* rows = game.Of(detail.Table);
    if (!rows) continue;
    for (size_t row = 0; row < rows->RowCount(); ++row) {
      const std::string name = TextAt(*rows, "Material", row);
      if (name.empty() || (detail.NullIsNone && name == "NULL") || HasRow(*materials, "Nome", Text(name))) continue;
      Error(game.Files.at(detail.Table), CellFault(detail.Table, row, "Material", MissingMaterialNameText(name)));
    }
  }
}

void TTableChecker::CheckMaps(const std::string& folder, const TGameTables& game) {
  auto mapsDir = game.Paths.TryResolve("Mapas");
  if (!mapsDir) {
    Error(folder, "no Mapas folder");
    return;
  }
  // Each regular file in Mapas is read as a map, whatever its extension, so a stray file there
  // shows up as a finding.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(*mapsDir, ec)) {
    if (!entry.is_regular_file()) continue;
    std::string file = entry.path().string();
    if (auto map = CheckFile(file, FindTablePreset("CDSMapa"))) CheckMap(file, *map, game);
  }
}

// Collects all object names before checking the rows, because a row may refer to an object that
// stands further down. Names are compared in upper case, so letter case makes no difference to
// references or duplicates.
void TTableChecker::CheckMap(const std::string& file, const TTableData& map, const TGameTables& game) {
  std::set<std::string> names;
  for (size_t row = 0; row < map.RowCount(); ++row) names.insert(UpperCase(TextAt(map, "Nome", row)));
  // Unlike names, this set grows row by row, which is how a repeat is noticed: with "Box" in row 1
  // and "BOX" in row 3, the warning falls on row 3.
  std::set<std::string> seen;
  for (size_t row = 0; row < map.RowCount(); ++row) {
    std::string name = TextAt(map, "Nome", row), kind = TextAt(map, "Tipo", row);
    // A row of unknown kind is not left at once: its names, references and effects are still
    // checked, and only its scripts are passed over below.
    if (!IsMapRowKind(kind))
      Warning(file, SkippedKindText(name, kind));
    CheckKnownValue(file, row, "CollisionType", TextAt(map, "CollisionType", row), {"Static", "Dynamic"},
                    "that collision body");
    CheckKnownValue(file, row, "SlideOrBounce", TextAt(map, "SlideOrBounce", row), {"Slide", "Bounce"},
                    "that response");
    if (!IsIdentifier(name)) Warning(file, RowText(row) + "the object name '" + name + "' is not an identifier");
    if (!seen.insert(UpperCase(name)).second)
      Warning(file, RowText(row) + "the object name '" + name + "' is used twice");
    CheckMapRowTables(file, map, row, game);
    if (kind.starts_with("Pointer") && !names.count(UpperCase(TextAt(map, "Reference", row))))
      Error(file, RowText(row) + "'" + name + "' refers to '" + TextAt(map, "Reference", row) +
                      "', which is no object of this map");
    // A missing child is a warning, while a pointer row whose Reference matches no object is an
    // error.
    for (const std::string& child : ListEntries(TextAt(map, "ChildList", row)))
      if (!names.count(UpperCase(child)))
        Warning(file, RowText(row) + "the child '" + child + "' is no object of this map");
    CheckMapRowEffects(file, map, row, game);
    CheckMapRowVisible(file, map, row);
    if (IsMapRowKind(kind))
      for (const char* column : {"ScriptOnClick", "ScriptOnCoillision", "ScriptOnInteract", "ScriptOnLoop"})
        CheckScript(game, file, name, RuntimeMapFile(fs::path(file).filename().string()), column, TextAt(map, column, row));
  }
}

// Follows the two codes of a row: CodObjeto into the detail table that the row's kind names, and
// CodMaterial into the material table. A kind without a detail preset skips the first part.
void TTableChecker::CheckMapRowTables(const std::string& file, const TTableData& map, size_t row,
                                      const TGameTables& game) {
  std::string name = TextAt(map, "Nome", row), kind = TextAt(map, "Tipo", row);
  if (const TTablePreset* detail = DetailPresetOfKind(kind)) {
    // A null code is searched for as 0 and not skipped, so it is an error unless the detail table
    // has a row with key 0.
    double code = NumberAt(map, "CodObjeto", row).value_or(0);
    const TTableData* details = game.Of(detail->Component);
    // A missing table and a missing key column both give -1, then an empty result, and so the same
    // finding as a code that matches no row.
    const int key = details ? details->FieldIndex(detail->KeyColumn) : -1;
    const std::span<const uint32_t> found =
        key < 0 ? std::span<const uint32_t>{} : details->FindRows(size_t(key), Number(code));
    const std::string_view component = detail->Component;
    if (found.empty())
      Error(file, NoDetailRowText(name, kind, detail->KeyColumn, int64_t(code), detail->FileName));
    else if (component == "CDSObjeto" || component == "CDSAnimObject")  // the model is the object
      CheckModel(game, detail->Component, found.front(), true);
  }
  auto material = NumberAt(map, "CodMaterial", row);
  // Null and -1 both mean that no material is set. Any other number, 0 included, must be the Cod
  // of a material.
  if (KindUsesMaterial(kind) && material && *material != -1) {
    const TTableData* materials = game.Of("CDSMaterial");
    if (!materials || !HasRow(*materials, "Cod", Number(*material)))
      Error(file, RowText(row) + "'" + name + "': no material with Cod = " + std::to_string(int64_t(*material)));
  }
}

void TTableChecker::CheckMapRowEffects(const std::string& file, const TTableData& map, size_t row,
                                       const TGameTables& game) {
  for (const std::string& text : ListEntries(TextAt(map, "EfectList", row))) {
    TEffectEntry effect = ParseEffectEntry(text);
    // An entry without a kind and one of unknown kind both leave this null and share one warning.
    // A known kind goes on to a search by name, where a failure is an error.
    const char* table = effect.HasKind ? EffectTableOfKind(effect.Kind) : nullptr;
    if (!table) {
      Warning(file, RowText(row) + "the effect '" + text + "' has no kind Fire, Ray or Audio");
    } else if (const TTableData* effects = game.Of(table); !effects || !HasRow(*effects, "Nome", Text(effect.Name))) {
      Error(file, RowText(row) + MissingEffectText(effect.Kind, effect.Name, FindTablePreset(table)->FileName));
    }
  }
}

// An unset Visible counts as true, so such rows end at the first test, as do rows of a kind the
// map does not know.
void TTableChecker::CheckMapRowVisible(const std::string& file, const TTableData& map, size_t row) {
  // Only a Visible written false says the maker wants the object hidden; an object of scale 0 on
  // an axis is not seen anyway.
  if (NumberAt(map, "Visible", row).value_or(1) != 0 || !IsMapRowKind(TextAt(map, "Tipo", row))) return;
  // An unset scale reads as 0 here, so one axis without a value is enough to drop the warning.
  for (const char* axis : {"ScaleX", "ScaleY", "ScaleZ"})
    if (NumberAt(map, axis, row).value_or(0) == 0) return;
  // The decision rests on the kind, on whether the row has a loop script and on projectClipping_;
  // an empty text means there is nothing to warn about.
  const std::string text = VisibleFalseIgnoredText(TextAt(map, "Tipo", row), TextAt(map, "Nome", row),
                                                   !TextAt(map, "ScriptOnLoop", row).empty(), projectClipping_);
  if (!text.empty()) Warning(file, text);
}

}  // namespace kv

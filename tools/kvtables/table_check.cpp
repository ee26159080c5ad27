#include "table_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "platform/content_path.h"
#include "platform/datapacket.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

namespace fs = std::filesystem;

// The map kinds whose CodMaterial names a row of the material table (-1: none).
constexpr const char* kMaterialKinds[] = {"Cube", "Plane", "Sphere", "Cone", "Disk", "Cylinder",
                                          "Trapezio", "Dodecaedro", "Icosaedro", "Anel", "Seta",
                                          "Sprite", "Toro"};
// The effect kinds of an effect list and the tables their names are looked up in.
const std::map<std::string, const char*> kEffectTables = {
    {"Fire", "CDSFireEfect"}, {"Ray", "CDSRayEfect"}, {"Audio", "CDSAudio"}};
// The shader types of a material and their tables.
const std::map<std::string, const char*> kShaderTables = {
    {"Diffuse Specular Shader", "CDSDiffuseSpecularShader"},
    {"Cel Shader", "CDSCelShader"},
    {"BumpMapping Shader", "CDSBumpMappingShader"}};

std::string RowText(size_t row) { return "row " + std::to_string(row + 1) + ": "; }

// The text of a column of a row, empty when the column is absent or null.
std::string TextAt(const TTableData& table, const char* column, size_t row) {
  int c = table.FieldIndex(column);
  if (c < 0 || !IsTextType(table.Fields()[size_t(c)].DataType)) return {};
  return std::string(table.Text(size_t(c), row));
}

// The number of a column of a row; nothing when absent or null.
std::optional<double> NumberAt(const TTableData& table, const char* column, size_t row) {
  int c = table.FieldIndex(column);
  if (c < 0 || IsTextType(table.Fields()[size_t(c)].DataType) || table.IsNull(size_t(c), row))
    return std::nullopt;
  return table.Number(size_t(c), row);
}

// True when some row's `column` equals `value` (a number or a text by the column's type).
bool HasRow(const TTableData& table, const char* column, const TFilterValue& value) {
  int c = table.FieldIndex(column);
  return c >= 0 && !table.FindRows(size_t(c), value).empty();
}

TFilterValue Text(std::string text) { return {true, 0, std::move(text)}; }
TFilterValue Number(double n) { return {false, n, {}}; }

// The entries of a "#"-terminated list; text after the last "#" is no entry.
std::vector<std::string> ListEntries(const std::string& list) {
  std::vector<std::string> entries;
  size_t start = 0, end;
  while ((end = list.find('#', start)) != std::string::npos) {
    entries.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

}  // namespace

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

int TTableChecker::ErrorCount() const {
  return int(std::count_if(findings_.begin(), findings_.end(), [](const TFinding& f) { return f.IsError; }));
}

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
  return table;
}

void TTableChecker::CheckColumns(const std::string& file, const TTableData& table,
                                 const TTablePreset& preset) {
  std::vector<int> positions;
  for (const TColumnPreset& want : preset.Columns) {
    int c = table.FieldIndex(want.Name);
    TFieldDef wantDef{want.Name, want.Type, want.Size};
    if (c < 0) {
      Error(file, std::string("column '") + want.Name + "' of " + preset.Component + " is missing");
      continue;
    }
    positions.push_back(c);
    const TFieldDef& have = table.Fields()[size_t(c)];
    if (have.DataType != want.Type) {
      Error(file, "column '" + have.Name + "' is " + FieldTypeName(have.DataType) + "; " +
                      preset.Component + " has it " + FieldTypeName(want.Type));
      continue;
    }
    if (have.Name != want.Name)
      Warning(file, "column '" + have.Name + "' is spelt '" + want.Name + "' in " + preset.Component);
    if (want.Type != TFieldType::ftString) continue;
    if (have.Size != want.Size)
      Warning(file, "column '" + have.Name + "' has the width " + std::to_string(have.Size) + "; " +
                        preset.Component + " has " + std::to_string(want.Size));
    for (size_t row = 0; row < table.RowCount(); ++row)
      if (table.Text(size_t(c), row).size() > size_t(want.Size))
        Error(file, RowText(row) + "'" + have.Name + "' is wider than " + std::to_string(want.Size) +
                        " characters");
  }
  if (!std::is_sorted(positions.begin(), positions.end()))
    Warning(file, std::string("the columns are not in the order of ") + preset.Component);
  for (const TFieldDef& have : table.Fields()) {
    bool known = std::any_of(preset.Columns.begin(), preset.Columns.end(),
                             [&](const TColumnPreset& c) { return SameText(c.Name, have.Name); });
    if (!known) Warning(file, "column '" + have.Name + "' is not a column of " + preset.Component);
  }
}

void TTableChecker::CheckGameFolder(const std::string& folder) {
  TContentPathResolver paths(folder);
  // Every known table of the folder, by component.
  std::map<std::string, std::shared_ptr<const TTableData>> tables;
  std::map<std::string, std::string> files;
  for (const TTablePreset& preset : TablePresets()) {
    if (!*preset.FileName) continue;
    auto found = paths.TryResolve(preset.FileName);
    if (!found) continue;
    files[preset.Component] = *found;
    if (auto table = CheckFile(*found, &preset)) tables[preset.Component] = table;
  }
  auto tableOf = [&](const char* component) -> const TTableData* {
    auto it = tables.find(component);
    return it == tables.end() ? nullptr : it->second.get();
  };
  auto mapExists = [&](const std::string& name) {
    return !name.empty() && paths.TryResolve("Mapas\\" + name).has_value();
  };

  // The project table(s) and the start map.
  int projects = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file() || !SameText(entry.path().extension().string(), ".zrp")) continue;
    ++projects;
    std::string path = entry.path().string();
    auto project = CheckFile(path, FindTablePreset("CDSProjeto"));
    if (!project) continue;
    if (project->RowCount() == 0) {
      Error(path, "the project table has no row");
    } else if (std::string start = TextAt(*project, "MapaInicial", 0); !mapExists(start)) {
      Error(path, "the start map '" + start + "' is not in Mapas");
    }
  }
  if (projects == 0) Error(folder, "no project table (*.zrp) in the game folder");

  // Map index rows name maps.
  if (const TTableData* index = tableOf("CDSMapList"))
    for (size_t row = 0; row < index->RowCount(); ++row)
      if (std::string name = TextAt(*index, "Nome", row); !mapExists(name))
        Warning(files["CDSMapList"], RowText(row) + "the map '" + name + "' is not in Mapas");

  // Materials name their shaders.
  if (const TTableData* materials = tableOf("CDSMaterial")) {
    for (size_t row = 0; row < materials->RowCount(); ++row) {
      std::string shader = TextAt(*materials, "Shader", row);
      if (shader.empty()) continue;
      std::string type = TextAt(*materials, "ShaderType", row);
      auto it = kShaderTables.find(type);
      if (it == kShaderTables.end()) {
        Warning(files["CDSMaterial"], RowText(row) + "the shader type '" + type + "' is unknown");
      } else if (const TTableData* shaders = tableOf(it->second); !shaders || !HasRow(*shaders, "Nome", Text(shader))) {
        Error(files["CDSMaterial"], RowText(row) + "the shader '" + shader + "' is not in " + it->second);
      }
    }
  }

  // Map files: names, kinds' detail rows, materials, references, child and effect lists.
  auto mapsDir = paths.TryResolve("Mapas");
  if (!mapsDir) Error(folder, "no Mapas folder");
  for (const auto& entry : fs::directory_iterator(mapsDir.value_or(folder), ec)) {
    if (!mapsDir || !entry.is_regular_file()) continue;
    std::string file = entry.path().string();
    auto map = CheckFile(file, FindTablePreset("CDSMapa"));
    if (!map) continue;
    std::set<std::string> names;
    for (size_t row = 0; row < map->RowCount(); ++row) names.insert(UpperCase(TextAt(*map, "Nome", row)));
    std::set<std::string> seen;
    for (size_t row = 0; row < map->RowCount(); ++row) {
      std::string name = TextAt(*map, "Nome", row), kind = TextAt(*map, "Tipo", row);
      if (!IsIdentifier(name))
        Warning(file, RowText(row) + "the object name '" + name + "' is not an identifier");
      if (!seen.insert(UpperCase(name)).second)
        Warning(file, RowText(row) + "the object name '" + name + "' is used twice");
      if (const TTablePreset* detail = DetailPresetOfKind(kind)) {
        double code = NumberAt(*map, "CodObjeto", row).value_or(0);
        const TTableData* details = tableOf(detail->Component);
        if (!details || !HasRow(*details, detail->KeyColumn, Number(code)))
          Error(file, RowText(row) + kind + " '" + name + "': no row with " + detail->KeyColumn +
                          " = " + std::to_string(int64_t(code)) + " in " + detail->FileName);
      }
      auto material = NumberAt(*map, "CodMaterial", row);
      bool usesMaterial = std::any_of(std::begin(kMaterialKinds), std::end(kMaterialKinds),
                                      [&](const char* k) { return kind == k; });
      if (usesMaterial && material && *material != -1) {
        const TTableData* materials = tableOf("CDSMaterial");
        if (!materials || !HasRow(*materials, "Cod", Number(*material)))
          Error(file, RowText(row) + "'" + name + "': no material with Cod = " +
                          std::to_string(int64_t(*material)));
      }
      if (kind.starts_with("Pointer") && !names.count(UpperCase(TextAt(*map, "Reference", row))))
        Error(file, RowText(row) + "'" + name + "' refers to '" + TextAt(*map, "Reference", row) +
                        "', which is no object of this map");
      for (const std::string& child : ListEntries(TextAt(*map, "ChildList", row)))
        if (!names.count(UpperCase(child)))
          Warning(file, RowText(row) + "the child '" + child + "' is no object of this map");
      for (const std::string& effect : ListEntries(TextAt(*map, "EfectList", row))) {
        size_t amp = effect.rfind('&');
        std::string effectName = effect.substr(0, amp), effectKind = amp == std::string::npos ? "" : effect.substr(amp + 1);
        auto it = kEffectTables.find(effectKind);
        if (amp == std::string::npos || it == kEffectTables.end()) {
          Warning(file, RowText(row) + "the effect '" + effect + "' has no kind Fire, Ray or Audio");
        } else if (const TTableData* effects = tableOf(it->second);
                   !effects || !HasRow(*effects, "Nome", Text(effectName))) {
          Error(file, RowText(row) + "the " + effectKind + " effect '" + effectName + "' is not in " +
                          FindTablePreset(it->second)->FileName);
        }
      }
    }
  }
}

}  // namespace kv

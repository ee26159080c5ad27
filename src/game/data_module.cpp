// The data module and the table reader protocol.
#include "game/data_module.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "game/start_faults.h"
#include "game/table_presets.h"
#include "platform/assertion.h"
#include "platform/dialogs.h"
#include "platform/scope_exit.h"

namespace kv {

// Gives the game's tables their fields and carries out one complete read of a table at a time. The
// constructor fills every dataset from its preset, found by the table's name. For a read,
// MapFilePath can supply the relative path and CodeFilter or TextFilter the row condition;
// ReadTable then stores the path in the table, tests the file, opens, filters, calls the reader
// and closes. The table itself carries its resolver and file name, from which TableFilePath builds
// the path reported for a missing file.
KV_REGISTER_CLASS(TDataModule1, TComponent)

TDataModule1::TDataModule1(TComponent* owner) : TComponent(owner) {
  // The datasets are members and so already constructed here. A table left out of Tables() would
  // get no preset fields.
  for (TClientDataSet* table : Tables()) {
    const TTablePreset* preset = FindTablePreset(table->Name());
    KV_ASSERT_MSG(preset, "Data table without preset");
    AddPresetFields(*table, *preset);
  }
}

// The pointers lead into this module and are valid only as long as it lives.
std::vector<TClientDataSet*> TDataModule1::Tables() {
  return {&CDSProjeto, &CDSMapa, &CDSMapaTemp, &CDSMapList, &CDSObjeto, &CDSAnimObject, &CDSMD3Objects,
          &CDSLight, &CDSCamera, &CDSHeightMaps, &CDSWaterPlane, &CDSMaterial, &CDSDiffuseSpecularShader,
          &CDSCelShader, &CDSBumpMappingShader, &CDSMainChar, &CDSMainCharMD3, &CDSMainCharWeapons,
          &CDSMainCamera, &CDSFireEfect, &CDSRayEfect, &CDSAudio, &CDSSkybox, &CDSTrees};
}

namespace {
// Some readers write game paths with a leading separator; it names the same file.
std::string_view WithoutLeadingSeparators(std::string_view path) {
  while (!path.empty() && (path[0] == '\\' || path[0] == '/')) path.remove_prefix(1);
  return path;
}
}  // namespace

namespace {
// `root` followed by the relative path, separators shown as '/'.
std::string FilePathBelow(std::string root, std::string_view relativePath) {
  std::string path = std::move(root);
  // An empty root gets no separator, so the path stays relative instead of starting at the file
  // system's root.
  if (!path.empty() && path.back() != '/') path += '/';
  relativePath = WithoutLeadingSeparators(relativePath);
  for (char c : relativePath) path += c == '\\' ? '/' : c;
  return path;
}
}  // namespace

std::string GameFilePath(const TContentPathResolver& paths, std::string_view relativePath) {
  return FilePathBelow(paths.Root(), relativePath);
}

std::string TableFilePath(const TClientDataSet& table) {
  const TContentPathResolver* paths = table.ContentPaths();
  return FilePathBelow(paths ? paths->Root() : std::string(), table.FileName());
}

std::optional<std::string> MapFilePath(std::string_view mapName) {
  // A colon is refused at any position, not only after a drive letter.
  if (mapName.empty() || mapName[0] == '\\' || mapName[0] == '/' || mapName.find(':') != std::string_view::npos)
    return std::nullopt;
  // Every prefix must stay inside the map folder.
  int depth = 0;
  size_t at = 0;
  // The bound includes the size, so a trailing separator gives one last empty part, which is not
  // counted; the step past the end then stops the loop.
  while (at <= mapName.size()) {
    size_t end = mapName.find_first_of("\\/", at);
    if (end == std::string_view::npos) end = mapName.size();
    std::string_view part = mapName.substr(at, end - at);
    if (part == "..") {
      // Tested at each part, not just at the end: "a\..\b" goes 1, 0, 1 and passes, but "..\a"
      // drops to -1 and is refused although it would end at 0.
      if (--depth < 0) return std::nullopt;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    at = end + 1;
  }
  // Depth 0 names the map folder itself, as "." or "a\.." do, and not a map in it.
  if (depth == 0) return std::nullopt;
  return "Mapas\\" + std::string(mapName);
}

std::string QuotedFilterText(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

std::string CodeFilter(std::string_view column, int code) {
  // The column goes in unquoted, here and in TextFilter, so it must be a plain column name.
  return std::string(column) + " = " + std::to_string(code);
}

std::string TextFilter(std::string_view column, std::string_view text) {
  return std::string(column) + " = " + QuotedFilterText(text);
}

void ShowMissingFileBox(const std::string& fullPath) {
  MessageBox("File \"" + fullPath + "\" not found!", "", MB_ABORTRETRYIGNORE | MB_ICONERROR);
}

bool ReadTable(TClientDataSet& table, std::string_view relativePath, std::string_view filter,
               const std::function<void(TClientDataSet&)>& read, const TMissingFileHandler& onMissing) {
  relativePath = WithoutLeadingSeparators(relativePath);
  // Set before the existence test because TableFilePath takes the name from the table; it stays
  // set when the file is missing.
  table.SetFileName(std::string(relativePath));
  const TContentPathResolver* paths = table.ContentPaths();
  std::error_code error;
  // The error_code overload does not throw on a failed lookup but returns false, so such a file is
  // treated as missing.
  if (paths ? !paths->Exists(relativePath) : !std::filesystem::exists(std::string(relativePath), error)) {
    if (onMissing)
      onMissing(TableFilePath(table));
    else
      ReportMissingTable(TableFilePath(table), table.Name());
    return false;
  }
  // Set up before Open so that a failing open is cleaned up as well. Clearing the filter keeps it
  // from hiding rows from the table's next reader.
  TScopeExit leave([&] {
    table.SetFiltered(false);
    table.SetFilter({});
    table.Close();
  });
  table.Open();
  if (!filter.empty()) {
    table.SetFilter(std::string(filter));
    table.SetFiltered(true);
  }
  // Comes after the filter, so the reader starts on the first matching row.
  table.First();
  // The table closes as soon as this returns, so the reader has to take what it needs from the
  // rows during the call.
  read(table);
  return true;
}

}  // namespace kv

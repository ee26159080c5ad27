// TDataModule1: the game's data tables, one client dataset per table with its persistent fields,
// and the one protocol every reader follows: test that the file exists (the missing-file box
// otherwise), open, choose the first row or a filter, read, then unfilter and close on every exit.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/client_dataset.h"
#include "platform/component.h"

namespace kv {

class TDataModule1 : public TComponent {
  KV_CLASS(TDataModule1)
public:
  explicit TDataModule1(TComponent* owner = nullptr);

  TClientDataSet CDSProjeto{"CDSProjeto"}, CDSMapa{"CDSMapa"}, CDSMapaTemp{"CDSMapaTemp"},
      CDSMapList{"CDSMapList"}, CDSObjeto{"CDSObjeto"}, CDSAnimObject{"CDSAnimObject"},
      CDSMD3Objects{"CDSMD3Objects"}, CDSLight{"CDSLight"}, CDSCamera{"CDSCamera"},
      CDSHeightMaps{"CDSHeightMaps"}, CDSWaterPlane{"CDSWaterPlane"}, CDSMaterial{"CDSMaterial"},
      CDSDiffuseSpecularShader{"CDSDiffuseSpecularShader"}, CDSCelShader{"CDSCelShader"},
      CDSBumpMappingShader{"CDSBumpMappingShader"}, CDSMainChar{"CDSMainChar"},
      CDSMainCharMD3{"CDSMainCharMD3"}, CDSMainCharWeapons{"CDSMainCharWeapons"},
      CDSMainCamera{"CDSMainCamera"}, CDSFireEfect{"CDSFireEfect"}, CDSRayEfect{"CDSRayEfect"},
      CDSAudio{"CDSAudio"}, CDSSkybox{"CDSSkybox"}, CDSTrees{"CDSTrees"};

  // Every table above, in that order.
  std::vector<TClientDataSet*> Tables();
};

// A file of the game folder as boxes name it: the root of `paths` followed by the game's relative
// path ("Data\Light.zrd"), separators shown as '/'.
std::string GameFilePath(const TContentPathResolver& paths, std::string_view relativePath);
// The table's file as boxes name it: GameFilePath through the table's resolver, or the file name
// alone (separators shown as '/') for a table without one.
std::string TableFilePath(const TClientDataSet& table);
// The relative path of map `mapName` under "Mapas\", or nullopt when the name is empty, absolute,
// has a drive or climbs out of "Mapas\".
std::optional<std::string> MapFilePath(std::string_view mapName);

// Filter texts of the client dataset: "Cod = 5" and "Nome = 'O''Neil'" (quotes doubled).
std::string CodeFilter(std::string_view column, int code);
std::string TextFilter(std::string_view column, std::string_view text);
std::string QuotedFilterText(std::string_view text);

// Shows the missing-file box: "File \"<path>\" not found!", empty caption, Abort/Retry/Ignore
// with the error icon; the answer is not used.
void ShowMissingFileBox(const std::string& fullPath);

// Called with the full path (GameFilePath) of a table file that does not exist.
using TMissingFileHandler = std::function<void(const std::string& fullPath)>;

// The reader protocol on `table` for the game file `relativePath`, found through the table's
// resolver (as a plain path when it has none): when the file is missing calls
// `onMissing` (ShowMissingFileBox when empty) and returns false; otherwise opens the table, selects
// the rows of `filter` (all rows, positioned on the first, when empty), calls `read` and returns
// true. The filter is cleared and the table closed on every exit, also when `read` or the open
// raises (the exception goes on).
bool ReadTable(TClientDataSet& table, std::string_view relativePath, std::string_view filter,
               const std::function<void(TClientDataSet&)>& read, const TMissingFileHandler& onMissing = {});

}  // namespace kv

// Unit MFInfo: special folders, system directories, names, the environment and the version.
#include "hostlib/host_units.h"
#include "hostlib/pending_routines.h"

namespace kv {

void DeclareMFInfo(TScrUnit& unit) {
  static constexpr const char* kFolders[] = {
      "GetAllUsersDesktopDirectory", "GetAllUsersProgramsDirectory", "GetAllUsersStartmenuDirectory",
      "GetAllUsersStartupDirectory", "GetAppdataDirectory",          "GetCacheDirectory",
      "GetChannelFolderName",        "GetCommonFilesDirectory",      "GetCookiesDirectory",
      "GetDesktopDirectory",         "GetFavoritesDirectory",        "GetFontsDirectory",
      "GetHistoryDirectory",         "GetLinkfolderName",            "GetMediaPath",
      "GetNethoodDirectory",         "GetPersonalDirectory",         "GetPFAccessoriesName",
      "GetPrinthoodDirectory",       "GetProgramfilesDirectory",     "GetProgramsDirectory",
      "GetRecentDirectory",          "GetSendtoDirectory",           "GetSMAccessoriesName",
      "GetStartmenuDirectory",       "GetStartupDirectory",          "GetTemplatesDirectory",
      "GetWallpaperDirectory",       "GetDevicePath",                "GetSystemDirectory",
      "GetWindowsDirectory",         "GetTempDirectory",             "GetComputerName",
      "GetUserName",                 "GetConsoleTitle"};
  for (const char* name : kFolders) unit.AddFunction(name, {}, "String", nullptr);
  unit.AddFunction("SetComputerName", {Val("Name", "String")}, "Boolean", nullptr);
  unit.AddFunction("SetConsoleTitle", {Val("Title", "String")}, "Boolean", nullptr);
  unit.AddFunction("GetEnvironmentVariable", {Val("Name", "String")}, "String", nullptr);
  unit.AddFunction("GetCPUSpeed", {}, "Float", nullptr);
  unit.AddFunction("GetVersion", {}, "Integer", nullptr);
  unit.AddFunction("GetWindowsVersion", {}, "Integer", nullptr);
  for (const char* name : {"IsWin9x", "IsWinNT", "IsWinNT4", "IsWin2000"}) unit.AddFunction(name, {}, "Boolean", nullptr);

  std::vector<const char*> pending(std::begin(kFolders), std::end(kFolders));
  for (const char* name : {"SetComputerName", "SetConsoleTitle", "GetEnvironmentVariable", "GetCPUSpeed", "GetVersion",
                           "GetWindowsVersion", "IsWin9x", "IsWinNT", "IsWinNT4", "IsWin2000"})
    pending.push_back(name);
  BindPendingRoutines(unit, pending);
}

}  // namespace kv

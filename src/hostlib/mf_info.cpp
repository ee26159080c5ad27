// Unit MFInfo: special folders, system directories, names, the environment and the version.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "hostlib/host_units.h"
#include "hostlib/pending_routines.h"

namespace kv {

namespace {

// The version code of Windows 2000 and later (NT family): what games checking the version expect
// of a current system.
constexpr int32_t kWindowsVersion = 0x2030;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The user the process runs as; empty when it has no name.
std::string UserName() {
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  return "";
}

// The host name when it fits the 15 characters Windows allows a computer name; else empty.
std::string ComputerName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  std::string s(name);
  return s.size() <= 15 ? s : "";
}

void DeclareVersionTests(TScrUnit& unit) {
  const std::pair<const char*, int32_t> tests[] = {
      {"IsWin9x", 0x1000}, {"IsWinNT", 0x2000}, {"IsWinNT4", 0x2010}, {"IsWin2000", 0x2030}};
  for (auto [name, bits] : tests)
    unit.AddFunction(name, {}, "Boolean",
                     [bits = bits](TProgramInfo& info) { info.WriteResult((kWindowsVersion & bits) == bits); });
}

}  // namespace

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
      "GetWindowsDirectory"};
  for (const char* name : kFolders) unit.AddFunction(name, {}, "String", nullptr);
  unit.AddFunction("GetTempDirectory", {}, "String", [](TProgramInfo& info) {
    std::string temp = Environment("TEMP");
    info.WriteResult(temp.empty() ? Environment("TMP") : temp);
  });
  unit.AddFunction("GetComputerName", {}, "String", [](TProgramInfo& info) { info.WriteResult(ComputerName()); });
  unit.AddFunction("GetUserName", {}, "String", [](TProgramInfo& info) { info.WriteResult(UserName()); });
  // The game has no console: no title to read or set.
  unit.AddFunction("GetConsoleTitle", {}, "String", [](TProgramInfo& info) { info.WriteResult(std::string()); });
  unit.AddFunction("SetComputerName", {Str("Name")}, "Boolean", nullptr);
  unit.AddFunction("SetConsoleTitle", {Str("Title")}, "Boolean", [](TProgramInfo& info) { info.WriteResult(false); });
  unit.AddFunction("GetEnvironmentVariable", {Str("Name")}, "String", [](TProgramInfo& info) {
    info.WriteResult(Environment(info.ReadVarValue("Name").AsString().c_str()));
  });
  unit.AddFunction("GetCPUSpeed", {}, "Float", nullptr);
  unit.AddFunction("GetVersion", {}, "Integer", nullptr);
  unit.AddFunction("GetWindowsVersion", {}, "Integer", [](TProgramInfo& info) { info.WriteResult(kWindowsVersion); });
  DeclareVersionTests(unit);

  std::vector<const char*> pending(std::begin(kFolders), std::end(kFolders));
  for (const char* name : {"SetComputerName", "GetCPUSpeed", "GetVersion"}) pending.push_back(name);
  BindPendingRoutines(unit, pending);
}

}  // namespace kv

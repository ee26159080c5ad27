// Unit MFInfo: special folders, system directories, names, the environment and the version.
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "hostlib/host_units.h"
#include "hostlib/notice_once.h"
#include "platform/registry_store.h"
#include "platform/test_hooks.h"
#include "platform/text_utils.h"
#include "scriptlib/builtins.h"

namespace kv {

namespace {

// The version code of Windows 2000 and later (NT family): what games checking the version expect
// of a current system.
constexpr int32_t kWindowsVersion = 0x2030;

std::string Environment(const char* name) {
  if (IsTestHookVariable(name)) return "";  // the runtime's own, not the game's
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

// The registry keys of the special folders.
constexpr const char* kShellFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kCurrentVersion = "\\Software\\Microsoft\\Windows\\CurrentVersion";

struct TSpecialFolder {
  const char* Function;
  uint32_t Root;
  const char* Key;
  const char* Value;
};

constexpr TSpecialFolder kSpecialFolders[] = {
    {"GetAllUsersDesktopDirectory", HKEY_LOCAL_MACHINE, kShellFolders, "Common Desktop"},
    {"GetAllUsersProgramsDirectory", HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs"},
    {"GetAllUsersStartmenuDirectory", HKEY_LOCAL_MACHINE, kShellFolders, "Common Start Menu"},
    {"GetAllUsersStartupDirectory", HKEY_LOCAL_MACHINE, kShellFolders, "Common Startup"},
    {"GetAppdataDirectory", HKEY_CURRENT_USER, kShellFolders, "AppData"},
    {"GetCacheDirectory", HKEY_CURRENT_USER, kShellFolders, "Cache"},
    {"GetChannelFolderName", HKEY_LOCAL_MACHINE, kCurrentVersion, "ChannelFolderName"},
    {"GetCommonFilesDirectory", HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir"},
    {"GetCookiesDirectory", HKEY_CURRENT_USER, kShellFolders, "Cookies"},
    {"GetDesktopDirectory", HKEY_CURRENT_USER, kShellFolders, "Desktop"},
    {"GetFavoritesDirectory", HKEY_CURRENT_USER, kShellFolders, "Favorites"},
    {"GetFontsDirectory", HKEY_CURRENT_USER, kShellFolders, "Fonts"},
    {"GetHistoryDirectory", HKEY_CURRENT_USER, kShellFolders, "History"},
    {"GetLinkfolderName", HKEY_LOCAL_MACHINE, kCurrentVersion, "LinkFolderName"},
    {"GetMediaPath", HKEY_LOCAL_MACHINE, kCurrentVersion, "MediaPath"},
    {"GetNethoodDirectory", HKEY_CURRENT_USER, kShellFolders, "NetHood"},
    {"GetPersonalDirectory", HKEY_CURRENT_USER, kShellFolders, "Personal"},
    {"GetPFAccessoriesName", HKEY_LOCAL_MACHINE, kCurrentVersion, "PF_AccessoriesName"},
    {"GetPrinthoodDirectory", HKEY_CURRENT_USER, kShellFolders, "PrintHood"},
    {"GetProgramfilesDirectory", HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir"},
    {"GetProgramsDirectory", HKEY_CURRENT_USER, kShellFolders, "Programs"},
    {"GetRecentDirectory", HKEY_CURRENT_USER, kShellFolders, "Recent"},
    {"GetSendtoDirectory", HKEY_CURRENT_USER, kShellFolders, "SendTo"},
    {"GetSMAccessoriesName", HKEY_LOCAL_MACHINE, kCurrentVersion, "SM_AccessoriesName"},
    {"GetStartmenuDirectory", HKEY_CURRENT_USER, kShellFolders, "Start Menu"},
    {"GetStartupDirectory", HKEY_CURRENT_USER, kShellFolders, "Startup"},
    {"GetTemplatesDirectory", HKEY_CURRENT_USER, kShellFolders, "Templates"},
    {"GetWallpaperDirectory", HKEY_LOCAL_MACHINE, kCurrentVersion, "WallPaperDir"},
};

// A text value of the registry store: "" when key or value is missing or the hive cannot be read
// (named on stderr once); a value of another type ends the script run, as the registry reader
// has always raised for it.
std::string RegistryText(uint32_t root, const char* key, const char* name) {
  std::optional<TRegistryValue> value;
  try {
    value = registry::ReadValue(root, key, name);
  } catch (const ERegistryHiveError& e) {
    NoticeOnce(e.Message());
  }
  if (!value) return "";
  if (value->Type != REG_SZ && value->Type != REG_EXPAND_SZ)
    throw Exception(Format("Invalid data type for '%s'", name));
  return value->Data.substr(0, value->Data.find('\0'));
}

// The processor's clock rate in MHz: time-stamp counts over half a second. The counter runs at a
// constant rate on current processors, so no raised priority is needed for the measurement.
double CPUSpeed() {
#if defined(__x86_64__) || defined(__i386__)
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  uint64_t start = __rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return static_cast<double>(__rdtsc() - start) / 500000.0;
#else
  return 0.0;
#endif
}

// GetVersion of the current Windows versions as old programs see them: 6.2, build 9200.
constexpr uint32_t kRawVersion = (9200u << 16) | (2u << 8) | 6u;

}  // namespace

void DeclareMFInfo(TScrUnit& unit) {
  for (const TSpecialFolder& folder : kSpecialFolders)
    unit.AddFunction(folder.Function, {}, "String", [&folder](TProgramInfo& info) {
      info.WriteResult(RegistryText(folder.Root, folder.Key, folder.Value));
    });
  // There is no Windows folder here: the calls fail, so the folders are empty, and the device
  // path is the registry value's tail alone.
  unit.AddFunction("GetDevicePath", {}, "String", [](TProgramInfo& info) {
    std::string value = RegistryText(HKEY_LOCAL_MACHINE, kCurrentVersion, "DevicePath");
    info.WriteResult(value.size() > 12 ? value.substr(12, 255) : std::string());
  });
  unit.AddFunction("GetSystemDirectory", {}, "String", [](TProgramInfo& info) { info.WriteResult(std::string()); });
  unit.AddFunction("GetWindowsDirectory", {}, "String", [](TProgramInfo& info) { info.WriteResult(std::string()); });
  unit.AddFunction("GetTempDirectory", {}, "String", [](TProgramInfo& info) {
    std::string temp = Environment("TEMP");
    info.WriteResult(temp.empty() ? Environment("TMP") : temp);
  });
  unit.AddFunction("GetComputerName", {}, "String", [](TProgramInfo& info) { info.WriteResult(ComputerName()); });
  unit.AddFunction("GetUserName", {}, "String", [](TProgramInfo& info) { info.WriteResult(UserName()); });
  // The game has no console: no title to read or set.
  unit.AddFunction("GetConsoleTitle", {}, "String", [](TProgramInfo& info) { info.WriteResult(std::string()); });
  // The host name is the system's to set, not a game's: the call fails.
  unit.AddFunction("SetComputerName", {Str("Name")}, "Boolean", [](TProgramInfo& info) { info.WriteResult(false); });
  unit.AddFunction("SetConsoleTitle", {Str("Title")}, "Boolean", [](TProgramInfo& info) { info.WriteResult(false); });
  unit.AddFunction("GetEnvironmentVariable", {Str("Name")}, "String", [](TProgramInfo& info) {
    info.WriteResult(Environment(lib::Str(info, "Name").c_str()));
  });
  unit.AddFunction("GetCPUSpeed", {}, "Float", [](TProgramInfo& info) { info.WriteResult(CPUSpeed()); });
  unit.AddFunction("GetVersion", {}, "Integer", [](TProgramInfo& info) { WriteUnsigned(info, "Result", kRawVersion); });
  unit.AddFunction("GetWindowsVersion", {}, "Integer", [](TProgramInfo& info) { info.WriteResult(kWindowsVersion); });
  DeclareVersionTests(unit);
}

}  // namespace kv

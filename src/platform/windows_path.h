// File names as Windows programs and game scripts write them ("C:\Games\save.txt", "..\x.txt"),
// and the native names they stand for. C: is the file-system root; further mounted file systems
// get D:, E: ... in mount-table order. "\" and "/" both separate; names are Windows-1252 on the
// Windows side and UTF-8 on disk. This is not the content-path resolver: these names may reach any
// file the user can.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The mount points that carry drive letters: "/" for C:, then D:, E: ... (directories mounted from
// block devices, in the order of /proc/self/mounts; read once).
const std::vector<std::string>& DriveMountPoints();

// Where a Windows-style name starts: the native folder of its drive ("/" for C: and for a name that
// starts with "\"), or an empty Root for a relative name; Rest is the remainder as written, without
// its leading separators. Nothing for a drive without a mount or a network name.
struct TWindowsPathStart {
  std::string Root;
  std::string_view Rest;
};
std::optional<TWindowsPathStart> SplitWindowsPath(std::string_view windowsPath);

// The mounted file systems of DriveMountPoints(), in the same order: where each is mounted, what
// from (the device, unescaped) and its file-system type (both empty when the table does not list
// the root).
struct TDriveMount {
  std::string MountPoint, Device, FileSystemType;
};
const std::vector<TDriveMount>& DriveMounts();

// The native name of a Windows-style name; nothing for a drive without a mount or a network name
// (\\server\share). A relative name stays relative to the current directory.
std::optional<std::string> WindowsToNativePath(std::string_view windowsPath);
// The Windows-style name of a native one; relative names keep their form with "\" separators.
std::string NativeToWindowsPath(std::string_view nativePath);

}  // namespace kv

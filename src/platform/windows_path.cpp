/*
 * Translates paths between drive letters and the native tree. The mount table is read once, on
 * first use, into a list whose index stands for the letter: 0 is C:, the root, and mounted devices
 * follow as D:, E: and so on in table order. DriveMountPoints keeps the same order, and both
 * directions of translation index it. Mounts made after that first use get no letter while the
 * process runs.
 */
#include "platform/windows_path.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/text_encoding.h"

namespace kv {

namespace {
// Mount-table fields escape blanks and backslashes as octal ("\040").
std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // "\040" is octal 40, which is 32, a blank. The following digit tells an escape from a plain
    // backslash.
    if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
      out += char(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<TDriveMount> ReadDriveMounts() {
  // Entry 0 is set up for the root before the table is read, so C: exists even when the table
  // cannot be opened.
  std::vector<TDriveMount> mounts(1);
  mounts[0].MountPoint.assign(1, '/');
  std::ifstream table("/proc/self/mounts");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string source, point, type;
    fields >> source >> point >> type;
    point = UnescapeMountField(point);
    if (point == "/") {
      mounts[0].Device = UnescapeMountField(source);  // the last mount on the root is in force
      mounts[0].FileSystemType = type;
      continue;
    }
    // Leaves out sources without a device path, such as proc or tmpfs, and mounts on single files.
    if (source.rfind("/dev/", 0) != 0 || !IsDirectory(point)) continue;
    bool known = false;
    // A second mount on the same folder would otherwise take another letter and shift those after
    // it.
    for (const TDriveMount& m : mounts) known = known || m.MountPoint == point;
    if (!known) mounts.push_back({point, UnescapeMountField(source), type});
  }
  return mounts;
}

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}
}  // namespace

const std::vector<TDriveMount>& DriveMounts() {
  static const std::vector<TDriveMount> mounts = ReadDriveMounts();
  return mounts;
}

const std::vector<std::string>& DriveMountPoints() {
  static const std::vector<std::string> points = [] {
    std::vector<std::string> out;
    for (const TDriveMount& m : DriveMounts()) out.push_back(m.MountPoint);
    return out;
  }();
  return points;
}

std::optional<TWindowsPathStart> SplitWindowsPath(std::string_view windowsPath) {
  auto separator = [&](size_t i) { return i < windowsPath.size() && IsPathSeparator(windowsPath[i]); };
  if (separator(0) && separator(1)) return std::nullopt;  // a network name
  TWindowsPathStart start;
  if (HasDrive(windowsPath)) {
    // For A: and B: the difference is negative and becomes a huge size_t, so the range test below
    // refuses them like a letter without a mount.
    size_t drive = size_t(std::toupper(static_cast<unsigned char>(windowsPath[0])) - 'C');
    const std::vector<std::string>& points = DriveMountPoints();
    if (drive >= points.size()) return std::nullopt;
    start.Root = points[drive];
    // There is no current folder per drive: "D:a" and "D:\a" give the same Root and Rest.
    windowsPath.remove_prefix(2);
  } else if (separator(0)) {
    start.Root = "/";
  }
  while (separator(0)) windowsPath.remove_prefix(1);
  start.Rest = windowsPath;
  return start;
}

std::optional<std::string> WindowsToNativePath(std::string_view windowsPath) {
  std::optional<TWindowsPathStart> start = SplitWindowsPath(windowsPath);
  if (!start) return std::nullopt;
  std::string path = Cp1252ToUtf8(start->Rest);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (start->Root.empty()) return path;
  // The root already ends in a slash, so C:\a becomes "/a", while a mount point such as "/mnt/x"
  // needs one added.
  return start->Root + (start->Root.back() == '/' ? "" : "/") + path;
}

std::string NativeToWindowsPath(std::string_view nativePath) {
  std::string path(nativePath);
  std::string windows;
  if (!path.empty() && path[0] == '/') {
    // The drive whose mount point is the longest prefix of the path.
    const std::vector<std::string>& points = DriveMountPoints();
    size_t best = 0;
    for (size_t i = 1; i < points.size(); ++i) {
      const std::string& p = points[i];
      // The prefix has to end at a folder boundary: "/mnt/cd" does not hold "/mnt/cdrom/a".
      bool under = path.rfind(p, 0) == 0 && (path.size() == p.size() || path[p.size()] == '/');
      if (under && p.size() > points[best].size()) best = i;
    }
    windows = std::string(1, char('C' + best)) + ":";
    // With D: at "/mnt/x", "/mnt/x/a" keeps "/a" and becomes "D:\a"; the mount point itself keeps
    // nothing and becomes "D:\" through the next line.
    path = best == 0 ? path : path.substr(points[best].size());
    if (path.empty()) path = "/";
  }
  // A relative path arrives here without a drive and only has its separators and encoding changed.
  windows += path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return Utf8ToCp1252(windows);
}

}  // namespace kv

// Drives over the mount table, /dev/disk, statvfs and the CD-ROM ioctls.
#include "platform/volumes.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kv {

namespace fs = std::filesystem;

namespace {

// The entry of `folder` (/dev/disk/by-label or by-uuid) that names `device`, unescaped
// ("\x20" stands for a blank); "" for none.
std::string DiskEntryOf(const char* folder, const std::string& device) {
  std::error_code ec;
  if (device.empty()) return "";
  // Both sides are resolved to the real device node, so a device mounted under an alias still
  // matches the link that udev made.
  fs::path target = fs::canonical(device, ec);
  if (ec) return "";
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so that a dangling link skips one entry and does not end the loop
    // through ec.
    std::error_code linkError;
    if (fs::canonical(it->path(), linkError) != target || linkError) continue;
    std::string name = it->path().filename().string(), out;
    for (size_t i = 0; i < name.size(); ++i) {
      if (name.compare(i, 2, "\\x") == 0 && i + 3 < name.size()) {
        out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
        // Three here and one from the loop step over the four characters of the escape.
        i += 3;
      } else {
        out += name[i];
      }
    }
    return out;
  }
  return "";
}

bool Removable(const std::string& device) {
  std::error_code ec;
  fs::path real = fs::canonical(device, ec);
  if (ec) return false;
  // /sys/class/block/<name> is the disk or a partition of it; the flag is the disk's.
  fs::path block = fs::canonical(fs::path("/sys/class/block") / real.filename(), ec);
  // A partition such as sdb1 has no removable file of its own, so the second round reads the one
  // of its parent folder, sdb.
  for (int up = 0; !ec && up < 2; ++up, block = block.parent_path()) {
    std::ifstream flag(block / "removable");
    int value = 0;
    if (flag >> value) return value == 1;
  }
  return false;
}

}  // namespace

// Number 3 (C:) is entry 0 of DriveMounts, 4 (D:) is entry 1; 1 and 2 have no mount.
std::optional<TDriveMount> DriveMountOf(int drive) {
  const std::vector<TDriveMount>& mounts = DriveMounts();
  if (drive == 0) {
    std::error_code ec;
    std::string windows = NativeToWindowsPath(fs::current_path(ec).string());
    if (ec || windows.size() < 2 || windows[1] != ':') return std::nullopt;
    // Turns the letter into the caller's numbering: 'D' - 'A' + 1 = 4.
    drive = std::toupper(static_cast<unsigned char>(windows[0])) - 'A' + 1;
  }
  // The lower bound is tested first, because a negative difference cast to size_t would become a
  // huge index.
  if (drive < 3 || static_cast<size_t>(drive - 3) >= mounts.size()) return std::nullopt;
  return mounts[drive - 3];
}

// The file-system type decides first; the device's removable flag only separates the two types
// left over. A mounted ISO image thus counts as a CD-ROM too.
uint32_t DriveType(int drive) {
  std::optional<TDriveMount> mount = DriveMountOf(drive);
  if (!mount) return DRIVE_NO_ROOT_DIR;
  const std::string& type = mount->FileSystemType;
  if (type == "iso9660" || type == "udf") return DRIVE_CDROM;
  if (type == "tmpfs" || type == "ramfs") return DRIVE_RAMDISK;
  if (type.starts_with("nfs") || type == "cifs" || type == "smb3" || type.starts_with("fuse.sshfs")) return DRIVE_REMOTE;
  return Removable(mount->Device) ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

bool DriveReady(int drive) {
  std::optional<TDriveMount> mount = DriveMountOf(drive);
  struct statvfs info {};
  return mount && statvfs(mount->MountPoint.c_str(), &info) == 0;
}

std::string VolumeLabel(int drive) {
  std::optional<TDriveMount> mount = DriveMountOf(drive);
  return mount ? DiskEntryOf("/dev/disk/by-label", mount->Device) : "";
}

std::optional<uint32_t> VolumeSerial(int drive) {
  std::optional<TDriveMount> mount = DriveMountOf(drive);
  if (!mount) return std::nullopt;
  std::string uuid = DiskEntryOf("/dev/disk/by-uuid", mount->Device);
  // The shape is checked before stoul, which throws on text without a number. "1A2B-3C4D" becomes
  // 0x1A2B3C4D; longer ids go on to the fallback.
  if (uuid.size() == 9 && uuid[4] == '-' && uuid.find_first_not_of("0123456789abcdefABCDEF-") == std::string::npos)
    return static_cast<uint32_t>(std::stoul(uuid.substr(0, 4) + uuid.substr(5), nullptr, 16));
  struct statvfs info {};
  if (statvfs(mount->MountPoint.c_str(), &info) != 0) return std::nullopt;
  // Only the low 32 bits of the id are kept, the width of a Windows serial number.
  return static_cast<uint32_t>(info.f_fsid);
}

bool SetCdTray(int drive, bool open) {
  std::optional<TDriveMount> mount = DriveMountOf(drive);
  if (!mount || DriveType(drive) != DRIVE_CDROM) return false;
  // O_NONBLOCK lets the drive open with no disc in it or with its tray out, which closing the tray
  // needs.
  int fd = ::open(mount->Device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool done = ioctl(fd, open ? CDROMEJECT : CDROMCLOSETRAY, 0) == 0;
  close(fd);
  return done;
}

}  // namespace kv

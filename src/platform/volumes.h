// Drives as Windows programs number them (1 A:, 2 B:, 3 C: ...; 0 the drive of the current
// folder) over the mounts that carry drive letters (windows_path.h): their type, readiness,
// label, serial number and CD tray.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/windows_path.h"

namespace kv {

// Drive types as GetDriveType reports them.
inline constexpr uint32_t DRIVE_UNKNOWN = 0, DRIVE_NO_ROOT_DIR = 1, DRIVE_REMOVABLE = 2, DRIVE_FIXED = 3,
                          DRIVE_REMOTE = 4, DRIVE_CDROM = 5, DRIVE_RAMDISK = 6;

// The mount of a drive number; nothing for a letter without one.
std::optional<TDriveMount> DriveMountOf(int drive);
// From the file-system type and the device's removable flag; DRIVE_NO_ROOT_DIR without a mount.
uint32_t DriveType(int drive);
// True when the drive's size can be read.
bool DriveReady(int drive);
// The label of the drive's device (/dev/disk/by-label); "" when it has none.
std::string VolumeLabel(int drive);
// The volume serial number: a FAT/NTFS-style UUID (1A2B-3C4D) of the device when it has one,
// else the file system's id; nothing without a mount.
std::optional<uint32_t> VolumeSerial(int drive);
// Opens or closes the tray of a CD drive; false for other drives or when the drive refuses.
bool SetCdTray(int drive, bool open);

}  // namespace kv

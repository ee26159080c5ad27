// Script paths: drive letters by the mount table, each part matched without regard to case,
// names no drive holds refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "hostlib/script_paths.h"
#include "platform/content_path.h"
#include "platform/windows_path.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

TEST(HostPath, DrivesCaseAndRefusedNames) {
  fs::path root = fs::temp_directory_path() / ("kv_paths_" + std::to_string(getpid()));
  fs::create_directories(root / "Data");
  std::ofstream(root / "Data" / "Save.TXT") << "x";
  std::string windows = NativeToWindowsPath(root.string());  // C:\tmp\kv_paths_N (or its mount's drive)
  EXPECT_EQ(HostPath(windows + "\\DATA\\save.txt"), (root / "Data" / "Save.TXT").string());
  EXPECT_EQ(HostPath(windows + "/data/New.txt"), (root / "Data" / "New.txt").string());
  EXPECT_EQ(HostPath(root.string() + "/data/save.txt"), (root / "Data" / "Save.TXT").string());
  EXPECT_EQ(HostPath("C:\\"), "/");
  const std::vector<std::string>& points = DriveMountPoints();
  if (points.size() > 1) {
    EXPECT_EQ(HostPath("d:\\"), points[1]);
  }
  for (const char* refused : {"\\\\server\\share\\x.txt", "A:\\x.txt"})
    EXPECT_THROW(HostPath(refused), EInvalidContentPath) << refused;
  fs::remove_all(root);
}

}  // namespace
}  // namespace kv

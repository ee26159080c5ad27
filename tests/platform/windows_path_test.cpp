// Windows-style names and native ones: C: is the root, other drives are mounts, separators and
// code pages translate, and names no drive carries translate to nothing.
#include <gtest/gtest.h>

#include "platform/windows_path.h"

namespace kv {
namespace {

TEST(WindowsPath, DrivesSeparatorsAndCodePage) {
  struct Case { const char* windows; std::optional<std::string> native; };
  for (auto [windows, native] : {Case{"C:\\Games\\save.txt", "/Games/save.txt"}, {"c:/Games", "/Games"}, {"C:", "/"},
                                 {"C:\\", "/"}, {"C:rel", "/rel"}, {"..\\x.txt", "../x.txt"}, {"\\abs", "/abs"},
                                 {"Pre\xe7o.txt", "Pre\xc3\xa7o.txt"}, {"\\\\server\\share\\f", std::nullopt},
                                 {"A:\\f", std::nullopt}, {"", ""}}) {
    EXPECT_EQ(WindowsToNativePath(windows), native) << windows;
  }
  EXPECT_EQ(NativeToWindowsPath("/"), "C:\\");
  EXPECT_EQ(NativeToWindowsPath("rel/x"), "rel\\x");
  EXPECT_EQ(NativeToWindowsPath("/Pre\xc3\xa7o"), "C:\\Pre\xe7o");
  // Every further mount has its drive, and names under it go there and back.
  const std::vector<std::string>& points = DriveMountPoints();
  ASSERT_EQ(points.front(), "/");
  for (size_t i = 1; i < points.size() && i < 24; ++i) {
    std::string drive = std::string(1, char('C' + i)) + ":";
    EXPECT_EQ(NativeToWindowsPath(points[i] + "/f"), drive + "\\f");
    EXPECT_EQ(WindowsToNativePath(drive + "\\f"), points[i] + "/f");
  }
}

}  // namespace
}  // namespace kv

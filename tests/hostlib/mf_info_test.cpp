// MFInfo and MFConnection answers that Linux can give: the environment, the user, the version
// family a game checks for, and the local address.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host_fixture.h"

namespace kv {
namespace {

TEST(MFInfo, EnvironmentUserAndVersion) {
  setenv("KV_HOST_TEST", "value", 1);
  setenv("KV_HOST_EMPTY", "", 1);
  std::string temp = std::getenv("TEMP") ? std::getenv("TEMP") : "";
  std::string tmp = std::getenv("TMP") ? std::getenv("TMP") : "";
  unsetenv("TEMP");
  setenv("TMP", "/tmp/from-tmp", 1);
  std::string out = testing::RunWithHostUnits(R"(
    PrintLn(MFInfo.GetEnvironmentVariable('KV_HOST_TEST') + '|' + MFInfo.GetEnvironmentVariable('KV_HOST_EMPTY') + '|' +
            MFInfo.GetEnvironmentVariable('KV_HOST_UNSET') + '|' + MFInfo.GetTempDirectory);
    PrintLn(IntToStr(MFInfo.GetWindowsVersion));
    Print(MFInfo.IsWin9x); Print(MFInfo.IsWinNT); Print(MFInfo.IsWinNT4); PrintLn(MFInfo.IsWin2000);
    Print(MFInfo.GetUserName <> ''); Print(Length(MFInfo.GetComputerName) <= 15); PrintLn(MFInfo.SetConsoleTitle('x'));)");
  if (!temp.empty()) setenv("TEMP", temp.c_str(), 1);
  if (tmp.empty()) unsetenv("TMP"); else setenv("TMP", tmp.c_str(), 1);  // the temp folder of later tests
  EXPECT_EQ(out, "value|||/tmp/from-tmp\r\n8240\r\nFalseTrueTrueTrue\r\nTrueTrueFalse\r\n");
}

TEST(MFConnection, IPAddressIsDottedOrEmpty) {
  std::string out = testing::RunWithHostUnits("Print(MFConnection.IPAddress);");
  if (out.empty()) GTEST_SKIP() << "the host name has no IPv4 address here";
  int dots = 0;
  for (char c : out) {
    dots += c == '.';
    EXPECT_TRUE(c == '.' || (c >= '0' && c <= '9')) << out;
  }
  EXPECT_EQ(dots, 3) << out;
}

}  // namespace
}  // namespace kv

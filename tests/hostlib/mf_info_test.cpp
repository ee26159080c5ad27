// MFInfo and MFConnection answers that Linux can give: the environment, the user, the version
// family a game checks for, and the local address.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host_fixture.h"
#include "hostlib/network_state.h"
#include "platform/dialogs.h"

namespace kv {
namespace {

TEST(MFInfo, EnvironmentUserAndVersion) {
  setenv("KV_HOST_TEST", "value", 1);
  setenv("KV_HOST_EMPTY", "", 1);
  // The values are copied into strings, because a pointer from getenv may no longer hold after the
  // setenv and unsetenv calls below.
  std::string temp = std::getenv("TEMP") ? std::getenv("TEMP") : "";
  std::string tmp = std::getenv("TMP") ? std::getenv("TMP") : "";
  // TEMP is taken away so that the answer has to come from TMP.
  unsetenv("TEMP");
  setenv("TMP", "/tmp/from-tmp", 1);
  std::string out = testing::RunWithHostUnits(R"(
    PrintLn(MFInfo.GetEnvironmentVariable('KV_HOST_TEST') + '|' + MFInfo.GetEnvironmentVariable('KV_HOST_EMPTY') + '|' +
            MFInfo.GetEnvironmentVariable('KV_HOST_UNSET') + '|' + MFInfo.GetTempDirectory);
    PrintLn(IntToStr(MFInfo.GetWindowsVersion));
    Print(MFInfo.IsWin9x); Print(MFInfo.IsWinNT); Print(MFInfo.IsWinNT4); PrintLn(MFInfo.IsWin2000);
    Print(MFInfo.GetUserName <> ''); Print(Length(MFInfo.GetComputerName) <= 15); PrintLn(MFInfo.SetConsoleTitle('x'));)");
  // Both variables are put back before the check. TEMP is already unset, so it needs work only if
  // it had a value.
  if (!temp.empty()) setenv("TEMP", temp.c_str(), 1);
  if (tmp.empty()) unsetenv("TMP"); else setenv("TMP", tmp.c_str(), 1);  // the temp folder of later tests
  // The empty and the unset variable both read as an empty string, which leaves three bars in a
  // row. Setting the console title is refused with False.
  EXPECT_EQ(out, "value|||/tmp/from-tmp\r\n8240\r\nFalseTrueTrueTrue\r\nTrueTrueFalse\r\n");
}

// The prefix alone does not hide a variable: KV_HOST_TEST is readable in the test above.
TEST(MFInfo, TheRuntimesTestHookVariablesAreHiddenFromGames) {
  setenv("KV_FRAMES", "100", 1);
  setenv("KV_PRINTLOG", "/tmp/print.log", 1);
  std::string out = testing::RunWithHostUnits(R"(
    PrintLn(MFInfo.GetEnvironmentVariable('KV_FRAMES') + '|' + MFInfo.GetEnvironmentVariable('kv_printlog'));)");
  // The variables are removed before the check so that they cannot influence later tests in this
  // process.
  unsetenv("KV_FRAMES");
  unsetenv("KV_PRINTLOG");
  EXPECT_EQ(out, "|\r\n");
}

TEST(MFInfo, VersionAndProcessorSpeed) {
  // GetVersion packs three numbers into one: the lowest byte is the major version, the next the
  // minor, and the upper 16 bits the build. 6 + 2 * 256 + 9200 * 65536 is taken apart into "6.2
  // 9200". The processor speed differs between machines, so only a plausible range is checked.
  std::string out = testing::RunWithHostUnits(R"(
    var v: Integer;
    var mhz: Float;
    v := MFInfo.GetVersion;
    PrintLn(IntToStr(v mod 256) + '.' + IntToStr((v div 256) mod 256) + ' ' + IntToStr(v div 65536));
    mhz := MFInfo.GetCPUSpeed;
    PrintLn((mhz > 100) and (mhz < 20000));
    Print(MFInfo.SetComputerName('x')); Print(MFInfo.GetWindowsDirectory); Print(MFInfo.GetSystemDirectory);)");
  // Nothing follows the last False because both folder calls give an empty string.
  EXPECT_EQ(out, "6.2 9200\r\nTrue\r\nFalse");
}

// The texts have the form of the kernel's IPv4 and IPv6 route tables, so each case can be judged
// without regard to the machine's own network.
TEST(MFConnection, ConnectedMeansADefaultRouteBesideTheLoopback) {
  const std::string v4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
  // A default route has an all-zero destination and mask. In the flags 0003 the lowest bit says
  // the route is up and the next that it uses a gateway.
  const std::string v4Default = v4Header + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\n";
  const std::string v4Local = v4Header + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n";
  // The same route with flags 0002: the lowest bit is missing, so the route is down and must not
  // count.
  const std::string v4Down = v4Header + "eth0\t00000000\t0100A8C0\t0002\t0\t0\t0\t00000000\n";
  const std::string zeros(32, '0');
  const std::string v6Default = zeros + " 00 " + zeros + " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n";
  // The destination is all zeros here too, but the route lies on the loopback and its flags lack
  // the "up" bit.
  const std::string v6Unreachable = zeros + " 00 " + zeros + " 00 " + zeros + " ffffffff 00000001 00000000 00200200 lo\n";
  // Either table is enough for a yes. A line that cannot be read and empty tables mean not
  // connected, without an error.
  const std::pair<std::pair<std::string, std::string>, bool> cases[] = {
      {{v4Default, ""}, true},  {{v4Local, ""}, false},       {{v4Down, ""}, false},
      {{"", v6Default}, true},  {{"", v6Unreachable}, false}, {{v4Header + "eth0 zz yy qq\n", ""}, false},
      {{"", ""}, false},
  };
  for (const auto& [tables, connected] : cases)
    EXPECT_EQ(HasDefaultRoute(tables.first, tables.second), connected) << tables.first << tables.second;
  // Comparing the answer with itself prints True whether or not the machine is online; the point
  // is that the calls run without a message.
  EXPECT_EQ(testing::RunWithHostUnits("Print(MFConnection.Connected = MFConnection.Connected); MFBasic.Beep;"), "True");
}

TEST(MFDialog, SelectStringDialogAnswersWithoutAPerson) {
  std::string log = ::testing::TempDir() + "/kv_select_boxes.log";
  // The log is compared as a whole at the end, so lines of an earlier run must not be in it.
  std::remove(log.c_str());
  TDialogScript before = DialogScript();
  // Four answers are prepared but only three boxes appear: the nil list and the empty list give -1
  // without one, and the last "ok" is never used.
  SetDialogScript({false, log, {"ok", "ok", "cancel", "ok"}});
  std::string out = testing::RunWithHostUnits(R"(
    var l: TStringList;
    l := TStringList.Create; l.Add('one'); l.Add('two'); l.Add('three');
    Print(IntToStr(MFDialog.SelectStringDialog('Pick', l, 1)) + ' ');
    Print(IntToStr(MFDialog.SelectStringDialog('Pick', l, 7)) + ' ');
    Print(IntToStr(MFDialog.SelectStringDialog('Pick', l, -3)) + ' ');
    Print(IntToStr(MFDialog.SelectStringDialog('Pick', nil, 0)) + ' ');
    l.Clear;
    Print(IntToStr(MFDialog.SelectStringDialog('Pick', l, 0)));)");
  SetDialogScript(before);
  EXPECT_EQ(out, "1 0 -1 -1 -1");
  std::ifstream in(log);
  // The third field is the entry selected at the start. Indexes 7 and -3 lie outside the list of
  // three, so both boxes begin at "one".
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "Pick|SelectStringDialog|two\nPick|SelectStringDialog|one\nPick|SelectStringDialog|one\n");
}

TEST(MFConnection, IPAddressIsDottedOrEmpty) {
  std::string out = testing::RunWithHostUnits("Print(MFConnection.IPAddress);");
  // Having no address is a valid answer that depends on the machine, so the test is skipped and
  // does not fail.
  if (out.empty()) GTEST_SKIP() << "the host name has no IPv4 address here";
  int dots = 0;
  // A script message would follow a "|" and so fail this check as well.
  for (char c : out) {
    dots += c == '.';
    EXPECT_TRUE(c == '.' || (c >= '0' && c <= '9')) << out;
  }
  EXPECT_EQ(dots, 3) << out;
}

}  // namespace
}  // namespace kv

// MFSystem on the X display: the process list and ending programs by window or name, key strokes
// typed into a window through XTest, and window messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>

#include "host_fixture.h"
#include "platform/foreign_windows.h"
#include "platform/processes.h"
#include "platform/synthetic_keyboard.h"
#include "platform/virtual_keys.h"
#include "test_windows.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Each search starts again from the beginning, so `by` must not contain `word` or the loop would
// not end.
std::string Replace(std::string text, const std::string& word, const std::string& by) {
  for (size_t at; (at = text.find(word)) != std::string::npos;) text.replace(at, word.size(), by);
  return text;
}

class MFSystemDisplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Skipping in SetUp keeps the body of the test from running.
    if (!windows_.Ok() || !xwin::Available()) GTEST_SKIP() << "no X display";
  }
  testing::TTestWindows windows_;
};

// Programs of a name of their own (a copy of sleep), each with a window the test keeps for it and
// closes when the program ends, as the display does for a program's own windows.
class MFSystemProcessTest : public MFSystemDisplayTest {
protected:
  void SetUp() override {
    MFSystemDisplayTest::SetUp();
    // The skip in the base class returns from that function alone, so without this check the
    // folder and the program copy would be made all the same.
    if (IsSkipped()) return;
    dir_ = fs::temp_directory_path() / ("kv_victims_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // The process id makes the name unique, so counting or ending programs by this name touches
    // only those the test started.
    name_ = "kvvictim" + std::to_string(getpid());
    fs::copy_file("/bin/sleep", dir_ / name_, fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    // The programs are ended before the joins, because each watcher waits until its program is
    // gone and could otherwise hold up the test for the rest of the 30 seconds.
    for (pid_t pid : pids_)
      if (process::Running(pid)) process::Terminate(pid);
    for (std::thread& t : watchers_) t.join();
    fs::remove_all(dir_);
  }
  // Starts one program and opens a window that carries its process id, which is how a window
  // handle leads to the program.
  std::pair<pid_t, xcb_window_t> Start() {
    pid_t pid = process::Spawn((dir_ / name_).string(), {"30"}, "");
    EXPECT_GT(pid, 0);
    xcb_window_t window = windows_.Open({"KvVictim", name_, 0, 0, 20, 20, 0, true, static_cast<uint32_t>(pid)});
    pids_.push_back(pid);
    watchers_.emplace_back([this, pid, window] {
      // Waiting also collects the ended child, which would otherwise remain in the process table
      // as a zombie. Only then is the window closed.
      waitpid(pid, nullptr, 0);
      windows_.Close(window);
    });
    return {pid, window};
  }
  fs::path dir_;
  std::string name_;
  std::vector<pid_t> pids_;
  std::vector<std::thread> watchers_;
};

TEST_F(MFSystemProcessTest, ListsAndEndsProgramsByWindowAndName) {
  auto [first, firstWindow] = Start();
  auto [second, secondWindow] = Start();
  // IsFileActive looks at the file name alone: the path C:\tools is not where the program lies,
  // yet the answer is True. An empty name matches nothing.
  std::string script = Replace(Replace(R"(
    var list: TStringList;
    list := MFSystem.GetProcessList;
    var i, n: Integer;
    for i := 0 to list.Count - 1 do if list.Strings[i] = UpperCase('NAME') then n := n + 1;
    PrintLn(IntToStr(n));
    Print(MFSystem.IsFileActive('C:\tools\NAME')); Print(MFSystem.IsFileActive('')); PrintLn(MFSystem.IsFileActive('nothing-like-it'));
    Print(MFSystem.KillProcess(WINDOW, 'other.exe', False)); Print(MFSystem.IsFileActive('NAME'));
    Print(MFSystem.KillProcess(0, 'NAME', True)); Print(MFSystem.IsFileActive('NAME'));
    PrintLn(MFSystem.KillProcess(0, 'NAME', True));)",
                                       "NAME", name_),
                               "WINDOW", std::to_string(firstWindow));
  // The 2 counts both programs. A window whose program has another name is refused and the program
  // lives on. Window 0 with the name ends both, and asking again when none is left still gives
  // True.
  EXPECT_EQ(testing::RunWithHostUnits(script), "2\r\nTrueFalseFalse\r\nFalseTrueTrueFalseTrue\r\n");
  EXPECT_FALSE(process::Running(first));
  EXPECT_FALSE(process::Running(second));
}

TEST_F(MFSystemProcessTest, KillingByWindowEndsOnlyThatProgram) {
  auto [first, firstWindow] = Start();
  auto [second, secondWindow] = Start();
  (void)secondWindow;
  // With an empty name the window alone decides, so the second program of the same name must keep
  // running.
  EXPECT_EQ(testing::RunWithHostUnits("Print(MFSystem.KillProcess(" + std::to_string(firstWindow) + ", '', False));"),
            "True");
  EXPECT_FALSE(process::Running(first));
  EXPECT_TRUE(process::Running(second));
}

TEST_F(MFSystemDisplayTest, TypesKeysIntoTheWindowItActivates) {
  TSyntheticKeyboard* keyboard = XTestKeyboard();
  if (!keyboard) GTEST_SKIP() << "no XTest";
  std::string title = "Typing target " + std::to_string(getpid());
  xcb_window_t target = windows_.Open({"KvTyping", title});
  xcb_window_t other = windows_.Open({"KvTyping", "other", 500, 100});
  // Focus goes to the other window first, so typing works only if the call activates the target
  // itself.
  windows_.Focus(other);
  // The result is dropped on purpose: the call clears what was recorded so far, and the
  // comparisons below then see only new keys.
  windows_.Presses();
  std::string out = testing::RunWithHostUnits(
      "Print(IntToStr(MFSystem.SendKeysWinEx(" + std::to_string(target) + ", 'aB{enter}', 0, True)));" +
      "Print(IntToStr(MFSystem.SendKeysWin(12345, 'x')));" +
      "Print(IntToStr(MFSystem.SendKeysNamedWin('no such window*', 'x')));");
  // 0 means the keys were sent; the unknown handle and the title without a match give 1 each.
  EXPECT_EQ(out, "011");
  // Key codes depend on the keyboard layout, so the expected ones are looked up and not written as
  // numbers.
  auto code = [&](char c) { return std::to_string(keyboard->CharacterKey(c)->Keycode); };
  std::string shift = std::to_string(keyboard->VirtualKeyCode(VK_SHIFT));
  // The capital B arrives as the shift key followed by the b key, marked with "+" for the held
  // shift.
  EXPECT_EQ(windows_.Presses(), code('a') + " " + shift + " +" + code('b') + " " + code('\r'));
  // With Back the window in front before is in front again.
  EXPECT_EQ(xwin::ActiveWindow(), other);
  // The title mask ignores case and takes "*" for the rest. Without Back the target stays in
  // front, as the last check shows.
  EXPECT_EQ(testing::RunWithHostUnits("Print(IntToStr(MFSystem.SendKeysNamedWin('typing TARGET*', 'c')));"), "0");
  EXPECT_EQ(windows_.Presses(), code('c'));
  EXPECT_EQ(xwin::ActiveWindow(), target);
}

TEST_F(MFSystemDisplayTest, CloseMessagesReachWindowsThatTakeThem) {
  // The last true marks a window that accepts WM_DELETE_WINDOW; the plain one is opened without
  // it.
  xcb_window_t polite = windows_.Open({"KvMessages", "polite", 0, 0, 20, 20, 0, true, 0, true});
  xcb_window_t plain = windows_.Open({"KvMessages", "plain", 0, 0, 20, 20});
  windows_.Presses();
  // Both $10 and $112 with $F060 ask the window to close. $400 has no counterpart here and gives
  // False, as does window 0.
  std::string out = testing::RunWithHostUnits(Replace(Replace(R"(
    Print(MFSystem.PostMessage(POLITE, $10, 0, 0)); Print(MFSystem.PostMessage(POLITE, $112, $F060, 0));
    Print(MFSystem.PostMessage(PLAIN, $10, 0, 0)); Print(MFSystem.PostMessage(POLITE, $400, 0, 0));
    Print(MFSystem.PostMessage(0, $10, 0, 0)); Print(IntToStr(MFSystem.SendMessage(POLITE, $10, 0, 0)));)",
                                                              "POLITE", std::to_string(polite)),
                                                      "PLAIN", std::to_string(plain)));
  // Without a window manager a window that does not take WM_DELETE_WINDOW cannot be asked.
  EXPECT_EQ(out, "TrueTrueFalseFalseFalse0");
  // Three requests arrive: two from PostMessage and one from SendMessage, although the latter
  // returns 0.
  EXPECT_EQ(windows_.Presses(), "close close close");
}

}  // namespace
}  // namespace kv

// MFSystem without a display: the key-stroke language on a recorded keyboard, programs started
// from argument vectors, the session-end commands, mailslots and the 16-bit halves.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host_fixture.h"
#include "hostlib/send_keys.h"
#include "hostlib/system_actions.h"
#include "platform/processes.h"
#include "platform/virtual_keys.h"
#include "scriptlib/date_ops.h"
#include "support/wait_for.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// A layout of lower-case letters, digits and a few signs (US positions), '€' on the third level
// of e; events are recorded as "+name" (down) and "-name" (up).
class TRecordedKeyboard final : public TSyntheticKeyboard {
public:
  // The character itself serves as key code, and the two flags of the result ask for Shift and for
  // AltGr. An upper-case letter shares the key of its lower-case form, so 'A' gives key 'a' with
  // Shift; nullopt means that no key types the character.
  std::optional<TCharacterKey> CharacterKey(char c) override {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '[' || c == ' ')
      return TCharacterKey{static_cast<uint8_t>(c), false, false};
    if (c >= 'A' && c <= 'Z') return TCharacterKey{static_cast<uint8_t>(c - 'A' + 'a'), true, false};
    if (c == '@') return TCharacterKey{'2', true, false};
    if (c == '^') return TCharacterKey{'6', true, false};
    if (c == '{') return TCharacterKey{'[', true, false};
    if (c == ':') return TCharacterKey{';', true, false};
    // The euro sign is the single byte 0x80, as in Windows-1252, because CharacterKey takes one
    // char at a time.
    if (c == '\x80') return TCharacterKey{'e', false, true};
    return std::nullopt;
  }
  // Named keys lie above 128, AltGr is 127 and characters stay below it, so Name can tell the
  // three apart from the code alone. The cast to eight bits needs vk below 128; VK_F4 (115)
  // becomes 243.
  uint8_t VirtualKeyCode(int vk) override { return static_cast<uint8_t>(128 + vk); }
  uint8_t AltGrKeyCode() override { return 127; }
  bool CapsLockOn() override { return capsLock; }
  void SendKey(uint8_t keycode, bool down) override {
    // Caps Lock flips on the release only, so one press and release changes the state once.
    if (keycode == 128 + VK_CAPITAL && !down) capsLock = !capsLock;
    events += std::string(events.empty() ? "" : " ") + (down ? "+" : "-") + Name(keycode);
  }
  static std::string Name(uint8_t keycode) {
    if (keycode < 127) return std::string(1, static_cast<char>(keycode));
    if (keycode == 127) return "AltGr";
    const std::pair<int, const char*> names[] = {{VK_SHIFT, "Shift"}, {VK_CONTROL, "Ctrl"}, {VK_MENU, "Alt"},
                                                 {VK_CAPITAL, "Caps"}, {VK_RETURN, "Enter"}, {VK_F4, "F4"}};
    for (auto [vk, name] : names)
      if (keycode == 128 + vk) return name;
    return "vk" + std::to_string(keycode - 128);
  }
  std::string events;
  bool capsLock = false;
};

// Types on a fresh keyboard and returns the recorded events. The suffix appears when Caps Lock
// ends in another state than it began, which makes an exact comparison of the events fail as well.
std::string Typed(std::string_view keys, bool capsLock = false, double now = 0) {
  TRecordedKeyboard keyboard;
  keyboard.capsLock = capsLock;
  TypeKeys(keyboard, keys, now);
  return keyboard.events + (keyboard.capsLock != capsLock ? " (caps changed)" : "");
}

// The expected texts pin the order of events: a modifier goes down before its key and comes up
// after it, and {SHIFT} holds for the next key only. A doubled sign types the sign itself, an
// unknown name in braces types nothing, and a brace that is never closed is typed as a character.
TEST(SendKeys, TypesCharactersNamedKeysAndHeldModifiers) {
  const std::pair<const char*, const char*> cases[] = {
      {"ab@@c", "+a -a +b -b +Shift +2 -2 -Shift +c -c"},
      {"@f", "+Alt +f -f -Alt"},
      {"^{F4}", "+Ctrl +F4 -F4 -Ctrl"},
      {"^^", "+Shift +6 -6 -Shift"},
      {"x{enter}y", "+x -x +Enter -Enter +y -y"},
      {"{XYZ}z", "+z -z"},
      {"{ab", "+Shift +[ -[ -Shift +a -a +b -b"},
      {"{{", "+Shift +[ -[ -Shift"},
      {"{SHIFT}ab", "+Shift +a -a -Shift +b -b"},
      {"a\xA4" "b", "+a -a +b -b"},  // a character no key types is skipped
      {"\x80", "+AltGr +e -e -AltGr"},
  };
  for (auto [keys, events] : cases) EXPECT_EQ(Typed(keys), events) << keys;
  // Caps Lock is off while typing and on again afterwards.
  EXPECT_EQ(Typed("Ab", true), "+Caps -Caps +Shift +a -a -Shift +b -b +Caps -Caps");
}

TEST(SendKeys, InsertsTheDateTheTimeAndTheWeekday) {
  // 3 March 2024 was a Sunday, which the German weekday name below relies on.
  double sunday = dateops::EncodeDate(2024, 3, 3) + dateops::EncodeTime(13, 45, 30, 0);
  // Both sides go through Typed, so a placeholder has to give the same strokes as its text written
  // out. The mixed case of {date} and {TIME} shows that names are matched without regard to case.
  EXPECT_EQ(Typed("{DAY}", false, sunday), Typed("Sonntag"));
  EXPECT_EQ(Typed("{date}.{TIME}", false, sunday),
            Typed(dateops::DateToStr(sunday) + "." + dateops::TimeToStr(sunday)));
}

TEST(CommandLine, SplitsAsWindowsProgramsDo) {
  using TArgs = std::vector<std::string>;
  // Backslashes count only in front of a quote: a\\b keeps both, while in e\\"f g" the pair
  // becomes one backslash and the quote opens a quoted part, giving e\f g. Inside quotes a doubled
  // quote stands for one, and "" alone is an empty argument. Shell signs are ordinary text.
  const std::pair<const char*, TArgs> cases[] = {
      {"", {}},
      {"  one  two\tthree ", {"one", "two", "three"}},
      {R"("two words" "" x)", {"two words", "", "x"}},
      {R"(a\\b \"q\" c\\\"d e\\"f g")", {R"(a\\b)", R"("q")", R"(c\"d)", R"(e\f g)"}},
      {R"("say ""hi""")", {R"(say "hi")"}},
      {"; rm -rf $HOME | `x`", {";", "rm", "-rf", "$HOME", "|", "`x`"}},
  };
  for (const auto& [line, args] : cases) EXPECT_EQ(process::SplitCommandLine(line), args) << line;
}

class ProgramStartTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's folder, and the
    // folder is emptied first in case an earlier process with the same id left one.
    dir_ = fs::temp_directory_path() / ("kv_programs_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "work");
    // Writes its arguments, one a line, and its folder.
    std::ofstream(dir_ / "args.sh") << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$0.out\"\npwd >> \"$0.out\"\n";
    // Without the execute permission the script could not be started as a program.
    fs::permissions(dir_ / "args.sh", fs::perms::owner_all);
    // This file gets no execute permission, so it plays the document in the tests below.
    std::ofstream(dir_ / "notes.txt") << "text";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Reads what args.sh wrote beside itself. While that file does not exist the stream yields
  // nothing and the result is empty, which lets the wait for ShellExecute poll it.
  std::string Output() {
    std::ifstream in(dir_ / "args.sh.out");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Drive C: stands for the root folder here, so a native path only needs the letter in front.
  std::string Win(const fs::path& p) { return "C:" + p.string(); }
  fs::path dir_;
};

TEST_F(ProgramStartTest, StartsProgramsWithTheirArgumentsAndNoShell) {
  // The argument text splits into four: one, two words, ;touch$IFS with the path, and `id`. A
  // shell would have run touch and created "pwned", and would have replaced `id` by its output.
  std::string out = testing::RunWithHostUnits(
      "PrintLn(MFSystem.ShellExecuteWait('" + Win(dir_ / "args.sh") + R"(', 'one "two words" ;touch$IFS)" +
      (dir_ / "pwned").string() + " `id`', '" + Win(dir_ / "work") + "', 1));");
  EXPECT_EQ(out, "True\r\n");
  EXPECT_EQ(Output(), "[one]\n[two words]\n[;touch$IFS" + (dir_ / "pwned").string() + "]\n[`id`]\n" +
                          (dir_ / "work").string() + "\n");
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  // The old output has to go, or the wait below would be satisfied by the first run's lines.
  fs::remove(dir_ / "args.sh.out");
  // ShellExecute does not wait; it answers above 32 once the program has started.
  out = testing::RunWithHostUnits("PrintLn(IntToStr(MFSystem.ShellExecute('open', '" + Win(dir_ / "args.sh") +
                                  "', 'x', '', 1)));");
  EXPECT_EQ(out, "42\r\n");
  // Waits for the second line break, since the script writes the argument line first and its
  // folder after it. With no break yet, npos + 1 wraps to 0, the search starts over and finds
  // nothing, and the wait goes on.
  test::WaitFor([&] { return Output().find('\n', Output().find('\n') + 1) != std::string::npos; });
  // An empty folder argument leaves the program in the folder of the calling process.
  EXPECT_EQ(Output(), "[x]\n" + fs::current_path().string() + "\n");
}

TEST_F(ProgramStartTest, FailuresGiveTheirCodes) {
  // The five codes in order: 2 for a missing file, 31 for a verb the document has no program for,
  // 3 for a missing folder, and 2 for both bare names that are not found. "--help" must count as a
  // name and not reach some program as an option.
  std::string out = testing::RunWithHostUnits(
      "PrintLn(IntToStr(MFSystem.ShellExecute('', '" + Win(dir_ / "missing.exe") + "', '', '', 1)) + ' ' + " +
      "IntToStr(MFSystem.ShellExecute('print', '" + Win(dir_ / "notes.txt") + "', '', '', 1)) + ' ' + " +
      "IntToStr(MFSystem.ShellExecute('open', '" + Win(dir_ / "args.sh") + "', '', '" + Win(dir_ / "nowhere") +
      "', 1)) + ' ' + IntToStr(MFSystem.ShellExecute('open', 'kv-no-such-program', '', '', 1)) + ' ' + " +
      "IntToStr(MFSystem.ShellExecute('open', '--help', '', '', 1)));" +
      "PrintLn(MFSystem.ShellExecuteWait('" + Win(dir_ / "missing.exe") + "', '', '', 1));" +
      "PrintLn(MFSystem.ShellExecuteWait('" + Win(dir_ / "notes.txt") + "', '', '', 1));");
  EXPECT_EQ(out, "2 31 3 2 2\r\nFalse\r\nFalse\r\n");
}

TEST_F(ProgramStartTest, DocumentsFoldersAndUrlsGoToTheDesktopOpener) {
  // An opener of our own on PATH records what it was asked to open.
  fs::create_directories(dir_ / "bin");
  // Each call appends one line with its first argument and the argument count, so the "1" expected
  // below proves that 'ignored' is not passed on and that the space in the URL does not split it.
  std::ofstream(dir_ / "bin" / "xdg-open") << "#!/bin/sh\necho \"[$1] $#\" >> \"" << (dir_ / "opened").string() << "\"\n";
  fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Our folder comes first, so its xdg-open is found before an installed one. The change holds for
  // the whole process and is undone right after the script.
  setenv("PATH", ((dir_ / "bin").string() + ":" + path).c_str(), 1);
  std::string out = testing::RunWithHostUnits(
      "Print(IntToStr(MFSystem.ShellExecute('open', '" + Win(dir_ / "NOTES.TXT") + "', 'ignored', '', 1)) + ' ');" +
      "Print(IntToStr(MFSystem.ShellExecute('explore', '" + Win(dir_ / "work") + "', '', '', 1)) + ' ');" +
      "Print(IntToStr(MFSystem.ShellExecute('', 'https://example.org/a b?x=1&y=$(id)', '', '', 1)));");
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(out, "42 42 42");
  std::string opened;
  test::WaitFor([&] {
    std::ifstream in(dir_ / "opened");
    opened.assign(std::istreambuf_iterator<char>(in), {});
    return std::count(opened.begin(), opened.end(), '\n') >= 3;
  });
  // The order of three programs started one after the other is theirs to choose.
  for (std::string line : {"[" + (dir_ / "notes.txt").string() + "] 1\n", "[" + (dir_ / "work").string() + "] 1\n",
                           std::string("[https://example.org/a b?x=1&y=$(id)] 1\n")})
    EXPECT_NE(opened.find(line), std::string::npos) << line << opened;
}

// ExitCommand only builds the argument vector, so the mapping can be checked without ending the
// session. Adding 4 to 1 or 16 to 2 leaves the command as it is, 3 asks for two endings at once
// and gives none, and unknown bits give none.
TEST(ExitWindowsEx, MapsFlagsToTheSessionCommandsOnly) {
  setenv("XDG_SESSION_ID", "c7", 1);
  using TCommand = std::optional<std::vector<std::string>>;
  const std::pair<int32_t, TCommand> cases[] = {
      {0, std::vector<std::string>{"loginctl", "terminate-session", "c7"}},
      {1, std::vector<std::string>{"systemctl", "poweroff"}},
      {1 | 4, std::vector<std::string>{"systemctl", "poweroff"}},
      {8, std::vector<std::string>{"systemctl", "poweroff"}},
      {2 | 16, std::vector<std::string>{"systemctl", "reboot"}},
      {3, std::nullopt},
      {0x20, std::nullopt},
      {-1, std::nullopt},
  };
  for (const auto& [flags, command] : cases) EXPECT_EQ(ExitCommand(flags), command) << flags;
  unsetenv("XDG_SESSION_ID");
  // Logging off needs the session's id, so without the variable there is no command for flag 0.
  EXPECT_EQ(ExitCommand(0), std::nullopt);
  // This call goes through the real script routine, hence a flag that maps to no command.
  EXPECT_EQ(testing::RunWithHostUnits("Print(MFSystem.ExitWindowsEx($40));"), "False");
}

TEST(WriteMailslot, SendsNumberedMessagesToSlotsSomeoneReads) {
  fs::path runtime = fs::temp_directory_path() / ("kv_runtime_" + std::to_string(getpid()));
  fs::create_directories(runtime / "korvanta" / "mailslot" / "game");
  // Set before the script runs, so that its slots are looked up under the test's own folder.
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  int reader = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = (runtime / "korvanta" / "mailslot" / "game" / "chat").string();
  // The address was zeroed and one byte is left out of the copy, so the path stays terminated.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  // Binding creates the socket file. Datagrams queue in the kernel from then on, so the test can
  // read after the script has ended, without a second thread.
  ASSERT_EQ(bind(reader, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Only the first call has a reader at a permitted name. The others fail in turn for a slot
  // nobody has bound, a ".." part, another computer's name and an empty message.
  std::string out = testing::RunWithHostUnits(R"(
    Print(MFSystem.WriteMailslot('.', 'game\chat', 'hello'));
    Print(MFSystem.WriteMailslot('.', 'game\nobody', 'hello'));
    Print(MFSystem.WriteMailslot('.', 'game\..\game\chat', 'hello'));
    Print(MFSystem.WriteMailslot('elsewhere', 'game\chat', 'hello'));
    Print(MFSystem.WriteMailslot('.', 'game\chat', ''));)");
  char buffer[64] = {};
  // MSG_DONTWAIT makes a missing message give -1 at once where a plain recv would hang.
  ssize_t size = recv(reader, buffer, sizeof buffer, MSG_DONTWAIT);
  close(reader);
  unsetenv("XDG_RUNTIME_DIR");
  fs::remove_all(runtime);
  EXPECT_EQ(out, "TrueFalseFalseFalseFalse");
  // Nine bytes are three digits, the five of "hello" and a closing space. The check also has to
  // stop the test on -1, which would turn into a huge length for the string below.
  ASSERT_EQ(size, 9);
  std::string message(buffer, size);
  EXPECT_TRUE(std::isdigit(message[0]) && std::isdigit(message[1]) && std::isdigit(message[2])) << message;
  EXPECT_NE(message.substr(0, 3), "000");
  EXPECT_EQ(message.substr(3), "hello ");
}

TEST(MFSystem, SplitsAndJoinsWordHalves) {
  // MakeLong keeps the low 16 bits of each half: $54321 becomes $4321, and with 2 above it
  // $00024321. HiWord(-1) is the unsigned 65535, 65537 is $10001 with low word 1, and $FFFF0000
  // reads as the signed -65536.
  EXPECT_EQ(testing::RunWithHostUnits(
                "Print(IntToHex(MFSystem.MakeLong($54321, 2), 8) + ' ' + IntToStr(MFSystem.HiWord(-1)) + ' ' + "
                "IntToStr(MFSystem.LoWord(65537)) + ' ' + IntToStr(MFSystem.MakeLong(0, $FFFF)));"),
            "00024321 65535 1 -65536");
}

}  // namespace
}  // namespace kv

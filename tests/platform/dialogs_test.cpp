// The dialog service in its non-interactive mode: scripted answers, defaults and the box log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dialogs.h"

// Checks the dialog service without a person at the screen. Tests on the Dialogs fixture install a
// script of answers and a log file, open boxes through the public calls, then compare the returned
// IDs and the logged lines. The script is state shared by the whole program, so the fixture saves
// and restores it around each test. Separate tests cover filter conversion and button sets, and
// the last one runs this same program again as a child to see the settings taken from environment
// variables.
extern char** environ;

namespace kv {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Dialogs : public ::testing::Test {
protected:
  void SetUp() override {
    log_ = fs::path(KV_BINARY_DIR) / "dialogs_test" /
           (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
    fs::create_directories(log_.parent_path());
    // Boxes add lines to the log, so one left by an earlier run would end up in front of the
    // expected text.
    fs::remove(log_);
    saved_ = DialogScript();
  }
  void TearDown() override { SetDialogScript(saved_); }
  // Replaces the whole script: false selects the non-interactive mode, and answering starts again
  // at the first entry.
  void Script(std::vector<std::string> answers) {
    SetDialogScript({false, log_.string(), std::move(answers)});
  }

  fs::path log_;
  TDialogScript saved_;
};

TEST_F(Dialogs, ScriptedAnswersInOrderLastRepeatsUnofferedFallsToDefault) {
  // Box "d" is past the end of the list and gets "abort" again; that answer stays in force for the
  // boxes below it, which do not offer it.
  Script({"retry", "ignore", "abort"});
  const unsigned ari = MB_ABORTRETRYIGNORE | MB_ICONERROR;
  EXPECT_EQ(MessageBox("a", "ERROR", ari), IDRETRY);
  EXPECT_EQ(MessageBox("b", "ERROR", ari), IDIGNORE);
  EXPECT_EQ(MessageBox("c", "ERROR", ari), IDABORT);
  EXPECT_EQ(MessageBox("d", "ERROR", ari), IDABORT);
  // "abort" is not offered: the default button answers.
  EXPECT_EQ(MessageBox("e", "Note", MB_OK), IDOK);
  EXPECT_EQ(MessageBox("f", "Ask", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox("g", "Ask", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  EXPECT_EQ(MessageBox("h", "Ask", MB_OKCANCEL | MB_DEFBUTTON4), IDCANCEL);  // clipped to the last

  Script({});  // logging only: every box takes its default button
  EXPECT_EQ(MessageBox("x", "ERROR", ari), IDABORT);
  EXPECT_EQ(MessageBox("x", "Ask", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
  Script({"YES"});  // answers reach the service parsed: lower case
  EXPECT_EQ(MessageBox("x", "Ask", MB_YESNO), IDYES);
}

TEST_F(Dialogs, LogHoldsCaptionFlagsTextPerBoxInUtf8) {
  Script({"abort"});
  // The bytes are Windows-1252: E7 is logged as C3 A7 and 80 as E2 82 AC. CR LF and a lone LF both
  // become a backslash and an n, which keeps one box on one line. The 18 is the decimal sum of the
  // flags, 2 + 16.
  MessageBox("Line 1\r\nLine 2\nPre\xe7o \x80", "ERROR", MB_ABORTRETRYIGNORE | MB_ICONERROR);
  ShowMessage("hello");
  EXPECT_EQ(ReadFile(log_), "ERROR|18|Line 1\\nLine 2\\nPre\xc3\xa7o \xe2\x82\xac\n" +
                                ApplicationTitle() + "|0|hello\n");
}

TEST_F(Dialogs, InputAndFileDialogsAnswerWithoutWaiting) {
  Script({"ok", "cancel", "ok", "ok"});
  std::string value = "Player";
  EXPECT_TRUE(InputQuery("Name", "Your name:", value));
  EXPECT_EQ(value, "Player");
  EXPECT_EQ(InputBox("Name", "Again:", "dflt"), "dflt");  // cancelled: the default
  std::string file = "unchanged";
  TFileDialogOptions options;
  options.Title = "Load game";
  options.Filter = "Saves|*.sav";
  // Even with "ok" as the scripted answer, the file dialogs return false and leave the name
  // untouched, but still log their title and filter.
  EXPECT_FALSE(OpenFileDialog(options, file));
  EXPECT_FALSE(SaveFileDialog(options, file));
  EXPECT_EQ(file, "unchanged");
  EXPECT_EQ(ReadFile(log_),
            "Name|InputBox|Your name:\nName|InputBox|Again:\n"
            "Load game|OpenDialog|Saves|*.sav\nLoad game|SaveDialog|Saves|*.sav\n");
}

TEST(DialogFilters, WindowsFilterToFltk) {
  // Name and pattern are joined by a tab and pairs by a newline; several patterns for one name go
  // into braces with commas. A name without a pattern gives an empty filter.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Text files|*.txt", "Text files\t*.txt"},
      {"Text|*.txt|All|*.*", "Text\t*.txt\nAll\t*.*"},
      {"Pictures|*.bmp;*.jpg|All|*.*", "Pictures\t{*.bmp,*.jpg}\nAll\t*.*"},
      {"Broken", ""},
  };
  for (auto [windows, fltk] : cases) EXPECT_EQ(FltkFilter(windows), fltk) << windows;
}

TEST(DialogButtons, SetsLeftToRight) {
  EXPECT_EQ(MessageBoxButtons(MB_ABORTRETRYIGNORE | MB_ICONERROR),
            (std::vector<int>{IDABORT, IDRETRY, IDIGNORE}));
  EXPECT_EQ(MessageBoxButtons(MB_YESNOCANCEL), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
  EXPECT_EQ(MessageBoxButtons(MB_CANCELTRYCONTINUE),
            (std::vector<int>{IDCANCEL, IDTRYAGAIN, IDCONTINUE}));
  // A value that names no known button set falls back to a single OK.
  EXPECT_EQ(MessageBoxButtons(0xF), (std::vector<int>{IDOK}));
}

// Started again by AbortAndLogFromEnvironment with KV_BOXANSWER (and KV_BOXLOG) set, this program
// shows one box before any test runs and exits with its answer: the service must take them from
// the environment at start-up.
const bool kEnvironmentChild = [] {
  // Runs during static initialisation, before main, so the child never reaches the test runner;
  // the box's ID becomes its exit status.
  if (std::getenv("KV_DIALOG_CHILD"))
    std::exit(MessageBox("Script failed\r\nat line 3", "ERROR", MB_ABORTRETRYIGNORE | MB_ICONERROR));
  return false;
}();

TEST(DialogEnvironment, AbortAndLogFromEnvironment) {
  // With a log file the box is one line of it; without, stderr gets it as a person reads it.
  const fs::path folder = fs::path(KV_BINARY_DIR) / "dialogs_test";
  const fs::path log = folder / "environment.log", errors = folder / "environment.stderr";
  fs::create_directories(folder);
  for (const bool logged : {true, false}) {
    SCOPED_TRACE(logged ? "KV_BOXLOG" : "stderr");
    fs::remove(log);
    std::vector<std::string> env = {"KV_DIALOG_CHILD=1", "KV_BOXANSWER=abort", "DISPLAY=:0"};
    if (logged) env.push_back("KV_BOXLOG=" + log.string());
    // Inherited KV_ and DISPLAY entries are dropped so that the values above are the only ones; an
    // outer KV_BOXLOG would otherwise leak into the pass without a log.
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("KV_") && !std::string_view(*e).starts_with("DISPLAY="))
        env.push_back(*e);
    std::vector<char*> envp;
    // These pointers lead into the strings of env, which must not grow or change from here until
    // the spawn.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 of the child goes to a file emptied on each pass, so the second pass does not
    // see the first one's output.
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), IDABORT);
    const std::string stderrText = ReadFile(errors);
    if (logged) {
      EXPECT_EQ(ReadFile(log), "ERROR|18|Script failed\\nat line 3\n");
      EXPECT_EQ(stderrText.find("Script failed"), std::string::npos) << stderrText;
    } else {
      EXPECT_FALSE(fs::exists(log));
      EXPECT_NE(stderrText.find("ERROR: Script failed\nat line 3\n"), std::string::npos) << stderrText;
      EXPECT_EQ(stderrText.find("|18|"), std::string::npos) << stderrText;
    }
  }
}

}  // namespace
}  // namespace kv

// Game folders and program runs for the game tests.
#include "game_fixture.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <sstream>

#include <algorithm>

#include "core/view/keyboard.h"
#include "game/table_presets.h"
#include "platform/content_path.h"
#include "platform/x_error_trap.h"
#include "platform/client_dataset.h"
#include "support/wait_for.h"

// After the project's headers: Xlib's macros (None, Bool, Status) would clash with their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status

// Builds small game folders on disk, runs the game program on them as a child process, and gathers
// what the run left behind. A test writes the tables and skin, puts the program beside them, and
// gets back a record with the exit status, the error output, the box log and the dump, which the
// text helpers then search. Folders are named after the running test, so tests don't share files,
// while a repeated name within one test starts over empty. The window helpers reach a running game
// from outside, each over an X connection of its own.
extern char** environ;

namespace kv::test {

namespace fs = std::filesystem;

// The callback owns the moved list, so the caller's vector need not outlive this call.
void HoldKeys(std::vector<int> keys) {
  SetExtraHeldKeys([keys = std::move(keys)](int key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); });
}

// Works only while a test runs, since gtest has no current test info outside one. For test
// Suite.Case and name "game" the result is game_tests/Suite.Case/game below the build tree. A
// second call with the same name deletes what the first one's folder held.
fs::path FreshFolder(const std::string& name) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  fs::path folder = fs::path(KV_BINARY_DIR) / "game_tests" / (std::string(info->test_suite_name()) + "." + info->name()) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, the same as an empty one, so callers can't tell the two
// apart.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `component` must have a preset, because the lookup's result is used unchecked. With no rows the
// table still gets all the preset's columns.
void WriteTable(const fs::path& file, const char* component, const std::vector<std::map<std::string, std::string>>& rows) {
  fs::create_directories(file.parent_path());
  TClientDataSet table(component);
  table.SetContentPaths(nullptr);
  // Only the first row decides which columns exist. A "<drop>" in a later row merely leaves that
  // field unset there.
  auto dropped = [&](const char* column) {
    if (rows.empty()) return false;
    auto value = rows[0].find(column);
    return value != rows[0].end() && value->second == "<drop>";
  };
  for (const TColumnPreset& column : FindTablePreset(component)->Columns)
    if (!dropped(column.Name)) table.AddField(column.Name, column.Type, column.Size);
  table.CreateDataSet();
  for (const auto& row : rows) {
    table.Append();
    for (const auto& [column, value] : row)
      if (value != "<null>" && value != "<drop>") table.FieldByName(column).SetAsString(value);
  }
  table.SaveToFile(file.string());
}

void WriteProject(const fs::path& file, const std::map<std::string, std::string>& values) {
  std::map<std::string, std::string> row = {
      {"Nome", "Test game"}, {"MapaInicial", "Start.zrm"}, {"InitPlayerPosX", "1"}, {"InitPlayerPosY", "2"},
      {"InitPlayerPosZ", "3"}, {"FullScreen", "false"}, {"ProjectType", "First Person"},
      {"KeyUp", "38"}, {"KeyDown", "40"}, {"KeyLeft", "37"}, {"KeyRight", "39"}, {"KeyJump", "32"},
      {"KeyAction", "17"}, {"FontName", "Arial"}, {"FontSize", "10"}, {"FontColor", "clWhite"},
      {"FontBold", "false"}, {"FontItalic", "false"}, {"FontUnderline", "false"}, {"MouseVisible", "false"},
      {"MouseLock", "false"}, {"MouseSpeed", "7"}, {"ActorFormat", "3DS"}, {"EnableClipping", "true"},
      {"ClippingDistance", "150"}, {"Resolucao", "1024x768"}, {"Debug", "false"}};
  // Given values replace defaults of the same column and add columns the defaults lack: {"Debug",
  // "true"} changes one entry and keeps the rest.
  for (const auto& [column, value] : values) row[column] = value;
  WriteTable(file, "CDSProjeto", {row});
}

// The project's default MapaInicial is Start.zrm, the map written here; a test that overrides it
// has to write its own map.
void WriteMinimalGame(const fs::path& folder, const std::string& name, const std::map<std::string, std::string>& project) {
  WriteProject(folder / (name + ".zrp"), project);
  WriteTable(folder / "Mapas" / "Start.zrm", "CDSMapa", {});
  WriteTable(folder / "Data" / "MapIndex.zri", "CDSMapList", {});
  WriteTable(folder / "Data" / "Material.zrd", "CDSMaterial", {});
  // A player without a model (it stays where the project puts it) and the engine's camera values.
  WriteTable(folder / "Data" / "MainChar.zrd", "CDSMainChar", {{{"Nome", "Player"}}});
  WriteTable(folder / "Data" / "MainCamera.zrd", "CDSMainCamera",
             {{{"CameraStyle", "Perspective"}, {"DepthOfView", "200"}, {"FocalLenght", "60"}}});
  // A 2 x 2 BMP, 24 bits per pixel, rows padded to 8 bytes.
  std::string bmp = std::string("BM") + std::string("\x46\0\0\0\0\0\0\0\x36\0\0\0", 12) +
                    std::string("\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0", 24) +
                    std::string(16, '\0') + std::string(16, '\x7f');
  // The string pieces carry explicit lengths because a plain literal would end at its first zero
  // byte. They add up to 2 + 12 + 24 + 16 + 16 = 70 bytes, the last 16 being two rows of 8.
  WriteBytes(folder / "Data" / "DefaultSkin.bmp", bmp);
}

namespace {

// The exit status of the child `pid`; kRunOverLimit (after killing it) when it outlives
// `limitSeconds` (0: no limit), stretched on a busy machine.
int WaitForChild(pid_t pid, double limitSeconds) {
  int status = 0;
  if (limitSeconds <= 0) {
    waitpid(pid, &status, 0);
  } else {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Scaled(limitSeconds));
    // With WNOHANG, waitpid gives 0 while the child still runs, so the loop ends as soon as there
    // is a status to take.
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(pid, SIGKILL);
        // The killed child must still be waited for, or it would stay as a zombie until the test
        // process ends.
        waitpid(pid, &status, 0);
        return kRunOverLimit;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Death by a signal is mapped as shells do it: SIGSEGV (11) gives 139. Neither form is negative,
  // so both stay distinct from kRunOverLimit and from the -1 of a run that never started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Empties the test's "run" folder first, so a second run in the same test removes the first one's
// files. Neither the program nor its game may lie in that folder.
TGameRun RunProgram(const fs::path& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, double limitSeconds) {
  return RunProgramIn(FreshFolder("run"), program, args, env, limitSeconds);
}

// `args` is the whole argument vector, with the program's name as its first element. The folder
// must exist and isn't emptied here.
TGameRun RunProgramIn(const fs::path& runFolder, const fs::path& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, double limitSeconds) {
  std::map<std::string, std::string> vars = {{"KV_BOXLOG", (runFolder / "boxes.log").string()},
                                             {"KV_BOXANSWER", "abort"},
                                             {"KV_DUMP", (runFolder / "dump.txt").string()},
                                             // sound plays on OpenAL's silent output: no device needed
                                             {"ALSOFT_DRIVERS", "null"},
                                             // multisampling triples a frame's time under llvmpipe
                                             {"KV_ANTIALIAS", "0"},
                                             // the first tick at once, not after the start's second
                                             {"KV_START_PAUSE", "0"}};
  // The sanitizer's record of the thread-local blocks of loaded libraries can hold a garbage range
  // (depending on how the heap lies): the leak check at exit then crashes its thread tracer
  // (status 1, no report). The games' leak check runs without that record.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The addition goes last, as the sanitizer lets a later option override an earlier one: "a=1"
  // becomes "a=1:intercept_tls_get_addr=0". An ASAN_OPTIONS in `env` replaces the joined text
  // entirely.
  vars["ASAN_OPTIONS"] = std::string(asan && *asan ? std::string(asan) + ":" : "") + "intercept_tls_get_addr=0";
  for (const auto& [name, value] : env) vars[name] = value;
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Inherited entries that `vars` also sets are left out, so that each of those names appears
    // once and the child can't pick up the inherited value.
    if (!vars.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
  }
  for (const auto& [name, value] : vars) envText.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Pointers are taken only once envText is complete, because growing the vector could move its
  // strings and leave them dangling.
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string errFile = (runFolder / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only descriptor 2 is redirected; standard output stays that of the test process.
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  TGameRun run;
  // posix_spawn returns 0 on success and does no PATH search. If it fails, Status keeps its
  // initial -1.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
    run.Status = WaitForChild(pid, limitSeconds);
  posix_spawn_file_actions_destroy(&actions);
  run.Stderr = ReadBytes(errFile);
  // The log and the dump are read from the run folder's default names. When `env` points KV_BOXLOG
  // or KV_DUMP elsewhere, the test has to read that file itself.
  run.BoxLog = ReadBytes(runFolder / "boxes.log");
  run.Dump = ReadBytes(runFolder / "dump.txt");
  return run;
}

fs::path KorvantaProgram() { return fs::path(KV_BINARY_DIR) / "src" / "main" / "korvanta"; }

void PlaceProgram(const fs::path& path) {
  // An existing file must go first, since both the hard link and the plain copy fail when the
  // target exists.
  fs::remove(path);
  std::error_code linkError;
  // A hard link shares its content with the built program, so a placed file may be removed or
  // replaced but must not be written in place.
  fs::create_hard_link(KorvantaProgram(), path, linkError);
  if (linkError) fs::copy_file(KorvantaProgram(), path);
}

fs::path SpoiledGame(const std::string& name, const std::function<void(const fs::path& game)>& spoil) {
  const fs::path game = FreshFolder(name);
  WriteMinimalGame(game);
  // `spoil` runs after the minimal files are written, so it can change or delete any of them, and
  // before the program is placed.
  spoil(game);
  PlaceProgram(game / "Game");
  return game;
}

TGameRun PlayCopy(const fs::path& folder, const std::string& name, const std::map<std::string, std::string>& env) {
  const fs::path copy = folder / name;
  PlaceProgram(copy);
  // The copy's own path is passed as the first argument, and no time limit is set: this waits
  // until the game ends by itself.
  return RunProgram(copy, {copy.string()}, env);
}

std::vector<std::string> DumpLines(const std::string& dump, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

int64_t PeakMemory(const std::string& dump) {
  const std::vector<std::string> lines = DumpLines(dump, "memory\t");
  // The 7 skips "memory\t", so "memory\t4096" gives 4096. Several such lines give -1 too, as no
  // single one can be chosen.
  return lines.size() == 1 ? std::stoll(lines[0].substr(7)) : -1;
}

namespace {

// The first viewable top-level window named `title` that shows within `seconds`; 0 when none.
Window PollForViewableWindow(Display* d, const std::string& title, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Scaled(seconds));
  while (std::chrono::steady_clock::now() < end) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // The tree is queried anew on every pass, because the window may be created, named or mapped
    // at any time during the wait.
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a;
        if (XFetchName(d, children[i], &name) && name) {
          // A window that exists but isn't mapped yet doesn't count; a later pass finds it once it
          // is viewable.
          if (title == name && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) found = children[i];
          XFree(name);
        }
      }
      if (children) XFree(children);
    }
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

}  // namespace

unsigned long WaitForWindow(const std::string& title, int seconds) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  Window found = 0;
  {
    // Other tests' windows come and go on the same display: one gone between the listing and the
    // query of its name must not end this process (Xlib's default handler would).
    TXErrorTrap trap(d);
    found = PollForViewableWindow(d, title, seconds);
  }
  XCloseDisplay(d);
  return found;
}

void SendCloseRequest(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  // Format 32 makes the receiver read the data as longs, which is why the atom and the time go
  // into data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  {
    TXErrorTrap trap(d);  // the window may have gone meanwhile
    // With an empty event mask the X server delivers the event to the client that created the
    // window. It is only a request, so the window may still be open on return.
    XSendEvent(d, window, False, NoEventMask, &event);
    // Xlib buffers requests and errors arrive late; the round trip brings an error for a vanished
    // window in while the trap is still set.
    XSync(d, False);
  }
  XCloseDisplay(d);
}

// A file gives a line of relative path, size and time ticks, a folder its path alone. Rewriting a
// file with equal content therefore still shows through its time. Entries keep the iterator's
// order, unsorted.
std::string FolderListing(const fs::path& folder) {
  std::string listing;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    listing += fs::relative(entry.path(), folder).string();
    if (entry.is_regular_file())
      listing += " " + std::to_string(entry.file_size()) + " " +
                 std::to_string(entry.last_write_time().time_since_epoch().count());
    listing += "\n";
  }
  return listing;
}

}  // namespace kv::test

// The script time limit on a machine whose every core is busy: a start map whose OnCreate never
// returns is stopped at the limit, with its message, in every one of many plays.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "game_fixture.h"
#include "map_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// One spinning child process per core this process may run on (a CPU set, as under taskset, counts
// its own cores) for as long as the object lives; they are killed and reaped with it, and die with
// the test program if it dies first.
class TBusyCores {
public:
  TBusyCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? std::max(1, CPU_COUNT(&allowed))
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 0; i < cores; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (child > 0) children_.push_back(child);
    }
  }
  ~TBusyCores() {
    for (pid_t child : children_) kill(child, SIGKILL);
    for (pid_t child : children_) waitpid(child, nullptr, 0);
  }
  TBusyCores(const TBusyCores&) = delete;
  TBusyCores& operator=(const TBusyCores&) = delete;
  size_t Count() const { return children_.size(); }

private:
  std::vector<pid_t> children_;
};

// Twenty plays with a 1-second limit while every core spins, two side by side (each in a game
// folder of its own): each ends at its frames with the time-limit message of the first OnCreate on
// stderr and in the box log.
TEST(BusyMachine, AnOnCreateThatNeverReturnsIsStoppedAtTheLimitInEveryPlay) {
  constexpr int kPlays = 20, kSideBySide = 2;
  std::vector<fs::path> games;
  for (int i = 0; i < kSideBySide; ++i) {
    games.push_back(FreshFolder("game" + std::to_string(i)));
    WriteMinimalGame(games.back());
    WriteTable(games.back() / "Data" / "MapIndex.zri", "CDSMapList",
               {{{"Nome", "Start.zrm"}, {"ScriptOnCreate", "while ReadGlobalVarDef('embers', 0) < 3 do ;"}}});
    PlaceProgram(games.back() / "Game");
  }
  const std::string stopped = "The OnCreate script of \"Mapas\\Start.zrm\" ran for more than 1 second and was stopped";
  // A hang is a run still going long after its limit (stretched on a busy machine): killed, it
  // fails. The leak check at exit, which the other game tests make, is left out: on a machine
  // this busy it would take most of each play's time.
  const auto play = [](const fs::path& game, const fs::path& runFolder) {
    return RunProgramIn(runFolder, game / "Game", {(game / "Game").string()},
                        {{"KV_FRAMES", "2"},
                         {"KV_BOXANSWER", "ignore"},
                         {"KV_SCRIPT_SECONDS", "1"},
                         {"ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0"}},
                        120);
  };
  const TBusyCores busy;
  ASSERT_GT(busy.Count(), 0u);
  for (int first = 1; first <= kPlays && !HasFailure(); first += kSideBySide) {
    std::vector<fs::path> runFolders;
    for (int i = 0; i < kSideBySide; ++i) runFolders.push_back(FreshFolder("run" + std::to_string(i)));
    std::vector<TGameRun> runs(kSideBySide);
    std::vector<std::thread> others;
    for (int i = 1; i < kSideBySide; ++i)
      others.emplace_back([&, i] { runs[i] = play(games[i], runFolders[i]); });
    runs[0] = play(games[0], runFolders[0]);
    for (std::thread& other : others) other.join();
    for (int i = 0; i < kSideBySide; ++i) {
      SCOPED_TRACE("play " + std::to_string(first + i));
      EXPECT_EQ(runs[i].Status, 0) << runs[i].Stderr;
      EXPECT_NE(runs[i].Stderr.find(stopped), std::string::npos) << runs[i].Stderr;
      EXPECT_NE(runs[i].BoxLog.find(stopped), std::string::npos) << runs[i].BoxLog;
      EXPECT_EQ(DumpLines(runs[i].Dump, "ticks"), std::vector<std::string>{"ticks\t2"});
    }
  }
}

}  // namespace
}  // namespace kv::test

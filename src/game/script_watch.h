// TScriptWatch: the time limit of game script runs. A thread of its own stops the innermost run
// once it has held the game for longer than the limit, that is once neither the run's start nor
// the last beat of the game's event loop lies within the limit; a script that shows a box (whose
// loop beats) is not stopped however long the box stays open. A run that has held the game for a
// moment is asked to poll (TProgram::OnPoll) every watch step, so the game can look at its window
// while the script holds the event loop. The game can also stop every run under way (when it
// closes).
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kv {

class TProgram;

// The game script run seconds when KV_SCRIPT_SECONDS does not say (docs/test-hooks.md).
inline constexpr int kDefaultScriptSeconds = 10;

// What started a run, for the box of a run stopped at its limit: the object (or the map file) and
// the event ("OnLoop", "MainLoop", ...). Empty for runs of no event.
struct TScriptEvent {
  std::string Object;
  std::string_view Event;
};

// Why a run ended.
enum class TRunEnd { Returned, TimeLimit, StoppedByGame };

// Runs enter and leave on the game's thread without a lock or a clock read (a game runs a thousand
// scripts a frame): the watch thread sees the innermost run through one pointer and times a run
// from the step it first sees it at, so a limit is reached at most two watch steps late.
class TScriptWatch {
public:
  // `limitSeconds` 0 or less: runs have no time limit (the game can still stop them).
  explicit TScriptWatch(int limitSeconds);
  ~TScriptWatch();
  TScriptWatch(const TScriptWatch&) = delete;
  TScriptWatch& operator=(const TScriptWatch&) = delete;

  int LimitSeconds() const { return limitSeconds_.load(); }
  // A new limit for the runs from now on (and those under way).
  void SetLimitSeconds(int seconds);
  // A run of `program` starts (runs nest: the newest is the innermost). The caller keeps the
  // program alive until the run's Leave. Game thread only, as Leave and StopAll.
  void Enter(TProgram& program);
  // The innermost run has ended: why.
  TRunEnd Leave();
  // The game's event loop ran: runs under way are waiting for it, not holding it.
  void Beat();
  // The innermost run waits for the user (a debug step) until the wait ends: it holds nothing
  // meanwhile, is neither polled nor stopped, and is timed again from the wait's end. Game thread.
  class TWait {
  public:
    explicit TWait(TScriptWatch& watch);
    ~TWait();
    TWait(const TWait&) = delete;
    TWait& operator=(const TWait&) = delete;

  private:
    TScriptWatch& watch_;
    size_t run_;  // the waiting run's place in runs_
  };
  // Stops every run under way (they end at their next statement).
  void StopAll();

private:
  using TClock = std::chrono::steady_clock;
  struct TRun {
    TProgram* Program = nullptr;
    uint64_t Serial = 0;  // tells a run from the one before it at the same place
    std::atomic<TRunEnd> End{TRunEnd::Returned};
    std::atomic<bool> Waiting{false};  // see TWait
  };
  void Watch();
  void StopIfOverdue();
  [[gnu::noinline, gnu::cold]] void AddRunPlace();  // for a depth no run reached before
  [[gnu::noinline, gnu::cold]] void StartThread();  // with the first run
  [[gnu::noinline, gnu::cold]] void WaitForWatch();  // until the watch thread lets go of the run leaving

  std::atomic<int> limitSeconds_;
  std::mutex mutex_;  // held by the watch thread while it looks at a run; Leave waits for it then
  std::condition_variable wake_;
  bool quit_ = false;
  // The game thread's: one place per nesting depth, kept for the runs after it (a run's place stays
  // put while it is under way), and the runs under way.
  std::vector<std::unique_ptr<TRun>> runs_;
  size_t depth_ = 0;
  uint64_t serial_ = 0;
  std::atomic<TRun*> innermost_{nullptr};
  std::atomic<bool> looking_{false};  // the watch thread is using innermost_'s run
  bool fenceAll_ = false;  // the watch thread fences the game's thread too (see Leave); set before it starts
  // The watch thread's: the run it saw last and when it first saw it; the event loop's last beat.
  uint64_t seenSerial_ = 0;
  TClock::time_point seenAt_;
  TClock::time_point lastBeat_;
  std::thread thread_;  // started with the first run
};

}  // namespace kv

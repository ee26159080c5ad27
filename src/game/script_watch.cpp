// The time limit of game script runs.
#include "game/script_watch.h"

#include <algorithm>

#include "script/program.h"

namespace kv {

namespace {
// How often the watch looks: a stop comes at most this late.
constexpr std::chrono::milliseconds kWatchStep{100};
// A run holding the game this long polls at every watch step.
constexpr std::chrono::milliseconds kPollAfter{200};
}  // namespace

TScriptWatch::TScriptWatch(int limitSeconds) : limitSeconds_(limitSeconds) {}

TScriptWatch::~TScriptWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TScriptWatch::SetLimitSeconds(int seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  limitSeconds_ = seconds;
}

void TScriptWatch::Enter(std::shared_ptr<TProgram> program) {
  std::lock_guard<std::mutex> lock(mutex_);
  runs_.push_back({std::move(program), TClock::now()});
  if (!thread_.joinable()) thread_ = std::thread([this] { Watch(); });
}

TRunEnd TScriptWatch::Leave() {
  std::shared_ptr<TProgram> program;  // freed outside the lock
  std::lock_guard<std::mutex> lock(mutex_);
  if (runs_.empty()) return TRunEnd::Returned;
  const TRunEnd end = runs_.back().End;
  program = std::move(runs_.back().Program);
  runs_.pop_back();
  return end;
}

void TScriptWatch::Beat() {
  std::lock_guard<std::mutex> lock(mutex_);
  lastBeat_ = TClock::now();
}

void TScriptWatch::StopAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (TRun& run : runs_) {
    if (run.End == TRunEnd::Returned) run.End = TRunEnd::StoppedByGame;
    run.Program->Stop();
  }
}

void TScriptWatch::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    wake_.wait_for(lock, kWatchStep);
    if (!quit_) StopIfOverdue();
  }
}

// Only the innermost run can be holding the game: the runs around it wait for it.
void TScriptWatch::StopIfOverdue() {
  if (runs_.empty()) return;
  TRun& run = runs_.back();
  if (run.End != TRunEnd::Returned) return;
  const TClock::duration held = TClock::now() - std::max(run.Start, lastBeat_);
  if (held >= kPollAfter) run.Program->RequestPoll();
  const int limit = limitSeconds_.load();
  if (limit <= 0 || held < std::chrono::seconds(limit)) return;
  run.End = TRunEnd::TimeLimit;
  run.Program->Stop();
}

}  // namespace kv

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

// The watch thread reads the run's fields after it loads innermost_: a release store publishes them.
void TScriptWatch::Enter(TProgram& program) {
  if (depth_ == runs_.size()) runs_.push_back(std::make_unique<TRun>());
  TRun& run = *runs_[depth_++];
  run.Program = &program;
  run.Serial = ++serial_;
  run.End.store(TRunEnd::Returned, std::memory_order_relaxed);
  innermost_.store(&run, std::memory_order_release);
  if (!thread_.joinable()) thread_ = std::thread([this] { Watch(); });
}

// The watch thread may have taken the run just before it left; then this waits for it to let go:
// it sets looking_ before it reads innermost_, and this reads looking_ after storing innermost_
// (both sequentially consistent), so one of the two sees the other.
TRunEnd TScriptWatch::Leave() {
  if (depth_ == 0) return TRunEnd::Returned;
  TRun& run = *runs_[--depth_];
  innermost_.store(depth_ > 0 ? runs_[depth_ - 1].get() : nullptr);
  if (looking_.load()) std::lock_guard<std::mutex> wait(mutex_);
  return run.End.load();
}

void TScriptWatch::Beat() {
  std::lock_guard<std::mutex> lock(mutex_);
  lastBeat_ = TClock::now();
}

void TScriptWatch::StopAll() {
  for (size_t i = 0; i < depth_; ++i) {
    TRun& run = *runs_[i];
    TRunEnd returned = TRunEnd::Returned;
    run.End.compare_exchange_strong(returned, TRunEnd::StoppedByGame);
    run.Program->Stop();
  }
}

void TScriptWatch::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    wake_.wait_for(lock, kWatchStep);
    if (quit_) break;
    looking_.store(true);
    StopIfOverdue();
    looking_.store(false);
  }
}

// Only the innermost run can be holding the game: the runs around it wait for it. A run is timed
// from the step that first sees it: a quick one is never seen at all.
void TScriptWatch::StopIfOverdue() {
  TRun* run = innermost_.load();
  if (!run || run->End.load() != TRunEnd::Returned) return;
  const TClock::time_point now = TClock::now();
  if (run->Serial != seenSerial_) {
    seenSerial_ = run->Serial;
    seenAt_ = now;
    return;
  }
  const TClock::duration held = now - std::max(seenAt_, lastBeat_);
  if (held >= kPollAfter) run->Program->RequestPoll();
  const int limit = limitSeconds_.load();
  if (limit <= 0 || held < std::chrono::seconds(limit)) return;
  run->End.store(TRunEnd::TimeLimit);
  run->Program->Stop();
}

}  // namespace kv

// The time limit of game script runs.
#include "game/script_watch.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "script/program.h"

namespace kv {

namespace {
// How often the watch looks: a stop comes at most this late.
constexpr std::chrono::milliseconds kWatchStep{100};
// A run holding the game this long polls at every watch step.
constexpr std::chrono::milliseconds kPollAfter{200};

// A full memory barrier on every thread of the process, for the watch thread's side of the hand-over
// with Leave (the kernel's membarrier, registered once); false where the kernel has none.
bool CanFenceAllThreads() {
  static const bool registered = [] {
    const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
           syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  }();
  return registered;
}

void FenceAllThreads() { syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0); }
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
// A place for a new depth and the thread's start happen once each: out of line, so that the
// thousand runs a frame enter without saving registers for them.
void TScriptWatch::Enter(TProgram& program) {
  if (depth_ == runs_.size()) [[unlikely]] AddRunPlace();
  TRun& run = *runs_[depth_++];
  run.Program = &program;
  run.Serial = ++serial_;
  run.End.store(TRunEnd::Returned, std::memory_order_relaxed);
  innermost_.store(&run, std::memory_order_release);
  if (!thread_.joinable()) [[unlikely]] StartThread();
}

void TScriptWatch::AddRunPlace() { runs_.push_back(std::make_unique<TRun>()); }

void TScriptWatch::StartThread() {
  fenceAll_ = CanFenceAllThreads();
  thread_ = std::thread([this] { Watch(); });
}

// The watch thread may have taken the run just before it left; then this waits for it to let go:
// it sets looking_ before it reads innermost_, and this reads looking_ after storing innermost_, so
// one of the two sees the other. Either both sides order their store before their load with a full
// fence (sequentially consistent), or, where the kernel can, the watch thread's rare look fences
// this thread too (membarrier) and this side, taken a thousand times a frame, only keeps the
// compiler from swapping the two.
TRunEnd TScriptWatch::Leave() {
  if (depth_ == 0) return TRunEnd::Returned;
  TRun& run = *runs_[--depth_];
  TRun* outer = depth_ > 0 ? runs_[depth_ - 1].get() : nullptr;
  if (fenceAll_) {
    innermost_.store(outer, std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
  } else {
    innermost_.store(outer);
  }
  if (looking_.load()) [[unlikely]] WaitForWatch();
  return run.End.load();
}

void TScriptWatch::WaitForWatch() { std::lock_guard<std::mutex> wait(mutex_); }

void TScriptWatch::Beat() {
  std::lock_guard<std::mutex> lock(mutex_);
  lastBeat_ = TClock::now();
}

// Without a run under way (a step hook called from outside a run) there is nothing to mark.
TScriptWatch::TWait::TWait(TScriptWatch& watch) : watch_(watch), run_(watch.depth_) {
  if (run_ > 0) watch_.runs_[run_ - 1]->Waiting.store(true);
}

// The beat comes first: the watch never sees the run running again with a beat from before the wait.
TScriptWatch::TWait::~TWait() {
  if (run_ == 0) return;
  watch_.Beat();
  watch_.runs_[run_ - 1]->Waiting.store(false);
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
    if (fenceAll_) FenceAllThreads();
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
  if (run->Waiting.load()) {
    seenSerial_ = run->Serial;
    seenAt_ = now;
    return;
  }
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

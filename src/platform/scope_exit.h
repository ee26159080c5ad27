// Undo on every exit: a guard that runs a step when its scope ends, however it ends.
#pragma once
#include <utility>

namespace kv {

// Runs its step when the scope ends (return, exception or fall-through) unless Dismiss was called.
// The step must not throw: it runs while an exception may already be in flight.
template <class Step>
class TScopeExit {
 public:
  explicit TScopeExit(Step step) : step_(std::move(step)) {}
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  ~TScopeExit() {
    if (armed_) step_();
  }
  // Keeps what the scope did: the step will not run.
  void Dismiss() { armed_ = false; }

 private:
  Step step_;
  bool armed_ = true;
};

// Puts a variable back to the value it had when the guard was made.
template <class T>
class TRestoreOnExit {
 public:
  explicit TRestoreOnExit(T& slot) : slot_(slot), saved_(slot) {}
  // Saves the current value, then sets the new one for the scope.
  TRestoreOnExit(T& slot, T value) : slot_(slot), saved_(std::move(slot)) { slot_ = std::move(value); }
  TRestoreOnExit(const TRestoreOnExit&) = delete;
  TRestoreOnExit& operator=(const TRestoreOnExit&) = delete;
  ~TRestoreOnExit() { slot_ = std::move(saved_); }

 private:
  T& slot_;
  T saved_;
};

}  // namespace kv

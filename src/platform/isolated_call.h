// Work that a library may crash or hang on when it meets bad outside input, run in a forked copy of
// this process: only the copy goes down, and the caller gets an answer or the reason there is none.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace kv::process {

struct TIsolatedAnswer {
  bool Answered = false;
  std::string Answer;   // what the work returned, when Answered
  std::string Failure;  // why there is no answer: "stopped by signal 11 (Segmentation fault)", ...
};

// Runs `work` in a child process made by fork and returns what it returned. The child runs `work`
// alone and leaves without the exit handlers of this process (its windows, files and sound are the
// parent's); it is killed when it runs longer than `limit`. The caller must keep other threads
// from holding locks that `work` takes (the child has no other thread to release them). An
// exception that leaves `work` counts as a failure.
TIsolatedAnswer CallIsolated(const std::function<std::string()>& work, std::chrono::milliseconds limit,
                             size_t extraMemory = 0);

}  // namespace kv::process

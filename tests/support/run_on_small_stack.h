// Runs a piece of test code on a thread of a small fixed stack, so that a recursion as deep as the
// input is long overflows in every build (a plain build's 8 MB main stack hides one that is only
// a few hundred thousand frames deep; ASan's larger frames show it only in the sanitized tree).
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>

namespace kv::test {

// 256 KB: room for a walk of constant depth under the sanitizers, far too little for one frame per
// item of a file or script.
inline constexpr size_t kSmallStackBytes = 256 * 1024;

// Calls `work` on a new thread whose stack is `stackBytes` and waits for it; an exception `work`
// throws is thrown again here. GoogleTest's EXPECT/ASSERT macros may be used inside.
inline void RunOnSmallStack(const std::function<void()>& work, size_t stackBytes = kSmallStackBytes) {
  struct Job {
    const std::function<void()>* work;
    std::exception_ptr failure;
  } job{&work, nullptr};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    auto* job = static_cast<Job*>(argument);
    try {
      (*job->work)();
    } catch (...) {
      job->failure = std::current_exception();
    }
    return nullptr;
  };
  const int started = pthread_create(&thread, &attributes, run, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) throw std::runtime_error("RunOnSmallStack: the thread could not be started");
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace kv::test

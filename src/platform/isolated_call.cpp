// Forked calls: the answer through a pipe, the end through waitpid.
#include "platform/isolated_call.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/processes.h"
#include "platform/text_utils.h"

namespace kv::process {

namespace {

// The child's end: exit_group itself, which runs no exit handler; _exit may be wrapped (a leak
// checker's, which would judge this copy's memory without the parent's other threads).
[[noreturn]] void Leave(int status) {
  ::syscall(SYS_exit_group, status);
  __builtin_unreachable();
}

// The child's status when its work found no more memory within its bound.
constexpr int kOutOfMemoryStatus = 5;

// Field `field` (0: the mapped size, 1: the resident size) of /proc/<process>/statm in bytes; 0
// when /proc does not say.
size_t MemoryBytes(const char* process, int field) {
  char name[64];
  std::snprintf(name, sizeof name, "/proc/%s/statm", process);
  FILE* statm = std::fopen(name, "re");
  if (!statm) return 0;
  unsigned long long pages[2] = {};
  const bool read = std::fscanf(statm, "%llu %llu", &pages[0], &pages[1]) == 2;
  std::fclose(statm);
  return read ? size_t(pages[field]) * size_t(::sysconf(_SC_PAGESIZE)) : 0;
}

// The child's memory bound: its address space (set in the child, where allocations past it fail)
// and its resident memory (watched from here: a sanitizer's allocator reuses address space it
// reserved at start, which no address-space limit sees). Both count from this process's size at
// the call, which the child starts with.
struct TMemoryBound {
  size_t Extra = 0;         // bytes the child may add; 0 for no bound
  size_t AddressSpace = 0;  // the child's whole address space
  size_t Resident = 0;      // the child's whole resident memory
};

TMemoryBound MemoryBound(size_t extra) {
  if (extra == 0) return {};
  return {extra, MemoryBytes("self", 0) + extra, MemoryBytes("self", 1) + extra};
}

// The child's side: its address space bounded, the work's answer written whole, then the end.
[[noreturn]] void AnswerAndLeave(int out, const std::function<std::string()>& work, const TMemoryBound& bound) {
  // A fault ends the child as the signal does, whatever handler the parent (or a sanitizer) set.
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(fault, SIG_DFL);
  if (bound.Extra > 0) {
    const rlimit limit{bound.AddressSpace, bound.AddressSpace};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) Leave(kOutOfMemoryStatus);
  }
  int status = 0;
  try {
    const std::string answer = work();
    for (size_t done = 0; done < answer.size();) {
      const ssize_t n = ::write(out, answer.data() + done, answer.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Leave(4);
      done += size_t(n);
    }
  } catch (const std::bad_alloc&) {
    status = kOutOfMemoryStatus;
  } catch (...) {
    status = 3;
  }
  Leave(status);
}

// How the parent's wait for the answer ended.
enum class TWaitEnd { Ended, Deadline, Memory };

// Reads the pipe to its end, to the deadline or until the child's resident memory passes its
// bound (a pipe that cannot be watched ends the child as the deadline does, rather than wait on it
// for good).
TWaitEnd ReadUntilEnd(int in, std::string& answer, std::chrono::steady_clock::time_point deadline, pid_t child,
                      const TMemoryBound& bound) {
  const std::string process = std::to_string(child);
  const int64_t pollMilliseconds = bound.Extra > 0 ? 50 : 1000;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return TWaitEnd::Deadline;
    if (bound.Extra > 0 && MemoryBytes(process.c_str(), 1) > bound.Resident) return TWaitEnd::Memory;
    pollfd ready{in, POLLIN, 0};
    const int polled = ::poll(&ready, 1, int(std::min<int64_t>(left.count(), pollMilliseconds)));
    if (polled < 0 && errno != EINTR) return TWaitEnd::Deadline;
    if (polled <= 0) continue;
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return TWaitEnd::Ended;
    answer.append(buffer, size_t(n));
  }
}

std::string OutOfMemory(const TMemoryBound& bound) {
  return Format("needed more than its %zu MB of memory", bound.Extra >> 20);
}

std::string EndOf(int status, const TMemoryBound& bound) {
  if (WIFSIGNALED(status))
    return "stopped by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryStatus && bound.Extra > 0) return OutOfMemory(bound);
  if (WIFEXITED(status)) return "ended with status " + std::to_string(WEXITSTATUS(status));
  return "ended in an unknown way";
}

}  // namespace

TIsolatedAnswer CallIsolated(const std::function<std::string()>& work, std::chrono::milliseconds limit,
                             size_t extraMemory) {
  TIsolatedAnswer result;
  const TMemoryBound bound = MemoryBound(extraMemory);
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    result.Failure = std::string("could not start: ") + std::strerror(errno);
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const pid_t child = ::fork();
  if (child < 0) {
    result.Failure = std::string("could not start: ") + std::strerror(errno);
    ::close(pipe[0]);
    ::close(pipe[1]);
    return result;
  }
  if (child == 0) {
    ::close(pipe[0]);
    AnswerAndLeave(pipe[1], work, bound);
  }
  ::close(pipe[1]);
  const TWaitEnd end = ReadUntilEnd(pipe[0], result.Answer, deadline, child, bound);
  ::close(pipe[0]);
  if (end != TWaitEnd::Ended) ::kill(child, SIGKILL);
  const int status = WaitStatus(child);
  if (end == TWaitEnd::Deadline) {
    result.Failure = Format("did not finish within %g s", double(limit.count()) / 1000);
  } else if (end == TWaitEnd::Memory) {
    result.Failure = OutOfMemory(bound);
  } else if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    result.Answered = true;
    return result;
  } else {
    result.Failure = status == -1 ? "ended in an unknown way" : EndOf(status, bound);
  }
  result.Answer.clear();
  return result;
}

}  // namespace kv::process

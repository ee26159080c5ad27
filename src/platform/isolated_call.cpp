// Forked calls: the answer through a pipe, the end through waitpid.
#include "platform/isolated_call.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// The child's side: the work's answer written whole, then the end.
[[noreturn]] void AnswerAndLeave(int out, const std::function<std::string()>& work) {
  // A fault ends the child as the signal does, whatever handler the parent (or a sanitizer) set.
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(fault, SIG_DFL);
  int status = 0;
  try {
    const std::string answer = work();
    for (size_t done = 0; done < answer.size();) {
      const ssize_t n = ::write(out, answer.data() + done, answer.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Leave(4);
      done += size_t(n);
    }
  } catch (...) {
    status = 3;
  }
  Leave(status);
}

// Reads the pipe to its end or to the deadline; false when the deadline came first (or the pipe
// could not be watched, which ends the child the same way rather than wait on it for good).
bool ReadUntilEnd(int in, std::string& answer, std::chrono::steady_clock::time_point deadline) {
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{in, POLLIN, 0};
    const int polled = ::poll(&ready, 1, int(std::min<int64_t>(left.count(), 1000)));
    if (polled < 0 && errno != EINTR) return false;
    if (polled <= 0) continue;
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    answer.append(buffer, size_t(n));
  }
}

std::string EndOf(int status) {
  if (WIFSIGNALED(status))
    return "stopped by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  if (WIFEXITED(status)) return "ended with status " + std::to_string(WEXITSTATUS(status));
  return "ended in an unknown way";
}

}  // namespace

TIsolatedAnswer CallIsolated(const std::function<std::string()>& work, std::chrono::milliseconds limit) {
  TIsolatedAnswer result;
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
    AnswerAndLeave(pipe[1], work);
  }
  ::close(pipe[1]);
  const bool ended = ReadUntilEnd(pipe[0], result.Answer, deadline);
  ::close(pipe[0]);
  if (!ended) ::kill(child, SIGKILL);
  const int status = WaitStatus(child);
  if (!ended) {
    result.Failure = Format("did not finish within %g s", double(limit.count()) / 1000);
  } else if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    result.Answered = true;
    return result;
  } else {
    result.Failure = status == -1 ? "ended in an unknown way" : EndOf(status);
  }
  result.Answer.clear();
  return result;
}

}  // namespace kv::process

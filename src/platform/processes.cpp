// Processes through posix_spawn, waitpid, kill and /proc.
#include "platform/processes.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace kv::process {

// Returns the child's pid, or the error number negated. The argv pointers borrow from `program`
// and `arguments`, which outlive the call.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The change of directory happens in the child; this process keeps its own.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t child = 0;
  // Only a bare name is searched for along PATH; one with a slash is taken as a path.
  bool searchPath = program.find('/') == std::string::npos;
  int error = searchPath ? posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ)
                         : posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error ? -error : child;
}

int WaitStatus(pid_t child) {
  int status = 0;
  // A signal may interrupt the wait, which then starts again; another error, such as a pid that is
  // no child of ours, gives -1.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

int WaitFor(pid_t child) {
  const int status = WaitStatus(child);
  // A child killed by a signal has no exit code and gives -1 as well.
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Release(pid_t child) {
  // Waiting on a detached thread reaps the child when it ends, so no zombie stays and the caller
  // does not block.
  std::thread([child] { WaitFor(child); }).detach();
}

std::string ExecutableName(pid_t pid) {
  if (pid <= 0) return "";
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink(proc + "/exe", ec);
  if (!ec) {
    std::string name = exe.filename().string();
    constexpr std::string_view kDeleted = " (deleted)";  // the program file was replaced meanwhile
    if (name.ends_with(kDeleted)) name.resize(name.size() - kDeleted.size());
    return name;
  }
  // The link may be unreadable, as for another user's process; the kernel's short command name (at
  // most 15 characters) serves instead.
  std::string comm;
  std::getline(std::ifstream(proc + "/comm"), comm);
  return comm;
}

// Zero and negative pids would make kill() signal whole process groups.
bool Terminate(pid_t pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }

bool Running(pid_t pid) {
  // Signal 0 only tests that the process exists; EPERM means it does but may not be signalled.
  if (pid <= 0 || (kill(pid, 0) != 0 && errno != EPERM)) return false;
  std::string stat;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
  size_t close = stat.rfind(')');  // the command name may hold blanks and parentheses
  // In "42 (a b) Z 1" the state letter stands two past the last parenthesis. A zombie counts as
  // ended, an unreadable stat as running.
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false, quoted = false;
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if ((c == ' ' || c == '\t') && !quoted) {
      // The flag, not the text, marks an argument, so "" yields an empty one.
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    inArgument = true;
    if (c == '\\') {
      // Backslashes are special only before a quote: three and a quote give one backslash and a
      // literal quote; two give one backslash and leave the quote to open or close quoting.
      size_t n = line.find_first_not_of('\\', i);
      size_t count = (n == std::string_view::npos ? line.size() : n) - i;
      i += count;
      if (i < line.size() && line[i] == '"') {
        current.append(count / 2, '\\');
        if (count % 2) {
          current += '"';
          ++i;
        }
      } else {
        current.append(count, '\\');
      }
    } else if (c == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        current += '"';  // "" inside quotes is a literal quote
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    } else {
      current += c;
      ++i;
    }
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

}  // namespace kv::process

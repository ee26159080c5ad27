// Programs, documents, the session's end and mailslots.
#include "hostlib/system_actions.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hostlib/script_paths.h"
#include "platform/processes.h"
#include "platform/exceptions.h"
#include "platform/random_seed.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// The file-system path of a script path; "" for one that cannot name a file.
std::string NativePath(const std::string& scriptPath) {
  try {
    // Turns the exception for an impossible path into an empty string, which callers test for.
    return HostPath(scriptPath);
  } catch (const Exception&) {
    return "";
  }
}

// Takes the result of Spawn: a positive process id, or a negated errno value that is mapped to a
// ShellExecute code. For example -ENOENT gives 2, and errors without a case of their own give 31.
uint32_t SpawnResult(pid_t child) {
  if (child > 0) {
    process::Release(child);
    return kShellExecuteStarted;
  }
  switch (-child) {
    case ENOENT: return SE_ERR_FNF;
    case ENOTDIR: return SE_ERR_PNF;
    case EACCES:
    case EPERM: return SE_ERR_ACCESSDENIED;
    case ENOEXEC: return ERROR_BAD_FORMAT;
    default: return SE_ERR_NOASSOC;
  }
}

// Hands a folder, document or URL to the desktop's opener; no opener is no association.
uint32_t OpenWithDesktop(const std::string& target, const std::string& directory) {
  pid_t child = process::Spawn("xdg-open", {target}, directory);
  // ENOENT here means that the opener is missing, not the target, so it must not be reported as
  // file not found.
  return child == -ENOENT ? SE_ERR_NOASSOC : SpawnResult(child);
}

bool IsUrl(const std::string& text) {
  return text.find("://") != std::string::npos || StartsText("mailto:", text);
}

}  // namespace

uint32_t ShellExecuteFile(const std::string& operation, const std::string& fileName, const std::string& parameters,
                          const std::string& directory) {
  if (!operation.empty() && !SameText(operation, "open") && !SameText(operation, "explore")) return SE_ERR_NOASSOC;
  std::string folder = directory.empty() ? "" : NativePath(directory);
  struct stat info {};
  // A given folder must exist before anything is started, even for a URL; no folder at all is
  // passed on as "".
  if (!directory.empty() && (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
    return SE_ERR_PNF;
  if (fileName.empty() || fileName[0] == '-') return SE_ERR_FNF;  // never an option of the opener
  if (IsUrl(fileName)) return OpenWithDesktop(fileName, folder);
  std::string path = NativePath(fileName);
  if (!path.empty() && stat(path.c_str(), &info) == 0) {
    // With "./" in front, a relative path beginning with '-' cannot be taken for an option.
    if (path[0] != '/') path = "./" + path;
    // Folders usually carry the execute bit too, so only regular files count as programs;
    // everything else goes to the opener.
    if (S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0)
      return SpawnResult(process::Spawn(path, process::SplitCommandLine(parameters), folder));
    return OpenWithDesktop(path, folder);
  }
  // A bare program name is looked up on PATH, as Windows looks in its search path.
  if (fileName.find_first_of("\\/:") == std::string::npos)
    return SpawnResult(process::Spawn(fileName, process::SplitCommandLine(parameters), folder));
  return SE_ERR_FNF;
}

bool StartProgramAndWait(const std::string& fileName, const std::string& parameters, const std::string& directory) {
  std::string path = NativePath(fileName);
  if (path.empty()) return false;
  if (path[0] != '/') path = "./" + path;  // the program itself, not one found on PATH
  std::string folder = directory.empty() ? "" : NativePath(directory);
  pid_t child = process::Spawn(path, process::SplitCommandLine(parameters), folder);
  if (child <= 0) return false;
  // Blocks until the program ends. Its exit status is not looked at, so true says only that it was
  // started.
  process::WaitFor(child);
  return true;
}

// Only builds the command; running it is left to the caller.
std::optional<std::vector<std::string>> ExitCommand(int32_t flags) {
  constexpr int32_t kForce = 4, kForceIfHung = 16, kKnown = 1 | 2 | kForce | 8 | kForceIfHung;
  if (flags & ~kKnown) return std::nullopt;
  // The forcing bits are removed before the action is chosen: 6 becomes 2 and restarts, 20 becomes
  // 0 and logs off. Mixtures such as 3 (shut down and restart) match no action and give nothing.
  int32_t action = flags & ~(kForce | kForceIfHung);
  if (action == 0) {
    const char* session = std::getenv("XDG_SESSION_ID");
    if (!session || !*session) return std::nullopt;
    return std::vector<std::string>{"loginctl", "terminate-session", session};
  }
  if (action == 2) return std::vector<std::string>{"systemctl", "reboot"};
  if (action == 1 || action == 8 || action == 9) return std::vector<std::string>{"systemctl", "poweroff"};
  return std::nullopt;
}

std::string MailslotFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute folder is accepted; a relative one would depend on the current directory.
  return runtime && runtime[0] == '/' ? std::string(runtime) + "/korvanta/mailslot" : "";
}

bool WriteMailslotMessage(const std::string& machine, const std::string& mailslot, const std::string& text) {
  if (machine.empty() || mailslot.empty() || text.empty()) return false;
  char host[256] = {};
  // One byte is held back from the zeroed buffer, so the name stays terminated even when it is cut
  // short.
  gethostname(host, sizeof host - 1);
  if (machine != "." && !SameText(machine, host)) return false;  // no network mailslots
  std::string path = MailslotFolder();
  if (path.empty()) return false;
  // Each part of the name is a folder below the mailslot folder, never a way out of it.
  size_t start = 0;
  for (;;) {
    size_t end = mailslot.find_first_of("\\/", start);
    std::string part = mailslot.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty part comes from a leading, trailing or doubled separator and refuses the whole
    // name; "a\b" becomes the path "/a/b" below the folder.
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) return false;
    path += "/" + part;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that exactly fills sun_path is refused too, which leaves room for the final NUL that
  // the zeroed address supplies.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  Randomize();
  NextRandom();
  // The number is padded to three digits: 7 with the text "Hi" gives "007Hi ".
  std::string message = Format("%.3d", RandomInt(999) + 1) + text + " ";
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The message goes out as a single datagram. Without a socket bound at that path sendto returns
  // -1, which fails the size comparison below.
  ssize_t sent = sendto(fd, message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
                        sizeof address);
  close(fd);
  return sent == static_cast<ssize_t>(message.size());
}

}  // namespace kv

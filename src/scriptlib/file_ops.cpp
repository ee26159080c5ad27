/*
 * Carries out the script file functions with POSIX calls, while scripts see Windows-style names.
 * Names bound for a system call go through WithNative, which reports failure as -1 with errno set.
 * The whole-file operations open through OpenFile, leave closing to a scope guard and raise errors
 * through Fail; most other disk operations reduce the outcome to a bool. The Extract functions and
 * ChangeFileExt work on the text of the name alone. The current directory belongs to the whole
 * process, so ChDir and SetCurrentDir change what relative names mean to later calls.
 */
#include "scriptlib/file_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/exceptions.h"
#include "platform/scope_exit.h"
#include "platform/text_utils.h"
#include "platform/windows_path.h"

namespace kv::fileops {

namespace {
// Runs a system call on the native name of a script's file name. An unmapped drive or a network
// name has no native name: the call is not made and fails as for a missing file, so that nothing is
// ever created or removed in its place.
template <class Call>
int WithNative(std::string_view name, Call call) {
  // Owns the text behind the pointer given to `call`, which must therefore not keep that pointer.
  std::optional<std::string> native = WindowsToNativePath(name);
  if (!native) {
    // No system call ran to set errno, yet OpenFile and ChDir read it after a -1.
    errno = ENOENT;
    return -1;
  }
  return call(native->c_str());
}

// Gives the name for error messages. A relative "a.txt" in "C:\game" becomes "C:\game\a.txt"; a
// name that is absolute or cannot be translated stays as it is.
std::string FullName(std::string_view name) {
  auto native = WindowsToNativePath(name);
  if (!native || (!native->empty() && (*native)[0] == '/')) return std::string(name);
  std::string dir = GetCurrentDir();
  return dir + (!dir.empty() && dir.back() == '\\' ? "" : "\\") + std::string(name);
}

// The error code comes in as an argument because FullName makes system calls of its own, which may
// overwrite errno before the text is built.
[[noreturn]] void Fail(const char* what, std::string_view name, int error) {
  throw Exception(Format("Cannot %s file \"%s\". %s", what, FullName(name).c_str(), std::strerror(error)));
}

// One write may take only part of the data: if 4 of 10 bytes go out, the next round sends the
// other 6.
void WriteAll(int fd, std::string_view data, std::string_view name) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so it is reported as a full disk; going on would loop
    // without progress.
    if (n <= 0) Fail("write", name, n < 0 ? errno : ENOSPC);
    data.remove_prefix(size_t(n));
  }
}

// The caller owns the descriptor and must close it. The mode 0666 counts only when O_CREAT makes a
// file, and the process's umask reduces it.
int OpenFile(std::string_view name, int flags, const char* what) {
  int fd = WithNative(name, [&](const char* path) { return open(path, flags | O_CLOEXEC, 0666); });
  if (fd < 0) Fail(what, name, errno);
  return fd;
}

// stat follows links, so a link to a regular file counts as a file. A failed call gives false
// before `st` is looked at.
bool IsKind(std::string_view name, mode_t kind) {
  struct stat st{};
  return WithNative(name, [&](const char* path) { return stat(path, &st); }) == 0 && (st.st_mode & S_IFMT) == kind;
}

// For "C:\a\b.txt" and the delimiters "\:", the last one is at index 4, so the result is 5; 0
// means there is none.
size_t PartUpToLastDelimiter(std::string_view name, std::string_view delimiters) {
  size_t at = name.find_last_of(delimiters);
  return at == std::string_view::npos ? 0 : at + 1;  // the length of the part up to it
}
}  // namespace

void SaveStringToFile(std::string_view fileName, std::string_view data) {
  // O_TRUNC empties an existing file at once, so its old content is gone even if the write then
  // fails.
  int fd = OpenFile(fileName, O_WRONLY | O_CREAT | O_TRUNC, "create");
  // Set up before WriteAll, which may throw, so that the descriptor is closed on that path too.
  TScopeExit closeFile([fd] { close(fd); });
  WriteAll(fd, data, fileName);
}

std::string LoadStringFromFile(std::string_view fileName) {
  // Non-blocking so that a pipe's name cannot hang the game; only regular files are read.
  int fd = OpenFile(fileName, O_RDONLY | O_NONBLOCK, "open");
  TScopeExit closeFile([fd] { close(fd); });
  struct stat st{};
  // Asks about the open descriptor and not the name, so that type and size belong to the very file
  // being read.
  if (fstat(fd, &st) != 0) Fail("read", fileName, errno);
  // A directory can be opened for reading, so it is turned away only here.
  if (!S_ISREG(st.st_mode)) Fail("open", fileName, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  // The size is fixed at this point: bytes added to the file later are not read, and an empty file
  // skips the loop.
  std::string data(size_t(st.st_size), '\0');
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("read", fileName, errno);
    if (n == 0) break;  // the file shrank since it was opened: what is there
    done += size_t(n);
  }
  // Cuts off the zero bytes that were never filled: with 60 of 100 bytes read, 60 are returned.
  data.resize(done);
  return data;
}

void AppendStringToFile(std::string_view fileName, std::string_view data) {
  // Returns before the open, so appending nothing to a missing file raises no error.
  if (data.empty()) return;
  // Without O_CREAT the file must already exist. O_APPEND puts each write at the end of the file
  // as it is at that moment.
  int fd = OpenFile(fileName, O_WRONLY | O_APPEND, "open");
  TScopeExit closeFile([fd] { close(fd); });
  WriteAll(fd, data, fileName);
}

bool FileExists(std::string_view fileName) { return IsKind(fileName, S_IFREG); }

// lstat looks at a link itself, so a link is removed even if it points to a directory or to
// nothing. A real directory gives false.
bool DeleteFile(std::string_view fileName) {
  return WithNative(fileName, [](const char* path) {
           struct stat st{};
           return lstat(path, &st) == 0 && !S_ISDIR(st.st_mode) ? unlink(path) : -1;
         }) == 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  return WithNative(oldName, [&](const char* from) {
           // RENAME_NOREPLACE has the kernel refuse a taken name within the rename itself; a
           // separate test beforehand would leave a gap in which the name could appear.
           return WithNative(newName, [&](const char* to) { return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); });
         }) == 0;
}

// The errno of the failed call selects the message. An unmapped drive arrives as ENOENT from
// WithNative and so reads "File not found".
void ChDir(std::string_view dir) {
  if (WithNative(dir, chdir) == 0) return;
  switch (errno) {
    case ENOENT: throw EInOutError("File not found");
    case ENOTDIR: case ENAMETOOLONG: case EINVAL: throw EInOutError("Invalid filename");
    case EMFILE: case ENFILE: throw EInOutError("Too many open files");
    case EACCES: case EPERM: throw EInOutError("File access denied");
    default: throw EInOutError(Format("I/O error %d", errno));
  }
}

bool CreateDir(std::string_view dir) {
  // False also when the directory already exists or its parent is missing, since mkdir makes one
  // level only.
  return WithNative(dir, [](const char* path) { return mkdir(path, 0777); }) == 0;
}
// rmdir refuses a directory that is not empty.
bool RemoveDir(std::string_view dir) { return WithNative(dir, rmdir) == 0; }
bool SetCurrentDir(std::string_view dir) { return WithNative(dir, chdir) == 0; }

std::string GetCurrentDir() {
  std::string buffer(4096, '\0');
  // ERANGE means that the buffer is too small, so it doubles from 4096 to 8192 and so on; any
  // other error gives an empty text.
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  return NativeToWindowsPath(buffer.c_str());
}

// For "a.txt" and ";C:\x;D:" the names tried are "a.txt", "C:\x\a.txt" and "D:a.txt", in that
// order.
std::string FileSearch(std::string_view name, std::string_view dirList) {
  if (name.empty()) return "";
  std::string candidate(name);
  while (!FileExists(candidate)) {
    while (!dirList.empty() && dirList[0] == ';') dirList.remove_prefix(1);
    if (dirList.empty()) return "";
    // At the last entry find returns npos; the minimum turns it into the remaining length, which
    // remove_prefix needs.
    size_t end = std::min(dirList.find(';'), dirList.size());
    std::string dir(dirList.substr(0, end));
    dirList.remove_prefix(end);
    // `dir` has at least one character here, because leading semicolons were skipped and an empty
    // list has returned, so back() is valid.
    if (dir.back() != ':' && dir.back() != '\\') dir += '\\';
    candidate = dir + std::string(name);
  }
  return candidate;
}

// "C:\a" gives "C:" and "\\srv\pub\a" gives "\\srv\pub"; a name with neither form gives an empty
// text.
std::string ExtractFileDrive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') return std::string(name.substr(0, 2));
  if (name.substr(0, 2) != "\\\\") return "";
  size_t server = name.find('\\', 2);  // \\server\share: up to the backslash after the share
  if (server == std::string_view::npos) return std::string(name);
  size_t share = name.find('\\', server + 1);
  return std::string(name.substr(0, share));
}

// Cuts at the same place as ExtractFileName, so that the two results joined give the name back:
// "C:\a\" and "b.txt".
std::string ExtractFilePath(std::string_view name) { return std::string(name.substr(0, PartUpToLastDelimiter(name, "\\:"))); }
std::string ExtractFileName(std::string_view name) { return std::string(name.substr(PartUpToLastDelimiter(name, "\\:"))); }

std::string ExtractFileDir(std::string_view name) {
  std::string dir = ExtractFilePath(name);
  size_t n = dir.size();
  // Drops the closing backslash except where it marks a root: "C:\a\" becomes "C:\a", while "C:\"
  // and a lone "\" stay.
  if (n >= 2 && dir[n - 1] == '\\' && dir[n - 2] != '\\' && dir[n - 2] != ':') dir.pop_back();
  return dir;
}

std::string ExtractFileExt(std::string_view name) {
  // The backslash and colon are searched for too, so that a dot in a directory name does not
  // count: "C:\a.b\c" has no extension, and "x.tar.gz" has ".gz".
  size_t dot = name.find_last_of(".\\:");
  if (dot == std::string_view::npos || name[dot] != '.') return "";
  return std::string(name.substr(dot));
}

std::string ChangeFileExt(std::string_view name, std::string_view ext) {
  // A name without an extension is its own stem, so `ext` is simply appended; an empty `ext`
  // removes the old one.
  std::string_view stem = name.substr(0, name.size() - ExtractFileExt(name).size());
  return std::string(stem) + std::string(ext);
}

}  // namespace kv::fileops

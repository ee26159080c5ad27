/*
 * Bytes go to a temporary file beside the target, and only the rename in Commit puts them at the
 * target path. A descriptor of -1 tells the destructor that nothing is left to close or remove.
 */
#include "platform/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exceptions.h"

namespace kv {

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  TAtomicFileWriter writer(path);
  writer.Write(bytes);
  writer.Commit();
}

TAtomicFileWriter::TAtomicFileWriter(std::string path) : path_(std::move(path)) {
  // A name no other writer uses: the process id and a counter. Created with the usual mode, so the
  // umask applies as for any new file.
  static std::atomic<unsigned> counter{0};
  temp_ = path_ + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) throw EFCreateError("Cannot create file \"" + path_ + "\". " + std::strerror(errno));
  struct stat old;
  if (::stat(path_.c_str(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);  // keep the old mode
}

TAtomicFileWriter::~TAtomicFileWriter() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
}

// Takes the error by value, since close and unlink may overwrite errno before the message is
// built.
void TAtomicFileWriter::Fail(int error) {
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  throw EWriteError("Cannot write file \"" + path_ + "\". " + std::strerror(error));
}

void TAtomicFileWriter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
    // A short write is normal: if 4 of 10 bytes went out, the next pass sends the other 6.
    bytes.remove_prefix(size_t(n));
  }
}

void TAtomicFileWriter::Commit() {
  // Must come before the rename, or a crash could leave the target name on data that never reached
  // the disk.
  if (::fsync(fd_) != 0) Fail(errno);
  int fd = fd_;
  // Cleared first so the destructor cannot close the same descriptor number twice.
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(temp_.c_str(), path_.c_str()) != 0) {
    int error = errno;
    ::unlink(temp_.c_str());
    throw EWriteError("Cannot write file \"" + path_ + "\". " + std::strerror(error));
  }
}

}  // namespace kv

// Whole-file writes that a crash cannot leave half done: a temporary file beside the target, flushed
// to disk, then renamed over it.
#pragma once
#include <string>
#include <string_view>

namespace kv {

// Replaces (or creates) `path` with `bytes`. Raises EFCreateError or EWriteError naming the file;
// on failure the old file is untouched and no temporary file is left behind.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same, written piece by piece (a download): the file at `path` changes only at Commit; a
// writer destroyed before its Commit removes the temporary file and leaves the old one as it was.
class TAtomicFileWriter {
public:
  // Creates the temporary file; raises EFCreateError naming `path`.
  explicit TAtomicFileWriter(std::string path);
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;
  ~TAtomicFileWriter();
  // Appends bytes; raises EWriteError naming `path`.
  void Write(std::string_view bytes);
  // Flushes and renames the temporary file over `path`; raises EWriteError naming `path`.
  void Commit();

private:
  [[noreturn]] void Fail(int error);
  std::string path_, temp_;
  int fd_ = -1;
};

}  // namespace kv

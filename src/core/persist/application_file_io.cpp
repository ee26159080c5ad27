#include "core/persist/application_file_io.h"

#include <sys/stat.h>

#include <new>

#include "platform/exceptions.h"

namespace kv {

std::unique_ptr<TStream> OpenApplicationFileStream(const std::string& fileName, unsigned mode) {
  if (mode == fmCreate) return std::make_unique<TFileStream>(fileName, mode);
  std::unique_ptr<TStream> stream = TFileStream::OpenRegularFile(fileName, mode);
  if (!stream) throw EFOpenError("File not found: \"" + fileName + "\"");
  return stream;
}

bool ApplicationFileExists(const std::string& fileName) {
  struct stat status;  // followed through links, as opening follows them
  return stat(fileName.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void RethrowNamingFile(const std::string& fileName) {
  try {
    throw;
  } catch (Exception& e) {
    e.SetMessage(e.Message() + " (file \"" + fileName + "\")");
    throw;
  } catch (const std::bad_alloc&) {
    // A file asking for more memory than there is would otherwise end with "std::bad_alloc" alone.
    throw EReadError("Out of memory while reading (file \"" + fileName + "\")");
  }
}

}  // namespace kv

#include "core/persist/application_file_io.h"

#include <sys/stat.h>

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
  }
}

}  // namespace kv

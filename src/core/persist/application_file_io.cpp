#include "core/persist/application_file_io.h"

#include <filesystem>

#include "platform/exceptions.h"

namespace kv {

std::unique_ptr<TStream> OpenApplicationFileStream(const std::string& fileName, unsigned mode) {
  if (mode != fmCreate && !ApplicationFileExists(fileName))
    throw EFOpenError("File not found: \"" + fileName + "\"");
  return std::make_unique<TFileStream>(fileName, mode);
}

bool ApplicationFileExists(const std::string& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(fileName, error);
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

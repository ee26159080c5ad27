/*
 * Supplies the file-name side of loading and saving for file formats, leaving the content to the
 * stream methods of subclasses. Both file operations record the bare file name, open a stream and
 * hand it to the virtual stream method.
 */
#include "core/persist/data_file.h"

#include "core/persist/application_file_io.h"
#include "platform/assertion.h"

namespace kv {

KV_CLASS_IMPL(TDataFile, TPersistent)

namespace {
// The name after the last folder separator of either kind.
std::string NameWithoutFolder(const std::string& fileName) {
  size_t slash = fileName.find_last_of("/\\");
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}
}  // namespace

std::unique_ptr<TDataFile> TDataFile::NewOfSameClass(const TDataFile* file, TObject* owner) {
  // A class without a creation function gives nullptr as well, so callers check the result.
  if (!file || !file->ClassType()->Create) return nullptr;
  return std::unique_ptr<TDataFile>(static_cast<TDataFile*>(file->ClassType()->Create(owner)));
}

void TDataFile::LoadDataFromFile(const std::string& fileName) {
  // Set before the stream method runs, so a format can already use ResourceName there; it stays
  // changed if opening fails.
  resourceName_ = NameWithoutFolder(fileName);
  std::unique_ptr<TStream> stream = OpenApplicationFileStream(fileName, fmOpenRead | fmShareDenyNone);
  try {
    LoadDataFromStream(*stream);
  } catch (...) {
    RethrowNamingFile(fileName);
  }
}

void TDataFile::SaveDataToFile(const std::string& fileName) {
  resourceName_ = NameWithoutFolder(fileName);
  std::unique_ptr<TStream> stream = OpenApplicationFileStream(fileName, fmCreate);
  SaveDataToStream(*stream);
  stream->Flush();
}

void TDataFile::SaveDataToStream(TStream& stream) {
  std::string message = std::string("Export for ") + ClassName() + " to " + stream.ClassName() +
                        " not available.";
  AssertionFailed(message.c_str(), __FILE__, __LINE__);
}

}  // namespace kv

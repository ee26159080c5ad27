// The model-format registry and TVectorFile.
#include "mesh/vector_file.h"

#include <algorithm>
#include <filesystem>

#include "mesh/base_mesh.h"
#include "platform/assertion.h"
#include "platform/content_path.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TVectorFile, TDataFile)

TVectorFile::TVectorFile(TObject* owner) : TDataFile(owner) {
  KV_ASSERT_MSG(owner && owner->Is<TGLBaseMesh>(), "A model file needs a TGLBaseMesh owner");
}

TGLBaseMesh* TVectorFile::Owner() const { return static_cast<TGLBaseMesh*>(OwnerObject()); }

namespace {

// Whether `path` (with '/' separators) is its own lexically normal form: no empty, "." or ".."
// part between separators.
bool IsLexicallyNormal(std::string_view path) {
  for (size_t start = path.starts_with('/') ? 1 : 0; start < path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if ((part.empty() && end < path.size()) || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// The game folder `root` as an absolute, normal path ending in '/'. An absolute root does not depend
// on the working folder: its form is kept for the next look-up (a model names its related files one
// by one).
const std::string& GameFolderPrefix(const std::string& root) {
  thread_local std::string lastRoot, lastPrefix;
  if (!root.starts_with('/') || root != lastRoot) {
    lastPrefix = std::filesystem::absolute(root).lexically_normal().string();
    if (!lastPrefix.ends_with('/')) lastPrefix += '/';
    // A relative root is made absolute again at the next look-up: the working folder may change.
    lastRoot = root.starts_with('/') ? root : std::string();
  }
  return lastPrefix;
}

}  // namespace

std::optional<std::string> TVectorFile::ResolveRelatedFile(const std::string& name,
                                                           TContentFolderListings* listings) const {
  // The model's folder ends at its last separator (a plain loop: find_last_of looks up every byte in
  // the separator set).
  const std::string& model = ResourceName();
  size_t folderLength = model.size();
  while (folderLength > 0 && model[folderLength - 1] != '/' && model[folderLength - 1] != '\\') --folderLength;
  std::string path;
  path.reserve(folderLength + name.size());
  path.append(model, 0, folderLength).append(name);
  const TContentPathResolver& paths = Owner()->ContentPaths();
  if (path.empty() || path[0] != '/') return paths.TryResolve(path, listings);
  // A model opened by its file-system path inside the game folder: its path within that folder
  // (looked up in place after the folder, which the resolver puts back as its own root).
  if (path.find('\\') != std::string::npos) std::replace(path.begin(), path.end(), '\\', '/');
  if (!IsLexicallyNormal(path)) path = std::filesystem::path(path).lexically_normal().string();
  const std::string& prefix = GameFolderPrefix(paths.Root());
  if (!path.starts_with(prefix))
    throw EInvalidContentPath(Format("Invalid path \"%s\": outside the game folder", path.c_str()));
  return paths.TryResolve(std::string_view(path).substr(prefix.size()), listings);
}

namespace {

// An extension of up to 7 bytes in lower case, packed in a word with its length (so that no two
// extensions share one); 0 for longer ones, which are compared as text.
uint64_t ExtensionKey(std::string_view extension) {
  if (extension.size() > 7) return 0;
  uint64_t key = uint64_t(extension.size() + 1) << 56;
  for (size_t i = 0; i < extension.size(); ++i) key |= uint64_t(uint8_t(LowCase(extension[i]))) << (8 * i);
  return key;
}

}  // namespace

void TVectorFileFormatsList::Add(const std::string& extension, const std::string& description,
                                 const TClassInfo* formatClass) {
  RegisterClass(formatClass);
  formats_.push_back({formatClass, LowerCase(extension), description, 0});
  keys_.push_back(ExtensionKey(extension));
}

const TClassInfo* TVectorFileFormatsList::ClassForExtension(std::string_view extension) const {
  // Every load looks its extension up: a short one is one word compared with each registration's.
  if (const uint64_t key = ExtensionKey(extension)) {
    for (size_t i = keys_.size(); i-- > 0;)
      if (keys_[i] == key) return formats_[i].FormatClass;
    return nullptr;
  }
  for (auto it = formats_.rbegin(); it != formats_.rend(); ++it)
    if (SameText(it->Extension, extension)) return it->FormatClass;
  return nullptr;
}

const TClassInfo* TVectorFileFormatsList::ClassForFileName(std::string_view fileName) const {
  // The extension follows the last dot of the name part (a dot in a folder name does not count):
  // the name is read back from its end only as far as that dot or a separator.
  auto separator = [](char c) { return c == '/' || c == '\\' || c == ':'; };
  size_t start = fileName.size();
  while (start > 0 && fileName[start - 1] != '.' && !separator(fileName[start - 1])) --start;
  const std::string_view extension = start > 0 && fileName[start - 1] == '.' ? fileName.substr(start) : "";
  if (const TClassInfo* cls = ClassForExtension(extension)) return cls;
  const std::string text(extension);
  throw EInvalidVectorFile(Format("Unknown file extension (%s), maybe you forgot to add the support unit to your "
                                  "uses? (GLFile%s?)", text.c_str(), UpperCase(text).c_str()));
}

TVectorFileFormatsList& ModelFormatRegistry() {
  static TVectorFileFormatsList registry;
  return registry;
}

void RegisterModelFormat(const std::string& extension, const std::string& description, const TClassInfo* formatClass) {
  ModelFormatRegistry().Add(extension, description, formatClass);
}

}  // namespace kv

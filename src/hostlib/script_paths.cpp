#include "hostlib/script_paths.h"

#include <unistd.h>

#include "platform/content_path.h"
#include "platform/text_encoding.h"

namespace kv {

static std::string CurrentDirectory() {
  std::string dir(4096, '\0');
  if (!getcwd(dir.data(), dir.size())) return "/";
  dir.resize(dir.find('\0'));
  return Utf8ToCp1252(dir);
}

std::string HostPath(std::string_view scriptPath) {
  std::string path(scriptPath);
  for (char& c : path)
    if (c == '\\') c = '/';
  bool drive = path.size() >= 2 && (path[0] == 'C' || path[0] == 'c') && path[1] == ':';
  if (drive) path.erase(0, 2);
  if (path.empty() || path[0] != '/') path = CurrentDirectory() + "/" + path;
  static const TContentPathResolver root("/");
  std::string_view below = path;
  while (!below.empty() && below.front() == '/') below.remove_prefix(1);
  if (below.empty()) return "/";
  if (auto found = root.TryResolve(below)) return *found;
  return root.PathForCreate(below);
}

}  // namespace kv

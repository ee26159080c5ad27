/*
 * Turns a script path into a file-system path by splitting off the drive's root and resolving the
 * rest below it. What exists is tried first; otherwise a path for creating the file is built.
 */
#include "hostlib/script_paths.h"

#include <unistd.h>

#include "platform/content_path.h"
#include "platform/text_encoding.h"
#include "platform/text_utils.h"
#include "platform/windows_path.h"

namespace kv {

static std::string CurrentDirectory() {
  std::string dir(4096, '\0');
  if (!getcwd(dir.data(), dir.size())) return "/";
  dir.resize(dir.find('\0'));
  // The caller joins this to script text, so it must share that encoding.
  return Utf8ToCp1252(dir);
}

std::string HostPath(std::string_view scriptPath) {
  std::optional<TWindowsPathStart> start = SplitWindowsPath(scriptPath);
  if (!start)
    throw EInvalidContentPath(
        Format("Invalid path \"%s\": no drive of this system holds it", std::string(scriptPath).c_str()));
  // A relative path starts at the current directory, which ".." may leave.
  bool relative = start->Root.empty();
  const std::string root = relative ? std::string("/") : start->Root;
  std::string below = relative ? CurrentDirectory() + "/" + std::string(start->Rest) : std::string(start->Rest);
  // The resolver gets a path relative to the root; one made only of separators becomes empty and
  // means the root itself.
  below.erase(0, below.find_first_not_of("\\/"));
  if (below.empty()) return root;
  const TContentPathResolver resolver(root);
  if (auto found = resolver.TryResolve(below)) return *found;
  return resolver.PathForCreate(below);
}

}  // namespace kv

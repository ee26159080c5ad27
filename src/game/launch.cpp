// Game folder and project name of a run.
#include "game/launch.h"

#include <unistd.h>

#include <filesystem>

#include "platform/text_utils.h"

namespace kv {

namespace fs = std::filesystem;

std::string FileBaseName(std::string_view fileName) {
  return std::string(fileName.substr(0, fileName.find('.')));
}

std::string ProjectFileName(std::string_view executableName) {
  return FileBaseName(executableName) + ".zrp";
}

namespace {

// `path` made absolute against `cwd`, with "." and ".." folded as written (no symlink followed).
std::string LexicalAbsolute(std::string_view path, std::string_view cwd) {
  std::string joined = !path.empty() && path[0] == '/' ? std::string(path) : std::string(cwd) + "/" + std::string(path);
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= joined.size()) {
    size_t end = joined.find('/', at);
    if (end == std::string::npos) end = joined.size();
    std::string part = joined.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    at = end + 1;
  }
  std::string result = "/";
  for (const std::string& part : parts) result += part + "/";
  return result;
}

// The folder of `file` (a path with a '/'), absolute and ending in '/'.
std::string FolderOf(std::string_view file, std::string_view cwd) {
  size_t slash = file.rfind('/');
  return LexicalAbsolute(file.substr(0, slash + 1), cwd);
}

bool IsExecutableFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

std::string NameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool HasProjectExtension(std::string_view name) {
  return name.size() > 4 && SameText(name.substr(name.size() - 4), ".zrp");
}

[[noreturn]] void Usage(const std::string& problem) {
  throw EUsageError(problem + " (usage: " + std::string(kRuntimeName) + " GAMEFOLDER | GAMEFOLDER/NAME.zrp)");
}

// The launch of the project file `file` (an existing path).
TGameLaunch LaunchOfProject(const std::string& file, std::string_view cwd) {
  std::string name = NameOf(file);
  return {FolderOf(file, cwd), name.substr(0, name.size() - 4)};
}

// The launch of the one project table in `folder`.
TGameLaunch LaunchOfFolder(const std::string& folder, std::string_view cwd) {
  std::vector<std::string> projects;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    if (HasProjectExtension(name) && entry.is_regular_file(error)) projects.push_back(name);
  }
  if (error) Usage("cannot read the folder \"" + folder + "\": " + error.message());
  if (projects.size() != 1)
    Usage("\"" + folder + "\" holds " + std::to_string(projects.size()) + " project files (*.zrp), one expected");
  return {LexicalAbsolute(folder, cwd), projects[0].substr(0, projects[0].size() - 4)};
}

}  // namespace

std::string InvokedFolder(std::string_view argv0, std::string_view cwd, std::string_view path) {
  if (argv0.find('/') != std::string_view::npos) return FolderOf(argv0, cwd);
  // A bare name: the first executable of that name on the search path, as the shell finds it.
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find(':', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view entry = path.substr(at, end - at);
    std::string candidate = (entry.empty() ? std::string(".") : std::string(entry)) + "/" + std::string(argv0);
    if (IsExecutableFile(FolderOf(candidate, cwd) + std::string(argv0))) return FolderOf(candidate, cwd);
    at = end + 1;
  }
  // Started by a program that named it freely: the folder of the running file.
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? LexicalAbsolute(".", cwd) : FolderOf(self.string(), cwd);
}

TGameLaunch ResolveGameLaunch(const std::vector<std::string>& args, std::string_view cwd, std::string_view path) {
  const std::string argv0 = args.empty() ? std::string(kRuntimeName) : args[0];
  const std::string name = NameOf(argv0);
  if (name != kRuntimeName) return {InvokedFolder(argv0, cwd, path), name};
  if (args.size() != 2) Usage(args.size() < 2 ? "no game given" : "one game expected");
  const std::string target = !args[1].empty() && args[1][0] == '/' ? args[1] : std::string(cwd) + "/" + args[1];
  std::error_code error;
  if (fs::is_directory(target, error)) return LaunchOfFolder(target, cwd);
  if (HasProjectExtension(NameOf(target)) && fs::is_regular_file(target, error))
    return LaunchOfProject(target, cwd);
  Usage("\"" + args[1] + "\" is neither a game folder nor a project file (*.zrp)");
}

}  // namespace kv

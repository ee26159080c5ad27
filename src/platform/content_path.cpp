// Game content paths: splitting, refusal of escaping paths and case-insensitive matching.
#include "platform/content_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/text_encoding.h"
#include "platform/text_utils.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Letter case folding of Windows-1252: ASCII and the Latin-1 letters (but not x and division).
unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;  // Š Œ Ž
  if (c == 0x9F) return 0xFF;                             // Ÿ
  return c;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

[[noreturn]] void Refuse(std::string_view gamePath, const char* why) {
  throw EInvalidContentPath(
      Format("Invalid path \"%s\": %s", std::string(gamePath).c_str(), why));
}

// The parts of a game path, with "." and empty parts dropped and ".." applied; refuses paths that
// are absolute, carry a drive letter or climb above the root.
std::vector<std::string> SplitGamePath(std::string_view gamePath) {
  if (gamePath.find('\0') != std::string_view::npos) Refuse(gamePath, "it holds a NUL character");
  if (!gamePath.empty() && IsSeparator(gamePath[0]))
    Refuse(gamePath, "absolute paths are not allowed");
  if (gamePath.size() >= 2 && gamePath[1] == ':')
    Refuse(gamePath, "drive letters are not allowed");
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= gamePath.size()) {
    size_t end = start;
    while (end < gamePath.size() && !IsSeparator(gamePath[end])) ++end;
    std::string_view part = gamePath.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) Refuse(gamePath, "it leads outside the game folder");
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

// The names of `folder`'s entries, as many as could be read.
std::vector<std::string> ReadEntryNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

// The entry of `folder` whose name matches `part` (Windows-1252), preferring an exact match;
// empty when none.
std::string FindEntry(const fs::path& folder, const std::string& part, TContentFolderListings* listings) {
  std::string wanted = Cp1252ToUtf8(part);
  std::error_code ec;
  if (fs::exists(folder / wanted, ec)) return wanted;
  std::vector<std::string> read;
  if (!listings) read = ReadEntryNames(folder);
  const std::vector<std::string>& names = listings ? listings->EntryNames(folder.string()) : read;
  std::string best;
  for (const std::string& name : names) {
    // Sorted choice keeps the result stable when several entries differ only in case.
    if (SameName(Utf8ToCp1252(name), part) && (best.empty() || name < best)) best = name;
  }
  return best;
}

// The root with symbolic links followed; empty while it does not exist.
std::string RealRoot(const std::string& root) {
  std::error_code ec;
  fs::path real = fs::canonical(root, ec);
  return ec ? std::string() : real.string();
}

// True when the existing `path` really lies inside `realRoot`, symbolic links followed: a link in the
// game folder that leads elsewhere does not make the place it leads to game content.
bool LiesInside(const fs::path& path, const fs::path& realRoot) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  if (ec || realRoot.empty()) return false;
  auto r = realRoot.begin();
  for (auto p = real.begin(); r != realRoot.end(); ++p, ++r)
    if (p == real.end() || *p != *r) return false;
  return true;
}

}  // namespace

const std::vector<std::string>& TContentFolderListings::EntryNames(const std::string& folder) {
  for (const auto& [path, names] : folders_)
    if (path == folder) return names;
  return folders_.emplace_back(folder, ReadEntryNames(folder)).second;
}

TContentPathResolver::TContentPathResolver(std::string root) : root_(std::move(root)), realRoot_(RealRoot(root_)) {}

std::string TContentPathResolver::CurrentRealRoot() const { return realRoot_.empty() ? RealRoot(root_) : realRoot_; }

std::optional<std::string> TContentPathResolver::TryResolve(std::string_view gamePath,
                                                            TContentFolderListings* listings) const {
  std::vector<std::string> parts = SplitGamePath(gamePath);
  if (parts.empty()) return std::nullopt;
  fs::path path(root_);
  for (const std::string& part : parts) {
    std::string entry = FindEntry(path, part, listings);
    if (entry.empty()) return std::nullopt;
    path /= entry;
  }
  if (!LiesInside(path, CurrentRealRoot())) return std::nullopt;
  return path.string();
}

std::string TContentPathResolver::Resolve(std::string_view gamePath) const {
  std::optional<std::string> found = TryResolve(gamePath);
  if (!found)
    throw EContentNotFound(Format("Cannot open file \"%s\". The system cannot find the file specified.",
                                  std::string(gamePath).c_str()));
  return *found;
}

std::string TContentPathResolver::PathForCreate(std::string_view gamePath) const {
  std::vector<std::string> parts = SplitGamePath(gamePath);
  if (parts.empty()) Refuse(gamePath, "it names no file");
  fs::path path(root_);
  bool matching = true;
  for (const std::string& part : parts) {
    std::string entry = matching ? FindEntry(path, part, nullptr) : std::string();
    if (entry.empty()) {
      // The first missing part: what exists before it must lie inside the root.
      if (matching && !LiesInside(path, CurrentRealRoot())) Refuse(gamePath, "it leads outside the game folder");
      matching = false;
      entry = Cp1252ToUtf8(part);
    }
    path /= entry;
  }
  if (matching && !LiesInside(path, CurrentRealRoot())) Refuse(gamePath, "it leads outside the game folder");
  return path.string();
}

TContentPathResolver& GameContentPaths() {
  static TContentPathResolver resolver(".");
  return resolver;
}

void SetGameFolder(const std::string& folder) { GameContentPaths() = TContentPathResolver(folder); }

}  // namespace kv

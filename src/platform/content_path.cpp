// Game content paths: splitting, refusal of escaping paths and case-insensitive matching.
#include "platform/content_path.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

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

// `folder`/`name`, as std::filesystem joins them.
std::string Join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// Letter case folding of Windows-1252: ASCII and the Latin-1 letters (but not x and division).
unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;  // Š Œ Ž
  if (c == 0x9F) return 0xFF;                             // Ÿ
  return c;
}

[[noreturn]] void Refuse(std::string_view gamePath, const char* why) {
  throw EInvalidContentPath(
      Format("Invalid path \"%s\": %s", std::string(gamePath).c_str(), why));
}

// The parts of a game path, with "." and empty parts dropped and ".." applied; refuses paths that
// are absolute, carry a drive letter or climb above the root.
std::vector<std::string_view> SplitGamePath(std::string_view gamePath) {
  if (gamePath.find('\0') != std::string_view::npos) Refuse(gamePath, "it holds a NUL character");
  if (!gamePath.empty() && IsSeparator(gamePath[0]))
    Refuse(gamePath, "absolute paths are not allowed");
  if (gamePath.size() >= 2 && gamePath[1] == ':')
    Refuse(gamePath, "drive letters are not allowed");
  std::vector<std::string_view> parts;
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

// The match key of a Windows-1252 name: its bytes case folded; an entry's UTF-8 name is keyed by
// its Windows-1252 form.
std::string FoldedKey(std::string_view cp1252) {
  std::string key(cp1252);
  for (char& c : key) c = char(FoldCase(static_cast<unsigned char>(c)));
  return key;
}
std::string EntryKey(std::string_view utf8Name) { return FoldedKey(Utf8ToCp1252(utf8Name)); }

// The listings shared by lookups made without their own.
TFolderListingCache& SharedListings() {
  static TFolderListingCache listings(EntryKey);
  return listings;
}

// Appends `part` (Windows-1252) to `path` in UTF-8; ASCII, the common case, is copied as it is.
void AppendUtf8Part(std::string& path, std::string_view part) {
  if (std::all_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    path += part;
  else
    path += Cp1252ToUtf8(part);
}

// The entry of `folder` whose key is that of `part` (Windows-1252); empty when none. The names are
// sorted: the first match keeps the result stable when several entries differ only in case.
std::string ListedEntry(const std::string& folder, std::string_view part, TContentFolderListings* listings) {
  std::shared_ptr<const TFolderListing> shared;
  if (!listings) shared = SharedListings().Listing(folder);
  const TFolderListing& entries = listings ? listings->Entries(folder) : *shared;
  const std::string key = FoldedKey(part);
  for (size_t i = 0; i < entries.Keys.size(); ++i)
    if (entries.Keys[i] == key) return entries.Names[i];
  return {};
}

// How an entry appended to a path was found.
enum class TEntryKind { Missing, Plain, Link };

// Appends the entry of the folder `path` matching `part` (Windows-1252) to `path`, preferring an exact
// match; whether it is a symbolic link is told by the entry itself (lstat), never by a listing, which
// may be older. `path` is left unchanged when nothing matches.
TEntryKind AppendEntry(std::string& path, std::string_view part, TContentFolderListings* listings) {
  const size_t folderEnd = path.size();
  if (folderEnd > 0 && path.back() != '/') path += '/';
  const size_t nameStart = path.size();
  AppendUtf8Part(path, part);
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    const std::string entry = ListedEntry(path.substr(0, folderEnd), part, listings);
    path.resize(nameStart);
    path += entry;
    if (entry.empty() || lstat(path.c_str(), &info) != 0) {
      path.resize(folderEnd);
      return TEntryKind::Missing;
    }
  }
  return S_ISLNK(info.st_mode) ? TEntryKind::Link : TEntryKind::Plain;
}

// The entry of `folder` whose name matches `part` (Windows-1252), preferring an exact match;
// empty when none.
std::string FindEntry(const std::string& folder, std::string_view part, TContentFolderListings* listings) {
  std::string wanted = Cp1252ToUtf8(part);
  struct stat info;
  if (stat(Join(folder, wanted).c_str(), &info) == 0) return wanted;
  return ListedEntry(folder, part, listings);
}

// The root with symbolic links followed; empty while it does not exist.
std::string RealRoot(const std::string& root) {
  std::error_code ec;
  fs::path real = fs::canonical(root, ec);
  return ec ? std::string() : real.string();
}

// True when the existing `path` really lies inside `realRoot`, symbolic links followed: a link in the
// game folder that leads elsewhere does not make the place it leads to game content.
bool LiesInside(const std::string& path, const std::string& realRoot) {
  if (realRoot.empty()) return false;
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return false;
  const std::string_view inside(real);
  if (realRoot == "/") return true;
  return inside.starts_with(realRoot) && (inside.size() == realRoot.size() || inside[realRoot.size()] == '/');
}

}  // namespace

const TFolderListing& TContentFolderListings::Entries(const std::string& folder) {
  for (const auto& [path, listing] : folders_)
    if (path == folder) return *listing;
  return *folders_.emplace_back(folder, SharedListings().Listing(folder)).second;
}

TContentPathResolver::TContentPathResolver(std::string root) : root_(std::move(root)), realRoot_(RealRoot(root_)) {}

std::string TContentPathResolver::CurrentRealRoot() const { return realRoot_.empty() ? RealRoot(root_) : realRoot_; }

std::optional<std::string> TContentPathResolver::TryResolve(std::string_view gamePath,
                                                            TContentFolderListings* listings) const {
  const std::vector<std::string_view> parts = SplitGamePath(gamePath);
  if (parts.empty()) return std::nullopt;
  std::string path;
  path.reserve(root_.size() + gamePath.size() + 1);  // room for the parts as written, one separator each
  path = root_;
  bool throughLink = false;
  for (std::string_view part : parts) {
    const TEntryKind kind = AppendEntry(path, part, listings);
    if (kind == TEntryKind::Missing) return std::nullopt;
    throughLink |= kind == TEntryKind::Link;
  }
  // Entries that are no links stay inside the folder holding them: only a path through a link needs
  // its real location checked.
  if (throughLink && !LiesInside(path, CurrentRealRoot())) return std::nullopt;
  return path;
}

std::string TContentPathResolver::Resolve(std::string_view gamePath) const {
  std::optional<std::string> found = TryResolve(gamePath);
  if (!found)
    throw EContentNotFound(Format("Cannot open file \"%s\". The system cannot find the file specified.",
                                  std::string(gamePath).c_str()));
  return *found;
}

std::string TContentPathResolver::PathForCreate(std::string_view gamePath) const {
  const std::vector<std::string_view> parts = SplitGamePath(gamePath);
  if (parts.empty()) Refuse(gamePath, "it names no file");
  std::string path = root_;
  bool matching = true;
  for (std::string_view part : parts) {
    std::string entry = matching ? FindEntry(path, part, nullptr) : std::string();
    if (entry.empty()) {
      // The first missing part: what exists before it must lie inside the root.
      if (matching && !LiesInside(path, CurrentRealRoot())) Refuse(gamePath, "it leads outside the game folder");
      matching = false;
      entry = Cp1252ToUtf8(part);
    }
    path = Join(path, entry);
  }
  if (matching && !LiesInside(path, CurrentRealRoot())) Refuse(gamePath, "it leads outside the game folder");
  return path;
}

TContentPathResolver& GameContentPaths() {
  static TContentPathResolver resolver(".");
  return resolver;
}

void SetGameFolder(const std::string& folder) { GameContentPaths() = TContentPathResolver(folder); }

}  // namespace kv

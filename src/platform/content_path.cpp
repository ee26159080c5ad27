// Game content paths: splitting, refusal of escaping paths and case-insensitive matching.
#include "platform/content_path.h"

#include <dirent.h>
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

// Refuses game paths that hold a NUL byte, are absolute or carry a drive letter.
void RefuseRootedPath(std::string_view gamePath) {
  if (gamePath.find('\0') != std::string_view::npos) Refuse(gamePath, "it holds a NUL character");
  if (!gamePath.empty() && IsSeparator(gamePath[0]))
    Refuse(gamePath, "absolute paths are not allowed");
  if (gamePath.size() >= 2 && gamePath[1] == ':')
    Refuse(gamePath, "drive letters are not allowed");
}

// Calls `step` with each part of a game path between separators, empty and "." parts left out,
// until it returns false; whether none did.
template <class TStep>
bool ForEachPart(std::string_view gamePath, TStep&& step) {
  for (size_t start = 0; start <= gamePath.size();) {
    size_t end = start;
    while (end < gamePath.size() && !IsSeparator(gamePath[end])) ++end;
    const std::string_view part = gamePath.substr(start, end - start);
    if (!part.empty() && part != "." && !step(part)) return false;
    start = end + 1;
  }
  return true;
}

// The parts of a game path, with "." and empty parts dropped and ".." applied; refuses paths that
// are absolute, carry a drive letter or climb above the root.
std::vector<std::string_view> SplitGamePath(std::string_view gamePath) {
  RefuseRootedPath(gamePath);
  std::vector<std::string_view> parts;
  ForEachPart(gamePath, [&](std::string_view part) {
    if (part != "..") {
      parts.emplace_back(part);
    } else {
      if (parts.empty()) Refuse(gamePath, "it leads outside the game folder");
      parts.pop_back();
    }
    return true;
  });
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

// Whether `key` is the match key of `part` (Windows-1252), folded as it is compared.
bool IsKeyOf(const std::string& key, std::string_view part) {
  if (key.size() != part.size()) return false;
  for (size_t i = 0; i < part.size(); ++i)
    if (static_cast<unsigned char>(key[i]) != FoldCase(static_cast<unsigned char>(part[i]))) return false;
  return true;
}

// The index in `entries` of the entry whose key is that of `part` (Windows-1252); -1 when none. The
// names are sorted: the first match keeps the result stable when several entries differ only in case.
ptrdiff_t ListedIndex(const TFolderListing& entries, std::string_view part) {
  for (size_t i = 0; i < entries.Keys.size(); ++i)
    if (IsKeyOf(entries.Keys[i], part)) return ptrdiff_t(i);
  return -1;
}

// The entry of `folder` whose key is that of `part` (Windows-1252); empty when none.
std::string ListedEntry(const std::string& folder, std::string_view part, TContentFolderListings* listings) {
  std::shared_ptr<const TFolderListing> shared;
  if (!listings) shared = SharedListings().Listing(folder);
  const TFolderListing& entries = listings ? listings->Entries(folder) : *shared;
  const ptrdiff_t i = ListedIndex(entries, part);
  return i < 0 ? std::string() : entries.Names[size_t(i)];
}

// Appends to the folder `path` a separator and its entry whose key is that of `part`
// (Windows-1252); false, `path` unchanged, when there is none.
bool AppendListedEntry(std::string& path, std::string_view part, TContentFolderListings* listings) {
  std::shared_ptr<const TFolderListing> shared;
  if (!listings) shared = SharedListings().Listing(path);
  const TFolderListing& entries = listings ? listings->Entries(path) : *shared;
  const ptrdiff_t i = ListedIndex(entries, part);
  if (i < 0) return false;
  if (!path.empty() && path.back() != '/') path += '/';
  path += entries.Names[size_t(i)];
  return true;
}

// How an entry appended to a path was found.
enum class TEntryKind { Missing, Plain, Link };

// The index in `entries` of the entry named `utf8` exactly, else of the first whose key is that of
// `part` (its Windows-1252 form); -1 when none.
ptrdiff_t ExactOrListedIndex(const TFolderListing& entries, std::string_view part, std::string_view utf8) {
  ptrdiff_t listed = -1;
  for (size_t i = 0; i < entries.Keys.size(); ++i)
    if (IsKeyOf(entries.Keys[i], part)) {
      if (entries.Names[i] == utf8) return ptrdiff_t(i);
      if (listed < 0) listed = ptrdiff_t(i);
    }
  return listed;
}

// AppendEntry answered by the folder's kept listing while the folder is unchanged since it was read
// (one status call, of the folder, whether the entry is there or not; none for a folder `listings`
// already found current); nullopt, `path` unchanged, when no listing is kept, the folder changed or
// the listing does not tell the entry's kind.
std::optional<TEntryKind> AppendFromKeptListing(std::string& path, std::string_view part,
                                                TContentFolderListings* listings) {
  const std::shared_ptr<const TFolderListing> kept =
      listings ? listings->CurrentKept(path) : SharedListings().CurrentKeptListing(path);
  if (!kept) return std::nullopt;
  const bool ascii = std::all_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const ptrdiff_t i =
      ascii ? ExactOrListedIndex(*kept, part, part) : ExactOrListedIndex(*kept, part, Cp1252ToUtf8(part));
  if (i < 0) return TEntryKind::Missing;
  const unsigned char type = kept->Types[size_t(i)];
  if (type == DT_UNKNOWN) return std::nullopt;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kept->Names[size_t(i)];
  return type == DT_LNK ? TEntryKind::Link : TEntryKind::Plain;
}

// Appends the entry of the folder `path` matching `part` (Windows-1252) to `path`, preferring an exact
// match. Whether it is a symbolic link comes from a listing only while the folder's stamps show the
// listing current; otherwise from the entry itself (lstat), as a listing may be older. `path` is left
// unchanged when nothing matches.
TEntryKind AppendEntry(std::string& path, std::string_view part, TContentFolderListings* listings) {
  if (const std::optional<TEntryKind> kind = AppendFromKeptListing(path, part, listings)) return *kind;
  const size_t folderEnd = path.size();
  if (folderEnd > 0 && path.back() != '/') path += '/';
  AppendUtf8Part(path, part);
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    path.resize(folderEnd);
    if (!AppendListedEntry(path, part, listings) || lstat(path.c_str(), &info) != 0) {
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

std::shared_ptr<const TFolderListing> TContentFolderListings::CurrentKept(const std::string& folder) {
  for (const auto& [path, listing] : current_)
    if (path == folder) return listing;
  std::shared_ptr<const TFolderListing> kept = SharedListings().CurrentKeptListing(folder);
  if (kept) current_.emplace_back(folder, kept);
  return kept;
}

TContentPathResolver::TContentPathResolver(std::string root) : root_(std::move(root)), realRoot_(RealRoot(root_)) {}

std::string TContentPathResolver::CurrentRealRoot() const { return realRoot_.empty() ? RealRoot(root_) : realRoot_; }

std::optional<std::string> TContentPathResolver::TryResolve(std::string_view gamePath,
                                                            TContentFolderListings* listings) const {
  std::string path;
  path.reserve(root_.size() + gamePath.size() + 1);  // room for the parts as written, one separator each
  path = root_;
  bool throughLink = false, any = false;
  // Appends the entry matching `part` to `path`; false when none does.
  auto follow = [&](std::string_view part) {
    any = true;
    const TEntryKind kind = AppendEntry(path, part, listings);
    throughLink |= kind == TEntryKind::Link;
    return kind != TEntryKind::Missing;
  };
  bool found = true;
  if (gamePath.find("..") == std::string_view::npos) {
    // No part steps back (names in model files rarely do): the parts are followed as they are split.
    RefuseRootedPath(gamePath);
    found = ForEachPart(gamePath, follow);
  } else {
    for (std::string_view part : SplitGamePath(gamePath))
      if (!(found = follow(part))) break;
  }
  if (!found || !any) return std::nullopt;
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

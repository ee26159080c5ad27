// Game content paths: the Windows-style relative paths of tables, scripts and model files
// (`Data\Material.zrd`), resolved to files on disk inside one root folder, whatever the letter
// case and separators, and never outside that folder.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exceptions.h"
#include "platform/folder_listing_cache.h"

namespace kv {

// A content path the resolver refuses: absolute, with a drive letter, climbing out of the root,
// or holding a NUL byte. The message names the path as the game wrote it.
KV_EXCEPTION(EInvalidContentPath, EFOpenError);
// A content path that names no file. The message names the path as the game wrote it.
KV_EXCEPTION(EContentNotFound, EFOpenError);

// Folder entries read once for a run of lookups (a model and the files it names): a lookup that
// finds no entry of the exact name searches the folder's entries, and a shared listing found
// current for a folder answers the run's later lookups in it without asking the folder again (a
// model's textures share a folder or two). Entries added or removed after a folder was read are not
// seen, so a listing lives only as long as the run. Without one, lookups share listings that are
// read again whenever the folder changes.
class TContentFolderListings {
public:
  // The entries of `folder`, read on the first request; they stay in place while the listings live.
  const TFolderListing& Entries(const std::string& folder);
  // The shared listing of `folder` when one was kept and current at the run's first request for it
  // (nullptr, asked again next time, when none was).
  std::shared_ptr<const TFolderListing> CurrentKept(const std::string& folder);

private:
  using TNamed = std::pair<std::string, std::shared_ptr<const TFolderListing>>;
  std::vector<TNamed> folders_;
  std::vector<TNamed> current_;
};

// Resolves game content paths below one root folder.
// Paths are Windows-1252 text with '\' or '/' separators (doubled ones and "." are ignored, ".."
// steps back but never above the root); each part is matched against the folder's entries without
// regard to letter case (ASCII and the Latin-1 letters). Results are UTF-8 file-system paths. A path
// whose real location (symbolic links followed) lies outside the root counts as missing.
class TContentPathResolver {
public:
  explicit TContentPathResolver(std::string root);
  // The root folder as given.
  const std::string& Root() const { return root_; }
  // The file-system path of an existing file or folder; raises EInvalidContentPath for a refused
  // path and EContentNotFound when nothing matches.
  std::string Resolve(std::string_view gamePath) const;
  // As Resolve, but nullopt when nothing matches (refused paths still raise). With `listings`,
  // folders are searched through them.
  std::optional<std::string> TryResolve(std::string_view gamePath, TContentFolderListings* listings = nullptr) const;
  // True when the path names an existing file or folder (refused paths still raise).
  bool Exists(std::string_view gamePath) const { return TryResolve(gamePath).has_value(); }
  // The file-system path for a file to be created or replaced: folders (and the file) that exist
  // are matched without regard to case, the parts that do not are kept as written. Raises
  // EInvalidContentPath when the existing part leads outside the root through a symbolic link.
  std::string PathForCreate(std::string_view gamePath) const;

private:
  // The real root, read once (a root created later is read at each look-up).
  std::string CurrentRealRoot() const;
  std::string root_;
  std::string realRoot_;
};

// The process's folder resolver: rooted at the current folder, or at the folder SetGameFolder gave.
// It serves what reads files without a game: tools, tests, and the engine's readers when the object
// they load into was given no resolver. A game session owns its own resolver and hands it down to
// its tables, material libraries and meshes; it never replaces this one.
TContentPathResolver& GameContentPaths();
void SetGameFolder(const std::string& folder);

}  // namespace kv

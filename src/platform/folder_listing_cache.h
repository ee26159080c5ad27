// Folder listings kept between look-ups: a folder is read again only when its entries may have
// changed, told by the folder's identity and time stamps.
#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv {

// The entries of one folder as read at one moment: names (UTF-8, sorted), each one's match key and
// kind.
struct TFolderListing {
  std::vector<std::string> Names;
  std::vector<std::string> Keys;     // Keys[i] is the key of Names[i]
  std::vector<unsigned char> Types;  // Types[i] is the DT_ kind of Names[i] (DT_UNKNOWN when not told)
};

// Listings of folders, each kept while the folder's device, inode, modification and change times
// stay as they were when it was read. Adding, removing or renaming an entry changes the folder's
// times, but two changes within one tick of the file system's clock may leave them equal: a
// listing is therefore kept only when the folder's last change lies `settleTime` or more before the
// moment it was read, so that any later change shows in the times. Safe to use from several threads.
class TFolderListingCache {
public:
  using TKeyOf = std::string (*)(std::string_view name);
  // `keyOf` gives the match key of an entry name; at most `maxFolders` listings are kept.
  explicit TFolderListingCache(TKeyOf keyOf, std::chrono::nanoseconds settleTime = std::chrono::seconds(2),
                               size_t maxFolders = 256);
  // The entries of `folder` as they are now (none when it cannot be read).
  std::shared_ptr<const TFolderListing> Listing(const std::string& folder);
  // The kept listing of `folder` while the folder's stamps show it holds the folder's entries and
  // their kinds as they are now (one status call); nullptr, without a call, when none is kept, and
  // nullptr when the folder changed since.
  std::shared_ptr<const TFolderListing> CurrentKeptListing(const std::string& folder);

private:
  struct TStamp {
    unsigned long long Device = 0, Inode = 0;
    long long Modified = 0, Changed = 0;  // nanoseconds since the epoch
    bool operator==(const TStamp&) const = default;
  };
  struct TKept {
    TStamp Stamp;
    std::shared_ptr<const TFolderListing> Listing;
  };
  std::shared_ptr<const TFolderListing> Read(const std::string& folder) const;
  // The stamp of an existing folder; false for anything else.
  static bool FolderStamp(const std::string& folder, TStamp& stamp);

  TKeyOf keyOf_;
  std::chrono::nanoseconds settleTime_;
  size_t maxFolders_;
  std::mutex mutex_;
  std::unordered_map<std::string, TKept> kept_;
};

}  // namespace kv

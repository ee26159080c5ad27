// Folder listings kept while the folder's stamps are unchanged.
#include "platform/folder_listing_cache.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace kv {

namespace {

long long Nanoseconds(const timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }

}  // namespace

TFolderListingCache::TFolderListingCache(TKeyOf keyOf, std::chrono::nanoseconds settleTime, size_t maxFolders)
    : keyOf_(keyOf), settleTime_(settleTime), maxFolders_(maxFolders) {}

// A folder that cannot be opened gives an empty listing, not an error.
std::shared_ptr<const TFolderListing> TFolderListingCache::Read(const std::string& folder) const {
  std::vector<std::pair<std::string, unsigned char>> entries;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        entries.emplace_back(entry->d_name, entry->d_type);
    closedir(dir);
  }
  // Names and kinds are sorted as pairs, so the three lists filled below stay in step.
  std::sort(entries.begin(), entries.end());
  auto listing = std::make_shared<TFolderListing>();
  listing->Names.reserve(entries.size());
  listing->Keys.reserve(entries.size());
  listing->Types.reserve(entries.size());
  for (auto& [name, type] : entries) {
    // The key is taken before the name is moved away on the next line.
    listing->Keys.push_back(keyOf_(name));
    listing->Names.push_back(std::move(name));
    listing->Types.push_back(type);
  }
  return listing;
}

bool TFolderListingCache::FolderStamp(const std::string& folder, TStamp& stamp) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  stamp = {info.st_dev, info.st_ino, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
  return true;
}

// The lock covers only the copying of the kept entry; the status call runs outside it. The shared
// pointer keeps the listing alive even if another thread drops it meanwhile.
std::shared_ptr<const TFolderListing> TFolderListingCache::CurrentKeptListing(const std::string& folder) {
  std::shared_ptr<const TFolderListing> kept;
  TStamp keptStamp;
  {
    std::lock_guard lock(mutex_);
    const auto found = kept_.find(folder);
    if (found == kept_.end()) return nullptr;
    kept = found->second.Listing;
    keptStamp = found->second.Stamp;
  }
  TStamp now;
  return FolderStamp(folder, now) && now == keptStamp ? kept : nullptr;
}

std::shared_ptr<const TFolderListing> TFolderListingCache::Listing(const std::string& folder) {
  TStamp stamp;
  // Without a stamp there is nothing to compare later, so this result is not kept.
  if (!FolderStamp(folder, stamp)) return Read(folder);
  {
    std::lock_guard lock(mutex_);
    if (auto kept = kept_.find(folder); kept != kept_.end() && kept->second.Stamp == stamp) return kept->second.Listing;
  }
  // The clock is read before the folder: a change made while it is read is newer than `readAt`.
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const long long readAt = Nanoseconds(now);
  std::shared_ptr<const TFolderListing> listing = Read(folder);
  const long long lastChange = std::max(stamp.Modified, stamp.Changed);
  std::lock_guard lock(mutex_);
  // With a settle time of 2 s, a folder changed at 10 s and read at 11.5 s is not kept, since 12 >
  // 11.5; read at 12 s or later, it is.
  if (lastChange + settleTime_.count() <= readAt) {
    // A new folder arriving at a full cache empties all of it; refreshing a folder already kept
    // does not.
    if (kept_.size() >= maxFolders_ && !kept_.count(folder)) kept_.clear();
    // The stamp was taken before the read, so a change made during it shows as a different stamp
    // at the next look-up.
    kept_[folder] = {stamp, listing};
  } else {
    kept_.erase(folder);
  }
  return listing;
}

}  // namespace kv

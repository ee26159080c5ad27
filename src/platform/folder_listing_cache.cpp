// Folder listings kept while the folder's stamps are unchanged.
#include "platform/folder_listing_cache.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

long long Nanoseconds(const timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }

}  // namespace

TFolderListingCache::TFolderListingCache(TKeyOf keyOf, std::chrono::nanoseconds settleTime, size_t maxFolders)
    : keyOf_(keyOf), settleTime_(settleTime), maxFolders_(maxFolders) {}

std::shared_ptr<const TFolderListing> TFolderListingCache::Read(const std::string& folder) const {
  auto listing = std::make_shared<TFolderListing>();
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        listing->Names.emplace_back(entry->d_name);
    closedir(dir);
  }
  std::sort(listing->Names.begin(), listing->Names.end());
  listing->Keys.reserve(listing->Names.size());
  for (const std::string& name : listing->Names) listing->Keys.push_back(keyOf_(name));
  return listing;
}

std::shared_ptr<const TFolderListing> TFolderListingCache::Listing(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return Read(folder);
  const TStamp stamp{info.st_dev, info.st_ino, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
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
  if (lastChange + settleTime_.count() <= readAt) {
    if (kept_.size() >= maxFolders_ && !kept_.count(folder)) kept_.clear();
    kept_[folder] = {stamp, listing};
  } else {
    kept_.erase(folder);
  }
  return listing;
}

}  // namespace kv

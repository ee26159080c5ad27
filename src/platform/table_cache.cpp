/*
 * Hands out parsed tables as shared pointers and parses a file only when its stamp differs from
 * the one kept under its path. Load and Store both add entries through Insert, which updates the
 * byte total and then has Trim evict the least recently used ones. One mutex guards the map, the
 * totals and the counters; it is not recursive, so Insert, which takes it itself, must be called
 * without it.
 */
#include "platform/table_cache.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/datapacket.h"

namespace kv {

TFileStamp FileStampOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw EFOpenError("Cannot open file \"" + path + "\". Not a file");
  // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2000000005.
  return {int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, int64_t(info.st_size),
          uint64_t(info.st_ino), uint64_t(info.st_dev)};
}

TTableCache& TTableCache::Global() {
  static TTableCache cache;
  return cache;
}

std::shared_ptr<const TTableData> TTableCache::Load(const std::string& path) {
  TFileStamp stamp = FileStampOf(path);
  {
    std::lock_guard guard(lock_);
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.Stamp == stamp) {
      it->second.LastUse = ++clock_;
      return it->second.Table;
    }
  }
  // Parsed outside the lock: a large table must not hold up lookups in other tables.
  std::shared_ptr<const TTableData> table = LoadDataPacketFile(path);
  // The file may have changed while it was read; then the next Load reads it again.
  if (FileStampOf(path) == stamp) Insert(path, {stamp, table, table->MemoryUsage(), 0});
  std::lock_guard guard(lock_);
  ++parses_;
  return table;
}

void TTableCache::Store(const std::string& path, std::shared_ptr<const TTableData> table) {
  // Measured before the pointer is moved into the entry.
  size_t bytes = table->MemoryUsage();
  Insert(path, {FileStampOf(path), std::move(table), bytes, 0});
}

void TTableCache::Insert(const std::string& path, TEntry entry) {
  std::lock_guard guard(lock_);
  entry.LastUse = ++clock_;
  auto [it, added] = entries_.try_emplace(path);
  // A replaced entry's size leaves the total first, as when two threads missed the same path and
  // both parsed it.
  if (!added) bytes_ -= it->second.Bytes;
  bytes_ += entry.Bytes;
  it->second = std::move(entry);
  Trim(path);
}

// Expects lock_ to be held. With a budget of 100, an oldest entry of 60, another of 30 and a new
// one of 40, dropping the oldest brings 130 down to 70.
void TTableCache::Trim(const std::string& keep) {
  while (bytes_ > budget_) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->first != keep && (oldest == entries_.end() || it->second.LastUse < oldest->second.LastUse))
        oldest = it;
    // Only the kept table is left, so one larger than the whole budget stays cached.
    if (oldest == entries_.end()) return;
    bytes_ -= oldest->second.Bytes;
    entries_.erase(oldest);
  }
}

void TTableCache::Clear() {
  std::lock_guard guard(lock_);
  entries_.clear();
  bytes_ = 0;
}

void TTableCache::SetBudget(size_t bytes) {
  std::lock_guard guard(lock_);
  budget_ = bytes;
  Trim({});
}

uint64_t TTableCache::ParseCount() const {
  std::lock_guard guard(lock_);
  return parses_;
}

}  // namespace kv

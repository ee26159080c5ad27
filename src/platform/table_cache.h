// Parsed data tables kept by path and file stamp, so that opening a table again does not re-read and
// re-parse an unchanged file. A changed file (other time, size or inode) is read afresh.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/table_data.h"

namespace kv {

// What identifies one version of a file on disk.
struct TFileStamp {
  int64_t ModifiedNs = 0;
  int64_t Size = 0;
  uint64_t Inode = 0;
  uint64_t Device = 0;
  bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file at `path`; raises EFOpenError naming the file when it cannot be seen.
TFileStamp FileStampOf(const std::string& path);

class TTableCache {
public:
  // The cache every dataset of the process uses.
  static TTableCache& Global();

  // The table in the file at `path`: the cached one while the file's stamp is unchanged, else the
  // file parsed again. Raises EFOpenError for a missing file, EDatabaseError for a malformed one.
  std::shared_ptr<const TTableData> Load(const std::string& path);
  // Records `table` as the contents of `path` just written, so that the next Load reuses it.
  void Store(const std::string& path, std::shared_ptr<const TTableData> table);
  // Forgets every table.
  void Clear();
  // Most bytes of parsed tables kept; beyond it the least recently used go (default 256 MiB).
  // A table that a dataset still shows stays in memory until that dataset lets it go.
  void SetBudget(size_t bytes);
  // How many times a file was parsed (tells a cache hit from a miss).
  uint64_t ParseCount() const;

private:
  struct TEntry {
    TFileStamp Stamp;
    std::shared_ptr<const TTableData> Table;
    size_t Bytes = 0;
    uint64_t LastUse = 0;
  };
  void Insert(const std::string& path, TEntry entry);
  void Trim(const std::string& keep);

  mutable std::mutex lock_;
  std::unordered_map<std::string, TEntry> entries_;
  size_t budget_ = size_t(256) << 20;
  size_t bytes_ = 0;
  uint64_t clock_ = 0;
  uint64_t parses_ = 0;
};

}  // namespace kv

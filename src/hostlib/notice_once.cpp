/*
 * Keeps the lines already given in a mutex-guarded set and prints a line only when it is new
 * there.
 */
#include "hostlib/notice_once.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace kv {

bool NoticeOnce(const std::string& line) {
  static std::mutex lock;
  static std::set<std::string> given;
  {
    std::lock_guard guard(lock);
    if (!given.insert(line).second) return false;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  return true;
}

}  // namespace kv

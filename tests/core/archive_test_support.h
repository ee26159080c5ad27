// Helpers shared by the archive tests.
#pragma once
#include <cstdio>
#include <string>

namespace kv {

// Bytes as upper-case hex pairs separated by blanks ("02 7F"), for readable comparisons.
inline std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace kv

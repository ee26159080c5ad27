// A line on stderr once per process: for faults a script cannot see and that would otherwise
// repeat on every call (a registry hive that cannot be read).
#pragma once
#include <string>

namespace kv {

// Writes `line` and a line feed to stderr the first time the process passes it; true then.
bool NoticeOnce(const std::string& line);

}  // namespace kv

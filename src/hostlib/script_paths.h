// Paths as scripts write them (Windows form "C:\Games\x.txt", relative "Data\x.txt", or POSIX
// form), turned into file-system paths. Drive letters are those of windows_path.h ("C:" the root,
// D:, E: ... further mounts); separators may be '\' or '/'; each part below the drive is matched
// without regard to letter case against what exists, so a game written on Windows finds its
// files; parts that do not exist are kept as written.
#pragma once
#include <string>
#include <string_view>

namespace kv {

// The UTF-8 file-system path for a script path (Windows-1252). Relative paths start at the
// current directory. Raises EInvalidContentPath for a path holding a NUL byte, a drive without a
// mount or a network name (\\server\share).
std::string HostPath(std::string_view scriptPath);

}  // namespace kv

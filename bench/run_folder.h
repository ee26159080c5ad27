// The folder of one benchmark run's own, for the files it writes: two runs at once (say, a
// callgrind run beside a timed one) never rewrite each other's files.
#pragma once
#include <errno.h>  // program_invocation_short_name
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kv::bench {

// <temp>/<program>_<process id>: made on the first call, removed with all it holds when the
// program ends.
inline const std::filesystem::path& RunFolder() {
  struct TFolder {
    std::filesystem::path Path = std::filesystem::temp_directory_path() /
                                 (std::string(program_invocation_short_name) + "_" + std::to_string(getpid()));
    TFolder() { std::filesystem::create_directories(Path); }
    ~TFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(Path, ignored);
    }
  };
  static const TFolder folder;
  return folder.Path;
}

}  // namespace kv::bench

// Where kvscript finds the programs and modules that ship with it: in its own folder.
#pragma once
#include <filesystem>
#include <system_error>

namespace kvscript {

// `name` in the folder of the running program; empty with `error` set when /proc cannot tell.
inline std::filesystem::path BesideThisProgram(const char* name, std::error_code& error) {
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path() / name;
}

}  // namespace kvscript

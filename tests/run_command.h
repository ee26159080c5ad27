// Runs a command line for tests of the command-line tools.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace kv {

// Runs `command` through the shell; returns its exit status, with its standard output in `out`.
inline int RunCommand(const std::string& command, std::string& out) {
  FILE* pipe = popen(command.c_str(), "r");
  out.clear();
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return WEXITSTATUS(pclose(pipe));
}

}  // namespace kv

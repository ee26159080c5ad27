// Process start-up: an empty script run by kvscript as a child process, beside `lua -e ''`. Each
// iteration is one whole start (exec, dynamic loading, unit registration, compile of nothing, exit),
// which is what a tool run or a test pays before the first statement.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_folder.h"

extern char** environ;

namespace {

// Runs `argv` with its output thrown away and waits for it; throws when it cannot start or fails.
void RunChild(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
}

// An empty script file, made once.
const std::string& EmptyScript() {
  static const std::string path = [] {
    const std::filesystem::path file = kv::bench::RunFolder() / "empty.pas";
    std::ofstream(file).flush();
    return file.string();
  }();
  return path;
}

void Starts(benchmark::State& state, const std::vector<std::string>& argv) {
  try {
    for (auto _ : state) RunChild(argv);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_KvscriptEmptyProgram(benchmark::State& state) { Starts(state, {KV_KVSCRIPT, EmptyScript()}); }
BENCHMARK(BM_KvscriptEmptyProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KvscriptGameEmptyProgram(benchmark::State& state) { Starts(state, {KV_KVSCRIPT, "--game", EmptyScript()}); }
BENCHMARK(BM_KvscriptGameEmptyProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LuaEmptyProgram(benchmark::State& state) { Starts(state, {KV_LUA, "-e", ""}); }
BENCHMARK(BM_LuaEmptyProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

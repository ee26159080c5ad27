// kvscript: compiles one script with the engine's units and runs it; Print output goes to
// stdout, every message to stderr (compile messages first), exit status 0 only without errors.
// --check compiles only; --game links the units the runtime gives game scripts, which kvscript_game
// holds (docs/kvscript.md).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "script/compiler.h"
#include "script/program_info.h"
#include "script/script_engine.h"
#include "script/strings_unit.h"
#include "scriptlib/script_libraries.h"

#include "game_units.h"

namespace {

constexpr int64_t kMaxTimeoutSeconds = 7 * 24 * 3600;  // a week: longer is a typing error
constexpr int64_t kMaxDataBytes = int64_t(1) << 40;      // 1 TB: far above any machine's memory

void Usage() {
  std::fprintf(stderr,
               "usage: kvscript [--no-opt] [--check] [--game] [--timeout=SECONDS] [--max-data=BYTES] [--max-string=CHARS] "
               "[-I DIR]... "
               "FILE|-\n");
  std::exit(2);
}

// The value of `--name=VALUE`: a whole number from 1 to `max`, else a usage error naming the option.
int64_t PositiveOption(const std::string& name, const char* text, int64_t max) {
  int64_t value = 0;
  const char* end = text + std::strlen(text);
  auto [stop, ec] = std::from_chars(text, end, value);
  if (ec == std::errc() && stop == end && value >= 1 && value <= max) return value;
  std::string shown(text, std::min<size_t>(end - text, 40));  // a long value is cut for the message
  std::fprintf(stderr, "kvscript: %s needs a whole number from 1 to %lld, not \"%s\"\n", name.c_str(),
               static_cast<long long>(max), shown.c_str());
  std::exit(2);
}

bool IsError(const kv::TScrMsg& m) {
  return m.Kind == kv::TMsgKind::Error || m.Kind == kv::TMsgKind::CompilerError ||
         m.Kind == kv::TMsgKind::ExecutionError;
}

// Writes messages [from, end) to stderr; returns whether one of them is an error.
bool Report(const kv::TMsgs& msgs, int from) {
  bool errors = false;
  for (int i = from; i < msgs.Count(); ++i) {
    std::fprintf(stderr, "%s\n", msgs.Msgs(i).AsInfo().c_str());
    errors = errors || IsError(msgs.Msgs(i));
  }
  return errors;
}

// Host functions for benchmarks of host calls: "Bench.HostAdd(A, B)" reads two parameters by name.
// Declared straight into its table, as the unit Strings is: a start then runs none of the declared
// units' generation for it.
class TBenchUnit : public kv::TScrEmptyUnit {
public:
  TBenchUnit() : TScrEmptyUnit("Bench") { StaticSymbols = true; }
  void DeclareSymbols(kv::TSymbolTable& table) override {
    kv::DeclareHostFunction(table, "HostAdd", {{"A", "Integer"}, {"B", "Integer"}}, "Integer", [](kv::TProgramInfo& info) {
      info.WriteResult(info.ReadVarValue("A").AsInteger() + info.ReadVarValue("B").AsInteger());
    });
  }
};

// Appends the bytes of `file` ("-": standard input) to `text`; false, with errno set, when it cannot
// be opened or read (a folder opens but does not read). Read with the system's calls, a regular file
// straight into the text at its size: iostreams would set up their locale at every start, and C's
// streams take a buffer of their own besides ours.
bool ReadSource(const std::string& file, std::string& text) {
  int fd = file == "-" ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool readable = true;
  struct stat st{};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    size_t had = text.size(), size = size_t(st.st_size), got = 0;
    text.resize(had + size);
    while (got < size) {
      ssize_t n = read(fd, text.data() + had + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        readable = n == 0;
        break;
      }
      got += size_t(n);
    }
    text.resize(had + got);
  }
  // The rest (standard input, a pipe, a file that grew) in pieces; one page, so the stack is not
  // probed page by page for a large buffer.
  char piece[4096];
  for (ssize_t n; readable && (n = read(fd, piece, sizeof piece)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readable = false;
    else text.append(piece, size_t(n));
  }
  const int error = errno;
  if (fd != STDIN_FILENO) close(fd);
  errno = error;
  return readable;
}

// The folder of the script `file` (the current one for standard input or a bare name), where its
// includes are looked for by default. Cut from the text, without the file system library, whose
// set-up a start would pay.
std::string ScriptFolder(const std::string& file) {
  size_t slash = file == "-" ? std::string::npos : file.rfind('/');
  if (slash == std::string::npos) return ".";
  size_t end = file.find_last_not_of('/', slash);
  return end == std::string::npos ? "/" : file.substr(0, end + 1);
}

// Ends the process with `status` once its output is written, without the exit handlers and static
// destructors of the program and its libraries: they free what the system takes back anyway and page
// in code of their own, some five pages of an empty script's start. Builds that check memory exit
// normally, so that their leak check runs; returns `status` for them.
int ExitAtOnce(int status) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return status;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  return status;
#endif
#endif
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

// The command line, read before the engine is set up: a --game run goes to another driver first.
struct TOptions {
  bool Optimize = true, CheckOnly = false, Game = false;
  std::optional<int> Timeout;
  std::optional<int64_t> MaxDataSize;
  std::vector<std::string> IncludePaths;
  std::string File;
};

TOptions ReadOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--no-opt") options.Optimize = false;
    else if (arg == "--check") options.CheckOnly = true;
    else if (arg == "--game") options.Game = true;
    else if (arg.rfind("--timeout=", 0) == 0)
      options.Timeout = static_cast<int>(PositiveOption("--timeout", arg.c_str() + 10, kMaxTimeoutSeconds));
    else if (arg.rfind("--max-data=", 0) == 0)
      options.MaxDataSize = PositiveOption("--max-data", arg.c_str() + 11, kMaxDataBytes);
    else if (arg.rfind("--max-string=", 0) == 0)
      kv::SetMaxStringLength(static_cast<int32_t>(PositiveOption("--max-string", arg.c_str() + 13, INT32_MAX)));
    else if (arg == "-I" && i + 1 < argc) options.IncludePaths.push_back(argv[++i]);
    else if (arg.rfind("-I", 0) == 0 && arg.size() > 2) options.IncludePaths.push_back(arg.substr(2));
    else if (options.File.empty() && (arg == "-" || arg[0] != '-')) options.File = arg;
    else Usage();
  }
  if (options.File.empty()) Usage();
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options = ReadOptions(argc, argv);
  if (options.Game && !kvscript::HandOverGame(argv)) return 2;
  kv::RegisterScriptLibraries();
  kv::TScriptEngine engine;
  kv::TConfiguration& config = engine.Config;
  static kv::TScrStringsUnit strings;
  engine.AddUnit(&strings);
  static TBenchUnit bench;
  engine.AddUnit(&bench);
  config.CompilerOptions = kv::coOptimize | kv::coSymbolDictionary | kv::coContextMap;
  if (!options.Optimize) config.CompilerOptions &= ~kv::coOptimize;
  if (options.Timeout) config.Timeout = *options.Timeout;
  if (options.MaxDataSize) config.MaxDataSize = *options.MaxDataSize;
  const std::string& file = options.File;

  std::string source;
  if (!ReadSource(file, source)) {
    std::fprintf(stderr, "kvscript: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
    return 2;
  }
  if (options.IncludePaths.empty()) {
    options.IncludePaths.push_back(ScriptFolder(file));
  }
  config.SetScriptPaths(options.IncludePaths);
  std::optional<kvscript::TGameUnits> gameUnits;
  if (options.Game && !(gameUnits = kvscript::LinkGameUnits(engine))) {
    std::fprintf(stderr, "kvscript: --game needs the game's units, which kvscript_core leaves out: use kvscript\n");
    return 2;
  }

  // Without the game's units nothing of a run outlives the process: it ends without its exit handlers.
  auto finish = [plain = !gameUnits](int status) { return plain ? ExitAtOnce(status) : status; };
  auto program = engine.Compile(source);
  bool errors = Report(program->Msgs, 0);
  if (options.CheckOnly) return finish(errors ? 1 : 0);
  int compileCount = program->Msgs.Count();
  bool ready = program->ProgramState() == kv::psReadyToRun;
  program->Execute();
  // A program that could not start keeps its compile messages and adds one error.
  errors = Report(program->Msgs, ready ? 0 : compileCount) || errors;
  if (program->Result()) {
    const std::string& text = program->Result()->Text;
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  return finish(errors ? 1 : 0);
}

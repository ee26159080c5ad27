// kvscript: compiles one script with the engine's units and runs it; Print output goes to
// stdout, every message to stderr (compile messages first), exit status 0 only without errors.
// --check compiles only; --game links the units the runtime gives game scripts, which kvscript_game
// holds (docs/kvscript.md).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "script/compiler.h"
#include "script/script_unit.h"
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
kv::TScrUnit& BenchUnit() {
  static kv::TScrUnit unit("Bench");
  if (unit.Functions.empty()) {
    unit.StaticSymbols = true;
    unit.AddFunction("HostAdd", {{"A", "Integer"}, {"B", "Integer"}}, "Integer", [](kv::TProgramInfo& info) {
      info.WriteResult(info.ReadVarValue("A").AsInteger() + info.ReadVarValue("B").AsInteger());
    });
  }
  return unit;
}

// Appends the bytes of `file` ("-": standard input) to `text`; false when it cannot be opened. C's
// streams, not iostreams: those would set up their locale at every start.
bool ReadSource(const std::string& file, std::string& text) {
  std::FILE* in = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
  if (!in) return false;
  char buffer[1 << 16];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
  if (in != stdin) std::fclose(in);
  return true;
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
  engine.AddUnit(&BenchUnit());
  config.CompilerOptions = kv::coOptimize | kv::coSymbolDictionary | kv::coContextMap;
  if (!options.Optimize) config.CompilerOptions &= ~kv::coOptimize;
  if (options.Timeout) config.Timeout = *options.Timeout;
  if (options.MaxDataSize) config.MaxDataSize = *options.MaxDataSize;
  const std::string& file = options.File;

  std::string source;
  if (!ReadSource(file, source)) {
    std::fprintf(stderr, "kvscript: cannot open %s\n", file.c_str());
    return 2;
  }
  if (options.IncludePaths.empty()) {
    std::filesystem::path folder = file == "-" ? std::filesystem::path(".") : std::filesystem::path(file).parent_path();
    options.IncludePaths.push_back(folder.empty() ? "." : folder.string());
  }
  config.SetScriptPaths(options.IncludePaths);
  std::optional<kvscript::TGameUnits> gameUnits;
  if (options.Game && !(gameUnits = kvscript::LinkGameUnits(engine))) {
    std::fprintf(stderr, "kvscript: --game needs the game's units, which kvscript_core leaves out: use kvscript\n");
    return 2;
  }

  auto program = engine.Compile(source);
  bool errors = Report(program->Msgs, 0);
  if (options.CheckOnly) return errors ? 1 : 0;
  int compileCount = program->Msgs.Count();
  bool ready = program->ProgramState() == kv::psReadyToRun;
  program->Execute();
  // A program that could not start keeps its compile messages and adds one error.
  errors = Report(program->Msgs, ready ? 0 : compileCount) || errors;
  if (program->Result()) {
    const std::string& text = program->Result()->Text;
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  return errors ? 1 : 0;
}

// What feeds a compilation besides the text: options, limits, search paths, filters, units and
// the shared system table.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/program.h"
#include "script/unit_source.h"

namespace kv {

struct TPrelude;

enum TCompilerOption : unsigned { coOptimize = 1, coSymbolDictionary = 2, coContextMap = 4 };

// Transforms a source text before it is tokenized; filters chain through SubFilter.
class TScrFilter {
public:
  virtual ~TScrFilter() = default;
  virtual std::string Process(const std::string& text, TMsgs& msgs) {
    return SubFilter ? SubFilter->Process(text, msgs) : text;
  }
  std::vector<std::string> DependencyList() const;  // own dependencies, then the sub-filter's
  std::string ClassName = "TScrFilter";
  TScrFilter* SubFilter = nullptr;
  std::vector<std::string> Dependencies;  // unit names
};

// The output routines Print and PrintLn, writing to the run's result text.
class TScrDefaultResultType : public TScrResultType {
public:
  void DeclareResultSymbols(TSymbolTable& table) override;
};

class TConfiguration {
public:
  TConfiguration();
  ~TConfiguration();

  unsigned CompilerOptions = 0;       // set of TCompilerOption
  // Data-stack limit in bytes (16 per value); 0 means 2147483647. The default, 256 MB, stops a
  // runaway script long before it takes the machine's memory.
  int64_t MaxDataSize = 256 * 1024 * 1024;
  int StackChunkSize = 4096;          // slots
  int Timeout = 0;                    // seconds; 0 means none
  // Bytes of include files one compilation may read in total (an include read twice counts
  // twice): a fan-out of includes cannot make a compilation take minutes and gigabytes.
  int64_t MaxIncludedSource = 16 * 1024 * 1024;
  TScrFilter* Filter = nullptr;       // not owned
  // Supplies the text of an include file by name; may leave it empty.
  std::function<void(const std::string& name, std::string& text)> OnInclude;
  std::shared_ptr<TSymbolTable> SystemTable;
  std::vector<IUnitSource*> Units;    // "Internal" first; not owned
  // The script-level classes as the compiler last built them for this configuration.
  std::shared_ptr<const TPrelude> Prelude;

  TScrResultType* ResultType() const { return resultType_ ? resultType_ : &defaultResultType_; }
  void SetResultType(TScrResultType* t) { resultType_ = t; }
  const std::vector<std::string>& ScriptPaths() const { return scriptPaths_; }
  void SetScriptPaths(std::vector<std::string> paths);  // each gets a trailing separator

private:
  std::vector<std::string> scriptPaths_;
  TScrResultType* resultType_ = nullptr;
  mutable TScrDefaultResultType defaultResultType_;
};

// The built-in types, constants and functions every program sees.
std::shared_ptr<TSymbolTable> BuildSystemTable();
// The process-wide unit "Internal".
IUnitSource* InternalUnit();

}  // namespace kv

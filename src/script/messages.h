// Messages of a compile or a run: positions, source files, the message list and the stop exception.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace kv {

// One registered source text: the main script or an included file.
struct TSourceFile {
  std::string SourceFile;  // normalised name ("*MainModule*" for the main script)
  std::string SourceCode;  // the whole text
};

// A position in a source text; Line and Col are 1-based, -1 when unknown.
struct TScriptPos {
  int Pos = -1;                          // 1-based character index
  int Line = -1;                         // 1-based line
  int Col = -1;                          // 1-based column
  const TSourceFile* SourceFile = nullptr;  // the text it lies in; not owned
  bool IsNull() const { return Line == -1 && Col == -1; }
};
inline constexpr TScriptPos NullPos{};

// Raised after a "Stop" operation recorded its message; it only unwinds.
KV_EXCEPTION(EScriptError, Exception);

// A run-time error the engine recorded at Pos (AddExecutionErrorStop). A script handler may catch
// it: the handler withdraws the recorded message, and a re-raise records it again.
class EScriptRunError : public EScriptError {
public:
  EScriptRunError(const TScriptPos& pos, std::string text) : EScriptError(std::move(text)), Pos(pos) {}
  const char* ClassName() const override { return "EScriptError"; }
  TScriptPos Pos;  // where the error was recorded
};

// A stop request or time-out, already recorded: it ends the run, past every handler.
KV_EXCEPTION(EScriptStopped, EScriptError);

enum class TMsgKind : unsigned char { Info, Error, Warning, CompilerError, ExecutionError };

// One message; positioned kinds (warning, compiler and execution errors) carry Pos.
struct TScrMsg {
  TMsgKind Kind;
  std::string Text;
  TScriptPos Pos;
  const std::string& AsString() const { return Text; }  // the bare text
  std::string AsInfo() const;                            // kind prefix, text and position suffix
};

// The message list of one program, with the registry of its source texts.
// A message's quoted parts (echoed names, numbers, file names) cut to 64 characters and "...":
// a script may hold a name of a megabyte.
std::string CutEchoes(const std::string& text);

class TMsgs {
public:
  static constexpr const char* MainModuleName = "*MainModule*";
  // The built-in declarations every program shares (the exception classes), read as a module of
  // this name; like the main script's, it names no file.
  static constexpr const char* SystemModuleName = "*System*";

  const TSourceFile* RegisterSourceFile(const std::string& name, const std::string& text);
  const TSourceFile* FindSourceFile(const std::string& name) const;

  void AddInfo(const std::string& text);
  void AddError(const std::string& text);
  [[noreturn]] void AddErrorStop(const std::string& text);
  void AddCompilerWarning(const TScriptPos& pos, const std::string& text);
  void AddCompilerError(const TScriptPos& pos, const std::string& text);
  [[noreturn]] void AddCompilerErrorStop(const TScriptPos& pos, const std::string& text);
  void AddExecutionError(const TScriptPos& pos, const std::string& text);
  // Records the error and raises it as EScriptRunError.
  [[noreturn]] void AddExecutionErrorStop(const TScriptPos& pos, const std::string& text);
  // Takes back the message recorded for a run-time error that a script handler caught.
  void Withdraw(const EScriptRunError& error);
  // An execution error at the recorded position of `failure` when it is the recorded one.
  void AddRuntimeError(const std::string& text, const void* failure);
  // Keeps the innermost position at which one exception object was seen.
  void SetLastScriptError(const TScriptPos& pos, const void* failure);
  // The position is read only beside its object: forgetting the object forgets both.
  void ResetLastScriptError() { lastObject_ = nullptr; }
  // Every run starts with this: inline, and nothing to destroy when the last run had no message.
  void Clear() {
    if (!msgs_.empty()) msgs_.clear();
    HasErrors = HasCompilerErrors = HasExecutionErrors = false;
    ResetLastScriptError();
  }

  int Count() const { return static_cast<int>(msgs_.size()); }
  const TScrMsg& Msgs(int index) const { return msgs_[index]; }
  std::string AllText() const;  // bare texts, each followed by CR LF

  // What every run reads and writes comes first, in the first 32 bytes.
  bool HasErrors = false;
  bool HasCompilerErrors = false;
  bool HasExecutionErrors = false;

private:
  static std::string Normalise(const std::string& name);
  const void* lastObject_ = nullptr;
  std::vector<TScrMsg> msgs_;
  TScriptPos lastPos_;  // where lastObject_ was last seen; meaningless while it is none
  std::vector<std::unique_ptr<TSourceFile>> sources_;
};

}  // namespace kv

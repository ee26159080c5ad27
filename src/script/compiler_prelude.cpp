// Compiler: the script-level classes every program sees, compiled once for a configuration and
// shared read-only by the programs compiled with it.
#include "script/classes.h"
#include "script/compiler.h"
#include "script/expr_statements.h"
#include "script/messages.h"

namespace kv {

namespace {
// Exception, and EHostException whose objects carry host failures and the engine's run-time
// errors to script handlers.
const char* const kPreludeText = R"(
type Exception = class
  Message: String;
  constructor Create(Msg: String);
end;
constructor Exception.Create(Msg: String);
begin
  Message := Msg;
end;
type EHostException = class(Exception)
  ExceptionClass: String;
  constructor Create(Cls: String; Msg: String);
end;
constructor EHostException.Create(Cls: String; Msg: String);
begin
  ExceptionClass := Cls;
  Message := Msg;
end;
)";
}  // namespace

// Read like a script into a program of its own that never runs: its table owns the classes, its
// messages the text their positions point into.
std::shared_ptr<const TPrelude> TScrCompiler::CompilePrelude(TConfiguration& config, bool optimized) {
  auto prelude = std::make_shared<TPrelude>();
  prelude->Optimized = optimized;
  prelude->Declarations = std::make_unique<TProgram>(config.SystemTable, nullptr, 1, 0);
  TProgram& declared = *prelude->Declarations;
  TScrCompiler compiler;
  compiler.Start(declared, config, optimized ? unsigned{coOptimize} : 0u);
  try {
    TTokenizer tokenizer(kPreludeText, declared.Msgs, TMsgs::SystemModuleName);
    compiler.ReadScript(tokenizer);
    declared.RootTable->PrepareAll();
  } catch (EScriptError&) {
  }
  if (declared.Msgs.HasCompilerErrors) throw Exception("The built-in exception classes do not compile: " + declared.Msgs.AllText());
  auto* hostException = TryAs<TTypeSymbol>(declared.RootTable->LookupOwn("EHostException"));
  declared.HostExceptionClass = hostException ? ClassOf(hostException) : nullptr;
  return prelude;
}

// The shared classes are named in the program's own table, as if the script had declared them
// first: a global of the same name is refused, a local one hides them.
void TScrCompiler::AddPrelude() {
  std::shared_ptr<const TPrelude>& prelude = config_->Prelude;
  if (!prelude || prelude->Declarations->SystemTable != prog_->SystemTable || prelude->Optimized != Optimize())
    prelude = CompilePrelude(*config_, Optimize());
  const TProgram& declared = *prelude->Declarations;
  for (TClassSymbol* cls : declared.ClassSymbols) {
    prog_->RootTable->AddShared(cls);
    prog_->ClassSymbols.push_back(cls);
  }
  prog_->HostExceptionClass = declared.HostExceptionClass;
  prog_->Prelude = prelude;
}

}  // namespace kv

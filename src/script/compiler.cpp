// Compiler driver: units, the script block, VAR, CONST and USES declarations, includes.
#include "script/compiler.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/expr_data.h"
#include "script/expr_statements.h"
#include "script/node_pool.h"
#include "script/routine.h"
#include "script/unit_order.h"

namespace kv {

namespace fs = std::filesystem;

// The 257th open level is refused. When Error throws here, the destructor does not run for the
// unfinished guard and the count stays one too high; Start sets it back to zero for the next
// compilation.
TNestingGuard::TNestingGuard(TScrCompiler& c) : c_(c) {
  if (++c_.nesting_ > TScrCompiler::kMaxNesting) c_.Error("Source nested too deeply");
}

// Reads tok_, so it can be used only while a tokenizer is current. Code that runs without one,
// such as AddUnits, reports through ErrorAt or ErrorContinue with a position of its own.
void TScrCompiler::Error(const std::string& text) { prog_->Msgs.AddCompilerErrorStop(tok_->TestPos(), text); }

void TScrCompiler::ErrorAt(const TScriptPos& pos, const std::string& text) {
  prog_->Msgs.AddCompilerErrorStop(pos, text);
}

// Returns to the caller, so one compilation can report several such errors. The flag it sets keeps
// CompileInto from marking the program ready to run.
void TScrCompiler::ErrorContinue(const TScriptPos& pos, const std::string& text) {
  prog_->Msgs.AddCompilerError(pos, text);
  illTyped_ = true;
}

void TScrCompiler::Expect(TTokenType kind, const char* message) {
  if (!tok_->Accept(kind)) Error(message);
}

// Resets what an earlier compilation may have left behind, above all one that ended in an
// exception: the include stack and the nesting count are not unwound on every error path. tok_ is
// not set here; ReadScript does that.
void TScrCompiler::Start(TProgram& program, TConfiguration& config, unsigned options) {
  config_ = &config;
  options_ = options;
  illTyped_ = false;
  nesting_ = 0;
  includeStack_.clear();
  includedBytes_ = 0;
  prog_ = &program;
  scope_ = {prog_->RootTable.get(), 0, nullptr, nullptr, prog_->InitExpr.get()};
  inExcept_ = false;
}

// Makes a new program for `config` through `make` (std::make_unique or std::make_shared).
template <class TMake>
static auto NewProgram(TConfiguration& config, TMake make) {
  // A setting of zero or below means the largest 32-bit value here, and a chunk size of 1 below.
  int64_t maxData = config.MaxDataSize > 0 ? config.MaxDataSize : 2147483647;
  return make(config.SystemTable, config.ResultType(), config.StackChunkSize > 0 ? config.StackChunkSize : 1, maxData);
}

std::unique_ptr<TProgram> TScrCompiler::Compile(const std::string& text, TConfiguration& config) {
  auto program = NewProgram(config, [](auto&&... args) { return std::make_unique<TProgram>(args...); });
  CompileInto(*program, text, config);
  return program;
}

std::shared_ptr<TProgram> TScrCompiler::CompileShared(const std::string& text, TConfiguration& config) {
  // From the node pool (TProgram's own operator new), before its nodes; the owners' counts follow
  // it there. A run reads neither: the host holds a program by a count of its own (TRunHold).
  std::shared_ptr<TProgram> program(NewProgram(config, [](auto&&... args) { return new TProgram(args...); }),
                                    TProgramDeleter(), TNodeAllocator<TProgram>());
  program->freedByHolds_ = true;
  CompileInto(*program, text, config);
  return program;
}

// The order matters: units fill the root table first, then the prelude is added, and only then is
// the script read against both. Exceptions caught here end up as a program that is not ready, with
// the reason in its messages.
void TScrCompiler::CompileInto(TProgram& program, const std::string& text, TConfiguration& config) {
  program.Timeout = config.Timeout;
  Start(program, config, config.CompilerOptions);
  bool stopped = true;
  try {
    AddUnits();
    AddPrelude();
    // Without a filter, `source` refers straight to the caller's text and nothing is copied.
    // `filtered` is a named local so that it outlives the tokenizer reading it.
    const std::string filtered = config.Filter ? config.Filter->Process(text, prog_->Msgs) : std::string();
    const std::string& source = config.Filter ? filtered : text;
    TTokenizer tokenizer(source, prog_->Msgs, TMsgs::MainModuleName);
    prog_->SourceList.Add(source, tokenizer.SourceFile(), 0);
    prog_->Expr = ReadScript(tokenizer);
    if (Optimize()) {
      TKnownScope known(detail::typedSlotsKnown);  // every routine is read: what the variables' symbols say is final
      SimplifyExpr(prog_->Expr, *prog_);
    }
    prog_->RootTable->PrepareAll();
    prog_->globalDefaults_.Ready(*prog_->InitExpr);
    // Must remain the last step of the block: any exception before it leaves `stopped` true, and
    // the program is then not marked ready.
    stopped = false;
  } catch (EScriptError&) {
  } catch (EClassMethodImplIncompleteError& e) {
    prog_->AddClassCompleteNeed({e.ClassSymObj, true, ""});
    prog_->Msgs.AddCompilerError(NullPos, e.Message());
  } catch (Exception& e) {
    prog_->Msgs.AddCompilerError(NullPos, e.Message());
  }
  tok_ = nullptr;
  // Two separate conditions: the reading came to its end, and no ErrorContinue left an ill-typed
  // tree. An unknown compiler switch adds a message but touches neither.
  if (!stopped && !illTyped_) prog_->MarkReadyToRun();
  prog_ = nullptr;
}

// Units in dependency order, then the output routines of the result type.
void TScrCompiler::AddUnits() {
  // The loop goes on after a missing unit, so each missing dependency gets its own message.
  if (config_->Filter)
    for (auto& dep : config_->Filter->DependencyList()) {
      bool found = false;
      for (auto* u : config_->Units) found = found || SameText(u->UnitName(), dep);
      if (!found)
        ErrorContinue(NullPos, Format("The filter \"%s\" depends on unit \"%s\" that is not available.",
                                      config_->Filter->ClassName.c_str(), dep.c_str()));
    }
  std::shared_ptr<const TUnitOrder> order = UnitOrderFor(config_->Units);
  if (!order->Error.empty()) ErrorAt(NullPos, order->Error);
  auto& root = *prog_->RootTable;
  // Grows with the loop below: each unit is built with the tables of those before it in view,
  // which is why dependency order is needed.
  TUnitContext context{prog_->SystemTable, {}};
  context.Units.reserve(order->Order.size());
  prog_->UnitTables.reserve(order->Order.size() + 1);
  for (int index : order->Order) {
    const TUnitOrder::TUnit& unit = order->Units[index];
    std::shared_ptr<TSymbolTable> table = unit.Source->BuildUnitTable(context);
    root.Add(std::make_unique<TUnitSymbol>(unit.Name, table.get()));
    // Inserts before the last parent, which therefore stays last. With one parent S and units A
    // and B, A goes in at index 0 and B at index 1, giving A, B, S.
    root.InsertParent(static_cast<int>(root.Parents.size()) - 1, table.get());
    context.Units.emplace_back(unit.Name, table);
    // The root table and the unit symbol hold plain pointers; this shared pointer keeps the table
    // alive for the program.
    prog_->UnitTables.push_back(std::move(table));
  }
  if (order->HasDefault) return;
  auto output = std::make_shared<TSymbolTable>(prog_->SystemTable.get());
  prog_->ResultType->DeclareResultSymbols(*output);
  // Index 0 puts the output routines ahead of the units in the lookup order.
  root.InsertParent(0, output.get());
  prog_->UnitTables.push_back(std::move(output));
}

std::unique_ptr<TBlockExpr> TScrCompiler::ReadScript(TTokenizer& tokenizer) {
  // Include files come through here too, while the outer tokenizer is still in use. The guard puts
  // that one back when the block ends or an error unwinds, so the outer source resumes where it
  // stopped.
  TRestoreOnExit<TTokenizer*> restore(tok_, &tokenizer);
  tokenizer.SetSwitchHandler([this](const std::string& name) { return SwitchHandler(name); });
  auto block = std::make_unique<TBlockExpr>(tokenizer.ScanPos());
  while (tok_->HasToken()) {
    block->AddStatement(ReadRootStatement());
    // The separator may be missing only after the last statement. After an include, the semicolon
    // accepted here is the closing brace that ReadInclude has relabelled.
    if (!tok_->Accept(ttSEMI) && tok_->HasToken()) Error("\";\" expected.");
  }
  return block;
}

// Also the statements of routine bodies: types and routines may be declared among them.
TExprPtr TScrCompiler::ReadRootStatement() {
  if (tok_->Accept(ttTYPE)) {
    ReadTypeDecl();
    return nullptr;
  }
  if (tok_->Accept(ttPROCEDURE)) {
    ReadRoutine(TFuncKind::Procedure);
    return nullptr;
  }
  if (tok_->Accept(ttFUNCTION)) {
    ReadRoutine(TFuncKind::Function);
    return nullptr;
  }
  if (tok_->Accept(ttCONSTRUCTOR)) {
    ReadRoutine(TFuncKind::Constructor);
    return nullptr;
  }
  if (tok_->Accept(ttDESTRUCTOR)) {
    ReadRoutine(TFuncKind::Destructor);
    return nullptr;
  }
  if (tok_->Accept(ttCLASS)) {
    if (tok_->Accept(ttPROCEDURE)) ReadRoutine(TFuncKind::Procedure, true);
    else if (tok_->Accept(ttFUNCTION)) ReadRoutine(TFuncKind::Function, true);
    else Error("PROCEDURE or FUNCTION expected");
    return nullptr;
  }
  return ReadStatementOrDecl();
}

// Null means a declaration that leaves no code at its place. VAR can give either: an assignment
// when it has an initial value, otherwise null.
TExprPtr TScrCompiler::ReadStatementOrDecl() {
  if (tok_->Accept(ttVAR)) return ReadVarDecl();
  if (tok_->Accept(ttCONST)) {
    ReadConstDecl();
    return nullptr;
  }
  if (tok_->Accept(ttUSES)) {
    ReadUses();
    return nullptr;
  }
  return ReadInstr();
}

std::vector<std::pair<std::string, TScriptPos>> TScrCompiler::ReadNameList() {
  std::vector<std::pair<std::string, TScriptPos>> names;
  do {
    if (!tok_->CheckName()) Error("Name expected");
    // Text and position are taken before Drop, which moves past the token. Duplicates are not
    // looked for here; the list holds at least one name on return.
    names.emplace_back(tok_->Current().Text, tok_->TestPos());
    tok_->Drop();
  } while (tok_->Accept(ttCOMMA));
  return names;
}

// Looks only in the current table and the routine's parameters, so a name from an enclosing scope
// may be hidden by a new one.
void TScrCompiler::CheckLocalName(const std::string& name) {
  bool clash = scope_.Table->LookupOwn(name) ||
               (scope_.Routine && scope_.Routine->Func->ParamTable->LookupOwn(name));
  if (clash) Error(Format("Name \"%s\" already exists", name.c_str()));
}

void TScrCompiler::CheckDataSize(int64_t used, TTypeSymbol* typ, size_t count, const TScriptPos& pos) {
  // Both factors are widened before multiplying, so the product is formed in 64 bits. The limit is
  // 1073741823 slots: two variables of 600000000 slots each make 1200000000 and are refused, while
  // one passes in an empty frame.
  if (used + static_cast<int64_t>(typ->Size) * static_cast<int64_t>(count) > kMaxDataSlots)
    ErrorAt(pos, "Maximal data size exceeded");
}

void TScrCompiler::CheckFrameSize(TTypeSymbol* typ, size_t count, const TScriptPos& pos) {
  TAddrGenerator* frame = scope_.Table->AddrGenerator;
  // A table without an address generator has no running total, so the new values are then measured
  // alone.
  CheckDataSize(frame ? frame->DataSize() : 0, typ, count, pos);
}

// var a, b: T; or var a: T = expr; the initial value is assigned where the declaration stands.
TExprPtr TScrCompiler::ReadVarDecl() {
  auto names = ReadNameList();
  Expect(ttCOLON, "Colon \":\" expected");
  TTypeSymbol* typ = ReadType();
  CheckFrameSize(typ, names.size(), names[0].second);
  std::vector<TDataSymbol*> syms;
  for (auto& [name, pos] : names) {
    // Each name is added before the next is checked, so "var a, a: T" fails at the second a.
    CheckLocalName(name);
    syms.push_back(scope_.Table->Add(std::make_unique<TDataSymbol>(name, typ)));
    Record(syms.back(), pos, UsageBit(suDeclaration));
  }
  // With several names an "=" is left unread, and the caller then finds it where it expects a
  // separator.
  if (names.size() == 1 && tok_->Accept(ttEQ)) {
    TScriptPos pos = tok_->TestPos();
    // The symbol is already in the table, so the value can name the variable itself. Start does
    // not reset declaring_; the guard restores it, also after an error.
    TRestoreOnExit<TDataSymbol*> declaring(declaring_, syms[0]);
    TExprPtr value = ReadExprFor(typ);
    return MakeAssign(pos, MakeVarExpr(names[0].second, syms[0], scope_.Level), std::move(value));
  }
  // Default values go to the scope's InitTarget, not to the place of the declaration, hence the
  // null result.
  for (auto* sym : syms)
    scope_.InitTarget->AddStatement(std::make_unique<TInitDataExpr>(NullPos, MakeVarExpr(NullPos, sym, scope_.Level)));
  return nullptr;
}

void TScrCompiler::ReadConstDecl() {
  if (!tok_->CheckName()) Error("Name expected");
  std::string name = tok_->Current().Text;
  TScriptPos namePos = tok_->TestPos();
  tok_->Drop();
  CheckLocalName(name);
  TTypeSymbol* typ = nullptr;
  if (tok_->Accept(ttCOLON)) {
    typ = ReadType();
    if (Is<TFuncSymbol>(typ)) Error(Format("Invalid const type \"%s\"", typ->ShortText().c_str()));
  }
  Expect(ttEQ, "\"=\" expected");
  // Read before the constant is added to the table, so the expression cannot refer to the constant
  // being declared.
  TExprPtr value = ReadExpr();
  // Runs whatever the optimiser setting, because a value such as 2 * 3 has to be folded before the
  // test for a constant.
  SimplifyExpr(value, *prog_);
  if (!value->IsConstant()) Error("Constant expression expected");
  if (!typ) {
    typ = value->Typ;
  } else if (!typ->AcceptsType(value->Typ)) {
    // At the token after the value, where the value's reading stopped (the expression reader looks
    // at it without testing it).
    if (tok_->HasToken()) tok_->Check(tok_->Current().Kind);
    Error(Format("Incompatible types: Cannot assign \"%s\" to \"%s\"", TypeText(value->Typ).c_str(),
                 TypeText(typ).c_str()));
  }
  auto* c = static_cast<TConstExpr*>(value.get());
  Record(scope_.Table->Add(std::make_unique<TConstSymbol>(name, typ, c->Data)), namePos, UsageBit(suDeclaration));
}

// uses A, B: the named units move to the front of the lookup order.
void TScrCompiler::ReadUses() {
  // Changes the root table itself, so the new order holds for what is read afterwards, even if the
  // clause stands inside a routine.
  auto& root = *prog_->RootTable;
  int front = 0;
  for (auto& [name, pos] : ReadNameList()) {
    auto* unit = TryAs<TUnitSymbol>(root.LookupOwn(name));
    if (!unit) Error(Format("Unknown unit \"%s\"", name.c_str()));
    Record(unit, pos, UsageBit(suReference));
    auto& parents = root.Parents;
    auto it = std::find(parents.begin(), parents.end(), unit->Table);
    int index = static_cast<int>(it - parents.begin());
    // With parents A, B, C, S, "uses C, A" moves C from 2 to 0, then puts A at 1: C, A, B, S. In
    // "uses C, C" the second C is found at 0, below front, and is skipped.
    if (index < front) continue;  // already moved forward by this clause
    parents.erase(it);
    parents.insert(parents.begin() + front++, unit->Table);
  }
}

// Switches -------------------------------------------------------------------------------------

bool TScrCompiler::SwitchHandler(const std::string& name) {
  if (name == "INCLUDE" || name == "I" || name == "FILTER" || name == "F") return true;
  // Reported, but harmless: the program still runs.
  prog_->Msgs.AddCompilerError(tok_->TestPos(), Format("Compilerswitch \"%s\" unknown", name.c_str()));
  return false;
}

namespace {
// Finds `relative` (any letter case, either slash) under `base`; empty when it does not exist.
std::string ResolveInside(const std::string& base, const std::string& relative) {
  fs::path path = base.empty() ? fs::path(".") : fs::path(base);
  std::stringstream parts(relative);
  std::string part;
  std::error_code ec;
  // Walks one path part at a time. The exact spelling wins; otherwise the directory is scanned for
  // a name that differs only in case, and the first match is taken.
  while (std::getline(parts, part, '/')) {
    if (part.empty() || part == ".") continue;
    fs::path exact = path / part;
    if (fs::exists(exact, ec)) {
      path = exact;
      continue;
    }
    bool found = false;
    for (auto& entry : fs::directory_iterator(path, ec))
      if (SameText(entry.path().filename().string(), part)) {
        path = entry.path();
        found = true;
        break;
      }
    if (!found) return "";
  }
  if (!fs::is_regular_file(path, ec)) return "";
  // A symbolic link on the way may point anywhere: the real file must lie under the real base.
  fs::path real = fs::weakly_canonical(path, ec);
  // For base /lib, the file /lib/sub/x gives "sub/x" and is accepted; /data/x gives "../data/x"
  // and is refused by its first part.
  fs::path inside = real.lexically_relative(fs::weakly_canonical(base.empty() ? "." : base, ec));
  if (ec || inside.empty() || *inside.begin() == "..") return "";
  return path.string();
}

// Only relative names that stay inside a search path: no root, no drive, no "..".
bool IsConfinedName(const std::string& name) {
  // Expects backslashes already turned into slashes, as IncludeText does. Only a whole part equal
  // to ".." is refused, so "a..b" passes and "a/../b" does not.
  if (name.empty() || name[0] == '/' || (name.size() > 1 && name[1] == ':')) return false;
  std::stringstream parts(name);
  std::string part;
  while (std::getline(parts, part, '/'))
    if (part == "..") return false;
  return true;
}
}  // namespace

void TScrCompiler::CountIncluded(int64_t bytes, const TScriptPos& namePos) {
  // A 10-byte file counts as 1024, a 5000-byte one as 5000. The total never goes down during a
  // compilation, so a file included twice counts twice.
  includedBytes_ += std::max(bytes, kIncludeCostFloor);
  if (includedBytes_ > config_->MaxIncludedSource)
    ErrorAt(namePos, Format("Include files exceed %lld bytes in total",
                            static_cast<long long>(config_->MaxIncludedSource)));
}

std::string TScrCompiler::IncludeText(const std::string& name, const TScriptPos& namePos, std::string& resolvedName) {
  std::string text;
  resolvedName = name;
  // The host is asked first; an empty answer counts as none, and the search paths are tried in
  // their order.
  if (config_->OnInclude) config_->OnInclude(name, text);
  if (!text.empty()) {
    CountIncluded(static_cast<int64_t>(text.size()), namePos);
    return text;
  }
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::string path;
  if (IsConfinedName(relative))
    for (auto& dir : config_->ScriptPaths())
      if (!(path = ResolveInside(dir, relative)).empty()) break;
  if (path.empty()) ErrorAt(namePos, Format("Couldn't find file \"%s\" on input paths", name.c_str()));
  std::error_code sizeError;
  // Counted before the file is read, so one that breaks the limit is never loaded. If the size
  // cannot be had, file_size gives -1 after the cast and the floor applies.
  CountIncluded(static_cast<int64_t>(fs::file_size(path, sizeError)), namePos);
  std::ifstream in(path, std::ios::binary);
  if (!in) ErrorAt(namePos, Format("Couldn't read file \"%s\"", name.c_str()));
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::error_code ec;
  // The canonical path makes different spellings of one file equal, which the check for open
  // includes in ReadInclude relies on.
  resolvedName = fs::weakly_canonical(path, ec).string();
  return buffer.str();
}

// {$INCLUDE 'file'} and {$FILTER 'file'} where a statement may stand.
TExprPtr TScrCompiler::ReadInclude() {
  std::string kind = tok_->Current().Text;
  tok_->Drop();
  if (!tok_->Check(ttStrVal)) Error("Name of include file expected");
  std::string name = tok_->Current().Text;
  TScriptPos namePos = tok_->TestPos();
  tok_->Drop();
  // The closing brace stands for the separator after the switch.
  while (tok_->HasToken() && !tok_->Check(ttCRIGHT)) tok_->Drop();
  if (!tok_->HasToken()) ErrorAt(namePos, "Unterminated compiler switch");
  std::string resolved;
  std::string text = IncludeText(name, namePos, resolved);
  if (kind == "FILTER" || kind == "F") {
    if (!config_->Filter) ErrorAt(namePos, "There is no filter assigned to TScriptEngine.Config.Filter");
    // Only the FILTER forms pass through the filter; a plain include is taken as it is. The size
    // was counted before filtering.
    text = config_->Filter->Process(text, prog_->Msgs);
  }
  // Only files still open are compared, so including the same file twice in a row is allowed while
  // a cycle is refused.
  for (auto& open : includeStack_)
    if (open == resolved) ErrorAt(namePos, Format("Include file \"%s\" is already being read", name.c_str()));
  if (static_cast<int>(includeStack_.size()) >= kMaxIncludeDepth)
    ErrorAt(namePos, "Include files nested too deeply");
  // The brace was tested but not dropped. As a semicolon it ends this statement for the caller, so
  // the script needs no separator of its own after the switch.
  tok_->Current().Kind = ttSEMI;
  includeStack_.push_back(resolved);
  TTokenizer tokenizer(text, prog_->Msgs, resolved);
  prog_->SourceList.Add(text, tokenizer.SourceFile(), 1);
  // scope_ is unchanged, so declarations in the file land in the scope of the switch, and its
  // statements become one block there.
  TExprPtr block = ReadScript(tokenizer);
  // Not reached when reading throws; Start clears the stack for the next compilation.
  includeStack_.pop_back();
  return block;
}

}  // namespace kv

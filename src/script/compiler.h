// The compiler: recursive descent over the tokenizer, building symbols and expression nodes
// directly (no separate syntax tree).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/scope_exit.h"
#include "script/configuration.h"
#include "script/expr.h"
#include "script/tokenizer.h"

namespace kv {

class TBlockExpr;
class IConnectorType;
class TMethodSymbol;
class TScriptRoutine;

// The script-level classes every program sees (Exception, EHostException), compiled once into a
// program of their own that never runs, and shared read-only by the programs compiled against the
// same system table with the same optimiser setting: the configuration and each of those programs
// hold it.
struct TPrelude {
  std::unique_ptr<TProgram> Declarations;
  bool Optimized = false;
};

class TScrCompiler {
public:
  // Always returns a program; its messages and state tell whether it compiled cleanly.
  std::unique_ptr<TProgram> Compile(const std::string& text, TConfiguration& config);
  // The same, with the program and its reference counts in one allocation: a host that runs many
  // shared programs touches one place per run, not two.
  std::shared_ptr<TProgram> CompileShared(const std::string& text, TConfiguration& config);

  static constexpr int kMaxNesting = 256;      // parser recursion: blocks, statements, factors
  static constexpr int kMaxTreeDepth = 2000;   // height of one expression tree
  static constexpr int kMaxIncludeDepth = 16;  // include files inside include files
  // What one include counts at least towards the included total: each read costs a file, a
  // tokenizer and a source entry, so a fan-out of tiny files is bounded like one of large ones.
  static constexpr int64_t kIncludeCostFloor = 1024;
  // Slots of one frame (the globals, a routine's locals), record or object: sizes add up in 64
  // bits and more is "Maximal data size exceeded" when the declaration is read.
  static constexpr int64_t kMaxDataSlots = INT32_MAX / 2;

private:
  friend struct TNestingGuard;
  // Driver and declarations (compiler.cpp).
  void Start(TProgram& program, TConfiguration& config, unsigned options);
  void CompileInto(TProgram& program, const std::string& text, TConfiguration& config);
  void AddUnits();
  // The shared script-level classes (compiler_prelude.cpp).
  static std::shared_ptr<const TPrelude> CompilePrelude(TConfiguration& config, bool optimized);
  void AddPrelude();
  std::unique_ptr<TBlockExpr> ReadScript(TTokenizer& tokenizer);
  TExprPtr ReadRootStatement();
  TExprPtr ReadStatementOrDecl();
  TExprPtr ReadVarDecl();
  void ReadConstDecl();
  void ReadUses();
  TTypeSymbol* ReadType(const std::string& name = "");
  void ReadTypeDecl();
  TTypeSymbol* ReadArrayType(const std::string& name);
  TTypeSymbol* ReadRecordType(const std::string& name);
  TTypeSymbol* ReadEnumeration(const std::string& name);
  template <typename T>
  T* OwnType(std::unique_ptr<T> typ, const std::string& name);
  int ReadConstInteger(const char* notConstant, const char* notInteger);
  // Classes (compiler_classes.cpp).
  TTypeSymbol* ReadClassType(const std::string& name);
  TTypeSymbol* ReadClassOfType(const std::string& name);
  bool ReadClassMembers(class TClassSymbol* cls);
  void ReadMethodHeader(TClassSymbol* cls, TFuncKind kind, bool isClassMethod);
  // Reads the header and body of a method declared in `cls`; returns that method.
  TMethodSymbol* ReadMethodImplementation(TClassSymbol* cls, TFuncKind kind, bool isClassMethod);
  TExprPtr ReadMethodCall(class TMethodSymbol* method, TExprPtr base, const TScriptPos& pos, bool isInstruction,
                          bool forceStatic);
  TExprPtr ClassReference(TClassSymbol* cls, const TScriptPos& pos);
  TExprPtr ReadMember(TExprPtr object, TSymbol* member, const TScriptPos& pos, bool isInstruction, bool forceStatic);
  TExprPtr ReadClassRefMember(TExprPtr classRef, TClassSymbol* cls, bool isInstruction);
  TExprPtr ReadClassReference(TClassSymbol* cls, const TScriptPos& pos);
  TExprPtr ReadInherited(bool isInstruction);
  TExprPtr ReadTypeTest(TTokenType op, const TScriptPos& pos, TExprPtr object);
  TExprPtr ReadSelfMember(TSymbol* member, const TScriptPos& pos, bool isInstruction);
  TExprPtr MakeObjectCompare(TTokenType op, const TScriptPos& pos, TExprPtr left, TExprPtr right);
  std::unique_ptr<class TScriptCallExpr> MakeMethodCall(TMethodSymbol* method, TExprPtr base,
                                                        const TScriptPos& pos, bool isInstruction, bool forceStatic);
  // Properties (compiler_properties.cpp).
  bool ReadProperty(TClassSymbol* cls);
  using TNamedParams = std::vector<std::pair<TParamSymbol*, TScriptPos>>;
  // The index parameters, and in `named` each with its position (for the dictionary).
  std::vector<std::unique_ptr<TParamSymbol>> ReadPropertyIndices(TNamedParams& named);
  bool ReadAccessor(class TPropertySymbol& prop, TClassSymbol* cls, bool isWriter);
  void CheckAccessorMethod(TPropertySymbol& prop, TMethodSymbol* method, bool isWriter, const TScriptPos& pos);
  TExprPtr ReadPropertyAccess(TExprPtr object, TPropertySymbol* prop, const TScriptPos& pos, bool isInstruction,
                              bool bracketRead = false);
  // Routines (compiler_routines.cpp).
  void ReadRoutine(TFuncKind kind, bool isClassMethod = false);
  // The parameters read, each with the position of its name.
  TNamedParams ReadParams(TFuncSymbol& func);
  using TParamGroup = std::vector<std::pair<std::unique_ptr<TParamSymbol>, TScriptPos>>;
  TParamGroup ReadParamGroup(bool& isVar);
  void CompareHeaders(TFuncSymbol& declared, TFuncSymbol& later, bool compareParams = true);
  // Pairwise types and by-reference kinds (and names, when asked) of the first `count` parameters.
  void CompareParams(const std::vector<TParamSymbol*>& declared, const std::vector<TParamSymbol*>& later,
                     size_t count, bool compareNames, const TScriptPos& pos);
  void ReadRoutineBody(TFuncSymbol* func);
  TExprPtr ReadScriptCall(TFuncSymbol* func, const TScriptPos& pos, bool isInstruction);
  // Tells a declared host routine of a call made of it (its OnInitExpr).
  static void TellCallMade(TScriptCallExpr& call);
  std::vector<std::pair<std::string, TScriptPos>> ReadNameList();
  void CheckLocalName(const std::string& name);
  // `count` more values of `typ` on top of `used` slots must stay within kMaxDataSlots.
  void CheckDataSize(int64_t used, TTypeSymbol* typ, size_t count, const TScriptPos& pos);
  void CheckFrameSize(TTypeSymbol* typ, size_t count, const TScriptPos& pos);  // the current frame
  TExprPtr ReadInclude();
  // The text of an include file; failures are reported at `namePos`, the file name's literal.
  std::string IncludeText(const std::string& name, const TScriptPos& namePos, std::string& resolvedName);
  void CountIncluded(int64_t bytes, const TScriptPos& namePos);  // the total stays within the setting
  bool SwitchHandler(const std::string& name);

  // Statements (compiler_statements.cpp).
  TExprPtr ReadInstr();
  TExprPtr ReadStatementOrBlock();
  std::unique_ptr<TBlockExpr> ReadBlock(std::initializer_list<TTokenType> ends, TTokenType& ended);
  TExprPtr ReadAssignOrCall(TExprPtr target);
  TExprPtr ReadIf();
  TExprPtr ReadCase();
  TExprPtr ReadFor();
  TExprPtr ReadWhile();
  TExprPtr ReadRepeat();
  TExprPtr ReadTry();
  TExprPtr ReadRaise(const TScriptPos& pos);
  TExprPtr MakeAssign(const TScriptPos& pos, TExprPtr left, TExprPtr right);
  TExprPtr ReadExprFor(TTypeSymbol* target) { return ReadExpr(target, target); }
  // The value converted for a target of type `target`; a value that does not fit is reported.
  TExprPtr AssignedValue(TTypeSymbol* target, TExprPtr value, const TScriptPos& pos);

  // Expressions (compiler_expressions.cpp).
  // `expected`: the type the value goes to, if known; a routine named where a routine type is
  // expected is its value, not a call. `arrayTarget`: the type the first factor is stored into;
  // an array constant there takes its element type from it.
  TExprPtr ReadExpr(TTypeSymbol* expected = nullptr, TTypeSymbol* arrayTarget = nullptr);
  TExprPtr ReadOperators(int level, TTypeSymbol* expected, TTypeSymbol* arrayTarget);
  TExprPtr ReadFactor(TTypeSymbol* expected = nullptr, TTypeSymbol* arrayTarget = nullptr);
  TExprPtr ReadSigned(TTypeSymbol* expected);
  TExprPtr ReadName(bool isInstruction, TTypeSymbol* expected = nullptr);
  // Where a statement, a factor or a member name may start: a name, or a keyword read as one.
  // Words that end or continue the construct around never are (END, ELSE, UNTIL, EXCEPT,
  // FINALLY, THEN, DO, OF, TO, DOWNTO and the operator words): a statement may be empty.
  bool CheckNameStart();
  TExprPtr ReadSymbol(TSymbol* sym, const TScriptPos& pos, bool isInstruction, TTypeSymbol* expected);
  TExprPtr ReadDataSymbol(TDataSymbol* d, const TScriptPos& pos, bool isInstruction, TTypeSymbol* expected);
  TExprPtr ReadSuffixes(TExprPtr expr, bool isInstruction);
  TExprPtr ReadSuffix(TExprPtr expr, bool isInstruction, bool& ended);
  // The member after "base." of a connector value: a call, an indexed member, a read or a write.
  TExprPtr ReadConnectorMember(TExprPtr base, IConnectorType& connectorType, bool isInstruction);
  // [e1, e2, ...] after its "["; a dynamic array `target` gives the element type.
  TExprPtr ReadArrayConstant(const TScriptPos& pos, TTypeSymbol* target);
  TExprPtr ReadIndices(TExprPtr expr);
  TExprPtr ReadPseudoFunction(const std::string& name, const TScriptPos& pos);
  TExprPtr ReadTypeCast(TTypeSymbol* typ, const TScriptPos& pos);
  void ReadArguments(TExprList& args, TFuncSymbol* func);
  // Arguments after their opening bracket, up to `close`; a missing close is "\")\" expected.".
  void ReadArgumentList(TExprList& args, const std::vector<TParamSymbol*>& params, TTokenType close);
  TExprPtr RoutineValue(TFuncSymbol* func, const TScriptPos& pos);
  void CheckArguments(TFuncSymbol* func, TExprList& args, const TScriptPos& pos) {
    CheckArguments(func->Params, args, pos);
  }
  void CheckArguments(const std::vector<TParamSymbol*>& params, TExprList& args, const TScriptPos& pos);

  // Type rules (compiler_types.cpp).
  TExprPtr MakeBinary(TTokenType op, const TScriptPos& pos, TExprPtr left, TExprPtr right);
  TExprPtr MakeUnary(TTokenType op, const TScriptPos& pos, TExprPtr operand);
  TExprPtr ConvertForTarget(TTypeSymbol* target, TExprPtr value, const TScriptPos& pos, bool& ok);
  TExprPtr Checked(TExprPtr e);  // refused when its tree is too high
  TExprPtr CheckedCall(std::unique_ptr<class TScriptCallExpr> call);  // the same, for a call whose parts are in place
  std::string TypeText(TTypeSymbol* t) const;

  // Records a use of `sym` in the symbol dictionary when the options ask for it. Declarations are
  // recorded once their symbol belongs to a table, so a failed compilation leaves no entry behind.
  void Record(TSymbol* sym, const TScriptPos& pos, unsigned usages) {
    if (options_ & coSymbolDictionary) prog_->SymbolDictionary.Add(sym, pos, usages);
  }
  void RecordParams(const TNamedParams& params) {
    for (auto& [param, pos] : params) Record(param, pos, UsageBit(suDeclaration));
  }
  // Opens a region of the context map at `pos`, and ends the innermost one at the current token,
  // naming what it belongs to (when given), when the options ask for it.
  void EnterContext(const TScriptPos& pos, TSymbol* owner = nullptr) {
    if (options_ & coContextMap) prog_->ContextMap.EnterContext(pos, owner);
  }
  TScriptPos ScanPos() { return tok_->HasToken() ? tok_->Current().Pos : tok_->TestPos(); }
  void LeaveContext(TSymbol* owner = nullptr) {
    if (!(options_ & coContextMap) || !prog_->ContextMap.Current) return;
    if (owner) prog_->ContextMap.Current->ParentSym = owner;
    prog_->ContextMap.LeaveContext(tok_->TestPos());
  }
  [[noreturn]] void Error(const std::string& text);
  [[noreturn]] void ErrorAt(const TScriptPos& pos, const std::string& text);
  void ErrorContinue(const TScriptPos& pos, const std::string& text);  // leaves an ill-typed tree
  void Expect(TTokenType kind, const char* message);
  bool Optimize() const { return (options_ & coOptimize) != 0; }

  // What the code being read belongs to; a routine body and a block each enter their own.
  struct TScope {
    TSymbolTable* Table = nullptr;       // where new names go
    int Level = 0;                       // 0: main program; a routine body is one deeper
    TScriptRoutine* Routine = nullptr;   // the routine whose body is being read
    TMethodSymbol* Method = nullptr;     // that routine, when it is a method: gives Self and the class
    TBlockExpr* InitTarget = nullptr;    // where default values of new variables go
  };
  // Makes `scope` current until the returned guard ends, however the scope is left.
  [[nodiscard]] TRestoreOnExit<TScope> Enter(TScope scope) { return TRestoreOnExit<TScope>(scope_, scope); }
  // A block's own table under the current one (kept by the program for its run).
  TSymbolTable* NewBlockTable();

  TConfiguration* config_ = nullptr;
  unsigned options_ = 0;  // set of TCompilerOption in force
  TProgram* prog_ = nullptr;
  TTokenizer* tok_ = nullptr;
  TScope scope_;
  int nesting_ = 0;
  bool inExcept_ = false;                // inside the handler part of try..except
  // The variable whose declaration's value is being read: naming it there reads its slot before
  // the declaration's assignment has stored a value of its type, so it keeps the tested reads.
  TDataSymbol* declaring_ = nullptr;
  bool illTyped_ = false;
  std::vector<std::string> includeStack_;  // resolved paths of the includes being read
  int64_t includedBytes_ = 0;              // text of every include read so far
};

// Counts one level of parser recursion; too deep is a compile error, never a native overflow.
struct TNestingGuard {
  explicit TNestingGuard(TScrCompiler& c);
  ~TNestingGuard() { --c_.nesting_; }
  TScrCompiler& c_;
};

}  // namespace kv

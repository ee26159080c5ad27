// A compiled program: its symbols, expression trees, data stack, messages and run states.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/expr_ptr.h"
#include "script/frame_defaults.h"
#include "script/messages.h"
#include "script/node_pool.h"
#include "script/stack.h"
#include "script/symbol_dictionary.h"
#include "script/symbols.h"

namespace kv {

class TExpr;
class TBlockExpr;
class TProgram;
class TClassSymbol;
class TScriptObj;
class TScriptCallExpr;
class IDebugger;

// The application a program runs for (the game's script host): its host routines reach it
// through the program their TProgramInfo names, so no routine needs a process-wide pointer.
class TProgramHost {
public:
  virtual ~TProgramHost() = default;
};
struct TPrelude;

enum TProgramState : uint8_t { psNotReady, psReadyToRun, psRunning, psStopRequested, psEnding };

// What one run produced; the default keeps the Print output as text.
class TScrResult {
public:
  virtual ~TScrResult() = default;
  virtual void AddText(std::string_view text) {
    CheckStringLength(Text.size() + text.size());
    Text.append(text);
  }
  std::string Text;
};

// Makes each run's result object and declares the output routines scripts call.
class TScrResultType {
public:
  virtual ~TScrResultType() = default;
  virtual void DeclareResultSymbols(TSymbolTable& /*table*/) {}
  virtual std::unique_ptr<TScrResult> NewResult() { return std::make_unique<TScrResult>(); }
  // Readies the last run's result of this type for the next run, as NewResult would make it;
  // false when a new one is to be made. A type whose NewResult sets more than an empty text
  // overrides this.
  virtual bool ResetResult(TScrResult& result) {
    ClearResult(result);
    return true;
  }
  // Empties the text; a large one gives its memory back.
  static void ClearResult(TScrResult& result) {
    if (result.Text.capacity() > 65536) result.Text = std::string();
    else result.Text.clear();
  }
  std::function<void(TProgram&)> OnInitializeProgram;  // before the initialisation block
  std::function<void(TProgram&)> OnFinalizeProgram;    // after the main block
};

// A class a tool could complete: a method without a body, or a property accessor not declared
// (with the declaration to add).
struct TClassCompleteErrorInfo {
  TClassSymbol* ClassSym;
  bool MethodMissing;      // true: a method body; false: a property accessor
  std::string Suggestion;  // the accessor's suggested declaration; empty for a method
};

// Frees a program that CompileShared made once its last owner lets go of it; while a host run
// holds it (TRunHold), the last hold frees it instead.
struct TProgramDeleter {
  void operator()(TProgram* program) const;
};

// Aligned to a cache line: the state a run reads and writes fills the object's first five lines.
class alignas(64) TProgram {
  // The state every run reads and writes comes first, through Msgs' first fields: a run asks for
  // all of it at once when it starts (a game runs a thousand small programs a frame, each out of
  // the nearest caches since its last run, so every line a run touches counts).
  std::atomic<TProgramState> state_{psNotReady};
  std::atomic<bool> hookWanted_{false};
  std::atomic<bool> pollRequested_{false};
  bool hasDeadline_ = false;
  bool stopReported_ = false;
  bool collectionWanted_ = false;
  bool runningDestructors_ = false;
  bool resultAsked_ = false;          // Result() was called since the run's result was made ready
  bool destructionsPending_ = false;  // pendingDestructions_ is not empty
  bool holdsNodeValues_ = false;      // heldByNodes_ is not empty
  bool freedByHolds_ = false;         // made by CompileShared: its owners let go through TProgramDeleter
  bool freeAfterRuns_ = false;
  // Host runs holding the program (TRunHold); a shared program that lost its last owner meanwhile
  // is freed when the last of them ends.
  int runHolds_ = 0;
  int collectionThreshold_ = kMinCollectionThreshold;
  // Statements until the deadline's clock is read again. A deadline alone leaves the hook unwanted,
  // so the statements keep their fast paths; without one it only counts down from kNoDeadlineCount.
  int deadlineCountdown_ = kNoDeadlineCount;
  static constexpr int kDeadlineStatements = 256;  // between two clock reads
  static constexpr int kNoDeadlineCount = INT32_MAX;

public:
  int Timeout = 0;

private:
  IDebugger* debugger_ = nullptr;
  TScriptObj* liveObjects_ = nullptr;
  const char* nativeStackBase_ = nullptr;
  std::unique_ptr<TScrResult> result_;
  TScrResultType* resultMadeBy_ = nullptr;  // the type that made result_

public:
  TScrResultType* ResultType;
  std::unique_ptr<TExpr> Expr;
  std::unique_ptr<TBlockExpr> InitExpr;
  // The host that runs the program (it sets OnPoll with it, once per program and not on each
  // run); nullptr: none, as under kvscript.
  TProgramHost* Host = nullptr;
  // Where the run last called a host routine: the call in progress while a handler runs, so the
  // host can say where a script misused it. nullptr before the first call.
  const TScriptPos* HostCallPos = nullptr;
  // Marks the host keeps on the program for its own use (the game marks a script it stopped for
  // running away); the engine does not look at them.
  unsigned HostMarks = 0;
  TAddrGenerator AddrGenerator{0, TAddrGenerator::Positive};
  int CallDepth = 0;  // script calls in progress

private:
  int liveCount_ = 0;
  TFrameDefaults globalDefaults_;  // InitExpr's values

public:
  // On a line of its own: the part a run reads fills it.
  alignas(64) TStack Stack;
  TMsgs Msgs;  // the part a run reads and writes comes first

private:
  std::vector<TVariant*> heldByNodes_;

public:
  TProgram(std::shared_ptr<TSymbolTable> systemTable, TScrResultType* resultType, int stackChunkSize,
           int64_t maxDataSizeBytes);
#if KV_NODE_POOL
  // Programs lie among the nodes, each before its own (compiled after it): a run's state and its
  // first nodes share pages and lines, and a thousand programs do not spread over a thousand pages
  // between the symbol tables of their compilations.
  // Programs compiled in a row from one script lie the same distance apart; were it a multiple
  // of a large power of two, they would all share a few cache sets: each is staggered.
  static void* operator new(size_t size, std::align_val_t align) {
    thread_local uintptr_t last = 0;
    return TNodePool::AllocateStaggered(size, static_cast<size_t>(align), last);
  }
  static void operator delete(void* p, size_t size, std::align_val_t align) noexcept {
    TNodePool::Free(p, size, static_cast<size_t>(align));
  }
#endif
  ~TProgram();

  // Runs the program; a time-out of 0 uses Timeout (seconds; 0 or less: none).
  void Execute(int timeoutSeconds = 0);
  // Asks a running program to stop at its next statement, also one of the destructors at the
  // run's end; callable from another thread.
  void Stop();
  // Asks a running program to call OnPoll before its next statement, on the thread that runs it;
  // callable from another thread (a watchdog that sees the run hold its thread for long).
  void RequestPoll();
  // What the host looks at while a run holds its thread (its own window's events); may call Stop.
  std::function<void()> OnPoll;
  void MarkReadyToRun();
  // Asks for the memory a run reads first, all at once rather than one miss after another: the run
  // state. Execute does (and asks for what the state points to); a host that looks at the program
  // before calling it does first.
  void PrefetchRunState() const;
  TProgramState ProgramState() const { return state_.load(std::memory_order_relaxed); }
  // Called by statements before they run; cheap unless a stop or a debugger waits: a deadline
  // costs a count down, with the clock read every kDeadlineStatements statements.
  void StatementHook(const TExpr& expr) {
    if (StatementHookWanted()) [[unlikely]] StatementHookSlow(expr);
    else if (--deadlineCountdown_ == 0) [[unlikely]] DeadlineCountedDown(expr);
  }
  bool StatementHookWanted() const { return hookWanted_.load(std::memory_order_relaxed); }
  // For a host routine that can run long (a wait, a loop over a caller's data), every few
  // milliseconds of its work: gives the host its poll when one was asked for, and once a stop was
  // requested or the time-out has passed ends the run as a statement would, with "Script was
  // stopped." at the host call in progress. Cheap while nothing waits for the run.
  void PollStop() {
    if (StatementHookWanted() || hasDeadline_) PollStopSlow();
  }
  // Reports the runs to `debugger` (none: detach): start and end, each statement, each call of a
  // routine. Not owned.
  void AttachDebugger(IDebugger* debugger) {
    debugger_ = debugger;
    UpdateHookWanted();
  }
  IDebugger* Debugger() const { return debugger_; }
  int AllocGlobalData(int size) { return AddrGenerator.NextAddr(size); }
  // The run's result. A run that never asks for it leaves it as it was made ready: the next run
  // readies it again only after it was asked for.
  TScrResult* Result() {
    resultAsked_ = true;
    return result_.get();
  }
  void AddClassCompleteNeed(TClassCompleteErrorInfo info) { ClassCompleteNeeds.push_back(std::move(info)); }

  // Script objects of this program: listed while alive, detached when the program goes.
  void AttachObject(TScriptObj* obj);
  void DetachObject(TScriptObj* obj);
  int LiveObjectCount() const { return liveCount_; }
  // Frees the objects that only unreachable reference cycles hold (see cycle_collector.h),
  // after running their destructors, oldest first, when `runDestructors` is set. Their fields
  // are cleared and they count as destroyed, also for a destructor that stored a reference to
  // one of them elsewhere. Returns whether there were any.
  bool CollectCycles(bool runDestructors);
  // Live objects that start a collection during a run (at a statement start) when reached;
  // after each collection the mark is twice the survivors, never below this.
  static constexpr int kMinCollectionThreshold = 10000;
  // An object lost its last reference: false when it is to be freed at once (no run in progress,
  // or its class's destructor does nothing); true when it waits for its destructor, which runs
  // before the next statement (a safe point: no node holds a slot of the stack then).
  bool QueueDestruction(TScriptObj* obj);
  // Runs the destructors of objects that lost their last reference; their errors become messages.
  void RunPendingDestructors() {
    if (destructionsPending_) RunPendingDestructorsNow();
  }
  // A value a node keeps between its evaluations (the array block of its last access): let go
  // when the run ends, so that what it holds ends with the run like everything else.
  void ReleaseAtRunEnd(TVariant* held) {
    heldByNodes_.push_back(held);
    holdsNodeValues_ = true;
  }

  // Filled by the compiler for tools: the dictionary and the map only under their options.
  TSymbolDictionary SymbolDictionary;
  TContextMap ContextMap;
  TScriptSourceList SourceList;
  std::shared_ptr<TSymbolTable> SystemTable;
  std::shared_ptr<const TPrelude> Prelude;  // owns the script-level classes its root table names
  std::vector<std::shared_ptr<TSymbolTable>> UnitTables;  // the units' tables (some shared) and the output table
  std::unique_ptr<TSymbolTable> RootTable;
  std::vector<std::unique_ptr<TSymbolTable>> BlockTables;  // scopes of begin..end blocks
  std::vector<TClassSymbol*> ClassSymbols;  // the classes declared by the script, in order
  // Native stack in use by this run, in bytes; calls refuse to go deeper than kNativeStackBudget.
  std::ptrdiff_t NativeStackUsed() const {
    char marker;
    return nativeStackBase_ - &marker;
  }
  static constexpr std::ptrdiff_t kNativeStackBudget = 4 * 1024 * 1024;
  std::vector<TClassCompleteErrorInfo> ClassCompleteNeeds;  // filled by the compiler, for tools
  std::vector<TVariant> Parameters;  // what Param and ParamCount read; empty unless a host fills it
  std::unique_ptr<TNilSymbol> TypNil;
  // The class whose objects hand host failures and the engine's run-time errors to handlers.
  TClassSymbol* HostExceptionClass = nullptr;
  TTypeSymbol *TypBoolean, *TypDateTime, *TypFloat, *TypInteger, *TypString, *TypVariant;

private:
  friend struct TProgramDeleter;
  friend class TRunHold;
  friend class TScrCompiler;
  void StatementHookSlow(const TExpr& expr);
  void DeadlineCountedDown(const TExpr& expr);  // reads the clock; ends the run past the deadline
  void PollStopSlow();
  void PollHost();  // OnPoll, when a poll was asked for
  void EndIfStopped(const TScriptPos& pos);  // "Script was stopped." at `pos` when a stop was requested
  void RunPendingDestructorsNow();
  void NewRunResult() {
    if (resultAsked_ || resultMadeBy_ != ResultType || !result_) [[unlikely]] ReadyRunResult();
  }
  void ReadyRunResult();
  // Objects of this program alive, values kept by nodes or destructors waiting: the run's end
  // has script code or releases to run in order.
  bool HoldsObjects() const { return liveObjects_ || holdsNodeValues_ || destructionsPending_; }
  void EndRunWithObjects();
  void EndRunWithoutObjects();
  bool BeginRun();
  void RunBody(int timeoutSeconds);
  void EndRun();
  void ReportFailure(const std::exception& e);
  TScriptCallExpr* DestructorCall(TClassSymbol* cls);
  // Runs the object's destructor unless it ended already or a stop was requested; a failure
  // becomes a message.
  void RunDestructor(const TVariant& obj);
  void UpdateHookWanted();

  std::chrono::steady_clock::time_point deadline_;
  std::deque<TVariant> pendingDestructions_;
  // Each class's destructor call, built once (none: the destructor does nothing).
  std::unordered_map<TClassSymbol*, std::unique_ptr<TScriptCallExpr>> destructorCalls_;
};

// A host loop's poll of its program (TProgram::PollStop) every 4096th step: for loops over a
// caller's data whose steps take a few microseconds or less.
class TLoopPoll {
public:
  explicit TLoopPoll(TProgram& program) : program_(program) {}
  void operator()() {
    if ((++steps_ & 4095) == 0) program_.PollStop();
  }

private:
  TProgram& program_;
  unsigned steps_ = 0;
};

// Keeps a program alive for a host's run of it, so that the script may replace or free what owns
// it: a program of CompileShared is held by a plain count in the program (no atomic operation on
// its owners' counts), any other by a copy of the owner.
class TRunHold {
public:
  explicit TRunHold(const std::shared_ptr<TProgram>& program) : program_(program.get()) {
    if (program_->freedByHolds_) ++program_->runHolds_;
    else copy_ = program;
  }
  ~TRunHold() {
    if (!copy_ && --program_->runHolds_ == 0 && program_->freeAfterRuns_) delete program_;
  }
  TRunHold(const TRunHold&) = delete;
  TRunHold& operator=(const TRunHold&) = delete;
  TProgram& Program() const { return *program_; }

private:
  TProgram* program_;
  std::shared_ptr<TProgram> copy_;
};

}  // namespace kv

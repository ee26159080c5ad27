// Program: run phases, states, the statement hook with stop requests and the time-out deadline.
#include "script/program.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "script/classes.h"
#include "script/cycle_collector.h"
#include "script/debugger.h"
#include "script/expr_calls.h"
#include "script/expr_exceptions.h"
#include "script/expr_statements.h"
#include "script/routine.h"

namespace kv {

TProgram::TProgram(std::shared_ptr<TSymbolTable> systemTable, TScrResultType* resultType,
                   int stackChunkSize, int64_t maxDataSizeBytes)
    : ResultType(resultType),
      InitExpr(std::make_unique<TBlockExpr>(NullPos)),
      Stack(stackChunkSize, maxDataSizeBytes),
      SystemTable(std::move(systemTable)),
      RootTable(std::make_unique<TSymbolTable>(SystemTable.get(), &AddrGenerator)),
      TypNil(std::make_unique<TNilSymbol>()) {
  auto type = [&](const char* name) { return TryAs<TTypeSymbol>(SystemTable->Lookup(name)); };
  TypBoolean = type("Boolean");
  TypDateTime = type("DateTime");
  TypFloat = type("Float");
  TypInteger = type("Integer");
  TypString = type("String");
  TypVariant = type("Variant");
}

TProgram::~TProgram() {
  // What the program itself still holds goes first; no destructor runs from here on (their
  // code and symbols go with the program). Then the cycles among what is left are broken.
  state_.store(psNotReady);
  pendingDestructions_.clear();
  destructionsPending_ = false;
  for (TVariant& slot : Stack.Data)  // also what a destructor stored after the run
    if (slot.IsHeap()) slot.Clear();
  Parameters.clear();
  destructorCalls_.clear();
  // Trees before tables: nodes refer to symbols of the tables.
  Expr.reset();
  InitExpr.reset();
  CollectCycles(false);
  // Objects that outlive the program (held by the host) no longer refer to it.
  for (TScriptObj* obj = liveObjects_; obj; obj = obj->NextLive) obj->OwnerProgram = nullptr;
  liveObjects_ = nullptr;
  BlockTables.clear();
  RootTable.reset();
  UnitTables.clear();
}

void TProgramDeleter::operator()(TProgram* program) const {
  if (program->runHolds_ > 0) program->freeAfterRuns_ = true;
  else delete program;
}

void TProgram::MarkReadyToRun() {
  TProgramState expected = psNotReady;
  state_.compare_exchange_strong(expected, psReadyToRun);
}

// A stop also reaches the end of a run: destructors, cycle collection and teardown.
void TProgram::Stop() {
  for (TProgramState from : {psRunning, psEnding}) {
    TProgramState expected = from;
    if (state_.compare_exchange_strong(expected, psStopRequested)) {
      hookWanted_.store(true);
      return;
    }
  }
}

void TProgram::RequestPoll() {
  pollRequested_.store(true);
  hookWanted_.store(true);
}

void TProgram::AttachObject(TScriptObj* obj) {
  obj->NextLive = liveObjects_;
  if (liveObjects_) liveObjects_->PrevLive = obj;
  liveObjects_ = obj;
  if (++liveCount_ >= collectionThreshold_) {
    collectionWanted_ = true;
    hookWanted_.store(true, std::memory_order_relaxed);
  }
}

void TProgram::DetachObject(TScriptObj* obj) {
  if (obj->PrevLive) obj->PrevLive->NextLive = obj->NextLive;
  else liveObjects_ = obj->NextLive;
  if (obj->NextLive) obj->NextLive->PrevLive = obj->PrevLive;
  obj->PrevLive = obj->NextLive = nullptr;
  --liveCount_;
}

bool TProgram::CollectCycles(bool runDestructors) {
  std::vector<TScriptObj*> found = FindUnreachableObjects(liveObjects_);
  // Held here while destructors run and fields are cleared: none is freed half-way.
  std::vector<TVariant> keep(found.begin(), found.end());
  if (runDestructors && !runningDestructors_) {
    // The whole group ends together: every destructor still finds the others' fields.
    runningDestructors_ = true;
    for (const TVariant& obj : keep) RunDestructor(obj);
    runningDestructors_ = false;
    RunPendingDestructors();  // objects the destructors released
  }
  for (TScriptObj* obj : found) {
    obj->Destroyed = true;
    for (TVariant& field : obj->Data)
      if (field.IsObject()) field.Clear();
  }
  keep.clear();
  collectionWanted_ = false;
  collectionThreshold_ = std::max(kMinCollectionThreshold, 2 * liveCount_);
  UpdateHookWanted();
  return !found.empty();
}

TScriptCallExpr* TProgram::DestructorCall(TClassSymbol* cls) {
  auto [it, added] = destructorCalls_.try_emplace(cls);
  if (!added) return it->second.get();
  auto* method = TryAs<TMethodSymbol>(cls->Members->Lookup("Destroy"));
  if (!method || method->Kind != TFuncKind::Destructor || !method->Params.empty()) return nullptr;
  if (method->IsVirtual && method->VmtIndex >= 0) method = cls->Vmt[method->VmtIndex];
  auto* routine = TryAs<TScriptRoutine>(method->Executable.get());
  if (!routine || (!routine->Body && routine->InitExpr->Statements.empty())) return nullptr;  // TObject's
  auto call = std::make_unique<TScriptCallExpr>(NullPos, method, 1, false);
  call->SelfExpr = std::make_unique<THeldValueExpr>(NullPos, cls);
  it->second = std::move(call);
  return it->second.get();
}

bool TProgram::QueueDestruction(TScriptObj* obj) {
  TProgramState s = ProgramState();
  if ((s != psRunning && s != psEnding) || !DestructorCall(obj->ClassSym)) return false;
  pendingDestructions_.emplace_back(static_cast<TRefObject*>(obj));
  destructionsPending_ = true;
  hookWanted_.store(true, std::memory_order_relaxed);
  return true;
}

void TProgram::RunDestructor(const TVariant& obj) {
  auto* target = static_cast<TScriptObj*>(obj.RawObject());
  if (target->Destroyed || ProgramState() == psStopRequested) return;
  TScriptCallExpr* call = DestructorCall(target->ClassSym);
  if (!call) return;
  auto* self = static_cast<THeldValueExpr*>(call->SelfExpr.get());
  self->Value = obj;
  try {
    call->Exec(*this);
  } catch (Exception& e) {
    ReportFailure(e);
    Msgs.ResetLastScriptError();
  }
  self->Value.Clear();  // a call that failed before taking it must not keep the object
}

void TProgram::RunPendingDestructorsNow() {
  if (runningDestructors_) return;  // a destructor's own statements: the outer loop goes on
  runningDestructors_ = true;
  while (!pendingDestructions_.empty()) {
    TVariant keep = std::move(pendingDestructions_.front());
    pendingDestructions_.pop_front();
    RunDestructor(keep);
    static_cast<TScriptObj*>(keep.RawObject())->Destroyed = true;
  }
  destructionsPending_ = false;
  runningDestructors_ = false;
  UpdateHookWanted();
}

// The hook stays wanted while a collection, a debugger, a stop request or a poll request needs it. A stop request sets its
// state before the flag, so reading the state after the store cannot lose it.
void TProgram::UpdateHookWanted() {
  hookWanted_.store(collectionWanted_ || debugger_);
  if (ProgramState() == psStopRequested || pollRequested_.load()) hookWanted_.store(true);
}

void TProgram::StatementHookSlow(const TExpr& expr) {
  PollHost();
  if (!runningDestructors_) {
    if (destructionsPending_) RunPendingDestructors();
    if (collectionWanted_) CollectCycles(true);
  }
  if (--deadlineCountdown_ == 0) DeadlineCountedDown(expr);
  EndIfStopped(expr.Pos);
  // Statements the compiler made itself (a variable's default value) have no place in the text.
  if (debugger_ && !expr.Pos.IsNull()) debugger_->Debug(*this, expr);
}

// A host routine calls this far less often than statements run: the clock is read every time.
// Outside a run (a destructor the host calls after it) there is nothing to stop.
// The clock is read every kDeadlineStatements statements: cheap, and still well inside any
// sensible time-out.
void TProgram::DeadlineCountedDown(const TExpr& expr) {
  if (!hasDeadline_) {
    deadlineCountdown_ = kNoDeadlineCount;
    return;
  }
  deadlineCountdown_ = kDeadlineStatements;
  if (std::chrono::steady_clock::now() >= deadline_) Stop();
  EndIfStopped(expr.Pos);
}

void TProgram::PollStopSlow() {
  const TProgramState state = ProgramState();
  if (state != psRunning && state != psEnding && state != psStopRequested) return;
  PollHost();
  if (hasDeadline_ && std::chrono::steady_clock::now() >= deadline_) Stop();
  EndIfStopped(HostCallPos ? *HostCallPos : NullPos);
}

// A plain load first: the hook runs at every statement while a debugger or a collection wants it,
// and an exchange there is a locked instruction.
void TProgram::PollHost() {
  if (!pollRequested_.load(std::memory_order_relaxed) || !pollRequested_.exchange(false)) return;
  UpdateHookWanted();
  if (OnPoll) OnPoll();
}

void TProgram::EndIfStopped(const TScriptPos& pos) {
  if (state_.load(std::memory_order_relaxed) != psStopRequested) return;
  // Reported once: a destructor stopped inside a collection and the statement after it.
  if (!stopReported_) Msgs.AddExecutionError(pos, "Script was stopped.");
  stopReported_ = true;
  throw EScriptStopped("");
}

void TProgram::ReportFailure(const std::exception& e) {
  if (dynamic_cast<const EScriptError*>(&e)) return;  // already in the list
  if (auto* raised = dynamic_cast<const EScriptException*>(&e)) {
    Msgs.AddExecutionError(raised->Pos, raised->Message());
    // An object tells what was raised: its class and, for exceptions, its Message.
    if (const TScriptObj* obj = TScriptObj::Of(raised->Value)) {
      auto* message = TryAs<TFieldSymbol>(obj->ClassSym->Members->Lookup("Message"));
      std::string text = obj->ClassSym->Name;
      if (message) text += ": " + obj->Data[message->Offset].AsString();
      Msgs.AddInfo(text);
    }
    return;
  }
  Msgs.AddRuntimeError(e.what(), &e);
}

// The last run's result serves again when the same type made it: a run allocates nothing it does
// not use.
void TProgram::ReadyRunResult() {
  resultAsked_ = false;
  if (result_ && resultMadeBy_ == ResultType) {
    if (!ResultType) return TScrResultType::ClearResult(*result_);
    if (ResultType->ResetResult(*result_)) return;
  }
  result_ = ResultType ? ResultType->NewResult() : std::make_unique<TScrResult>();
  resultMadeBy_ = ResultType;
}

bool TProgram::BeginRun() {
  try {
    switch (ProgramState()) {
      case psRunning: Msgs.AddErrorStop("Script is already running!");
      case psNotReady: Msgs.AddErrorStop("Script compiled with errors. Can't execute!");
      case psReadyToRun: break;
      default: Msgs.AddErrorStop("ProgramState should be \"ReadyToRun\"");
    }
    NewRunResult();
    Msgs.Clear();
    Stack.Reset();
    Stack.Push(AddrGenerator.DataSize());
    // Release: only this thread reads the state for its own run; Stop's exchange orders itself.
    state_.store(psRunning, std::memory_order_release);
    if (ResultType && ResultType->OnInitializeProgram) ResultType->OnInitializeProgram(*this);
    globalDefaults_.Write(*this, *InitExpr);
    return true;
  } catch (Exception& e) {
    ReportFailure(e);
  } catch (std::bad_alloc&) {
    ReportFailure(EOutOfMemory(kOutOfMemoryMessage));  // the globals did not fit
  } catch (std::length_error&) {
    ReportFailure(EOutOfMemory(kOutOfMemoryMessage));
  }
  return ProgramState() == psRunning;
}

void TProgram::RunBody(int timeoutSeconds) {
  int seconds = timeoutSeconds >= 1 ? timeoutSeconds : Timeout;
  hasDeadline_ = seconds >= 1;
  if (hasDeadline_) {
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    deadlineCountdown_ = kDeadlineStatements;
  } else {
    deadlineCountdown_ = kNoDeadlineCount;
  }
  stopReported_ = false;
  if (debugger_) hookWanted_.store(true);
  try {
    if (debugger_) debugger_->DebugStart(*this);
    TCompletion c = Expr ? ExecStatement(*Expr, *this) : TCompletion::Normal;
    if (c == TCompletion::Break) Msgs.AddInfo("break without for/while/repeat or case");
    if (c == TCompletion::Continue) Msgs.AddInfo("continue without for/while/repeat or case");
  } catch (Exception& e) {
    ReportFailure(e);
  }
  RunPendingDestructors();
  Msgs.ResetLastScriptError();
}

// The deadline and a stop request still hold here: a destructor that loops ends with the run's
// "Script was stopped.", and after a stop no destructor runs (the objects are freed all the same).
// An end that runs no script code (no finaliser, no object of this program) has nothing a stop
// could stop: it keeps the running state until the run is over, without a compare-exchange.
void TProgram::EndRun() {
  const bool finalize = ResultType && ResultType->OnFinalizeProgram;
  if (finalize || HoldsObjects()) {
    TProgramState running = psRunning;
    state_.compare_exchange_strong(running, psEnding);
    try {
      if (finalize) ResultType->OnFinalizeProgram(*this);
      if (HoldsObjects()) EndRunWithObjects();
      else EndRunWithoutObjects();
    } catch (Exception& e) {
      ReportFailure(e);
    }
  } else {
    EndRunWithoutObjects();
  }
  hasDeadline_ = false;
  // The run is over: a stop requested from now on has nothing to stop, so plain stores will do.
  hookWanted_.store(false, std::memory_order_release);
  state_.store(psReadyToRun, std::memory_order_release);
}

// No object of this program is alive, so none can be queued for its destructor: popping the slots
// (objects first) ends everything, and there is no cycle to look for.
void TProgram::EndRunWithoutObjects() {
  collectionWanted_ = false;
  collectionThreshold_ = kMinCollectionThreshold;
  Stack.Pop(Stack.StackPointer);
}

void TProgram::EndRunWithObjects() {
  for (TVariant* held : heldByNodes_) held->Clear();
  heldByNodes_.clear();
  holdsNodeValues_ = false;
  // Objects end before the other globals go, so that their destructors still find those;
  // what is left then and not held by the host is held by unreachable cycles.
  for (int i = Stack.StackPointer - 1; i >= 0; --i)
    if (Stack.Data[i].IsObject()) Stack.Data[i].Clear();
  RunPendingDestructors();
  if (liveObjects_) {
    CollectCycles(true);
    Stack.Pop(Stack.StackPointer);
  } else {
    EndRunWithoutObjects();
  }
  RunPendingDestructors();
}

// The lines from the program's start through the first fields of Msgs.
void TProgram::PrefetchRunState() const {
  constexpr uintptr_t kLine = 64;
  const uintptr_t last = reinterpret_cast<uintptr_t>(&Msgs) + 31;
  for (uintptr_t line = reinterpret_cast<uintptr_t>(this) & ~(kLine - 1); line <= last; line += kLine)
    __builtin_prefetch(reinterpret_cast<const void*>(line));
}

void TProgram::Execute(int timeoutSeconds) {
  PrefetchRunState();
  // What the state points to: the data stack, the defaults and the main block.
  __builtin_prefetch(Stack.Data.data());
  globalDefaults_.Prefetch();
  __builtin_prefetch(Expr.get());
  char marker;
  // A nested Execute (a host routine running another program) measures from the outer run.
  if (ProgramState() != psRunning) nativeStackBase_ = &marker;
  if (!BeginRun()) {
    if (ProgramState() == psRunning) EndRun();
    return;
  }
  RunBody(timeoutSeconds);
  TProgramState s = ProgramState();
  if (s == psRunning || s == psStopRequested) EndRun();
  if (debugger_) {
    try {
      debugger_->DebugStop(*this);
    } catch (Exception& e) {
      ReportFailure(e);
    }
  }
}

}  // namespace kv

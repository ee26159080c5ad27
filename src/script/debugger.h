// The step debugger hook: what a running program reports to an attached debugger.
#pragma once
#include <functional>

namespace kv {

class TProgram;
class TExpr;

// Called synchronously on the thread that runs the program; a handler may block it.
class IDebugger {
public:
  virtual ~IDebugger() = default;
  virtual void DebugStart(TProgram& mainProg) = 0;               // a run begins
  virtual void Debug(TProgram& prog, const TExpr& expr) = 0;     // before each statement
  virtual void DebugStop(TProgram& mainProg) = 0;                // a run ended
  virtual void EnterFunc(TProgram& prog, const TExpr& expr) = 0;  // a script routine is called (the call)
  virtual void LeaveFunc(TProgram& prog, const TExpr& expr) = 0;  // ... and returns, also by an error
};

// A debugger made of events; each operation calls its event when one is set.
class TScrSimpleDebugger : public IDebugger {
public:
  using TOnDebugEvent = std::function<void(TProgram& prog, const TExpr& expr)>;
  using TOnDebugStartStopEvent = std::function<void(TProgram& mainProg)>;
  void DebugStart(TProgram& p) override {
    if (OnDebugStart) OnDebugStart(p);
  }
  void Debug(TProgram& p, const TExpr& e) override {
    if (OnDebug) OnDebug(p, e);
  }
  void DebugStop(TProgram& p) override {
    if (OnDebugStop) OnDebugStop(p);
  }
  void EnterFunc(TProgram& p, const TExpr& e) override {
    if (OnEnterFunc) OnEnterFunc(p, e);
  }
  void LeaveFunc(TProgram& p, const TExpr& e) override {
    if (OnLeaveFunc) OnLeaveFunc(p, e);
  }
  TOnDebugEvent OnDebug, OnEnterFunc, OnLeaveFunc;
  TOnDebugStartStopEvent OnDebugStart, OnDebugStop;
};

}  // namespace kv

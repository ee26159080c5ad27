// Connector nodes: arguments and values go to the host's connector objects as slot arrays.
#include "script/expr_connector.h"

#include <algorithm>

#include "script/debugger.h"
#include "script/expr_data.h"
#include "script/expr_exceptions.h"

namespace kv {

namespace {
int SlotsOf(const TTypeSymbol* t) { return t ? std::max(t->Size, 1) : 1; }

// The connector value: the variable's own slot when the base is storage, else a copy in `temp`.
TVariant& BaseSlot(TExpr& base, TProgram& r, TVariant& temp) {
  if (TDataExpr* data = base.AsData()) return *data->Ref(r);
  temp = base.Eval(r);
  return temp;
}

// Copies `e`'s value into `slots`: one slot by evaluation, more from its storage.
void ReadValue(TExpr& e, TProgram& r, TData& slots) {
  TDataExpr* data = e.AsData();
  if (slots.size() > 1 && data) data->ReadData(r, slots, 0, static_cast<int>(slots.size()));
  else slots[0] = e.Eval(r);
}

// Inside a catch: a host failure becomes the run's last script error at `pos`; the script's own
// errors and raised exceptions already carry theirs.
void NoteHostFailure(TProgram& r, const TScriptPos& pos) {
  try {
    throw;
  } catch (EScriptError&) {
  } catch (EScriptException&) {
  } catch (Exception& failure) {
    r.Msgs.SetLastScriptError(pos, &failure);
  } catch (...) {
  }
}

// A connector's answer, at least one slot and the type's size when it is known.
void KeepResult(TData& result, TTypeSymbol* typ) {
  if (result.size() < static_cast<size_t>(SlotsOf(typ))) result.resize(SlotsOf(typ));
}
}  // namespace

TConnectorCallExpr::TConnectorCallExpr(const TScriptPos& pos, std::string name, TExprPtr base, bool isInstruction,
                                       bool isIndex)
    : TDataExpr(pos, nullptr, false, TExprKind::ConnectorCall), BaseExpr(std::move(base)), IsInstruction(isInstruction), Name(std::move(name)),
      ResultData(1), IsIndex(isIndex) {
  Depth = BaseExpr->Depth + 1;
}

void TConnectorCallExpr::AddArg(TExprPtr arg) {
  Depth = std::max(Depth, arg->Depth + 1);
  Args.push_back(std::move(arg));
}

bool TConnectorCallExpr::AssignConnectorType(IConnectorType& connectorType, bool isWrite) {
  ConnectorParams.clear();
  for (const TExprPtr& arg : Args) {
    TDataExpr* data = arg->AsData();
    ConnectorParams.push_back({data && data->IsWritable, arg->Typ});
    if (TDataSymbol* var = ReachedSymbolOf(arg.get())) var->Aliased = true;  // written back as the connector gives it
  }
  Typ = nullptr;
  ConnectorCall = IsIndex ? connectorType.HasIndex(Name, ConnectorParams, Typ, isWrite)
                          : connectorType.HasMethod(Name, ConnectorParams, Typ);
  if (!ConnectorCall) return false;
  ConnectorArgs.clear();
  for (const TExprPtr& arg : Args) ConnectorArgs.emplace_back(SlotsOf(arg->Typ));
  return true;
}

void TConnectorCallExpr::Run(TProgram& r) {
  // Each call fills its own copy: an argument may run a routine that comes back to this node.
  TConnectorArgs args = ConnectorArgs;
  for (size_t i = 0; i < Args.size(); ++i) ReadValue(*Args[i], r, args[i]);
  IDebugger* debugger = r.Debugger();
  if (debugger) debugger->EnterFunc(r, *this);
  try {
    TVariant temp;
    ResultData = ConnectorCall->Call(BaseSlot(*BaseExpr, r, temp), args);
  } catch (...) {
    if (debugger) debugger->LeaveFunc(r, *this);
    NoteHostFailure(r, Pos);
    throw;
  }
  if (debugger) debugger->LeaveFunc(r, *this);
  KeepResult(ResultData, Typ);
  for (size_t i = 0; i < Args.size(); ++i) {
    if (!ConnectorParams[i].IsVarParam) continue;
    const TData& value = args[i];  // the connector may have resized it
    const size_t size = std::min(value.size(), static_cast<size_t>(SlotsOf(Args[i]->Typ)));
    std::copy_n(value.begin(), size, Args[i]->AsData()->Ref(r));
  }
}

TVariant* TConnectorCallExpr::Ref(TProgram& r) {
  Run(r);
  return ResultData.data();
}

void TConnectorCallExpr::Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) {
  Run(r);
  data = &ResultData;
  addr = 0;
}

TCompletion TConnectorCallExpr::Exec(TProgram& r) {
  if (IsInstruction) r.StatementHook(*this);
  Run(r);
  return TCompletion::Normal;
}

std::unique_ptr<TExpr> TConnectorCallExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(BaseExpr, r);
  // By-reference arguments stay the storage the call writes back into.
  for (size_t i = 0; i < Args.size(); ++i)
    if (!ConnectorParams[i].IsVarParam) SimplifyExpr(Args[i], r);
  return self;
}

TConnectorReadExpr::TConnectorReadExpr(const TScriptPos& pos, std::string name, TExprPtr base)
    : TDataExpr(pos, nullptr, false), BaseExpr(std::move(base)), Name(std::move(name)), ResultData(1) {
  Depth = BaseExpr->Depth + 1;
}

bool TConnectorReadExpr::AssignConnectorType(IConnectorType& connectorType) {
  Typ = nullptr;
  ConnectorMember = connectorType.HasMember(Name, Typ, false);
  return ConnectorMember != nullptr;
}

TVariant* TConnectorReadExpr::Ref(TProgram& r) {
  try {
    TVariant temp;
    ResultData = ConnectorMember->Read(BaseSlot(*BaseExpr, r, temp));
  } catch (...) {
    NoteHostFailure(r, Pos);
    throw;
  }
  KeepResult(ResultData, Typ);
  return ResultData.data();
}

void TConnectorReadExpr::Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) {
  Ref(r);
  data = &ResultData;
  addr = 0;
}

std::unique_ptr<TExpr> TConnectorReadExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(BaseExpr, r);
  return self;
}

TConnectorWriteExpr::TConnectorWriteExpr(const TScriptPos& pos, std::string name, TExprPtr base, TExprPtr value)
    : TStatementExpr(pos, TExprKind::ConnectorWrite), BaseExpr(std::move(base)), ValueExpr(std::move(value)), Name(std::move(name)) {
  Depth = std::max(BaseExpr->Depth, ValueExpr->Depth) + 1;
}

bool TConnectorWriteExpr::AssignConnectorType(IConnectorType& connectorType) {
  MemberType = nullptr;
  ConnectorMember = connectorType.HasMember(Name, MemberType, true);
  return ConnectorMember != nullptr;
}

bool TConnectorWriteExpr::AcceptsValue() const {
  return MemberType && ValueExpr->Typ && MemberType->AcceptsType(ValueExpr->Typ);
}

TCompletion TConnectorWriteExpr::Exec(TProgram& r) {
  r.StatementHook(*this);
  TData value(SlotsOf(ValueExpr->Typ));
  ReadValue(*ValueExpr, r, value);
  try {
    TVariant temp;
    ConnectorMember->Write(BaseSlot(*BaseExpr, r, temp), value);
  } catch (...) {
    NoteHostFailure(r, Pos);
    throw;
  }
  return TCompletion::Normal;
}

std::unique_ptr<TExpr> TConnectorWriteExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(BaseExpr, r);
  SimplifyExpr(ValueExpr, r);
  return self;
}

}  // namespace kv

// Nodes that call, read and write members of connector values (connector.h). The compiler makes
// the node, then lets it ask the connector type for the member; a false answer means there is none.
#pragma once
#include <memory>
#include <string>

#include "script/connector.h"
#include "script/expr.h"

namespace kv {

// base.Name(args), or an indexed member base.Name[args] (a write passes the value as last argument).
class TConnectorCallExpr : public TDataExpr {
public:
  static constexpr TKindRange<TExprKind, TConnectorCallExpr> Kinds{TExprKind::ConnectorCall};
  // `isInstruction`: the call stands as a statement (the statement hook sees it).
  TConnectorCallExpr(const TScriptPos& pos, std::string name, TExprPtr base, bool isInstruction, bool isIndex);
  void AddArg(TExprPtr arg);
  // Looks the method (or the indexed member, read or written) up; false when there is none.
  bool AssignConnectorType(IConnectorType& connectorType, bool isWrite = false);

  TVariant* Ref(TProgram& r) override;
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override;
  TCompletion Exec(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;

  TExprList Args;
  TExprPtr BaseExpr;
  TConnectorArgs ConnectorArgs;  // the arguments' shapes: as many slots as each argument's type
  std::shared_ptr<IConnectorCall> ConnectorCall;
  TConnectorParams ConnectorParams;
  bool IsInstruction;
  std::string Name;
  TData ResultData;  // the last call's result, at least one slot
  bool IsIndex;

private:
  void Run(TProgram& r);
};

// base.Name read.
class TConnectorReadExpr : public TDataExpr {
public:
  TConnectorReadExpr(const TScriptPos& pos, std::string name, TExprPtr base);
  bool AssignConnectorType(IConnectorType& connectorType);  // false: no readable member of that name
  TVariant* Ref(TProgram& r) override;
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;

  TExprPtr BaseExpr;
  std::shared_ptr<IConnectorMember> ConnectorMember;
  std::string Name;
  TData ResultData;  // the last value read, at least one slot
};

// base.Name := value, as a statement.
class TConnectorWriteExpr : public TStatementExpr {
public:
  static constexpr TKindRange<TExprKind, TConnectorWriteExpr> Kinds{TExprKind::ConnectorWrite};
  TConnectorWriteExpr(const TScriptPos& pos, std::string name, TExprPtr base, TExprPtr value);
  bool AssignConnectorType(IConnectorType& connectorType);  // false: no writable member of that name
  // Whether the member's type takes the value's ("Type mismatch in connector" when not).
  bool AcceptsValue() const;
  TCompletion Exec(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;

  TExprPtr BaseExpr;
  TExprPtr ValueExpr;
  std::shared_ptr<IConnectorMember> ConnectorMember;
  TTypeSymbol* MemberType = nullptr;
  std::string Name;
};

}  // namespace kv

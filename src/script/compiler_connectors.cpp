// Compiler: members of connector values. The connector type decides what exists; the compiler
// only reads the shape (call, indexed member, read or write) and the arguments.
#include "platform/text_utils.h"
#include "script/compiler.h"
#include "script/expr_connector.h"

namespace kv {

// After "base.": Name(args), Name[args] [:= value], Name := value, or Name alone (a member, else a
// method without arguments).
TExprPtr TScrCompiler::ReadConnectorMember(TExprPtr base, IConnectorType& connectorType, bool isInstruction) {
  std::string name = tok_->Current().Text;
  TScriptPos pos = tok_->TestPos();
  tok_->Drop();
  const std::string unknown = Format("There's no member with name \"%s\"!", name.c_str());
  if (tok_->Check(ttBLEFT) || tok_->Check(ttALEFT)) {
    const bool isIndex = tok_->Check(ttALEFT);
    tok_->Drop();
    auto call = std::make_unique<TConnectorCallExpr>(pos, name, std::move(base), isInstruction, isIndex);
    TExprList args;
    ReadArgumentList(args, {}, isIndex ? ttARIGHT : ttBRIGHT);
    const bool isWrite = isIndex && isInstruction && tok_->Accept(ttASSIGN);
    if (isWrite) args.push_back(ReadExpr());
    for (TExprPtr& arg : args) call->AddArg(std::move(arg));
    if (!call->AssignConnectorType(connectorType, isWrite)) ErrorAt(pos, unknown);
    return call;
  }
  if (isInstruction && tok_->Accept(ttASSIGN)) {
    auto write = std::make_unique<TConnectorWriteExpr>(pos, name, std::move(base), ReadExpr());
    if (!write->AssignConnectorType(connectorType)) {
      TTypeSymbol* readType = nullptr;
      const bool readOnly = connectorType.HasMember(name, readType, false) != nullptr;
      ErrorAt(pos, readOnly ? "Can't assign a value to the left-side argument!" : unknown);
    }
    if (!write->AcceptsValue()) ErrorContinue(pos, "Type mismatch in connector");
    return write;
  }
  auto read = std::make_unique<TConnectorReadExpr>(pos, name, std::move(base));
  if (read->AssignConnectorType(connectorType)) return read;
  auto call = std::make_unique<TConnectorCallExpr>(pos, name, std::move(read->BaseExpr), isInstruction, false);
  if (!call->AssignConnectorType(connectorType)) ErrorAt(pos, unknown);
  return call;
}

}  // namespace kv

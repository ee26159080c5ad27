// Connectors: late-bound access to values the host describes. A connector type answers, by name,
// which methods, indexed members and members a value of its script type has; the compiler asks it
// at each member access (base.Name, base.Name(...), base.Name[...]) and the nodes of
// expr_connector.h call what it returned.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "script/symbols.h"

namespace kv {

// What the compiler tells a connector of one argument: by reference when the script passed a
// writable variable (a call may change it), and its type.
struct TConnectorParam {
  bool IsVarParam;
  TTypeSymbol* TypSym;
};
using TConnectorParams = std::vector<TConnectorParam>;
using TConnectorArgs = std::vector<TData>;  // one per argument, as many slots as its type

// A method or an indexed member found by a lookup. `base` is the connector value itself (the
// variable's slot when the script named a variable, so a call may replace the value).
class IConnectorCall {
public:
  virtual ~IConnectorCall() = default;
  // Runs with the arguments; what it leaves in a by-reference argument is stored back into the
  // script's variable. Returns the result's slots (empty for none). Failures throw Exception.
  virtual TData Call(TVariant& base, TConnectorArgs& args) = 0;
};

// A member found by a lookup, read or written as a whole.
class IConnectorMember {
public:
  virtual ~IConnectorMember() = default;
  virtual TData Read(TVariant& base) = 0;
  virtual void Write(TVariant& base, const TData& value) = 0;
};

// The description behind a connector type symbol. Each lookup returns none when there is no such
// method or member, else the object to call and, in `typ`, the result or member type (none for a
// procedure). Lookups run while a script compiles; their results live as long as its program.
class IConnectorType {
public:
  virtual ~IConnectorType() = default;
  virtual std::string ConnectorCaption() const = 0;  // for messages and tools
  virtual std::shared_ptr<IConnectorCall> HasMethod(const std::string& name, const TConnectorParams& params,
                                                    TTypeSymbol*& typ) = 0;
  // base.Name[args] read, or (isWrite) base.Name[args] := value, the value being the last argument.
  virtual std::shared_ptr<IConnectorCall> HasIndex(const std::string& name, const TConnectorParams& params,
                                                   TTypeSymbol*& typ, bool isWrite) = 0;
  virtual std::shared_ptr<IConnectorMember> HasMember(const std::string& name, TTypeSymbol*& typ,
                                                      bool isWrite) = 0;
};

// The script type of connector values: one slot, Unassigned until the host puts a value there
// (typically a host object as a TRefObject). Values convert only to the same connector type.
class TConnectorSymbol : public TTypeSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TConnectorSymbol> Kinds{TSymbolKind::Connector};
  TConnectorSymbol(std::string name, std::shared_ptr<IConnectorType> connectorType)
      : TTypeSymbol(TSymbolKind::Connector, std::move(name), nullptr), ConnectorType(std::move(connectorType)) {
    Size = 1;
  }
  std::string LongText() const override { return Name + " = " + ConnectorType->ConnectorCaption(); }
  std::shared_ptr<IConnectorType> ConnectorType;
};

// The connector type behind `t` (through aliases), or none for any other type.
inline IConnectorType* ConnectorOf(TTypeSymbol* t) {
  auto* c = t ? TryAs<TConnectorSymbol>(t->RootType()) : nullptr;
  return c ? c->ConnectorType.get() : nullptr;
}

}  // namespace kv

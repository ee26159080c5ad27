// Built-in routines: the process-wide registry behind the unit "Internal", and their executables.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/symbols.h"

namespace kv {

class TProgram;

// The arguments of one built-in call: by-value arguments are temporaries, by-reference ones
// point at the caller's storage.
struct TCallArgs {
  TProgram& Prog;
  TVariant** Values;
  int Count;
  TVariant& operator[](int i) { return *Values[i]; }
};

using TBuiltinBody = std::function<TVariant(TCallArgs&)>;

// The executable of a built-in routine.
class TInternalFunction : public IExecutable {
public:
  explicit TInternalFunction(TBuiltinBody body) : Body(std::move(body)) {}
  TBuiltinBody Body;
};

// Declares a built-in in `table`. Parameters come in pairs (name, type name); a name starting
// with "@" is a var parameter, "&" a const one. An empty result type makes a procedure.
// Fails (Exception) when a type name is unknown.
TFuncSymbol* DeclareBuiltin(TSymbolTable& table, const std::string& name,
                            const std::vector<std::string>& params, const std::string& resultType,
                            TBuiltinBody body);

// Adds the parameters of a (name, type name) list as DeclareBuiltin reads it to `func`.
void AddParamsFromList(TFuncSymbol& func, TSymbolTable& table, const std::vector<std::string>& params);

// Registers a built-in of the unit "Internal"; called during start-up, before any compilation.
void RegisterInternalFunction(std::string name, std::vector<std::string> params, std::string resultType,
                              TBuiltinBody body);

// Builds the table of the unit "Internal" over the system table, from the registrations.
// Fails with "AddInternalFunctions failed on %s\r\n%s" when a registration is broken.
std::unique_ptr<TSymbolTable> BuildInternalUnitTable(TSymbolTable* systemTable);

}  // namespace kv

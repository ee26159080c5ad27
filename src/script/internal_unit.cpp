// Built-in registry and the unit "Internal".
#include "script/internal_unit.h"

#include <array>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/text_utils.h"
#include "script/program_info.h"

namespace kv {

namespace {
// A registration as made; a direct one keeps only its operation, from which HandlerOf makes the
// handler of the routine declared from it.
struct TRegisteredInternalFunction {
  std::string FuncName;
  TScrParams FuncParams;
  std::string FuncType;
  TFuncEvalEvent OnEval;
  TDirectEvent Direct{};
  TSimplifyForm Form = TSimplifyForm::None;
};

// The registrations last as long as the process: they are never destroyed, as freeing them
// entry by entry would only lengthen every exit. A registration stays where it was made (a deque),
// so a table that routines are made for on demand reads it while later ones are added.
std::deque<TRegisteredInternalFunction>& Registrations() {
  static auto* list = new std::deque<TRegisteredInternalFunction>;
  return *list;
}
std::vector<std::function<void(TSymbolTable&)>>& SymbolProcedures() {
  static auto* list = new std::vector<std::function<void(TSymbolTable&)>>;
  return *list;
}

// A direct built-in's handler reads its parameters by name and hands their values to its operation.
TFuncEvalEvent HandlerOf(const TRegisteredInternalFunction& reg) {
  if (!reg.Direct) return reg.OnEval;
  std::vector<std::string> keys;
  for (const TScrParam& p : reg.FuncParams) keys.push_back(p.Name);
  return [op = reg.Direct, keys = std::move(keys), hasResult = !reg.FuncType.empty()](TProgramInfo& info) {
    std::array<TVariant, kMaxDirectArgs> values;
    for (size_t i = 0; i < keys.size(); ++i) values[i] = info.ReadVarValue(keys[i]);
    TVariant result = op({values.data(), keys.size()});
    if (hasResult) info.WriteResult(result);
  };
}

std::unique_ptr<TFuncSymbol> NewInternalFunction(TSymbolTable& table, const TRegisteredInternalFunction& reg) {
  std::unique_ptr<TFuncSymbol> func = NewHostFunction(table, reg.FuncName, reg.FuncParams, reg.FuncType, HandlerOf(reg));
  auto& executable = static_cast<TInternalFunction&>(*func->Executable);
  executable.Direct = reg.Direct;
  executable.Form = reg.Form;
  return func;
}

// The registered routines of one table, each declared on the first lookup of its name: an empty
// program then declares none of them, where declaring all cost an empty script's run a fifth of its
// instructions. Names are found through an open-addressed index of the registrations, the newest
// of a name winning as in a table of them all.
class TRoutinesOnDemand : public TDeferredSymbols {
public:
  TRoutinesOnDemand(TSymbolTable& table, const std::deque<TRegisteredInternalFunction>& registrations, size_t count)
      : table_(table) {
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    mask_ = size - 1;
    entries_ = std::make_unique<TEntry[]>(size);
    for (size_t i = 0; i < count; ++i) Index(registrations[i]);
  }

  TSymbol* Find(const std::string& name, size_t hash) override {
    TEntry* entry = Entry(name, hash);
    if (!entry->Reg) return nullptr;
    if (TSymbol* made = entry->Made.load(std::memory_order_acquire)) return made;
    std::lock_guard lock(mutex_);
    if (TSymbol* made = entry->Made.load(std::memory_order_relaxed)) return made;
    made_.push_back(NewInternalFunction(table_, *entry->Reg));
    entry->Made.store(made_.back().get(), std::memory_order_release);
    return made_.back().get();
  }

  // Whether a routine of this name is registered.
  bool Has(const std::string& name) { return Entry(name, TSymbolTable::NameHash(name))->Reg != nullptr; }

private:
  struct TEntry {
    size_t Hash = 0;
    const TRegisteredInternalFunction* Reg = nullptr;  // none: a free entry
    std::atomic<TSymbol*> Made{nullptr};
  };
  // The entry of `name`, or the free one where it would go.
  TEntry* Entry(const std::string& name, size_t hash) const {
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      TEntry* entry = &entries_[i];
      if (!entry->Reg || (entry->Hash == hash && SameText(entry->Reg->FuncName, name))) return entry;
    }
  }
  void Index(const TRegisteredInternalFunction& reg) {
    size_t hash = TSymbolTable::NameHash(reg.FuncName);
    TEntry* entry = Entry(reg.FuncName, hash);
    entry->Hash = hash;
    entry->Reg = &reg;
  }

  TSymbolTable& table_;
  size_t mask_ = 0;
  std::unique_ptr<TEntry[]> entries_;
  std::mutex mutex_;                               // held while a routine is made
  std::vector<std::unique_ptr<TFuncSymbol>> made_;  // in the order made
};

// Whether declaring the registrations in `table` one by one would succeed: each type name names a
// type, none a registered routine, and no parameter name repeats. A table of routines made on
// demand stands only when all would, so that a broken registration fails the build with the same
// message as a table of them all. The few type names are each looked up once.
class TDeclarableCheck {
public:
  TDeclarableCheck(TSymbolTable& table, TRoutinesOnDemand& routines) : table_(table), routines_(routines) {}

  bool Declarable(const TRegisteredInternalFunction& reg) {
    if (!reg.FuncType.empty() && !IsType(reg.FuncType, false)) return false;
    const TScrParams& params = reg.FuncParams;
    for (size_t i = 0; i < params.size(); ++i) {
      if (!IsType(params[i].DataType, true)) return false;
      for (size_t j = 0; j < i; ++j)
        if (SameText(params[j].Name, params[i].Name)) return false;
    }
    return true;
  }

private:
  // A unit's name is no parameter type; it passes as a result type, as it does in a table of all.
  bool IsType(const std::string& name, bool paramType) {
    for (const TKnown& known : known_)
      if (known.Name == name) return known.Type && !(paramType && known.Unit);
    TSymbol* sym = table_.Lookup(name);
    bool type = TryAs<TTypeSymbol>(sym) && !routines_.Has(name);
    known_.push_back({name, type, type && Is<TUnitSymbol>(sym)});
    return IsType(name, paramType);
  }

  struct TKnown {
    std::string_view Name;  // as spelled in a registration, which outlives the check
    bool Type, Unit;
  };
  TSymbolTable& table_;
  TRoutinesOnDemand& routines_;
  std::vector<TKnown> known_;
};
}  // namespace

void RegisterInternalDirect(std::string name, TScrParams params, std::string resultType, TDirectEvent op, TSimplifyForm form) {
  if (params.size() > kMaxDirectArgs) throw Exception(Format("%s: too many parameters for a direct built-in", name.c_str()));
  for (const TScrParam& p : params)
    if (p.Mode != TParamMode::Value) throw Exception(Format("%s: a direct built-in takes value parameters only", name.c_str()));
  Registrations().push_back({std::move(name), std::move(params), std::move(resultType), nullptr, std::move(op), form});
}

void RegisterInternalSymbols(std::function<void(TSymbolTable&)> addSymbols) { SymbolProcedures().push_back(std::move(addSymbols)); }

void AddEnumeration(TSymbolTable& table, const std::string& name, const std::vector<std::pair<std::string, int32_t>>& elements) {
  auto* integer = static_cast<TTypeSymbol*>(table.Lookup("Integer"));
  auto* enumeration = table.Add(std::make_unique<TEnumerationSymbol>(name, integer));
  for (const auto& [element, value] : elements)
    table.Add(std::make_unique<TConstSymbol>(element, enumeration, TData{TVariant(value)}));
}

void RegisterInternalFunction(std::string name, TScrParams params, std::string resultType, TFuncEvalEvent onEval,
                              TSimplifyForm form) {
  Registrations().push_back({std::move(name), std::move(params), std::move(resultType), std::move(onEval), {}, form});
}

size_t InternalRegistrationCount() { return Registrations().size() + SymbolProcedures().size(); }

std::unique_ptr<TSymbolTable> BuildInternalUnitTable(TSymbolTable* systemTable, TInternalRoutines routines) {
  auto table = std::make_unique<TSymbolTable>(systemTable);
  for (auto& addSymbols : SymbolProcedures()) addSymbols(*table);
  const std::deque<TRegisteredInternalFunction>& registrations = Registrations();
  if (routines == TInternalRoutines::OnFirstLookup) {
    auto onDemand = std::make_unique<TRoutinesOnDemand>(*table, registrations, registrations.size());
    TDeclarableCheck check(*table, *onDemand);
    bool declarable = true;
    for (const TRegisteredInternalFunction& reg : registrations) declarable = declarable && check.Declarable(reg);
    if (declarable) {
      table->SetDeferred(std::move(onDemand));
      return table;
    }
  }
  for (const TRegisteredInternalFunction& reg : registrations) {
    try {
      table->Add(NewInternalFunction(*table, reg));
    } catch (Exception& e) {
      throw Exception(Format("AddInternalFunctions failed on %s\r\n%s", reg.FuncName.c_str(), e.Message().c_str()));
    }
  }
  return table;
}

}  // namespace kv

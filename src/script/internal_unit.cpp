// Built-in registry and the unit "Internal".
#include "script/internal_unit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/text_utils.h"
#include "script/program_info.h"

namespace kv {

namespace {
// A parameter as registered: its texts are views into TRegistrationTexts.
struct TRegisteredParam {
  std::string_view Name, DataType;
  TParamMode Mode = TParamMode::Value;
  bool HasDefaultValue = false;
  uint32_t DefaultIndex = 0;  // into TRegistry::Defaults, with HasDefaultValue
};

// A registration as made, its texts views and its parameters a run of TRegistry::Params; a direct
// one keeps only its operation, from which HandlerOf makes the handler of the routine declared from it.
struct TRegisteredInternalFunction {
  std::string_view FuncName, FuncType;
  uint32_t FirstParam = 0;
  uint8_t ParamCount = 0;
  TSimplifyForm Form = TSimplifyForm::None;
  // The handler, or a direct one's operation alone: one slot for the two (a registration has one
  // or the other), which packs six registrations into a block of the list instead of four.
  std::variant<TFuncEvalEvent, TDirectEvent> Run;
  TFuncEvalEvent OnEval() const {
    const auto* onEval = std::get_if<TFuncEvalEvent>(&Run);
    return onEval ? *onEval : nullptr;
  }
  TDirectEvent Direct() const {
    const auto* direct = std::get_if<TDirectEvent>(&Run);
    return direct ? *direct : nullptr;
  }
  bool IsDirect() const { return std::holds_alternative<TDirectEvent>(Run); }
};

// Copies of the registrations' texts, packed into blocks that never move: a registration holds views
// of them instead of strings and vectors of its own, so that the registry of a start takes a few
// heap pages instead of an allocation or two per routine. The few type names are kept once.
class TRegistrationTexts {
public:
  std::string_view Keep(std::string_view text) {
    if (text.size() > free_) {
      size_t size = std::max(kBlockSize, text.size());
      blocks_.push_back(std::make_unique<char[]>(size));
      next_ = blocks_.back().get();
      free_ = size;
    }
    if (!text.empty()) std::memcpy(next_, text.data(), text.size());
    std::string_view kept(next_, text.size());
    next_ += text.size();
    free_ -= text.size();
    return kept;
  }
  std::string_view KeepTypeName(std::string_view name) {
    for (std::string_view known : typeNames_)
      if (known == name) return known;
    return typeNames_.emplace_back(Keep(name));
  }

private:
  static constexpr size_t kBlockSize = 2048;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t free_ = 0;
  std::vector<std::string_view> typeNames_;
};

// The registrations last as long as the process: they are never destroyed, as freeing them
// entry by entry would only lengthen every exit. A registration stays where it was made (deques),
// so a table that routines are made for on demand reads it while later ones are added.
struct TRegistry {
  std::deque<TRegisteredInternalFunction> Functions;
  std::deque<TRegisteredParam> Params;
  std::deque<TVariant> Defaults;
  TRegistrationTexts Texts;
  std::vector<std::function<void(TSymbolTable&)>> SymbolProcedures;

  void Add(std::string_view name, const TScrParams& params, std::string_view resultType, TFuncEvalEvent onEval,
           TDirectEvent direct, TSimplifyForm form) {
    if (params.size() > UINT8_MAX) throw Exception(Format("%s: too many parameters", std::string(name).c_str()));
    TRegisteredInternalFunction& reg = Functions.emplace_back();
    reg.FuncName = Texts.Keep(name);
    reg.FuncType = resultType.empty() ? std::string_view() : Texts.KeepTypeName(resultType);
    reg.FirstParam = static_cast<uint32_t>(Params.size());
    reg.ParamCount = static_cast<uint8_t>(params.size());
    reg.Form = form;
    if (direct) reg.Run = std::move(direct);
    else reg.Run = std::move(onEval);
    for (const TScrParam& p : params) {
      TRegisteredParam& kept = Params.emplace_back();
      kept.Name = Texts.Keep(p.Name);
      kept.DataType = Texts.KeepTypeName(p.DataType);
      kept.Mode = p.Mode;
      kept.HasDefaultValue = p.HasDefaultValue;
      if (p.HasDefaultValue) {
        kept.DefaultIndex = static_cast<uint32_t>(Defaults.size());
        Defaults.push_back(p.DefaultValue);
      }
    }
  }
  const TRegisteredParam& Param(const TRegisteredInternalFunction& reg, size_t i) const { return Params[reg.FirstParam + i]; }
  // The parameters of `reg` as declarations take them.
  TScrParams ParamsOf(const TRegisteredInternalFunction& reg) const {
    TScrParams params(reg.ParamCount);
    for (size_t i = 0; i < params.size(); ++i) {
      const TRegisteredParam& kept = Param(reg, i);
      params[i].Name = kept.Name;
      params[i].DataType = kept.DataType;
      params[i].Mode = kept.Mode;
      params[i].HasDefaultValue = kept.HasDefaultValue;
      if (kept.HasDefaultValue) params[i].DefaultValue = Defaults[kept.DefaultIndex];
    }
    return params;
  }
};

TRegistry& Registry() {
  static auto* registry = new TRegistry;
  return *registry;
}

// A direct built-in's handler reads its parameters by name and hands their values to its operation.
TFuncEvalEvent HandlerOf(const TRegisteredInternalFunction& reg) {
  if (!reg.IsDirect()) return reg.OnEval();
  std::vector<std::string> keys;
  for (size_t i = 0; i < reg.ParamCount; ++i) keys.emplace_back(Registry().Param(reg, i).Name);
  return [op = reg.Direct(), keys = std::move(keys), hasResult = !reg.FuncType.empty()](TProgramInfo& info) {
    std::array<TVariant, kMaxDirectArgs> values;
    for (size_t i = 0; i < keys.size(); ++i) values[i] = info.ReadVarValue(keys[i]);
    TVariant result = op({values.data(), keys.size()});
    if (hasResult) info.WriteResult(result);
  };
}

std::unique_ptr<TFuncSymbol> NewInternalFunction(TSymbolTable& table, const TRegisteredInternalFunction& reg) {
  std::unique_ptr<TFuncSymbol> func =
      NewHostFunction(table, std::string(reg.FuncName), Registry().ParamsOf(reg), std::string(reg.FuncType), HandlerOf(reg));
  auto& executable = static_cast<TInternalFunction&>(*func->Executable);
  executable.Direct = reg.Direct();
  executable.Form = reg.Form;
  return func;
}

// The registered routines of one table, each declared on the first lookup of its name: an empty
// program then declares none of them, where declaring all cost an empty script's run a fifth of its
// instructions. Names are found through an open-addressed index of the registrations, the newest
// of a name winning as in a table of them all. An index entry is two 32-bit words (the name's hash
// and the registration's number), so that the index of a start fills a page, not three.
class TRoutinesOnDemand : public TDeferredSymbols {
public:
  TRoutinesOnDemand(TSymbolTable& table, const std::deque<TRegisteredInternalFunction>& registrations, size_t count)
      : table_(table), registrations_(registrations), made_(std::make_unique<std::atomic<TSymbol*>[]>(count)) {
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    mask_ = size - 1;
    entries_ = std::make_unique<TEntry[]>(size);
    for (size_t i = 0; i < count; ++i) Index(i);
  }

  TSymbol* Find(const std::string& name, size_t hash) override {
    const TEntry* entry = Entry(name, hash);
    if (!entry->Number) return nullptr;
    std::atomic<TSymbol*>& made = made_[entry->Number - 1];
    if (TSymbol* symbol = made.load(std::memory_order_acquire)) return symbol;
    std::lock_guard lock(mutex_);
    if (TSymbol* symbol = made.load(std::memory_order_relaxed)) return symbol;
    symbols_.push_back(NewInternalFunction(table_, registrations_[entry->Number - 1]));
    made.store(symbols_.back().get(), std::memory_order_release);
    return symbols_.back().get();
  }

  // Whether a routine of this name is registered.
  bool Has(const std::string& name) const { return Entry(name, TSymbolTable::NameHash(name))->Number != 0; }

private:
  struct TEntry {
    uint32_t Hash = 0;    // the low half of the name's hash
    uint32_t Number = 0;  // the registration's index plus 1; 0: a free entry
  };
  // The entry of `name`, or the free one where it would go.
  TEntry* Entry(std::string_view name, size_t hash) const {
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      TEntry* entry = &entries_[i];
      if (!entry->Number ||
          (entry->Hash == static_cast<uint32_t>(hash) && SameText(registrations_[entry->Number - 1].FuncName, name)))
        return entry;
    }
  }
  void Index(size_t i) {
    std::string_view name = registrations_[i].FuncName;
    size_t hash = TSymbolTable::NameHash(name);
    TEntry* entry = Entry(name, hash);
    entry->Hash = static_cast<uint32_t>(hash);
    entry->Number = static_cast<uint32_t>(i + 1);
  }

  TSymbolTable& table_;
  const std::deque<TRegisteredInternalFunction>& registrations_;
  size_t mask_ = 0;
  std::unique_ptr<TEntry[]> entries_;
  std::unique_ptr<std::atomic<TSymbol*>[]> made_;  // by registration, none until made
  std::mutex mutex_;                                // held while a routine is made
  std::vector<std::unique_ptr<TFuncSymbol>> symbols_;  // in the order made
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
    const TRegistry& registry = Registry();
    for (size_t i = 0; i < reg.ParamCount; ++i) {
      if (!IsType(registry.Param(reg, i).DataType, true)) return false;
      for (size_t j = 0; j < i; ++j)
        if (SameText(registry.Param(reg, j).Name, registry.Param(reg, i).Name)) return false;
    }
    return true;
  }

private:
  // A unit's name is no parameter type; it passes as a result type, as it does in a table of all.
  bool IsType(std::string_view name, bool paramType) {
    for (const TKnown& known : known_)
      if (known.Name == name) return known.Type && !(paramType && known.Unit);
    std::string text(name);
    TSymbol* sym = table_.Lookup(text);
    bool type = TryAs<TTypeSymbol>(sym) && !routines_.Has(text);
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

// The registrations run once each, at start: gnu::cold places them with the other code that runs
// once, so that a start touches fewer code pages.
[[gnu::cold]] void RegisterInternalDirect(std::string name, TScrParams params, std::string resultType, TDirectEvent op, TSimplifyForm form) {
  if (params.size() > kMaxDirectArgs) throw Exception(Format("%s: too many parameters for a direct built-in", name.c_str()));
  for (const TScrParam& p : params)
    if (p.Mode != TParamMode::Value) throw Exception(Format("%s: a direct built-in takes value parameters only", name.c_str()));
  Registry().Add(name, params, resultType, nullptr, std::move(op), form);
}

[[gnu::cold]] void RegisterInternalSymbols(std::function<void(TSymbolTable&)> addSymbols) {
  Registry().SymbolProcedures.push_back(std::move(addSymbols));
}

void AddEnumeration(TSymbolTable& table, const std::string& name, const std::vector<std::pair<std::string, int32_t>>& elements) {
  auto* integer = static_cast<TTypeSymbol*>(table.Lookup("Integer"));
  auto* enumeration = table.Add(std::make_unique<TEnumerationSymbol>(name, integer));
  for (const auto& [element, value] : elements)
    table.Add(std::make_unique<TConstSymbol>(element, enumeration, TData{TVariant(value)}));
}

[[gnu::cold]] void RegisterInternalFunction(std::string name, TScrParams params, std::string resultType, TFuncEvalEvent onEval,
                              TSimplifyForm form) {
  Registry().Add(name, params, resultType, std::move(onEval), nullptr, form);
}

size_t InternalRegistrationCount() { return Registry().Functions.size() + Registry().SymbolProcedures.size(); }

std::unique_ptr<TSymbolTable> BuildInternalUnitTable(TSymbolTable* systemTable, TInternalRoutines routines) {
  auto table = std::make_unique<TSymbolTable>(systemTable);
  for (auto& addSymbols : Registry().SymbolProcedures) addSymbols(*table);
  const std::deque<TRegisteredInternalFunction>& registrations = Registry().Functions;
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
      throw Exception(Format("AddInternalFunctions failed on %s\r\n%s", std::string(reg.FuncName).c_str(), e.Message().c_str()));
    }
  }
  return table;
}

}  // namespace kv

// Host calling interface: name resolution over the call's frame, the by-name shortcuts, wrapping
// of host objects and the host routine executables.
#include "script/program_info.h"

#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/expr_data.h"
#include "script/external_var.h"
#include "script/program.h"

namespace kv {

using TNameKind = THostRoutine::TNameKind;

// What Lookup hands to Resolve and Func. A null Sym, paired with kind Other, means the name was
// not found; each caller turns that into its own exception text.
struct TProgramInfo::TNamed {
  TSymbol* Sym;
  TNameKind Kind;
};

// Where a name's value lies: `Data`[`Addr`...] for stack data, fields and constants.
struct TProgramInfo::TPlace {
  TSymbol* Sym;
  TNameKind Kind;
  TTypeSymbol* Typ = nullptr;
  // Stays null for External and Type names, which have no slots to point at; ReadNamedValue and
  // WriteNamedValue test it to choose between direct access and a view from Vars.
  TData* Data = nullptr;
  int Addr = 0;
  TVariant Holder{};  // the object whose fields hold the value
};

// Reduces symbol tags to the cases Resolve tells apart. VarParam is kept separate from Param
// because its slot holds a reference and not the value; routines, units and properties end as
// Other, which Resolve refuses.
static TNameKind KindOf(TSymbol* sym) {
  if (!sym) return TNameKind::Other;
  switch (sym->KindTag()) {
    case TSymbolKind::VarParam: return TNameKind::VarParam;
    case TSymbolKind::Data:
    case TSymbolKind::Param: return TNameKind::Data;
    case TSymbolKind::Const: return TNameKind::Const;
    case TSymbolKind::Field: return TNameKind::Field;
    case TSymbolKind::ExternalVar: return TNameKind::External;
    case TSymbolKind::Base:
    case TSymbolKind::Alias:
    case TSymbolKind::Nil:
    case TSymbolKind::StaticArray:
    case TSymbolKind::DynamicArray:
    case TSymbolKind::Record:
    case TSymbolKind::Enumeration:
    case TSymbolKind::Class:
    case TSymbolKind::ClassOf:
    case TSymbolKind::Connector: return TNameKind::Type;
    case TSymbolKind::Func:
    case TSymbolKind::Method:
    case TSymbolKind::Unit:
    case TSymbolKind::Member:
    case TSymbolKind::Property: return TNameKind::Other;
  }
  return TNameKind::Other;
}

// Without a table, names resolve from the caller's root table; with neither, SymbolTable is null
// and Lookup finds nothing.
TProgramInfo::TProgramInfo(TSymbolTable* table, TProgram* caller)
    : CallerProgram(caller), SymbolTable(table ? table : caller ? caller->RootTable.get() : nullptr) {}

// ScopeLevel 1 makes Resolve count level-1 addresses from FrameBase, which this method does not
// set: Invoke fills it in separately. A null `func` goes back to level 0.
void TProgramInfo::AttachFunction(TFuncSymbol* func) {
  FunctionSymbol = func;
  ScopeLevel = func ? 1 : 0;
}

// A routine's handler asks for the same few names on every call: they are resolved once.
TProgramInfo::TNamed TProgramInfo::Lookup(std::string_view name) {
  // The cache compares spelling exactly, so "count" after "Count" misses here, goes through the
  // tables and gets an entry of its own.
  if (names_)
    if (const THostNameCache::TEntry* cached = names_->Find(name, nextName_))
      return {cached->Sym, static_cast<TNameKind>(cached->Kind)};
  std::string key(name);
  TSymbol* sym = SymbolTable ? SymbolTable->Lookup(key) : nullptr;
  // The script's own routines and globals, which no unit sees, come after the unit's names.
  if (!sym && CallerProgram && CallerProgram->RootTable) sym = CallerProgram->RootTable->Lookup(key);
  // A failed lookup is not cached, so the tables are searched again the next time the name is
  // asked for.
  if (!sym) return {nullptr, TNameKind::Other};
  TNameKind kind = KindOf(sym);
  // Once 64 names are held, further ones still resolve correctly but go through the tables on
  // every call.
  if (names_ && names_->Names.size() < THostNameCache::kMaxNames) {
    auto* data = kind == TNameKind::Data ? static_cast<TDataSymbol*>(sym) : nullptr;
    // FrameValue adds FrameBase to the slot and hands it out raw, so just one-slot value data of
    // the routine's own level qualifies. A var parameter's slot must first be followed to its
    // target, and a global's address does not count from the frame.
    bool inFrame = data && ScopeLevel > 0 && data->Level == ScopeLevel && data->Typ && data->Typ->Size == 1;
    names_->Names.push_back({std::move(key), sym, static_cast<uint8_t>(kind), inFrame, inFrame ? data->StackAddr : 0});
  }
  return {sym, kind};
}

// The parameters and Result a handler reads and writes on every call: straight to their slots.
TProgramInfo::TPlace TProgramInfo::Resolve(std::string_view name) {
  TNamed named = Lookup(name);
  if (!named.Sym) throw Exception(Format("Variable \"%.*s\" not found", int(name.size()), name.data()));
  TPlace place{named.Sym, named.Kind, named.Sym->Typ};
  switch (named.Kind) {
    case TNameKind::Data:
    case TNameKind::VarParam: {
      if (!CallerProgram) throw Exception(Format("Variable \"%.*s\" not found", int(name.size()), name.data()));
      auto* d = static_cast<TDataSymbol*>(named.Sym);
      TStack& stack = CallerProgram->Stack;
      // Level 0 addresses are absolute, those of the attached routine count from FrameBase, and
      // other levels go through the saved base pointer. With FrameBase 40, a level-1 symbol at
      // address -3 is slot 37, while a global at address 5 is slot 5.
      int base = d->Level == 0 ? 0 : d->Level == ScopeLevel ? FrameBase : stack.GetSavedBasePointer(d->Level);
      place.Data = &stack.Data;
      place.Addr = base + d->StackAddr;
      if (named.Kind == TNameKind::VarParam) {
        // The slot holds a reference made by the caller: both the data block and the address are
        // replaced, since the target may lie in a block other than the stack.
        auto* ref = static_cast<TVarRef*>(stack.Data[place.Addr].RawObject());
        place.Data = ref->Data;
        place.Addr = ref->Addr;
      }
      break;
    }
    case TNameKind::Const:
      place.Data = &static_cast<TConstSymbol*>(named.Sym)->Data;
      break;
    case TNameKind::Field: {
      // Fields belong to Self: without an object there is nothing to read.
      TScriptObj* self = TScriptObj::Of(CurrentObject);
      if (!self) throw Exception(Format("Variable \"%.*s\" not found", int(name.size()), name.data()));
      place.Data = &self->Data;
      place.Addr = static_cast<TFieldSymbol*>(named.Sym)->Offset;
      // Vars passes this on to the view along with the raw pointer into the object's slots.
      place.Holder = CurrentObject;
      break;
    }
    case TNameKind::External:
    case TNameKind::Type:
      break;
    case TNameKind::Other:
      throw Exception(Format(".Vars[] can't handle this symbol: \"%s\". Use .Func[] or .Method[] instead",
                             named.Sym->ShortText().c_str()));
  }
  return place;
}

namespace {
// An external variable's value, read and written through the host's functions.
class TExternalVarDataMaster : public IDataMaster {
public:
  TExternalVarDataMaster(TExternalVarSymbol* sym, TProgram* program) : sym_(sym), program_(program) {}
  std::string TypeCaption() const override { return sym_->ShortText(); }
  int Size() const override { return sym_->Size; }
  void Read(TData& data) override {
    TData value;
    sym_->Read(value, program_);
    // Copies over existing slots without resizing, so `data` must already have at least as many
    // slots as the value read.
    std::copy(value.begin(), value.end(), data.begin());
  }
  void Write(const TData& data) override {
    // A variable without a write function is read-only to handlers.
    if (!sym_->WriteFunc) throw Exception(Format("Can't assign a value to \"%s\"", sym_->Name.c_str()));
    sym_->WriteFunc(data);
  }

private:
  TExternalVarSymbol* sym_;
  TProgram* program_;
};
}  // namespace

// A variable of level 0 (the main program's, a unit's), not a parameter or a field.
static bool IsGlobalVariable(TNameKind kind, TSymbol* sym) {
  return kind == TNameKind::Data && static_cast<TDataSymbol*>(sym)->Level == 0;
}

// Turns a resolved place into a view: constants and external variables get a view owning its own
// copy of the value, while stack data and fields get one over the live slots.
IInfo TProgramInfo::Vars(std::string_view name) {
  TPlace place = Resolve(name);
  switch (place.Kind) {
    case TNameKind::Const:  // a copy: a handler cannot change the constant for every later program
      return TInfo::MakeOwned(*this, place.Typ, static_cast<TConstSymbol*>(place.Sym)->Data);
    case TNameKind::External: {
      auto* ext = static_cast<TExternalVarSymbol*>(place.Sym);
      TData value;
      ext->Read(value, CallerProgram);
      // The view starts with the value read just now; the data master connects it to the host's
      // read and write functions.
      return TInfo::MakeOwned(*this, place.Typ, std::move(value), std::make_shared<TExternalVarDataMaster>(ext, CallerProgram));
    }
    case TNameKind::Type: {
      // A class name reaches the class's constructors and class methods.
      TClassSymbol* cls = ClassOf(static_cast<TTypeSymbol*>(place.Sym));
      // A type that leads to no class gives a null view, which the by-name shortcuts below report
      // as "not found".
      return cls ? TInfo::MakeOwned(*this, cls, TData(1)) : nullptr;
    }
    default: {
      IInfo view = TInfo::MakeChild(*this, place.Typ, place.Data, place.Addr, nullptr, place.Holder);
      // Same rule as in WriteNamedValue: values written to a global are converted to its type. A
      // var parameter is not marked, even when it refers to a global.
      if (view && IsGlobalVariable(place.Kind, place.Sym)) view->ConvertsWrites = true;
      return view;
    }
  }
}

IInfo TProgramInfo::Func(std::string_view name) {
  TNamed named = Lookup(name);
  if (!named.Sym) throw Exception(Format("Function/Method \"%.*s\" not found", int(name.size()), name.data()));
  auto* func = TryAs<TFuncSymbol>(named.Sym);
  // A routine symbol with nothing to execute is refused just like a symbol that is no routine.
  if (!func || !func->Executable)
    throw Exception(Format(".Func[] can't handle this symbol: \"%s\". Use .Vars[] instead", named.Sym->ShortText().c_str()));
  return TInfo::MakeFunc(*this, func, CurrentObject);
}

TVariant TProgramInfo::ReadNamedValue(std::string_view name) {
  TPlace place = Resolve(name);
  if (place.Data) {
    // One variant can carry one slot: a record of three slots is refused here and has to be read
    // with ReadVarData.
    if (!place.Typ || place.Typ->Size != 1)
      throw Exception(Format("To read a value of complex type \"%s\" use .Data!",
                             place.Typ ? place.Typ->ShortText().c_str() : ""));
    return (*place.Data)[place.Addr];
  }
  IInfo view = Vars(name);
  if (!view) throw Exception(Format("Variable \"%.*s\" not found", int(name.size()), name.data()));
  return view->Value();
}

void TProgramInfo::WriteNamedValue(std::string_view name, const TVariant& value) {
  TPlace place = Resolve(name);
  // Constants have a Data pointer too, but writing through it would change the constant itself;
  // they take the view path, where Vars supplies a copy.
  if (place.Data && place.Kind != TNameKind::Const) {
    if (!place.Typ || place.Typ->Size != 1)
      throw Exception(Format("To write values of type \"%s\" use .Data!", place.Typ ? place.Typ->ShortText().c_str() : ""));
    (*place.Data)[place.Addr] = IsGlobalVariable(place.Kind, place.Sym) ? ConvertedForVariable(place.Typ, value) : value;
    return;
  }
  IInfo view = Vars(name);
  if (!view) throw Exception(Format("Variable \"%.*s\" not found", int(name.size()), name.data()));
  view->SetValue(value);
}

TData TProgramInfo::ReadVarData(std::string_view name) {
  IInfo view = Vars(name);
  if (!view) throw Exception(Format("Variable \"%.*s\" not found", int(name.size()), name.data()));
  return view->Data();
}

void TProgramInfo::WriteVarData(std::string_view name, const TData& data) {
  IInfo view = Vars(name);
  if (!view) throw Exception(Format("Variable \"%.*s\" not found", int(name.size()), name.data()));
  view->SetData(data);
}

TExternalObject* TProgramInfo::ReadVarExternalObject(std::string_view name) {
  TScriptObj* obj = TScriptObj::Of(ReadVarValue(name));
  return obj ? obj->ExternalObject.Get() : nullptr;
}

TExternalObject* TProgramInfo::ExternalObject() const {
  TScriptObj* self = TScriptObj::Of(CurrentObject);
  return self ? self->ExternalObject.Get() : nullptr;
}

std::vector<TUnitSymbol*> TProgramInfo::CollectUnitSymbols() const {
  TSymbolTable* root = CallerProgram ? CallerProgram->RootTable.get() : SymbolTable;
  // Without a program, the outermost table is reached by following the first parent of each table.
  if (!CallerProgram)
    while (root && !root->Parents.empty()) root = root->Parents[0];
  std::vector<TUnitSymbol*> units;
  // With neither program nor table, `root` is null and the list comes back empty.
  for (int i = 0; root && i < root->Count(); ++i)
    if (auto* unit = TryAs<TUnitSymbol>(root->Symbol(i)))
      if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
  return units;
}

// The first unit in list order that knows the name wins, so an earlier unit hides a later one's
// symbol of the same name.
TSymbol* TProgramInfo::LookupInUnitList(const std::vector<TUnitSymbol*>& units, const std::string& name) const {
  for (TUnitSymbol* unit : units)
    if (TSymbol* sym = unit->Table->LookupOwn(name)) return sym;
  return nullptr;
}

TClassSymbol* TProgramInfo::FindClassForObject(TExternalObject* obj, bool exactClassOnly) {
  if (!obj) return nullptr;
  std::vector<TUnitSymbol*> units = CollectUnitSymbols();
  const THostClass& own = obj->HostClass();
  // An exact search makes one pass. Otherwise, for a host class C derived from B derived from A,
  // the names C, B and A are tried in turn and the first declared as a class is taken; a symbol of
  // another sort does not match.
  for (const THostClass* c = &own; c; c = exactClassOnly ? nullptr : c->Parent)
    if (auto* cls = TryAs<TClassSymbol>(LookupInUnitList(units, c->Name))) return cls;
  throw Exception(Format("Unable to register external object of type \"%s\". Class not found", own.Name));
}

TVariant TProgramInfo::WrapExternalObject(TExternalObject* obj, bool linkToProgram, bool exactClassOnly) {
  if (!obj) return TVariant();
  // Done before the allocation below: it throws when no class fits, and nothing has been created
  // by then.
  TClassSymbol* cls = FindClassForObject(obj, exactClassOnly);
  auto* scriptObj = new TScriptObj(cls, linkToProgram ? CallerProgram : nullptr);
  scriptObj->ExternalObject = TExternalRef(obj);
  return TVariant(static_cast<TRefObject*>(scriptObj));
}

// Builds the info for one call: names start at the routine's own parameter table, and the info
// lives on this function's stack, so it ends with the handler.
void THostRoutine::Invoke(TProgram& prog, TFuncSymbol* func, int base, THostNameCache* names) {
  TProgramInfo info(func->ParamTable.get(), &prog);
  info.AttachFunction(func);
  info.FrameBase = base;
  if (names && names->Func != func) {  // a call through a routine value may reach another routine
    // Cached symbols and frame slots are valid for one routine only; the same name in another may
    // lie in a different slot.
    names->Names.clear();
    names->Func = func;
  }
  info.names_ = names;
  // FrameValue dereferences this whenever `names_` is set, so the two are filled in together
  // before Run.
  info.stackData_ = &prog.Stack.Data;
  Run(info);
}

void TInternalMethod::Run(TProgramInfo& info) {
  auto* method = static_cast<TMethodSymbol*>(info.FunctionSymbol);
  // A method without a Self symbol leaves CurrentObject empty, and its handler then receives a
  // null host object.
  if (method->SelfSym)
    info.CurrentObject = info.CallerProgram->Stack.Data[info.FrameBase + method->SelfSym->StackAddr];
  TScriptObj* self = TScriptObj::Of(info.CurrentObject);
  if (self && method->Kind == TFuncKind::Constructor && OnAssignExternalObject) {
    TExternalObject* obj = self->ExternalObject.Peek();
    // `obj` goes in by reference, so the handler can replace it. The result is stored before
    // OnEval runs, which therefore already receives the newly attached object.
    OnAssignExternalObject(info, obj);
    self->ExternalObject = TExternalRef(obj);
  }
  if (OnEval) OnEval(info, self ? self->ExternalObject.Get() : nullptr);
}

void AddHostParams(TFuncSymbol& func, TSymbolTable& table, const TScrParams& params) {
  for (const TScrParam& p : params) {
    auto* typ = TryAs<TTypeSymbol>(table.Lookup(p.DataType));
    // A unit symbol also passes the cast to a type, so a unit's name has to be refused explicitly.
    if (!typ || Is<TUnitSymbol>(typ))
      throw Exception(Format("Type \"%s\" not found for parameter \"%s\" of function \"%s\"", p.DataType.c_str(),
                             p.Name.c_str(), func.Name.c_str()));
    // Params grows with each pass, so this catches a clash with parameters already on `func` as
    // well as one within `params`; "Count" and "COUNT" clash.
    for (TParamSymbol* earlier : func.Params)
      if (SameText(earlier->Name, p.Name))
        throw Exception(Format("Parameter name \"%s\" already exists", p.Name.c_str()));
    std::unique_ptr<TParamSymbol> param;
    // Var and Const parameters both become by-reference symbols; the last argument tells the
    // writable one apart.
    if (p.Mode == TParamMode::Value) param = std::make_unique<TParamSymbol>(p.Name, typ);
    else param = std::make_unique<TVarParamSymbol>(p.Name, typ, p.Mode == TParamMode::Var);
    // A var parameter has no default: the caller must name a variable to write back to.
    if (p.HasDefaultValue && p.Mode != TParamMode::Var) param->DefaultValue = TData{p.DefaultValue};
    func.AddParam(std::move(param));
  }
}

std::unique_ptr<TFuncSymbol> NewHostFunction(TSymbolTable& scope, const std::string& name, const TScrParams& params,
                                             const std::string& resultType, TFuncEvalEvent onEval) {
  auto func = std::make_unique<TFuncSymbol>(name, resultType.empty() ? TFuncKind::Procedure : TFuncKind::Function, 1);
  if (!resultType.empty()) {
    auto* typ = TryAs<TTypeSymbol>(scope.Lookup(resultType));
    if (!typ) throw Exception(Format("DataType \"%s\" not found", resultType.c_str()));
    func->SetResultType(typ);
  }
  AddHostParams(*func, scope, params);
  // Lets a handler's lookup go on from the parameters to the names of `scope`. The table is linked
  // by address, so `scope` must outlive the function.
  func->ParamTable->AddParent(&scope);
  func->Executable = std::make_shared<TInternalFunction>(std::move(onEval));
  return func;
}

// The function is built completely before Add, so an unknown type or a duplicate parameter throws
// with `table` unchanged.
TFuncSymbol* DeclareHostFunction(TSymbolTable& table, const std::string& name, const TScrParams& params,
                                 const std::string& resultType, TFuncEvalEvent onEval) {
  return table.Add(NewHostFunction(table, name, params, resultType, std::move(onEval)));
}

}  // namespace kv

// Declared units: each item becomes symbols of the unit's table, types generated on first use.
#include "script/script_unit.h"

#include "platform/text_utils.h"
#include "script/external_var.h"

namespace kv {

namespace {
// Records a unit's declarations as lists of items and turns them into a symbol table when the unit
// is built. The Add methods store names and type names as text; nothing is checked until
// BuildUnitTable runs a TGenerator over the lists. The generator takes the lists in a fixed order,
// but a type that an item names before its turn is made on the spot through FindSymbol, and the
// Generated flags show what is done or in progress. Call hooks refer back to the items they came
// from, so items must outlive the routines made from them.
template <typename T>
T& Append(std::vector<std::unique_ptr<T>>& list, std::string name) {
  list.push_back(std::make_unique<T>());
  list.back()->Name = std::move(name);
  return *list.back();
}

// Clones every item, so that changes to the copies don't reach the source's items. Generated
// describes a run over the source's own unit, so it starts again as false.
template <typename T>
std::vector<std::unique_ptr<T>> CopyItems(const std::vector<std::unique_ptr<T>>& items) {
  std::vector<std::unique_ptr<T>> copies;
  for (const auto& item : items) {
    copies.push_back(std::make_unique<T>(*item));
    copies.back()->Generated = false;
  }
  return copies;
}
}  // namespace

// Written out because lists of unique_ptr can't be copied by default; CopyItems comes here for
// each class of a unit. A member added to TScrClass has to be added here too, or copied classes
// lose it.
TScrClass::TScrClass(const TScrClass& source)
    : TScrItem(source),
      Ancestor(source.Ancestor),
      OnObjectDestroy(source.OnObjectDestroy),
      Fields(CopyItems(source.Fields)),
      Constructors(CopyItems(source.Constructors)),
      Methods(CopyItems(source.Methods)),
      Properties(CopyItems(source.Properties)) {}

void TScrUnit::SetUnitName(std::string name) {
  // While the unit is attached, only the letter case of its name may change.
  if (Script.Get() && !SameText(name, name_))
    throw EComponentError("Can't change UnitName while property \"Script\" is assigned!");
  name_ = std::move(name);
}

void TScrUnit::AssignDeclarations(const TScrUnit& source) {
  // Copying onto itself would replace every item and leave dangling the references that the Add
  // methods returned. The unit's name, dependency names and StaticSymbols aren't part of the copy.
  if (&source == this) return;
  Forwards = CopyItems(source.Forwards);
  Arrays = CopyItems(source.Arrays);
  Classes = CopyItems(source.Classes);
  Records = CopyItems(source.Records);
  Enumerations = CopyItems(source.Enumerations);
  Synonyms = CopyItems(source.Synonyms);
  Functions = CopyItems(source.Functions);
  Variables = CopyItems(source.Variables);
  Constants = CopyItems(source.Constants);
  Instances = CopyItems(source.Instances);
  shared_ = {};  // a shared table holds the old declarations
}

TScrField& TScrClass::AddField(std::string name, std::string dataType) {
  TScrField& f = Append(Fields, std::move(name));
  f.DataType = std::move(dataType);
  return f;
}

TScrMethod& TScrClass::AddMethod(std::string name, TScrParams params, std::string resultType, TMethodEvalEvent onEval,
                                 unsigned attributes) {
  TScrMethod& m = Append(Methods, std::move(name));
  // An empty result type makes a procedure; the test comes before resultType is moved away below.
  m.Kind = resultType.empty() ? TMethodKind::mkProcedure : TMethodKind::mkFunction;
  m.Parameters = std::move(params);
  m.ResultType = std::move(resultType);
  m.OnEval = std::move(onEval);
  m.Attributes = attributes;
  return m;
}

TScrMethod& TScrClass::AddClassMethod(std::string name, TScrParams params, std::string resultType,
                                      TMethodEvalEvent onEval) {
  TScrMethod& m = AddMethod(std::move(name), std::move(params), std::move(resultType), std::move(onEval));
  m.Kind = m.ResultType.empty() ? TMethodKind::mkClassProcedure : TMethodKind::mkClassFunction;
  return m;
}

TScrMethod& TScrClass::AddConstructor(std::string name, TScrParams params, TMethodEvalEvent onEval,
                                      TAssignExternalObjectEvent onAssign) {
  TScrMethod& m = Append(Constructors, std::move(name));
  m.Kind = TMethodKind::mkConstructor;
  m.Parameters = std::move(params);
  m.OnEval = std::move(onEval);
  m.OnAssignExternalObject = std::move(onAssign);
  return m;
}

// The accesses are names of fields or methods of the same class, looked up when the property is
// generated; an empty one leaves the property without a reader or writer.
TScrProperty& TScrClass::AddProperty(std::string name, std::string dataType, std::string readAccess,
                                     std::string writeAccess) {
  TScrProperty& p = Append(Properties, std::move(name));
  p.DataType = std::move(dataType);
  p.ReadAccess = std::move(readAccess);
  p.WriteAccess = std::move(writeAccess);
  return p;
}

TScrFunction& TScrUnit::AddFunction(std::string name, TScrParams params, std::string resultType, TFuncEvalEvent onEval) {
  TScrFunction& f = Append(Functions, std::move(name));
  f.Parameters = std::move(params);
  f.ResultType = std::move(resultType);
  f.OnEval = std::move(onEval);
  return f;
}

TScrClass& TScrUnit::AddClass(std::string name, std::string ancestor) {
  TScrClass& c = Append(Classes, std::move(name));
  c.Ancestor = std::move(ancestor);
  return c;
}

TScrForward& TScrUnit::AddForward(std::string name) { return Append(Forwards, std::move(name)); }

TScrRecord& TScrUnit::AddRecord(std::string name, std::vector<std::pair<std::string, std::string>> members) {
  TScrRecord& r = Append(Records, std::move(name));
  r.Members = std::move(members);
  return r;
}

TScrArray& TScrUnit::AddArray(std::string name, std::string elementType) {
  TScrArray& a = Append(Arrays, std::move(name));
  a.DataType = std::move(elementType);
  return a;
}

TScrArray& TScrUnit::AddStaticArray(std::string name, std::string elementType, int lowBound, int highBound) {
  TScrArray& a = AddArray(std::move(name), std::move(elementType));
  a.LowBound = lowBound;
  a.HighBound = highBound;
  return a;
}

TScrEnumeration& TScrUnit::AddEnumeration(std::string name, std::vector<TScrElement> elements) {
  TScrEnumeration& e = Append(Enumerations, std::move(name));
  e.Elements = std::move(elements);
  return e;
}

TScrSynonym& TScrUnit::AddSynonym(std::string name, std::string dataType) {
  TScrSynonym& s = Append(Synonyms, std::move(name));
  s.DataType = std::move(dataType);
  return s;
}

TScrConstant& TScrUnit::AddConstant(std::string name, std::string dataType, TVariant value) {
  TScrConstant& c = Append(Constants, std::move(name));
  c.DataType = std::move(dataType);
  c.Value = std::move(value);
  return c;
}

TScrGlobal& TScrUnit::AddVariable(std::string name, std::string dataType, TReadVarEvent onRead, TWriteVarEvent onWrite) {
  TScrGlobal& g = Append(Variables, std::move(name));
  g.DataType = std::move(dataType);
  g.OnReadVar = std::move(onRead);
  g.OnWriteVar = std::move(onWrite);
  return g;
}

TScrInstance& TScrUnit::AddInstance(std::string name, std::string className, TInstantiateEvent onInstantiate) {
  TScrInstance& i = Append(Instances, std::move(name));
  i.DataType = std::move(className);
  i.OnInstantiate = std::move(onInstantiate);
  return i;
}

// Turns a unit's items into the symbols of one table.
class TScrUnit::TGenerator {
public:
  TGenerator(TScrUnit& unit, TSymbolTable& table) : unit_(unit), table_(table) {}

  void GenerateAll() {
    // The flags still stand from the last build; left set, every item would be skipped and the new
    // table would lack the unit's symbols.
    auto reset = [](auto& list) {
      for (auto& item : list) item->Generated = false;
    };
    reset(unit_.Forwards), reset(unit_.Arrays), reset(unit_.Classes), reset(unit_.Records);
    reset(unit_.Enumerations), reset(unit_.Synonyms), reset(unit_.Functions), reset(unit_.Variables);
    reset(unit_.Constants), reset(unit_.Instances);
    // Forwards come first so that classes can refer to each other. Types come before functions,
    // variables, constants and instances, which FindSymbol doesn't search and which are therefore
    // made only in their turn.
    GenerateList(unit_.Forwards);
    GenerateList(unit_.Arrays);
    GenerateList(unit_.Classes);
    GenerateList(unit_.Records);
    GenerateList(unit_.Enumerations);
    GenerateList(unit_.Synonyms);
    GenerateList(unit_.Functions);
    GenerateList(unit_.Variables);
    GenerateList(unit_.Constants);
    GenerateList(unit_.Instances);
    // The symbols are complete: their items may look at them now.
    for (auto& [item, symbol, onInitSymbol] : initSymbols_) onInitSymbol(*item, *symbol);
  }

private:
  template <typename T>
  void GenerateList(std::vector<std::unique_ptr<T>>& list) {
    for (auto& item : list) {
      if (item->Generated) continue;
      try {
        Generate(*item);
      } catch (Exception& e) {
        // The outermost part of the message: an unknown field type reads as unit, class item,
        // field item, then the reason, each level put in front by one catch.
        throw EGenerationError(Format("TScrUnit: \"%s\" -- %s", unit_.UnitName().c_str(), e.Message().c_str()));
      }
    }
  }

  // Generates one item; a failure names the item (once: EHandledGenerationError is decorated already).
  template <typename T>
  TSymbol* Generate(T& item) {
    // Set before Make, so that a cycle is seen: with array A of B and array B of A, making A makes
    // B, whose search for A finds the flag set and throws instead of recursing without end.
    item.Generated = true;
    try {
      return Make(item);
    } catch (EHandledGenerationError&) {
      throw;
    } catch (Exception& e) {
      throw Exception(Format("%s: \"%s\" -- %s", item.ClassName(), item.Name.c_str(), e.Message().c_str()));
    }
  }

  void CheckName(const std::string& name) {
    if (name.empty()) throw Exception("Name property mustn't be empty!");
    // Only the unit's own table counts, so an item may share its name with a symbol of the system
    // table or of a dependency. The dependencies' unit symbols are in the own table, so their
    // names are taken.
    if (table_.LookupOwn(name)) throw Exception(Format("Name \"%s\" already exists!", name.c_str()));
  }

  // A type by name: from the table, else the unit's item of that name, generated now.
  template <typename T>
  TSymbol* FromList(std::vector<std::unique_ptr<T>>& list, const std::string& name, bool& found) {
    for (auto& item : list) {
      if (!SameText(item->Name, name)) continue;
      found = true;
      // The item is flagged, yet its name wasn't found in the table, so it is still being made
      // further up the call stack.
      if (item->Generated) throw Exception(Format("Circular reference to symbol \"%s\"", name.c_str()));
      try {
        return Generate(*item);
      } catch (Exception& e) {
        // The inner Generate has named the item at fault; this exception type keeps the item that
        // asked for it from adding its own name.
        throw EHandledGenerationError(e.Message());
      }
    }
    return nullptr;
  }
  TSymbol* FindSymbol(const std::string& name) {
    // The table and its parents win over the unit's items, so a name the system table or a
    // dependency knows isn't taken from an item still waiting for its turn.
    if (TSymbol* sym = table_.Lookup(name)) return sym;
    bool found = false;
    TSymbol* sym = FromList(unit_.Forwards, name, found);
    if (!found) sym = FromList(unit_.Arrays, name, found);
    if (!found) sym = FromList(unit_.Classes, name, found);
    if (!found) sym = FromList(unit_.Records, name, found);
    if (!found) sym = FromList(unit_.Enumerations, name, found);
    if (!found) sym = FromList(unit_.Synonyms, name, found);
    return sym;
  }
  TTypeSymbol* FindType(const std::string& name) {
    auto* typ = TryAs<TTypeSymbol>(FindSymbol(name));
    if (!typ || Is<TUnitSymbol>(typ) || Is<TFuncSymbol>(typ))
      throw Exception(Format("DataType \"%s\" not found", name.c_str()));
    return typ;
  }
  // Parameter types exist before the routine's symbol looks them up.
  void PrepareParams(const TScrParams& params) {
    for (const TScrParam& p : params) FindType(p.DataType);
  }

  TSymbol* Make(TScrForward& item) {
    CheckName(item.Name);
    // Only a placeholder without ancestor or members; Make for the class item later fills in this
    // same symbol, so types that already point at it stay right.
    auto cls = std::make_unique<TClassSymbol>(item.Name, nullptr);
    cls->IsForward = true;
    return table_.Add(std::move(cls));
  }

  TSymbol* Make(TScrArray& item) {
    CheckName(item.Name);
    TTypeSymbol* element = FindType(item.DataType);
    if (item.IsDynamic()) return table_.Add(std::make_unique<TDynamicArraySymbol>(item.Name, element));
    // Equal bounds are accepted: 3 to 3 passes, 3 to 2 throws.
    if (item.HighBound < item.LowBound) throw Exception("LowBound is higher than HighBound");
    return table_.Add(std::make_unique<TStaticArraySymbol>(item.Name, element, item.LowBound, item.HighBound));
  }

  TSymbol* Make(TScrRecord& item) {
    CheckName(item.Name);
    auto record = std::make_unique<TRecordSymbol>(item.Name);
    for (auto& [name, type] : item.Members) {
      if (record->FindMember(name)) throw Exception(Format("Name \"%s\" already exists!", name.c_str()));
      record->AddMember(name, FindType(type));
    }
    return table_.Add(std::move(record));
  }

  TSymbol* Make(TScrEnumeration& item) {
    CheckName(item.Name);
    auto* enumeration =
        table_.Add(std::make_unique<TEnumerationSymbol>(item.Name, static_cast<TTypeSymbol*>(table_.Lookup("Integer"))));
    // One below the first value, so that counting starts at 0; a user-defined value restarts the
    // count. Elements A, B = 5, C get 0, 5, 6.
    int value = -1;
    for (const TScrElement& e : item.Elements) {
      // Elements are constants in the unit's table, next to the types, so two enumerations can't
      // share an element name.
      CheckName(e.Name);
      value = e.IsUserDef ? e.UserDefValue : value + 1;
      table_.Add(std::make_unique<TConstSymbol>(e.Name, enumeration, TData{TVariant(value)}));
    }
    return enumeration;
  }

  TSymbol* Make(TScrSynonym& item) {
    CheckName(item.Name);
    return table_.Add(std::make_unique<TAliasSymbol>(item.Name, FindType(item.DataType)));
  }

  TSymbol* Make(TScrConstant& item) {
    CheckName(item.Name);
    return table_.Add(std::make_unique<TConstSymbol>(item.Name, FindType(item.DataType), TData{item.Value}));
  }

  TSymbol* Make(TScrFunction& item) {
    CheckName(item.Name);
    PrepareParams(item.Parameters);
    if (!item.ResultType.empty()) FindType(item.ResultType);
    TFuncSymbol* func = DeclareHostFunction(table_, item.Name, item.Parameters, item.ResultType, item.OnEval);
    Hook(item, *func);
    return func;
  }

  // The item's compile-time events, bound to it, on the routine made from it.
  template <typename T>
  void Hook(T& item, TFuncSymbol& func) {
    if (item.OnInitSymbol) initSymbols_.push_back({&item, &func, item.OnInitSymbol});
    if (!item.OnInitExpr && !item.OnOptimize) return;
    auto hooks = std::make_shared<THostRoutine::TCallHooks>();
    // The item is held by reference, so it has to stay alive as long as the routine's hooks; list
    // growth doesn't move it, since the list holds pointers.
    if (item.OnInitExpr) hooks->OnInitExpr = [&item](TExpr& call) { item.OnInitExpr(item, call); };
    if (item.OnOptimize)
      hooks->OnOptimize = [&item](std::unique_ptr<TExpr> call) { return item.OnOptimize(item, std::move(call)); };
    // Needs Executable set already, so callers give the routine its host code first.
    As<THostRoutine>(func.Executable.get()).CallHooks = std::move(hooks);
  }

  TSymbol* Make(TScrClass& item) {
    // CheckName won't do here: a forward class of the name is expected and gets completed. Lookup
    // also reaches the parent tables, so a class can't reuse the name of a finished class or other
    // symbol there.
    TSymbol* found = table_.Lookup(item.Name);
    auto* cls = TryAs<TClassSymbol>(found);
    if (found && !cls)
      throw Exception(Format("The class \"%s\" is already used for another symbol %s", item.Name.c_str(),
                             found->ShortText().c_str()));
    if (cls && !cls->IsForward) throw Exception("Class already defined");
    if (item.Name.empty()) throw Exception("Name property mustn't be empty!");
    std::unique_ptr<TClassSymbol> made;
    if (!cls) {
      // Kept out of the table until its members are in. A class TNode with a field of type TNode
      // therefore needs a forward item, whose symbol the lookup finds; without one, the field ends
      // in the circular reference error.
      made = std::make_unique<TClassSymbol>(item.Name, nullptr);
      cls = made.get();
    }
    cls->OnObjectDestroy = item.OnObjectDestroy;
    if (item.Ancestor.empty()) item.Ancestor = "TObject";
    // An ancestor listed further down is made now by FindSymbol, unless the table already has a
    // symbol of that name.
    TClassSymbol* parent = ClassOf(TryAs<TTypeSymbol>(FindSymbol(item.Ancestor)));
    if (!parent || parent == cls) throw Exception(Format("Superclass \"%s\" not found", item.Ancestor.c_str()));
    cls->DeriveFrom(parent);
    // Properties come last because their accessors are looked up among the fields and methods made
    // here.
    for (auto& field : item.Fields) Generate(*field, *cls);
    for (auto& ctor : item.Constructors) Generate(*ctor, *cls);
    for (auto& method : item.Methods) Generate(*method, *cls);
    for (auto& prop : item.Properties) Generate(*prop, *cls);
    cls->IsForward = false;
    if (made) table_.Add(std::move(made));
    return cls;
  }

  // Members of a class: the same decoration as unit items.
  template <typename T>
  void Generate(T& item, TClassSymbol& cls) {
    try {
      Make(item, cls);
    } catch (EHandledGenerationError&) {
      throw;
    } catch (Exception& e) {
      throw Exception(Format("%s: \"%s\" -- %s", item.ClassName(), item.Name.c_str(), e.Message().c_str()));
    }
  }
  void CheckMemberName(const std::string& name, TClassSymbol& cls) {
    if (name.empty()) throw Exception("Name property mustn't be empty!");
    // Inherited names are free to reuse; two fields or methods of one class can't share a name, so
    // overloads by parameter list aren't possible.
    if (cls.Members->LookupOwn(name)) throw Exception(Format("Name \"%s\" already exists!", name.c_str()));
  }

  void Make(TScrField& item, TClassSymbol& cls) {
    CheckMemberName(item.Name, cls);
    cls.AddField(item.Name, FindType(item.DataType));
  }

  void Make(TScrMethod& item, TClassSymbol& cls) {
    CheckMemberName(item.Name, cls);
    PrepareParams(item.Parameters);
    if (!item.ResultType.empty()) FindType(item.ResultType);
    TMethodSymbol* method =
        DeclareHostMethod(table_, &cls, item.ResultType, item.Parameters, item.Name, item.Attributes, item.Kind);
    method->ParamTable->AddParent(&table_);
    // An abstract method has no code to run, so it gets no Executable, and its compile-time events
    // aren't hooked up either.
    if (method->IsAbstract) return;
    method->Executable = std::make_shared<TInternalMethod>(item.OnEval, item.OnAssignExternalObject);
    Hook(item, *method);
  }

  void Make(TScrProperty& item, TClassSymbol& cls) {
    auto prop = std::make_unique<TPropertySymbol>(item.Name, FindType(item.DataType));
    PrepareParams(item.Parameters);
    TFuncSymbol scratch(item.Name, TFuncKind::Procedure, 1);  // builds the index parameters
    AddHostParams(scratch, table_, item.Parameters);
    for (TParamSymbol* p : scratch.Params) {
      // The scratch routine's table owns the parameters; each is taken out and handed to the
      // property, so that it outlives scratch, which ends with this method.
      std::unique_ptr<TSymbol> owned = scratch.ParamTable->Remove(p);
      prop->ArrayIndices.emplace_back(static_cast<TParamSymbol*>(owned.release()));
    }
    auto accessor = [&](const std::string& name, const char* message) -> TSymbol* {
      if (name.empty()) return nullptr;
      // Only this class's own members are searched, so an inherited field or method isn't accepted
      // as an accessor.
      TSymbol* sym = cls.Members->LookupOwn(name);
      if (!Is<TFieldSymbol>(sym) && !Is<TMethodSymbol>(sym))
        throw Exception(Format(message, name.c_str()));
      return sym;
    };
    prop->ReadSym = accessor(item.ReadAccess, "ReadAccess \"%s\" not found");
    prop->WriteSym = accessor(item.WriteAccess, "WriteAccess \"%s\" not found");
    if (!item.IndexType.empty()) {
      prop->IndexSym = FindType(item.IndexType);
      prop->IndexValue = TData{item.IndexValue};
    }
    TPropertySymbol* added = cls.AddProperty(std::move(prop));
    // With several marked as default, the last one in the list stands.
    if (item.IsDefaultProperty()) cls.DefaultProperty = added;
  }

  TSymbol* Make(TScrGlobal& item) {
    CheckName(item.Name);
    TTypeSymbol* typ = FindType(item.DataType);
    auto var = std::make_unique<TExternalVarSymbol>(item.Name, typ);
    // One event alone leaves the other function unset. The events are copied into the lambdas and
    // see just value[0], the first slot of the data.
    if (item.OnReadVar || item.OnWriteVar) {
      if (item.OnReadVar)
        var->ReadFunc = [onRead = item.OnReadVar](TData& value, TProgram* program) { onRead(value[0], program); };
      if (item.OnWriteVar)
        var->WriteFunc = [onWrite = item.OnWriteVar](const TData& value) { onWrite(value[0]); };
    } else {
      // The unit keeps the value, for as long as the symbol lives.
      auto store = std::make_shared<TData>(typ->Size);
      // Both lambdas share the store, which starts from the type's defaults and holds all its
      // slots. In a table shared through StaticSymbols the value passes on from one program to the
      // next.
      typ->WriteDefaults(store->data());
      var->ReadFunc = [store](TData& value, TProgram*) { value = *store; };
      var->WriteFunc = [store](const TData& value) { *store = value; };
    }
    return table_.Add(std::move(var));
  }

  TSymbol* Make(TScrInstance& item) {
    CheckName(item.Name);
    TClassSymbol* cls = ClassOf(FindType(item.DataType));
    if (!cls) throw Exception(Format("AutoInstantiate is true but DataType \"%s\" isn't a class", item.DataType.c_str()));
    auto var = std::make_unique<TExternalVarSymbol>(item.Name, cls);
    // Made on first read; the symbol keeps it until its table goes.
    auto cached = std::make_shared<TVariant>();
    var->ReadFunc = [cached, cls, onInstantiate = item.OnInstantiate, onDestroy = item.OnObjectDestroy,
                     autoDestroy = item.AutoDestroyExternalObject](TData& value, TProgram*) {
      if (cached->IsEmpty()) {
        auto* obj = new TScriptObj(cls, nullptr);
        // The variant holds the new object before the event runs. If onInstantiate throws, cached
        // is still empty and the next read starts over.
        TVariant held(static_cast<TRefObject*>(obj));
        TExternalObject* host = nullptr;
        if (onInstantiate) onInstantiate(host);
        obj->ExternalObject = TExternalRef(host);
        obj->OnObjectDestroy = [onDestroy, autoDestroy](TExternalObject* host) {
          // Ahead of the delete, so the event runs before the host object is freed here.
          if (onDestroy) onDestroy(host);
          // Peek gives none for an object already freed; host code that owns it frees it itself.
          if (autoDestroy && host && !host->HostOwned) delete host;
        };
        *cached = std::move(held);
      }
      value[0] = *cached;
    };
    TSymbol* added = table_.Add(std::move(var));
    if (item.OnInitSymbol) initSymbols_.push_back({&item, added, item.OnInitSymbol});
    return added;
  }

  TScrUnit& unit_;
  TSymbolTable& table_;
  // Plain pointers suffice: the unit owns the item, the table owns the symbol, and the generator
  // is gone before BuildUnitTable returns.
  struct TInitSymbol {
    TScrItem* Item;
    TSymbol* Symbol;
    TInitSymbolEvent Event;
  };
  std::vector<TInitSymbol> initSymbols_;  // told once every item is generated
};

std::shared_ptr<TSymbolTable> TScrUnit::BuildUnitTable(const TUnitContext& context) {
  if (name_.empty()) throw Exception(Format("Property %s.UnitName is undefined!", "TScrUnit"));
  std::vector<std::shared_ptr<TSymbolTable>> against;
  against.reserve(1 + DependencyNames.size());
  against.push_back(context.SystemTable);
  for (const std::string& dep : DependencyNames) {
    std::shared_ptr<TSymbolTable> table = context.Find(dep);
    if (!table)
      throw Exception(Format("Dependency check from unit \"%s\" to unit \"%s\" failed: %s", name_.c_str(), dep.c_str(),
                             "unit not found"));
    against.push_back(std::move(table));
  }
  if (StaticSymbols)
    if (auto shared = shared_.Find(against)) return shared;
  auto table = std::make_shared<TSymbolTable>(context.SystemTable.get());
  for (size_t i = 1; i < against.size(); ++i) {
    table->AddParent(against[i].get());
    // Added before the items are generated, so an item that bears a dependency's name is refused.
    table->Add(std::make_unique<TUnitSymbol>(DependencyNames[i - 1], against[i].get()));
  }
  TGenerator(*this, *table).GenerateAll();
  // A failed GenerateAll throws before this line, so no half-filled table is kept.
  if (StaticSymbols) shared_.Keep(table, std::move(against));
  else shared_.Clear();
  return table;
}

}  // namespace kv

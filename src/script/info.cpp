// Value views: one class per kind of value, chosen by MakeChild; function views call through a
// call node built for the call.
#include "script/info.h"

#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/expr_calls.h"
#include "script/expr_data.h"
#include "script/program_info.h"

namespace kv {

namespace {
// Makes a std::string for the symbol lookups and for Format's %s arguments, because a string_view
// need not end in a null character.
std::string Text(std::string_view s) { return std::string(s); }
}  // namespace

// An Integer 3 meant for a Float variable becomes 3.0, while a value already of the wanted type is
// returned unchanged. A symbol that is not a base type also leaves the value alone.
TVariant ConvertedForVariable(TSymbol* typ, const TVariant& value) {
  auto* base = TryAs<TBaseSymbol>(typ);
  if (base && base->Id == btInteger && !value.IsInt()) return TVariant(value.AsInteger());
  if (base && base->Id == btFloat && !value.IsFloat()) return TVariant(value.AsFloat());
  return value;
}

// Caller is taken from info once, here. It may be null, so the views below test it before they use
// it.
TInfo::TInfo(TProgramInfo& info, TSymbol* sym, TData* data, int offset, std::shared_ptr<IDataMaster> master,
             TVariant holder)
    : ProgramInfo(info), Caller(info.CallerProgram), DataPtr(data), Offset(offset), DataMaster(std::move(master)),
      TypeSymbol(sym), Holder(std::move(holder)) {}

void TInfo::NotPossible(const char* operation) const {
  throw Exception(Format("Operation \"IInfo.%s\" not possible on a symbol of type \"%s\"!", operation,
                         TypeSymbol ? TypeSymbol->ShortText().c_str() : ""));
}

// Defaults for the whole interface: a view class overrides just the operations its kind supports.
// NotPossible is [[noreturn]], so these bodies need no return statement. A read and its matching
// write report the same operation name.
IInfo TInfo::Call() { NotPossible("Call"); }
IInfo TInfo::Call(const std::vector<TVariant>&) { NotPossible("Call"); }
IInfo TInfo::Element(const std::vector<int>&) { NotPossible("Element"); }
IInfo TInfo::GetConstructor(std::string_view, TExternalObject*) { NotPossible("GetConstructor"); }
TData TInfo::Data() { NotPossible("Data"); }
TExternalObject* TInfo::ExternalObject() { NotPossible("ExternalObject"); }
IInfo TInfo::Member(std::string_view) { NotPossible("Member"); }
IInfo TInfo::Method(std::string_view) { NotPossible("Method"); }
TVariant TInfo::Obj() { NotPossible("Obj"); }
IInfo TInfo::Parameter(std::string_view) { NotPossible("Parameter"); }
TVariant TInfo::Value() { NotPossible("Value"); }
IInfo TInfo::GetInherited() { NotPossible("GetInherited"); }
void TInfo::SetData(const TData&) { NotPossible("Data"); }
void TInfo::SetExternalObject(TExternalObject*) { NotPossible("ExternalObject"); }
void TInfo::SetValue(const TVariant&) { NotPossible("Value"); }

namespace {

// A value of a base type or an enumeration; the base of the structured views.
class TInfoData : public TInfo {
public:
  using TInfo::TInfo;
  TData Data() override {
    // With a data master the array is just a copy of the host's value, so it is filled again
    // before the slots are taken.
    Refresh();
    return TData(DataPtr->begin() + Offset, DataPtr->begin() + Offset + TypeSymbol->Size);
  }
  TVariant Value() override {
    Refresh();
    if (!TypeSymbol || TypeSymbol->Size != 1)
      throw Exception(Format("To read a value of complex type \"%s\" use .Data!", ShortText().c_str()));
    return (*DataPtr)[Offset];
  }
  void SetData(const TData& data) override {
    if (static_cast<int>(data.size()) != TypeSymbol->Size)
      throw Exception(Format("Input data of invalid size: %d instead of %d", static_cast<int>(data.size()),
                             TypeSymbol->Size));
    // Conversion applies to single-slot values alone; a structured value is copied slot by slot as
    // given.
    if (ConvertsWrites && data.size() == 1) (*DataPtr)[Offset] = ConvertedForVariable(TypeSymbol, data[0]);
    else std::copy(data.begin(), data.end(), DataPtr->begin() + Offset);
    if (DataMaster) {
      if (DataMaster->Size() != TypeSymbol->Size)
        throw Exception(Format("Use the .Data property of the type \"%s\" instead of \"%s\"",
                               DataMaster->TypeCaption().c_str(), ShortText().c_str()));
      // The master is handed the whole array, not a range of it.
      DataMaster->Write(*DataPtr);
    }
  }
  void SetValue(const TVariant& value) override {
    if (TypeSymbol->Size != 1) throw Exception(Format("To write values of type \"%s\" use .Data!", ShortText().c_str()));
    (*DataPtr)[Offset] = ConvertsWrites ? ConvertedForVariable(TypeSymbol, value) : value;
    // The slot is changed in the shared array first, then the whole array goes to the master.
    // Writing one field of a record thus passes the record's other slots along with it.
    if (DataMaster) DataMaster->Write(*DataPtr);
  }

protected:
  std::string ShortText() const { return TypeSymbol ? TypeSymbol->ShortText() : std::string(); }
  // Reads the complete value, not just this view's slots, because views of members share the array
  // and the master with the view they came from.
  void Refresh() {
    if (DataMaster) DataMaster->Read(*DataPtr);
  }
  [[noreturn]] void NotAMember(std::string_view name) const {
    throw Exception(Format("\"%s\" isn't a member of class \"%s\"", Text(name).c_str(), ShortText().c_str()));
  }
  // "length", "low" and "high" of an array, as constants.
  IInfo Bound(std::string_view name, int low, int high) {
    // Without a calling program there is no Integer type to give the view, and MakeOwned then
    // returns an empty one.
    TTypeSymbol* integer = Caller ? Caller->TypInteger : nullptr;
    // Both bounds are inclusive: an array from 2 to 5 has length 4. An empty dynamic array passes
    // low 0 and high -1, which gives length 0.
    if (SameText(name, "length")) return MakeOwned(ProgramInfo, integer, TData{TVariant(high - low + 1)});
    if (SameText(name, "low")) return MakeOwned(ProgramInfo, integer, TData{TVariant(low)});
    if (SameText(name, "high")) return MakeOwned(ProgramInfo, integer, TData{TVariant(high)});
    NotAMember(name);
  }
};

class TInfoRecord : public TInfoData {
public:
  using TInfoData::TInfoData;
  IInfo Member(std::string_view name) override {
    // The symbol may be a type whose root is the record, so the root is taken before the cast.
    // MakeChild chose this class by the same root, which makes the cast valid.
    auto* record = static_cast<TRecordSymbol*>(static_cast<TTypeSymbol*>(TypeSymbol)->RootType());
    TMemberSymbol* member = record->FindMember(Text(name));
    if (!member)
      throw Exception(Format("No member \"%s\" found in record \"%s\"", Text(name).c_str(), ShortText().c_str()));
    // Member offsets count from the start of the record: a record at slot 10 with a member at
    // offset 2 gives a view at slot 12. Passing the master on lets a write to the member reach the
    // host.
    return MakeChild(ProgramInfo, member->Typ, DataPtr, Offset + member->Offset, DataMaster, Holder);
  }
};

class TInfoStaticArray : public TInfoData {
public:
  using TInfoData::TInfoData;
  // Nested static arrays lie in one run of slots, so the offsets add up. For an array 0..1 of
  // arrays 0..2 of one-slot values, indices {1, 2} give 1 * 3 + 2 * 1 = 5. Giving fewer indices
  // than dimensions yields a view of the remaining inner array.
  IInfo Element(const std::vector<int>& indices) override {
    TTypeSymbol* typ = static_cast<TTypeSymbol*>(TypeSymbol);
    int offset = Offset;
    for (size_t k = 0; k < indices.size(); ++k) {
      auto* array = TryAs<TStaticArraySymbol>(typ->RootType());
      if (!array) throw Exception("Too many indices");
      if (indices[k] > array->HighBound) throw Exception(Format("Upper bound exceeded! Index %d", static_cast<int>(k)));
      if (indices[k] < array->LowBound) throw Exception(Format("Lower bound exceeded! Index %d", static_cast<int>(k)));
      typ = array->Typ;
      offset += (indices[k] - array->LowBound) * typ->Size;
    }
    return MakeChild(ProgramInfo, typ, DataPtr, offset, DataMaster, Holder);
  }
  IInfo Member(std::string_view name) override {
    auto* array = static_cast<TStaticArraySymbol*>(static_cast<TTypeSymbol*>(TypeSymbol)->RootType());
    return Bound(name, array->LowBound, array->HighBound);
  }
};

class TInfoDynamicArray : public TInfoData {
public:
  using TInfoData::TInfoData;
  // Each level of a dynamic array lives in a block of its own, so every index moves on to a new
  // array and the offset starts afresh instead of adding up.
  IInfo Element(const std::vector<int>& indices) override {
    Refresh();
    TTypeSymbol* typ = static_cast<TTypeSymbol*>(TypeSymbol);
    TData* data = DataPtr;
    int offset = Offset;
    TVariant holder = Holder;
    for (size_t k = 0; k < indices.size(); ++k) {
      auto* array = TryAs<TDynamicArraySymbol>(typ->RootType());
      if (!array) throw Exception("Too many indices");
      holder = (*data)[offset];
      TArrayBlock* block = TArrayBlock::Of(holder);
      // An array without a block counts as empty. Every index then fails one of the two checks
      // below, so block is not null when its Data is used.
      int count = block ? block->Count : 0;
      if (indices[k] >= count) throw Exception(Format("Upper bound exceeded! Index %d", static_cast<int>(k)));
      if (indices[k] < 0) throw Exception(Format("Lower bound exceeded! Index %d", static_cast<int>(k)));
      typ = array->Typ;
      data = &block->Data;
      offset = indices[k] * typ->Size;
    }
    // No master is passed: the element lies in the array block itself, and a write there needs no
    // further step. The holder is the innermost block, which must stay alive while the view points
    // into it.
    return MakeChild(ProgramInfo, typ, data, offset, nullptr, holder);
  }
  IInfo Member(std::string_view name) override {
    Refresh();
    int count = DynamicArrayCount((*DataPtr)[Offset]);
    return Bound(name, 0, count - 1);
  }
};

// A class value: an object, or (for a class name) the class alone, to reach its constructors
// and class methods.
class TInfoClass : public TInfoData {
public:
  TInfoClass(TProgramInfo& info, TSymbol* sym, TData* data, int offset, std::shared_ptr<IDataMaster> master,
             TVariant holder)
      : TInfoData(info, sym, data, offset, std::move(master), std::move(holder)) {}
  // Looks the name up in the class of the view's type, not in that of the object. On a view
  // without an object, ScriptObject is empty and the routine view starts without one.
  IInfo Method(std::string_view name) override {
    TClassSymbol* cls = ClassOf(TryAs<TTypeSymbol>(TypeSymbol));
    if (!cls) throw Exception(Format("\"%s\" is not a class and has no method \"%s\"", ShortText().c_str(), Text(name).c_str()));
    auto* method = TryAs<TMethodSymbol>(cls->Members->Lookup(Text(name)));
    if (!method)
      throw Exception(Format("Method \"%s\" not found in class \"%s\"", Text(name).c_str(), ShortText().c_str()));
    return MakeFunc(ProgramInfo, method, ScriptObject);
  }
  TVariant Obj() override { return ScriptObject; }
  IInfo GetInherited() override {
    TClassSymbol* cls = ClassOf(TryAs<TTypeSymbol>(TypeSymbol));
    // The same slot seen as the parent class, so Method searches from there while the object stays
    // the same. A class without a parent gives an empty view.
    return MakeChild(ProgramInfo, cls ? cls->Parent : nullptr, DataPtr, Offset, DataMaster, Holder);
  }
  IInfo GetConstructor(std::string_view name, TExternalObject* obj) override {
    TClassSymbol* cls = ClassOf(TryAs<TTypeSymbol>(TypeSymbol));
    auto* method = cls ? TryAs<TMethodSymbol>(cls->Members->Lookup(Text(name))) : nullptr;
    if (!method || method->Kind != TFuncKind::Constructor)
      throw Exception(Format("Method \"%s\" not found in class \"%s\"", Text(name).c_str(), ShortText().c_str()));
    // No script object is passed, even if this view has one; that is what makes Invoke create a
    // new object. The host object is set before the view is returned, so that Invoke can attach
    // it.
    IInfo ctor = MakeFunc(ProgramInfo, method);
    ctor->SetExternalObject(obj);
    return ctor;
  }
  TVariant ScriptObject;
};

class TInfoClassObj : public TInfoClass {
public:
  TInfoClassObj(TProgramInfo& info, TSymbol* sym, TData* data, int offset, std::shared_ptr<IDataMaster> master,
                TVariant holder)
      : TInfoClass(info, sym, data, offset, std::move(master), std::move(holder)) {
    // Taken once, when the view is made: Obj, Member and Method keep to this object even if the
    // variable is assigned another later. For nil, ScriptObject stays empty.
    if (TScriptObj::Of((*DataPtr)[Offset])) ScriptObject = (*DataPtr)[Offset];
  }
  IInfo Member(std::string_view name) override;
};

class TInfoClassOf : public TInfoClass {
public:
  TInfoClassOf(TProgramInfo& info, TSymbol* sym, TData* data, int offset, std::shared_ptr<IDataMaster> master,
               TVariant holder)
      : TInfoClass(info, sym, data, offset, std::move(master), std::move(holder)) {
    // When the value names a class, that class replaces the declared type, so Method and
    // GetConstructor search the class actually held by the variable.
    if (Caller)
      if (TClassSymbol* cls = ClassOfValue(*Caller, (*DataPtr)[Offset], nullptr)) TypeSymbol = cls;
  }
};

// A routine or method, called through a call node built for each call.
class TInfoFunc : public TInfo {
public:
  // A routine has no data array, so DataPtr is null; Data and Value are not overridden and fail as
  // not possible.
  TInfoFunc(TProgramInfo& info, TFuncSymbol* func, TVariant obj)
      : TInfo(info, func, nullptr, 0, nullptr, TVariant()), ScriptObject(std::move(obj)) {}
  IInfo Call() override;
  IInfo Call(const std::vector<TVariant>& args) override;
  IInfo Parameter(std::string_view name) override;
  TExternalObject* ExternalObject() override { return External.Get(); }
  void SetExternalObject(TExternalObject* obj) override { External = TExternalRef(obj); }

  TVariant ScriptObject;
  TExternalRef External;  // the host object a constructor's new object wraps

private:
  TFuncSymbol* Func() const { return static_cast<TFuncSymbol*>(TypeSymbol); }
  IInfo Invoke(std::vector<TData> args);
  std::vector<TData> TempParams;  // values preset through Parameter, one per parameter
};

// A property of an object, read and written through its accessors.
class TInfoProperty : public TInfo {
public:
  TInfoProperty(TProgramInfo& info, TPropertySymbol* prop, TVariant obj)
      : TInfo(info, prop->Typ, nullptr, 0, nullptr, std::move(obj)), Prop(prop) {
    // Every index parameter starts with its type's default, so the property can be read before
    // Parameter is used. All entries are added here, and the vector does not grow afterwards,
    // which keeps the pointers handed out by Parameter valid.
    for (TParamSymbol* p : prop->IndexParams()) {
      TData value(p->Typ->Size);
      p->Typ->WriteDefaults(value.data());
      Indices.push_back(std::move(value));
    }
  }
  TData Data() override {
    // A property backed by a field is read straight from the object; one backed by a method is
    // read by calling it, which needs a running program.
    if (auto* field = TryAs<TFieldSymbol>(Prop->ReadSym)) return FieldView(field)->Data();
    auto* reader = TryAs<TMethodSymbol>(Prop->ReadSym);
    if (!reader) throw Exception("Can't read a write only property!");
    IInfo result = AccessorCall(reader, nullptr);
    return result ? result->Data() : TData();
  }
  void SetData(const TData& data) override {
    if (auto* field = TryAs<TFieldSymbol>(Prop->WriteSym)) return FieldView(field)->SetData(data);
    auto* writer = TryAs<TMethodSymbol>(Prop->WriteSym);
    if (!writer) throw Exception("Can't set a value for a read-only property!");
    AccessorCall(writer, &data);
  }
  TVariant Value() override { return Data().at(0); }
  void SetValue(const TVariant& value) override { SetData(TData{value}); }
  IInfo Parameter(std::string_view name) override {
    auto params = Prop->IndexParams();
    // The view writes into Indices directly, so a value set through it is used by the next
    // accessor call. It points into this property view, which must outlive it.
    for (size_t i = 0; i < params.size(); ++i)
      if (SameText(params[i]->Name, name)) return MakeChild(ProgramInfo, params[i]->Typ, &Indices[i], 0);
    throw Exception(Format("No index parameter \"%s\" found for property \"%s\"", Text(name).c_str(), Prop->Name.c_str()));
  }

private:
  IInfo FieldView(TFieldSymbol* field) {
    // The view points into the object's own fields. Holder keeps the object alive, and with no
    // master a write is complete once the slot is set.
    return MakeChild(ProgramInfo, field->Typ, &TScriptObj::Of(Holder)->Data, field->Offset, nullptr, Holder);
  }
  // The accessor with the index values, the INDEX constant and (for a writer) the value.
  IInfo AccessorCall(TMethodSymbol* method, const TData* value) {
    // The order must match the accessor's parameters. With index value 2, INDEX constant 7 and new
    // value 5, the writer is called with (2, 7, 5) and a reader with (2, 7).
    std::vector<TVariant> args;
    for (const TData& index : Indices) args.push_back(index.at(0));
    if (Prop->IndexSym) args.push_back(Prop->IndexValue.at(0));
    if (value) args.push_back(value->at(0));
    return MakeFunc(ProgramInfo, method, Holder)->Call(args);
  }
  TPropertySymbol* Prop;
  std::vector<TData> Indices;
};

IInfo TInfoClassObj::Member(std::string_view name) {
  // The search uses the object's own class, not the type the variable was declared with. For nil
  // no symbol is found, and the name is reported as not a member.
  TScriptObj* obj = TScriptObj::Of(ScriptObject);
  TSymbol* sym = obj ? obj->ClassSym->Members->LookupOwn(Text(name)) : nullptr;
  if (auto* field = TryAs<TFieldSymbol>(sym))
    return MakeChild(ProgramInfo, field->Typ, &obj->Data, field->Offset, nullptr, ScriptObject);
  if (auto* prop = TryAs<TPropertySymbol>(sym)) return std::make_shared<TInfoProperty>(ProgramInfo, prop, ScriptObject);
  NotAMember(name);
}

IInfo TInfoFunc::Parameter(std::string_view name) {
  TFuncSymbol* func = Func();
  // The presets are made on first use and all at once, because the returned views hold pointers to
  // the entries and a later push_back could move them.
  if (TempParams.empty())
    for (TParamSymbol* p : func->Params) {
      TData value(p->Typ->Size);
      p->Typ->WriteDefaults(value.data());
      TempParams.push_back(std::move(value));
    }
  for (size_t i = 0; i < func->Params.size(); ++i)
    if (SameText(func->Params[i]->Name, name)) return MakeChild(ProgramInfo, func->Params[i]->Typ, &TempParams[i], 0);
  throw Exception(Format("Parameter \"%s\" not found", Text(name).c_str()));
}

IInfo TInfoFunc::Call() {
  if (TempParams.empty()) return Invoke({});
  // Invoke consumes its arguments, so it gets a copy; the presets remain for another Call.
  std::vector<TData> args = TempParams;
  return Invoke(std::move(args));
}

IInfo TInfoFunc::Call(const std::vector<TVariant>& args) {
  std::vector<TData> data;
  // Each argument becomes a single slot. Values preset through Parameter are not used by this
  // form.
  for (const TVariant& a : args) data.push_back(TData{a});
  return Invoke(std::move(data));
}

// Builds a call node, gives it constants as arguments, and runs it in the calling program. The
// node is dropped on return, and the result is copied into a view that does not depend on it.
IInfo TInfoFunc::Invoke(std::vector<TData> args) {
  TFuncSymbol* func = Func();
  if (!Caller || Caller->ProgramState() != psRunning) throw Exception("Program is not running");
  if (args.size() > func->Params.size()) throw Exception("Too many arguments!");
  // Fills the tail from the parameters' defaults. With three parameters of which just the last has
  // a default, two arguments are enough, while one fails at the second parameter.
  for (size_t i = args.size(); i < func->Params.size(); ++i) {
    if (func->Params[i]->DefaultValue.empty()) throw Exception("More arguments expected!");
    args.push_back(func->Params[i]->DefaultValue);
  }
  auto call = std::make_unique<TScriptCallExpr>(NullPos, func, func->Level > 0 ? func->Level - 1 : 0, false);
  for (size_t i = 0; i < args.size(); ++i)
    call->Args.push_back(std::make_unique<TConstExpr>(NullPos, func->Params[i]->Typ, std::move(args[i])));
  auto* method = TryAs<TMethodSymbol>(func);
  TVariant self = ScriptObject;
  // A constructor called with an existing object runs on that object and creates nothing.
  if (method && method->Kind == TFuncKind::Constructor && !TScriptObj::Of(self)) {
    // A constructor called on the class: a new object, around the host object when one was given.
    auto* obj = new TScriptObj(method->ClassSymbol, Caller);
    obj->ExternalObject = External;
    // From here self holds the new object while the constructor runs, and it is also what the
    // result view receives.
    self = TVariant(static_cast<TRefObject*>(obj));
  }
  // Plain routines and methods without a Self symbol skip this and run with no object. The check
  // for an object comes after the constructor case, which has just supplied one.
  if (method && method->SelfSym) {
    if (!TScriptObj::Of(self)) throw Exception("Object not instantiated");
    call->SelfExpr = std::make_unique<THeldValueExpr>(NullPos, method->ClassSymbol);
    static_cast<THeldValueExpr*>(call->SelfExpr.get())->Value = self;
    call->Virtual = method->IsVirtual;
  }
  TData result(func->Typ ? func->Typ->Size : 0);
  if (func->Typ && func->Typ->Size > 1) call->ReadData(*Caller, result, 0, func->Typ->Size);
  else if (func->Typ) result[0] = call->Eval(*Caller);
  else call->Exec(*Caller);
  // A constructor's result is the object itself, whether new or given, and not what the call node
  // returned.
  if (method && method->Kind == TFuncKind::Constructor) return MakeOwned(ProgramInfo, method->ClassSymbol, TData{self});
  // A procedure has already run at this point; it just has no value to show.
  if (!func->Typ) return nullptr;
  return MakeOwned(ProgramInfo, func->Typ, std::move(result));
}

}  // namespace

IInfo TInfo::MakeChild(TProgramInfo& info, TSymbol* sym, TData* data, int offset, std::shared_ptr<IDataMaster> master,
                       TVariant holder) {
  if (!sym) return nullptr;
  // A routine has no place in the data, so the array, offset, master and holder are ignored and
  // the view has no script object.
  if (auto* func = TryAs<TFuncSymbol>(sym)) return std::make_shared<TInfoFunc>(info, func, TVariant());
  auto* typ = TryAs<TTypeSymbol>(sym);
  if (!typ) return nullptr;
  // Moves master and holder into the new view, so it may run just once per call; the switch below
  // returns from each case.
  auto make = [&]<typename T>() -> IInfo { return std::make_shared<T>(info, sym, data, offset, std::move(master), std::move(holder)); };
  // The root type picks the view class, but the view keeps sym itself. Messages therefore name the
  // type as declared, and the views take RootType again where they need the structure.
  switch (typ->RootType()->KindTag()) {
    case TSymbolKind::Base:
    case TSymbolKind::Enumeration: return make.operator()<TInfoData>();
    case TSymbolKind::Record: return make.operator()<TInfoRecord>();
    case TSymbolKind::StaticArray: return make.operator()<TInfoStaticArray>();
    case TSymbolKind::DynamicArray: return make.operator()<TInfoDynamicArray>();
    case TSymbolKind::Class: return make.operator()<TInfoClassObj>();
    case TSymbolKind::ClassOf: return make.operator()<TInfoClassOf>();
    default: return nullptr;
  }
}

IInfo TInfo::MakeOwned(TProgramInfo& info, TSymbol* sym, TData data, std::shared_ptr<IDataMaster> master) {
  // The array is on the heap, so its address stays the same when the pointer to it is moved into
  // the view. OwnData then keeps it alive as long as the view; if there is no view, it is freed
  // here.
  auto own = std::make_shared<TData>(std::move(data));
  IInfo view = MakeChild(info, sym, own.get(), 0, std::move(master));
  if (view) view->OwnData = std::move(own);
  return view;
}

IInfo TInfo::MakeFunc(TProgramInfo& info, TFuncSymbol* func, TVariant scriptObject) {
  return std::make_shared<TInfoFunc>(info, func, std::move(scriptObject));
}

}  // namespace kv

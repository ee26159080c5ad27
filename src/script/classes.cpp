// Script classes.
#include "script/classes.h"

#include "platform/text_utils.h"
#include "script/program.h"

namespace kv {

// Builds class symbols, checks their methods and manages the life of the objects made from them. A
// class first copies its parent's fields, virtual table and instance size through DeriveFrom, and
// AddField and AddMethod then extend those copies, so the parent must be complete and attached
// before members are added. DeclareHostMethod validates a host's declaration and ends in
// AddMethod. TScriptObj sizes its data from the finished class, and its last release leads either
// to the program's destruction queue or to FreeScriptObject.
TClassSymbol* ClassOf(TTypeSymbol* t) { return t ? TryAs<TClassSymbol>(t->RootType()) : nullptr; }

TClassSymbol* ClassRefOf(TTypeSymbol* t) {
  auto* ref = t ? TryAs<TClassOfSymbol>(t->RootType()) : nullptr;
  return ref ? ref->ClassSym() : nullptr;
}

// A null base accepts any class. An object that is not a class reference gives none, while a
// string is resolved by name.
TClassSymbol* ClassOfValue(TProgram& prog, const TVariant& value, TClassSymbol* base) {
  if (value.IsObject()) {
    auto* ref = dynamic_cast<TClassRefValue*>(value.RawObject());
    return ref && (!base || ref->Cls->InheritsFrom(base)) ? ref->Cls : nullptr;
  }
  if (!value.IsString() || value.AsString().empty()) return nullptr;
  const std::string name = value.AsString();
  // Comparing the class's own name rejects a class that the lookup reached through an alias of
  // another name.
  auto fits = [&](TClassSymbol* c) { return c && SameText(c->Name, name) && (!base || c->InheritsFrom(base)); };
  // A fitting class from the root table wins; only without one are the program's classes searched,
  // latest first.
  if (TClassSymbol* c = ClassOf(TryAs<TTypeSymbol>(prog.RootTable->Lookup(name))); fits(c)) return c;
  for (auto it = prog.ClassSymbols.rbegin(); it != prog.ClassSymbols.rend(); ++it)
    if (fits(*it)) return *it;
  return nullptr;
}

TMethodSymbol::TMethodSymbol(std::string name, TFuncKind kind, TClassSymbol* cls, bool isClassMethod)
    : TFuncSymbol(TSymbolKind::Method, std::move(name), kind, 1), ClassSymbol(cls), SelfSym(nullptr) {
  Size = isClassMethod ? 1 : 2;
  // Self enters the table in the constructor so that it precedes the declared parameters. A null
  // SelfSym is what IsClassMethod tests.
  if (!isClassMethod) SelfSym = ParamTable->Add(std::make_unique<TDataSymbol>("Self", cls));
  ParamTable->AddParent(cls->Members.get());  // bare field and method names inside the body
}

TClassOfSymbol::TClassOfSymbol(std::string name, TClassSymbol* cls)
    : TTypeSymbol(TSymbolKind::ClassOf, std::move(name), cls) {
  Size = 1;
}

TClassSymbol* TClassOfSymbol::ClassSym() const { return static_cast<TClassSymbol*>(Typ); }

std::string TClassOfSymbol::ShortText() const { return "class of " + (Typ ? Typ->Name : std::string("???")); }

// Follows the inheritance of the classes: "class of TBase" accepts "class of TChild", but not the
// reverse.
bool TClassOfSymbol::AcceptsType(TTypeSymbol* t) {
  auto* other = t ? TryAs<TClassOfSymbol>(t->RootType()) : nullptr;
  return other && Typ->AcceptsType(other->Typ);
}

TClassSymbol::TClassSymbol(std::string name, TClassSymbol* parent)
    : TTypeSymbol(TSymbolKind::Class, std::move(name), nullptr), Members(std::make_unique<TSymbolTable>()) {
  Size = 1;
  ClassOfSymbol = std::make_unique<TClassOfSymbol>("class of " + Name, this);
  // One shared object per class, since references compare by identity; a second one would make
  // equal references differ.
  RefValue = TVariant(static_cast<TRefObject*>(new TClassRefValue(this)));
  // Inside a class method (which has no Self object) Self names the class.
  Members->Add(std::make_unique<TAliasSymbol>("Self", this));
  if (parent) DeriveFrom(parent);
}

TClassSymbol::~TClassSymbol() = default;

// Overwrites fields, slots and size, so it must run before this class gets members of its own.
// These are copies: a field added to the parent afterwards would not appear here. With a parent of
// size 3, the first own field starts at offset 3.
void TClassSymbol::DeriveFrom(TClassSymbol* parent) {
  Parent = parent;
  Members->AddParent(parent->Members.get());
  Fields = parent->Fields;
  Vmt = parent->Vmt;
  InstanceSize = parent->InstanceSize;
}

// A class counts as its own ancestor; a null ancestor gives false.
bool TClassSymbol::InheritsFrom(const TClassSymbol* ancestor) const {
  for (const TClassSymbol* c = this; c; c = c->Parent)
    if (c == ancestor) return true;
  return false;
}

bool TClassSymbol::AcceptsType(TTypeSymbol* t) {
  if (!t) return false;
  TTypeSymbol* root = t->RootType();
  if (Is<TNilSymbol>(root)) return true;
  auto* cls = TryAs<TClassSymbol>(root);
  return cls && cls->InheritsFrom(this);
}

void TClassSymbol::PrepareForRun() {
  if (IsForward) throw Exception(Format("Class \"%s\" isn't defined completely", Name.c_str()));
  for (int i = 0; i < Members->Count(); ++i)
    if (auto* m = TryAs<TMethodSymbol>(Members->Symbol(i)); m && !m->IsAbstract && !m->Executable)
      throw EClassMethodImplIncompleteError(
          Format("Method \"%s\" of class \"%s\" not implemented", m->ShortText().c_str(), Name.c_str()), this);
}

TFieldSymbol* TClassSymbol::AddField(const std::string& name, TTypeSymbol* typ) {
  // The field starts where the data ended so far: with InstanceSize 2 and a type of size 3 it
  // takes slots 2 to 4, and the next field starts at 5.
  auto* field = Members->Add(std::make_unique<TFieldSymbol>(name, typ, this, InstanceSize));
  InstanceSize += typ->Size;
  Fields.push_back(field);
  return field;
}

TMethodSymbol* TClassSymbol::AddMethod(std::unique_ptr<TMethodSymbol> method) {
  TMethodSymbol* m = Members->Add(std::move(method));
  if (m->IsAbstract) {
    IsAbstract = true;
  } else if (m->IsOverride && m->ParentMeth && m->ParentMeth->IsAbstract) {
    // Implementing one abstract method is not enough to clear the flag: another abstract method
    // among the members sets it again.
    IsAbstract = false;
    for (int i = 0; i < Members->Count(); ++i)
      if (auto* own = TryAs<TMethodSymbol>(Members->Symbol(i)); own && own->IsAbstract) IsAbstract = true;
  }
  // An override replaces the entry in this class's own copy of the table, so the ancestor's
  // objects keep their method. A new virtual method is appended: with 4 slots inherited it gets
  // index 4, and a later override of slot 1 leaves the size unchanged.
  if (m->IsOverride && m->ParentMeth && m->ParentMeth->VmtIndex >= 0) {
    m->VmtIndex = m->ParentMeth->VmtIndex;
    Vmt[m->VmtIndex] = m;
  } else if (m->IsVirtual) {
    m->VmtIndex = static_cast<int>(Vmt.size());
    Vmt.push_back(m);
  }
  return m;
}

TPropertySymbol* TClassSymbol::AddProperty(std::unique_ptr<TPropertySymbol> prop) {
  prop->ClassSymbol = this;
  return Members->Add(std::move(prop));
}

TPropertySymbol* TClassSymbol::FindDefaultProperty() const {
  for (const TClassSymbol* c = this; c; c = c->Parent)
    if (c->DefaultProperty) return c->DefaultProperty;
  return nullptr;
}

std::string TPropertySymbol::LongText() const {
  std::string text = "property " + Name;
  if (!ArrayIndices.empty()) {
    text += "[";
    for (size_t i = 0; i < ArrayIndices.size(); ++i)
      text += (i ? ", " : "") + ArrayIndices[i]->Name + ": " + ArrayIndices[i]->Typ->Name;
    text += "]";
  }
  text += ": " + (Typ ? Typ->Name : std::string("???"));
  if (ReadSym) text += " read " + ReadSym->Name;
  if (WriteSym) text += " write " + WriteSym->Name;
  if (IsClassDefault()) text += "; default";
  return text;
}

// Compares identity with the owning class's DefaultProperty, so it is false until AddProperty has
// set ClassSymbol and the class names this property.
bool TPropertySymbol::IsClassDefault() const { return ClassSymbol && ClassSymbol->DefaultProperty == this; }

std::vector<TParamSymbol*> TPropertySymbol::IndexParams() const {
  std::vector<TParamSymbol*> params;
  for (auto& p : ArrayIndices) params.push_back(p.get());
  return params;
}

// Checks run from kind to class form, result and parameters, and the first failure supplies the
// message.
std::string OverrideMismatch(const TMethodSymbol& inherited, const TMethodSymbol& method) {
  if (inherited.Kind != method.Kind) return DeclarationKindText(inherited.Kind);
  if (inherited.IsClassMethod() != method.IsClassMethod())
    return inherited.IsClassMethod() ? "Declaration should start with CLASS!"
                                     : "Declaration shouldn't start with \"class\"!";
  // The result may narrow to a descendant, because callers of the inherited method can still use
  // it; the slot count must stay the same.
  if (inherited.Typ && (!inherited.Typ->AcceptsType(method.Typ) || inherited.Typ->Size != method.Typ->Size))
    return Format("Result type should be \"%s\"", inherited.Typ->ShortText().c_str());
  // Unequal counts skip the loop, so neither parameter list is indexed past its end.
  bool match = inherited.ParamCount() == method.ParamCount();
  for (int i = 0; match && i < method.ParamCount(); ++i) {
    TParamSymbol *mine = method.Params[i], *theirs = inherited.Params[i];
    auto* myRef = TryAs<TVarParamSymbol>(mine);
    auto* theirRef = TryAs<TVarParamSymbol>(theirs);
    // The test runs opposite to the one for results: the override must accept whatever the
    // inherited parameter allowed, so TBase may replace TChild but not the reverse. Both must also
    // agree on passing by reference and on whether the reference is writable.
    match = mine->Typ->AcceptsType(theirs->Typ) && mine->Typ->Size == theirs->Typ->Size && !myRef == !theirRef &&
            (!myRef || myRef->IsWritable == theirRef->IsWritable);
  }
  return match ? "" : "Parameter list doesn't match the inherited method";
}

TMethodSymbol* DeclareHostMethod(TSymbolTable& table, TClassSymbol* cls, const std::string& resultType,
                                 const TScrParams& params, const std::string& name,
                                 unsigned attributes, TMethodKind kind) {
  // The lookup also reaches ancestors. An inherited field or property therefore blocks the name,
  // while an inherited method is a candidate to hide or override.
  TSymbol* found = cls->Members->Lookup(name);
  auto* inherited = TryAs<TMethodSymbol>(found);
  if (Is<TFieldSymbol>(found)) throw Exception(Format("There is already a field with name \"%s\"", name.c_str()));
  if (Is<TPropertySymbol>(found))
    throw Exception(Format("There is already a property with name \"%s\"", name.c_str()));
  if (inherited && inherited->ClassSymbol == cls)
    throw Exception(Format("There is already a method with name \"%s\"", name.c_str()));
  // Indexed by TMethodKind, so the entries must keep that enum's order. The last two are the class
  // forms, which differ only through isClassMethod.
  static const TFuncKind kinds[] = {TFuncKind::Procedure,   TFuncKind::Function,  TFuncKind::Constructor,
                                    TFuncKind::Destructor, TFuncKind::Procedure, TFuncKind::Function};
  TFuncKind funcKind = kinds[static_cast<int>(kind)];
  bool isClassMethod = kind == TMethodKind::mkClassProcedure || kind == TMethodKind::mkClassFunction;
  // The method stays outside the class until AddMethod at the end, so a declaration that throws
  // leaves the class unchanged.
  auto method = std::make_unique<TMethodSymbol>(name, funcKind, cls, isClassMethod);
  if (!resultType.empty() && funcKind != TFuncKind::Function) throw Exception("No result type required");
  if (funcKind == TFuncKind::Function) {
    if (resultType.empty()) throw Exception("Result type expected");
    auto* typ = TryAs<TTypeSymbol>(table.Lookup(resultType));
    if (!typ) throw Exception(Format("Type \"%s\" unknown", resultType.c_str()));
    method->SetResultType(typ);
  }
  AddHostParams(*method, table, params);
  method->ParentMeth = inherited;
  // Assumes hiding; only a successful override clears it. A virtual method of an inherited name
  // thus hides the old one and gets a slot of its own.
  method->IsOverlap = inherited != nullptr;
  // Whole combinations are compared, not single bits: 1 and 9 pass here, while maAbstract alone
  // (8) or virtual with override (3) ends in the exception below.
  if (attributes == maVirtual || attributes == (maVirtual | maAbstract)) {
    method->IsVirtual = true;
    method->IsAbstract = attributes & maAbstract;
  } else if (attributes == maOverride) {
    if (!inherited) throw Exception(Format("Method %s not found in parent class. Can't override!", name.c_str()));
    // Only a virtual method has a slot to take over.
    if (!inherited->IsVirtual)
      throw Exception(Format("Inherited method \"%s\" isn't virtual. \"override\" not applicable", name.c_str()));
    if (std::string mismatch = OverrideMismatch(*inherited, *method); !mismatch.empty()) throw Exception(mismatch);
    method->IsOverride = method->IsVirtual = true;
    method->IsOverlap = false;
  } else if (attributes != 0 && attributes != maReintroduce) {
    throw Exception("Invalid argument combination");
  }
  return cls->AddMethod(std::move(method));
}

TScriptObj::TScriptObj(TClassSymbol* cls, TProgram* owner)
    : ClassSym(cls), Data(cls->InstanceSize), OnObjectDestroy(cls->OnObjectDestroy), OwnerProgram(owner) {
  // Fields includes the ancestors' fields, so the whole of Data gets its types' defaults.
  for (TFieldSymbol* f : cls->Fields) f->Typ->WriteDefaults(&Data[f->Offset]);
  if (owner) owner->AttachObject(this);
}

TScriptObj::~TScriptObj() {
  if (OwnerProgram) OwnerProgram->DetachObject(this);
  // Data is still intact during this call, as members are destroyed only after the destructor's
  // body.
  if (OnObjectDestroy) OnObjectDestroy(ExternalObject.Peek());
}

// Freeing an object releases its fields, which may free further objects: a long chain would
// nest one native call per link, so objects freed meanwhile wait in a list for the outer loop.
static thread_local TScriptObj* waitingFrees = nullptr;
// True while the outer loop runs on this thread; nested calls then only add to the list.
static thread_local bool freeing = false;

// If A holds B and B holds C, deleting A brings B back here, where it is only listed. The outer
// loop then deletes B, which lists C, so the native stack stays flat however long the chain is.
static void FreeScriptObject(TScriptObj* obj) {
  obj->NextFree = waitingFrees;
  waitingFrees = obj;
  if (freeing) return;
  freeing = true;
  while (TScriptObj* next = waitingFrees) {
    // Unlinked before the delete, which frees the node and may put new objects at the head of the
    // list.
    waitingFrees = next->NextFree;
    delete next;
  }
  freeing = false;
}

void TScriptObj::LastReleased() {
  // An object whose destructor already ran, one without a program, or one the program declines to
  // queue is freed now. Otherwise it stays alive for the queue, so callers must not assume it is
  // gone.
  if (Destroyed || !OwnerProgram || !OwnerProgram->QueueDestruction(this)) FreeScriptObject(this);
}

}  // namespace kv

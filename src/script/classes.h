// Script classes: class, field and method symbols, and the script object they describe.
#pragma once
#include <functional>

#include "script/external_object.h"
#include "script/program_info.h"
#include "script/symbols.h"

namespace kv {

class TClassSymbol;

// A field: its slots start at Offset within the object's field data.
class TFieldSymbol : public TValueSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TFieldSymbol> Kinds{TSymbolKind::Field};
  TFieldSymbol(std::string name, TTypeSymbol* typ, TClassSymbol* cls, int offset)
      : TValueSymbol(TSymbolKind::Field, std::move(name), typ), ClassSymbol(cls), Offset(offset) {}
  TClassSymbol* ClassSymbol;
  int Offset;
};

// A method: a routine with a hidden Self parameter (the first, so at address -1). A class
// method has no Self: it runs on the class, not on an object.
class TMethodSymbol : public TFuncSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TMethodSymbol> Kinds{TSymbolKind::Method};
  TMethodSymbol(std::string name, TFuncKind kind, TClassSymbol* cls, bool isClassMethod = false);
  bool IsClassMethod() const { return SelfSym == nullptr; }
  TClassSymbol* ClassSymbol;
  TDataSymbol* SelfSym;                 // none for a class method
  TMethodSymbol* ParentMeth = nullptr;  // the inherited method it overrides or hides
  bool IsVirtual = false;
  bool IsOverride = false;
  bool IsOverlap = false;   // hides an inherited method of the same name
  bool IsAbstract = false;  // virtual without a body; descendants override it
  int VmtIndex = -1;        // slot in the class's table of virtual methods
};

// The value a class reference holds: the class itself, so that two classes of one name declared
// in different scopes stay apart.
struct TClassRefValue : TRefObject {
  explicit TClassRefValue(TClassSymbol* cls) : Cls(cls) {}
  TClassSymbol* Cls;
};

// The type of class references ("class of T"): the value names T or a descendant.
class TClassOfSymbol : public TTypeSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TClassOfSymbol> Kinds{TSymbolKind::ClassOf};
  TClassOfSymbol(std::string name, TClassSymbol* cls);
  std::string ShortText() const override;
  bool AcceptsType(TTypeSymbol* t) override;
  void WriteDefaults(TVariant* data) const override { *data = TVariant(std::string()); }  // unassigned
  TClassSymbol* ClassSym() const;
};

// A property: reads and writes go through a field or a method of its class. An array property
// takes index arguments; an INDEX constant is passed to the accessor methods after them.
class TPropertySymbol : public TValueSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TPropertySymbol> Kinds{TSymbolKind::Property};
  TPropertySymbol(std::string name, TTypeSymbol* typ) : TValueSymbol(TSymbolKind::Property, std::move(name), typ) {}
  std::string ShortText() const override { return LongText(); }
  // property Name[index parameters]: Type read X write Y; default
  std::string LongText() const override;
  bool IsClassDefault() const;  // the default property of its class (o[i])
  std::vector<TParamSymbol*> IndexParams() const;  // ArrayIndices as a plain list

  TClassSymbol* ClassSymbol = nullptr;
  TSymbol* ReadSym = nullptr;   // field or method; none for a write-only property
  TSymbol* WriteSym = nullptr;  // field or method; none for a read-only property
  std::vector<std::unique_ptr<TParamSymbol>> ArrayIndices;  // index parameters, in order
  TTypeSymbol* IndexSym = nullptr;  // type of the INDEX constant; none without one
  std::vector<TVariant> IndexValue;
};

// A class: fields and methods in Members (whose parent is the ancestor's), the table of virtual
// methods, and the size of an instance's field data. A forward declaration ("TFoo = class;")
// makes the symbol early; DeriveFrom and the members come when the declaration completes it.
class TClassSymbol : public TTypeSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TClassSymbol> Kinds{TSymbolKind::Class};
  // With a parent the class derives from it at once.
  TClassSymbol(std::string name, TClassSymbol* parent);
  ~TClassSymbol() override;
  bool AcceptsType(TTypeSymbol* t) override;
  void WriteDefaults(TVariant* data) const override { data->Clear(); }  // nil
  // A forward class never completed, or a non-abstract method without a body, fails here.
  void PrepareForRun() override;
  bool InheritsFrom(const TClassSymbol* ancestor) const;
  // Takes the parent's members (as a parent table), fields and virtual methods.
  void DeriveFrom(TClassSymbol* parent);
  TFieldSymbol* AddField(const std::string& name, TTypeSymbol* typ);
  TMethodSymbol* AddMethod(std::unique_ptr<TMethodSymbol> method);
  TPropertySymbol* AddProperty(std::unique_ptr<TPropertySymbol> prop);
  // The default property of this class or of its nearest ancestor that has one; none without.
  TPropertySymbol* FindDefaultProperty() const;

  TClassSymbol* Parent = nullptr;
  std::unique_ptr<TSymbolTable> Members;  // own members; parent: the ancestor's Members
  std::unique_ptr<TClassOfSymbol> ClassOfSymbol;  // "class of" this class
  std::vector<TFieldSymbol*> Fields;      // every field, ancestors' first
  std::vector<TMethodSymbol*> Vmt;        // the virtual method each slot resolves to here
  int InstanceSize = 0;
  TPropertySymbol* DefaultProperty = nullptr;  // declared DEFAULT in this class
  TVariant RefValue;  // the value of a reference to this class (shared: references compare by identity)
  bool IsForward = false;   // declared with "class;" and not completed yet
  bool IsAbstract = false;  // has an abstract method of its own: no instances
  // Called with the host object of each object of this class when the object goes.
  std::function<void(TExternalObject*)> OnObjectDestroy;
};

// A class declaration that misses a part; ClassSymObj names the class.
class EClassIncompleteError : public Exception {
public:
  EClassIncompleteError(std::string message, TClassSymbol* cls) : Exception(std::move(message)), ClassSymObj(cls) {}
  const char* ClassName() const override { return "EClassIncompleteError"; }
  TClassSymbol* ClassSymObj;
};
// A declared method that is not abstract has no body.
KV_EXCEPTION(EClassMethodImplIncompleteError, EClassIncompleteError);

// Why `method` cannot override `inherited` (empty when it can): an override runs in the inherited
// method's frame, so it keeps its kind, class-method form, parameters (types and passing) and a
// result the inherited caller can read.
std::string OverrideMismatch(const TMethodSymbol& inherited, const TMethodSymbol& method);

// How a host declares a method: its kind, and the directives it carries.
enum class TMethodKind { mkProcedure, mkFunction, mkConstructor, mkDestructor, mkClassProcedure, mkClassFunction };
enum TMethodAttribute : unsigned { maVirtual = 1, maOverride = 2, maReintroduce = 4, maAbstract = 8 };
// Declares a method of `cls` for a host (its body is the host's to attach as Executable).
// Parameter and result types are looked up from `table`.
// Fails with an Exception naming what is wrong.
TMethodSymbol* DeclareHostMethod(TSymbolTable& table, TClassSymbol* cls, const std::string& resultType,
                                 const TScrParams& params, const std::string& name,
                                 unsigned attributes, TMethodKind kind);

// The class a class-typed (through aliases) type denotes, or none.
TClassSymbol* ClassOf(TTypeSymbol* t);
// The class a class-of-typed type refers to, or none.
TClassSymbol* ClassRefOf(TTypeSymbol* t);
class TProgram;
// The class a class reference value holds, when it descends from `base`: the class of a
// TClassSymbol::RefValue, or for a class name (as a host may pass one) the class of that name
// among the program's classes (a name declared in two scopes: the later one). None for the
// unassigned value (the empty string) and for anything else.
TClassSymbol* ClassOfValue(TProgram& prog, const TVariant& value, TClassSymbol* base);

// A script object: its class and its field data. When its last reference goes during a run of
// its program, the program runs its destructor first (see TProgram::QueueDestruction).
class TScriptObj : public TRefObject {
public:
  // A new object, listed among the program's live objects when a program is given.
  TScriptObj(TClassSymbol* cls, TProgram* owner = nullptr);
  ~TScriptObj() override;
  // The object a variant refers to when it is a script object, else none.
  static TScriptObj* Of(const TVariant& v) {
    return v.IsObject() ? dynamic_cast<TScriptObj*>(v.RawObject()) : nullptr;
  }
  TClassSymbol* ClassSym;
  std::vector<TVariant> Data;
  TExternalRef ExternalObject;  // the host object it wraps (not owned), or none
  std::function<void(TExternalObject*)> OnObjectDestroy;  // the class's, copied at creation
  TProgram* OwnerProgram;  // none once the program is gone (it detaches its live objects)
  bool Destroyed = false;  // its destructor ran: using it again is an execution error
  TScriptObj* PrevLive = nullptr;  // neighbours in the owner's list of live objects
  TScriptObj* NextLive = nullptr;
  TScriptObj* NextFree = nullptr;  // in the list of objects waiting to be freed
  int GcRefs = 0;                  // scratch of the cycle collector (see cycle_collector.h)
  bool GcReachable = false;

protected:
  void LastReleased() override;
};

}  // namespace kv

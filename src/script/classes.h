// Script classes: class, field and method symbols, and the script object they describe.
#pragma once
#include "script/symbols.h"

namespace kv {

class TClassSymbol;

// A field: its slots start at Offset within the object's field data.
class TFieldSymbol : public TValueSymbol {
public:
  TFieldSymbol(std::string name, TTypeSymbol* typ, TClassSymbol* cls, int offset)
      : TValueSymbol(std::move(name), typ), ClassSymbol(cls), Offset(offset) {}
  TClassSymbol* ClassSymbol;
  int Offset;
};

// A method: a routine with a hidden Self parameter (the first, so at address -1).
class TMethodSymbol : public TFuncSymbol {
public:
  TMethodSymbol(std::string name, TFuncKind kind, TClassSymbol* cls);
  TClassSymbol* ClassSymbol;
  TDataSymbol* SelfSym;
  TMethodSymbol* ParentMeth = nullptr;  // the inherited method it overrides or hides
  bool IsVirtual = false;
  bool IsOverride = false;
  int VmtIndex = -1;  // slot in the class's table of virtual methods
};

// A property: reads and writes go through a field or a method of its class. An array property
// takes index arguments; an INDEX constant is passed to the accessor methods after them.
class TPropertySymbol : public TValueSymbol {
public:
  TPropertySymbol(std::string name, TTypeSymbol* typ) : TValueSymbol(std::move(name), typ) {}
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
// methods, and the size of an instance's field data.
class TClassSymbol : public TTypeSymbol {
public:
  TClassSymbol(std::string name, TClassSymbol* parent);
  ~TClassSymbol() override;
  bool AcceptsType(TTypeSymbol* t) override;
  void WriteDefaults(TVariant* data) const override { data->Clear(); }  // nil
  void PrepareForRun() override;
  bool InheritsFrom(const TClassSymbol* ancestor) const;
  TFieldSymbol* AddField(const std::string& name, TTypeSymbol* typ);
  TMethodSymbol* AddMethod(std::unique_ptr<TMethodSymbol> method);
  TPropertySymbol* AddProperty(std::unique_ptr<TPropertySymbol> prop);
  // The default property of this class or of its nearest ancestor that has one; none without.
  TPropertySymbol* FindDefaultProperty() const;

  TClassSymbol* Parent;
  std::unique_ptr<TSymbolTable> Members;  // own members; parent: the ancestor's Members
  std::vector<TFieldSymbol*> Fields;      // every field, ancestors' first
  std::vector<TMethodSymbol*> Vmt;        // the virtual method each slot resolves to here
  int InstanceSize = 0;
  TPropertySymbol* DefaultProperty = nullptr;  // declared DEFAULT in this class
};

class TProgram;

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

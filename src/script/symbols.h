// Symbols and symbol tables: types, constants, variables, routines and the scopes that hold them.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/kind_tag.h"
#include "script/variant.h"

namespace kv {

class TTypeSymbol;
class TSymbolTable;
class TExpr;

// The class of a symbol. Types come first, then values; a class with subclasses owns a range.
enum class TSymbolKind : uint8_t {
  Base, Alias, Nil, Func, Method, StaticArray, DynamicArray, Record, Enumeration, Unit, Class, ClassOf,
  Connector,
  Const, Data, Param, VarParam, Member, Field, Property, ExternalVar,
};

// Anything with a name the compiler can look up. Size counts variant slots.
class TSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TSymbol> Kinds{TSymbolKind::Base, TSymbolKind::ExternalVar};
  TSymbol(TSymbolKind kind, std::string name, TTypeSymbol* typ);
  virtual ~TSymbol() = default;
  TSymbolKind KindTag() const { return kind_; }  // the symbol's class, set by its constructor
  virtual std::string ShortText() const { return Name; }
  virtual std::string LongText() const { return ShortText(); }
  virtual void PrepareForRun() {}

  std::string Name;
  TTypeSymbol* Typ;  // the symbol's type; not owned
  int Size;          // slots taken by a value of this symbol

private:
  TSymbolKind kind_;
};

// Every type. Acceptance decides assignment compatibility.
class TTypeSymbol : public TSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TTypeSymbol> Kinds{TSymbolKind::Base, TSymbolKind::Connector};
  using TSymbol::TSymbol;
  virtual TTypeSymbol* RootType() { return this; }
  virtual bool AcceptsType(TTypeSymbol* t);
  // Writes Size default values starting at `data`.
  virtual void WriteDefaults(TVariant* /*data*/) const {}
};

enum TBaseTypeId { btInteger = 1, btFloat = 2, btString = 3, btBoolean = 4, btDateTime = 5, btVariant = 6 };

// The six base types; one slot each.
class TBaseSymbol : public TTypeSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TBaseSymbol> Kinds{TSymbolKind::Base};
  TBaseSymbol(std::string name, TBaseTypeId id, TVariant defaultValue);
  bool AcceptsType(TTypeSymbol* t) override;
  void WriteDefaults(TVariant* data) const override { *data = DefaultValue; }
  TVariant DefaultValue;
  TBaseTypeId Id;
};

// Another name for a type.
class TAliasSymbol : public TTypeSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TAliasSymbol> Kinds{TSymbolKind::Alias};
  TAliasSymbol(std::string name, TTypeSymbol* typ) : TTypeSymbol(TSymbolKind::Alias, std::move(name), typ) {}
  TTypeSymbol* RootType() override;
  bool AcceptsType(TTypeSymbol* t) override { return RootType()->AcceptsType(t); }
  void WriteDefaults(TVariant* data) const override { Typ->WriteDefaults(data); }
};

// The type of nil.
class TNilSymbol : public TTypeSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TNilSymbol> Kinds{TSymbolKind::Nil};
  TNilSymbol() : TTypeSymbol(TSymbolKind::Nil, "", nullptr) { Size = 1; }
  std::string ShortText() const override { return "nil"; }
  bool AcceptsType(TTypeSymbol* t) override;
};

// Symbols that denote a value.
class TValueSymbol : public TSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TValueSymbol> Kinds{TSymbolKind::Const, TSymbolKind::ExternalVar};
  using TSymbol::TSymbol;
  std::string ShortText() const override;
};

// A named constant; Data holds Typ's Size values.
class TConstSymbol : public TValueSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TConstSymbol> Kinds{TSymbolKind::Const};
  TConstSymbol(std::string name, TTypeSymbol* typ, std::vector<TVariant> data);
  std::string ShortText() const override { return "const " + TValueSymbol::ShortText(); }
  std::string LongText() const override;
  std::vector<TVariant> Data;
};

// A variable; its address is given when it is added to a table with an address generator.
class TDataSymbol : public TValueSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TDataSymbol> Kinds{TSymbolKind::Data, TSymbolKind::VarParam};
  TDataSymbol(std::string name, TTypeSymbol* typ) : TValueSymbol(TSymbolKind::Data, std::move(name), typ) {}
  int Level = 0;
  int StackAddr = 0;
  // The slot may take a value by another way than an assignment, which converts to the declared
  // type: the variable is passed by reference or to a connector, or its declaration's value reads
  // it (before that assignment has stored anything). Set while the program compiles.
  bool Aliased = false;

protected:
  using TValueSymbol::TValueSymbol;
};

// A by-value parameter with an optional default value.
class TParamSymbol : public TDataSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TParamSymbol> Kinds{TSymbolKind::Param, TSymbolKind::VarParam};
  TParamSymbol(std::string name, TTypeSymbol* typ) : TDataSymbol(TSymbolKind::Param, std::move(name), typ) {}
  std::string LongText() const override;  // Name: Type, then " = " and the default value
  std::vector<TVariant> DefaultValue;  // empty when there is none

protected:
  using TDataSymbol::TDataSymbol;
};

// A by-reference parameter: var (writable) or const.
class TVarParamSymbol : public TParamSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TVarParamSymbol> Kinds{TSymbolKind::VarParam};
  TVarParamSymbol(std::string name, TTypeSymbol* typ, bool writable);
  std::string LongText() const override;  // "var " or "const " before the parameter's text
  bool IsWritable;
};

// Hands out stack addresses for the variables of one frame.
class TAddrGenerator {
public:
  enum TMode { Positive, Negative };
  TAddrGenerator(int level, TMode mode) : Level(level), Mode(mode) {}
  int NextAddr(int size);
  int DataSize() const { return Mode == Positive ? size_ : -size_; }
  int Level;
  TMode Mode;

private:
  int size_ = 0;
};

enum class TFuncKind : uint8_t { Function, Procedure, Constructor, Destructor };
// "Declaration should be FUNCTION!" and the like: a header of another kind than declared.
const char* DeclarationKindText(TFuncKind declared);

class TProgram;
// The class of what runs a routine: a script body, or a built-in function or method.
enum class TExecutableKind : uint8_t { Script, HostFunction, HostMethod };
// What runs a routine: a script body or a built-in.
class IExecutable {
public:
  static constexpr TKindRange<TExecutableKind, IExecutable> Kinds{TExecutableKind::Script, TExecutableKind::HostMethod};
  explicit IExecutable(TExecutableKind kind) : kind_(kind) {}
  virtual ~IExecutable() = default;
  TExecutableKind KindTag() const { return kind_; }  // set by the constructor

private:
  TExecutableKind kind_;
};

// A routine (also the type of routine values).
class TFuncSymbol : public TTypeSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TFuncSymbol> Kinds{TSymbolKind::Func, TSymbolKind::Method};
  TFuncSymbol(std::string name, TFuncKind kind, int level) : TFuncSymbol(TSymbolKind::Func, std::move(name), kind, level) {}
  ~TFuncSymbol() override;
  std::string ShortText() const override;
  std::string LongText() const override;
  bool AcceptsType(TTypeSymbol* t) override;
  void WriteDefaults(TVariant* data) const override { data->Clear(); }  // nil
  void AddParam(std::unique_ptr<TParamSymbol> param);
  // A declared routine without a body fails here ("... forward declared but not implemented!").
  void PrepareForRun() override;
  void SetResultType(TTypeSymbol* typ);
  int ParamCount() const { return static_cast<int>(Params.size()); }
  int ParamSize() const { return AddrGenerator.DataSize(); }  // parameters and Result, in slots

  TFuncKind Kind;
  int Level;
  bool IsForwarded = false;
  TAddrGenerator AddrGenerator;
  std::unique_ptr<TSymbolTable> ParamTable;  // parameters and Result, visible in the body
  std::vector<TParamSymbol*> Params;         // in order; owned by ParamTable
  TDataSymbol* Result = nullptr;             // the "Result" variable, or none
  std::shared_ptr<IExecutable> Executable;

protected:
  TFuncSymbol(TSymbolKind symbolKind, std::string name, TFuncKind kind, int level);
};

// An array of fixed bounds; its elements lie one after another, Size slots each.
class TStaticArraySymbol : public TTypeSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TStaticArraySymbol> Kinds{TSymbolKind::StaticArray};
  TStaticArraySymbol(std::string name, TTypeSymbol* elementType, int lowBound, int highBound);
  std::string ShortText() const override;
  bool AcceptsType(TTypeSymbol* t) override;
  void WriteDefaults(TVariant* data) const override;
  int LowBound, HighBound, ElementCount;
};

// array of T: one slot holding a reference to a TArrayBlock; Unassigned is the empty array.
class TDynamicArraySymbol : public TTypeSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TDynamicArraySymbol> Kinds{TSymbolKind::DynamicArray};
  TDynamicArraySymbol(std::string name, TTypeSymbol* elementType);
  std::string ShortText() const override;
  bool AcceptsType(TTypeSymbol* t) override;
  void WriteDefaults(TVariant* data) const override { data->Clear(); }
};

// The elements of a dynamic array, shared by every value that refers to them: Count elements,
// each taking the element type's Size slots.
struct TArrayBlock : TRefObject {
  TArrayBlock(int count, int elementSize) : Count(count), Data(static_cast<size_t>(count) * elementSize) {}
  int Count;
  TData Data;
  // The block a dynamic-array value refers to; none for the empty array (or any other value).
  static TArrayBlock* Of(const TVariant& v) {
    return v.IsObject() ? dynamic_cast<TArrayBlock*>(v.RawObject()) : nullptr;
  }
};

// One member of a record: its slots start at Offset within the record.
class TMemberSymbol : public TValueSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TMemberSymbol> Kinds{TSymbolKind::Member};
  TMemberSymbol(std::string name, TTypeSymbol* typ, int offset)
      : TValueSymbol(TSymbolKind::Member, std::move(name), typ), Offset(offset) {}
  int Offset;
};

// A record: members one after another, copied as a whole.
class TRecordSymbol : public TTypeSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TRecordSymbol> Kinds{TSymbolKind::Record};
  explicit TRecordSymbol(std::string name);
  ~TRecordSymbol() override;
  std::string ShortText() const override;
  bool AcceptsType(TTypeSymbol* t) override;
  void WriteDefaults(TVariant* data) const override;
  TMemberSymbol* AddMember(const std::string& name, TTypeSymbol* typ);
  TMemberSymbol* FindMember(const std::string& name) const;
  std::vector<std::unique_ptr<TMemberSymbol>> Members;
};

// An enumeration: named Integer values; its elements are constants of this type.
class TEnumerationSymbol : public TTypeSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TEnumerationSymbol> Kinds{TSymbolKind::Enumeration};
  TEnumerationSymbol(std::string name, TTypeSymbol* baseType)
      : TTypeSymbol(TSymbolKind::Enumeration, std::move(name), baseType) {
    Size = 1;
  }
  void WriteDefaults(TVariant* data) const override { *data = TVariant(0); }
};

// A unit visible to the program; its table is a parent of the program's table.
class TUnitSymbol : public TTypeSymbol {
public:
  static constexpr TKindRange<TSymbolKind, TUnitSymbol> Kinds{TSymbolKind::Unit};
  TUnitSymbol(std::string name, TSymbolTable* table) : TTypeSymbol(TSymbolKind::Unit, std::move(name), nullptr), Table(table) {}
  TSymbolTable* Table;  // not owned
};

// The value of a routine-typed variable: the routine it calls.
struct TRoutineValue : TRefObject {
  explicit TRoutineValue(TFuncSymbol* func) : Func(func) {}
  TFuncSymbol* Func;
};

// Symbols a table makes the first time their names are looked up: for a table of many that a
// program seldom names (the built-in routines), each made once and kept as long as the table.
// Making one must be safe while other threads look up names in the same table.
class TDeferredSymbols {
public:
  virtual ~TDeferredSymbols() = default;
  // The symbol called `name` (of TSymbolTable::NameHash `hash`), made now if need be; none when
  // there is none of that name.
  virtual TSymbol* Find(const std::string& name, size_t hash) = 0;
};

// A scope: symbols in insertion order, searched newest first, then the parents in order.
class TSymbolTable {
public:
  explicit TSymbolTable(TSymbolTable* parent = nullptr, TAddrGenerator* gen = nullptr);
  ~TSymbolTable();

  template <typename T>
  T* Add(std::unique_ptr<T> symbol) {
    T* raw = symbol.get();
    AddEntry(std::move(symbol));
    return raw;
  }
  void AddEntry(std::unique_ptr<TSymbol> symbol);
  // Keeps a symbol alive that is not looked up by name (anonymous types).
  template <typename T>
  T* AddToDestructionList(std::unique_ptr<T> symbol) {
    T* raw = symbol.get();
    destructionList_.push_back(std::move(symbol));
    return raw;
  }
  // Names a symbol that another table owns as one of this table's own: lookups find it, but
  // this table neither lists, prepares nor frees it.
  void AddShared(TSymbol* symbol) { byName_[symbol->Name] = symbol; }
  // Symbols made on the first lookup of their names, newer than every symbol added: lookups find
  // them first. This table owns them but neither lists nor prepares them.
  void SetDeferred(std::unique_ptr<TDeferredSymbols> deferred) { deferred_ = std::move(deferred); }
  // The hash of a name, the same for every letter case.
  static size_t NameHash(std::string_view name);
  TSymbol* LookupOwn(const std::string& name) const;
  TSymbol* Lookup(const std::string& name) const;  // own symbols, then the parents
  void AddParent(TSymbolTable* parent) { Parents.push_back(parent); }
  void InsertParent(int index, TSymbolTable* parent) { Parents.insert(Parents.begin() + index, parent); }
  void PrepareAll();
  int Count() const { return static_cast<int>(symbols_.size()); }
  TSymbol* Symbol(int index) const { return symbols_[index].get(); }
  std::unique_ptr<TSymbol> Remove(TSymbol* symbol);

  std::vector<TSymbolTable*> Parents;  // not owned
  TAddrGenerator* AddrGenerator;       // not owned; may be none

private:
  // Names compare without regard to ASCII letter case, as SameText does. A lookup through the
  // parents hashes the name once and hands the hash down.
  struct THashedName {
    const std::string& Name;
    size_t Hash;
  };
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(const std::string& name) const { return NameHash(name); }
    size_t operator()(const THashedName& name) const { return name.Hash; }
  };
  struct TNameEqual {
    using is_transparent = void;
    bool operator()(const std::string& a, const std::string& b) const;
    bool operator()(const THashedName& a, const std::string& b) const { return (*this)(a.Name, b); }
    bool operator()(const std::string& a, const THashedName& b) const { return (*this)(a, b.Name); }
  };
  TSymbol* Lookup(const THashedName& name) const;
  TSymbol* FindOwn(const THashedName& name) const;
  std::vector<std::unique_ptr<TSymbol>> symbols_;
  // The newest symbol of each name: a lookup costs the same in a table of 100,000 names.
  std::unordered_map<std::string, TSymbol*, TNameHash, TNameEqual> byName_;
  std::vector<std::unique_ptr<TSymbol>> destructionList_;
  std::unique_ptr<TDeferredSymbols> deferred_;
};

// Base type of a type symbol (through aliases), or none when it is no base type.
TBaseSymbol* BaseTypeOf(TTypeSymbol* t);
bool IsBaseCompatible(TBaseSymbol* accepting, TBaseSymbol* given);
// The value tests of the type rules: a base type compatible with `id` (Variant passes all).
bool IsValueOf(TTypeSymbol* t, TBaseTypeId id);

}  // namespace kv

// Value views: what a host handler holds to read and write one script value, walk into its members
// and elements, and call script routines and methods.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/symbols.h"

namespace kv {

class TProgram;
class TProgramInfo;
class TExternalObject;
class TInfo;
// A view; empty where a name denotes nothing that has one (a type other than a class).
using IInfo = std::shared_ptr<TInfo>;

// `value` as a variable of type `typ` holds it: converted to Integer or Float for a variable of
// that base type (the engine reads such global variables without a type test), else as it is.
TVariant ConvertedForVariable(TSymbol* typ, const TVariant& value);

// Where an external variable's value comes from and goes to.
class IDataMaster {
public:
  virtual ~IDataMaster() = default;
  virtual std::string TypeCaption() const = 0;  // the variable's text, for messages
  virtual int Size() const = 0;                 // slots of its value
  virtual void Read(TData& data) = 0;           // fills `data` with the current value
  virtual void Write(const TData& data) = 0;    // stores `data`
};

// One symbol (a type, or a routine) and one place in one data array: the program's stack, an
// object's fields, a constant's value or the view's own copy. The data is shared, never copied
// on creation: a view sees later changes of the place and writes into it.
//
// Each view class supports the operations that make sense for its kind; the others fail with
// "Operation \"IInfo.%s\" not possible on a symbol of type \"%s\"!".
//   values (base types, enumerations)  Value, Data and their writes
//   records                            + Member(name)
//   static and dynamic arrays          + Element({i, j}), Member("length" | "low" | "high")
//   objects                            + Member (fields, properties), Method, Obj, GetInherited,
//                                        GetConstructor
//   routines                           Parameter(name), Call(), Call({args}), ExternalObject
//   properties                         Value, Data and their writes, Parameter (index parameters)
class TInfo {
public:
  virtual ~TInfo() = default;

  // Calls with the arguments preset through Parameter; the result's view (empty for a procedure).
  virtual IInfo Call();
  // Calls with one value per parameter, in order; "Too many arguments!" or "More arguments
  // expected!" when the count does not fit (parameters with defaults may be left out).
  virtual IInfo Call(const std::vector<TVariant>& args);
  // The element at `indices` (one per dimension); fails with "Upper bound exceeded! Index %d" or
  // "Lower bound exceeded! Index %d", the number being the position of the index in the list.
  virtual IInfo Element(const std::vector<int>& indices);
  // A constructor of this class, ready to Call, that makes its object around `obj`.
  virtual IInfo GetConstructor(std::string_view name, TExternalObject* obj);
  virtual TData Data();  // a copy of the value's slots
  virtual TExternalObject* ExternalObject();
  virtual IInfo Member(std::string_view name);
  virtual IInfo Method(std::string_view name);
  virtual TVariant Obj();  // the script object (empty for nil)
  virtual IInfo Parameter(std::string_view name);
  TSymbol* Symbol() const { return TypeSymbol; }
  virtual TVariant Value();
  virtual IInfo GetInherited();
  virtual void SetData(const TData& data);
  virtual void SetExternalObject(TExternalObject* obj);
  virtual void SetValue(const TVariant& value);

  // The view that fits `sym` at data[offset]; `holder` keeps the array's owner alive (an object,
  // an array block), `master` serves external variables. Empty for a symbol without a view.
  static IInfo MakeChild(TProgramInfo& info, TSymbol* sym, TData* data, int offset,
                         std::shared_ptr<IDataMaster> master = nullptr, TVariant holder = TVariant());

  // A view over its own copy of a value (a constant, an external variable, a result).
  static IInfo MakeOwned(TProgramInfo& info, TSymbol* sym, TData data, std::shared_ptr<IDataMaster> master = nullptr);
  // A routine view; with a script object, a method runs on it.
  static IInfo MakeFunc(TProgramInfo& info, TFuncSymbol* func, TVariant scriptObject = TVariant());

  TInfo(TProgramInfo& info, TSymbol* sym, TData* data, int offset, std::shared_ptr<IDataMaster> master,
        TVariant holder);

  // A view of a global variable: a value written to one of type Integer or Float is converted to
  // that type first (ConvertedForVariable), as the script's own assignments convert.
  bool ConvertsWrites = false;

protected:
  [[noreturn]] void NotPossible(const char* operation) const;

  TProgramInfo& ProgramInfo;
  TProgram* Caller;
  TData* DataPtr;  // the shared array (stack, fields, constant or OwnData)
  int Offset;
  std::shared_ptr<IDataMaster> DataMaster;
  TSymbol* TypeSymbol;
  TVariant Holder;
  std::shared_ptr<TData> OwnData;  // the view's own array, when it has one
};

}  // namespace kv

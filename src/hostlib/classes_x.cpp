// Unit ClassesX: object lists, stacks and queues, string lists and hash tables for scripts. Each
// script object wraps one host object, made by its constructor and freed by Destroy or when the
// script lets go of the object.
#include "hostlib/hash_tables.h"
#include "hostlib/host_units.h"
#include "hostlib/object_list.h"
#include "hostlib/script_string_list.h"
#include "scriptlib/builtins.h"

namespace kv {

namespace {

// These three shorten the parameter lists below. They declare const parameters, so a method that
// writes back to its argument needs Var instead, as Find does.
TScrParam ConstInt(const char* name) { return Const(name, "Integer"); }
TScrParam ConstStr(const char* name) { return Const(name, "String"); }
TScrParam ConstObj(const char* name) { return Const(name, "TObject"); }

// Resolves the host object behind a script object. A null pointer and an object of another class
// both fail the cast and raise the same error, so handlers can take a plain reference.
template <class T>
T& HostOf(TExternalObject* obj) {
  auto* host = dynamic_cast<T*>(obj);
  if (!host) throw Exception("Invalid external object.");
  return *host;
}

// A method handler working on Self's host object of class T.
template <class T, class F>
TMethodEvalEvent On(F f) {
  // The handler is copied into the event, and the host object is looked up again on each call, so
  // nothing is remembered between calls.
  return [f](TProgramInfo& info, TExternalObject* obj) { f(info, HostOf<T>(obj)); };
}

// Object arguments are passed on as whole variants; the lists and tables store script values, not
// bare pointers.
TVariant Arg(TProgramInfo& info, const char* name) { return info.ReadVarValue(name); }

// Create attaches a new host object unless one is attached already (a host list handed over);
// Destroy and the script object's end free it.
template <class T, class... TArgs>
void AddLifetime(TScrClass& cls, bool withConstructor, TArgs... args) {
  // The constructor arguments are captured by value at declaration time and used again for each
  // object a script creates.
  if (withConstructor)
    cls.AddConstructor("Create", {}, nullptr, [args...](TProgramInfo&, TExternalObject*& obj) {
      if (!obj) obj = new T(args...);
    });
  // The host object is deleted through its TExternalObject base, here and in the callback below,
  // so that base needs a virtual destructor.
  TScrMethod& destroy = cls.AddMethod("Destroy", {}, "", [](TProgramInfo&, TExternalObject* obj) { delete obj; },
                                      maOverride);
  // AddMethod has no argument for this, so the kind is set afterwards through the returned
  // reference.
  destroy.Kind = TMethodKind::mkDestructor;
  cls.OnObjectDestroy = [](TExternalObject* obj) { delete obj; };
}

// Adds a property with one index parameter. Its type must agree with the index parameter of the
// named accessors; an empty write name leaves the property read-only. The property is returned so
// the caller can go on to mark it as default.
TScrProperty& AddIndexed(TScrClass& cls, const char* name, const char* indexName, const char* indexType,
                         const char* type, const char* read, const char* write) {
  TScrProperty& p = cls.AddProperty(name, type, read, write);
  p.Parameters = {Val(indexName, indexType)};
  return p;
}

void DeclareList(TScrUnit& unit) {
  using L = TObjectList;
  TScrClass& list = unit.AddClass("TList");
  AddLifetime<L>(list, true);
  list.AddMethod("Add", {ConstObj("Obj")}, "Integer",
                 On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.Add(Arg(info, "Obj"))); }));
  list.AddMethod("Clear", {}, "", On<L>([](TProgramInfo&, L& l) { l.Clear(); }));
  list.AddMethod("Count", {}, "Integer", On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.Count()); }));
  // Extract also returns the removed element, as Pop uses it; here that result is dropped.
  list.AddMethod("Delete", {ConstInt("Index")}, "", On<L>([](TProgramInfo& info, L& l) { l.Extract(lib::Int(info, "Index")); }));
  list.AddMethod("GetItems", {ConstInt("Index")}, "TObject",
                 On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.Get(lib::Int(info, "Index"))); }));
  list.AddMethod("IndexOf", {ConstObj("Obj")}, "Integer",
                 On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.IndexOf(Arg(info, "Obj"))); }));
  list.AddMethod("Insert", {ConstInt("Index"), ConstObj("Obj")}, "",
                 On<L>([](TProgramInfo& info, L& l) { l.Insert(lib::Int(info, "Index"), Arg(info, "Obj")); }));
  // Returns the position the object had before removal. In a list of A, B, C, removing B returns 1
  // and C moves to position 1. An object not in the list gives the negative result of IndexOf and
  // changes nothing.
  list.AddMethod("Remove", {ConstObj("Obj")}, "Integer", On<L>([](TProgramInfo& info, L& l) {
                   int i = l.IndexOf(Arg(info, "Obj"));
                   if (i >= 0) l.Extract(i);
                   info.WriteResult(i);
                 }));
  list.AddMethod("SetItems", {ConstInt("Index"), ConstObj("Value")}, "",
                 On<L>([](TProgramInfo& info, L& l) { l.Put(lib::Int(info, "Index"), Arg(info, "Value")); }));
  // As the default property it lets a script index the list directly, without writing Items.
  AddIndexed(list, "Items", "x", "Integer", "TObject", "GetItems", "SetItems").IsDefault = true;
}

// TStack takes from the end, TQueue from the front; on an empty one the index of that end fails.
void DeclareStackOrQueue(TScrUnit& unit, const char* name, bool fromEnd) {
  using L = TObjectList;
  TScrClass& cls = unit.AddClass(name);
  AddLifetime<L>(cls, true);
  // Worked out on each call, because the end of a stack moves with its count. With three elements
  // a stack uses index 2 and a queue index 0; on an empty list these become -1 and 0.
  auto end = [fromEnd](const L& l) { return fromEnd ? l.Count() - 1 : 0; };
  cls.AddMethod("Push", {ConstObj("Obj")}, "", On<L>([](TProgramInfo& info, L& l) { l.Add(Arg(info, "Obj")); }));
  // Pop extracts the element and returns it, whereas Peek below reads the same index and leaves
  // the list as it was.
  cls.AddMethod("Pop", {}, "TObject", On<L>([end](TProgramInfo& info, L& l) { info.WriteResult(l.Extract(end(l))); }));
  cls.AddMethod("Peek", {}, "TObject", On<L>([end](TProgramInfo& info, L& l) { info.WriteResult(l.Get(end(l))); }));
  cls.AddMethod("Count", {}, "Integer", On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.Count()); }));
}

// Both script classes work on the same host class, TScrStringList. TStrings carries the general
// operations and the constructor; TStringList derives from it and adds sorting, searching and the
// duplicates setting.
void DeclareStrings(TScrUnit& unit) {
  using L = TScrStringList;
  // AddStrings takes a TStringList, while TStringList itself needs TStrings as its parent. Neither
  // can come first without this forward declaration.
  unit.AddForward("TStringList");
  TScrClass& c = unit.AddClass("TStrings");
  AddLifetime<L>(c, true);
  c.AddMethod("Add", {ConstStr("Str")}, "Integer",
              On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.Add(lib::Str(info, "Str"))); }));
  c.AddMethod("AddObject", {ConstStr("S"), ConstObj("AObject")}, "Integer", On<L>([](TProgramInfo& info, L& l) {
                info.WriteResult(l.AddObject(lib::Str(info, "S"), Arg(info, "AObject")));
              }));
  c.AddMethod("AddStrings", {Const("Strings", "TStringList")}, "", On<L>([](TProgramInfo& info, L& l) {
                // When no list is passed, the call does nothing and raises no error.
                if (TScrStringList* source = ReadStringList(info, "Strings")) l.AddStrings(*source);
              }));
  c.AddMethod("Clear", {}, "", On<L>([](TProgramInfo&, L& l) { l.Clear(); }));
  c.AddMethod("Delete", {ConstInt("Index")}, "", On<L>([](TProgramInfo& info, L& l) { l.Delete(lib::Int(info, "Index")); }));
  c.AddMethod("Exchange", {ConstInt("Index1"), ConstInt("Index2")}, "",
              On<L>([](TProgramInfo& info, L& l) { l.Exchange(lib::Int(info, "Index1"), lib::Int(info, "Index2")); }));
  // Two script names for one operation: GetStrings is the accessor the Strings property names, and
  // Get is the same call under a shorter name.
  for (const char* name : {"Get", "GetStrings"})
    c.AddMethod(name, {ConstInt("Index")}, "String",
                On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.Get(lib::Int(info, "Index"))); }));
  c.AddMethod("GetCommaText", {}, "String", On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.CommaText()); }));
  c.AddMethod("GetCount", {}, "Integer", On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.Count()); }));
  c.AddMethod("GetNames", {ConstStr("s")}, "String",
              On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.Names(lib::Int(info, "s"))); }));
  c.AddMethod("GetObjects", {ConstInt("Index")}, "TObject",
              On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.GetObject(lib::Int(info, "Index"))); }));
  c.AddMethod("GetText", {}, "String", On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.Text()); }));
  c.AddMethod("GetValues", {ConstStr("Str")}, "String",
              On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.Values(lib::Str(info, "Str"))); }));
  c.AddMethod("InsertObject", {ConstInt("Index"), ConstStr("S"), ConstObj("AObject")}, "",
              On<L>([](TProgramInfo& info, L& l) { l.InsertObject(lib::Int(info, "Index"), lib::Str(info, "S"), Arg(info, "AObject")); }));
  c.AddMethod("IndexOf", {ConstStr("Str")}, "Integer",
              On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.IndexOf(lib::Str(info, "Str"))); }));
  c.AddMethod("IndexOfName", {ConstStr("Str")}, "Integer",
              On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.IndexOfName(lib::Str(info, "Str"))); }));
  c.AddMethod("IndexOfObject", {ConstObj("AObject")}, "Integer",
              On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.IndexOfObject(Arg(info, "AObject"))); }));
  c.AddMethod("Insert", {ConstInt("Index"), ConstStr("Str")}, "",
              On<L>([](TProgramInfo& info, L& l) { l.Insert(lib::Int(info, "Index"), lib::Str(info, "Str")); }));
  c.AddMethod("LoadFromFile", {ConstStr("FileName")}, "",
              On<L>([](TProgramInfo& info, L& l) { l.LoadFromFile(lib::Str(info, "FileName")); }));
  c.AddMethod("Move", {ConstInt("CurIndex"), ConstInt("NewIndex")}, "",
              On<L>([](TProgramInfo& info, L& l) { l.Move(lib::Int(info, "CurIndex"), lib::Int(info, "NewIndex")); }));
  c.AddMethod("SaveToFile", {ConstStr("FileName")}, "",
              On<L>([](TProgramInfo& info, L& l) { l.SaveToFile(lib::Str(info, "FileName")); }));
  c.AddMethod("SetCommaText", {ConstStr("Value")}, "",
              On<L>([](TProgramInfo& info, L& l) { l.SetCommaText(lib::Str(info, "Value")); }));
  c.AddMethod("SetObjects", {ConstInt("Index"), ConstObj("Value")}, "",
              On<L>([](TProgramInfo& info, L& l) { l.PutObject(lib::Int(info, "Index"), Arg(info, "Value")); }));
  c.AddMethod("SetStrings", {ConstInt("Index"), ConstStr("Value")}, "",
              On<L>([](TProgramInfo& info, L& l) { l.Put(lib::Int(info, "Index"), lib::Str(info, "Value")); }));
  c.AddMethod("SetText", {ConstStr("Value")}, "", On<L>([](TProgramInfo& info, L& l) { l.SetText(lib::Str(info, "Value")); }));
  c.AddMethod("SetValues", {ConstStr("Str"), ConstStr("Value")}, "",
              On<L>([](TProgramInfo& info, L& l) { l.SetValues(lib::Str(info, "Str"), lib::Str(info, "Value")); }));
  // The accessors are given as text and must match the method names registered above.
  c.AddProperty("Text", "String", "GetText", "SetText");
  c.AddProperty("Count", "Integer", "GetCount");
  c.AddProperty("CommaText", "String", "GetCommaText", "SetCommaText");
  // Default property, so a script can index the list itself to read or replace a line.
  AddIndexed(c, "Strings", "x", "Integer", "String", "GetStrings", "SetStrings").IsDefault = true;
  AddIndexed(c, "Objects", "x", "Integer", "TObject", "GetObjects", "SetObjects");
  // The empty write name makes Names read-only, while Values below can also be assigned.
  AddIndexed(c, "Names", "s", "String", "String", "GetNames", "");
  AddIndexed(c, "Values", "s", "String", "String", "GetValues", "SetValues");

  TScrClass& s = unit.AddClass("TStringList", "TStrings");
  // AddLifetime ran for the parent class only. Its constructor and destructor are inherited, but
  // the end-of-object callback is a field of each class and is copied here so that string lists
  // are freed as well.
  s.OnObjectDestroy = c.OnObjectDestroy;
  s.AddMethod("Sort", {}, "", On<L>([](TProgramInfo&, L& l) { l.Sort(); }));
  // Find reports through two channels: the result says whether the string was found, and the var
  // parameter receives the index.
  s.AddMethod("Find", {ConstStr("S"), Var("Index", "Integer")}, "Boolean", On<L>([](TProgramInfo& info, L& l) {
                int index = 0;
                info.WriteResult(l.Find(lib::Str(info, "S"), index));
                // Written whether or not the string was found. The local starts at 0, so the
                // script variable gets a defined value even when Find leaves it alone.
                info.WriteVarValue("Index", index);
              }));
  s.AddMethod("GetDuplicates", {}, "Integer", On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.Duplicates()); }));
  // The setting travels as an Integer; the dupIgnore, dupError and dupAccept constants of this
  // unit supply the values for it.
  s.AddMethod("SetDuplicates", {ConstInt("Value")}, "",
              On<L>([](TProgramInfo& info, L& l) { l.SetDuplicates(lib::Int(info, "Value")); }));
  s.AddMethod("GetSorted", {}, "Boolean", On<L>([](TProgramInfo& info, L& l) { info.WriteResult(l.Sorted()); }));
  s.AddMethod("SetSorted", {Const("Value", "Boolean")}, "",
              On<L>([](TProgramInfo& info, L& l) { l.SetSorted(Arg(info, "Value").AsBoolean()); }));
  s.AddProperty("Duplicates", "Integer", "GetDuplicates", "SetDuplicates");
  s.AddProperty("Sorted", "Boolean", "GetSorted", "SetSorted");
}

// Declares one concrete table class under THashtable. T and keyType must be chosen together: the
// script type named by keyType is what the key lambda reads for that T.
template <class T>
void DeclareKeyedTable(TScrUnit& unit, const char* name, const char* keyType) {
  TScrClass& cls = unit.AddClass(name, "THashtable");
  // Each new table is constructed with these two numbers; a script cannot choose others, as Create
  // takes no parameters.
  AddLifetime<T>(cls, true, 256, 75);
  auto key = [](TProgramInfo& info) {
    TVariant k = Arg(info, "Key");
    // The branch not taken is discarded at compile time, so the lambda returns a string for the
    // string table and an integer for the other. An ordinary if would give two conflicting return
    // types.
    if constexpr (std::is_same_v<T, TStringHashTable>)
      return k.AsString();
    else
      return k.AsInteger();
  };
  cls.AddMethod("Put", {Const("Key", keyType), ConstObj("Value")}, "",
                On<T>([key](TProgramInfo& info, T& t) { t.Put(key(info), Arg(info, "Value")); }));
  cls.AddMethod("Get", {Const("Key", keyType)}, "TObject",
                On<T>([key](TProgramInfo& info, T& t) { info.WriteResult(t.Get(key(info))); }));
  cls.AddMethod("HasKey", {Const("Key", keyType)}, "Boolean",
                On<T>([key](TProgramInfo& info, T& t) { info.WriteResult(t.HasKey(key(info))); }));
  // The value that was stored under the key is handed back, so a script can take it out in one
  // step.
  cls.AddMethod("RemoveKey", {Const("Key", keyType)}, "TObject",
                On<T>([key](TProgramInfo& info, T& t) { info.WriteResult(t.RemoveKey(key(info))); }));
}

// The base class has no constructor, so scripts create one of the two keyed tables. Its methods
// still work on both, because HostOf casts either host object to their common base THashTable.
void DeclareHashTables(TScrUnit& unit) {
  using H = THashTable;
  TScrClass& base = unit.AddClass("THashtable");
  base.AddMethod("Size", {}, "Integer", On<H>([](TProgramInfo& info, H& t) { info.WriteResult(t.Size()); }));
  base.AddMethod("Capacity", {}, "Integer", On<H>([](TProgramInfo& info, H& t) { info.WriteResult(t.Capacity()); }));
  base.AddMethod("Clear", {}, "", On<H>([](TProgramInfo&, H& t) { t.Clear(); }));
  // These come after the base has been added, since each names THashtable as its parent.
  DeclareKeyedTable<TIntegerHashTable>(unit, "TIntegerHashtable", "Integer");
  DeclareKeyedTable<TStringHashTable>(unit, "TStringHashtable", "String");
}

}  // namespace

void DeclareClassesX(TScrUnit& unit) {
  DeclareList(unit);
  // One function declares both classes; the flag alone decides whether Pop and Peek work at the
  // last element or at the first.
  DeclareStackOrQueue(unit, "TStack", true);
  DeclareStackOrQueue(unit, "TQueue", false);
  DeclareStrings(unit);
  DeclareHashTables(unit);
  // The constants take their values from the host's own enumerators, so what a script passes to
  // Duplicates is what the host list compares with.
  unit.AddConstant("dupIgnore", "Integer", dupIgnore);
  unit.AddConstant("dupError", "Integer", dupError);
  unit.AddConstant("dupAccept", "Integer", dupAccept);
}

}  // namespace kv

// Unit ClassesX: object lists, stacks and queues, string lists and hash tables for scripts.
#include "hostlib/host_units.h"
#include "hostlib/pending_routines.h"

namespace kv {

static TScrParam ConstInt(const char* name) { return Const(name, "Integer"); }
static TScrParam ConstStr(const char* name) { return Const(name, "String"); }
static TScrParam ConstObj(const char* name) { return Const(name, "TObject"); }

static TScrMethod& AddDestructor(TScrClass& cls, TMethodEvalEvent onEval) {
  TScrMethod& m = cls.AddMethod("Destroy", {}, "", std::move(onEval), maOverride);
  m.Kind = TMethodKind::mkDestructor;
  return m;
}

static TScrProperty& AddIndexed(TScrClass& cls, const char* name, const char* indexName, const char* indexType,
                                const char* type, const char* read, const char* write) {
  TScrProperty& p = cls.AddProperty(name, type, read, write);
  p.Parameters = {Val(indexName, indexType)};
  return p;
}

static void DeclareObjectLists(TScrUnit& unit) {
  TScrClass& list = unit.AddClass("TList");
  list.AddConstructor("Create", {}, nullptr);
  AddDestructor(list, nullptr);
  list.AddMethod("Add", {ConstObj("Obj")}, "Integer", nullptr);
  list.AddMethod("Clear", {}, "", nullptr);
  list.AddMethod("Count", {}, "Integer", nullptr);
  list.AddMethod("Delete", {ConstInt("Index")}, "", nullptr);
  list.AddMethod("GetItems", {ConstInt("Index")}, "TObject", nullptr);
  list.AddMethod("IndexOf", {ConstObj("Obj")}, "Integer", nullptr);
  list.AddMethod("Insert", {ConstInt("Index"), ConstObj("Obj")}, "", nullptr);
  list.AddMethod("Remove", {ConstObj("Obj")}, "Integer", nullptr);
  list.AddMethod("SetItems", {ConstInt("Index"), ConstObj("Value")}, "", nullptr);
  AddIndexed(list, "Items", "x", "Integer", "TObject", "GetItems", "SetItems").IsDefault = true;

  for (const char* name : {"TStack", "TQueue"}) {
    TScrClass& cls = unit.AddClass(name);
    cls.AddConstructor("Create", {}, nullptr);
    AddDestructor(cls, nullptr);
    cls.AddMethod("Push", {ConstObj("Obj")}, "", nullptr);
    cls.AddMethod("Pop", {}, "TObject", nullptr);
    cls.AddMethod("Peek", {}, "TObject", nullptr);
    cls.AddMethod("Count", {}, "Integer", nullptr);
  }
}

static void DeclareStringLists(TScrUnit& unit) {
  unit.AddForward("TStringList");
  TScrClass& strings = unit.AddClass("TStrings");
  strings.AddConstructor("Create", {}, nullptr);
  AddDestructor(strings, nullptr);
  strings.AddMethod("Add", {ConstStr("Str")}, "Integer", nullptr);
  strings.AddMethod("AddObject", {ConstStr("S"), ConstObj("AObject")}, "Integer", nullptr);
  strings.AddMethod("AddStrings", {Const("Strings", "TStringList")}, "", nullptr);
  strings.AddMethod("Clear", {}, "", nullptr);
  strings.AddMethod("Delete", {ConstInt("Index")}, "", nullptr);
  strings.AddMethod("Exchange", {ConstInt("Index1"), ConstInt("Index2")}, "", nullptr);
  strings.AddMethod("Get", {ConstInt("Index")}, "String", nullptr);
  strings.AddMethod("GetCommaText", {}, "String", nullptr);
  strings.AddMethod("GetCount", {}, "Integer", nullptr);
  strings.AddMethod("GetNames", {ConstStr("s")}, "String", nullptr);
  strings.AddMethod("GetObjects", {ConstInt("Index")}, "TObject", nullptr);
  strings.AddMethod("GetStrings", {ConstInt("Index")}, "String", nullptr);
  strings.AddMethod("GetText", {}, "String", nullptr);
  strings.AddMethod("GetValues", {ConstStr("Str")}, "String", nullptr);
  strings.AddMethod("InsertObject", {ConstInt("Index"), ConstStr("S"), ConstObj("AObject")}, "", nullptr);
  strings.AddMethod("IndexOf", {ConstStr("Str")}, "Integer", nullptr);
  strings.AddMethod("IndexOfName", {ConstStr("Str")}, "Integer", nullptr);
  strings.AddMethod("IndexOfObject", {ConstObj("AObject")}, "Integer", nullptr);
  strings.AddMethod("Insert", {ConstInt("Index"), ConstStr("Str")}, "", nullptr);
  strings.AddMethod("LoadFromFile", {ConstStr("FileName")}, "", nullptr);
  strings.AddMethod("Move", {ConstInt("CurIndex"), ConstInt("NewIndex")}, "", nullptr);
  strings.AddMethod("SaveToFile", {ConstStr("FileName")}, "", nullptr);
  strings.AddMethod("SetCommaText", {ConstStr("Value")}, "", nullptr);
  strings.AddMethod("SetObjects", {ConstInt("Index"), ConstObj("Value")}, "", nullptr);
  strings.AddMethod("SetStrings", {ConstInt("Index"), ConstStr("Value")}, "", nullptr);
  strings.AddMethod("SetText", {ConstStr("Value")}, "", nullptr);
  strings.AddMethod("SetValues", {ConstStr("Str"), ConstStr("Value")}, "", nullptr);
  strings.AddProperty("Text", "String", "GetText", "SetText");
  strings.AddProperty("Count", "Integer", "GetCount");
  strings.AddProperty("CommaText", "String", "GetCommaText", "SetCommaText");
  AddIndexed(strings, "Strings", "x", "Integer", "String", "GetStrings", "SetStrings").IsDefault = true;
  AddIndexed(strings, "Objects", "x", "Integer", "TObject", "GetObjects", "SetObjects");
  AddIndexed(strings, "Names", "s", "String", "String", "GetNames", "");
  AddIndexed(strings, "Values", "s", "String", "String", "GetValues", "SetValues");

  TScrClass& list = unit.AddClass("TStringList", "TStrings");
  list.AddMethod("Sort", {}, "", nullptr);
  list.AddMethod("Find", {ConstStr("S"), Var("Index", "Integer")}, "Boolean", nullptr);
  list.AddMethod("GetDuplicates", {}, "Integer", nullptr);
  list.AddMethod("SetDuplicates", {ConstInt("Value")}, "", nullptr);
  list.AddMethod("GetSorted", {}, "Boolean", nullptr);
  list.AddMethod("SetSorted", {Const("Value", "Boolean")}, "", nullptr);
  list.AddProperty("Duplicates", "Integer", "GetDuplicates", "SetDuplicates");
  list.AddProperty("Sorted", "Boolean", "GetSorted", "SetSorted");
}

static void DeclareHashTables(TScrUnit& unit) {
  TScrClass& base = unit.AddClass("THashtable");
  base.AddMethod("Size", {}, "Integer", nullptr);
  base.AddMethod("Capacity", {}, "Integer", nullptr);
  base.AddMethod("Clear", {}, "", nullptr);
  for (auto [name, keyType] : {std::pair{"TIntegerHashtable", "Integer"}, std::pair{"TStringHashtable", "String"}}) {
    TScrClass& cls = unit.AddClass(name, "THashtable");
    cls.AddConstructor("Create", {}, nullptr);
    AddDestructor(cls, nullptr);
    cls.AddMethod("Put", {Const("Key", keyType), Const("Value", "TObject")}, "", nullptr);
    cls.AddMethod("Get", {Const("Key", keyType)}, "TObject", nullptr);
    cls.AddMethod("HasKey", {Const("Key", keyType)}, "Boolean", nullptr);
    cls.AddMethod("RemoveKey", {Const("Key", keyType)}, "TObject", nullptr);
  }
}

void DeclareClassesX(TScrUnit& unit) {
  DeclareObjectLists(unit);
  DeclareStringLists(unit);
  DeclareHashTables(unit);
  unit.AddConstant("dupIgnore", "Integer", 0);
  unit.AddConstant("dupError", "Integer", 1);
  unit.AddConstant("dupAccept", "Integer", 2);
  constexpr const char* kPending[] = {"TList.*",      "TStack.*",            "TQueue.*",          "TStrings.*",
                                      "TStringList.*", "THashtable.*",       "TIntegerHashtable.*", "TStringHashtable.*"};
  BindPendingRoutines(unit, kPending);
}

}  // namespace kv

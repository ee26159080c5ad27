// Unit ADO: database connections, datasets and their fields (SQLite underneath). Script
// connections and datasets wrap holders that watch their component: Free frees the component,
// and a holder whose component is gone answers "Invalid external object.".
#include "hostlib/host_units.h"
#include "platform/ado.h"
#include "platform/scope_exit.h"
#include "script/program.h"
#include "scriptlib/builtins.h"

namespace kv {

namespace {

// Owns the connections and datasets the scripts' constructors make.
TComponent& ADOModule() {
  // A function-local static is built on the first call and destroyed at program exit, so a
  // component made with this owner and never freed by a script lives until then.
  static TComponent module;
  return module;
}

// A pointer to one component that turns nullptr when the component is freed.
template <class C>
class TFreedWatch : public TComponent {
public:
  // Null before the first Reset and again once the component is freed, so a caller has to test the
  // result before using it.
  C* Get() const { return component_; }
  void Reset(C* component) {
    // The old registration is dropped before the pointer is overwritten; afterwards nothing would
    // remember which component to unregister from. Passing nullptr just stops watching.
    if (component_) RemoveFreeNotification(component_);
    component_ = component;
    if (component_) FreeNotification(component_);
  }

protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    // Notifications can concern other components too, so the pointer is compared before it is
    // cleared. No unregistering is done here, because the component is already on its way out.
    if (operation == opRemove && component == component_) component_ = nullptr;
  }

private:
  // Watched, not owned: nothing in this class frees the component when the watch ends.
  C* component_ = nullptr;
};

// A script object's reference to one ADO component; it clears itself when the component goes.
template <class C>
class TADOHolder : public TExternalObject {
public:
  // Every script call on a connection or dataset reaches its component through here, so a use
  // after Free ends in a script error and not in a dangling pointer. The reference is good only
  // until the component is freed.
  C& Component() const {
    if (!component_.Get()) throw Exception("Invalid external object.");
    return *component_.Get();
  }
  void Reset(C* component) { component_.Reset(component); }

private:
  // Held by value, so the watch lasts exactly as long as the script object's holder.
  TFreedWatch<C> component_;
};

// Connection holder. It is a class of its own, beside the dataset holder, so that a dynamic_cast
// can tell which kind of script object was passed in.
class TScrADODataBaseObj : public TADOHolder<TADOConnection> {
public:
  static const THostClass& StaticHostClass() {
    static const THostClass cls{"TADOConnection", &TExternalObject::StaticHostClass()};
    return cls;
  }
  const THostClass& HostClass() const override { return StaticHostClass(); }
  int RowsAffected = 0;
};

class TScrAdoDatasetObj : public TADOHolder<TADODataSet> {
public:
  // The name follows the spelling of the script class declared below, TADODataset, and not that of
  // the C++ component, TADODataSet.
  static const THostClass& StaticHostClass() {
    static const THostClass cls{"TADODataset", &TExternalObject::StaticHostClass()};
    return cls;
  }
  const THostClass& HostClass() const override { return StaticHostClass(); }
};

// A script TDBField: the field while its dataset keeps it.
class TScrDBField : public TExternalObject {
public:
  static const THostClass& StaticHostClass() {
    static const THostClass cls{"TDBField", &TExternalObject::StaticHostClass()};
    return cls;
  }
  const THostClass& HostClass() const override { return StaticHostClass(); }
  // Keeps only a weak reference, so a script variable that outlives the dataset's fields does not
  // keep a field alive.
  explicit TScrDBField(std::weak_ptr<TADOField> field) : field_(std::move(field)) {}
  // The lock here is temporary, so the returned reference relies on the dataset's own shared
  // pointer. Use it within the current call and do not store it.
  TADOField& Field() const {
    auto field = field_.lock();
    if (!field) throw Exception("Invalid external object.");
    return *field;  // the dataset still holds it
  }

private:
  std::weak_ptr<TADOField> field_;
};

using Conn = TScrADODataBaseObj;
using DS = TScrAdoDatasetObj;

// While one handler runs, the statements of a connection look at the run's stop request and time
// limit. The handler may free the connection: the guard then lets it be.
class TPollDuringCall {
public:
  // With no connection (a dataset not yet attached to one) or no calling program there is nothing
  // to poll, and the guard stays inert: its watch is empty and the destructor does nothing.
  TPollDuringCall(TADOConnection* connection, TProgram* program) {
    if (!connection || !program) return;
    connection_.Reset(connection);
    // The callback captures a bare program pointer, so it must not stay on the connection after
    // the call; the destructor removes it.
    connection->OnPoll = [program] { program->PollStop(); };
  }
  ~TPollDuringCall() {
    if (TADOConnection* connection = connection_.Get()) connection->OnPoll = nullptr;
  }
  // A copy would clear OnPoll when it went out of scope, while the call guarded by the original
  // was still running.
  TPollDuringCall(const TPollDuringCall&) = delete;
  TPollDuringCall& operator=(const TPollDuringCall&) = delete;

private:
  TFreedWatch<TADOConnection> connection_;
};

// These two overloads let OnHeld ask for the connection in the same way for both component kinds.
// For a dataset the answer is the connection it has at the start of the call.
TADOConnection* ConnectionOf(TADOConnection& connection) { return &connection; }
TADOConnection* ConnectionOf(TADODataSet& dataSet) { return dataSet.Connection(); }

// Turns a handler that takes a component or a field into a script method event. It checks the
// holder's class, resolves the live object and, for connections and datasets, keeps the poll
// callback installed while the handler runs.
template <class Holder, class H>
TMethodEvalEvent OnHeld(H handler) {
  return [handler](TProgramInfo& info, TExternalObject* obj) {
    // The cast yields null both for a missing object and for one of another class, so a single
    // test covers the two cases.
    auto* holder = dynamic_cast<Holder*>(obj);
    if (!holder) throw Exception("Invalid external object.");
    // The choice has to be made at compile time: a field holder offers Field() and no Component(),
    // so only the matching branch may be instantiated. Field handlers run without a poll guard.
    if constexpr (std::is_same_v<Holder, TScrDBField>) {
      handler(info, holder->Field());
    } else {
      auto& component = holder->Component();
      // Being a local, the guard is undone when the handler returns and also when it throws.
      TPollDuringCall poll(ConnectionOf(component), info.CallerProgram);
      handler(info, component);
    }
  };
}

// Converts by the kind of the stored value first and by the field's declared type second, since
// booleans and date-times are stored as plain integers and floats.
TVariant ToVariant(const TADOField& field) {
  const TADOValue& v = field.Value();
  switch (v.Kind) {
    case TADOValue::Null: return TVariant::Null();
    case TADOValue::Integer:
      if (field.DataType() == ftBoolean) return TVariant(v.Int != 0);
      // Script integers have 32 bits. A stored 2147483647 stays an Integer, while 3000000000 is
      // out of range and comes back as the Float 3000000000.0; beyond 2^53 a double can no longer
      // hold every whole number exactly.
      if (v.Int >= INT32_MIN && v.Int <= INT32_MAX) return TVariant(int32_t(v.Int));
      return TVariant(double(v.Int));
    case TADOValue::Float: return field.DataType() == ftDateTime ? TVariant::DateTime(v.Real) : TVariant(v.Real);
    default: return TVariant(v.Bytes);
  }
}

// The reverse of ToVariant, but without the field's type: a Boolean goes in as an integer and a
// DateTime as a float. Reading them back as such depends on the DataType of the field. Empty and
// Null both give a default TADOValue.
TADOValue FromVariant(const TVariant& v) {
  switch (v.Type()) {
    case TVarType::Empty: case TVarType::Null: return {};
    case TVarType::Integer: case TVarType::Boolean: return TADOValue::OfInt(v.AsInteger());
    case TVarType::Float: case TVarType::DateTime: return TADOValue::OfFloat(v.AsFloat());
    default: return TADOValue::OfText(v.AsString());
  }
}

TVariant WrapField(TProgramInfo& info, const std::shared_ptr<TADOField>& field) {
  return info.WrapExternalObject(new TScrDBField(field), true);
}

// A new script TADODataset whose holder takes `dataSet`.
TVariant WrapDataSet(TProgramInfo& info, TADODataSet* dataSet) {
  // The holder only watches the dataset. When the script drops its object the holder goes, and the
  // dataset stays with its owner component until it is freed.
  auto* holder = new DS;
  holder->Reset(dataSet);
  return info.WrapExternalObject(holder, true);
}

// The field an Index variant addresses: an ordinal is a position, anything else a name.
TADOField& Addressed(TProgramInfo& info, TADODataSet& ds) {
  // A Boolean counts as an ordinal here. The integer 0 picks the first position, but the string
  // "0" is looked up as a field name, and so is a Float after conversion to text.
  TVariant index = info.ReadVarValue("Index");
  if (index.IsInt() || index.Type() == TVarType::Boolean) return *ds.Fields(index.AsInteger());
  return *ds.FieldByName(index.AsString());
}

void DeclareConnection(TScrUnit& unit) {
  TScrClass& c = unit.AddClass("TADOConnection");
  // Deletes the holder alone; the connection belongs to ADOModule and ends with the script's Free
  // or with that module.
  c.OnObjectDestroy = [](TExternalObject* obj) { delete obj; };
  // Builds the holder and the connection and opens it when a connection string is given. The
  // script object is assigned last, so a failed Open leaves it untouched.
  c.AddConstructor("Create", {Str("ConnectionString")}, nullptr, [](TProgramInfo& info, TExternalObject*& obj) {
    auto holder = std::make_unique<Conn>();
    auto* connection = new TADOConnection(&ADOModule());
    holder->Reset(connection);
    connection->SetConnectionString(lib::Str(info, "ConnectionString"));
    // If Open throws, this guard runs before the holder is destroyed, because locals are destroyed
    // in reverse order. The holder's watch is therefore still there to be told that the connection
    // is gone.
    TScopeExit drop([connection] { connection->Free(); });  // the script never gets hold of it
    // An empty string gives a closed connection; the script can set ConnectionString later and
    // call Open itself.
    if (!connection->ConnectionString().empty()) connection->Open();
    drop.Dismiss();
    obj = holder.release();
  });
  c.AddMethod("Open", {}, "", OnHeld<Conn>([](TProgramInfo&, TADOConnection& a) { a.Open(); }));
  c.AddMethod("Close", {}, "", OnHeld<Conn>([](TProgramInfo&, TADOConnection& a) { a.Close(); }));
  c.AddMethod("Execute", {Str("sSQL")}, "TADODataset", OnHeld<Conn>([](TProgramInfo& info, TADOConnection& a) {
                // The statement runs before the dataset is created, so an SQL error leaves no
                // dataset behind.
                auto rows = a.Execute(lib::Str(info, "sSQL"));
                // The connection owns the result, so freeing the connection frees the dataset too,
                // and the script's dataset object then answers with the error for a missing
                // component.
                auto* ds = new TADODataSet(&a);
                ds->SetConnection(&a);
                // The rows are handed over ready made. No command text is set on this dataset,
                // unlike the one GetDataset returns.
                ds->SetRecordset(std::move(rows));
                info.WriteResult(WrapDataSet(info, ds));
              }));
  c.AddMethod("RollbackTrans", {}, "", OnHeld<Conn>([](TProgramInfo&, TADOConnection& a) { a.RollbackTrans(); }));
  c.AddMethod("BeginTrans", {}, "", OnHeld<Conn>([](TProgramInfo&, TADOConnection& a) { a.BeginTrans(); }));
  c.AddMethod("CommitTrans", {}, "", OnHeld<Conn>([](TProgramInfo&, TADOConnection& a) { a.CommitTrans(); }));
  // The component is destroyed while the OnHeld wrapper is still active. That works because both
  // the holder and the poll guard watch it; nothing may touch the connection after the Free call.
  c.AddMethod("Free", {}, "", OnHeld<Conn>([](TProgramInfo&, TADOConnection& a) {
                a.Close();
                a.Free();
              }));
  // Written without OnHeld because it needs the holder itself, where RowsAffected is kept, and not
  // just the connection. It therefore repeats the class check and the poll guard by hand.
  c.AddMethod("ExecuteSQL", {Str("sSQL")}, "", [](TProgramInfo& info, TExternalObject* obj) {
    auto* holder = dynamic_cast<Conn*>(obj);
    if (!holder) throw Exception("Invalid external object.");
    TPollDuringCall poll(&holder->Component(), info.CallerProgram);
    // RowsAffected keeps its earlier value when the statement throws, since the assignment comes
    // after the call.
    holder->RowsAffected = holder->Component().ExecuteNoRecords(lib::Str(info, "sSQL"));
  });
  // Opens a dataset from its command text, where Execute passes over a finished recordset. The
  // poll guard set on this connection covers the Open below as well, as the dataset runs on the
  // same connection.
  c.AddMethod("GetDataset", {Str("sSQL")}, "TADODataset", OnHeld<Conn>([](TProgramInfo& info, TADOConnection& a) {
                auto* ds = new TADODataSet(&a);
                TVariant result = WrapDataSet(info, ds);
                ds->SetConnection(&a);
                ds->SetCommandText(lib::Str(info, "sSQL"));
                // The connection and the text must be set before this. If opening fails, the
                // exception leaves before any result is written.
                ds->Open();
                info.WriteResult(result);
              }));
  c.AddMethod("Version", {}, "String", OnHeld<Conn>([](TProgramInfo& info, TADOConnection& a) { info.WriteResult(a.Version()); }));
  c.AddMethod("State", {}, "Integer", OnHeld<Conn>([](TProgramInfo& info, TADOConnection& a) {
                // Turns a state that is a single bit into the number of that bit. The comparison
                // is for equality, so a state with no bit set, or with several, matches nothing
                // and yields 0.
                int result = 0;
                for (int s = stClosed; s <= stFetching; ++s)
                  if (a.State() == 1u << s) result = s;
                info.WriteResult(result);
              }));
  c.AddMethod("GetConnectionString", {}, "String",
              OnHeld<Conn>([](TProgramInfo& info, TADOConnection& a) { info.WriteResult(a.ConnectionString()); }));
  c.AddMethod("SetConnectionString", {Str("Value")}, "",
              OnHeld<Conn>([](TProgramInfo& info, TADOConnection& a) { a.SetConnectionString(lib::Str(info, "Value")); }));
  c.AddMethod("DatasetCount", {}, "Integer",
              OnHeld<Conn>([](TProgramInfo& info, TADOConnection& a) { info.WriteResult(a.DataSetCount()); }));
  c.AddMethod("SetCommandTimeout", {Int("Value")}, "", OnHeld<Conn>([](TProgramInfo& info, TADOConnection& a) {
                a.SetCommandTimeout(lib::Int(info, "Value"));
              }));
  c.AddMethod("GetCommandTimeout", {}, "Integer",
              OnHeld<Conn>([](TProgramInfo& info, TADOConnection& a) { info.WriteResult(a.CommandTimeout()); }));
  // Properties name their accessors as text, so renaming a method above means changing the string
  // here too.
  c.AddProperty("ConnectionString", "String", "GetConnectionString", "SetConnectionString");
  c.AddProperty("CommandTimeout", "Integer", "GetCommandTimeout", "SetCommandTimeout");
}

// Adds one getter and setter pair for a field addressed by position or name. With suffix "Integer"
// the methods are GetFieldAsInteger and SetFieldAsInteger. The conversions are plain function
// pointers, so the lambdas passed in cannot capture anything.
void AddFieldAccess(TScrClass& c, const char* suffix, const char* type, TVariant (*get)(const TADOField&),
                    void (*set)(TADOField&, const TVariant&)) {
  std::string getter = std::string("GetFieldAs") + suffix, setter = std::string("SetFieldAs") + suffix;
  c.AddMethod(getter, {Val("Index", "Variant")}, type, OnHeld<DS>([get](TProgramInfo& info, TADODataSet& d) {
                info.WriteResult(get(Addressed(info, d)));
              }));
  c.AddMethod(setter, {Val("Index", "Variant"), Val("Value", type)}, "",
              OnHeld<DS>([set](TProgramInfo& info, TADODataSet& d) {
                TVariant value = info.ReadVarValue("Value");
                set(Addressed(info, d), value);
              }));
}

void DeclareDataSet(TScrUnit& unit) {
  TScrClass& c = unit.AddClass("TADODataset");
  c.OnObjectDestroy = [](TExternalObject* obj) { delete obj; };
  // The new dataset has no connection and no SQL yet; a script sets both before it calls Open. Its
  // owner is ADOModule, not a connection, so freeing a connection does not free it through
  // ownership.
  c.AddConstructor("Create", {}, nullptr, [](TProgramInfo&, TExternalObject*& obj) {
    auto* holder = new DS;
    obj = holder;
    holder->Reset(new TADODataSet(&ADOModule()));
  });
  c.AddMethod("Open", {}, "", OnHeld<DS>([](TProgramInfo&, TADODataSet& d) { d.Open(); }));
  c.AddMethod("First", {}, "Boolean", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) {
                d.First();
                info.WriteResult(d.Eof());
              }));
  c.AddMethod("Next", {}, "Boolean", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) {
                // The result is True while the step landed on a row and False once it ran past the
                // last one.
                d.Next();
                info.WriteResult(!d.Eof());
              }));
  c.AddMethod("FieldByName", {Str("FieldName")}, "TDBField", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) {
                info.WriteResult(WrapField(info, d.FieldByName(lib::Str(info, "FieldName"))));
              }));
  c.AddMethod("Eof", {}, "Boolean", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) { info.WriteResult(d.Eof()); }));
  c.AddMethod("Last", {}, "Boolean", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) {
                d.Last();
                info.WriteResult(!d.Eof());
              }));
  // As with a connection, the holder's watch is cleared by the destruction, so a second Free from
  // the script raises the missing-object error.
  c.AddMethod("Free", {}, "", OnHeld<DS>([](TProgramInfo&, TADODataSet& d) {
                d.Close();
                d.Free();
              }));
  using Operation = void (TADODataSet::*)();
  // These operations take no argument and return nothing, so one loop binds them through member
  // pointers. The first entry spells out its type because the element type of the list cannot be
  // deduced from bare braces.
  for (auto [name, op] : {std::pair<const char*, Operation>{"Close", &TADODataSet::Close}, {"Edit", &TADODataSet::Edit},
                          {"Insert", &TADODataSet::Insert}, {"Post", &TADODataSet::Post},
                          {"Cancel", &TADODataSet::Cancel}, {"Delete", &TADODataSet::Delete}})
    c.AddMethod(name, {}, "", OnHeld<DS>([op = op](TProgramInfo&, TADODataSet& d) { (d.*op)(); }));
  c.AddMethod("SetSQL", {Str("sSQL")}, "", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) { d.SetCommandText(lib::Str(info, "sSQL")); }));
  c.AddMethod("GetSQL", {}, "String", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) { info.WriteResult(d.CommandText()); }));
  // The poll guard of this call was placed on the previous connection, if there was one; the new
  // connection is polled from the next call on.
  c.AddMethod("SetConnection", {Val("Value", "TObject")}, "", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) {
                auto* holder = dynamic_cast<Conn*>(info.ReadVarExternalObject("Value"));
                // Reached when the value holds no external object as well as when it holds one of
                // another class. A connection object whose component was freed passes this test
                // and fails in Component() below.
                if (!holder) throw Exception("Value is not a TADOConnection");
                d.SetConnection(&holder->Component());
              }));
  c.AddMethod("RecordCount", {}, "Integer",
              OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) { info.WriteResult(d.RecordCount()); }));
  c.AddMethod("SetField", {Int("Index"), Val("Value", "TDBField")}, "", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) {
                auto* source = dynamic_cast<TScrDBField*>(info.ReadVarExternalObject("Value"));
                if (!source) throw Exception("Value is not a TDBField");
                // Copies the stored value as it is, without a detour through text or a variant, so
                // a 64-bit integer arrives unchanged in type. The source field may belong to
                // another dataset.
                d.Fields(lib::Int(info, "Index"))->SetValue(source->Field().Value());
              }));
  c.AddMethod("GetField", {Int("Index")}, "TDBField", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) {
                info.WriteResult(WrapField(info, d.Fields(lib::Int(info, "Index"))));
              }));
  c.AddMethod("FieldCount", {}, "Integer", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) { info.WriteResult(d.FieldCount()); }));
  // Builds one option per row from the first column, beginning at the current row and not at the
  // first. With rows "a" and "b" and Selected "b", only the second option is marked. Every row
  // equal to Selected is marked, so duplicates are too.
  c.AddMethod("GetHTMLCombo", {Str("Selected")}, "String", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) {
                std::string selected = lib::Str(info, "Selected"), html;
                while (!d.Eof()) {
                  std::string text = d.Fields(0)->AsString();
                  html += (text == selected ? "<OPTION SELECTED>" : "<OPTION>") + text + "</OPTION>";
                  // The loop leaves the dataset at its end, so a second call returns an empty
                  // string until the script moves back.
                  d.Next();
                }
                info.WriteResult(html);
              }));
  AddFieldAccess(
      c, "String", "String", [](const TADOField& f) { return TVariant(f.AsString()); },
      [](TADOField& f, const TVariant& v) { f.SetAsString(v.AsString()); });
  // The value is read with AsFloat because a date-time travels as a floating-point number; the
  // getter wraps it again so that the script sees a DateTime and not a Float.
  AddFieldAccess(
      c, "DateTime", "DateTime", [](const TADOField& f) { return TVariant::DateTime(f.AsDateTime()); },
      [](TADOField& f, const TVariant& v) { f.SetAsDateTime(v.AsFloat()); });
  AddFieldAccess(
      c, "Integer", "Integer", [](const TADOField& f) { return TVariant(f.AsInteger()); },
      [](TADOField& f, const TVariant& v) { f.SetAsInteger(v.AsInteger()); });
  AddFieldAccess(
      c, "Float", "Float", [](const TADOField& f) { return TVariant(f.AsFloat()); },
      [](TADOField& f, const TVariant& v) { f.SetAsFloat(v.AsFloat()); });
  // This pair lets the stored value decide the script type, and it is the one whose getter can
  // return Null.
  AddFieldAccess(
      c, "Variant", "Variant", [](const TADOField& f) { return ToVariant(f); },
      [](TADOField& f, const TVariant& v) { f.SetValue(FromVariant(v)); });
  c.AddMethod("GetFieldIsNull", {Val("Index", "Variant")}, "Boolean", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) {
                info.WriteResult(Addressed(info, d).IsNull());
              }));
  c.AddMethod("SetCommandTimeout", {Int("Value")}, "", OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) {
                d.SetCommandTimeout(lib::Int(info, "Value"));
              }));
  c.AddMethod("GetCommandTimeout", {}, "Integer",
              OnHeld<DS>([](TProgramInfo& info, TADODataSet& d) { info.WriteResult(d.CommandTimeout()); }));

  c.AddProperty("sql", "String", "GetSQL", "SetSQL");
  // The empty getter name makes this property write-only.
  c.AddProperty("Connection", "TObject", "", "SetConnection");
  // The Index parameter has to agree with the first parameter of GetField and SetField, which
  // receive it.
  c.AddProperty("Fields", "TDBField", "GetField", "SetField").Parameters = {Int("Index")};
  // Relies on the names AddFieldAccess composed. A new type needs an AddFieldAccess call above and
  // an entry in this list.
  for (const char* type : {"String", "DateTime", "Integer", "Float", "Variant"})
    c.AddProperty(std::string("FieldAs") + type, type, std::string("GetFieldAs") + type, std::string("SetFieldAs") + type)
        .Parameters = {Val("Index", "Variant")};
  c.AddProperty("FieldIsNull", "Boolean", "GetFieldIsNull").Parameters = {Val("Index", "Variant")};
  c.AddProperty("CommandTimeout", "Integer", "GetCommandTimeout", "SetCommandTimeout");
}

// No constructor is declared, so a script obtains a field object only from a dataset, through
// FieldByName, GetField or the Fields property.
void DeclareField(TScrUnit& unit) {
  TScrClass& c = unit.AddClass("TDBField");
  // Deletes the script's wrapper; the field itself stays with the dataset.
  c.OnObjectDestroy = [](TExternalObject* obj) { delete obj; };
  using F = TScrDBField;
  c.AddMethod("SetValue", {Val("Value", "Variant")}, "",
              OnHeld<F>([](TProgramInfo& info, TADOField& f) { f.SetValue(FromVariant(info.ReadVarValue("Value"))); }));
  c.AddMethod("GetValue", {}, "Variant", OnHeld<F>([](TProgramInfo& info, TADOField& f) { info.WriteResult(ToVariant(f)); }));
  c.AddMethod("SetValueStr", {Str("Value")}, "", OnHeld<F>([](TProgramInfo& info, TADOField& f) { f.SetAsString(lib::Str(info, "Value")); }));
  c.AddMethod("GetValueStr", {}, "String", OnHeld<F>([](TProgramInfo& info, TADOField& f) { info.WriteResult(f.AsString()); }));
  c.AddMethod("SetInteger", {Int("Value")}, "",
              OnHeld<F>([](TProgramInfo& info, TADOField& f) { f.SetAsInteger(lib::Int(info, "Value")); }));
  c.AddMethod("GetInteger", {}, "Integer", OnHeld<F>([](TProgramInfo& info, TADOField& f) { info.WriteResult(f.AsInteger()); }));
  c.AddMethod("SetFloat", {Val("Value", "Float")}, "",
              OnHeld<F>([](TProgramInfo& info, TADOField& f) { f.SetAsFloat(info.ReadVarValue("Value").AsFloat()); }));
  c.AddMethod("GetFloat", {}, "Float", OnHeld<F>([](TProgramInfo& info, TADOField& f) { info.WriteResult(f.AsFloat()); }));
  c.AddMethod("SetDateTime", {Val("Value", "DateTime")}, "",
              OnHeld<F>([](TProgramInfo& info, TADOField& f) { f.SetAsDateTime(info.ReadVarValue("Value").AsFloat()); }));
  // Wrapped as a DateTime variant; a bare double would reach the script as a Float.
  c.AddMethod("GetDateTime", {}, "DateTime",
              OnHeld<F>([](TProgramInfo& info, TADOField& f) { info.WriteResult(TVariant::DateTime(f.AsDateTime())); }));
  c.AddMethod("IsNull", {}, "Boolean", OnHeld<F>([](TProgramInfo& info, TADOField& f) { info.WriteResult(f.IsNull()); }));
  // Passes the enumerator's numeric value, since the script side declares the result as Integer.
  c.AddMethod("DataType", {}, "Integer", OnHeld<F>([](TProgramInfo& info, TADOField& f) { info.WriteResult(int(f.DataType())); }));
  c.AddMethod("DataSize", {}, "Integer", OnHeld<F>([](TProgramInfo& info, TADOField& f) { info.WriteResult(f.DataSize()); }));
  c.AddMethod("FieldName", {}, "String", OnHeld<F>([](TProgramInfo& info, TADOField& f) { info.WriteResult(f.FieldName()); }));
  c.AddProperty("Value", "Variant", "GetValue", "SetValue");
  c.AddProperty("AsString", "String", "GetValueStr", "SetValueStr");
  c.AddProperty("AsInteger", "Integer", "GetInteger", "SetInteger");
  c.AddProperty("AsFloat", "Float", "GetFloat", "SetFloat");
  c.AddProperty("AsDateTime", "DateTime", "GetDateTime", "SetDateTime");
}

}  // namespace

// The classes refer to each other by name: connection methods return TADODataset, and dataset
// methods return TDBField. They therefore have to be declared in the same unit.
void DeclareADO(TScrUnit& unit) {
  DeclareConnection(unit);
  DeclareDataSet(unit);
  DeclareField(unit);
}

}  // namespace kv

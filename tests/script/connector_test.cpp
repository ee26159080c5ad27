// Connector values in scripts: calls, indexed members, reads and writes go to the host's connector,
// which decides at compile time what exists; its failures stop the run at the member's position.
#include <gtest/gtest.h>

#include <map>

#include "platform/text_utils.h"
#include "script/compiler.h"
#include "script/connector.h"
#include "script/debugger.h"
#include "script/program_info.h"
#include "script/script_engine.h"

namespace kv {
namespace {

// The host object behind a script value of type THostRecord.
struct THostRecord : TRefObject {
  std::string Name;
  int Count = 0;
  std::map<std::string, TVariant> Items;
};

// Source of the "not assigned" failure that the tests expect for a record variable never set. The
// cast is unchecked and relies on this connector being tied to THostRecord values alone. The
// result refers to the shared object, so a change shows in each variable that holds it.
THostRecord& RecordOf(const TVariant& base) {
  if (!base.IsObject()) throw Exception("THostRecord value not assigned");
  return static_cast<THostRecord&>(*base.RawObject());
}

// A connector call or member made of lambdas.
struct TCall : IConnectorCall {
  explicit TCall(std::function<TData(THostRecord&, TConnectorArgs&)> f) : F(std::move(f)) {}
  // The record is looked up before the lambda runs, so a call on an unassigned value fails before
  // it has any effect.
  TData Call(TVariant& base, TConnectorArgs& args) override { return F(RecordOf(base), args); }
  std::function<TData(THostRecord&, TConnectorArgs&)> F;
};
// Get and Set are filled in by HasMember. Set stays empty for Id, which is no problem because
// HasMember refuses Id for writing.
struct TMember : IConnectorMember {
  std::function<TVariant(THostRecord&)> Get;
  std::function<void(THostRecord&, const TVariant&)> Set;
  // A value travels as a TData list; these members use a single element, taken with a
  // bounds-checked at(0) on writing.
  TData Read(TVariant& base) override { return {Get(RecordOf(base))}; }
  void Write(TVariant& base, const TData& value) override { Set(RecordOf(base), value.at(0)); }
};

// Members Name (String), Count (Integer) and the read-only Id; methods Describe, Add(n), Plus(a, b),
// Swap(var a, var b) and Fail; the indexed member Items[key] of Variant values.
class THostRecordConnector : public IConnectorType {
public:
  // Looks the three types up once, so the table must already hold them. The pointers are borrowed
  // from the table.
  explicit THostRecordConnector(TSymbolTable& table)
      : integer_(Type(table, "Integer")), string_(Type(table, "String")), variant_(Type(table, "Variant")) {}
  std::string ConnectorCaption() const override { return "Host record"; }

  // Asked while a script compiles. Null means there is no such method for these arguments, which
  // becomes a compile error; a method without a result leaves `typ` untouched.
  std::shared_ptr<IConnectorCall> HasMethod(const std::string& name, const TConnectorParams& params,
                                            TTypeSymbol*& typ) override {
    if (SameText(name, "Describe") && params.empty()) {
      typ = string_;
      return Make([](THostRecord& r, TConnectorArgs&) { return TData{TVariant(r.Name + ":" + std::to_string(r.Count))}; });
    }
    if (SameText(name, "Add") && params.size() == 1 && integer_->AcceptsType(params[0].TypSym))
      return Make([](THostRecord& r, TConnectorArgs& args) {
        // The first index picks the argument, the second the element within its data.
        r.Count += args[0][0].AsInteger();
        return TData{};
      });
    if (SameText(name, "Plus") && params.size() == 2) {
      typ = integer_;
      return Make([](THostRecord&, TConnectorArgs& args) {
        return TData{TVariant(args[0][0].AsInteger() + args[1][0].AsInteger())};
      });
    }
    // Demands two variables, because the swapped values have to go back somewhere; constants as in
    // r.Swap(1, 2) therefore find no method.
    if (SameText(name, "Swap") && params.size() == 2 && params[0].IsVarParam && params[1].IsVarParam)
      return Make([](THostRecord&, TConnectorArgs& args) {
        // Swaps the argument slots themselves. The script then sees the change: a = 1 and b = 2
        // print as "21".
        std::swap(args[0], args[1]);
        return TData{};
      });
    if (SameText(name, "Fail") && params.empty())
      return Make([](THostRecord&, TConnectorArgs&) -> TData { throw Exception("host record failed"); });
    return nullptr;
  }

  std::shared_ptr<IConnectorCall> HasIndex(const std::string& name, const TConnectorParams& params, TTypeSymbol*& typ,
                                           bool isWrite) override {
    // On a write the assigned value comes as one more parameter after the key: r.Items['a'] := 10
    // has two, with the key in args[0] and 10 in args[1]. A read has the key alone.
    if (!SameText(name, "Items") || params.size() != (isWrite ? 2u : 1u)) return nullptr;
    typ = isWrite ? nullptr : variant_;
    return Make([isWrite](THostRecord& r, TConnectorArgs& args) {
      // operator[] adds an empty item when the key is new, on a read as well as on a write.
      TVariant& item = r.Items[args[0][0].AsString()];
      if (isWrite) item = args[1][0];
      return isWrite ? TData{} : TData{item};
    });
  }

  // Picks the accessors by name, ignoring case. The type set in `typ` is what the compiler checks
  // an assignment against, so r.Count := 'many' fails before the script runs.
  std::shared_ptr<IConnectorMember> HasMember(const std::string& name, TTypeSymbol*& typ, bool isWrite) override {
    auto member = std::make_shared<TMember>();
    if (SameText(name, "Name")) {
      typ = string_;
      member->Get = [](THostRecord& r) { return TVariant(r.Name); };
      member->Set = [](THostRecord& r, const TVariant& v) { r.Name = v.AsString(); };
    } else if (SameText(name, "Count")) {
      typ = integer_;
      member->Get = [](THostRecord& r) { return TVariant(r.Count); };
      member->Set = [](THostRecord& r, const TVariant& v) { r.Count = v.AsInteger(); };
    } else if (SameText(name, "Id") && !isWrite) {
      typ = integer_;
      member->Get = [](THostRecord&) { return TVariant(7); };
    } else {
      return nullptr;
    }
    return member;
  }

private:
  // Gives null when the name is missing or stands for something other than a type.
  static TTypeSymbol* Type(TSymbolTable& table, const char* name) {
    return dynamic_cast<TTypeSymbol*>(table.Lookup(name));
  }
  static std::shared_ptr<IConnectorCall> Make(std::function<TData(THostRecord&, TConnectorArgs&)> f) {
    return std::make_shared<TCall>(std::move(f));
  }
  TTypeSymbol *integer_, *string_, *variant_;
};

// A unit declaring the type THostRecord and the function NewRecord that makes a value of it.
class THostRecordUnit : public TScrEmptyUnit {
public:
  THostRecordUnit() : TScrEmptyUnit("HostRecords") {}
  void DeclareSymbols(TSymbolTable& table) override {
    // The type goes in before the function, whose declaration names it as the result type.
    table.Add(std::make_unique<TConnectorSymbol>("THostRecord", std::make_shared<THostRecordConnector>(table)));
    DeclareHostFunction(table, "NewRecord", {}, "THostRecord",
                        [](TProgramInfo& info) { info.WriteResult(TVariant(new THostRecord)); });
  }
};

// Scripts start with a record r made by the host; the first line of `text` is line 2.
class Connector : public ::testing::Test {
protected:
  // The configuration keeps a plain pointer to the fixture's unit. unit_ is declared before
  // config_ and so is destroyed after it.
  void SetUp() override { config_.Units.push_back(&unit_); }
  std::unique_ptr<TProgram> Compile(const std::string& text, unsigned options = 0) {
    config_.CompilerOptions = options;
    // The added text is exactly one line, so positions in messages are one line further down than
    // in the test's own text.
    return TScrCompiler().Compile("var r: THostRecord; r := NewRecord;\n" + text, config_);
  }
  THostRecordUnit unit_;
  TConfiguration config_;  // programs run with its result type
};

// Each message as "line:col text".
std::string Messages(const TProgram& prog) {
  std::string out;
  for (int i = 0; i < prog.Msgs.Count(); ++i) {
    const TScrMsg& m = prog.Msgs.Msgs(i);
    out += std::to_string(m.Pos.Line) + ":" + std::to_string(m.Pos.Col) + " " + m.Text + "\n";
  }
  return out;
}

TEST_F(Connector, ScriptsCallReadAndWriteMembersThroughTheConnector) {
  // How the output comes about: Count is 2 + 3 = 5, and 5 + Id 7 = 12. Item 'a' gives 10 + 1 = 11,
  // and the swapped a and b print as 21. `copy` refers to the same record, so r.Count reads 40.
  // Sum(3) is 3 + 2 + 1 + 0 = 6, each step calling Plus while the outer call's arguments are still
  // being worked out.
  const char* script =
      "var a, b: Integer; a := 1; b := 2;\n"
      "r.Name := 'box'; r.Count := 2; r.Add(3);\n"
      "r.Items['a'] := 10; r.Items['b'] := 'x';\n"
      "r.Swap(a, b);\n"
      "PrintLn(r.Describe); PrintLn(r.Count + r.Id); PrintLn(r.Items['a'] + 1); PrintLn(r.Items['b']);\n"
      "Print(a); PrintLn(b);\n"
      "var copy: THostRecord; copy := r; copy.Count := 40; PrintLn(r.Count);\n"
      // an argument that comes back to the same call
      "function Sum(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := r.Plus(n, Sum(n - 1)); end;\n"
      "PrintLn(Sum(3));";
  // The optimizer must not change what a connector call does, so both runs have to give the same
  // text.
  for (unsigned options : {0u, unsigned(coOptimize)}) {
    auto prog = Compile(script, options);
    ASSERT_EQ(prog->ProgramState(), psReadyToRun) << Messages(*prog);
    prog->Execute();
    EXPECT_EQ(Messages(*prog), "");
    EXPECT_EQ(prog->Result()->Text, "box:5\r\n12\r\n11\r\nx\r\n21\r\n40\r\n6\r\n") << options;
  }
}

TEST_F(Connector, WhatTheConnectorLacksIsACompileErrorAtTheMember) {
  // Positions point at the member's name, not at the record: column 3 after "r." and column 11
  // inside PrintLn(. In the last case the complaint falls on the semicolon at column 8, where a
  // statement was expected.
  const std::pair<const char*, const char*> cases[] = {
      {"r.Missing := 1;", "2:3 There's no member with name \"Missing\"!"},
      {"PrintLn(r.Missing);", "2:11 There's no member with name \"Missing\"!"},
      {"r.Add(1, 2);", "2:3 There's no member with name \"Add\"!"},
      {"r.Swap(1, 2);", "2:3 There's no member with name \"Swap\"!"},  // constants cannot be written back
      {"PrintLn(r.Other[1]);", "2:11 There's no member with name \"Other\"!"},
      {"r.Id := 3;", "2:3 Can't assign a value to the left-side argument!"},
      {"r.Count := 'many';", "2:3 Type mismatch in connector"},
      {"r.Count;", "2:8 Invalid Instruction - function or assignment expected"},
  };
  for (const auto& [text, expected] : cases) {
    auto prog = Compile(text);
    EXPECT_NE(prog->ProgramState(), psReadyToRun) << text;
    EXPECT_EQ(Messages(*prog), std::string(expected) + "\n") << text;
  }
}

TEST_F(Connector, HostFailuresStopTheRunAtTheMember) {
  // These scripts compile, so the failure comes from the host during the run. The exception's text
  // becomes the message, placed at the member, and a script's own try block can catch it.
  const std::pair<const char*, const char*> cases[] = {
      {"PrintLn('a');\nr.Fail;\nPrintLn('b');", "3:3 host record failed"},
      {"var n: THostRecord;\nPrintLn(n.Count);", "3:11 THostRecord value not assigned"},
      {"var n: THostRecord;\nn.Name := 'x';", "3:3 THostRecord value not assigned"},
      {"try r.Fail; except PrintLn('caught'); end;", ""},
  };
  for (const auto& [text, expected] : cases) {
    auto prog = Compile(text);
    ASSERT_EQ(prog->ProgramState(), psReadyToRun) << Messages(*prog);
    prog->Execute();
    std::string messages = Messages(*prog);
    EXPECT_NE(messages.find(expected), std::string::npos) << text << "\n" << messages;
    // The statement after a failure must not run: 'a' may have been printed, 'b' may not.
    EXPECT_EQ(prog->Result()->Text.find("b\r\n"), std::string::npos) << text;
  }
}

TEST_F(Connector, TheDebuggerSeesConnectorStatementsAndCalls) {
  auto prog = Compile("r.Count := 1;\nr.Add(2);\ntry r.Fail; except end;\nPrintLn(r.Count);");
  ASSERT_EQ(prog->ProgramState(), psReadyToRun) << Messages(*prog);
  TScrSimpleDebugger debugger;
  std::vector<int> lines;
  std::vector<std::string> calls;
  // The callbacks run during Execute and fill the two lists above by reference; the positions give
  // the order of statements and calls.
  debugger.OnDebug = [&](TProgram&, const TExpr& e) { lines.push_back(e.Pos.Line); };
  debugger.OnEnterFunc = [&](TProgram&, const TExpr& e) { calls.push_back("enter " + std::to_string(e.Pos.Line)); };
  debugger.OnLeaveFunc = [&](TProgram&, const TExpr& e) { calls.push_back("leave " + std::to_string(e.Pos.Line)); };
  prog->AttachDebugger(&debugger);
  prog->Execute();
  EXPECT_EQ(prog->Result()->Text, "3\r\n");
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4, 5}));
  // NewRecord, Add, Fail (left on its failure too), PrintLn
  EXPECT_EQ(calls, (std::vector<std::string>{"enter 1", "leave 1", "enter 3", "leave 3", "enter 4", "leave 4",
                                             "enter 5", "leave 5"}));
}

}  // namespace
}  // namespace kv

// ClassesX from scripts: stacks and queues, object lists, string lists handed back and forth,
// hash tables, and the references the containers hold.
#include <gtest/gtest.h>

#include "host_fixture.h"

namespace kv {
namespace {

using testing::RunWithHostUnits;

// Runs small scripts through RunWithHostUnits and checks the text that comes back: what the script
// printed and, if it ended in an error, a "|" and the message. Scripts that start with kNamed get
// three named objects held by the variables a, b and c, whose destructor prints "~" and the name.
// Those destructor prints can follow the text under test, so such tests compare a prefix of fixed
// length or search for the message instead of matching the whole output.
const char* const kNamed = R"(
  type TNamed = class
    Name: String;
    constructor Make(n: String);
    destructor Destroy; override;
  end;
  constructor TNamed.Make(n: String); begin Name := n; end;
  destructor TNamed.Destroy; begin Print('~' + Name + ' '); inherited; end;
  var a, b, c: TNamed;
  a := TNamed.Make('A'); b := TNamed.Make('B'); c := TNamed.Make('C');
)";

TEST(ClassesX, StacksTakeFromTheEndQueuesFromTheFront) {
  std::string out = RunWithHostUnits(std::string(kNamed) + R"(
    var s: TStack; s := TStack.Create; var q: TQueue; q := TQueue.Create;
    s.Push(a); s.Push(b); s.Push(c); q.Push(a); q.Push(b); q.Push(c);
    Print(TNamed(s.Pop).Name + TNamed(s.Peek).Name + IntToStr(s.Count) + ' ');
    Print(TNamed(q.Pop).Name + TNamed(q.Peek).Name + IntToStr(q.Count) + ' ');
    s.Destroy; q.Destroy;)");
  // With A, B, C pushed on both, the stack pops C, peeks at B and has 2 left, giving "CB2 "; the
  // queue pops A, peeks at B and has 2 left, giving "AB2 ".
  EXPECT_EQ(out.substr(0, 8), "CB2 AB2 ");
  for (const char* cls : {"TStack", "TQueue"}) {
    // Popping an empty container reports the index it tried to take: the stack's last item is
    // Count - 1, so -1, while the queue's first is 0.
    EXPECT_EQ(RunWithHostUnits(std::string("var s: ") + cls + "; s := " + cls + ".Create; s.Pop;").find(
                  cls == std::string("TStack") ? "List index out of bounds (-1)" : "List index out of bounds (0)") !=
                  std::string::npos,
              true)
        << cls;
  }
}

TEST(ClassesX, ListsFindTheFirstOfAnObjectAddedTwice) {
  std::string out = RunWithHostUnits(std::string(kNamed) + R"(
    var l: TList; l := TList.Create;
    l.Add(a); l.Add(b); l.Add(a); l.Insert(0, c);
    Print(IntToStr(l.IndexOf(a)) + IntToStr(l.Remove(a)) + IntToStr(l.IndexOf(a)) + IntToStr(l.Count) + ' ');
    Print(TNamed(l[0]).Name + TNamed(l.Items[1]).Name + IntToStr(l.IndexOf(nil)) + ' ');
    l.Delete(5);)");
  // The list starts as C, A, B, A. IndexOf(a) is 1, Remove(a) returns that same index and takes
  // out one entry, the second A is then at 2, and 3 items remain: "1123 ". C and B now lead the
  // list, and nil is not found, hence -1.
  EXPECT_EQ(out.substr(0, 10), "1123 CB-1 ");
  EXPECT_NE(out.find("|List index out of bounds (5)"), std::string::npos);
}

// The objects are made inside a procedure so that its local variable is gone when it returns,
// leaving the containers as the last holders. The place of each "~" in the output then shows which
// call released the object.
TEST(ClassesX, ContainersHoldTheirObjectsUntilTheyLetGo) {
  std::string out = RunWithHostUnits(R"(
    type TNamed = class
      Name: String;
      destructor Destroy; override;
    end;
    destructor TNamed.Destroy; begin Print('~' + Name + ' '); inherited; end;
    procedure Fill(sl: TStringList; h: TStringHashtable);
    var o: TNamed;
    begin
      o := TNamed.Create; o.Name := 'listed'; sl.AddObject('x', o);
      o := TNamed.Create; o.Name := 'hashed'; h.Put('k', o);
    end;
    var sl: TStringList; sl := TStringList.Create; var h: TStringHashtable; h := TStringHashtable.Create;
    Fill(sl, h);
    Print('filled ');
    sl.Delete(0); Print('deleted ');
    h.RemoveKey('k'); Print('removed ');
    sl.Destroy; h.Destroy;)");
  EXPECT_EQ(out, "filled ~listed deleted ~hashed removed ");
}

TEST(ClassesX, StringListsThroughScripts) {
  std::string out = RunWithHostUnits(R"(
    var sl: TStringList; sl := TStringList.Create;
    sl.Sorted := True; sl.Duplicates := dupAccept; sl.Add('b'); sl.Add('a'); sl.Add('b');
    var i: Integer;
    Print(sl.CommaText + ' '); Print(sl.Find('B', i)); PrintLn(i);
    sl.Clear; sl.Sorted := False;
    sl.Text := 'a=1'#13#10'b=2';
    PrintLn(sl.Names['1'] + sl.Values['a'] + sl[1] + IntToStr(sl.IndexOfName('B')));
    sl.CommaText := 'x "y z",w'; PrintLn(IntToStr(sl.Count) + sl.Strings[1]);
    var copy: TStringList; copy := TStringList.Create; copy.AddStrings(sl); copy.AddStrings(copy); PrintLn(copy.Count);
    copy.Move(0, 5); PrintLn(copy.Count);
    sl.Sorted := True; sl.Duplicates := dupError; sl.Add('x');)");
  // Find ignores case and gives the first of two equal entries, index 1 in a,b,b. Names takes its
  // index as the string '1'. Adding the list to itself doubles 3 items to 6 and comes to an end.
  // The last Add fails because 'x' is already there.
  EXPECT_EQ(out,
            "a,b,b True1\r\n"
            "b1b=21\r\n"
            "3y z\r\n"
            "6\r\n"
            "6\r\n"
            "|String list does not allow duplicates");
}

TEST(ClassesX, HashTablesKeepEveryPut) {
  std::string out = RunWithHostUnits(std::string(kNamed) + R"(
    var ih: TIntegerHashtable; ih := TIntegerHashtable.Create; var sh: TStringHashtable; sh := TStringHashtable.Create;
    ih.Put(5, a); ih.Put(5, b); ih.Put(-3, c);
    Print(IntToStr(ih.Size) + TNamed(ih.Get(5)).Name + TNamed(ih.Get(-3)).Name); Print(ih.HasKey(4)); Print(' ');
    sh.Put('Alpha', a); sh.Put('alpha', b); var h: THashtable; h := sh;
    Print(IntToStr(h.Size) + IntToStr(h.Capacity) + TNamed(sh.RemoveKey('ALPHA')).Name + TNamed(sh.Get('aLPHA')).Name + ' ');
    Print(sh.Get('none') = nil); h.Clear; Print(h.Size);
    var bare: THashtable; bare := THashtable.Create; bare.Size;)");
  // A second Put under a key hides the earlier one without replacing it: Size counts 3, Get(5)
  // gives B, and removing 'ALPHA' returns B and uncovers A. "2256" is size 2 followed by capacity
  // 256.
  EXPECT_EQ(out.substr(0, 21), "3BCFalse 2256BA True0");
  // A plain THashtable can be created by a script, but using it raises this error; the same calls
  // work when the variable refers to a TStringHashtable.
  EXPECT_NE(out.find("|Invalid external object."), std::string::npos);
}

TEST(ClassesX, HostListsHandedToScriptsAreNewObjectsEachTime) {
  std::string out = RunWithHostUnits(R"(
    var a: TStringList; a := MFString.GetTokenList('1,2', ',', False, False, False);
    var b: TStringList; b := MFString.GetTokenList('1,2', ',', False, False, False);
    a.Add('3'); a.Sorted := True;
    Print(IntToStr(a.Count) + IntToStr(b.Count)); PrintLn(a = b);
    a := nil;)");  // dropped without Destroy: its host list goes with it
  // Adding to one list leaves the other at 2 items, so the two calls share no storage. The exact
  // match also shows that dropping the list raised no error.
  EXPECT_EQ(out, "32False\r\n");
}

}  // namespace
}  // namespace kv

// The script module's string list: sorted adds and duplicates, searching, the text and comma
// forms, names and values, moves and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hostlib/script_string_list.h"

namespace kv {
namespace {

std::unique_ptr<TScrStringList> ListOf(std::initializer_list<const char*> strings, bool sorted = false) {
  auto l = std::make_unique<TScrStringList>();
  for (const char* s : strings) l->Add(s);
  // Sorting is switched on after the adds, so repeated strings stay in the list; added to a sorted
  // list they would fall under the duplicates rule.
  l->SetSorted(sorted);
  return l;
}

std::string Joined(const TScrStringList& l) {
  std::string out;
  for (int i = 0; i < l.Count(); ++i) out += (i ? "|" : "") + l.Get(i);
  return out;
}

// Returns the message of a list error, or an empty string when f succeeds. Exceptions of other
// types pass through and fail the test.
template <class F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const EStringListError& e) {
    return e.Message();
  }
  return "";
}

TEST(ScriptStringList, SortedAddsFollowTheDuplicatesRule) {
  auto l = ListOf({"ABC", "x"}, true);
  EXPECT_EQ(l->Add("abc"), 0);  // dupIgnore: the index of ABC, nothing added
  EXPECT_EQ(Joined(*l), "ABC|x");
  l->SetDuplicates(dupError);
  EXPECT_EQ(ErrorOf([&] { l->Add("Abc"); }), "String list does not allow duplicates");
  auto accept = ListOf({"c", "b", "a", "b"}, true);
  accept->SetDuplicates(dupAccept);
  // The list is a, b, b, c, and the new b goes in front of its equals at 1. Find then gives the
  // first of the three, ignoring case.
  EXPECT_EQ(accept->Add("b"), 1);
  int index = -1;
  EXPECT_TRUE(accept->Find("B", index));
  EXPECT_EQ(index, 1);
  // On a miss, index is the place where the string would be inserted: a, b, b, b come before "bb",
  // so 4.
  EXPECT_FALSE(accept->Find("bb", index));
  EXPECT_EQ(index, 4);
}

TEST(ScriptStringList, ExchangeMayBreakASortedListAndSortThenDoesNothing) {
  auto l = ListOf({"b", "a", "c"}, true);
  // Exchange is allowed on a sorted list and leaves c, b, a with the sorted flag still set. Sort
  // trusts that flag and returns, until SetSorted(false) clears it.
  l->Exchange(0, 2);
  l->Sort();
  EXPECT_EQ(Joined(*l), "c|b|a");
  l->SetSorted(false);
  l->Sort();
  EXPECT_EQ(Joined(*l), "a|b|c");
}

TEST(ScriptStringList, RefusedChangesLeaveTheListAsItWas) {
  auto sorted = ListOf({"a", "b", "c"}, true);
  auto plain = ListOf({"a", "b", "c"});
  // The message names the offending index, be it the source or the target. Insert may go one past
  // the last string, so with three strings 3 would be accepted and 4 is refused.
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { sorted->Move(0, 2); }, "Operation not allowed on sorted list"},
      {[&] { plain->Move(0, 3); }, "List index out of bounds (3)"},
      {[&] { plain->Move(-1, 0); }, "List index out of bounds (-1)"},
      {[&] { sorted->SetValues("d", "1"); }, "Operation not allowed on sorted list"},
      {[&] { sorted->Put(0, "z"); }, "Operation not allowed on sorted list"},
      {[&] { sorted->Insert(0, "z"); }, "Operation not allowed on sorted list"},
      {[&] { plain->Insert(4, "z"); }, "List index out of bounds (4)"},
      {[&] { plain->Exchange(1, 7); }, "List index out of bounds (7)"},
      {[&] { plain->Get(3); }, "List index out of bounds (3)"},
  };
  for (auto& [change, message] : cases) EXPECT_EQ(ErrorOf(change), message);
  EXPECT_EQ(Joined(*sorted), "a|b|c");
  EXPECT_EQ(Joined(*plain), "a|b|c");
  // The target counts after the removal: without a the list is b, c, and a goes in at 2.
  plain->Move(0, 2);
  EXPECT_EQ(Joined(*plain), "b|c|a");
}

TEST(ScriptStringList, NamesAndValues) {
  auto l = ListOf({"a=1=2", "plain", "B=x"});
  // Only the first '=' separates name and value, so the rest of the line keeps its own.
  EXPECT_EQ(l->Values("a"), "1=2");
  EXPECT_EQ(l->Values("b"), "x");
  EXPECT_EQ(l->Values("plain"), "");
  EXPECT_EQ(l->Names(1), "");
  EXPECT_EQ(l->Names(2), "B");
  l->SetValues("c", "3");
  // An empty value removes the line, and an unknown name such as c is appended.
  l->SetValues("a", "");
  EXPECT_EQ(Joined(*l), "plain|B=x|c=3");
  EXPECT_EQ(l->IndexOfName("C"), 2);
}

TEST(ScriptStringList, TextFormCutsAtEveryKindOfLineBreak) {
  // CR LF is one break but LF CR is two, hence the empty line in a||b. A break at the end closes
  // its line and starts no new one, so "a\r\n\r\n" is a and one empty line.
  const std::pair<const char*, const char*> cases[] = {
      {"x\r\ny\r\n", "x|y"}, {"a\n\rb", "a||b"}, {"a\rb\nc", "a|b|c"}, {"a\r\n\r\n", "a|"}, {"", ""}};
  auto l = ListOf({});
  for (auto [text, lines] : cases) {
    l->SetText(text);
    EXPECT_EQ(Joined(*l), lines) << text;
  }
  // The length is given because a plain literal would already end at the NUL, before SetText saw
  // it.
  l->SetText(std::string("a\nb\0c\nd", 7));  // NUL ends the text
  EXPECT_EQ(Joined(*l), "a|b");
  EXPECT_EQ(ListOf({"x", "y"})->Text(), "x\r\ny\r\n");
}

TEST(ScriptStringList, CommaTextQuotesWhatNeedsItAndReadsBack) {
  EXPECT_EQ(ListOf({"a b", "c"})->CommaText(), "\"a b\",c");
  // A single empty string is written as a pair of quotes, which keeps it apart from the empty list
  // below.
  EXPECT_EQ(ListOf({""})->CommaText(), "\"\"");
  EXPECT_EQ(ListOf({"say \"hi\"", "x,y"})->CommaText(), "\"say \"\"hi\"\"\",\"x,y\"");
  EXPECT_EQ(ListOf({})->CommaText(), "");
  // Outside quotes a space separates items just as a comma does. Nothing between two commas, or
  // after the last one, is an empty item.
  const std::pair<const char*, const char*> cases[] = {
      {"a b,c", "a|b|c"}, {"a,,b", "a||b"}, {"a,", "a|"}, {"  \"x \"\"y\"\"\" , z", "x \"y\"|z"}, {"", ""}};
  auto l = ListOf({});
  for (auto [text, items] : cases) {
    l->SetCommaText(text);
    EXPECT_EQ(Joined(*l), items) << text;
  }
}

TEST(ScriptStringList, FilesRoundTripThroughWindowsStylePaths) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "kv_string_list_test";
  fs::remove_all(dir);
  fs::create_directories(dir / "Data");
  // The folder exists as "Data" and is found despite the other case; the file is new and keeps the
  // spelling given here.
  std::string windowsPath = dir.string() + "\\DATA\\List.TXT";
  auto l = ListOf({"one", "two"});
  l->SaveToFile(windowsPath);
  EXPECT_TRUE(fs::exists(dir / "Data" / "List.TXT"));
  l->SaveToFile(windowsPath);  // replaces
  auto back = ListOf({"old"});
  back->LoadFromFile(dir.string() + "/data/list.txt");
  EXPECT_EQ(Joined(*back), "one|two");
  EXPECT_THROW(back->LoadFromFile(dir.string() + "/missing.txt"), EFOpenError);
  // A failed load leaves the strings as they were.
  EXPECT_EQ(Joined(*back), "one|two");
  EXPECT_THROW(l->SaveToFile(dir.string() + "/no/such/dir/x.txt"), EFCreateError);
  // A single entry shows that the second save replaced the file and left no helper file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Data"), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kv

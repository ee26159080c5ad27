/*
 * Keeps strings paired with script objects in one vector and converts them to and from lines,
 * comma text and files. The loaders clear the list and feed each string through Add, so a sorted
 * list orders its input and applies its duplicate rule while loading. Sorted lists are searched by
 * halving, which relies on the items being in CompareStrings order; direct text changes and
 * positional inserts are therefore refused while the list is sorted. The two functions at the end
 * pass such lists between host and script.
 */
#include "hostlib/script_string_list.h"

#include <utility>

#include "hostlib/script_paths.h"
#include "platform/atomic_file.h"
#include "platform/streams.h"
#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/program_info.h"
#include "scriptlib/string_ops.h"

namespace kv {

int TScrStringList::CompareStrings(std::string_view a, std::string_view b) { return strops::AnsiCompareText(a, b); }

void TScrStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) throw EStringListError(Format("List index out of bounds (%d)", index));
}

void TScrStringList::CheckUnsorted() const {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
}

const std::string& TScrStringList::Get(int index) const {
  CheckIndex(index, Count());
  return items_[index].S;
}

const TVariant& TScrStringList::GetObject(int index) const {
  CheckIndex(index, Count());
  return items_[index].Obj;
}

void TScrStringList::Put(int index, std::string s) {
  CheckUnsorted();
  CheckIndex(index, Count());
  items_[index].S = std::move(s);
}

// Allowed on a sorted list, because objects play no part in the order.
void TScrStringList::PutObject(int index, TVariant obj) {
  CheckIndex(index, Count());
  items_[index].Obj = std::move(obj);
}

int TScrStringList::AddObject(std::string s, TVariant obj) {
  // Count is the place for appending to an unsorted list. On a sorted one Find overwrites it with
  // the insertion place, even when it returns false.
  int index = Count();
  if (sorted_ && Find(s, index)) {
    // The stored string keeps its own letter case and object; the ones passed in are dropped.
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
  }
  InsertItem(index, std::move(s), std::move(obj));
  return index;
}

void TScrStringList::AddStrings(const TScrStringList& source) {
  if (&source == this) {  // a copy first: adding to the list being read would never end
    TScrStringList copy;
    copy.items_ = items_;
    return AddStrings(copy);
  }
  for (const TItem& item : source.items_) AddObject(item.S, item.Obj);
}

void TScrStringList::InsertObject(int index, std::string s, TVariant obj) {
  CheckUnsorted();
  // The limit is one higher than for reading, so that index Count appends.
  CheckIndex(index, Count() + 1);
  InsertItem(index, std::move(s), std::move(obj));
}

void TScrStringList::InsertItem(int index, std::string s, TVariant obj) {
  items_.insert(items_.begin() + index, TItem{std::move(s), std::move(obj)});
}

void TScrStringList::Delete(int index) {
  CheckIndex(index, Count());
  TItem gone = std::move(items_[index]);  // released after the list is consistent again
  items_.erase(items_.begin() + index);
}

void TScrStringList::Clear() {
  std::vector<TItem> gone;  // the objects are released once the list is empty
  gone.swap(items_);
}

void TScrStringList::Exchange(int index1, int index2) {
  CheckIndex(index1, Count());
  CheckIndex(index2, Count());
  std::swap(items_[index1], items_[index2]);
}

void TScrStringList::Move(int curIndex, int newIndex) {
  // Equal indexes return before any check, so even an invalid pair or a sorted list raises nothing
  // here.
  if (curIndex == newIndex) return;
  CheckIndex(curIndex, Count());
  CheckUnsorted();
  CheckIndex(newIndex, Count());  // after taking the item out, 0..Count-1 remain valid places
  TItem item = std::move(items_[curIndex]);
  items_.erase(items_.begin() + curIndex);
  // The new index counts places after the removal: moving 0 to 2 in a, b, c gives b, c, a.
  items_.insert(items_.begin() + newIndex, std::move(item));
}

// Without dupAccept the first hit ends the search, because l = i passes h = i - 1. With dupAccept
// it goes on to the left: in a, b, b, c a search for "b" hits index 1, then sees "a" at 0 and ends
// with index 1, the first match. When nothing matches, l stops at the first item greater than s.
bool TScrStringList::Find(std::string_view s, int& index) const {
  int l = 0, h = Count() - 1;
  bool found = false;
  while (l <= h) {
    int i = (l + h) >> 1;
    int c = CompareStrings(items_[i].S, s);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        found = true;
        if (duplicates_ != dupAccept) l = i;
      }
    }
  }
  index = l;
  return found;
}

// Sorts l..r in place; equal strings may change their relative order. The left part is sorted by
// recursion and the right part by the outer loop.
void TScrStringList::QuickSort(int l, int r) {
  int i;
  do {
    i = l;
    int j = r, p = (l + r) >> 1;
    do {
      while (CompareStrings(items_[i].S, items_[p].S) < 0) ++i;
      while (CompareStrings(items_[j].S, items_[p].S) > 0) --j;
      if (i <= j) {
        std::swap(items_[i], items_[j]);
        // p is the pivot's position, not a copy of its text, so it must follow the pivot when a
        // swap moves it.
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) QuickSort(l, j);
    l = i;
  } while (i < r);
}

void TScrStringList::Sort() {
  if (!sorted_ && Count() > 1) QuickSort(0, Count() - 1);
}

void TScrStringList::SetSorted(bool value) {
  if (value == sorted_) return;
  // Sort does nothing once sorted_ is set, so it has to run before the flag changes.
  if (value) Sort();
  sorted_ = value;
}

int TScrStringList::IndexOf(std::string_view s) const {
  if (sorted_) {
    int index;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(items_[i].S, s) == 0) return i;
  return -1;
}

int TScrStringList::IndexOfName(std::string_view name) const {
  // Scans from the front even on a sorted list; strings without '=' are passed over.
  for (int i = 0; i < Count(); ++i) {
    size_t eq = items_[i].S.find('=');
    if (eq != std::string::npos && CompareStrings(std::string_view(items_[i].S).substr(0, eq), name) == 0) return i;
  }
  return -1;
}

// A variant that holds no object counts as none, so searching for one finds the first item without
// an object.
static TRefObject* ObjectOf(const TVariant& v) { return v.IsObject() ? v.AsObject() : nullptr; }

int TScrStringList::IndexOfObject(const TVariant& obj) const {
  for (int i = 0; i < Count(); ++i)
    if (ObjectOf(items_[i].Obj) == ObjectOf(obj)) return i;
  return -1;
}

std::string TScrStringList::Names(int index) const {
  const std::string& s = Get(index);
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TScrStringList::Values(std::string_view name) const {
  int i = IndexOfName(name);
  // Skips the name and its '=': for "Size=10" and "Size" the value starts at position 5.
  return i < 0 ? std::string() : items_[i].S.substr(std::min(items_[i].S.size(), name.size() + 1));
}

void TScrStringList::SetValues(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    // Removing an item cannot disturb the order, so this works on sorted lists too.
    if (i >= 0) Delete(i);
    return;
  }
  CheckUnsorted();
  // The empty item only makes a place for Put; an existing item keeps its position and object.
  if (i < 0) i = Add("");
  Put(i, std::string(name) + "=" + std::string(value));
}

std::string TScrStringList::Text() const {
  std::string out;
  for (const TItem& item : items_) out += item.S + "\r\n";
  return out;
}

// Reads up to the first NUL. CR, LF and the pair CR LF each end one string, so "a", CR LF, LF, "b"
// gives "a", "" and "b". A break at the very end adds no further empty string, which lets the
// result of Text be read back with the same count.
void TScrStringList::SetText(std::string_view text) {
  Clear();
  size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) stop = text.size();
    Add(std::string(text.substr(start, stop - start)));
    if (stop < text.size() && text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ++stop;
    start = stop + 1;
  }
}

std::string TScrStringList::CommaText() const {
  // A lone empty string is written as a pair of quotes, since an empty result already stands for
  // an empty list.
  if (Count() == 1 && items_[0].S.empty()) return "\"\"";
  std::string out;
  for (const TItem& item : items_) {
    bool quote = false;
    for (unsigned char c : item.S) {
      if (c == 0) break;
      // Blanks, control characters, quotes and commas would split or change the string when read
      // back. The strings a b and c"d become "a b","c""d".
      if (c <= 32 || c == '"' || c == ',') {
        quote = true;
        break;
      }
    }
    if (quote) {
      out += '"';
      for (char c : item.S) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      out += '"';
    } else {
      out += item.S;
    }
    out += ',';
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// Blanks separate strings just as commas do outside quotes, so a b,c gives three strings. Two
// commas in a row give an empty string between them.
void TScrStringList::SetCommaText(std::string_view text) {
  Clear();
  size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  size_t p = 0;
  auto skipBlanks = [&] {
    while (p < text.size() && static_cast<unsigned char>(text[p]) <= 32) ++p;
  };
  skipBlanks();
  while (p < text.size()) {
    std::string s;
    if (text[p] == '"') {
      // A doubled quote stands for one quote character, a single one ends the string, and a string
      // left open runs to the end of the text.
      for (++p; p < text.size(); ++p) {
        if (text[p] != '"') {
          s += text[p];
        } else if (p + 1 < text.size() && text[p + 1] == '"') {
          s += '"';
          ++p;
        } else {
          ++p;
          break;
        }
      }
    } else {
      while (p < text.size() && static_cast<unsigned char>(text[p]) > 32 && text[p] != ',') s += text[p++];
    }
    Add(std::move(s));
    skipBlanks();
    if (p < text.size() && text[p] == ',') {
      // The loop ends after a final comma, so the empty string behind it is added here: "a," gives
      // "a" and "".
      if (p + 1 == text.size()) Add("");
      ++p;
      skipBlanks();
    }
  }
}

void TScrStringList::LoadFromFile(std::string_view fileName) {
  std::string bytes;
  try {
    TFileStream file(HostPath(fileName), fmOpenRead | fmShareDenyWrite);
    bytes = file.ReadAll();
  } catch (const EStreamError&) {
    throw EFOpenError(Format("Cannot open file \"%s\".", std::string(fileName).c_str()));
  }
  SetText(bytes);
}

void TScrStringList::SaveToFile(std::string_view fileName) const {
  try {
    WriteFileAtomically(HostPath(fileName), Text());
  } catch (const EStreamError&) {
    throw EFCreateError(Format("Cannot create file \"%s\".", std::string(fileName).c_str()));
  }
}

}  // namespace kv

namespace kv {

TVariant NewScriptStringList(TProgramInfo& info, std::unique_ptr<TScrStringList> list) {
  TVariant obj = info.Vars("TStringList")->GetConstructor("Create", list.get())->Call()->Value();
  // Released only after the call, so that an exception from it leaves the list with the
  // unique_ptr, which frees it.
  list.release();  // the script object's now
  return obj;
}

TScrStringList* ReadStringList(TProgramInfo& info, std::string_view name) {
  // An external object of another class gives null as well.
  return dynamic_cast<TScrStringList*>(info.ReadVarExternalObject(name));
}

}  // namespace kv

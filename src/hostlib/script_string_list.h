// TScrStringList: the string list behind every script TStrings and TStringList. Each string
// carries a counted reference to a script object (or none), taken when stored and released when
// the string goes. Strings compare ignoring case, by the Windows-1252 letter mapping.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"
#include "script/external_object.h"
#include "script/variant.h"

namespace kv {

KV_EXCEPTION(EStringListError, Exception);

// Values of Duplicates: what adding a string already in a sorted list does.
enum : int32_t { dupIgnore = 0, dupError = 1, dupAccept = 2 };

class TScrStringList : public TExternalObject {
public:
  KV_HOST_CLASS(TScrStringList, TExternalObject)

  // -1, 0 or 1, ignoring case; the order of sorting and searching.
  static int CompareStrings(std::string_view a, std::string_view b);

  int Count() const { return static_cast<int>(items_.size()); }
  // Index errors raise EStringListError "List index out of bounds (%d)".
  const std::string& Get(int index) const;
  const TVariant& GetObject(int index) const;
  void Put(int index, std::string s);  // refused on a sorted list, before the index check
  void PutObject(int index, TVariant obj);

  // Appends, or on a sorted list inserts at the sorted place; a duplicate in a sorted list is
  // ignored (the existing index returned), refused or accepted as Duplicates says.
  int Add(std::string s) { return AddObject(std::move(s), TVariant()); }
  int AddObject(std::string s, TVariant obj);
  void AddStrings(const TScrStringList& source);
  void Insert(int index, std::string s) { InsertObject(index, std::move(s), TVariant()); }
  void InsertObject(int index, std::string s, TVariant obj);  // refused on a sorted list; index 0..Count
  void Delete(int index);
  void Exchange(int index1, int index2);  // allowed on sorted lists
  // Moves an item; every check comes before anything changes.
  void Move(int curIndex, int newIndex);
  void Clear();

  // Halving search: true when found; `index` is the match (the first of equal ones with
  // dupAccept) or where `s` would be inserted. Meaningful on sorted content only.
  bool Find(std::string_view s, int& index) const;
  void Sort();  // does nothing on a list that keeps itself sorted
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);  // switching on sorts first
  int32_t Duplicates() const { return duplicates_; }
  void SetDuplicates(int32_t value) { duplicates_ = value; }

  int IndexOf(std::string_view s) const;
  int IndexOfName(std::string_view name) const;  // the part before the first '='
  int IndexOfObject(const TVariant& obj) const;   // the same script object (or both none)

  std::string Names(int index) const;  // before the first '='; empty without one
  std::string Values(std::string_view name) const;
  // A non-empty value sets "name=value" (refused on a sorted list before anything is added); an
  // empty one deletes the name's item.
  void SetValues(std::string_view name, std::string_view value);

  std::string Text() const;  // every string followed by CR LF
  void SetText(std::string_view text);
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  // Script paths (Windows or POSIX form). Reading fills the list only once the file is read;
  // saving replaces the file atomically. Failures raise EFOpenError/EFCreateError naming the file.
  void LoadFromFile(std::string_view fileName);
  void SaveToFile(std::string_view fileName) const;

private:
  struct TItem {
    std::string S;
    TVariant Obj;
  };
  void CheckIndex(int index, int limit) const;
  void CheckUnsorted() const;
  void InsertItem(int index, std::string s, TVariant obj);
  void QuickSort(int l, int r);

  std::vector<TItem> items_;
  bool sorted_ = false;
  int32_t duplicates_ = dupIgnore;
};

}  // namespace kv

namespace kv {

class TProgramInfo;

// Hands a filled host list to the script as a new object of ClassesX's TStringList (its
// constructor keeps the attached list); the script object owns the list from then on.
TVariant NewScriptStringList(TProgramInfo& info, std::unique_ptr<TScrStringList> list);
// The host list of a TStringList argument; none for nil.
TScrStringList* ReadStringList(TProgramInfo& info, std::string_view name);

}  // namespace kv

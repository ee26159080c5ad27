// TObjectList: the ordered list of counted script-object references behind the script classes
// TList, TStack and TQueue.
#pragma once
#include <vector>

#include "platform/exceptions.h"
#include "platform/text_utils.h"
#include "script/external_object.h"
#include "script/variant.h"

namespace kv {

class TObjectList : public TExternalObject {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Index errors raise EListError "List index out of bounds (%d)".
  const TVariant& Get(int index) const { return items_[Checked(index, Count())]; }
  void Put(int index, TVariant obj) { items_[Checked(index, Count())] = std::move(obj); }
  int Add(TVariant obj) {
    items_.push_back(std::move(obj));
    return Count() - 1;
  }
  void Insert(int index, TVariant obj) { items_.insert(items_.begin() + Checked(index, Count() + 1), std::move(obj)); }
  // Takes item `index` out and hands it back (the reference goes with it).
  TVariant Extract(int index) {
    TVariant obj = std::move(items_[Checked(index, Count())]);
    items_.erase(items_.begin() + index);
    return obj;
  }
  void Clear() {
    std::vector<TVariant> gone;  // released once the list is empty
    gone.swap(items_);
  }
  // The first index holding the same script object (nil matches nil); -1 when none.
  int IndexOf(const TVariant& obj) const {
    for (int i = 0; i < Count(); ++i)
      if (ObjectOf(items_[i]) == ObjectOf(obj)) return i;
    return -1;
  }
  static TRefObject* ObjectOf(const TVariant& v) { return v.IsObject() ? v.AsObject() : nullptr; }

private:
  static int Checked(int index, int limit) {
    if (index < 0 || index >= limit) throw EListError(Format("List index out of bounds (%d)", index));
    return index;
  }
  std::vector<TVariant> items_;
};

}  // namespace kv

// A case-folded index of the object names below one scene node, so that the map loader and
// unloader find a row's object without a walk of the whole scene per row. Its answer is the
// node's own FindChildNamed answer: a name held once maps straight to its object, a name held by
// several objects is looked up by FindChildNamed itself.
//
// The index is a TNameTable, so indexing or dropping an object allocates nothing: a map of
// 20,000 rows is indexed, searched and emptied without a heap block per name.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/name_table.h"

namespace kv {

class TGLBaseSceneObject;

class TSceneNameIndex {
public:
  // Indexes every named object below `root` (not the root itself).
  explicit TSceneNameIndex(TGLBaseSceneObject* root);

  // FindChildNamed(name) of the root: the object of that name below it, or nullptr.
  TGLBaseSceneObject* Find(std::string_view name) const;
  // FindChildNamed(name) of `node`, the root or a node below it.
  TGLBaseSceneObject* FindBelow(const TGLBaseSceneObject* node, std::string_view name) const;
  // True when an object of that name (ignoring letter case) lies outside `node`'s subtree (`node`
  // itself counts as inside).
  bool HeldOutside(const TGLBaseSceneObject* node, std::string_view name) const;
  TGLBaseSceneObject* Root() const { return root_; }
  // True when an indexed object has that name (ignoring letter case).
  bool Contains(std::string_view name) const;
  // The number of objects indexed.
  size_t Count() const { return names_.size(); }
  // Adds an object (not its children) that joined the root's subtree.
  void Add(TGLBaseSceneObject* object);
  // Drops `object` and its subtree (call before freeing it).
  void RemoveSubtree(TGLBaseSceneObject* object);
  // Drops every object `goes(object)` picks, in one pass over the index: for many objects at once,
  // cheaper than a RemoveSubtree each, which looks each name up again.
  template <class TGoes>
  void RemoveIf(TGoes&& goes) {
    names_.RemoveIf(goes);
  }

  // The name in ASCII lower case.
  static std::string Folded(std::string_view name);

private:
  void AddSubtree(TGLBaseSceneObject* object);
  void Remove(TGLBaseSceneObject* object);

  TGLBaseSceneObject* root_;
  TNameTable<TGLBaseSceneObject> names_;
};

// The name index of one root's subtree, kept from one map load or unload to the next, so that
// neither builds a whole index while the trees are as the last of them left them. Any other
// change of the scene trees (a script's new, renamed or freed object) moves TreeVersion on, and
// the next Take then builds the index anew.
class TKeptSceneNameIndex {
public:
  // The index of `root`'s subtree: the kept one while the trees are as Keep left them, else a new one.
  TSceneNameIndex& Take(TGLBaseSceneObject* root);
  // The taker has brought every change of the trees since Take into the index: it is kept until
  // the trees change again, unless the count of named objects below its root says that some
  // change went past it (a builder's own named children), when it is dropped.
  void Keep();

private:
  std::optional<TSceneNameIndex> index_;
  bool kept_ = false;
  unsigned long long version_ = 0;  // TreeVersion at Keep
};

// FindChildNamed of a root, kept for look-ups by name that come again and again (scripts ask by
// name every frame). The index is rebuilt only once the scene trees have stayed unchanged from
// one look-up to the next; while they change between every two look-ups, a look-up walks the
// tree as FindChildNamed does. So it never costs more than a walk per look-up plus one rebuild
// per spell of changes, and between changes it is one hash look-up.
class TSceneNameLookup {
public:
  // root->FindChildNamed(name).
  TGLBaseSceneObject* Find(TGLBaseSceneObject* root, std::string_view name);

private:
  std::optional<TSceneNameIndex> index_;
  unsigned long long indexVersion_ = 0;  // TreeVersion the index was built at
  unsigned long long lastVersion_ = 0;   // TreeVersion at the previous look-up
};

}  // namespace kv

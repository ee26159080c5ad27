// The case-folded name index of a scene subtree.
#include "game/map_name_index.h"

#include "core/scene/base_scene_object.h"

namespace kv {

std::string TSceneNameIndex::Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return folded;
}

TSceneNameIndex::TSceneNameIndex(TGLBaseSceneObject* root) : root_(root) {
  // Room for the first two levels at once (a map's objects are the children of the root's child
  // Scene), so that the table does not grow and rehash a dozen times on the way.
  size_t count = 0;
  for (int i = 0; i < root->ChildCount(); ++i) count += 1 + size_t(root->ChildAt(i)->ChildCount());
  names_.Reserve(count);
  for (int i = 0; i < root->ChildCount(); ++i) AddSubtree(root->ChildAt(i));
}

void TSceneNameIndex::AddSubtree(TGLBaseSceneObject* object) {
  Add(object);
  for (int i = 0; i < object->ChildCount(); ++i) AddSubtree(object->ChildAt(i));
}

void TSceneNameIndex::Add(TGLBaseSceneObject* object) { names_.Add(object); }

bool TSceneNameIndex::Contains(std::string_view name) const { return names_.Find(name) != nullptr; }

TGLBaseSceneObject* TSceneNameIndex::Find(std::string_view name) const {
  TGLBaseSceneObject* found = nullptr;
  bool several = false;
  names_.ForEachNamed(name, [&](TGLBaseSceneObject* object) {
    several = found != nullptr;
    found = object;
    return !several;
  });
  return several ? root_->FindChildNamed(std::string(name)) : found;
}

TGLBaseSceneObject* TSceneNameIndex::FindBelow(const TGLBaseSceneObject* node, std::string_view name) const {
  if (node == root_) return Find(name);
  TGLBaseSceneObject* found = nullptr;
  bool several = false;
  names_.ForEachNamed(name, [&](TGLBaseSceneObject* object) {
    if (object == node || !node->HoldsInSubtree(object)) return true;
    several = found != nullptr;
    found = object;
    return !several;
  });
  return several ? node->FindChildNamed(std::string(name)) : found;
}

bool TSceneNameIndex::HeldOutside(const TGLBaseSceneObject* node, std::string_view name) const {
  bool outside = false;
  names_.ForEachNamed(name, [&](TGLBaseSceneObject* object) {
    outside = !node->HoldsInSubtree(object);
    return !outside;
  });
  return outside;
}

void TSceneNameIndex::Remove(TGLBaseSceneObject* object) { names_.Remove(object); }

void TSceneNameIndex::RemoveSubtree(TGLBaseSceneObject* object) {
  Remove(object);
  for (int i = 0; i < object->ChildCount(); ++i) RemoveSubtree(object->ChildAt(i));
}

namespace {
size_t NamedBelow(const TGLBaseSceneObject* node) {
  size_t count = 0;
  for (int i = 0; i < node->ChildCount(); ++i) {
    const TGLBaseSceneObject* child = node->ChildAt(i);
    count += !child->Name().empty() + NamedBelow(child);
  }
  return count;
}
}  // namespace

TSceneNameIndex& TKeptSceneNameIndex::Take(TGLBaseSceneObject* root) {
  if (!kept_ || !index_ || index_->Root() != root || version_ != TGLBaseSceneObject::TreeVersion())
    index_.emplace(root);
  kept_ = false;
  return *index_;
}

void TKeptSceneNameIndex::Keep() {
  // Counting is a walk of the tree without a name read or a hash: far less than a new index.
  kept_ = index_ && index_->Count() == NamedBelow(index_->Root());
  version_ = TGLBaseSceneObject::TreeVersion();
}

TGLBaseSceneObject* TSceneNameLookup::Find(TGLBaseSceneObject* root, std::string_view name) {
  // The index holds no empty names; FindChildNamed("") answers an unnamed node.
  if (name.empty()) return root->FindChildNamed(std::string());
  const unsigned long long version = TGLBaseSceneObject::TreeVersion();
  if (!index_ || indexVersion_ != version || index_->Root() != root) {
    if (version != lastVersion_) {
      lastVersion_ = version;
      return root->FindChildNamed(std::string(name));
    }
    index_.emplace(root);
    indexVersion_ = version;
  }
  return index_->Find(name);
}

}  // namespace kv

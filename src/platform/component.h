// Components: objects with an owner that frees them, a name unique among the owner's components,
// and free notification so that references to a destroyed component can be cleared.
//
// Costs stay flat with the number of components an owner holds: names are found through a
// case-folded index, a component leaves its owner's list and its subscribers' lists without a
// search, and the owner tells of an arrival or departure only the owned components that asked to
// hear of their siblings (ListenToSiblings), not every one of them.
#pragma once
#include <functional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "platform/class_registry.h"
#include "platform/exceptions.h"
#include "platform/indexed_list.h"
#include "platform/name_table.h"
#include "platform/persistent.h"

namespace kv {

class TComponent;

// What a notification reports about the component it names.
enum TOperation { opInsert, opRemove };

// Flags of TComponent::ComponentState.
enum TComponentStateFlag : unsigned {
  csLoading = 1u << 0,     // being read from a stream or a table; setters should not react yet
  csReading = 1u << 1,
  csWriting = 1u << 2,
  csDestroying = 1u << 3,  // being destroyed (set on the component and everything it owns)
  csDesigning = 1u << 4,
  csUpdating = 1u << 5,
};
using TComponentState = unsigned;

// True when `name` is a valid identifier: a letter or underscore, then letters, digits or underscores.
bool IsValidIdent(std::string_view name);

// Base of every owned, named object of the engine and the game.
class TComponent : public TPersistent {
  KV_CLASS(TComponent)
public:
  using TOwnerClass = TComponent;  // the class registry creates components with an owner of this class

  // Creates the component and, when `owner` is given, inserts it among the owner's components.
  explicit TComponent(TComponent* owner = nullptr);
  // Frees every owned component, tells the components that asked for free notification, and
  // leaves the owner.
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // Marks the component (and its owned components) as being destroyed, then deletes it.
  void Free();
  // The first step of Free: marks it and tells every component that asked for free notification,
  // while it is still whole. For a caller that frees many at once and takes them out of their lists
  // in one pass between the two steps; Free then has no one left to tell.
  void TellFreeNotifications();

  // The component that frees this one; nullptr when none.
  TComponent* Owner() const { return owner_; }
  TPersistent* GetOwner() const override { return owner_; }
  // A component's name path is its name.
  std::string GetNamePath() const override { return name_; }
  // The name; empty or a valid identifier unique (ignoring letter case) among the owner's components.
  const std::string& Name() const { return name_; }
  // Renames; raises EComponentError for an invalid or duplicate name.
  virtual void SetName(const std::string& newName);
  // A free integer for the application's use.
  long long Tag() const { return tag_; }
  void SetTag(long long tag) { tag_ = tag; }

  // The owned components, in insertion order.
  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int index) const;
  // Position of this component among its owner's components; -1 without owner.
  int ComponentIndex() const;
  // Moves this component to `index` among its owner's components (none: nothing happens); raises
  // EListError "List index out of bounds (%d)" for an index outside the owner's list.
  void SetComponentIndex(int index);
  // The owned component of that name, ignoring letter case; nullptr for none or an empty name.
  // One hash look-up, whatever the number of owned components.
  TComponent* FindComponent(std::string_view name) const;
  // Adds `component` to the owned components (taking it from its former owner) and notifies opInsert.
  void InsertComponent(TComponent* component);
  // Takes `component` out of the owned components (without freeing it) and notifies opRemove.
  void RemoveComponent(TComponent* component);
  // RemoveComponent for many at once: each of `components` still owned here is told to
  // Notification in turn, as RemoveComponent tells it, then all leave the list and the name index
  // in one pass over each (far cheaper than one search each when they are many).
  void RemoveComponents(std::span<TComponent* const> components);
  // Frees every owned component, last first.
  void DestroyComponents();

  TComponentState ComponentState() const { return state_; }
  // True when any of `flags` is in ComponentState.
  bool InState(TComponentState flags) const { return (state_ & flags) != 0; }
  // Enter and leave the loading state; Loaded is where a component finishes its set-up after loading.
  void Loading() { state_ |= csLoading; }
  virtual void Loaded() { state_ &= ~TComponentState(csLoading); }
  void Updating() { state_ |= csUpdating; }
  void Updated() { state_ &= ~TComponentState(csUpdating); }
  // Sets csDestroying on this component and everything it owns.
  void Destroying();

  // Asks that `component` be sent Notification(this, opRemove) when this one is destroyed
  // (and the other way round).
  void FreeNotification(TComponent* component);
  // Cancels a FreeNotification, both ways.
  void RemoveFreeNotification(TComponent* component);
  // Cancels, both ways, the FreeNotification of every component `drops` picks, in one pass over
  // this one's list: for a component that follows many others which go at once.
  void RemoveFreeNotificationsIf(const std::function<bool(const TComponent*)>& drops);

  // Asks to be told (Notification) of every component inserted among or removed from the owner's
  // components, for as long as this one is owned. Off by default: a component that keeps a
  // reference to another asks FreeNotification of it instead, which costs nothing per sibling.
  void ListenToSiblings(bool listen = true);
  bool ListensToSiblings() const { return listensToSiblings_; }

  // ---- Streaming hooks: how a component stream walks a tree of components and rebuilds it ----
  using TGetChildProc = std::function<void(TComponent* child)>;
  // Calls `proc` for each child this component streams inside itself, in order (none here); `root`
  // is the stream's root component.
  virtual void GetChildren(const TGetChildProc& proc, TComponent* root) { (void)proc, (void)root; }
  // The component this one is streamed inside; none here.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }
  // Reading: places this component inside `parent` (nothing here).
  virtual void SetParentComponent(TComponent* parent) { (void)parent; }
  // Reading: moves `child` to position `order` among this component's streamed children (nothing here).
  virtual void SetChildOrder(TComponent* child, int order) { (void)child, (void)order; }

  // Told when `component` is inserted among, or removed from, the owner's components (when this
  // one listens to its siblings) or when a component it asked to be notified of is destroyed.
  // The inherited one passes the news on to the owned components that listen to their siblings.
  // Overrides clear their references to the component on opRemove and call the inherited one.
  virtual void Notification(TComponent* component, TOperation operation);

protected:
  // Raises EComponentError when `newName` may not be given to `component` among this owner's components.
  virtual void ValidateRename(TComponent* component, std::string_view currentName,
                              std::string_view newName);

private:
  void ForgetFreeNotification(TComponent* component);
  // Keep the owner's name index in step with the owned components.
  void IndexName(TComponent* component);
  void UnindexName(TComponent* component);

  TComponent* owner_ = nullptr;
  std::string name_;
  long long tag_ = 0;
  TComponentState state_ = 0;
  bool listensToSiblings_ = false;
  TIndexedList<TComponent> components_;
  TNameTable<TComponent> componentNames_;  // the named owned components, by name
  std::vector<TComponent*> siblingListeners_;  // owned components that listen to their siblings
  TIndexedList<TComponent> freeNotifies_;
};

}  // namespace kv

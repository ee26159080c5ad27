// Components: ownership, names, free notification and states.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"

namespace kv {
namespace {

// Holds a reference to another component and clears it when that one goes.
class TWatcher : public TComponent {
  KV_CLASS(TWatcher)
public:
  using TComponent::TComponent;
  void SetTarget(TComponent* target) {
    if (target_) target_->RemoveFreeNotification(this);
    target_ = target;
    if (target_) target_->FreeNotification(this);
  }
  void SetPlainTarget(TComponent* target) { target_ = target; }
  TComponent* Target() const { return target_; }
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == opRemove && component == target_) target_ = nullptr;
    if (operation == opInsert) ++inserts;
    TComponent::Notification(component, operation);
  }
  int inserts = 0;

private:
  TComponent* target_ = nullptr;
};
KV_REGISTER_CLASS(TWatcher, TComponent)

// Records its own destruction and the component state seen by its owner at that moment.
class TTracked : public TComponent {
public:
  TTracked(TComponent* owner, std::vector<std::string>* log) : TComponent(owner), log_(log) {}
  ~TTracked() override { log_->push_back(Name() + (InState(csDestroying) ? ":destroying" : "")); }

private:
  std::vector<std::string>* log_;
};

TEST(Component, OwnerFreesOwnedComponentsLastFirst) {
  std::vector<std::string> log;
  auto* owner = new TComponent();
  auto* a = new TTracked(owner, &log);
  a->SetName("A");
  auto* b = new TTracked(owner, &log);
  b->SetName("B");
  new TTracked(a, &log);  // grandchild, unnamed
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(b->ComponentIndex(), 1);
  EXPECT_EQ(a->ComponentCount(), 1);
  EXPECT_THROW(owner->Components(2), EListError);
  owner->Free();
  // A derived destructor runs before the base frees what the component owns.
  EXPECT_EQ(log, (std::vector<std::string>{"B:destroying", "A:destroying", ":destroying"}));
}

TEST(Component, FreeingAnOwnedComponentTakesItFromItsOwner) {
  TComponent owner;
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  delete a;
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), b);
  EXPECT_EQ(b->ComponentIndex(), 0);
}

TEST(Component, NamesAreIdentifiersUniqueAmongTheOwnersComponentsAnyCase) {
  TComponent owner;
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Cube_1");
  EXPECT_EQ(owner.FindComponent("CUBE_1"), a);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  EXPECT_EQ(owner.FindComponent("cube"), nullptr);
  a->SetName("cube_1");  // a case change of one's own name is no clash
  try {
    b->SetName("CUBE_1");
    FAIL() << "duplicate accepted";
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), "A component named CUBE_1 already exists");
  }
  EXPECT_EQ(b->Name(), "");
  for (const char* bad : {"1abc", "a b", "a-b", "é"}) {
    try {
      b->SetName(bad);
      FAIL() << bad << " accepted";
    } catch (const EComponentError& e) {
      EXPECT_EQ(e.Message(), std::string("\"") + bad + "\" is not a valid component name.");
    }
  }
  b->SetName("_x9");
  b->SetName("");  // empty names never clash
  owner.SetName("CUBE_1");  // an owner's own name is not among its components' names
  a->SetName("");
  EXPECT_EQ(owner.FindComponent("cube_1"), nullptr);

  // Moving a named component into an owner that already has that name is refused.
  TComponent other;
  auto* c = new TComponent(&other);
  c->SetName("_X9");
  b->SetName("_x9");
  EXPECT_THROW(owner.InsertComponent(c), EComponentError);
  EXPECT_EQ(c->Owner(), &other);
  EXPECT_EQ(other.FindComponent("_x9"), c);

  // The names follow renames, refused renames and moves between owners.
  c->SetName("Moved");
  EXPECT_EQ(other.FindComponent("_x9"), nullptr);
  EXPECT_THROW(a->SetName("_X9"), EComponentError);
  EXPECT_EQ(owner.FindComponent("_x9"), b);
  owner.InsertComponent(c);
  EXPECT_EQ(other.FindComponent("moved"), nullptr);
  EXPECT_EQ(owner.FindComponent("MOVED"), c);
  delete c;
  EXPECT_EQ(owner.FindComponent("moved"), nullptr);
  b->SetName("Moved");  // the name is free again
}

TEST(Component, FreeNotificationClearsReferencesToDestroyedComponents) {
  // Watcher and target unrelated by ownership.
  auto* target = new TComponent();
  TWatcher watcher;
  watcher.SetTarget(target);
  delete target;
  EXPECT_EQ(watcher.Target(), nullptr);

  // Watcher destroyed first: the target must not notify a dead watcher later.
  auto* target2 = new TComponent();
  auto* watcher2 = new TWatcher();
  watcher2->SetTarget(target2);
  delete watcher2;
  delete target2;

  // Cancelled notification: the reference is no longer cleared.
  auto* target3 = new TComponent();
  TWatcher watcher3;
  watcher3.SetTarget(target3);
  target3->RemoveFreeNotification(&watcher3);
  delete target3;
  EXPECT_NE(watcher3.Target(), nullptr);
}

// Records the components it is told are going, in order.
class TRemovalLog : public TComponent {
public:
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == opRemove) removed.push_back(component);
    TComponent::Notification(component, operation);
  }
  std::vector<TComponent*> removed;
};

// A map's objects leave in the order they came (first first), which long lists must take without
// losing their order, names or subscriptions.
TEST(Component, ManyComponentsLeavingInArrivalOrderKeepTheRestInOrder) {
  TComponent owner;
  TRemovalLog log;
  std::vector<TComponent*> all;
  for (int i = 0; i < 100; ++i) {
    all.push_back(new TComponent(&owner));
    all.back()->SetName("C" + std::to_string(i));
    all.back()->FreeNotification(&log);
  }
  std::vector<TComponent*> kept, freed;
  for (int i = 0; i < 100; ++i) {
    if (i % 3 == 2) {
      kept.push_back(all[size_t(i)]);
      continue;
    }
    freed.push_back(all[size_t(i)]);
    all[size_t(i)]->Free();
    if (i == 49) { EXPECT_EQ(owner.FindComponent("C51")->ComponentIndex(), 17); }  // read while holes remain
  }
  EXPECT_EQ(log.removed, freed);
  ASSERT_EQ(owner.ComponentCount(), int(kept.size()));
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    EXPECT_EQ(owner.Components(i), kept[size_t(i)]);
    EXPECT_EQ(kept[size_t(i)]->ComponentIndex(), i);
  }
  EXPECT_EQ(owner.FindComponent("C0"), nullptr);
  EXPECT_EQ(owner.FindComponent("c2"), kept[0]);
  kept.back()->SetComponentIndex(0);
  EXPECT_EQ(owner.Components(0), kept.back());
  EXPECT_EQ(owner.Components(1), kept.front());
  // The log unsubscribed from each freed one, and still hears the rest.
  log.removed.clear();
  owner.DestroyComponents();
  EXPECT_EQ(log.removed.size(), kept.size());
}

// Many leaving at once: each is told to the owner's listeners in the order given, as one by one,
// and the rest keep their order, places and names; one not owned here is passed over.
TEST(Component, ManyComponentsRemovedAtOnceLeaveAsOneByOneAndKeepTheRestInOrder) {
  TComponent owner;
  auto* listener = new TRemovalLog();
  owner.InsertComponent(listener);
  listener->ListenToSiblings();
  TComponent elsewhere;
  auto* foreign = new TComponent(&elsewhere);
  std::vector<TComponent*> kept{listener}, leaving;
  for (int i = 0; i < 100; ++i) {
    auto* c = new TComponent(&owner);
    c->SetName("C" + std::to_string(i));
    (i % 3 == 2 ? kept : leaving).push_back(c);
  }
  std::reverse(leaving.begin(), leaving.end());  // told in the order given, not the list's
  owner.FreeNotification(leaving[0]);             // a subscription either way, dropped as it leaves
  std::vector<TComponent*> asked = leaving;
  asked.insert(asked.begin() + 5, foreign);
  asked.push_back(nullptr);
  owner.RemoveComponents(asked);

  EXPECT_EQ(listener->removed, leaving);
  EXPECT_EQ(foreign->Owner(), &elsewhere);
  ASSERT_EQ(owner.ComponentCount(), int(kept.size()));
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    EXPECT_EQ(owner.Components(i), kept[size_t(i)]);
    EXPECT_EQ(kept[size_t(i)]->ComponentIndex(), i);
  }
  EXPECT_EQ(owner.FindComponent("C0"), nullptr);
  EXPECT_EQ(owner.FindComponent("c98"), kept.back());
  for (TComponent* c : leaving) EXPECT_EQ(c->Owner(), nullptr);
  // The names are free again; the ones that left are freed without reaching the owner.
  (new TComponent(&owner))->SetName("C0");
  for (TComponent* c : leaving) c->Free();
  EXPECT_EQ(owner.ComponentCount(), int(kept.size()) + 1);
}

TEST(Component, SiblingsLearnOfEachOthersRemovalThroughTheOwner) {
  TComponent owner;
  auto* watcher = new TWatcher(&owner);
  auto* deaf = new TWatcher(&owner);
  watcher->ListenToSiblings();
  auto* target = new TComponent(&owner);
  EXPECT_EQ(watcher->inserts, 1);  // told of the sibling's arrival
  EXPECT_EQ(deaf->inserts, 0);     // only listeners are told
  // A listener keeps listening when it moves to another owner, and only there; it is told of its
  // own arrival too, as of every arrival.
  TComponent other;
  other.InsertComponent(watcher);
  EXPECT_EQ(watcher->inserts, 2);
  new TComponent(&owner);
  EXPECT_EQ(watcher->inserts, 2);
  new TComponent(&other);
  EXPECT_EQ(watcher->inserts, 3);
  owner.InsertComponent(watcher);
  EXPECT_EQ(watcher->inserts, 4);
  // A plain reference cleared through the owner, without free notification.
  watcher->SetPlainTarget(target);
  target->Free();
  EXPECT_EQ(watcher->Target(), nullptr);
  watcher->ListenToSiblings(false);
  new TComponent(&owner);
  EXPECT_EQ(watcher->inserts, 4);
  // Owner torn down with a watcher whose target is a later sibling: no dangling notifications.
  auto* owner2 = new TComponent();
  auto* w2 = new TWatcher(owner2);
  w2->SetTarget(new TComponent(owner2));
  delete owner2;
}

// A derived component and a watcher that checks, when told of its going, that it is still whole.
class TPart : public TComponent {
public:
  using TComponent::TComponent;
};

class TWholeChecker : public TComponent {
public:
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == opRemove) seenWhole.push_back(dynamic_cast<TPart*>(component) != nullptr);
    TComponent::Notification(component, operation);
  }
  std::vector<bool> seenWhole;
};

TEST(Component, FreeAndOwnersTellSubscribersWhileTheComponentIsWhole) {
  TWholeChecker checker;
  auto* freed = new TPart();
  freed->FreeNotification(&checker);
  freed->Free();
  auto* owner = new TComponent();
  (new TPart(owner))->FreeNotification(&checker);
  owner->Free();
  EXPECT_EQ(checker.seenWhole, (std::vector<bool>{true, true}));
}

TEST(Component, LoadingStateAndCreationByClassName) {
  TComponent owner;
  const TClassInfo* info = FindClass("twatcher");
  auto* made = static_cast<TComponent*>(info->Create(&owner));
  EXPECT_EQ(made->Owner(), &owner);
  EXPECT_TRUE(made->Is<TWatcher>());
  made->Loading();
  EXPECT_TRUE(made->InState(csLoading));
  made->Loaded();
  EXPECT_FALSE(made->InState(csLoading));
  EXPECT_EQ(made->ComponentState(), 0u);
  TObject notAComponent;
  std::unique_ptr<TObject> orphan(info->Create(&notAComponent));
  EXPECT_EQ(static_cast<TComponent*>(orphan.get())->Owner(), nullptr);
}

// An owner whose component part does not start the object (another base comes first), and one of
// a class without a record of its own: the made component is owned by that very component part.
struct TOtherBase {
  virtual ~TOtherBase() = default;
  long long Padding[3] = {};
};
class TLaterComponent : public TOtherBase, public TComponent {
  KV_CLASS(TLaterComponent)
public:
  using TComponent::TComponent;
};
KV_CLASS_IMPL(TLaterComponent, TComponent)
class TUnrecordedWatcher : public TWatcher {
public:
  using TWatcher::TWatcher;
};

TEST(Component, CreationByClassNameOwnsByTheOwnersComponentPart) {
  TLaterComponent later;
  TUnrecordedWatcher unrecorded;
  for (TComponent* owner : {static_cast<TComponent*>(&later), static_cast<TComponent*>(&unrecorded)}) {
    TObject* asObject = owner;
    auto* made = static_cast<TComponent*>(TWatcher::StaticClass()->Create(asObject));
    EXPECT_EQ(made->Owner(), owner);
    ASSERT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0), made);
  }
}

}  // namespace
}  // namespace kv

// Effect managers and their effects: attachment from either side, the stored manager name, the
// cadencer subscription and the redraw signal to the effects' owners.
#include <gtest/gtest.h>

#include "core/scene/base_scene_object.h"
#include "core/view/cadencer.h"
#include "platform/assertion.h"
#include "platform/binary_properties.h"
#include "platform/streams.h"
#include "world/fire_fx.h"
#include "world/thor_fx.h"

namespace kv {
namespace {

// A node that counts the changes signalled to it.
class TSignalledObject : public TGLBaseSceneObject {
public:
  using TGLBaseSceneObject::TGLBaseSceneObject;
  // The call is not passed on to the base class, so the test sees just the count and the last
  // sender.
  void SignalChange(TObject* sender) override {
    ++signals;
    lastSender = sender;
  }
  int signals = 0;
  TObject* lastSender = nullptr;
};

template <class Effect>
Effect* AddEffect(TGLBaseSceneObject& object) {
  // The cast is unchecked. It holds because the class handed to AddEffectOfClass is that of Effect
  // itself.
  return static_cast<Effect*>(object.Effects().AddEffectOfClass(XCollectionItemClassOf<Effect>()));
}

TEST(EffectManagers, EffectsAttachOnceAndEitherSideDetachesWhenDestroyed) {
  TGLBaseSceneObject object;
  auto* first = AddEffect<TGLBFireFX>(object);
  auto* second = AddEffect<TGLBFireFX>(object);
  {
    // The manager lives in this inner block so that it is destroyed while `first`, which belongs
    // to the outer `object`, is still attached to it.
    TGLFireFXManager manager;
    first->SetManager(&manager);
    // Setting the same manager again must not enter the effect a second time: the list below has
    // two clients, `first` and `second`, not three.
    first->SetManager(&manager);
    second->SetManager(&manager);
    EXPECT_EQ(manager.Clients().size(), 2u);
    // A destroyed effect takes itself out of its manager's clients, which would otherwise keep a
    // dangling pointer.
    delete second;
    ASSERT_EQ(manager.Clients().size(), 1u);
    EXPECT_EQ(manager.Clients()[0], first);

    TGLFireFXManager other;
    first->SetManager(&other);
    EXPECT_TRUE(manager.Clients().empty());
    // Moving back matters for the end of the block: `other` is destroyed first, without clients,
    // and then `manager` with `first` attached. The check after the block shows that the manager
    // cleared the effect's pointer.
    first->SetManager(&manager);
  }
  EXPECT_EQ(first->Manager(), nullptr);
}

TEST(EffectManagers, StoredEffectsFindTheirManagerByNameAndClass) {
  TComponent owner;
  auto* fire = new TGLFireFXManager(&owner);
  fire->SetName("Flames");
  auto* thor = new TGLThorFXManager(&owner);
  thor->SetName("Bolt");

  TGLBaseSceneObject object;
  AddEffect<TGLBFireFX>(object)->SetManager(fire);
  AddEffect<TGLBThorFX>(object)->SetManager(thor);
  AddEffect<TGLBFireFX>(object);  // no manager: stored with an empty name
  const TBinaryProperties stored = WriteBinaryProperties(object);

  TGLBaseSceneObject copy;
  ReadBinaryProperties(copy, stored);
  // Loading takes two steps: the read restores the effects, and FinishLoading follows before their
  // managers are looked at. The managers must exist under their stored names by then.
  copy.Effects().FinishLoading();
  ASSERT_EQ(copy.Effects().Count(), 3);
  EXPECT_EQ(static_cast<TGLBFireFX*>(copy.Effects().ItemAt(0))->Manager(), fire);
  EXPECT_EQ(static_cast<TGLBThorFX*>(copy.Effects().ItemAt(1))->Manager(), thor);
  EXPECT_EQ(static_cast<TGLBFireFX*>(copy.Effects().ItemAt(2))->Manager(), nullptr);

  // A name that only a manager of the other kind bears, or none, leaves the effect without one.
  thor->SetName("Flames2");
  // The stored data still says "Flames" and "Bolt". After both renamings no manager bears either
  // name, so both effects must end without a manager rather than with a wrong one.
  fire->SetName("Other");
  TGLBaseSceneObject renamed;
  ReadBinaryProperties(renamed, stored);
  renamed.Effects().FinishLoading();
  EXPECT_EQ(static_cast<TGLBFireFX*>(renamed.Effects().ItemAt(0))->Manager(), nullptr);
  EXPECT_EQ(static_cast<TGLBThorFX*>(renamed.Effects().ItemAt(1))->Manager(), nullptr);
}

TEST(EffectManagers, CaptionsAndAssignCopyTheManager) {
  EXPECT_EQ(XCollectionItemClassOf<TGLBFireFX>()->DisplayCaption(), "FireFX");
  EXPECT_EQ(XCollectionItemClassOf<TGLBFireFX>()->DisplayDescription(), "Fire FX");
  EXPECT_EQ(XCollectionItemClassOf<TGLBThorFX>()->DisplayCaption(), "ThorFX");
  EXPECT_EQ(XCollectionItemClassOf<TGLBThorFX>()->DisplayDescription(), "Thor FX");
  // The lookup by name must give the very same class object, not an equal one, as the pointers are
  // compared.
  EXPECT_EQ(LookUpXCollectionItemClass("TGLBFireFX"), XCollectionItemClassOf<TGLBFireFX>());
  EXPECT_EQ(LookUpXCollectionItemClass("TGLBThorFX"), XCollectionItemClassOf<TGLBThorFX>());

  TGLThorFXManager manager;
  TGLBaseSceneObject a, b;
  auto* source = AddEffect<TGLBThorFX>(a);
  source->SetManager(&manager);
  source->SetName("Zap");
  auto* copy = AddEffect<TGLBThorFX>(b);
  copy->Assign(source);
  EXPECT_EQ(copy->Manager(), &manager);
  EXPECT_EQ(copy->Name(), "Zap");
  // Assign attaches the copy like SetManager does, so the manager knows both effects and can
  // signal both owners.
  EXPECT_EQ(manager.Clients().size(), 2u);
}

TEST(EffectManagers, TheCadencerStepsSubscribedManagersWhichSignalTheirEffectsOwners) {
  TComponent owner;
  auto* cadencer = new TGLCadencer(&owner);
  // In manual mode time advances at the calls of Tick below, which keeps the signal counts exact.
  cadencer->SetMode(cmManual);
  auto* manager = new TGLThorFXManager(&owner);
  manager->SetCadencer(cadencer);
  TSignalledObject object;
  auto* effect = AddEffect<TGLBThorFX>(object);
  effect->SetManager(manager);

  cadencer->Tick();
  EXPECT_EQ(manager->Points().size(), 64u);
  EXPECT_EQ(object.signals, 1);
  // The signal travels from the cadencer to the manager, on to its effect and then to the object
  // that owns the effect. The sender the object sees is therefore the effect, not the manager.
  EXPECT_EQ(object.lastSender, effect);

  // Without a cadencer the manager is no longer stepped, so the next tick leaves the count at 1.
  manager->SetCadencer(nullptr);
  cadencer->Tick();
  EXPECT_EQ(object.signals, 1);

  manager->SetCadencer(cadencer);
  // The cadencer goes first here, so the manager has to drop its pointer to it by itself.
  delete cadencer;
  EXPECT_EQ(manager->Cadencer(), nullptr);
}

TEST(EffectManagers, AnArchiveOfAnotherVersionFailsAnAssertion) {
  for (const int version : {0, 1}) {
    TMemoryStream stream;
    {
      // The inner block ends the writer before the stream is rewound, so nothing it may hold back
      // is missing when the reader starts.
      TBinaryWriter writer(stream);
      TGLObjectPostEffect().SaveToWriter(writer);  // the data every post effect writes first
      // The effect's own data follows the base data: a version, then the manager's name, here
      // empty. Version 0 loads; version 1 must stop at the assertion.
      writer.WriteInteger(version);
      writer.WriteString("");
    }
    stream.SetPosition(0);
    TBinaryReader reader(stream);
    TGLBThorFX effect;
    if (version == 0) EXPECT_NO_THROW(effect.LoadFromReader(reader));
    else EXPECT_THROW(effect.LoadFromReader(reader), EAssertionFailed);
  }
}

}  // namespace
}  // namespace kv

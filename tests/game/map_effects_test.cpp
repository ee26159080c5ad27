// The effect-list pass: fire and lightning effects from a map's EfectList column and their tables,
// the effect code lookups, and the game's effect classes.
#include <gtest/gtest.h>

#include <fstream>

#include "core/view/cadencer.h"
#include "game/game_effects.h"
#include "game/map_effects.h"
#include "map_fixture.h"
#include "platform/binary_properties.h"
#include "sound/sound_emitter.h"
#include "sound/sound_manager.h"
#include "sound/sound_fixtures.h"

namespace kv::test {
namespace {

using TRow = std::map<std::string, std::string>;

// Builds a map row with unit scale. The effects text is passed on unparsed, so a test can also
// hand in malformed lists.
TRow Row(const std::string& name, const std::string& tipo, const std::string& effects) {
  return {{"Nome", name}, {"Tipo", tipo}, {"ScaleX", "1"}, {"ScaleY", "1"}, {"ScaleZ", "1"}, {"EfectList", effects}};
}

const TRow kEmptyIndexRow = {};

// The parts within each vector and colour differ, so swapped columns show up in the checks. Column
// names must stay spelled as they are, "InitialColorGree" included: the expected green of 0.2 is
// read through that key.
const TRow kFlame = {{"Codigo", "4"},        {"Nome", "Flame"},           {"Disabled", "False"},
                     {"FireBurst", "1.5"},   {"FireCrown", "0.25"},       {"FireDensity", "0.75"},
                     {"FireDirX", "1"},      {"FireDirY", "2"},           {"FireDirZ", "3"},
                     {"FireEvaporation", "0.5"}, {"FireRadius", "0.125"}, {"InitialDirX", "4"},
                     {"InitialDirY", "5"},   {"InitialDirZ", "6"},        {"InitialColorRed", "0.1"},
                     {"InitialColorGree", "0.2"}, {"InitialColorBlue", "0.3"}, {"InitialColorAlpha", "0.4"},
                     {"MaxParticles", "50"}, {"OuterColorRed", "0.5"},    {"OuterColorGree", "0.6"},
                     {"OuterColorBlue", "0.7"}, {"OuterColorAlpha", "0.8"}, {"ParticleInterval", "0.05"},
                     {"ParticleLife", "2.5"}, {"ParticleSize", "0.3"},    {"ObjReference", "Elsewhere"}};

// The flags are mixed on purpose of the checks: Core and Disabled are true, Glow is false. The
// alpha columns come first here, while the colours are compared as red, green, blue, alpha.
const TRow kBolt = {{"Codigo", "9"},           {"Nome", "Bolt"},           {"Core", "True"},
                    {"CoreColorAlpha", "0.4"}, {"CoreColorRed", "0.1"},    {"CoreColorGreen", "0.2"},
                    {"CoreColorBlue", "0.3"},  {"Disabled", "True"},       {"Glow", "False"},
                    {"GlowSize", "0.6"},       {"InnerColorAlpha", "0.8"}, {"InnerColorRed", "0.5"},
                    {"InnerColorGreen", "0.6"}, {"InnerColorBlue", "0.7"}, {"MaxPoints", "12"},
                    {"OutenerColorAlpha", "0.25"}, {"OutenerColorRed", "0.9"}, {"OutenerColorGreen", "1"},
                    {"OutenerColorBlue", "0"}, {"TargetPointX", "7"},      {"TargetPointY", "8"},
                    {"TargetPointZ", "9"},     {"Vibrate", "0.35"},        {"Wildness", "1.25"}};

class MapEffects : public MapFixture, public testing::Test {
protected:
  void WriteFires(const TRows& rows) { WriteTable(root_ / "Data" / "FireEfects.zrd", "CDSFireEfect", rows); }
  void WriteRays(const TRows& rows) { WriteTable(root_ / "Data" / "RayEffects.zrd", "CDSRayEfect", rows); }
  // Loads the map, then runs the effect pass on it.
  void LoadWithEffects(const std::string& map) {
    Load(map);
    // The pass reads the map file itself through this path, separately from the load, and attaches
    // effects to the objects that the load has built. It must therefore run second.
    ApplyEffectLists(world_, cadencer_, "Mapas\\" + map);
  }
  // Dereferences without a check, so the named object has to exist. Tests that expect no object
  // ask the scene directly.
  TGLBaseSceneObject& Object(const std::string& name) { return *scene_->FindChildNamed(name); }
  // Checks the filter as well as the open state, since a filter left on would hide rows from the
  // next reader of the same table. Tests also call it after failures, where the pass ends early.
  void ExpectEveryTableClosed() {
    for (TClientDataSet* table : data_.Tables()) {
      SCOPED_TRACE(table->Name());
      EXPECT_FALSE(table->Active());
      EXPECT_FALSE(table->Filtered());
    }
  }
  // The form is passed as the owner, so the fixture does not delete the cadencer itself.
  TGLCadencer* cadencer_ = new TGLCadencer(&form_);
};

TEST(EffectLists, EntriesEndAtHashesAndSplitAtTheLastAmpersand) {
  // Trace of "Plain#&Ray##": "Plain" has no ampersand and is dropped, "&Ray" gives an empty name
  // with kind Ray, and the empty text before the last hash gives nothing. Text after the final
  // hash is dropped too, as with "Two&Ray".
  const struct {
    const char* List;
    std::vector<std::pair<std::string, std::string>> Entries;
  } cases[] = {
      {"Torch1&Fire#Hum&Audio#", {{"Torch1", "Fire"}, {"Hum", "Audio"}}},
      {"A&B&Ray#", {{"A&B", "Ray"}}},
      {"Last&Fire", {}},  // no final '#'
      {"One&Fire#Two&Ray", {{"One", "Fire"}}},
      {"Plain#&Ray##", {{"", "Ray"}}},  // an entry without '&' has no kind
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> entries;
    // Entries are turned into pairs of strings, which can be compared as a whole and printed when
    // they differ.
    for (const TEffectListEntry& e : ParseEffectList(c.List)) entries.emplace_back(e.Name, e.Kind);
    EXPECT_EQ(entries, c.Entries) << c.List;
  }
}

TEST_F(MapEffects, FireAndRayEntriesAddEffectsWithTheirOwnManagersSetFromTheirRows) {
  // The row "Other" comes first, so taking the first row instead of looking up the name would give
  // code 1 and not 4.
  WriteFires({{{"Codigo", "1"}, {"Nome", "Other"}}, kFlame});
  WriteRays({kBolt});
  // Four entries, of which the third has its kind in lower case. Kinds are compared by case, so
  // three effects result, in list order: fire, ray, fire.
  WriteMap("E.zrm", {Row("Torch", "Cube", "Flame&Fire#Bolt&Ray#Flame&fire#Flame&Fire#")}, &kEmptyIndexRow);
  LoadWithEffects("E.zrm");
  EXPECT_EQ(Boxes(), "");
  ExpectEveryTableClosed();

  TGLBaseSceneObject& torch = Object("Torch");
  ASSERT_EQ(torch.Effects().Count(), 3);  // "fire" is no kind
  auto* fire = dynamic_cast<TGameFireEfect*>(torch.Effects().ItemAt(0));
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->Name(), "FireEfect");
  EXPECT_EQ(fire->CodObjeto, 4);
  EXPECT_EQ(fire->CodMaterial, -1);
  TGLFireFXManager* m = fire->EffectManager;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(fire->Manager(), m);
  EXPECT_EQ(m->Owner(), &form_);
  EXPECT_EQ(m->Cadencer(), cadencer_);
  // The reference is the object that carries the effect, although the row's ObjReference column
  // says "Elsewhere".
  EXPECT_EQ(m->Reference(), &torch);
  EXPECT_FALSE(m->Disabled());
  EXPECT_FLOAT_EQ(m->FireBurst(), 1.5f);
  EXPECT_FLOAT_EQ(m->FireCrown(), 0.25f);
  EXPECT_FLOAT_EQ(m->FireDensity(), 0.75f);
  // Directions are read back with a fourth component of 0, so they compare as vectors and not as
  // points.
  EXPECT_EQ(m->FireDir()->AsVector(), (TVector4f{1, 2, 3, 0}));
  EXPECT_FLOAT_EQ(m->FireEvaporation(), 0.5f);
  EXPECT_FLOAT_EQ(m->FireRadius(), 0.125f);
  EXPECT_EQ(m->InitialDir()->AsVector(), (TVector4f{4, 5, 6, 0}));
  EXPECT_EQ(m->InnerColor()->Color(), (TVector4f{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(m->OuterColor()->Color(), (TVector4f{0.5f, 0.6f, 0.7f, 0.8f}));
  EXPECT_EQ(m->MaxParticles(), 50);
  EXPECT_FLOAT_EQ(m->ParticleInterval(), 0.05f);
  EXPECT_EQ(m->ParticleLife(), 2);  // 2.5 rounded, halves to even
  EXPECT_FLOAT_EQ(m->ParticleSize(), 0.3f);

  auto* ray = dynamic_cast<TGameRayEfect*>(torch.Effects().ItemAt(1));
  ASSERT_NE(ray, nullptr);
  EXPECT_EQ(ray->Name(), "RayEfect");
  EXPECT_EQ(ray->CodObjeto, 9);
  EXPECT_EQ(ray->CodMaterial, -1);
  TGLThorFXManager* t = ray->EffectManager;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ray->Manager(), t);
  EXPECT_EQ(t->Owner(), &form_);
  EXPECT_EQ(t->Cadencer(), cadencer_);
  EXPECT_TRUE(t->Core());
  EXPECT_EQ(t->CoreColor()->Color(), (TVector4f{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_TRUE(t->Disabled());
  EXPECT_FALSE(t->Glow());
  EXPECT_FLOAT_EQ(t->GlowSize(), 0.6f);
  EXPECT_EQ(t->InnerColor()->Color(), (TVector4f{0.5f, 0.6f, 0.7f, 0.8f}));
  EXPECT_EQ(t->Maxpoints(), 12);
  EXPECT_EQ(t->OuterColor()->Color(), (TVector4f{0.9f, 1, 0, 0.25f}));
  EXPECT_EQ(t->Target()->AsVector(), (TVector4f{7, 8, 9, 0}));
  EXPECT_FLOAT_EQ(t->Vibrate(), 0.35f);
  EXPECT_FLOAT_EQ(t->Wildness(), 1.25f);

  // The second fire entry has a manager of its own; the game's clock steps them.
  auto* second = dynamic_cast<TGameFireEfect*>(torch.Effects().ItemAt(2));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->EffectManager, m);
  // Manual mode leaves stepping to the explicit Tick below, so the particle count does not depend
  // on time passing elsewhere.
  cadencer_->SetMode(cmManual);
  // With the interval off, a single tick fills the system up to the row's MaxParticles, 50,
  // instead of waiting 0.05 between particles.
  m->SetUseInterval(false);
  cadencer_->Tick();
  EXPECT_EQ(m->ParticleCount(), 50);
}

TEST_F(MapEffects, FreeingTheObjectFreesItsEffectsManagers) {
  // Counts the effect managers of either kind among the form's components; each successful cast
  // adds 1.
  const auto managers = [this] {
    int count = 0;
    for (int i = 0; i < form_.ComponentCount(); ++i) count += dynamic_cast<TGLEffectManager*>(form_.Components(i)) != nullptr;
    return count;
  };
  WriteFires({kFlame});
  WriteRays({kBolt});
  WriteMap("E.zrm", {Row("Torch", "Cube", "Flame&Fire#Bolt&Ray#")}, &kEmptyIndexRow);
  LoadWithEffects("E.zrm");
  EXPECT_EQ(managers(), 2);
  // The form owns the managers and outlives the object, so they would still be counted below if
  // the effects did not free them along with the object.
  delete &Object("Torch");
  EXPECT_EQ(managers(), 0);
  cadencer_->SetMode(cmManual);
  cadencer_->Tick();  // no freed manager is stepped
}

TEST_F(MapEffects, RowsWithoutObjectGetNothingAndUnknownNamesGetNullSettings) {
  WriteFires({kFlame});
  WriteRays({kBolt});
  // "lamp" builds nothing (a kind in the wrong case); "Nobody" names no effect row.
  WriteMap("E.zrm", {Row("Ghost", "cube", "Flame&Fire#"), Row("Box", "Cube", "Nobody&Fire#Nobody&Ray#")},
           &kEmptyIndexRow);
  LoadWithEffects("E.zrm");
  EXPECT_EQ(scene_->FindChildNamed("Ghost"), nullptr);
  TGLBaseSceneObject& box = Object("Box");
  ASSERT_EQ(box.Effects().Count(), 2);
  auto* fire = static_cast<TGameFireEfect*>(box.Effects().ItemAt(0));
  // An effect whose name is not found still gets added, with code 0 and a manager whose numbers
  // are zero and flags false. The lookup functions by name answer -1 in the same situation.
  EXPECT_EQ(fire->CodObjeto, 0);
  EXPECT_EQ(fire->EffectManager->MaxParticles(), 0);
  EXPECT_EQ(fire->EffectManager->ParticleInterval(), 0);
  auto* ray = static_cast<TGameRayEfect*>(box.Effects().ItemAt(1));
  EXPECT_EQ(ray->EffectManager->Maxpoints(), 0);
  EXPECT_FALSE(ray->EffectManager->Core());
  EXPECT_EQ(Boxes(), "");
  ExpectEveryTableClosed();
}

TEST_F(MapEffects, AMissingEffectTableShowsItsBoxAndEndsThePass) {
  for (const bool fireMissing : {true, false}) {
    SCOPED_TRACE(fireMissing ? "no fire table" : "no lightning table");
    // Both cases share one game folder, so the tables and the box log of the first case have to go
    // before the second. Otherwise the missing table would still be there, or the old box would be
    // read again.
    std::filesystem::remove(root_ / "Data" / "FireEfects.zrd");
    std::filesystem::remove(root_ / "Data" / "RayEffects.zrd");
    std::filesystem::remove(root_ / "boxes.log");
    if (fireMissing) WriteRays({kBolt});
    else WriteFires({kFlame});
    // Map and object names carry the case's letter, giving AF and BF or AR and BR, so a lookup in
    // the second case cannot find an object of the first.
    const std::string map = fireMissing ? "F.zrm" : "R.zrm";
    WriteMap(map, {Row("A" + map.substr(0, 1), "Cube", "Bolt&Ray#Flame&Fire#Bolt&Ray#Flame&Fire#"),
                   Row("B" + map.substr(0, 1), "Cube", "Bolt&Ray#Flame&Fire#")},
             &kEmptyIndexRow);
    LoadWithEffects(map);
    const std::string missing = fireMissing ? "Data/FireEfects.zrd\" not found!" : "Data/RayEffects.zrd\" not found!";
    EXPECT_NE(Boxes().find(missing), std::string::npos) << Boxes();
    // Without the fire table, the first Bolt entry still adds its effect and the next entry ends
    // the pass, leaving 1. Without the lightning table, the very first entry ends it, leaving 0.
    EXPECT_EQ(Object("A" + map.substr(0, 1)).Effects().Count(), fireMissing ? 1 : 0);
    // B starts with a Bolt entry that would work when only the fire table is missing. Its count of
    // 0 shows that the whole pass stops, not just the list of object A.
    EXPECT_EQ(Object("B" + map.substr(0, 1)).Effects().Count(), 0);
    ExpectEveryTableClosed();
  }
}

class MapAudio : public MapEffects {
protected:
  // The audio row Hum (a WAV file by its FileName) stored as Audio\Hum.zra, on the object Radio.
  void WriteHum(const std::string& stored) {
    // The file is found by the row's Nome; FileName contributes the extension that selects the
    // reader, while its folder and base name match nothing on disk. OriginObjectName differs from
    // the carrying object so that a test can tell which one is used.
    WriteTable(root_ / "Data" / "Audio.zrd", "CDSAudio",
               {{{"Codigo", "1"}, {"Nome", "Hum"}, {"FileName", "music\\hum.wav"}, {"MaxDistance", "40"},
                 {"MinDistance", "2"}, {"NumLoops", "3"}, {"OriginObjectName", "Elsewhere"}, {"Volume", "0.5"}}});
    std::filesystem::create_directories(root_ / "Audio");
    // Binary mode keeps the sound's bytes exactly as given, without any newline translation.
    std::ofstream(root_ / "Audio" / "Hum.zra", std::ios::binary) << stored;
    WriteMap("A.zrm", {Row("Radio", "Cube", "Hum&Audio#")}, &kEmptyIndexRow);
  }
  std::string Wav() { return Riff(Chunk("fmt ", FmtContent(1, 22050, 16)) + Chunk("data", std::string(200, '\1'))); }
  // Null means that the object has no emitter. Callers that use the result directly depend on the
  // pass having added one.
  TGLBSoundEmitter* EmitterOf(const std::string& name) {
    TGLBehaviours& behaviours = Object(name).Behaviours();
    const int i = behaviours.FindIndexOfClass<TGLBSoundEmitter>();
    return i < 0 ? nullptr : static_cast<TGLBSoundEmitter*>(behaviours.ItemAt(i));
  }
};

TEST_F(MapAudio, ReadsTheStoredFileByItsRowsExtensionAndPlaysItAtTheObject) {
  TGLSoundManager manager;  // the base manager plays without output
  // The manager has to be active before the map's effects are applied, because the emitter starts
  // to play during that pass.
  manager.SetActive(true);
  WriteHum(Wav());
  LoadWithEffects("A.zrm");
  TGLSoundSample* sample = sounds_->Samples().FindSampleNamed("Hum");
  ASSERT_NE(sample, nullptr);
  ASSERT_NE(sample->Data(), nullptr);
  EXPECT_EQ(sample->Data()->Sampling().Frequency, 22050);
  TGLBSoundEmitter* emitter = EmitterOf("Radio");
  ASSERT_NE(emitter, nullptr);
  EXPECT_TRUE(emitter->Playing());
  const TGLSoundSource& live = *manager.Sources().Items(0);
  EXPECT_EQ(live.Sample(), sample);
  // The sound comes from the object that carries the effect, not from the row's "Elsewhere".
  EXPECT_EQ(live.Origin(), &Object("Radio"));
  EXPECT_EQ(live.MaxDistance(), 40);
  EXPECT_EQ(live.MinDistance(), 2);
  EXPECT_EQ(live.NbLoops(), 3);
  EXPECT_FLOAT_EQ(live.Volume(), 0.5f);
  // Nothing in the game folder was renamed or written.
  EXPECT_TRUE(std::filesystem::exists(root_ / "Audio" / "Hum.zra"));
  // Counts the folder's entries: only Hum.zra may be there, so a converted or temporary copy would
  // make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ / "Audio"), {}), 1);
  ExpectEveryTableClosed();
}

// The library keeps samples until the game ends and finds the first of a name: an audio effect
// adds its sample once, not again for each object that carries it and each load of the map.
TEST_F(MapAudio, ObjectsAndLoadsOfTheMapShareOneSampleOfTheSound) {
  WriteHum(Wav());
  // Replaces the map that WriteHum has just written with only Radio in it, so it has to come after
  // that call.
  WriteMap("A.zrm", {Row("Radio", "Cube", "Hum&Audio#"), Row("Speaker", "Cube", "Hum&Audio#")}, &kEmptyIndexRow);
  for (int load = 0; load < 3; ++load) LoadWithEffects("A.zrm");
  // Two objects over three loads apply the effect six times, yet the library holds one sample.
  EXPECT_EQ(sounds_->Samples().Count(), 1);
  for (const char* object : {"Radio", "Speaker"}) EXPECT_EQ(EmitterOf(object)->Source().SoundName(), "Hum") << object;
  ExpectEveryTableClosed();
}

TEST_F(MapAudio, WithoutActiveManagerTheSoundIsLoadedAndTheEmitterSaysSo) {
  WriteHum(Wav());
  LoadWithEffects("A.zrm");
  EXPECT_NE(sounds_->Samples().FindSampleNamed("Hum"), nullptr);
  // The lack of a manager is reported in a box and not thrown, so the pass completes: the sample
  // is in the library and the emitter exists without playing.
  EXPECT_NE(Boxes().find("No Active Sound Manager."), std::string::npos) << Boxes();
  EXPECT_FALSE(EmitterOf("Radio")->Playing());
}

TEST_F(MapAudio, AFileThatIsNotItsFormatIsAnErrorNamingIt) {
  // The row's FileName ends in .wav, so the wave reader gets these bytes whatever they look like,
  // and it fails at the missing RIFF header.
  WriteHum("ID3 not a wave");
  try {
    LoadWithEffects("A.zrm");
    // Reached only if nothing was thrown, which would otherwise let the test pass unnoticed.
    ADD_FAILURE() << "loaded";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("RIFF required"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("Hum.zra"), std::string::npos) << e.Message();
  }
  // The failed load leaves no half-made sample behind under the name, where a later load would
  // find it. The tables are closed even though the exception passed through the pass.
  EXPECT_EQ(sounds_->Samples().Count(), 0);
  ExpectEveryTableClosed();
}

TEST_F(MapAudio, AMissingAudioTableShowsItsBoxAndEndsThePass) {
  WriteMap("A.zrm", {Row("Radio", "Cube", "Hum&Audio#Flame&Fire#")}, &kEmptyIndexRow);
  // The fire table exists, so the fire entry could be applied if the pass went on; no effect on
  // Radio proves that it stopped at the audio entry.
  WriteFires({kFlame});
  LoadWithEffects("A.zrm");
  EXPECT_NE(Boxes().find("Data/Audio.zrd\" not found!"), std::string::npos) << Boxes();
  EXPECT_EQ(Object("Radio").Effects().Count(), 0);
  ExpectEveryTableClosed();
}

TEST_F(MapEffects, AMissingMapFileShowsItsBox) {
  // No map is loaded first: the pass has to report the missing file itself.
  ApplyEffectLists(world_, cadencer_, "Mapas\\Gone.zrm");
  EXPECT_NE(Boxes().find("Mapas/Gone.zrm\" not found!"), std::string::npos) << Boxes();
  ExpectEveryTableClosed();
}

TEST_F(MapEffects, EffectCodesAreFoundByName) {
  EXPECT_EQ(FireEffectCodeByName(data_, "Flame"), -1);  // no table: the box, then -1
  EXPECT_NE(Boxes().find("Data/FireEfects.zrd\" not found!"), std::string::npos) << Boxes();
  WriteFires({{{"Codigo", "1"}, {"Nome", "Other"}}, kFlame, {{"Codigo", "5"}, {"Nome", "Flame"}}});
  WriteRays({kBolt});
  EXPECT_EQ(FireEffectCodeByName(data_, "Flame"), 4);  // the first row of that name
  EXPECT_EQ(FireEffectCodeByName(data_, "flame"), -1);
  EXPECT_EQ(RayEffectCodeByName(data_, "Bolt"), 9);
  // The apostrophe belongs to the name searched for. It must lead to a plain "not found" and not
  // break the comparison with the name column.
  EXPECT_EQ(RayEffectCodeByName(data_, "O'Neil"), -1);
  ExpectEveryTableClosed();
}

TEST(GameEffectClasses, AreEffectsOfTheirKindFoundByNameAndStoredByClassName) {
  EXPECT_EQ(FindClass("TGameFireEfect"), TGameFireEfect::StaticClass());
  EXPECT_EQ(FindClass("TGameRayEfect"), TGameRayEfect::StaticClass());
  EXPECT_EQ(GameKindInfo(TGameKind::FireEfect).Class, TGameFireEfect::StaticClass());
  EXPECT_EQ(GameKindInfo(TGameKind::RayEfect).Class, TGameRayEfect::StaticClass());
  EXPECT_TRUE(TGameFireEfect::StaticClass()->InheritsFrom(TGLBFireFX::StaticClass()));
  EXPECT_TRUE(TGameRayEfect::StaticClass()->InheritsFrom(TGLBThorFX::StaticClass()));

  TGLBaseSceneObject object;
  object.Effects().AddEffectOfClass(XCollectionItemClassOf<TGameFireEfect>());
  object.Effects().AddEffectOfClass(XCollectionItemClassOf<TGameRayEfect>());
  TGLBaseSceneObject copy;
  // Writes one object's effects and reads them into an empty one. The classes are found again by
  // the names stored in the data, so the casts below fail if either class is not registered.
  ReadBinaryProperties(copy, WriteBinaryProperties(object));
  ASSERT_EQ(copy.Effects().Count(), 2);
  EXPECT_NE(dynamic_cast<TGameFireEfect*>(copy.Effects().ItemAt(0)), nullptr);
  EXPECT_NE(dynamic_cast<TGameRayEfect*>(copy.Effects().ItemAt(1)), nullptr);
  // A fire effect created by reading has the same material code, -1, as one added from a map.
  EXPECT_EQ(static_cast<TGameFireEfect*>(copy.Effects().ItemAt(0))->CodMaterial, -1);
}

}  // namespace
}  // namespace kv::test

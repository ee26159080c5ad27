// The map loader: the map index row, the kind dispatch, the steps every object row shares, the
// collider rules, and the unloader.
#include "game/map_loader.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "collision/dce_colliders.h"
#include "core/scene/free_nodes.h"
#include "core/material/material_library.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/map_name_index.h"
#include "game/map_row.h"
#include "game/start_faults.h"
#include "game/table_presets.h"
#include "game/table_relations.h"
#include "mesh/base_mesh.h"
#include "game/game_scripts.h"
#include "game/game_state.h"
#include "platform/text_utils.h"
#include "script/variant.h"
#include "world/shadow_volume.h"

namespace kv {

namespace {

// The row of a kind the row loop builds; nullptr for other kinds.
const TGameKindInfo* RowLoopKind(const std::string& tipo) {
  const TGameKindInfo* kind = GameKindOfTipo(tipo);
  return kind && kind->Pass == TMapPass::Rows ? kind : nullptr;
}

// The objects an unload leaves: Scene, the main window's own objects, what lies inside one of
// them and what holds one of them. A map's objects share a few parents, so the answer for the
// parent's chain is kept from one object to the next instead of walking it against every fixed
// object again.
class TFixedObjects {
public:
  TFixedObjects(const std::vector<TGLBaseSceneObject*>& fixed, const TGLBaseSceneObject* scene)
      : fixed_(fixed.begin(), fixed.end()) {
    holding_.push_back(scene);
    for (const TGLBaseSceneObject* object : fixed)
      for (const TGLBaseSceneObject* node = object; node; node = node->Parent()) holding_.push_back(node);
    std::sort(fixed_.begin(), fixed_.end());
    std::sort(holding_.begin(), holding_.end());
  }

  bool Keeps(const TGLBaseSceneObject* object) {
    if (std::binary_search(holding_.begin(), holding_.end(), object)) return true;  // fixed, or holds one
    const TGLBaseSceneObject* parent = object->Parent();
    if (parent != lastParent_) {
      lastParent_ = parent;
      parentInside_ = Inside(parent);
    }
    return parentInside_;
  }

private:
  // True when `node` or an ancestor of it is a fixed object.
  bool Inside(const TGLBaseSceneObject* node) const {
    for (; node; node = node->Parent())
      if (std::binary_search(fixed_.begin(), fixed_.end(), node)) return true;
    return false;
  }

  std::vector<const TGLBaseSceneObject*> fixed_;
  std::vector<const TGLBaseSceneObject*> holding_;  // Scene and every fixed object with its ancestors
  const TGLBaseSceneObject* lastParent_ = nullptr;
  bool parentInside_ = false;
};

// The objects an unload frees, found row by row by name below ShadowVolume as if each one found
// were gone from the name index at once. Their names leave the index together at the end, in one
// pass over it, instead of one look-up of each name again; only a row whose look-up meets a taken
// object (a repeated name, an object inside a taken one) takes the names out first and looks again.
class TGoingObjects {
public:
  explicit TGoingObjects(TSceneNameIndex& names) : names_(names) {}

  // The object the index would find with the taken objects' subtrees gone from it; nullptr for none.
  TGLBaseSceneObject* Find(std::string_view name) {
    TGLBaseSceneObject* object = names_.Find(name);
    if (!object || !Taken(object)) return object;
    DropNames();
    object = names_.Find(name);
    // A name several objects hold is looked up in the tree, where taken objects still hang: the
    // look-up goes again past them, so that a row takes the next holder and none twice (it would
    // be freed twice).
    return object && Taken(object) ? FindUntaken(names_.Root(), name) : object;
  }
  // Marked as going (its Destroying state), so that Find knows it and its subtree.
  void Take(TGLBaseSceneObject* object) {
    object->Destroying();
    objects_.push_back(object);
  }
  // Takes the names of the taken objects' subtrees out of the index: one by one when they are
  // few beside the index, else in one pass over it.
  void DropNames() {
    const std::span<TGLBaseSceneObject* const> fresh(objects_.data() + dropped_, objects_.size() - dropped_);
    if (fresh.empty()) return;
    if (fresh.size() * 4 < names_.Count())
      for (TGLBaseSceneObject* object : fresh) names_.RemoveSubtree(object);
    else
      names_.RemoveIf([this](const TGLBaseSceneObject* object) { return Taken(object); });
    dropped_ = objects_.size();
  }
  const std::vector<TGLBaseSceneObject*>& Objects() const { return objects_; }

private:
  // FindChildNamed(name) of `node` as if the taken objects' subtrees were gone from it.
  static TGLBaseSceneObject* FindUntaken(const TGLBaseSceneObject* node, std::string_view name) {
    TGLBaseSceneObject* direct = nullptr;
    for (int i = 0; i < node->ChildCount() && !direct; ++i) {
      TGLBaseSceneObject* child = node->ChildAt(i);
      if (!child->InState(csDestroying) && SameText(child->Name(), name)) direct = child;
    }
    for (int i = 0; i < node->ChildCount(); ++i) {
      const TGLBaseSceneObject* child = node->ChildAt(i);
      if (child->InState(csDestroying)) continue;
      if (TGLBaseSceneObject* deep = FindUntaken(child, name)) return deep;
    }
    return direct;
  }
  // True for a taken object and for every object inside one.
  static bool Taken(const TGLBaseSceneObject* object) {
    for (const TGLBaseSceneObject* node = object; node; node = node->Parent())
      if (node->InState(csDestroying)) return true;
    return false;
  }

  TSceneNameIndex& names_;
  std::vector<TGLBaseSceneObject*> objects_;
  size_t dropped_ = 0;  // objects_[0, dropped_) have their names out of the index
};

}  // namespace

bool IsMapRowKind(std::string_view tipo) { return GameKindOfTipo(tipo) != nullptr; }

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ApplyRowAngles(TGLBaseSceneObject& object, const TMapRow& row) {
  for (char angle : RotationOrder(row.RotationOrderRoll, row.RotationOrderTurn, row.RotationOrderPitch)) {
    if (angle == 'T') object.SetTurnAngle(row.TurnAngle);
    if (angle == 'P') object.SetPitchAngle(row.PitchAngle);
    if (angle == 'R') object.SetRollAngle(row.RollAngle);
  }
}

void PlaceFromRow(TGLBaseSceneObject& object, const TMapRow& row) {
  object.SetPosition(row.Position);
  object.SetScale(row.Scale);
  ApplyRowAngles(object, row);
}

std::string RotationOrder(int32_t roll, int32_t turn, int32_t pitch) {
  struct TOrder {
    int32_t Roll, Turn, Pitch;
    const char* Angles;
  };
  static constexpr TOrder kOrders[] = {{1, 2, 3, "TPR"}, {2, 3, 1, "TRP"}, {3, 1, 2, "RPT"},
                                       {1, 3, 2, "TPR"}, {2, 1, 3, "PRT"}, {3, 2, 1, "RTP"}};
  for (const TOrder& order : kOrders)
    if (order.Roll == roll && order.Turn == turn && order.Pitch == pitch) return order.Angles;
  return {};
}

// The state of one load: the map file, the names below ShadowVolume and of the main window's
// components, and what the handlers of the new objects share.
struct TMapLoader::TLoad {
  TLoad(const TMapWorld& world, const TGameState& settings, TSceneNameIndex& names)
      : Names(names), Scene(world.Scene), Owners{world.Owner, world.ViewOwner, world.Scene->Owner()} {
    Context = std::make_shared<const TGameObjectContext>(
        TGameObjectContext{world.Player, settings.ProjectClippingDistance, world.Scripts});
  }
  // Names a new object may not take: those of the components of the world and the window (their
  // owners' own name indexes answer, and a new object joins one of them) and of the objects below
  // the shadow volume outside Scene.
  bool NameTaken(const std::string& name) const {
    for (const TComponent* owner : Owners)
      if (owner && owner->FindComponent(name)) return true;
    return Names.HeldOutside(Scene, name);
  }
  // True when an object below Scene has that name.
  bool SceneHolds(const std::string& name) const { return Names.FindBelow(Scene, name) != nullptr; }

  std::string MapFile;
  TSceneNameIndex& Names;  // every name below ShadowVolume
  const TGLBaseSceneObject* Scene;
  const TComponent* Owners[3];
  std::shared_ptr<const TGameObjectContext> Context;
};

void TMapLoader::WithNames(const std::function<void(TSceneNameIndex&)>& use) {
  std::optional<TSceneNameIndex> own;
  TSceneNameIndex& names = world_.Names ? world_.Names->Take(world_.ShadowVolume) : own.emplace(world_.ShadowVolume);
  // However `use` ends, the index is kept with the changes it followed.
  struct TKeep {
    TKeptSceneNameIndex* Kept;
    ~TKeep() {
      if (Kept) Kept->Keep();
    }
  } keep{world_.Names};
  use(names);
}

void TMapLoader::CountMapLight(TGLLightSource* light) {
  if (!settings_.MapShaderLight) settings_.MapShaderLight = light;
  ++settings_.MapLightCount;
}

void TMapLoader::LoadMapScene(const std::string& mapFile) {
  settings_.MapLightCount = 0;
  settings_.MapShaderLight = nullptr;
  TDataModule1& data = *world_.Data;
  if (!ReadTable(data.CDSMapList, kMapIndexFile, TextFilter("Nome", FileNameOf(mapFile)),
                 [&](TClientDataSet& index) { ReadMapIndex(index); }))
    return;
  bool built = false;
  // The on-create script runs after the index is kept: its changes of the trees move TreeVersion on.
  WithNames([&](TSceneNameIndex& names) {
    TLoad load(world_, settings_, names);
    load.MapFile = mapFile;
    built = BuildMapObjects(load);
  });
  if (!built) return;
  TMapScript& onCreate = settings_.MapScripts.OnCreate;
  world_.Scripts->Run(onCreate.Text, onCreate.Program, {mapFile, "OnCreate"});
}

bool TMapLoader::BuildMapObjects(TLoad& load) {
  if (!LoadSkyBox(load, load.MapFile)) return false;
  bool ended = false;
  const bool mapRead = ReadTable(world_.Data->CDSMapa, load.MapFile, "", [&](TClientDataSet& map) {
    const TMapColumns columns(map);
    const size_t count = map.RecordCount();
    for (size_t i = 0; i < count && !ended; ++i, map.Next())
      if (!load.SceneHolds(columns.Name())) ended = !BuildMapRow(load, columns.Read());
    if (ended) return;
    LoadGuiRows(load, map);
    LoadTrees(load, map);
  });
  return mapRead && !ended;
}

void TMapLoader::ReadMapIndex(TClientDataSet& index) {
  TMapScripts& scripts = settings_.MapScripts;
  const std::pair<TMapScript*, const char*> columns[] = {{&scripts.OnCreate, "ScriptOnCreate"},
                                                         {&scripts.MainLoop, "ScriptMainLoop"},
                                                         {&scripts.OnClick, "ScriptOnClick"},
                                                         {&scripts.OnCollision, "ScriptOnCollision"}};
  for (auto [script, column] : columns) {
    std::string text = index.FieldByName(column).AsString();
    if (!text.empty()) script->Program = world_.Scripts->Compile(text);
    script->Text = std::move(text);
  }
  world_.ShadowVolume->SetActive(index.FieldByName("ShadowEnabled").AsBoolean());
}

bool TMapLoader::BuildRow(TLoad& load, const TMapRow& row, TBuildAs as) {
  const TGameKindInfo* kind = RowLoopKind(row.Tipo);
  if (!kind || (as == TBuildAs::Master && !kind->Row.Master)) return true;
  switch (kind->Build) {
    case TRowBuild::Primitive: return BuildPrimitive(load, row, *kind, as);
    case TRowBuild::Light: return BuildLight(load, row);
    case TRowBuild::MD3: return BuildMD3Object(load, row);
    case TRowBuild::Camera: return BuildCamera(load, row);
    case TRowBuild::FreeForm: return BuildFreeForm(load, row, as);
    case TRowBuild::AnimObj: return BuildAnimObject(load, row, as);
    case TRowBuild::HeightMap: return BuildHeightMap(load, row, as);
    case TRowBuild::WaterPlane: return BuildWaterPlane(load, row);
    case TRowBuild::Pointer: return BuildPointer(load, row, kind->Kind);
    default: return true;  // the other passes' builders
  }
}

std::string SkippedKindText(const std::string& name, const std::string& tipo) {
  return "row \"" + name + "\": the kind '" + tipo + "' is no kind the map loader builds; the row is skipped";
}

bool TMapLoader::BuildMapRow(TLoad& load, const TMapRow& row) {
  auto outOfMemory = [&] {
    return EOutOfMemory(GameFilePath(*world_.Paths, load.MapFile) + ", row \"" + row.Nome + "\": " + kOutOfMemoryMessage);
  };
  if (!IsMapRowKind(row.Tipo)) {
    std::fprintf(stderr, "%s: %s\n", GameFilePath(*world_.Paths, load.MapFile).c_str(), SkippedKindText(row.Nome, row.Tipo).c_str());
    return true;
  }
  try {
    return BuildRow(load, row);
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  } catch (const std::length_error&) {
    throw outOfMemory();
  }
}

// A master whose row comes later in the map file is built at once from that row through the second
// cursor on the map file, so that the map loop keeps its place; its own row is then skipped.
void TMapLoader::LoadReferencedObject(TLoad& load, const std::string& reference) {
  if (load.SceneHolds(reference)) return;
  ReadTable(world_.Data->CDSMapaTemp, load.MapFile, TextFilter("Nome", reference), [&](TClientDataSet& map) {
    if (map.Eof()) return;
    const TMapRow row = TMapColumns(map).Read();
    // A missing detail table ends only the master (after its box): the pointer row goes on. Tree
    // rows are the tree pass's, not the row loop's.
    const TGameKindInfo* kind = GameKindOfTipo(row.Tipo);
    if (kind && kind->Build == TRowBuild::Tree)
      BuildTree(load, row, TBuildAs::Master);
    else
      BuildRow(load, row, TBuildAs::Master);
  });
}

TGLBaseSceneObject* TMapLoader::FindSceneObject(TLoad& load, const std::string& name) {
  return load.Names.FindBelow(load.Scene, name);
}

TGLBaseSceneObject* TMapLoader::NewNamedObject(TLoad& load, const TClassInfo* cls, const std::string& name) {
  // The name is checked before the object exists, so a rejected name leaves nothing behind.
  if (!IsValidIdent(name)) throw EComponentError(Format("\"%s\" is not a valid component name.", name.c_str()));
  if (load.NameTaken(name)) throw EComponentError(Format("A component named %s already exists", name.c_str()));
  TGLBaseSceneObject* object = world_.Scene->NewChildOfClass(cls);
  object->SetName(name);
  if (object->Is<TGLBaseMesh>()) static_cast<TGLBaseMesh*>(object)->SetContentPaths(world_.Paths);
  load.Names.Add(object);
  return object;
}

TGLBaseSceneObject* TMapLoader::NewShadowVolumeChild(TLoad& load, const TClassInfo* cls, const std::string& name) {
  TGLBaseSceneObject* object = NewNamedObject(load, cls, name);
  world_.ShadowVolume->InsertChild(0, object);
  return object;
}

bool TMapLoader::BuildPrimitive(TLoad& load, const TMapRow& row, const TGameKindInfo& kind, TBuildAs as) {
  const TRowFlags& flags = kind.Row;
  const bool master = as == TBuildAs::Master;
  TGLBaseSceneObject* object = NewNamedObject(load, kind.Class, row.Nome);
  if (flags.Segments32) {
    auto* sphere = static_cast<TGLSphere*>(object);
    sphere->SetStacks(32);
    sphere->SetSlices(32);
  }
  if (flags.EventMaterial)
    static_cast<TGLCustomSceneObject*>(object)->SetMaterial(
        world_.EventMaterials->Materials()->MaterialAt(1)->Material());
  ApplyCommonSteps(*object, row, load, flags.Occluder);
  if (flags.Collider && row.Solid) {
    // A master is never pushed, and its polyhedra collide as ellipsoids.
    const bool polyhedron = kind.Kind == TGameKind::Dodecaedro || kind.Kind == TGameKind::Icosaedro;
    AddCollider(*object, row, master && polyhedron ? csEllipsoid : flags.StaticShape, flags.TagWhenDynamic && !master);
  }
  return true;
}

void TMapLoader::ApplyCommonSteps(TGLBaseSceneObject& object, const TMapRow& row, TLoad& load, bool occluder) {
  TGameObjectBlock& block = AsGameObject(&object)->Game();
  block.CodMaterial = row.CodMaterial;
  block.CodObjeto = row.CodObjeto;
  PlaceFromRow(object, row);
  ApplyScripts(block, row);
  if (occluder) world_.ShadowVolume->Occluders().RegisterCaster(&object, 0, scmRecursivelyVisible);
  block.EnableClipping = row.EnableClipping;
  SetProgressHandler(object, block, load);
}

void TMapLoader::ApplyScripts(TGameObjectBlock& block, const TMapRow& row) {
  TGameScripts& scripts = *world_.Scripts;
  const std::pair<const std::string*, std::shared_ptr<TProgram>*> programs[] = {
      {&row.ScriptOnClick, &block.OnClickProgram},
      {&row.ScriptOnCoillision, &block.OnCollisionProgram},
      {&row.ScriptOnInteract, &block.OnInteractProgram},
      {&row.ScriptOnLoop, &block.OnLoopProgram}};
  for (auto [text, program] : programs) {
    if (text->empty()) continue;
    *program = scripts.Compile(*text);
    if (*program) scripts.ShowProgramErrors(**program);
  }
  block.OnClickSource = row.ScriptOnClick;
  block.OnCollisionSource = row.ScriptOnCoillision;
  block.OnInteractSource = row.ScriptOnInteract;
  block.OnLoopSource = row.ScriptOnLoop;
}

std::shared_ptr<const TGameObjectContext> TMapLoader::ContextOf(const TLoad& load) { return load.Context; }

void TMapLoader::SetProgressHandler(TGLBaseSceneObject& object, TGameObjectBlock& block, TLoad& load,
                                    bool clippingCounts) {
  if (block.OnLoopSource.empty() && !(clippingCounts && settings_.ProjectClipping)) return;
  InstallProgressHandler(object, block, GameKindInfo(AsGameObject(&object)->GameKind()).Handler, load.Context);
}

void TMapLoader::AddCollider(TGLBaseSceneObject& object, const TMapRow& row, std::optional<int> staticShape,
                             bool tagWhenDynamic) {
  TGLDCECollider* collider;
  if (staticShape && row.CollisionType == "Static") {
    TGLDCEStatic* body = FindOrAddDCEStatic(object.Behaviours());
    body->SetShape(TDCEShape(*staticShape));
    collider = body;
  } else {
    TGLDCEDynamic* body = FindOrAddDCEDynamic(object.Behaviours());
    body->SetLayer(0);
    body->SetSlideOrBounce(row.SlideOrBounce == "Slide" ? csbSlide : csbBounce);
    body->SetSolid(true);
    if (tagWhenDynamic) object.SetTag(1);
    collider = body;
  }
  collider->SetManager(world_.Colliders);
  collider->SetBounceFactor(row.BounceFactor);
  collider->SetFriction(row.Friction);
  collider->SetSize(row.CollisionScale);
}

bool TMapLoader::ReadDetailRow(TClientDataSet& table, const TMapRow& row,
                               const std::function<void(TClientDataSet&)>& read) {
  const TTablePreset& preset = *FindTablePreset(table.Name());
  return ReadTable(table, preset.FileName, CodeFilter(preset.KeyColumn, row.CodObjeto), [&](TClientDataSet& detail) {
    if (detail.IsEmpty())
      SayOnce(settings_.CurrentMapPath + ": " +
              NoDetailRowText(row.Nome, row.Tipo, preset.KeyColumn, row.CodObjeto, preset.FileName));
    read(detail);
  });
}

void TMapLoader::AddShadowOccluder(const std::string& name) {
  TGLBaseSceneObject* object = world_.Scene->FindChildNamed(name);
  if (object) world_.ShadowVolume->Occluders().RegisterCaster(object, 0, scmRecursivelyVisible);
}

void TMapLoader::UnloadMap(const std::string& mapFile) {
  TDataModule1& data = *world_.Data;
  std::string onDestroy;
  if (!ReadTable(data.CDSMapList, kMapIndexFile, TextFilter("Nome", FileNameOf(mapFile)),
                 [&](TClientDataSet& index) { onDestroy = index.FieldByName("ScriptOnDestroy").AsString(); }))
    return;
  if (!onDestroy.empty()) {
    TMapScript& script = settings_.MapScripts.OnDestroy;
    script.Program = world_.Scripts->Compile(onDestroy);
    script.Text = onDestroy;
    world_.Scripts->Run(script.Text, script.Program, {mapFile, "OnDestroy"});
  }
  std::vector<TGLBaseSceneObject*> going;
  ReadTable(data.CDSMapa, mapFile, "", [&](TClientDataSet& map) {
    WithNames([&](TSceneNameIndex& names) {
      TField& nome = map.FieldByName("Nome");
      TFixedObjects fixed(world_.FixedObjects, world_.Scene);
      TGoingObjects taken(names);
      for (map.First(); !map.Eof(); map.Next()) {
        TGLBaseSceneObject* object = taken.Find(nome.AsString());
        if (!object || fixed.Keeps(object)) continue;
        taken.Take(object);
      }
      taken.DropNames();
      going = taken.Objects();
    });
  });
  FreeMapObjects(going);
}

void TMapLoader::FreeMapObjects(const std::vector<TGLBaseSceneObject*>& objects) {
  // Marked first, so that the shadow volume lets all of them go in one pass rather than one
  // search of its lists per object as each is freed; their parents and owners let them go in one
  // pass each too.
  for (TGLBaseSceneObject* object : objects) object->Destroying();
  world_.ShadowVolume->DropCasters([](const TGLBaseSceneObject* caster) { return caster->InState(csDestroying); });
  FreeNodes(objects);
}

}  // namespace kv

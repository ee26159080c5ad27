// The map loader: the map index row, the kind dispatch, the steps every object row shares, the
// collider rules, and the unloader.
#include "game/main_form.h"
#include "game/map_loader.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "collision/dce_colliders.h"
#include "core/material/material_library.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/map_name_index.h"
#include "game/map_row.h"
#include "game/script_calls.h"
#include "platform/text_utils.h"
#include "world/shadow_volume.h"

namespace kv {

namespace {

constexpr const char* kMapIndexFile = "Data\\MapIndex.zri";

// How a kind's rows are built.
enum class TRowBuild : uint8_t { Primitive, Light, MD3, Camera, NotYet };

// One row of the kind dispatch table.
struct TRowKind {
  const char* Tipo;  // compared exactly
  TGameKind Kind;
  TRowBuild Build = TRowBuild::NotYet;
  TDCEShape StaticShape = csEllipsoid;
  bool TagWhenDynamic = false;  // the player pushes it
  bool Occluder = true;         // casts a shadow
  bool Collider = true;         // may have a collider
  bool EventMaterial = false;   // drawn with "EventMat"
  bool Segments32 = false;      // 32 stacks and slices
};

using K = TGameKind;
constexpr TRowBuild P = TRowBuild::Primitive, N = TRowBuild::NotYet;

// The map loader's kinds, in the order the original compares them.
constexpr TRowKind kRowKinds[] = {
    {"Cube", K::Cube, P, csBox, true},
    {"PointerCube", K::CubePointer},
    {"Event Cube Area", K::CubeArea, P, csBox, false, false, true, true},
    {"Event Sphere Area", K::SphereArea, P, csEllipsoid, false, false, true, true},
    {"Cylinder", K::Cylinder, P, csEllipsoid},
    {"PointerCylinder", K::CylinderPointer},
    {"Event Cylinder Area", K::CylinderArea, P, csEllipsoid, false, false, true, true},
    {"Dodecaedro", K::Dodecaedro, P, csBox},
    {"PointerDodecaedro", K::DodecaedroPointer},
    {"Seta", K::Seta, P, csBox},
    {"PointerSeta", K::SetaPointer},
    {"Disk", K::Disk, P, csEllipsoid},
    {"PointerDisk", K::DiskPointer},
    {"Icosaedro", K::Icosaedro, P, csBox},
    {"PointerIcosaedro", K::IcosaedroPointer},
    {"Sphere", K::Sphere, P, csEllipsoid, true, true, true, false, true},
    {"PointerSphere", K::SpherePointer},
    {"Anel", K::Anel, P, csEllipsoid},
    {"PointerAnel", K::AnelPointer},
    {"Cone", K::Cone, P, csEllipsoid},
    {"PointerCone", K::ConePointer},
    {"Toro", K::Toro, P, csEllipsoid},
    {"PointerToro", K::ToroPointer},
    {"Trapezio", K::Trapezio, P, csBox},
    {"PointerTrapezio", K::TrapezioPointer},
    {"Plane", K::Plane, P, csBox},
    {"PointerPlane", K::PlanePointer},
    {"Sprite", K::Sprite, P, csEllipsoid, false, false, false},
    {"Camera", K::Camera, TRowBuild::Camera},
    {"HeightMap", K::HeightMap},
    {"PointerHeightMap", K::HeightMapPointer},
    {"FreeForm", K::Object},
    {"PointerFreeForm", K::ObjectPointer},
    {"AnimObj", K::AnimObject},
    {"MD3Obj", K::MD3Object, TRowBuild::MD3},
    {"PointerAnimObj", K::AnimObjectPointer},
    {"Light", K::Light, TRowBuild::Light},
    {"WaterPlane", K::WaterPlane, N},
};

const TRowKind* FindRowKind(const std::string& tipo) {
  for (const TRowKind& kind : kRowKinds)
    if (tipo == kind.Tipo) return &kind;
  return nullptr;
}

// The last component of a game path.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The sky box, GUI and tree rows have their own loaders, not built yet.
void AnnounceExtraRows() {
  static const bool announced = (AnnounceStandIn("TStandInMapExtras", "the sky box, GUI and tree row loaders"), true);
  (void)announced;
}

}  // namespace

void ApplyRowAngles(TGLBaseSceneObject& object, const TMapRow& row) {
  for (char angle : RotationOrder(row.RotationOrderRoll, row.RotationOrderTurn, row.RotationOrderPitch)) {
    if (angle == 'T') object.SetTurnAngle(row.TurnAngle);
    if (angle == 'P') object.SetPitchAngle(row.PitchAngle);
    if (angle == 'R') object.SetRollAngle(row.RollAngle);
  }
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

// The state of one load: the names below Scene and of the main window's components, the kinds
// announced as not built, and what the handlers of the new objects share.
struct TMapLoader::TLoad {
  TLoad(const TMapWorld& world, const TGameState& settings) : SceneNames(world.Scene) {
    // Names a new object may not take: the main window's components and its own objects.
    for (const TComponent* owner : {world.Owner, world.Scene->Owner()})
      for (int i = 0; owner && i < owner->ComponentCount(); ++i) AddTakenName(owner->Components(i)->Name());
    AddTakenNamesBelow(world.ShadowVolume, world.Scene);
    Context = std::make_shared<TGameObjectContext>();
    Context->Player = world.Player;
    Context->ClippingDistance = settings.ProjectClippingDistance;
    TGameScriptCalls* scripts = world.Scripts;
    Context->RunScript = [scripts](const std::shared_ptr<TProgram>& program) { scripts->ExecuteProgram(program); };
  }
  void AddTakenName(const std::string& name) {
    if (!name.empty()) OwnerNames.insert(TSceneNameIndex::Folded(name));
  }
  void AddTakenNamesBelow(const TGLBaseSceneObject* node, const TGLBaseSceneObject* scene) {
    for (int i = 0; i < node->ChildCount(); ++i) {
      const TGLBaseSceneObject* child = node->ChildAt(i);
      if (child == scene) continue;
      AddTakenName(child->Name());
      AddTakenNamesBelow(child, scene);
    }
  }

  std::string MapFile;
  TSceneNameIndex SceneNames;
  std::unordered_set<std::string> OwnerNames;
  std::unordered_set<std::string> AnnouncedKinds;
  std::shared_ptr<TGameObjectContext> Context;
};

void TMapLoader::LoadMapScene(const std::string& mapFile) {
  settings_.MapLightCount = 0;
  settings_.MapShaderLight = nullptr;
  TDataModule1& data = *world_.Data;
  if (!ReadTable(data.CDSMapList, kMapIndexFile, TextFilter("Nome", FileNameOf(mapFile)),
                 [&](TClientDataSet& index) { ReadMapIndex(index); }))
    return;
  AnnounceExtraRows();  // the sky box
  TLoad load(world_, settings_);
  load.MapFile = mapFile;
  SetCurrentGameObjectContext(load.Context);
  bool ended = false;
  const bool mapRead = ReadTable(data.CDSMapa, mapFile, "", [&](TClientDataSet& map) {
    const TMapColumns columns(map);
    const size_t count = map.RecordCount();
    for (size_t i = 0; i < count && !ended; ++i, map.Next())
      if (!load.SceneNames.Contains(columns.Name())) ended = !BuildRow(load, columns.Read());
    if (!ended) LoadGuiRows(load, map);
  });
  if (!mapRead || ended) return;
  // The trees come here.
  TMapScript& onCreate = settings_.MapScripts.OnCreate;
  if (!onCreate.Text.empty() && onCreate.Program) world_.Scripts->ExecuteProgram(onCreate.Program);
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

bool TMapLoader::BuildRow(TLoad& load, const TMapRow& row) {
  const TRowKind* kind = FindRowKind(row.Tipo);
  if (!kind) return true;
  switch (kind->Build) {
    case TRowBuild::Primitive: return BuildPrimitive(load, row);
    case TRowBuild::Light: return BuildLight(load, row);
    case TRowBuild::MD3: return BuildMD3Object(load, row);
    case TRowBuild::Camera: return BuildCamera(load, row);
    case TRowBuild::NotYet:
      if (load.AnnouncedKinds.insert(row.Tipo).second)
        std::fprintf(stderr, "%s: \"%s\" rows are not built yet\n", load.MapFile.c_str(), row.Tipo.c_str());
      return true;
  }
  return true;
}

TGLBaseSceneObject* TMapLoader::NewNamedObject(TLoad& load, const TClassInfo* cls, const std::string& name) {
  // The name is checked before the object exists, so a rejected name leaves nothing behind.
  if (!IsValidIdent(name)) throw EComponentError(Format("\"%s\" is not a valid component name.", name.c_str()));
  const std::string folded = TSceneNameIndex::Folded(name);
  if (load.OwnerNames.count(folded))
    throw EComponentError(Format("A component named %s already exists", name.c_str()));
  TGLBaseSceneObject* object = world_.Scene->NewChildOfClass(cls);
  object->SetName(name);
  load.OwnerNames.insert(folded);
  load.SceneNames.Add(object);
  return object;
}

bool TMapLoader::BuildPrimitive(TLoad& load, const TMapRow& row) {
  const TRowKind& kind = *FindRowKind(row.Tipo);
  TGLBaseSceneObject* object = NewNamedObject(load, GameKindInfo(kind.Kind).Class, row.Nome);
  TGameObjectBlock& block = AsGameObject(object)->Game();
  block.CodMaterial = row.CodMaterial;
  block.CodObjeto = row.CodObjeto;
  object->SetPosition(row.Position);
  object->SetScale(row.Scale);
  if (kind.Segments32) {
    auto* sphere = static_cast<TGLSphere*>(object);
    sphere->SetStacks(32);
    sphere->SetSlices(32);
  }
  ApplyRowAngles(*object, row);
  if (kind.EventMaterial)
    static_cast<TGLCustomSceneObject*>(object)->SetMaterial(
        world_.EventMaterials->Materials()->MaterialAt(1)->Material());
  ApplyScripts(block, row);
  if (kind.Occluder) world_.ShadowVolume->Occluders().RegisterCaster(object, 0, scmRecursivelyVisible);
  block.EnableClipping = row.EnableClipping;
  SetProgressHandler(*object, block, load);
  if (kind.Collider && row.Solid) AddCollider(*object, row, kind.StaticShape, kind.TagWhenDynamic);
  return true;
}

void TMapLoader::ApplyScripts(TGameObjectBlock& block, const TMapRow& row) {
  TGameScriptCalls& scripts = *world_.Scripts;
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

void TMapLoader::SetProgressHandler(TGLBaseSceneObject& object, TGameObjectBlock& block, TLoad& load) {
  if (block.OnLoopSource.empty() && !settings_.ProjectClipping) return;
  InstallProgressHandler(object, block, GameKindInfo(AsGameObject(&object)->GameKind()).Handler, load.Context);
}

void TMapLoader::AddCollider(TGLBaseSceneObject& object, const TMapRow& row, int staticShape, bool tagWhenDynamic) {
  TGLDCECollider* collider;
  if (row.CollisionType == "Static") {
    TGLDCEStatic* body = FindOrAddDCEStatic(object.Behaviours());
    body->SetShape(TDCEShape(staticShape));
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
    if (script.Program) world_.Scripts->ExecuteProgram(script.Program);
  }
  ReadTable(data.CDSMapa, mapFile, "", [&](TClientDataSet& map) {
    TSceneNameIndex names(world_.ShadowVolume);
    TField& nome = map.FieldByName("Nome");
    for (map.First(); !map.Eof(); map.Next()) {
      TGLBaseSceneObject* object = names.Find(nome.AsString());
      if (!object || IsFixed(object)) continue;
      names.RemoveSubtree(object);
      object->Free();
    }
  });
}

bool TMapLoader::IsFixed(const TGLBaseSceneObject* object) const {
  if (object == world_.Scene) return true;
  auto isFixedNode = [&](const TGLBaseSceneObject* node) {
    return std::find(world_.FixedObjects.begin(), world_.FixedObjects.end(), node) != world_.FixedObjects.end();
  };
  // Inside a fixed subtree, or holding a fixed object in its own.
  for (const TGLBaseSceneObject* node = object; node; node = node->Parent())
    if (isFixedNode(node)) return true;
  for (const TGLBaseSceneObject* fixed : world_.FixedObjects)
    for (const TGLBaseSceneObject* node = fixed; node; node = node->Parent())
      if (node == object) return true;
  return false;
}

}  // namespace kv

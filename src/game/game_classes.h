// The game object classes: an engine scene-object class with the game's common block, one class
// per kind of map object, each registered by name for NewChildOfClass and carrying its kind value;
// and the kind table, one row per kind, which the loader, the handlers and the tools read.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "collision/dce_manager.h"
#include "core/scene/camera.h"
#include "core/scene/light_source.h"
#include "core/scene/proxy_object.h"
#include "game/class_name_text.h"
#include "game/game_object.h"
#include "game/material_assignment.h"
#include "game/object_scripts.h"
#include "mesh/actor.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/md3_file.h"
#include "world/annulus.h"
#include "world/arrow_line.h"
#include "world/cone.h"
#include "world/cube.h"
#include "world/cylinder.h"
#include "world/disk.h"
#include "world/dummy_cube.h"
#include "world/frustrum.h"
#include "world/plane.h"
#include "world/polyhedra.h"
#include "world/sky_box.h"
#include "world/sphere.h"
#include "world/sprite.h"
#include "world/terrain_renderer.h"
#include "world/torus.h"
#include "world/tree.h"
#include "world/water_plane.h"

namespace kv {

class TGLMaterialLibrary;

enum class TGameKind : uint8_t {
  Cube, Sphere, Plane, Cone, Disk, Cylinder, Toro, Anel, Seta, Trapezio, Dodecaedro, Icosaedro,
  Object, AnimObject, Tree, WaterPlane, Sprite, Camera,
  CubeArea, SphereArea, CylinderArea,
  CubePointer, SpherePointer, PlanePointer, ConePointer, DiskPointer, CylinderPointer, ToroPointer,
  AnelPointer, SetaPointer, TrapezioPointer, DodecaedroPointer, IcosaedroPointer, ObjectPointer,
  AnimObjectPointer, TreePointer,
  HeightMap, HeightMapPointer, MD3Object, Light, SkyBox,
  GUIForm, GUIPanel, GUICheckBox, GUIEdit, GUILabel, GUIButton,
  FireEfect, RayEfect,  // object effects, not scene objects (game_effects.h)
};
inline constexpr int kGameKindCount = int(TGameKind::RayEfect) + 1;

// The per-frame (or click) handler a class's objects get from the loaders.
enum class TGameHandler : uint8_t {
  Standard,    // every-frame script, then distance clipping
  LoopScript,  // every-frame script only
  MD3,         // tag attachment of the parts, then the standard steps
  Click,       // the GUI button's click script
  None,
};

// What every game object answers besides its engine class: its kind and its common block (the
// script part of which SetObjectScript replaces).
class IGameObject : public IScriptedGameObject {
public:
  virtual TGameKind GameKind() const = 0;
  virtual TGameObjectBlock& Game() = 0;
  TGameObjectKind GameObjectKind() const override { return TGameObjectKind(GameKind()); }
  TObjectScripts& Scripts() override { return Game(); }
};

// Makes the handler of `family` the object's OnProgress (nothing for families without one).
void InstallProgressHandler(TGLBaseSceneObject& object, TGameObjectBlock& block, TGameHandler family,
                            std::shared_ptr<const TGameObjectContext> context);

// Extra fields of some classes.
struct TNoGameFields {};
struct TMeshGameFields {
  TGLMaterialLibrary* MeshMaterialLibrary = nullptr;  // the object's own library for its model's materials
};

// A game object class `Name`: the engine class `Base` with the common block (and `Extra`).
template <class Base, TClassNameText Name, TGameKind Kind, class Extra = TNoGameFields>
class TGameClass final : public Base, public IGameObject, public Extra {
public:
  static constexpr TGameKind kKind = Kind;
  explicit TGameClass(TComponent* owner = nullptr) : Base(owner) {}
  static const TClassInfo* StaticClass() {
    static const TClassInfo info{Name.Text, Base::StaticClass(), &detail::CreateInstance<TGameClass>};
    return &info;
  }
  const TClassInfo* ClassType() const override { return StaticClass(); }
  TGameKind GameKind() const override { return Kind; }
  TGameObjectBlock& Game() override { return game_; }
  void InstallLoopHandler(std::shared_ptr<const TGameObjectContext> context) override;

private:
  TGameObjectBlock game_;
};

using TGameCube = TGameClass<TGLCube, "TGameCube", TGameKind::Cube>;
using TGameSphere = TGameClass<TGLSphere, "TGameSphere", TGameKind::Sphere>;
using TGamePlane = TGameClass<TGLPlane, "TGamePlane", TGameKind::Plane>;
using TGameCone = TGameClass<TGLCone, "TGameCone", TGameKind::Cone>;
using TGameDisk = TGameClass<TGLDisk, "TGameDisk", TGameKind::Disk>;
using TGameCylinder = TGameClass<TGLCylinder, "TGameCylinder", TGameKind::Cylinder>;
using TGameToro = TGameClass<TGLTorus, "TGameToro", TGameKind::Toro>;
using TGameAnel = TGameClass<TGLAnnulus, "TGameAnel", TGameKind::Anel>;
using TGameSeta = TGameClass<TGLArrowLine, "TGameSeta", TGameKind::Seta>;
using TGameTrapezio = TGameClass<TGLFrustrum, "TGameTrapezio", TGameKind::Trapezio>;
using TGameDodecaedro = TGameClass<TGLDodecahedron, "TGameDodecaedro", TGameKind::Dodecaedro>;
using TGameIcosaedro = TGameClass<TGLIcosahedron, "TGameIcosaedro", TGameKind::Icosaedro>;
using TGameObject = TGameClass<TGLFreeForm, "TGameObject", TGameKind::Object, TMeshGameFields>;
using TGameAnimObject = TGameClass<TGLActor, "TGameAnimObject", TGameKind::AnimObject, TMeshGameFields>;
using TGameTree = TGameClass<TGLTree, "TGameTree", TGameKind::Tree>;
using TGameWaterPlane = TGameClass<TGLWaterPlane, "TGameWaterPlane", TGameKind::WaterPlane>;
using TGameSprite = TGameClass<TGLSprite, "TGameSprite", TGameKind::Sprite>;
using TGameCamera = TGameClass<TGLCamera, "TGameCamera", TGameKind::Camera>;
// Event areas: volumes drawn see-through that carry scripts and a collider.
using TGameCubeArea = TGameClass<TGLCube, "TGameCubeArea", TGameKind::CubeArea>;
using TGameSphereArea = TGameClass<TGLSphere, "TGameSphereArea", TGameKind::SphereArea>;
using TGameCylinderArea = TGameClass<TGLCylinder, "TGameCylinderArea", TGameKind::CylinderArea>;
// Pointers: proxies showing another map object.
using TGameCubePointer = TGameClass<TGLProxyObject, "TGameCubePointer", TGameKind::CubePointer>;
using TGameSpherePointer = TGameClass<TGLProxyObject, "TGameSpherePointer", TGameKind::SpherePointer>;
using TGamePlanePointer = TGameClass<TGLProxyObject, "TGamePlanePointer", TGameKind::PlanePointer>;
using TGameConePointer = TGameClass<TGLProxyObject, "TGameConePointer", TGameKind::ConePointer>;
using TGameDiskPointer = TGameClass<TGLProxyObject, "TGameDiskPointer", TGameKind::DiskPointer>;
using TGameCylinderPointer = TGameClass<TGLProxyObject, "TGameCylinderPointer", TGameKind::CylinderPointer>;
using TGameToroPointer = TGameClass<TGLProxyObject, "TGameToroPointer", TGameKind::ToroPointer>;
using TGameAnelPointer = TGameClass<TGLProxyObject, "TGameAnelPointer", TGameKind::AnelPointer>;
using TGameSetaPointer = TGameClass<TGLProxyObject, "TGameSetaPointer", TGameKind::SetaPointer>;
using TGameTrapezioPointer = TGameClass<TGLProxyObject, "TGameTrapezioPointer", TGameKind::TrapezioPointer>;
using TGameDodecaedroPointer =
    TGameClass<TGLProxyObject, "TGameDodecaedroPointer", TGameKind::DodecaedroPointer>;
using TGameIcosaedroPointer = TGameClass<TGLProxyObject, "TGameIcosaedroPointer", TGameKind::IcosaedroPointer>;
using TGameObjectPointer = TGameClass<TGLProxyObject, "TGameObjectPointer", TGameKind::ObjectPointer>;
using TGameAnimObjectPointer =
    TGameClass<TGLProxyObject, "TGameAnimObjectPointer", TGameKind::AnimObjectPointer>;
using TGameTreePointer = TGameClass<TGLProxyObject, "TGameTreePointer", TGameKind::TreePointer>;
using TGameHeightMap = TGameClass<TGLTerrainRenderer, "TGameHeightMap", TGameKind::HeightMap>;
using TGameHeightMapPointer = TGameClass<TGLProxyObject, "TGameHeightMapPointer", TGameKind::HeightMapPointer>;

// The MD3 object: a dummy cube whose four parts (legs, torso, head, weapon) the MD3 row adds, with
// the tag lists of its lower.md3 and upper.md3 and the look directions its handler applies.
struct TMD3GameFields : TMeshGameFields {
  TGLActor *LegsActor = nullptr, *TorsoActor = nullptr, *HeadActor = nullptr, *WeaponActor = nullptr;
  TMD3TagList LegsTags, TorsoTags;  // empty until the set is loaded
  int32_t TorsoDirectionX = 0, TorsoDirectionY = 0, HeadDirectionX = 0, HeadDirectionY = 0;  // degrees
};
using TGameMD3Object = TGameClass<TGLDummyCube, "TGameMD3Object", TGameKind::MD3Object, TMD3GameFields>;

// A map light: a hidden marker sphere whose child is the light source.
struct TLightGameFields {
  TGLLightSource* LightSource = nullptr;  // owned by the main window, a child of the marker
};
using TGameLight = TGameClass<TGLSphere, "TGameLight", TGameKind::Light, TLightGameFields>;

struct TSkyBoxGameFields {
  TGLMaterialLibrary* SkyMaterialLibrary = nullptr;  // the library holding the six faces; owned by the sky box
};
using TGameSkyBox = TGameClass<TGLSkyBox, "TGameSkyBox", TGameKind::SkyBox, TSkyBoxGameFields>;

// The GUI classes are in game_gui_classes.h, the effect classes in game_effects.h.

// The map loader's pass that builds a kind's rows.
enum class TMapPass : uint8_t {
  None,    // no map row builds it (the effects)
  Rows,    // the row loop, in map-file order
  Gui,     // after the row loop: the GUI controls
  Trees,   // after the GUI rows: the trees, then the pointer trees
  SkyBox,  // before the row loop: the map's one sky box
};

// The builder of a kind's rows.
enum class TRowBuild : uint8_t {
  None, Primitive, Light, MD3, Camera, FreeForm, AnimObj, HeightMap, WaterPlane, Pointer, Gui, Tree, TreePointer, SkyBox,
};

// How the primitive builder and the master look-up treat a kind's rows.
struct TRowFlags {
  bool Master = false;               // a pointer row may build it from its own row
  TDCEShape StaticShape = csEllipsoid;
  bool TagWhenDynamic = false;       // the player pushes it
  bool Occluder = true;              // casts a shadow
  bool Collider = true;              // may have a collider
  bool EventMaterial = false;        // drawn with "EventMat"
  bool Segments32 = false;           // 32 stacks and slices
};

// What the game's handlers do with a kind's objects.
enum TKindUse : uint8_t {
  kuClick = 1,    // a left click in the game view runs its OnClick script
  // A contact with the player runs its OnCollision (and OnInteract) scripts. Classes are matched
  // exactly and only one side of a contact is the player, so kinds need no order among them.
  kuContact = 2,
  kuScriptReplace = 4,  // SetObjectScript replaces its scripts
};

// One kind of map object: everything the loader, the handlers, the material links and the tools
// ask of it. Adding a kind is its world class, one row (game_classes.cpp) and a builder when new.
struct TGameKindInfo {
  TGameKind Kind;
  const TClassInfo* Class;             // the game class (registered for FindClass)
  const char* Tipo = nullptr;          // its map rows' Tipo, compared exactly; nullptr: no row builds it
  TMapPass Pass = TMapPass::None;
  TRowBuild Build = TRowBuild::None;
  TGameHandler Handler = TGameHandler::None;
  uint8_t Uses = 0;                    // TKindUse bits
  std::optional<TMaterialLink> MaterialLink{};  // how the material assignment links its objects
  const char* DetailTable = nullptr;   // the component of its detail table (CodObjeto's rows)
  TRowFlags Row{};
  // An object whose class record is Class as a game object, without the search of its class tree a
  // dynamic_cast makes; nullptr for a class that is no game object.
  IGameObject* (*Game)(TObject* object) = nullptr;

  bool Clickable() const { return Uses & kuClick; }
  bool Contacts() const { return Uses & kuContact; }
  bool ScriptReplaceable() const { return Uses & kuScriptReplace; }
};

// Every kind, in TGameKind order; every class is registered for FindClass.
std::span<const TGameKindInfo> GameKinds();
const TGameKindInfo& GameKindInfo(TGameKind kind);
// The kind whose map rows have that Tipo (exact case); nullptr for none.
const TGameKindInfo* GameKindOfTipo(std::string_view tipo);
// The row of a game object's kind; nullptr for an object of no game class.
const TGameKindInfo* GameKindInfoOf(TObject* object);
// The material assignment's classes: every kind with a material link.
TMaterialLinkTable GameMaterialLinks();

// The game side of a scene object; nullptr for an object of no game class.
IGameObject* AsGameObject(TObject* object);
// The common block of a game object; nullptr for other objects.
TGameObjectBlock* GameBlockOf(TObject* object);

template <class Base, TClassNameText Name, TGameKind Kind, class Extra>
void TGameClass<Base, Name, Kind, Extra>::InstallLoopHandler(std::shared_ptr<const TGameObjectContext> context) {
  InstallProgressHandler(*this, game_, GameKindInfo(Kind).Handler, std::move(context));
}

}  // namespace kv

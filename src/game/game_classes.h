// The game object classes: an engine scene-object class with the game's common block, one class
// per kind of map object, each registered by name for NewChildOfClass and carrying its kind value,
// so that the game's class lists (clicks, collisions, scripts, materials) are tables of kinds.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

#include "core/scene/camera.h"
#include "core/scene/light_source.h"
#include "core/scene/proxy_object.h"
#include "game/class_name_text.h"
#include "game/game_object.h"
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

// One row of the kind table.
struct TGameKindInfo {
  TGameKind Kind;
  const TClassInfo* Class;
  TGameHandler Handler;
};

// Every kind, in TGameKind order; every class is registered for FindClass.
std::span<const TGameKindInfo> GameKinds();
const TGameKindInfo& GameKindInfo(TGameKind kind);

// The game side of a scene object; nullptr for an object of no game class.
IGameObject* AsGameObject(TObject* object);
// The common block of a game object; nullptr for other objects.
TGameObjectBlock* GameBlockOf(TObject* object);

// A set of kinds, for the class lists of clicks, collisions, scripts and materials.
TGameObjectKinds KindSet(std::initializer_list<TGameKind> kinds);
// True when `object` is a game object of a kind in `kinds`.
bool IsOfKind(TObject* object, const TGameObjectKinds& kinds);

template <class Base, TClassNameText Name, TGameKind Kind, class Extra>
void TGameClass<Base, Name, Kind, Extra>::InstallLoopHandler(std::shared_ptr<const TGameObjectContext> context) {
  InstallProgressHandler(*this, game_, GameKindInfo(Kind).Handler, std::move(context));
}

}  // namespace kv

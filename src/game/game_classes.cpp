// The kind table of the game object classes.
#include "game/game_classes.h"
#include "game/game_effects.h"
#include "game/game_gui_classes.h"
#include "game/md3_object.h"

#include <array>

#include "platform/assertion.h"
#include "platform/pointer_index.h"

namespace kv {

namespace {

using H = TGameHandler;
using B = TRowBuild;
using L = TMaterialLink;
constexpr uint8_t kClickContactReplace = kuClick | kuContact | kuScriptReplace;

// Valid only for an object whose class is T or derives from it, as the static_cast checks nothing.
// Going through T lets the compiler adjust the pointer to the IGameObject base, which need not lie
// at the object's start.
template <class T>
IGameObject* GameOf(TObject* object) {
  return static_cast<T*>(object);
}

// A kind built by the map loader's row loop (or, for `pass`, another pass).
template <class T>
TGameKindInfo Row(const char* tipo, B build, H handler, uint8_t uses, std::optional<L> link,
                  const char* detail = nullptr, TRowFlags flags = {}, TMapPass pass = TMapPass::Rows) {
  // The fields are given by position, so this list must follow the member order of TGameKindInfo.
  // The last one stores the cast for T, which AsGameObject calls later without knowing the type.
  return {T::kKind, T::StaticClass(), tipo, pass, build, handler, uses, link, detail, flags, &GameOf<T>};
}
// A kind no map row builds.
template <class T>
TGameKindInfo Unbuilt() {
  // The fields left out keep their defaults. Lookups allow for that: GameKindOfTipo passes over a
  // row without a Tipo, and AsGameObject uses dynamic_cast for a row without a Game cast.
  return {T::kKind, T::StaticClass()};
}
// A primitive: clicked, touched, scripts replaceable, the material of its row's code; a pointer
// row may build it.
template <class T>
TGameKindInfo Primitive(const char* tipo, TDCEShape shape, bool pushed = false) {
  return Row<T>(tipo, B::Primitive, H::Standard, kClickContactReplace, L::Primitive, nullptr,
                {.Master = true, .StaticShape = shape, .TagWhenDynamic = pushed});
}
// An event area: a see-through volume with scripts and a collider that casts no shadow.
template <class T>
TGameKindInfo EventArea(const char* tipo, TDCEShape shape) {
  return Row<T>(tipo, B::Primitive, H::Standard, kClickContactReplace, std::nullopt, nullptr,
                {.StaticShape = shape, .Occluder = false, .EventMaterial = true});
}
// A pointer: a proxy of another map object, clicked and touched like it.
template <class T>
TGameKindInfo Pointer(const char* tipo, H handler = H::Standard, uint8_t uses = kClickContactReplace) {
  // No material link is given, so GameMaterialLinks has no entry for a pointer's class.
  return Row<T>(tipo, B::Pointer, handler, uses, std::nullopt);
}
template <class T>
TGameKindInfo Gui(const char* tipo, H handler = H::None) {
  return Row<T>(tipo, B::Gui, handler, 0, std::nullopt, nullptr, {}, TMapPass::Gui);
}

// Builds the table in the order of TGameKind and registers what depends on it. A new kind needs
// its row at the place of its enumerator. Nothing called from here may use Kinds(), whose static
// is still being initialised at that point.
std::array<TGameKindInfo, kGameKindCount> MakeKinds() {
  constexpr uint8_t kClickContact = kuClick | kuContact;
  constexpr TRowFlags kMaster{.Master = true};
  std::array<TGameKindInfo, kGameKindCount> rows = {
      Primitive<TGameCube>("Cube", csBox, true),
      [] {
        // Primitive has no parameter for the segment flag, so the finished row is changed before
        // it goes into the array.
        TGameKindInfo sphere = Primitive<TGameSphere>("Sphere", csEllipsoid, true);
        sphere.Row.Segments32 = true;
        return sphere;
      }(),
      Primitive<TGamePlane>("Plane", csBox),
      Primitive<TGameCone>("Cone", csEllipsoid),
      Primitive<TGameDisk>("Disk", csEllipsoid),
      Primitive<TGameCylinder>("Cylinder", csEllipsoid),
      Primitive<TGameToro>("Toro", csEllipsoid),
      Primitive<TGameAnel>("Anel", csEllipsoid),
      Primitive<TGameSeta>("Seta", csBox),
      Primitive<TGameTrapezio>("Trapezio", csBox),
      Primitive<TGameDodecaedro>("Dodecaedro", csBox),
      Primitive<TGameIcosaedro>("Icosaedro", csBox),
      Row<TGameObject>("FreeForm", B::FreeForm, H::Standard, kClickContactReplace, L::FreeForm, "CDSObjeto", kMaster),
      Row<TGameAnimObject>("AnimObj", B::AnimObj, H::Standard, kClickContactReplace, L::AnimObject, "CDSAnimObject",
                           kMaster),
      Row<TGameTree>("Tree", B::Tree, H::Standard, kClickContactReplace, L::Tree, "CDSTrees", kMaster, TMapPass::Trees),
      Row<TGameWaterPlane>("WaterPlane", B::WaterPlane, H::Standard, kClickContactReplace, L::WaterPlane,
                           "CDSWaterPlane", kMaster),
      Row<TGameSprite>("Sprite", B::Primitive, H::Standard, kuScriptReplace, L::Primitive, nullptr,
                       {.Occluder = false, .Collider = false}),
      Row<TGameCamera>("Camera", B::Camera, H::Standard, kuScriptReplace, std::nullopt, "CDSCamera"),
      EventArea<TGameCubeArea>("Event Cube Area", csBox),
      EventArea<TGameSphereArea>("Event Sphere Area", csEllipsoid),
      EventArea<TGameCylinderArea>("Event Cylinder Area", csEllipsoid),
      Pointer<TGameCubePointer>("PointerCube"),
      Pointer<TGameSpherePointer>("PointerSphere"),
      Pointer<TGamePlanePointer>("PointerPlane"),
      Pointer<TGameConePointer>("PointerCone"),
      Pointer<TGameDiskPointer>("PointerDisk"),
      Pointer<TGameCylinderPointer>("PointerCylinder"),
      Pointer<TGameToroPointer>("PointerToro"),
      Pointer<TGameAnelPointer>("PointerAnel"),
      Pointer<TGameSetaPointer>("PointerSeta"),
      Pointer<TGameTrapezioPointer>("PointerTrapezio"),
      Pointer<TGameDodecaedroPointer>("PointerDodecaedro"),
      Pointer<TGameIcosaedroPointer>("PointerIcosaedro"),
      Pointer<TGameObjectPointer>("PointerFreeForm"),
      Pointer<TGameAnimObjectPointer>("PointerAnimObj"),
      Row<TGameTreePointer>("PointerTree", B::TreePointer, H::Standard, kClickContactReplace, std::nullopt, nullptr, {},
                            TMapPass::Trees),
      Row<TGameHeightMap>("HeightMap", B::HeightMap, H::LoopScript, kClickContact, L::HeightMap, "CDSHeightMaps",
                          kMaster),
      Pointer<TGameHeightMapPointer>("PointerHeightMap", H::LoopScript, kClickContact),
      Row<TGameMD3Object>("MD3Obj", B::MD3, H::MD3, kuContact, std::nullopt, "CDSMD3Objects"),
      Row<TGameLight>("Light", B::Light, H::None, 0, std::nullopt, "CDSLight"),
      Row<TGameSkyBox>("SkyBox", B::SkyBox, H::None, 0, std::nullopt, "CDSSkybox", {}, TMapPass::SkyBox),
      Gui<TGameGUIForm>("GUIForm"),
      Gui<TGameGUIPanel>("GUIPanel"),
      Gui<TGameGUICheckBox>("GUICheckBox"),
      Gui<TGameGUIEdit>("GUIEdit"),
      Gui<TGameGUILabel>("GUILabel"),
      Gui<TGameGUIButton>("GUIButton", H::Click),
      Unbuilt<TGameFireEfect>(),
      Unbuilt<TGameRayEfect>()};
  for (size_t i = 0; i < rows.size(); ++i) {
    // Lookups use the kind as an index, so row and enumerator must agree. Cone, for example, is
    // row 3 after Cube, Sphere and Plane; with Cone and Disk swapped, GameKindInfo would hand out
    // the wrong class and cast.
    KV_ASSERT(int(rows[i].Kind) == int(i));
    RegisterClass(rows[i].Class);
    if (rows[i].ScriptReplaceable()) ScriptReplaceableKinds().set(size_t(rows[i].Kind));
  }
  // Stored effect collections recreate the effect classes by name.
  AddXCollectionItemClass<TGameFireEfect>();
  AddXCollectionItemClass<TGameRayEfect>();
  return rows;
}

// Built at the first call and kept for the rest of the run. Being a function's static, it is ready
// even when another file's static initialiser asks before this file's own statics are set.
const std::array<TGameKindInfo, kGameKindCount>& Kinds() {
  static const std::array<TGameKindInfo, kGameKindCount> kinds = MakeKinds();
  return kinds;
}

// The classes are found by name from the start.
const bool kRegistered = (Kinds(), true);

// The const_cast is needed because GameBlockOf takes a mutable object; the block goes back as
// const, so callers gain no write access.
const TGameObjectBlock* BlockOf(const TGLBaseSceneObject& object) {
  return GameBlockOf(const_cast<TGLBaseSceneObject*>(&object));
}

}  // namespace

std::span<const TGameKindInfo> GameKinds() { return Kinds(); }

// There is no range check: `kind` must be a real enumerator below kGameKindCount.
const TGameKindInfo& GameKindInfo(TGameKind kind) { return Kinds()[size_t(kind)]; }

const TGameKindInfo* GameKindOfTipo(std::string_view tipo) {
  // The null test has to come first, since comparing a string_view with a null character pointer
  // is undefined. The match is exact, including case and blanks, as in "Event Cube Area".
  for (const TGameKindInfo& kind : Kinds())
    if (kind.Tipo && tipo == kind.Tipo) return &kind;
  return nullptr;
}

// Gives null for a null object and for one that is no game object. The kind comes from the
// object's own GameKind(), so an object whose class has no row of its own still finds one.
const TGameKindInfo* GameKindInfoOf(TObject* object) {
  const IGameObject* game = AsGameObject(object);
  return game ? &GameKindInfo(game->GameKind()) : nullptr;
}

TMaterialLinkTable GameMaterialLinks() {
  TMaterialLinkTable links;
  // The test asks whether a link is present, not what its value is, so an enumerator equal to 0
  // counts too. The list is made anew at each call and belongs to the caller.
  for (const TGameKindInfo& kind : Kinds())
    if (kind.MaterialLink) links.push_back({kind.Class, *kind.MaterialLink, &BlockOf});
  return links;
}

namespace {
// The kind of each game class, by its class record.
const TPointerIndex<TClassInfo>& KindsByClass() {
  // Maps each class record to its row number, which equals the kind as MakeKinds asserts. Built
  // once, on first use.
  static const TPointerIndex<TClassInfo> index = [] {
    TPointerIndex<TClassInfo> made;
    for (const TGameKindInfo& kind : Kinds()) made.Set(kind.Class, size_t(kind.Kind));
    return made;
  }();
  return index;
}
}  // namespace

IGameObject* AsGameObject(TObject* object) {
  if (!object) return nullptr;
  // Nearly every object asked is of a game class itself: its class record names the cast. A
  // dynamic_cast across to IGameObject searched the class tree and compared type names, a fifth of
  // the building of a map.
  if (const size_t* kind = KindsByClass().Find(object->ClassType()))
    if (const TGameKindInfo& info = Kinds()[*kind]; info.Game) return info.Game(object);
  // Reached when the exact class is not in the index, such as a class derived from a game class,
  // or when its row has no cast. For an object that is no game object the result is null.
  return dynamic_cast<IGameObject*>(object);
}

TGameObjectBlock* GameBlockOf(TObject* object) {
  IGameObject* game = AsGameObject(object);
  return game ? &game->Game() : nullptr;
}

// The handlers keep references to `object` and `block`, so both must live as long as the handler
// can be called. The context is held by shared pointer: each handler owns a share, and it stays
// alive after the caller lets go of its own.
void InstallProgressHandler(TGLBaseSceneObject& object, TGameObjectBlock& block, TGameHandler family,
                            std::shared_ptr<const TGameObjectContext> context) {
  switch (family) {
    case TGameHandler::Standard:
      object.SetOnProgress([&object, &block, context](TObject*, double, double) {
        GameObjectProgress(object, block, *context);
      });
      break;
    case TGameHandler::MD3:
      // An object of another class fails the cast and keeps the handler it had. The block is not
      // captured, as MD3ObjectProgress works from the object and the context.
      if (auto* md3 = dynamic_cast<TGameMD3Object*>(&object))
        object.SetOnProgress([md3, context](TObject*, double, double) { MD3ObjectProgress(*md3, *context); });
      break;
    case TGameHandler::LoopScript:
      // Calls RunLoopScript alone, without GameObjectProgress; the height map and its pointer are
      // the kinds whose rows choose this.
      object.SetOnProgress([&object, &block, context](TObject*, double, double) {
        RunLoopScript(object, block, *context);
      });
      break;
    // Neither family installs anything here, and a progress handler set earlier is left in place,
    // not cleared.
    case TGameHandler::Click:
    case TGameHandler::None:
      break;
  }
}

}  // namespace kv

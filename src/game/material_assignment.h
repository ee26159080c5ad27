// Linking the objects of a map to their library materials: each map row's object, found by name
// below the scene, takes the material its class says — the material row of its code (primitives,
// sprites), or the Material of its detail row (water planes, height maps, meshes, animated meshes),
// or the three material names of its tree row (trees).
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/class_registry.h"

namespace kv {

class TDataModule1;
class TGLBaseSceneObject;
class TGLMaterialLibrary;
struct TGameObjectBlock;

// How an object of a class takes its material.
enum class TMaterialLink {
  Primitive,   // unless the object's CodMaterial is -1: the material of the map row's CodMaterial
  WaterPlane,  // the water-plane row's Material, unless empty
  HeightMap,   // the height-map row's Material, also when empty
  FreeForm,    // the object row's Material, unless empty or "NULL"
  AnimObject,  // the animated-object row's Material, unless empty or "NULL"
  Tree,        // a TGLTree: the tree row's leaf, leaf back and branch names; then it regrows
};

// One game object class of the assignment.
struct TMaterialLinkClass {
  const TClassInfo* Class;  // the class and those derived from it
  TMaterialLink Link;
  // The object's game fields (the primitives' CodMaterial); nullptr when the object has none.
  const TGameObjectBlock* (*Block)(const TGLBaseSceneObject& object);
};

// The classes, tested in order: an object takes the first entry its class derives from.
using TMaterialLinkTable = std::vector<TMaterialLinkClass>;

// Walks the map file `mapFile` (a game path, "Mapas\Start.zrm") and links every row's object
// below `scene` whose class is in `classes` to `library`'s material. Rows whose object is missing,
// of another class or not a material-bearing object are skipped. A missing map file, material
// table or detail table shows its missing-file box (once) and ends the walk.
void ApplyMapMaterials(TDataModule1& tables, TGLMaterialLibrary& library, const TMaterialLinkTable& classes,
                       std::string_view mapFile, TGLBaseSceneObject& scene);

}  // namespace kv

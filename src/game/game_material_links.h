// Which game object classes the material assignment links, and how: the table the main window
// hands to ApplyMapMaterials.
#pragma once
#include "game/material_assignment.h"

namespace kv {

// The primitives (cube, plane, sphere, cone, disk, cylinder, frustum, dodecahedron, icosahedron,
// annulus, arrow) by their material code, then water planes, height maps, meshes and animated
// meshes by their detail rows, then sprites and tori by code: in the order the assignment tests them.
TMaterialLinkTable GameMaterialLinks();

}  // namespace kv

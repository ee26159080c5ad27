// The demo game's generated models, written as OBJ text.
#pragma once
#include <string>

namespace kv::demo {

// Writes ground.obj into `folder`, which must exist: a flat square of 200 x 200 units at y = 0,
// centred on the origin, facing up, in 40 x 40 cells of 5 units, its texture repeated once a cell.
// Fixed-function fog is worked out at the vertices: the small cells keep it right near the camera,
// where one large quad would take the fog of its far corners.
void WriteDemoModels(const std::string& folder);

}  // namespace kv::demo

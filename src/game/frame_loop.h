// The frame loop's helpers that stand on their own: the tag blend that places the MD3 player's
// parts. The game's tick is TGameSession::Tick, the window's frame handler
// TMainForm::GLCadencer1Progress.
#pragma once
#include "core/math/vector_types.h"

namespace kv {

// Element-wise a + (b - a) x t over all 16 elements, in single precision (no re-orthonormalising).
TMatrix InterpolateMatrix(const TMatrix& a, const TMatrix& b, float t);

}  // namespace kv

// Solid 3D glyphs from a font's outlines: FreeType gives a glyph's contours, which are flattened
// to polygons within a chord deviation, tessellated by GLU into the front face (z = 0, facing +z)
// and, with an extrusion, the back face (z = -extrusion) and the sides between them. Coordinates
// are in ems (the font's em square is 1 high), as the glyph metrics are.
#pragma once
#include <vector>

#include "core/math/vector_types.h"

struct FT_FaceRec_;

namespace kv {

// A glyph's measures in ems: black box, origin of the black box's top-left corner relative to
// the pen (y up), and the pen's advance.
struct TGlyphMetricsFloat {
  float BlackBoxX = 0, BlackBoxY = 0;
  float OriginX = 0, OriginY = 0;
  float CellIncX = 0, CellIncY = 0;
};

// The closed polygons of one glyph.
struct TGlyphContours {
  std::vector<std::vector<TTexPoint>> Contours;  // x, y in ems
  bool EvenOdd = false;                          // the outline's fill rule
};

// The contours of the character `codePoint` of `face` (whose size is irrelevant: outlines are read
// unscaled), curves flattened so that no chord strays more than `deviation` ems from the curve
// (0: a fine default); fills `metrics`. A character the face lacks has no contours and the
// metrics of the face's missing glyph.
TGlyphContours ReadGlyphContours(FT_FaceRec_* face, char32_t codePoint, float deviation, TGlyphMetricsFloat& metrics);

// Issues the GL calls of the solid glyph (front face, then back face and sides when extrusion > 0),
// then moves the pen by the advance (glTranslatef), as a glyph display list does. Raises
// EAssertionFailed with the GLU error text when the tessellator fails.
void EmitGlyph(const TGlyphContours& glyph, const TGlyphMetricsFloat& metrics, float extrusion);

}  // namespace kv

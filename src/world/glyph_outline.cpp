// Glyph outlines: reading, flattening, tessellating and extruding.
#include "world/glyph_outline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/gl/gl_binding.h"
#include "core/gl/glu_tessellator.h"
#include "platform/assertion.h"

namespace kv {

namespace {

// The finest flattening: curves of a glyph need no more than this many segments.
constexpr int kMaxCurveSegments = 32;
// Deviation used for 0, in ems.
constexpr float kDefaultDeviation = 0.002f;

// What the outline walk collects, in ems.
struct TFlattener {
  TGlyphContours* glyph;
  float scale;      // ems per font unit
  float deviation;  // ems
  TTexPoint pen;

  TTexPoint Point(const FT_Vector* v) const { return {float(v->x) * scale, float(v->y) * scale}; }
  void Add(const TTexPoint& p) {
    glyph->Contours.back().push_back(p);
    pen = p;
  }
  // Segments for a curve whose control points stray `bulge` ems from the chord.
  int Segments(float bulge) const {
    return std::clamp(int(std::ceil(std::sqrt(bulge / deviation))), 1, kMaxCurveSegments);
  }
};

float DistanceToChord(const TTexPoint& p, const TTexPoint& a, const TTexPoint& b) {
  const float dx = b.s - a.s, dy = b.t - a.t, length = std::hypot(dx, dy);
  if (length == 0) return std::hypot(p.s - a.s, p.t - a.t);
  return std::fabs((p.s - a.s) * dy - (p.t - a.t) * dx) / length;
}

int MoveTo(const FT_Vector* to, void* user) {
  auto* f = static_cast<TFlattener*>(user);
  f->glyph->Contours.emplace_back();
  f->Add(f->Point(to));
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* f = static_cast<TFlattener*>(user);
  f->Add(f->Point(to));
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* f = static_cast<TFlattener*>(user);
  const TTexPoint a = f->pen, c = f->Point(control), b = f->Point(to);
  const int n = f->Segments(DistanceToChord(c, a, b) / 2);
  for (int i = 1; i <= n; ++i) {
    const float t = float(i) / float(n), u = 1 - t;
    f->Add({u * u * a.s + 2 * u * t * c.s + t * t * b.s, u * u * a.t + 2 * u * t * c.t + t * t * b.t});
  }
  return 0;
}

int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  auto* f = static_cast<TFlattener*>(user);
  const TTexPoint a = f->pen, c1 = f->Point(control1), c2 = f->Point(control2), b = f->Point(to);
  const int n = f->Segments(std::max(DistanceToChord(c1, a, b), DistanceToChord(c2, a, b)) * 0.75f);
  for (int i = 1; i <= n; ++i) {
    const float t = float(i) / float(n), u = 1 - t;
    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    f->Add({w0 * a.s + w1 * c1.s + w2 * c2.s + w3 * b.s, w0 * a.t + w1 * c1.t + w2 * c2.t + w3 * b.t});
  }
  return 0;
}

// Twice the signed area of a contour: positive when it runs counter-clockwise.
float SignedArea(const std::vector<TTexPoint>& contour) {
  float area = 0;
  for (size_t i = 0, n = contour.size(); i < n; ++i) {
    const TTexPoint &p = contour[i], &q = contour[(i + 1) % n];
    area += p.s * q.t - q.s * p.t;
  }
  return area;
}

// One filled face of the glyph at depth z, facing +z (front) or -z (back).
void EmitFace(const TGlyphContours& glyph, float z, bool front) {
  TGLUTessellator tess;
  tess.SetWindingRule(glyph.EvenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
  const float nz = front ? 1.0f : -1.0f;
  tess.SetNormal({0, 0, nz});
  GL->glNormal3f(0, 0, nz);
  tess.BeginPolygon();
  for (const auto& contour : glyph.Contours) {
    tess.BeginContour();
    for (const TTexPoint& p : contour) tess.Vertex({p.s, p.t, z});
    tess.EndContour();
  }
  tess.EndPolygon();
  if (tess.Error() != 0) KV_ASSERT_MSG(false, ("Glyph tessellation failed: " + tess.ErrorText()).c_str());
}

// The walls between the faces, their normals pointing away from the filled side.
void EmitSides(const TGlyphContours& glyph, float extrusion) {
  // The outermost contour's direction tells on which side of every edge the fill lies.
  float outer = 0;
  for (const auto& contour : glyph.Contours) {
    const float area = SignedArea(contour);
    if (std::fabs(area) > std::fabs(outer)) outer = area;
  }
  const float side = outer >= 0 ? 1.0f : -1.0f;
  GL->glBegin(GL_QUADS);
  for (const auto& contour : glyph.Contours)
    for (size_t i = 0, n = contour.size(); i < n; ++i) {
      const TTexPoint &p = contour[i], &q = contour[(i + 1) % n];
      const float dx = q.s - p.s, dy = q.t - p.t, length = std::hypot(dx, dy);
      if (length == 0) continue;
      GL->glNormal3f(side * dy / length, -side * dx / length, 0);
      // Counter-clockwise seen from outside the wall.
      if (side > 0) {
        GL->glVertex3f(p.s, p.t, 0);
        GL->glVertex3f(p.s, p.t, -extrusion);
        GL->glVertex3f(q.s, q.t, -extrusion);
        GL->glVertex3f(q.s, q.t, 0);
      } else {
        GL->glVertex3f(p.s, p.t, 0);
        GL->glVertex3f(q.s, q.t, 0);
        GL->glVertex3f(q.s, q.t, -extrusion);
        GL->glVertex3f(p.s, p.t, -extrusion);
      }
    }
  GL->glEnd();
}

}  // namespace

TGlyphContours ReadGlyphContours(FT_FaceRec_* face, char32_t codePoint, float deviation, TGlyphMetricsFloat& metrics) {
  TGlyphContours glyph;
  metrics = {};
  const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(codePoint));
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return glyph;
  const float scale = 1.0f / float(std::max<int>(1, face->units_per_EM));
  const FT_Glyph_Metrics& m = face->glyph->metrics;
  metrics.BlackBoxX = float(m.width) * scale;
  metrics.BlackBoxY = float(m.height) * scale;
  metrics.OriginX = float(m.horiBearingX) * scale;
  metrics.OriginY = float(m.horiBearingY) * scale;
  metrics.CellIncX = float(face->glyph->advance.x) * scale;
  metrics.CellIncY = float(face->glyph->advance.y) * scale;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return glyph;
  FT_Outline& outline = face->glyph->outline;
  glyph.EvenOdd = (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
  TFlattener flattener{&glyph, scale, deviation > 0 ? deviation : kDefaultDeviation, {}};
  const FT_Outline_Funcs funcs{&MoveTo, &LineTo, &ConicTo, &CubicTo, 0, 0};
  if (FT_Outline_Decompose(&outline, &funcs, &flattener) != 0) glyph.Contours.clear();
  // A contour closes on its start: the repeated point would make a zero-length wall.
  for (auto& contour : glyph.Contours) {
    if (contour.size() > 1 && contour.front() == contour.back()) contour.pop_back();
  }
  std::erase_if(glyph.Contours, [](const auto& contour) { return contour.size() < 3; });
  return glyph;
}

void EmitGlyph(const TGlyphContours& glyph, const TGlyphMetricsFloat& metrics, float extrusion) {
  if (!glyph.Contours.empty()) {
    EmitFace(glyph, 0, true);
    if (extrusion > 0) {
      EmitFace(glyph, -extrusion, false);
      EmitSides(glyph, extrusion);
    }
  }
  GL->glTranslatef(metrics.CellIncX, metrics.CellIncY, 0);
}

}  // namespace kv

// The polyhedra.
#include "world/polyhedra.h"

#include "core/gl/gl_binding.h"
#include "core/math/plane_geometry.h"

namespace kv {

// Holds the corner and face tables of two regular solids and sends them to GL as flat-shaded
// faces. BuildFaces walks either table, and the scene objects only forward to the free Build
// functions, which other drawing code can call without an object.
KV_REGISTER_CLASS(TGLDodecahedron, TGLSceneObject)
KV_REGISTER_CLASS(TGLIcosahedron, TGLSceneObject)

namespace {
// The golden ratio's pairs: a = c.phi, b = c / phi; q / phi.
constexpr float A = 0.4854102f, B = 0.1854102f, C = 0.3f;
// Q / P is the golden ratio: 0.5 / 0.309017 is about 1.618.
constexpr float P = 0.309017f, Q = 0.5f;
}  // namespace

// The corners lie on one sphere around the origin: C times the root of 3 and the root of A² + B²
// both give about 0.52.
const std::array<TAffineVector3f, 20> kDodecahedronVertices = {{
    {-A, 0, B}, {-A, 0, -B}, {A, 0, -B}, {A, 0, B}, {B, -A, 0}, {-B, -A, 0}, {-B, A, 0}, {B, A, 0},
    {0, B, -A}, {0, -B, -A}, {0, -B, A}, {0, B, A}, {-C, -C, C}, {-C, -C, -C}, {C, -C, -C}, {C, -C, C},
    {-C, C, C}, {-C, C, -C}, {C, C, -C}, {C, C, C},
}};

// Indices into the vertex table. The order of the corners sets the sign of the normal and the
// front side, so reordering a face can turn it inside out.
const std::array<std::array<int, 5>, 12> kDodecahedronFaces = {{
    {0, 12, 10, 11, 16}, {1, 17, 8, 9, 13}, {2, 14, 9, 8, 18}, {3, 19, 11, 10, 15},
    {4, 14, 2, 3, 15}, {5, 12, 0, 1, 13}, {6, 17, 1, 0, 16}, {7, 19, 3, 2, 18},
    {8, 17, 6, 7, 18}, {9, 14, 4, 5, 13}, {10, 12, 5, 4, 15}, {11, 19, 7, 6, 16},
}};

const std::array<TAffineVector3f, 12> kIcosahedronVertices = {{
    {0, -P, -Q}, {0, -P, Q}, {0, P, -Q}, {0, P, Q}, {-Q, 0, -P}, {-Q, 0, P},
    {Q, 0, -P}, {Q, 0, P}, {-P, -Q, 0}, {-P, Q, 0}, {P, -Q, 0}, {P, Q, 0},
}};

const std::array<std::array<int, 3>, 20> kIcosahedronFaces = {{
    {2, 9, 11}, {3, 11, 9}, {3, 5, 1}, {3, 1, 7}, {2, 6, 0}, {2, 0, 4}, {1, 8, 10},
    {0, 10, 8}, {9, 4, 5}, {8, 5, 4}, {11, 7, 6}, {10, 6, 7}, {3, 9, 5}, {3, 7, 11},
    {2, 4, 9}, {2, 11, 6}, {0, 8, 4}, {0, 6, 10}, {1, 5, 8}, {1, 10, 7},
}};

namespace {
// Each face: the normal of its first three corners, then its corners as one `mode` block.
template <size_t N, size_t Faces, size_t Vertices>
void BuildFaces(GLenum mode, const std::array<std::array<int, N>, Faces>& faces,
                const std::array<TAffineVector3f, Vertices>& vertices) {
  for (const auto& face : faces) {
    // Three corners are enough because a face is flat. One normal serves the whole face, so a
    // corner shared by several faces is sent again for each.
    const TAffineVector3f normal =
        PlaneNormalFromPointsAffine(vertices[size_t(face[0])], vertices[size_t(face[1])], vertices[size_t(face[2])]);
    GL->glNormal3fv(&normal.x);
    GL->glBegin(mode);
    for (int index : face) GL->glVertex3fv(&vertices[size_t(index)].x);
    GL->glEnd();
  }
}
}  // namespace

// The faces are convex, so a fan from the first corner fills each pentagon with three triangles.
void BuildDodecahedron() { BuildFaces(GL_TRIANGLE_FAN, kDodecahedronFaces, kDodecahedronVertices); }

void BuildIcosahedron() { BuildFaces(GL_TRIANGLES, kIcosahedronFaces, kIcosahedronVertices); }

void TGLDodecahedron::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  BuildDodecahedron();
}

void TGLIcosahedron::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  BuildIcosahedron();
}

}  // namespace kv

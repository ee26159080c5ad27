// The vertex-array mesh.
#include "mesh/vertex_array_mesh.h"

#include <cstddef>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "mesh/vertex_color_material.h"
#include "platform/assertion.h"

namespace kv {

KV_CLASS_IMPL(TVertexList, TGLUpdateAbleObject)
KV_REGISTER_CLASS(TGLMesh, TGLSceneObject)

void TVertexList::AppendVertex(const TVector4f& position, const TAffineVector3f& normal, const TVector4f& color,
                               const TTexPoint& texPoint) {
  // capacity_ is counted apart from the vector's own capacity. The first append to an empty list
  // makes it 256 and the 257th makes it 512; after an Assign of 300 records, the next append makes
  // it 556.
  if (Count() == capacity_) {
    capacity_ += kGrowthStep;
    records_.reserve(size_t(capacity_));
  }
  // The initialisers follow the field order of TVertexData; the w of `position` is dropped.
  records_.push_back({texPoint, color, normal, {position.x, position.y, position.z}});
  SignalChange(this);
}

void TVertexList::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TVertexList*>(source)) {
    records_ = other->records_;
    capacity_ = other->Count();
    return;
  }
  TGLUpdateAbleObject::Assign(source);
}

TGLMesh::TGLMesh(TComponent* owner) : TGLSceneObject(owner), vertices_(std::make_unique<TVertexList>(this)) {
  // These appends run before OnNotifyChange is set, so filling in the default triangle does not
  // call InvalidateGeometry on a mesh still being constructed.
  for (const TVector4f& p : {TVector4f{1, 0, 0, 1}, TVector4f{0, 1, 0, 1}, TVector4f{0, 0, 1, 1}})
    vertices_->AppendVertex(p, {0, 0, 1}, {0, 0, 0, 0}, {0, 0});
  vertices_->OnNotifyChange = [this](TObject*) { InvalidateGeometry(); };
}

TGLMesh::~TGLMesh() = default;

void TGLMesh::SetMode(TMeshMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  InvalidateGeometry();
}

void TGLMesh::SetVertexMode(TVertexMode mode) {
  if (mode == vertexMode_) return;
  vertexMode_ = mode;
  InvalidateGeometry();
}

void TGLMesh::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLMesh*>(source)) {
    // The records are copied into this mesh's own list, so the list object, its owner and its
    // OnNotifyChange handler stay as the constructor set them.
    vertices_->Assign(other->vertices_.get());
    mode_ = other->mode_;
    vertexMode_ = other->vertexMode_;
  }
  TGLSceneObject::Assign(source);
}

namespace {

GLenum Primitive(TMeshMode mode) {
  switch (mode) {
    case mmTriangleStrip: return GL_TRIANGLE_STRIP;
    case mmTriangleFan: return GL_TRIANGLE_FAN;
    case mmTriangles: return GL_TRIANGLES;
    case mmQuadStrip: return GL_QUAD_STRIP;
    case mmQuads: return GL_QUADS;
    case mmPolygon: return GL_POLYGON;
  }
  AssertionFailed("Invalid mesh mode", __FILE__, __LINE__);
}

// Declares the parts of the records `mode` sends; true when colours are among them.
bool DeclareArrays(TVertexMode mode, const TVertexData* records) {
  // A record is 12 floats: texture point at byte 0, colour at 8, normal at 24, position at 36. A
  // partial format starts at its first part and steps 48 bytes to the next record; the full format
  // is packed at exactly that size, so its stride can be 0.
  constexpr GLsizei stride = sizeof(TVertexData);
  switch (mode) {
    case vmV: GL->glInterleavedArrays(GL_V3F, stride, &records->Position); return false;
    case vmVN: GL->glInterleavedArrays(GL_N3F_V3F, stride, &records->Normal); return false;
    case vmVNC: GL->glInterleavedArrays(GL_C4F_N3F_V3F, stride, &records->Color); return true;
    case vmVNCT: GL->glInterleavedArrays(GL_T2F_C4F_N3F_V3F, 0, records); return true;
    // The full format sends the colours too; returning false keeps them from becoming the
    // material.
    case vmVNT: GL->glInterleavedArrays(GL_T2F_C4F_N3F_V3F, 0, records); return false;
    case vmVT:
      // No packed format skips the colour and normal between them: two strided arrays.
      GL->glInterleavedArrays(GL_V3F, stride, &records->Position);
      // glInterleavedArrays switches off the arrays its format lacks, texture coordinates among
      // them, so this enable has to follow it.
      GL->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      GL->glTexCoordPointer(2, GL_FLOAT, stride, &records->TexCoord);
      return false;
  }
  AssertionFailed("Interleaved Array format not supported yet. Sorry.", __FILE__, __LINE__);
}

}  // namespace

void TGLMesh::EmitGeometry(TRenderContextInfo& rci) {
  // Worked out before the empty check, so an invalid mode_ fails the assertion even when there are
  // no vertices.
  const GLenum primitive = Primitive(mode_);
  if (vertices_->Count() == 0) return;
  // Drawing from arrays leaves the current colour, normal and texture coordinate undefined, hence
  // GL_CURRENT_BIT.
  PushMeshAttribs(rci, GL_CURRENT_BIT | GL_POLYGON_BIT | GL_ENABLE_BIT);
  // The arrays point into this mesh: nothing drawn later may find them enabled.
  GL->glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  if (DeclareArrays(vertexMode_, vertices_->List())) UseVertexColorsAsMaterial(rci);
  GL->glDrawArrays(primitive, 0, vertices_->Count());
  GL->glPopClientAttrib();
  PopMeshAttribs(rci);
}

}  // namespace kv

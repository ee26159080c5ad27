// Four-float coordinates with change notification.
#include "core/persist/coordinates.h"

#include <bit>
#include <cstring>

#include "core/persist/binary_archive.h"
#include "platform/binary_properties.h"
#include "core/math/matrix_geometry.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TGLCoordinates, TGLUpdateAbleObject)
KV_CLASS_IMPL(TGLCoordinates4, TGLCoordinates)

void TGLCoordinates::SignalChange(TObject*) { SignalChangeAs(TPartChange::Coordinates); }

void TGLCoordinates::Assign(const TPersistent* source) {
  // Null or a source of another kind goes to the base. The style stays behind and w is not
  // adjusted, so a csVector target given a point's floats ends with w = 1.
  if (auto* c = dynamic_cast<const TGLCoordinates*>(source))
    coords_ = c->coords_;
  else
    TGLUpdateAbleObject::Assign(source);
}

void TGLCoordinates::SetCoordinate(int index, float value) {
  // The style is not consulted here: SetW(5) on a csPoint stores 5, where SetAsVector would force
  // 1.
  coords_[index] = value;
  SignalChange(this);
}

void TGLCoordinates::SetAsVector(const TVector4f& v) {
  coords_ = v;
  if (style_ == csPoint) coords_.w = 1;
  if (style_ == csVector) coords_.w = 0;
  SignalChange(this);
}

void TGLCoordinates::SetFromAffine(const TAffineVector3f& v) {
  coords_ = {v.x, v.y, v.z, style_ == csPoint ? 1.0f : 0.0f};
  SignalChange(this);
}

void TGLCoordinates::SetVector(float x, float y, float z, float w) {
  // csUnknown passes this check and the one in SetPoint. w is stored as given even for csVector,
  // so only the caller keeps it at 0.
  KV_ASSERT_MSG(style_ != csPoint, "Coordinates: a point is set with vector values");
  coords_ = {x, y, z, w};
  SignalChange(this);
}

void TGLCoordinates::SetPoint(float x, float y, float z) {
  KV_ASSERT_MSG(style_ != csVector, "Coordinates: a vector is set with point values");
  coords_ = {x, y, z, 1};
  SignalChange(this);
}

void TGLCoordinates::SetToZero() {
  coords_ = {0, 0, 0, style_ == csPoint ? 1.0f : 0.0f};
  SignalChange(this);
}

void TGLCoordinates::Translate(const TAffineVector3f& v) {
  // w is left alone, so a point stays a point.
  coords_.x += v.x;
  coords_.y += v.y;
  coords_.z += v.z;
  SignalChange(this);
}

void TGLCoordinates::AddScaledVector(const TVector4f& v, float factor) {
  // w takes part too: (1, 2, 3, 1) plus (0, 0, 1, 0) x 2 gives (1, 2, 5, 1), but a v with w = 1
  // would turn w into 3.
  coords_ = VectorAddScaled(coords_, v, factor);
  SignalChange(this);
}

void TGLCoordinates::Rotate(const TVector4f& axis, float angle) {
  VectorRotateAroundVectorAxisInPlace(coords_, axis, angle);
  SignalChange(this);
}

void TGLCoordinates::Normalize() {
  VectorNormalizeInPlace(coords_);
  SignalChange(this);
}

void TGLCoordinates::Invert() {
  // A point's w turns from 1 to -1 here, and a zero component becomes -0, which Equals tells apart
  // from 0.
  coords_ = {-coords_.x, -coords_.y, -coords_.z, -coords_.w};
  SignalChange(this);
}

void TGLCoordinates::Scale(float factor) {
  coords_.x *= factor;
  coords_.y *= factor;
  coords_.z *= factor;
  SignalChange(this);
}

float TGLCoordinates::Magnitude() const { return VectorMagnitudeXYZ(coords_); }

// Comparing bits differs from comparing floats: 0 and -0 are unequal, while a NaN equals a NaN of
// the same bits.
bool TGLCoordinates::Equals(const TVector4f& v) const { return std::memcmp(&coords_, &v, sizeof v) == 0; }

std::string TGLCoordinates::GetAsString() const {
  if (style_ == csUnknown)
    return Format("(%g; %g; %g; %g)", coords_.x, coords_.y, coords_.z, coords_.w);
  return Format("(%g; %g; %g)", coords_.x, coords_.y, coords_.z);
}

void TGLCoordinates::WriteBinaryData(TStream& stream) const {
  // The floats go out exactly as they lie in memory, so the byte order of the machine is the byte
  // order of the stored form.
  static_assert(std::endian::native == std::endian::little, "the stored form is little-endian");
  stream.WriteBuffer(&coords_, sizeof coords_);
}

// Overwrites the value without SignalChange, so the owner is not told of it.
void TGLCoordinates::ReadBinaryData(TStream& stream) { stream.ReadBuffer(&coords_, sizeof coords_); }

void TGLCoordinates::DefineProperties(TFiler& filer) {
  TGLUpdateAbleObject::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "Coordinates", [this](TStream& stream) { ReadBinaryData(stream); },
      [this](TStream& stream) { WriteBinaryData(stream); }, true);
}

void TGLCoordinates::SaveToWriter(TVirtualWriter& writer) const {
  writer.WriteInteger(0);
  writer.WriteBoolean(true);
  // Raw bytes carry no type byte, so LoadFromReader has to take exactly this many, in this order.
  writer.Write(&coords_, sizeof coords_);
}

void TGLCoordinates::LoadFromReader(TVirtualReader& reader) {
  // Read to move past the version and reach the boolean. Like ReadBinaryData, loading does not
  // signal.
  reader.ReadInteger();
  if (reader.ReadBoolean()) reader.Read(&coords_, sizeof coords_);
}

}  // namespace kv

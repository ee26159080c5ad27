// TGLCoordinates: a four-float value (a point, a vector or a free quadruple) owned by an engine
// object, which it tells of every change. Scene objects keep their position, direction, up and
// scale in coordinates.
#pragma once
#include <string>

#include "core/persist/update_able.h"
#include "core/math/vector_types.h"

namespace kv {

class TStream;
class TVirtualWriter;
class TVirtualReader;

// What w means: a point keeps w = 1, a vector w = 0, free coordinates keep w as given.
enum TGLCoordinatesStyle : unsigned char { csPoint, csVector, csUnknown };

class TGLCoordinates : public TGLUpdateAbleObject {
  KV_CLASS(TGLCoordinates)
public:
  explicit TGLCoordinates(TPersistent* owner) : TGLUpdateAbleObject(owner) {}
  TGLCoordinates(TPersistent* owner, const TVector4f& value, TGLCoordinatesStyle style)
      : TGLUpdateAbleObject(owner), coords_(value), style_(style) {}
  static TGLCoordinates* CreateWithValue(TPersistent* owner, const TVector4f& value, TGLCoordinatesStyle style) {
    return new TGLCoordinates(owner, value, style);
  }

  // Tells the owner as TPartChange::Coordinates: a TGLCoordinatesUpdateAbleComponent hears
  // CoordinateVectorChanged, any other owner a change of its part.
  void SignalChange(TObject* sender) override;
  // From other coordinates: a silent copy of the four components.
  void Assign(const TPersistent* source) override;
  // Silent copy of four components.
  void Initialize(const TVector4f& v) { coords_ = v; }

  TGLCoordinatesStyle Style() const { return style_; }
  void SetStyle(TGLCoordinatesStyle style) { style_ = style; }
  float X() const { return coords_.x; }
  float Y() const { return coords_.y; }
  float Z() const { return coords_.z; }
  float W() const { return coords_.w; }
  // Store one component (0 x .. 3 w) without comparing, and signal.
  void SetCoordinate(int index, float value);
  void SetX(float v) { SetCoordinate(0, v); }
  void SetY(float v) { SetCoordinate(1, v); }
  void SetZ(float v) { SetCoordinate(2, v); }
  void SetW(float v) { SetCoordinate(3, v); }

  // The value; AsVector is the same as ReadVector4.
  const TVector4f& AsVector() const { return coords_; }
  TVector4f ReadVector4() const { return coords_; }
  TAffineVector3f AsAffineVector() const { return {coords_.x, coords_.y, coords_.z}; }
  // Direct access for OpenGL calls.
  const float* VectorAddress() const { return &coords_.x; }
  // Copies v, then forces w to 1 (point) or 0 (vector); free style keeps v's w.
  void SetAsVector(const TVector4f& v);
  // (v, 1) for point style, (v, 0) otherwise.
  void SetFromAffine(const TAffineVector3f& v);
  // Vector setters; assert that the style is not point.
  void SetVectorXYZ(float x, float y, float z) { SetVector(x, y, z, 0); }
  void SetVectorFromAffine(const TAffineVector3f& v) { SetVector(v.x, v.y, v.z, 0); }
  void SetVectorFromVector4(const TVector4f& v) { SetVector(v.x, v.y, v.z, v.w); }
  void SetVector(float x, float y, float z, float w);
  // Point setters; assert that the style is not vector.
  void SetPoint(float x, float y, float z);
  void SetPointFromAffine(const TAffineVector3f& v) { SetPoint(v.x, v.y, v.z); }
  void SetPointFromVector4(const TVector4f& v) { SetPoint(v.x, v.y, v.z); }
  // x = y = z = 0; w = 1 for point style, 0 otherwise.
  void SetToZero();

  // x, y, z += v.
  void Translate(const TAffineVector3f& v);
  void Translate(const TVector4f& v) { Translate(TAffineVector3f{v.x, v.y, v.z}); }
  // All four components += v x factor.
  void AddScaledVector(const TVector4f& v, float factor);
  // Rotation about an axis (radians, the clockwise sense of CreateRotationMatrix).
  void Rotate(const TVector4f& axis, float angle);
  // x, y, z normalised, w = 0.
  void Normalize();
  // All four components negated.
  void Invert();
  // x, y, z times factor.
  void Scale(float factor);
  float Magnitude() const;
  // All four components equal as bit patterns.
  bool Equals(const TVector4f& v) const;
  // "(%g; %g; %g)", with w as a fourth value for free style.
  std::string GetAsString() const;

  // The stored form of the binary property "Coordinates": 16 bytes, x, y, z, w as little-endian
  // singles; always written. Reading raises EReadError when fewer than 16 bytes are left.
  void WriteBinaryData(TStream& stream) const;
  void ReadBinaryData(TStream& stream);
  // Defines "Coordinates" over the two above.
  void DefineProperties(TFiler& filer) override;
  // Archive form: integer 0 (version), boolean true, the 16 value bytes. Loading keeps the value
  // when the boolean is false.
  void SaveToWriter(TVirtualWriter& writer) const;
  void LoadFromReader(TVirtualReader& reader);

private:
  TVector4f coords_;
  TGLCoordinatesStyle style_ = csUnknown;
};

// Coordinates whose w is published too (free quadruples such as colours or planes).
class TGLCoordinates4 : public TGLCoordinates {
  KV_CLASS(TGLCoordinates4)
public:
  using TGLCoordinates::TGLCoordinates;
};

}  // namespace kv

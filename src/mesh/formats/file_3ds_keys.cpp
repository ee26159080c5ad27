// 3DS key lists: copying, evaluation and archives.
#include "mesh/formats/file_3ds_keys.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/quaternion.h"
#include "core/persist/binary_archive.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TGLFile3DSAnimationKeys, TPersistentObject)

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int kKindCount = kkMorph + 1;
constexpr int kHeaderBytes = 28;

// Ease-to/ease-from remapping of a segment's position t: slower near the keys that ask for it.
float Ease(float t, float easeFrom, float easeTo) {
  float a = easeFrom, b = easeTo;
  const float sum = a + b;
  if (sum <= 0) return t;
  if (sum > 1) a /= sum, b /= sum;
  const float k = 1.0f / (2.0f - a - b);
  if (t < a) return k / a * t * t;
  if (t < 1 - b) return k * (2 * t - a);
  t = 1 - t;
  return 1 - k / b * t * t;
}

// A key's rotation (angle, x, y, z). The files turn clockwise as seen from the axis's tip: the
// angle is negated for our counter-clockwise quaternions.
TQuaternion4f AxisAngle(const float* v) {
  const float length = std::sqrt(v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
  if (length <= 0) return IdentityQuaternion;
  const float s = std::sin(-v[0] / 2) / length;
  return {v[1] * s, v[2] * s, v[3] * s, std::cos(-v[0] / 2)};
}

}  // namespace

int KeyValueSize(T3DSKeyKind kind) {
  switch (kind) {
    case kkRotation: return 4;
    case kkScale: case kkPosition: case kkColor: case kkTargetPosition: return 3;
    case kkHide: case kkMorph: return 0;
    default: return 1;
  }
}

void TGLFile3DSAnimationKeys::FillKeys(const T3DSTrack& track) { FillKeys(T3DSTrack(track)); }

void TGLFile3DSAnimationKeys::FillKeys(T3DSTrack&& track) {
  keys_ = std::move(track.Keys);  // leaves the track without keys
  names_.clear();
  if (kind_ == kkMorph) {
    names_ = std::move(track.MorphNames);
    names_.resize(keys_.size());
  }
  track.Flags = 0;
  track.MorphNames.clear();
  absolute_.clear();
  if (kind_ != kkRotation) return;
  for (T3DSKey& key : keys_) {
    float* v = key.Value.data();
    if (v[1] == 0 && v[2] == 0 && v[3] == 0) v[1] = 1;
    if (v[0] > kPi) v[0] = float(2 * kPi - v[0]), v[1] = -v[1], v[2] = -v[2], v[3] = -v[3];
  }
}

void TGLFile3DSAnimationKeys::Assign(const TPersistent* source) {
  const auto* keys = dynamic_cast<const TGLFile3DSAnimationKeys*>(source);
  if (!keys) return TPersistentObject::Assign(source);
  kind_ = keys->kind_;
  keys_ = keys->keys_;
  names_ = keys->names_;
  absolute_.clear();
}

int TGLFile3DSAnimationKeys::Segment(double frame, float& t) const {
  const int n = Count();
  if (n < 2 || frame <= keys_[0].Time) {
    t = 0;
    return 0;
  }
  if (frame >= keys_[size_t(n - 1)].Time) {
    t = 1;
    return n - 2;
  }
  // The last key at or before the frame (keys are in frame order).
  const auto after = std::upper_bound(keys_.begin(), keys_.end(), frame, [](double f, const T3DSKeyHeader& key) { return f < key.Time; });
  const int k = std::clamp(int(after - keys_.begin()) - 1, 0, n - 2);
  const double span = double(keys_[size_t(k) + 1].Time) - keys_[size_t(k)].Time;
  t = span > 0 ? float(std::clamp((frame - keys_[size_t(k)].Time) / span, 0.0, 1.0)) : 0;
  t = Ease(t, keys_[size_t(k)].EaseFrom, keys_[size_t(k) + 1].EaseTo);
  return k;
}

void TGLFile3DSAnimationKeys::Interpolate(double frame, float* out) const {
  const int n = Count(), size = KeyValueSize(kind_);
  if (n == 0 || size == 0) return;
  float t;
  const int k = Segment(frame, t);
  if (n == 1) {
    std::copy_n(Value(0), size, out);
    return;
  }
  // Kochanek-Bartels tangents: the outgoing one of key k and the incoming one of key k + 1, each
  // from the chords around its key, the end keys using their one chord.
  auto tangent = [&](int key, bool outgoing, int c) {
    const T3DSKeyHeader& h = keys_[size_t(key)];
    const float* p = Value(key);
    const float chordIn = key > 0 ? p[c] - Value(key - 1)[c] : 0, chordOut = key + 1 < n ? Value(key + 1)[c] - p[c] : 0;
    if (key == 0) return chordOut * (1 - h.Tension);
    if (key == n - 1) return chordIn * (1 - h.Tension);
    const float T = h.Tension, C = h.Continuity, B = h.Bias;
    const float wIn = outgoing ? (1 - T) * (1 + B) * (1 + C) / 2 : (1 - T) * (1 + B) * (1 - C) / 2;
    const float wOut = outgoing ? (1 - T) * (1 - B) * (1 - C) / 2 : (1 - T) * (1 - B) * (1 + C) / 2;
    // Keys spaced unevenly: the tangent is scaled to the frames of the segment it serves.
    const float before = float(double(h.Time) - keys_[size_t(key) - 1].Time);
    const float after = float(double(keys_[size_t(key) + 1].Time) - h.Time);
    const float scale = before + after > 0 ? 2 * (outgoing ? after : before) / (before + after) : 1;
    return (wIn * chordIn + wOut * chordOut) * scale;
  };
  const float t2 = t * t, t3 = t2 * t;
  const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
  for (int c = 0; c < size; ++c)
    out[c] = h00 * Value(k)[c] + h10 * tangent(k, true, c) + h01 * Value(k + 1)[c] + h11 * tangent(k + 1, false, c);
}

TQuaternion4f TGLFile3DSAnimationKeys::RotationAt(double frame) const {
  const int n = Count();
  if (n == 0) return IdentityQuaternion;
  if (n == 1) {  // the one key's turn, without the accumulated list
    TQuaternion4f q = AxisAngle(Value(0));
    QuaternionNormalizeInPlace(q);
    return q;
  }
  if (absolute_.size() != size_t(n)) {
    absolute_.resize(size_t(n));
    for (int k = 0; k < n; ++k) {
      const TQuaternion4f q = AxisAngle(Value(k));
      absolute_[size_t(k)] = k == 0 ? q : QuaternionProduct(absolute_[size_t(k) - 1], q);
      QuaternionNormalizeInPlace(absolute_[size_t(k)]);
    }
  }
  float t;
  const int k = Segment(frame, t);
  return QuaternionInterpolateSpherical(absolute_[size_t(k)], absolute_[size_t(k) + 1], t);
}

bool TGLFile3DSAnimationKeys::VisibleAt(double frame) const {
  bool visible = true;
  for (const T3DSKeyHeader& key : keys_) {
    if (key.Time > frame) break;
    visible = !visible;
  }
  return visible;
}

void TGLFile3DSAnimationKeys::WriteKeys(TVirtualWriter& writer) const {
  writer.WriteInteger(Count());
  if (Count() == 0) return;
  for (const T3DSKey& key : keys_) {
    uint8_t bytes[kHeaderBytes] = {};
    std::memcpy(bytes, &key.Time, 4);
    std::memcpy(bytes + 4, &key.RFlags, 2);
    const float spline[] = {key.Tension, key.Continuity, key.Bias, key.EaseTo, key.EaseFrom};
    std::memcpy(bytes + 8, spline, sizeof spline);
    writer.Write(bytes, kHeaderBytes);
  }
  // Then every key's value, in key order.
  if (const int size = KeyValueSize(kind_); size > 0)
    for (const T3DSKey& key : keys_) writer.Write(key.Value.data(), int64_t(size * sizeof(float)));
  if (kind_ == kkMorph)
    for (const std::string& name : names_) writer.WriteString(name);
}

void TGLFile3DSAnimationKeys::ReadKeys(TVirtualReader& reader) {
  const int32_t count = reader.ReadInteger();
  const int64_t left = reader.Stream().Size() - reader.Stream().Position();
  if (count < 0 || int64_t(count) * kHeaderBytes > left) throw EReadError(Format("3DS key list of %d keys in %lld bytes", count, (long long)left));
  keys_.clear();
  keys_.resize(size_t(count));
  for (T3DSKey& key : keys_) {
    uint8_t bytes[kHeaderBytes];
    reader.Read(bytes, kHeaderBytes);
    float spline[5];
    std::memcpy(&key.Time, bytes, 4);
    std::memcpy(&key.RFlags, bytes + 4, 2);
    std::memcpy(spline, bytes + 8, sizeof spline);
    key.Tension = spline[0], key.Continuity = spline[1], key.Bias = spline[2], key.EaseTo = spline[3], key.EaseFrom = spline[4];
  }
  if (const int size = KeyValueSize(kind_); size > 0)
    for (T3DSKey& key : keys_) reader.Read(key.Value.data(), int64_t(size * sizeof(float)));
  names_.clear();
  if (kind_ == kkMorph)
    for (int k = 0; k < count; ++k) names_.push_back(reader.ReadString());
  absolute_.clear();
}

// ---- the list

TGLFile3DSAnimationKeys& TGLFile3DSAnimationKeyList::Add(T3DSKeyKind kind, const T3DSTrack& track) {
  return Add(kind, T3DSTrack(track));
}

TGLFile3DSAnimationKeys& TGLFile3DSAnimationKeyList::Add(T3DSKeyKind kind, T3DSTrack&& track) {
  TGLFile3DSAnimationKeys& keys = lists_.emplace_back(kind);
  keys.FillKeys(std::move(track));
  lastFrameKnown_ = false;
  return keys;
}

const TGLFile3DSAnimationKeys* TGLFile3DSAnimationKeyList::Find(T3DSKeyKind kind) const {
  for (const TGLFile3DSAnimationKeys& list : lists_)
    if (list.Kind() == kind) return &list;
  return nullptr;
}

void TGLFile3DSAnimationKeyList::Assign(const TGLFile3DSAnimationKeyList& source) {
  lists_.clear();
  lastFrameKnown_ = false;
  lists_.reserve(source.lists_.size());
  for (const TGLFile3DSAnimationKeys& list : source.lists_) lists_.emplace_back(list.Kind()).Assign(&list);
}

int TGLFile3DSAnimationKeyList::LastFrame() const {
  if (lastFrameKnown_) return lastFrame_;
  int last = -1;
  for (const TGLFile3DSAnimationKeys& list : lists_)
    for (const T3DSKeyHeader& key : list.Keys()) last = std::max(last, key.Time);
  lastFrame_ = last;
  lastFrameKnown_ = true;
  return last;
}

void TGLFile3DSAnimationKeyList::WriteToArchive(TVirtualWriter& writer) const {
  writer.WriteInteger(Count());
  for (const TGLFile3DSAnimationKeys& list : lists_) {
    const uint8_t index = list.Kind();
    writer.Write(&index, 1);
    list.WriteKeys(writer);
  }
}

void TGLFile3DSAnimationKeyList::ReadFromArchive(TVirtualReader& reader) {
  lists_.clear();
  lastFrameKnown_ = false;
  const int32_t count = reader.ReadInteger();
  const int64_t left = reader.Stream().Size() - reader.Stream().Position();
  if (count < 0 || count > left) throw EReadError(Format("3DS key lists: %d lists in %lld bytes", count, (long long)left));
  for (int i = 0; i < count; ++i) {
    uint8_t index = 0;
    reader.Read(&index, 1);
    index &= 0x7F;
    KV_ASSERT_MSG(index < kKindCount, "Error: unknown type!");
    TGLFile3DSAnimationKeys keys{T3DSKeyKind(index)};
    keys.ReadKeys(reader);
    lists_.push_back(std::move(keys));
  }
}

}  // namespace kv

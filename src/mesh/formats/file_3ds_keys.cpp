// 3DS key lists: copying and archives.
#include "mesh/formats/file_3ds_keys.h"

#include <algorithm>
#include <cstring>

#include "core/persist/binary_archive.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

// Moves key-framer tracks into key lists and streams those lists to and from a mesh archive. A
// track enters through the list's Add, which hands it to FillKeys, where rotations are normalised;
// Assign and ReadKeys take over what they find without normalising again. KeyValueSize ties
// writing to reading: it sets how many singles follow per key, so a list's kind has to be known
// before its keys are read, and the archive stores it as a byte ahead of them. Whatever changes
// the set of lists also drops the cached last frame.
KV_CLASS_IMPL(TGLFile3DSAnimationKeys, TPersistentObject)

namespace {

constexpr double kPi = 3.14159265358979;
// Relies on kkMorph staying the last kind: a kind added after it would fail the check in
// ReadFromArchive.
constexpr int kKindCount = kkMorph + 1;
// Time takes 4 bytes, the flags 2, then 2 bytes of padding and five spline singles (20): 28 in
// all.
constexpr int kHeaderBytes = 28;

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
    // One name per key, padded with empty names or cut: WriteKeys stores no count for the names,
    // and ReadKeys reads back exactly one per key.
    names_.resize(keys_.size());
  }
  track.Flags = 0;
  track.MorphNames.clear();
  if (kind_ != kkRotation) return;
  for (T3DSKey& key : keys_) {
    float* v = key.Value.data();
    if (v[1] == 0 && v[2] == 0 && v[3] == 0) v[1] = 1;
    // The same rotation seen from the other side: 4.712 about (0, 0, 1) becomes 1.571 about (0, 0,
    // -1). It runs after the zero axis is replaced, so there is an axis to negate.
    if (v[0] > kPi) v[0] = float(2 * kPi - v[0]), v[1] = -v[1], v[2] = -v[2], v[3] = -v[3];
  }
}

void TGLFile3DSAnimationKeys::Assign(const TPersistent* source) {
  const auto* keys = dynamic_cast<const TGLFile3DSAnimationKeys*>(source);
  if (!keys) return TPersistentObject::Assign(source);
  kind_ = keys->kind_;
  keys_ = keys->keys_;
  names_ = keys->names_;
}

void TGLFile3DSAnimationKeys::WriteKeys(TVirtualWriter& writer) const {
  writer.WriteInteger(Count());
  if (Count() == 0) return;
  for (const T3DSKey& key : keys_) {
    // Zeroed first, so that the padding at bytes 6 and 7 is written as zeros and equal keys give
    // equal bytes.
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
  // Checked before the resize, so that a damaged count cannot ask for a huge block. The product is
  // taken in 64 bits: 100,000,000 keys need 2,800,000,000 bytes, which a 32-bit int cannot hold.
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
  // The size comes from kind_, which the archive's key record does not hold: the list must have
  // been constructed with the kind it was written with.
  if (const int size = KeyValueSize(kind_); size > 0)
    for (T3DSKey& key : keys_) reader.Read(key.Value.data(), int64_t(size * sizeof(float)));
  names_.clear();
  if (kind_ == kkMorph)
    for (int k = 0; k < count; ++k) names_.push_back(reader.ReadString());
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
  // Reserved up front, so the lists already copied are not moved as the others are added.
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
  // Each list takes at least its index byte, so a count above the bytes left cannot be right.
  if (count < 0 || count > left) throw EReadError(Format("3DS key lists: %d lists in %lld bytes", count, (long long)left));
  for (int i = 0; i < count; ++i) {
    uint8_t index = 0;
    reader.Read(&index, 1);
    // Drops the top bit: 0x83 is read as 3, kkColor.
    index &= 0x7F;
    KV_ASSERT_MSG(index < kKindCount, "Error: unknown type!");
    TGLFile3DSAnimationKeys keys{T3DSKeyKind(index)};
    // Read into a local first: if the read throws, no half-filled list is added, though the lists
    // read before it stay.
    keys.ReadKeys(reader);
    lists_.push_back(std::move(keys));
  }
}

}  // namespace kv

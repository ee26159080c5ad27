// Key lists of 3DS key-framer tracks as a mesh object carries them: the keys' frames and spline
// settings with their values, and their archive form. Nothing evaluates them: they are kept so
// that a mesh archive holds the file's animation whole.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vector_types.h"
#include "core/persist/persistent_object.h"
#include "mesh/formats/file_3ds_chunks.h"

namespace kv {

// What a key list animates; the value is the list's index in archives.
enum T3DSKeyKind : uint8_t {
  kkScale,           // 3 singles per key
  kkRotation,        // angle (radians) and axis x, y, z, each key relative to the one before
  kkPosition,        // 3 singles
  kkColor,           // 3 singles
  kkTargetPosition,  // 3 singles
  kkSpotCutOff,      // 1 single
  kkHotSpot,         // 1 single
  kkRoll,            // 1 single
  kkHide,            // no value: each key toggles visibility from its frame on
  kkMorph,           // no singles: each key names the mesh whose shape the object shows at it
};

// The number of singles per key of a kind.
int KeyValueSize(T3DSKeyKind kind);

class TGLFile3DSAnimationKeys : public TPersistentObject {
  KV_CLASS(TGLFile3DSAnimationKeys)
public:
  explicit TGLFile3DSAnimationKeys(T3DSKeyKind kind = kkPosition) : kind_(kind) {}
  T3DSKeyKind Kind() const { return kind_; }
  int Count() const { return int(keys_.size()); }
  const T3DSKeyArray& Keys() const { return keys_; }
  // The value of a key (KeyValueSize singles).
  const float* Value(int key) const { return keys_[size_t(key)].Value.data(); }
  // The mesh named by each key of a morph list (empty for other kinds).
  const std::vector<std::string>& Names() const { return names_; }
  // Copies a track's keys and values; rotations are normalised as they are copied: an axis of
  // (0, 0, 0) becomes (1, 0, 0), an angle above pi becomes 2 pi - angle about the negated axis.
  void FillKeys(const T3DSTrack& track);
  // As above, taking the track's lists (the track is left empty).
  void FillKeys(T3DSTrack&& track);
  // From other key lists: kind, keys and values; other sources go to the base.
  void Assign(const TPersistent* source) override;

  // Key count, then the key headers (28 bytes each) and the values, raw; a morph list then its
  // mesh names as strings.
  void WriteKeys(TVirtualWriter& writer) const;
  void ReadKeys(TVirtualReader& reader);

private:
  T3DSKeyKind kind_;
  T3DSKeyArray keys_;
  std::vector<std::string> names_;
};

// The owning list of an object's key lists.
class TGLFile3DSAnimationKeyList {
public:
  int Count() const { return int(lists_.size()); }
  // A list, valid until the next list is added.
  const TGLFile3DSAnimationKeys& At(int i) const { return lists_[size_t(i)]; }
  TGLFile3DSAnimationKeys& At(int i) {
    lastFrameKnown_ = false;  // the caller may change its keys
    return lists_[size_t(i)];
  }
  // Appends a list filled from the track (empty tracks included, so archives keep every kind). Its
  // keys are changed through At, not through the reference returned (LastFrame is kept).
  TGLFile3DSAnimationKeys& Add(T3DSKeyKind kind, const T3DSTrack& track);
  // As above, taking the track's lists (the track is left empty).
  TGLFile3DSAnimationKeys& Add(T3DSKeyKind kind, T3DSTrack&& track);
  void Add(std::unique_ptr<TGLFile3DSAnimationKeys> keys) {
    lists_.push_back(std::move(*keys));
    lastFrameKnown_ = false;
  }
  // The first list of the kind, or nullptr.
  const TGLFile3DSAnimationKeys* Find(T3DSKeyKind kind) const;
  void Clear() {
    lists_.clear();
    lastFrameKnown_ = false;
  }
  // Room for n lists without growing.
  void Reserve(int n) { lists_.reserve(size_t(n)); }
  void Assign(const TGLFile3DSAnimationKeyList& source);
  // The highest key frame of all lists; -1 without keys. Kept until the lists change (an object's
  // frame count asks for it at every look).
  int LastFrame() const;
  void WriteToArchive(TVirtualWriter& writer) const;
  // Index bytes are masked with 0x7F; an unknown index fails the assertion "Error: unknown type!".
  void ReadFromArchive(TVirtualReader& reader);

private:
  // Held in place: an object's few lists share one block.
  std::vector<TGLFile3DSAnimationKeys> lists_;
  mutable int lastFrame_ = -1;
  mutable bool lastFrameKnown_ = true;
};

}  // namespace kv

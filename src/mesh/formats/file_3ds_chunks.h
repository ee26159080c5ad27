// The chunk tree of a 3D Studio stream (scene file, material library or project file): every chunk's
// tag, extent and place in the tree, checked once at load; each chunk's own data is decoded when an
// extraction asks for it, straight from the file's bytes. The tree can be edited: chunks made in
// memory, copied, inserted and disposed of.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/math/vector_types.h"
#include "mesh/formats/file_3ds_tags.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace kv {

// The error class of the 3DS reader.
KV_EXCEPTION(E3DSError, Exception);

// Texts of the reader's errors.
extern const char* const k3DSInvalidChunk;   // a chunk whose structure is not the one its tag needs
extern const char* const k3DSWrongType;      // a named object of another kind than asked
extern const char* const k3DSNoDatabase;     // a query before anything was loaded
extern const char* const k3DSWrongDatabase;  // a query the stream's kind cannot answer
extern const char* const k3DSInvalidArg;     // a missing chunk or one that cannot go where it was put

// Top tags of the three kinds of stream.
enum : uint16_t { k3DSSceneFile = ctM3DMagic, k3DSMaterialLibrary = ctMLibMagic, k3DSProjectFile = ctCMagic };

// One chunk. A chunk's children form a list in file order; the root (chunk 0) and detached chunks
// have no parent.
struct T3DSChunkNode {
  uint16_t Tag = 0;
  bool InMemory = false;    // made by NewChunk: its data has no bytes in the file
  uint32_t Offset = 0;      // of the 6-byte header in the file (0 for a chunk made in memory)
  uint32_t Size = 0;        // header included; the chunk ends at Offset + Size
  uint32_t ChildStart = 0;  // where its sub-chunks begin (its end when it has none)
  int32_t Parent = -1, FirstChild = -1, NextSibling = -1;
  // One past the last chunk of its sub-tree in the load's pre-order numbering (until the tree is edited).
  int32_t SubtreeEnd = 0;
  uint32_t End() const { return Offset + Size; }
  uint32_t DataStart() const { return Offset + 6; }
};

// Spline and ease settings of one key.
struct T3DSKeyHeader {
  int32_t Time = 0;
  uint16_t RFlags = 0;
  float Tension = 0, Continuity = 0, Bias = 0, EaseTo = 0, EaseFrom = 0;
};

// One key: its settings and value, as floats (a point: 3; a rotation: angle, x, y, z; a single: 1;
// a morph: none, see the track's MorphNames; hide: none), the rest zero. A key and its value are
// one record, so a track's keys are one block.
struct T3DSKey : T3DSKeyHeader {
  std::array<float, 4> Value{};
};

// The keys of a track in file order. A single key (a node that holds still: most tracks) is kept in
// place; more share one block.
class T3DSKeyArray {
public:
  T3DSKeyArray() = default;
  T3DSKeyArray(const T3DSKeyArray& other) { *this = other; }
  T3DSKeyArray(T3DSKeyArray&& other) noexcept { *this = std::move(other); }
  T3DSKeyArray& operator=(const T3DSKeyArray& other);
  T3DSKeyArray& operator=(T3DSKeyArray&& other) noexcept;

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  T3DSKey* data() { return many_ ? many_.get() : &one_; }
  const T3DSKey* data() const { return many_ ? many_.get() : &one_; }
  T3DSKey* begin() { return data(); }
  T3DSKey* end() { return data() + count_; }
  const T3DSKey* begin() const { return data(); }
  const T3DSKey* end() const { return data() + count_; }
  T3DSKey& operator[](size_t i) { return data()[i]; }
  const T3DSKey& operator[](size_t i) const { return data()[i]; }
  // n keys: the first ones kept, the new ones zero.
  void resize(size_t n);
  // n keys, all zero (the old ones dropped).
  void reset(size_t n);
  void clear() { resize(0); }

private:
  T3DSKey one_;
  std::unique_ptr<T3DSKey[]> many_;  // when there are two keys or more
  size_t count_ = 0;
};

// The keys of one track.
struct T3DSTrack {
  uint16_t Flags = 0;
  T3DSKeyArray Keys;
  std::vector<std::string> MorphNames;
  int Count() const { return int(Keys.size()); }
};

// The entry of each tag of a static array known when compiling, by the tag's offset from the
// lowest (-1 for offsets no tag has); Tabled is false when a tag is asked twice or the tags lie too
// far apart for a small table.
template <const auto& kTags>
struct T3DSTagTable {
  static constexpr size_t kCount = std::size(kTags);
  static constexpr uint16_t kLow = *std::min_element(std::begin(kTags), std::end(kTags));
  static constexpr unsigned kSpan = unsigned(*std::max_element(std::begin(kTags), std::end(kTags)) - kLow) + 1;
  static constexpr bool kDistinct = [] {
    for (size_t i = 0; i < kCount; ++i)
      for (size_t j = 0; j < i; ++j)
        if (kTags[i] == kTags[j]) return false;
    return true;
  }();
  static constexpr bool kTabled = kDistinct && kCount < 128 && kSpan <= 256;
  static constexpr auto kSlot = [] {
    std::array<int8_t, kTabled ? kSpan : 1> slot{};
    slot.fill(-1);
    if constexpr (kTabled)
      for (size_t t = 0; t < kCount; ++t) slot[kTags[t] - kLow] = int8_t(t);
    return slot;
  }();
};

// A 3DS file loaded into its chunk tree. Every chunk is checked to lie within its parent and the
// file, so a query never leaves the bytes; a bad chunk raises E3DSError naming its tag and offset.
// Memory is the file plus one node per chunk (each at least 6 bytes of the file).
class T3DSDatabase {
public:
  // Reads the whole stream from its position.
  void LoadFromStream(TStream& stream);

  uint16_t TopTag() const { return nodes_.empty() ? 0 : nodes_[0].Tag; }
  bool Loaded() const { return !nodes_.empty(); }
  const T3DSChunkNode& Node(int index) const { return nodes_[size_t(index)]; }
  int NodeCount() const { return int(nodes_.size()); }
  // The chunk itself when it has the tag, else its first descendant with it in file order; -1 when none.
  int SearchChunkTree(int chunk, uint16_t tag) const;
  // SearchChunkTree for n tags in one walk: found[i] := the first chunk with tags[i], or -1.
  void SearchChunkTreeTags(int chunk, const uint16_t* tags, int* found, int n) const;
  // As above for tags known when compiling (a named object's kinds, a colour's forms, a mesh
  // motion's chunks), a static array: over a loaded sub-tree each chunk's tag is looked up in a
  // table made from them when they lie close together (else compared with each), without a call.
  template <const auto& kTags, size_t N = std::size(kTags)>
  void SearchChunkTreeTags(int chunk, int (&found)[N]) const {
    using TTable = T3DSTagTable<kTags>;
    if (!asLoaded_ || chunk < 0) return SearchChunkTreeTags(chunk, kTags, found, int(N));
    for (int& f : found) f = -1;
    int missing = int(N);
    for (int i = chunk, end = nodes_[size_t(chunk)].SubtreeEnd; i < end; ++i) {
      const uint16_t tag = nodes_[size_t(i)].Tag;
      int t = -1;
      if constexpr (TTable::kTabled) {
        if (const unsigned offset = unsigned(tag - TTable::kLow); offset < TTable::kSpan) t = TTable::kSlot[offset];
      } else {
        for (int k = 0; k < int(N) && t < 0; ++k) t = tag == kTags[k] ? k : -1;
      }
      if (t < 0 || found[t] >= 0) continue;
      found[t] = i;
      if (--missing == 0) return;
    }
  }

  // The first of `chunk` and its following siblings with the tag, without descending; -1 when none.
  int SearchSiblings(int chunk, uint16_t tag) const;
  // The first direct child with the tag; -1 when none.
  int FindChild(int chunk, uint16_t tag) const;

  // ---- editing. Chunks are numbered for the life of the load; a disposed chunk's number is not reused.

  // A new chunk without parent whose fixed part is `data` (after a load only).
  int NewChunk(uint16_t tag, std::string_view data = {});
  // Adds a chunk without parent at the end of `parent`'s sub-chunks.
  void AppendSubChunk(int parent, int child);
  // Puts a chunk without parent among `parent`'s sub-chunks before the first of lower priority
  // (see ChunkPriority), else last.
  void InsertSubChunkByPriority(int parent, int child);
  // A copy of the chunk and its sub-tree, without parent, that takes over the decoded data of every
  // source chunk (the source decodes it again when asked).
  int DetachChunkCopy(int chunk);
  // Removes the chunk and its following siblings from their parent and drops their data and that of
  // their sub-trees.
  void DisposeChunkTree(int chunk);
  // Decodes the chunk's fixed part into memory, unless it is there already.
  void Read3DSChunkData(int chunk);
  bool HasChunkData(int chunk) const { return data_.count(chunk) != 0; }
  // Frees the chunk's decoded data; its reader then reads the file's bytes again.
  void DropChunkData(int chunk) { data_.erase(chunk); }
  // The order of sub-chunks a writer keeps: higher first, 0 for tags without a place.
  static int ChunkPriority(uint16_t tag);

  // Readers of a chunk's fixed part, from its data start; reads past the chunk's end raise the
  // invalid-chunk error naming it.
  class TReader {
  public:
    TReader(const T3DSDatabase& db, int chunk)
        : db_(db), chunk_(chunk), base_(db.bytes_.get()), pos_(db.nodes_[size_t(chunk)].DataStart()),
          end_(db.nodes_[size_t(chunk)].End()) {
      if (db.nodes_[size_t(chunk)].InMemory) end_ = pos_;  // no bytes in the file, only its data if any
      if (!db.data_.empty()) UseDecodedData();
    }
    uint8_t Byte() { return *Take(1); }
    uint16_t Word() { return LE16(Take(2)); }
    int16_t Short() { return int16_t(Word()); }
    uint32_t DWord() { return LE32(Take(4)); }
    int32_t Int() { return int32_t(DWord()); }
    float Single() { return std::bit_cast<float>(DWord()); }
    TAffineVector3f Point() {
      TAffineVector3f p;
      Singles(&p.x, 3);
      return p;
    }
    // The floats as stored, n of them, into `out`.
    void Singles(float* out, int n) {
      const uint8_t* p = Take(uint32_t(n) * 4);
      for (int i = 0; i < n; ++i) out[i] = std::bit_cast<float>(LE32(p + 4 * i));
    }
    // A zero-terminated string (the zero byte must lie inside the chunk).
    std::string String();
    // As above, into `out` (its room kept).
    void String(std::string& out);
    // Colour bytes as singles (byte / 255).
    TAffineVector3f ColorBytes();
    // A count of records of `recordSize` bytes that must fit in what is left of the chunk.
    int CheckedCount(uint32_t count, uint32_t recordSize);
    uint32_t Left() const { return end_ - pos_; }
    // The next n bytes (inside the chunk), moving past them.
    const uint8_t* Take(uint32_t n) {
      if (n > end_ - pos_) Fail("its data ends early");
      const uint8_t* p = base_ + pos_;
      pos_ += n;
      return p;
    }
    [[noreturn]] void Fail(const char* what) const;
    static uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
    static uint32_t LE32(const uint8_t* p) {
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

  private:
    // Reads the chunk's decoded data instead of the file when it has some.
    void UseDecodedData();
    const T3DSDatabase& db_;
    int chunk_;
    const uint8_t* base_;  // the file's bytes, or the chunk's decoded data
    uint32_t pos_, end_;
  };
  TReader Read(int chunk) const { return TReader(*this, chunk); }

  // The track of a 0xB020..0xB029 chunk, into `track` (its room kept).
  void ReadTrack(int chunk, T3DSTrack& track) const;
  // The string at the start of a chunk's data ("" for a chunk of -1).
  std::string ChunkString(int chunk) const;
  // "chunk 0x4120 at offset 1234".
  std::string ChunkLabel(int chunk) const;

private:
  void ReadSubTrees();
  // The sub-chunks of an extension data chunk (0x8001), by their own rules.
  void ReadExtension(int chunk);
  // Refuses a chunk of `size` bytes at `offset` whose parent leaves it `room` bytes (or whose size is
  // below its header's).
  [[noreturn]] void FailOverrun(uint16_t tag, uint32_t offset, uint32_t size, int parent, uint32_t room) const;
  // Where the sub-chunks of a chunk with the tag, from `offset` to `end`, begin.
  uint32_t SubChunkStart(uint16_t tag, uint32_t offset, uint32_t end) const;
  // As above for the layouts that hold a string.
  uint32_t StringChildStart(int layout, uint32_t start, uint32_t end) const;
  // Appends the chunk at `offset` of `size` bytes, its sub-chunks from `childStart`, after
  // `lastChild` among `parent`'s children (as the first when -1); its number.
  int AppendNode(int parent, int lastChild, uint16_t tag, uint32_t offset, uint32_t size, uint32_t childStart);
  // The chunk after `chunk` in a pre-order walk of `root`'s sub-tree; -1 at its end.
  int NextInTree(int chunk, int root) const;
  // Fails unless `chunk` names a chunk.
  void CheckChunk(int chunk) const;
  // Fails unless `child` is a chunk without parent that may go under `parent` without a loop.
  void CheckLink(int parent, int child) const;
  // Links a checked detached chunk under `parent` after `previous` (first when -1).
  void LinkAfter(int parent, int previous, int child);

  std::unique_ptr<uint8_t[]> bytes_;  // the file
  uint32_t byteCount_ = 0;
  std::vector<T3DSChunkNode> nodes_;
  std::unordered_map<int, std::string> data_;  // decoded fixed parts, by chunk
  // The tree as loaded: every sub-tree is the run of chunks [chunk, SubtreeEnd), so a search of it
  // is a scan. Cleared by the first edit.
  bool asLoaded_ = false;
};

}  // namespace kv

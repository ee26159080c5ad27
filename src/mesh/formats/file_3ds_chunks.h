// The chunk tree of a 3D Studio stream (scene file, material library or project file): every chunk's
// tag, extent and place in the tree, checked once at load; each chunk's own data is decoded when an
// extraction asks for it, straight from the file's bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vector_types.h"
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

// Top tags of the three kinds of stream.
enum : uint16_t { k3DSSceneFile = 0x4D4D, k3DSMaterialLibrary = 0x3DAA, k3DSProjectFile = 0xC23D };

// One chunk. The tree is stored in pre-order, so a chunk's descendants are the nodes from the one
// after it up to SubtreeEnd.
struct T3DSChunkNode {
  uint16_t Tag = 0;
  uint32_t Offset = 0;      // of the 6-byte header in the file
  uint32_t Size = 0;        // header included; the chunk ends at Offset + Size
  uint32_t ChildStart = 0;  // where its sub-chunks begin (its end when it has none)
  int32_t FirstChild = -1, NextSibling = -1;
  int32_t SubtreeEnd = 0;  // one past its last descendant
  uint32_t End() const { return Offset + Size; }
  uint32_t DataStart() const { return Offset + 6; }
};

// Spline and ease settings of one key.
struct T3DSKeyHeader {
  int32_t Time = 0;
  uint16_t RFlags = 0;
  float Tension = 0, Continuity = 0, Bias = 0, EaseTo = 0, EaseFrom = 0;
};

// The keys of one track, values as floats (a point: 3 per key; a rotation: angle, x, y, z; a single:
// 1; a morph: none, see MorphNames; hide: none).
struct T3DSTrack {
  uint16_t Flags = 0;
  std::vector<T3DSKeyHeader> Keys;
  std::vector<float> Values;
  std::vector<std::string> MorphNames;
  int Count() const { return int(Keys.size()); }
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
  // The first of `chunk` and its following siblings with the tag, without descending; -1 when none.
  int SearchSiblings(int chunk, uint16_t tag) const;
  // The first direct child with the tag; -1 when none.
  int FindChild(int chunk, uint16_t tag) const;

  // Readers of a chunk's fixed part, from its data start; reads past the chunk's end raise the
  // invalid-chunk error naming it.
  class TReader {
  public:
    TReader(const T3DSDatabase& db, int chunk);
    uint8_t Byte();
    uint16_t Word();
    int16_t Short() { return int16_t(Word()); }
    uint32_t DWord();
    int32_t Int() { return int32_t(DWord()); }
    float Single();
    TAffineVector3f Point();
    // The floats as stored, n of them, into `out`.
    void Singles(float* out, int n);
    // A zero-terminated string (the zero byte must lie inside the chunk).
    std::string String();
    // Colour bytes as singles (byte / 255).
    TAffineVector3f ColorBytes();
    // A count of records of `recordSize` bytes that must fit in what is left of the chunk.
    int CheckedCount(uint32_t count, uint32_t recordSize);
    uint32_t Left() const { return end_ - pos_; }
    const uint8_t* Take(uint32_t n);
    [[noreturn]] void Fail(const char* what) const;

  private:
    const T3DSDatabase& db_;
    int chunk_;
    uint32_t pos_, end_;
  };
  TReader Read(int chunk) const { return TReader(*this, chunk); }

  // The track of a 0xB020..0xB029 chunk.
  T3DSTrack ReadTrack(int chunk) const;
  // The string at the start of a chunk's data ("" for a chunk of -1).
  std::string ChunkString(int chunk) const;
  // "chunk 0x4120 at offset 1234".
  std::string ChunkLabel(int chunk) const;

private:
  void ReadSubTrees();
  uint32_t SubChunkStart(const T3DSChunkNode& node) const;
  int AppendNode(int parent, int lastChild, uint16_t tag, uint32_t offset, uint32_t size);

  std::vector<uint8_t> bytes_;
  std::vector<T3DSChunkNode> nodes_;
};

}  // namespace kv

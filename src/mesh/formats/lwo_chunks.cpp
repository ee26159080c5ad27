// Reading LWO2 files into their chunk tree, and the polygon normals computed from it.
#include "mesh/formats/lwo_chunks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include <emmintrin.h>

#include "mesh/formats/lwo_corner_normals.h"
#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

[[noreturn]] static void FailLWO(const std::string& message) { throw EReadError("LWO: " + message); }

std::string LWIDText(TLWID4 id) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char(id >> shift);
    text += c >= ' ' && c < 127 ? c : '?';
  }
  return text;
}

// Big-endian reads within a block of the file; a read past the block's end is an error naming the
// chunk being read.
class TLWReader {
public:
  TLWReader(const uint8_t* data, size_t begin, size_t end, TLWID4 chunk, TLWArena* arena)
      : data_(data), pos_(begin), end_(end), chunk_(chunk), arena_(arena) {}
  // A block of the file within this one, read into lists of the same arena.
  TLWReader Block(size_t begin, size_t end, TLWID4 chunk) const { return {data_, begin, end, chunk, arena_}; }
  TLWArena* Arena() const { return arena_; }
  // An empty list whose room comes from the file's arena.
  template <class T>
  TLWList<T> NewList() const {
    return NewLWList<T>(arena_);
  }
  size_t Position() const { return pos_; }
  size_t End() const { return end_; }
  size_t Left() const { return end_ - pos_; }
  bool AtEnd() const { return pos_ >= end_; }
  void Need(size_t n) const {
    if (n > Left())
      FailLWO(Format("%s chunk: %llu more bytes needed at offset %llu, the chunk has %llu left", LWIDText(chunk_).c_str(),
                     (unsigned long long)n, (unsigned long long)pos_, (unsigned long long)Left()));
  }
  const uint8_t* Take(size_t n) {
    Need(n);
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  void SetPosition(size_t pos) { pos_ = std::min(pos, end_); }
  uint16_t U2() {
    const uint8_t* p = Take(2);
    return uint16_t(p[0] << 8 | p[1]);
  }
  uint32_t U4() {
    const uint8_t* p = Take(4);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
  TLWID4 ID4() { return U4(); }
  float F4() { return std::bit_cast<float>(U4()); }
  TAffineVector3f VEC12() {
    const float x = F4(), y = F4();
    return {x, y, F4()};
  }
  // A point or polygon index: two bytes, or four when the first is 0xFF (the other three hold it).
  uint32_t VX() {
    Need(1);
    if (data_[pos_] != 0xFF) return U2();
    return U4() & 0x00FFFFFF;
  }
  // Text up to a zero byte, padded to an even length; a text running to the block's end is taken whole.
  std::string S0() {
    const uint8_t* start = data_ + pos_;
    const size_t length = TextLength();
    SetPosition(pos_ + ((length + 2) & ~size_t(1)));
    return std::string(reinterpret_cast<const char*>(start), length);
  }
  void SkipS0() { SetPosition(pos_ + ((TextLength() + 2) & ~size_t(1))); }
  const uint8_t* Data() const { return data_; }
  // The bytes from the position on, for reads the caller has checked against Left(), and the
  // position moved to where such reads ended.
  const uint8_t* Here() const { return data_ + pos_; }
  void MoveTo(const uint8_t* at) { pos_ = size_t(at - data_); }

private:
  // The length of the text at the position: up to a zero byte or the block's end.
  size_t TextLength() const {
    const void* zero = std::memchr(data_ + pos_, 0, Left());
    return zero ? size_t(static_cast<const uint8_t*>(zero) - (data_ + pos_)) : Left();
  }

  const uint8_t* data_;
  size_t pos_, end_;
  TLWID4 chunk_;
  TLWArena* arena_;
};

namespace {

// Big-endian values at `p`, which the caller has checked lie within the block; `p` moves past them.
uint32_t TakeU4(const uint8_t*& p) {
  const uint32_t value = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  p += 4;
  return value;
}
uint16_t TakeU2(const uint8_t*& p) {
  const uint16_t value = uint16_t(p[0] << 8 | p[1]);
  p += 2;
  return value;
}
float TakeF4(const uint8_t*& p) { return std::bit_cast<float>(TakeU4(p)); }
// As TLWReader::VX: four bytes may follow, so four must be checked.
uint32_t TakeVX(const uint8_t*& p) { return p[0] != 0xFF ? TakeU2(p) : TakeU4(p) & 0x00FFFFFF; }

// Big-endian 16-bit lanes to native ones.
__m128i SwapBytes16(__m128i lanes) { return _mm_or_si128(_mm_slli_epi16(lanes, 8), _mm_srli_epi16(lanes, 8)); }

// The highest of the indices read in 16-bit lanes, kept in lanes (biased by 0x8000 for the signed
// comparison SSE2 has); lanes of zero count for nothing.
class TIndexMaximum {
public:
  void Add(__m128i indices) { biased_ = _mm_max_epi16(biased_, _mm_xor_si128(indices, _mm_set1_epi16(short(0x8000)))); }
  uint32_t Value() const {
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_xor_si128(biased_, _mm_set1_epi16(short(0x8000))));
    return *std::max_element(lanes, lanes + 8);
  }

private:
  __m128i biased_ = _mm_set1_epi16(short(0x8000));  // index 0
};

// True when one of the bytes `leadBytes` picks (as _mm_movemask_epi8 bits) is 0xFF, the lead
// byte of a four-byte index.
bool HasLongIndex(__m128i raw, int leadBytes) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(raw, _mm_set1_epi8(char(0xFF)))) & leadBytes;
}

// Polygons of up to four corners whose indices all take two bytes, the usual ones, read four
// indices at once.
class TShortPolygonReader {
public:
  // Reads the `count` (0 .. 4) indices at `at`, where eight bytes can be read, into `out`, where
  // four can be written; false, with nothing counted, when one of them takes four bytes.
  bool Read(const uint8_t* at, int count, int* out) {
    const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    if (HasLongIndex(raw, kLeadBytes[count])) return false;
    const __m128i indices = _mm_and_si128(SwapBytes16(raw), _mm_load_si128(reinterpret_cast<const __m128i*>(kLanes[count])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(indices, _mm_setzero_si128()));
    Highest.Add(indices);
    return true;
  }

  TIndexMaximum Highest;

private:
  // The lead byte of each of the first `count` indices, as _mm_movemask_epi8 bits.
  static constexpr int kLeadBytes[5] = {0x00, 0x01, 0x05, 0x15, 0x55};
  // The first `count` 16-bit lanes.
  alignas(16) static constexpr uint16_t kLanes[5][8] = {
      {0}, {0xFFFF}, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
};

// Reads (polygon, tag) pairs four at a time while their polygons take two bytes each.
class TTagPairReader {
public:
  // Reads four pairs at `at`, where sixteen bytes can be read, into `polygons` and `tags`, where
  // four can be written; false, with nothing counted, when a polygon takes four bytes.
  bool Read(const uint8_t* at, int* polygons, int* tags) {
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    if (HasLongIndex(raw, 0x1111)) return false;
    const __m128i pairs = SwapBytes16(raw);  // polygon in the low half of each 32-bit lane, tag in the high
    const __m128i polygon = _mm_and_si128(pairs, _mm_set1_epi32(0xFFFF));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(polygons), polygon);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tags), _mm_srli_epi32(pairs, 16));
    Highest.Add(polygon);
    return true;
  }

  TIndexMaximum Highest;
};

// Reads vertex map entries of `dimension` values (kDimension of them when it is not 0, so that
// their loop unrolls) while there is room for an entry with a long index; returns where it stopped.
template <int kDimension>
const uint8_t* ReadMapEntries(const uint8_t* p, const uint8_t* end, int dimension, int*& index, float*& value,
                              uint32_t& highest) {
  const int count = kDimension ? kDimension : dimension;
  const size_t entrySize = 2 + 4 * size_t(count);
  int* i = index;
  float* v = value;
  uint32_t most = highest;
  while (size_t(end - p) >= entrySize + 2) {
    most = std::max(most, uint32_t(*i++ = int(TakeVX(p))));
    for (int k = 0; k < count; ++k) *v++ = TakeF4(p);
  }
  index = i, value = v, highest = most;
  return p;
}

// A chunk of class T made in the arena, its lists too.
template <class T>
TLWChunkPtr Made(TLWArena* arena) {
  TLWChunkPtr chunk(::new (arena->Allocate(sizeof(T), alignof(T))) T);
  if constexpr (!std::is_same_v<T, TLWChunk>) chunk->Kind = T::kKind;
  if constexpr (std::is_base_of_v<TLWParentChunk, T>) {
    auto* parent = static_cast<T*>(chunk.get());
    parent->Items = NewLWList<TLWChunkPtr>(arena);
    parent->Subchunks = NewLWList<TLWChunk>(arena);
  }
  return chunk;
}

TLWChunkPtr NewChunk(TLWID4 id, TLWArena* arena) {
  switch (id) {
    case TLWPnts::kKind: return Made<TLWPnts>(arena);
    case TLWPols::kKind: return Made<TLWPols>(arena);
    case TLWVMap::kKind: return Made<TLWVMap>(arena);
    case TLWTags::kKind: return Made<TLWTags>(arena);
    case TLWPTag::kKind: return Made<TLWPTag>(arena);
    case TLWSurf::kKind: return Made<TLWSurf>(arena);
    case TLWLayr::kKind: return Made<TLWLayr>(arena);
    case TLWClip::kKind: return Made<TLWClip>(arena);
    default: return Made<TLWChunk>(arena);
  }
}

// Reads a chunk's size (U4, or U2 for a sub-chunk) after its identifier; returns where its body
// ends, which must lie within the enclosing block.
size_t ReadSize(TLWChunk& chunk, TLWReader& r, bool subChunk) {
  chunk.Size = subChunk ? r.U2() : r.U4();
  if (chunk.Size > r.Left())
    FailLWO(Format("%s chunk at offset %llu claims %u bytes, only %llu are left (truncated file?)",
                   LWIDText(chunk.Identifier).c_str(), (unsigned long long)(r.Position() - (subChunk ? 6 : 8)), chunk.Size,
                   (unsigned long long)r.Left()));
  return r.Position() + chunk.Size;
}

// Moves past a body ending at `bodyEnd` and its pad byte.
void SkipBody(TLWReader& r, size_t bodyEnd) { r.SetPosition(bodyEnd + (bodyEnd & 1)); }

// Reads a chunk of the kind its identifier names. The chunk knows its parent while its body is read.
TLWChunkPtr ReadChunk(TLWReader& r, TLWParentChunk* parent) {
  const TLWID4 id = r.ID4();
  TLWChunkPtr chunk = NewChunk(id, r.Arena());
  chunk->Identifier = id;
  chunk->ParentChunk = parent;
  const size_t bodyEnd = ReadSize(*chunk, r, false);
  TLWReader body = r.Block(r.Position(), bodyEnd, id);
  chunk->ReadBody(body);
  SkipBody(r, bodyEnd);
  return chunk;
}

// Reads sub-chunks up to the end of the body into `parent`. Sub-chunks are raw, their bodies
// viewed where they lie: their identifiers may repeat those of chunks, with another layout.
void ReadSubChunks(TLWParentChunk& parent, TLWReader& r) {
  // The sub-chunks are counted from their headers first, so that the list is sized once.
  size_t count = 0;
  for (TLWReader headers = r; headers.Left() >= 6; ++count) {
    headers.ID4();
    const size_t size = headers.U2();
    headers.SetPosition(headers.Position() + size + (size & 1));
  }
  parent.Subchunks.reserve(parent.Subchunks.size() + count);
  while (r.Left() >= 6) {
    TLWChunk& chunk = parent.Subchunks.emplace_back();
    chunk.Identifier = r.ID4();
    chunk.ParentChunk = &parent;
    const size_t bodyEnd = ReadSize(chunk, r, true);
    chunk.Data = {r.Here(), chunk.Size};
    SkipBody(r, bodyEnd);
  }
}

// A name's FNV-1a hash.
uint64_t NameHash(const std::string& name) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : name) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
  return hash;
}

TAffineVector3f Normalized(const TAffineVector3f& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0 ? TAffineVector3f{v.x / length, v.y / length, v.z / length} : v;
}

// A polygon's normal: the unit cross product of its first two edges from its first corner; one or
// two corners give the first point's direction, none leaves `normal` as it is.
void PolygonNormal(const int* v, int corners, const TAffineVector3f* points, TAffineVector3f& normal) {
  if (corners == 0) return;
  if (corners < 3) {
    normal = Normalized(points[v[0]]);
    return;
  }
  const TAffineVector3f &a = points[v[0]], &b = points[v[1]], &c = points[v[2]];
  const TAffineVector3f u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
  normal = Normalized({u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x});
}

// The normals of four polygons of three corners or more, starting at polygon `p`, side by side:
// each lane takes the operations PolygonNormal takes, in the same order, so the bits are the same.
void FourPolygonNormals(const int* vertices, const int* starts, int p, const TAffineVector3f* points,
                        TAffineVector3f* normals) {
  __m128 x[3], y[3], z[3];
  for (int corner = 0; corner < 3; ++corner) {
    const TAffineVector3f &q0 = points[vertices[starts[p] + corner]], &q1 = points[vertices[starts[p + 1] + corner]],
                          &q2 = points[vertices[starts[p + 2] + corner]], &q3 = points[vertices[starts[p + 3] + corner]];
    x[corner] = _mm_setr_ps(q0.x, q1.x, q2.x, q3.x);
    y[corner] = _mm_setr_ps(q0.y, q1.y, q2.y, q3.y);
    z[corner] = _mm_setr_ps(q0.z, q1.z, q2.z, q3.z);
  }
  const __m128 ux = _mm_sub_ps(x[1], x[0]), uy = _mm_sub_ps(y[1], y[0]), uz = _mm_sub_ps(z[1], z[0]);
  const __m128 wx = _mm_sub_ps(x[2], x[0]), wy = _mm_sub_ps(y[2], y[0]), wz = _mm_sub_ps(z[2], z[0]);
  const __m128 nx = _mm_sub_ps(_mm_mul_ps(uy, wz), _mm_mul_ps(uz, wy));
  const __m128 ny = _mm_sub_ps(_mm_mul_ps(uz, wx), _mm_mul_ps(ux, wz));
  const __m128 nz = _mm_sub_ps(_mm_mul_ps(ux, wy), _mm_mul_ps(uy, wx));
  const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz)));
  const __m128 divide = _mm_cmpgt_ps(length, _mm_setzero_ps());  // a zero or NaN length leaves the vector
  auto unit = [&](__m128 n) { return _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(n, length)), _mm_andnot_ps(divide, n)); };
  // The four normals, twelve floats in a row, as three stores.
  __m128 r0 = unit(nx), r1 = unit(ny), r2 = unit(nz), r3 = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);  // r0 = (x0, y0, z0, 0), ...
  float* out = &normals[p].x;
  _mm_storeu_ps(out, _mm_shuffle_ps(r0, _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0)));
  _mm_storeu_ps(out + 4, _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(1, 0, 2, 1)));
  _mm_storeu_ps(out + 8, _mm_shuffle_ps(_mm_shuffle_ps(r2, r3, _MM_SHUFFLE(0, 0, 2, 2)), r3, _MM_SHUFFLE(2, 1, 2, 0)));
}

// Every polygon's normal, four at a time where four polygons in a row have three corners or more.
void PolygonNormals(const int* vertices, const int* starts, int count, const TAffineVector3f* points,
                    TAffineVector3f* normals) {
  for (int p = 0; p < count;) {
    if (p + 4 <= count && starts[p + 1] - starts[p] >= 3 && starts[p + 2] - starts[p + 1] >= 3 &&
        starts[p + 3] - starts[p + 2] >= 3 && starts[p + 4] - starts[p + 3] >= 3) {
      FourPolygonNormals(vertices, starts, p, points, normals);
      p += 4;
      continue;
    }
    PolygonNormal(vertices + starts[p], starts[p + 1] - starts[p], points, normals[p]);
    ++p;
  }
}

}  // namespace

// ---- the arena

TLWArena::~TLWArena() {
  while (block_) {
    std::byte* before;
    std::memcpy(&before, block_, sizeof before);
    ::operator delete(block_);
    block_ = before;
  }
}

void* TLWArena::AllocateInNewBlock(size_t bytes) {
  // The block's first kAlign bytes hold the address of the block before.
  const size_t size = std::max(nextBlock_, kAlign + bytes);
  auto* block = static_cast<std::byte*>(::operator new(size));
  std::memcpy(block, &block_, sizeof block_);
  block_ = block, size_ = size, used_ = kAlign + bytes;
  nextBlock_ = size * 2;
  return block + kAlign;
}

// ---- chunks

void TLWChunk::ReadBody(TLWReader& r) {
  const uint8_t* body = r.Take(r.Left());
  Data = {body, Size};
}

void TLWParentChunk::ResolveLinks(TLWObjectFile& file) {
  for (auto& item : Items) item->ResolveLinks(file);
}

TLWChunk* TLWParentChunk::Add(TLWChunkPtr chunk) {
  chunk->ParentChunk = this;
  if (Items.empty()) Items.reserve(4);  // a layer's points, box and polygons, or a few maps or tags
  Items.push_back(std::move(chunk));
  return Items.back().get();
}

const TLWChunk* TLWParentChunk::SubchunkData(TLWID4 id) const {
  for (const TLWChunk& subchunk : Subchunks)
    if (subchunk.Identifier == id) return &subchunk;
  for (const auto& item : Items)
    if (item->Identifier == id) return item.get();
  return nullptr;
}

namespace {

// The sub-chunk's body when it holds at least `size` bytes; nullptr when it is absent.
const uint8_t* SubchunkBytes(const TLWChunk* chunk, size_t size) {
  if (!chunk) return nullptr;
  if (chunk->Data.size() < size)
    FailLWO(Format("%s sub-chunk holds %d bytes, %d needed", LWIDText(chunk->Identifier).c_str(), int(chunk->Data.size()),
                   int(size)));
  return chunk->Data.data();
}

uint32_t BigU4(const uint8_t* p) { return TakeU4(p); }

}  // namespace

float LWChunkFloat(const TLWChunk* chunk) {
  const uint8_t* p = SubchunkBytes(chunk, 4);
  return p ? std::bit_cast<float>(BigU4(p)) : 0.0f;
}

TAffineVector3f LWChunkVector(const TLWChunk* chunk) {
  const uint8_t* p = SubchunkBytes(chunk, 12);
  if (!p) return {0, 1, 2};
  return {std::bit_cast<float>(BigU4(p)), std::bit_cast<float>(BigU4(p + 4)), std::bit_cast<float>(BigU4(p + 8))};
}

uint16_t LWChunkWord(const TLWChunk* chunk) {
  const uint8_t* p = SubchunkBytes(chunk, 2);
  return p ? uint16_t(p[0] << 8 | p[1]) : 0;
}

uint32_t LWChunkVX(const TLWChunk* chunk) {
  const uint8_t* p = SubchunkBytes(chunk, 2);
  if (!p) return 0;
  if (p[0] != 0xFF) return uint32_t(p[0] << 8 | p[1]);
  return BigU4(SubchunkBytes(chunk, 4)) & 0x00FFFFFF;
}

float TLWParentChunk::SubchunkFloat(TLWID4 id) const { return LWChunkFloat(SubchunkData(id)); }
TAffineVector3f TLWParentChunk::SubchunkVector(TLWID4 id) const { return LWChunkVector(SubchunkData(id)); }
uint16_t TLWParentChunk::SubchunkWord(TLWID4 id) const { return LWChunkWord(SubchunkData(id)); }
uint32_t TLWParentChunk::SubchunkVX(TLWID4 id) const { return LWChunkVX(SubchunkData(id)); }

void TLWPnts::ReadBody(TLWReader& r) {
  Points = r.NewList<TAffineVector3f>();
  Points.resize(r.Left() / 12);
  const uint8_t* p = r.Here();
  for (TAffineVector3f& point : Points) {
    const float x = TakeF4(p), y = TakeF4(p);
    point = {x, y, TakeF4(p)};
  }
  r.MoveTo(p);
}

void TLWPols::ReadBody(TLWReader& r) {
  PolsType = r.ID4();
  // Each polygon takes two bytes or more, each vertex index two or four: the lists are sized for
  // the most the body can hold, filled through plain pointers (stores through a vector's members
  // would be reloaded after every byte read) and cut to what was read.
  const size_t most = r.Left() / 2;
  Vertices = r.NewList<int>(), PolyStarts = r.NewList<int>(), Flags = r.NewList<uint16_t>();
  Normals = r.NewList<TAffineVector3f>(), CornerNormals = r.NewList<TAffineVector3f>();
  Vertices.resize(most);
  PolyStarts.resize(most + 1);
  PolyStarts[0] = 0;
  Flags.resize(most);
  int* vertex = Vertices.data();
  int* start = PolyStarts.data() + 1;
  uint16_t* flags = Flags.data();
  // While there is room for a polygon's count and its longest indices, none is checked alone.
  // The highest point used is kept as the indices are read: they are gone through again only when
  // one lies beyond the layer's points, to name it.
  uint32_t highest = 0;
  TShortPolygonReader shortPolygons;
  const uint8_t* p = r.Here();
  for (const uint8_t* const end = p + r.Left(); end - p >= 2;) {
    const uint16_t word = uint16_t(p[0] << 8 | p[1]);
    const int count = word & 0x3FF;
    // Four indices are written whatever the count: the lists hold at least four entries more
    // than those read whenever ten bytes are left (each entry took two bytes or more).
    if (count <= 4 && end - p >= 10 && shortPolygons.Read(p + 2, count, vertex)) {
      p += 2 + 2 * count;
      vertex += count;
      *start++ = int(vertex - Vertices.data());
      *flags++ = uint16_t(word >> 10);
      continue;
    }
    if (size_t(end - p) < 2 + 4 * size_t(count)) break;
    p += 2;
    for (int k = 0; k < count; ++k) {
      const uint32_t index = TakeVX(p);
      highest = std::max(highest, index);
      *vertex++ = int(index);
    }
    *start++ = int(vertex - Vertices.data());
    *flags++ = uint16_t(word >> 10);
  }
  r.MoveTo(p);
  while (!r.AtEnd()) {
    const uint16_t word = r.U2();
    const int count = word & 0x3FF;
    for (int k = 0; k < count; ++k) {
      const uint32_t index = r.VX();
      highest = std::max(highest, index);
      *vertex++ = int(index);
    }
    *start++ = int(vertex - Vertices.data());
    *flags++ = uint16_t(word >> 10);
  }
  highest = std::max(highest, shortPolygons.Highest.Value());
  Vertices.resize(size_t(vertex - Vertices.data()));
  PolyStarts.resize(size_t(start - PolyStarts.data()));
  Flags.resize(size_t(flags - Flags.data()));
  if (PolyCount() == 0) return;
  const TLWList<TAffineVector3f>& points = PointSource().Points;
  if (highest >= points.size())
    for (size_t i = 0; i < Vertices.size(); ++i)
      if (size_t(Vertices[i]) >= points.size())
        FailLWO(Format("POLS chunk: polygon vertex %d is point %d, the layer has %d points", int(i), Vertices[i], int(points.size())));
  Normals.resize(size_t(PolyCount()));
  PolygonNormals(Vertices.data(), PolyStarts.data(), PolyCount(), points.data(), Normals.data());
}

const TLWPnts& TLWPols::PointSource() const {
  auto* layer = ChunkAs<TLWLayr>(ParentChunk);
  if (!layer) FailLWO("POLS chunk outside a layer");
  const TLWPnts* points = layer->FirstItem<TLWPnts>();
  if (!points) FailLWO(Format("layer \"%s\" has polygons but no points", layer->LayerName.c_str()));
  return *points;
}

void TLWPols::ResolveLinks(TLWObjectFile& file) {
  TLWParentChunk::ResolveLinks(file);
  CornerNormals.resize(Vertices.size());
  if (CornerNormals.empty()) return;
  // Each polygon's smoothing angle is its own surface's: the one its SURF tag names, else the
  // file's first surface.
  const TLWSurf* first = file.FirstSurface();
  const float firstAngle = first ? first->SubchunkFloat(LWID("SMAN")) : 0.0f;
  TLWList<float> angles(size_t(PolyCount()), firstAngle, TLWUnclearedAllocator<float>(file.Arena()));
  for (const auto& item : Items)
    if (auto* tags = ChunkAs<TLWPTag>(item.get()); tags && tags->TagType == LWID("SURF")) {
      // Pairs come in runs of one tag: its surface's angle is looked up once per run.
      int lastTag = -1;
      float angle = 0;
      for (int i = 0; i < tags->TagCount(); ++i) {
        if (const int tag = tags->Tags[size_t(i)]; i == 0 || tag != lastTag) {
          const TLWSurf* surface = file.SurfaceByTag(tag);
          angle = surface ? surface->SubchunkFloat(LWID("SMAN")) : 0.0f;
          lastTag = tag;
        }
        angles[size_t(tags->Polygons[size_t(i)])] = angle;
      }
    }
  // Without a smoothing angle a corner takes its polygon's normal: no polygon's neighbours are asked.
  if (std::none_of(angles.begin(), angles.end(), [](float angle) { return angle > 0; })) {
    // Each corner but the last is stored as four floats, the fourth landing on the next corner's
    // x, which that corner's store writes again: a polygon ending before the last corner is
    // stored without a check per corner.
    // (The lists are reached through plain pointers: stores through their members would make
    // every member be read again.)
    float* corner = &CornerNormals.data()->x;
    const float* const last = corner + 3 * (CornerNormals.size() - 1);
    const TAffineVector3f* normal = Normals.data();
    const int* const starts = PolyStarts.data();
    for (int p = 0, count = PolyCount(); p < count; ++p, ++normal) {
      const __m128 four = _mm_setr_ps(normal->x, normal->y, normal->z, 0);
      float* const end = corner + 3 * (starts[p + 1] - starts[p]);
      if (end <= last) {
        // Triangles and quads, the usual polygons, without a loop.
        if (end - corner == 9 || end - corner == 12) {
          _mm_storeu_ps(corner, four), _mm_storeu_ps(corner + 3, four), _mm_storeu_ps(corner + 6, four);
          if (end - corner == 12) _mm_storeu_ps(corner + 9, four);
        } else {
          for (float* at = corner; at != end; at += 3) _mm_storeu_ps(at, four);
        }
        corner = end;
        continue;
      }
      for (; corner != end; corner += 3)
        if (corner != last) _mm_storeu_ps(corner, four);
        else corner[0] = normal->x, corner[1] = normal->y, corner[2] = normal->z;
    }
    return;
  }
  SmoothCornerNormals({Vertices, PolyStarts, Normals, angles, PointSource().Points.size(), file.Arena()}, CornerNormals);
}

void TLWVMap::ReadBody(TLWReader& r) {
  MapType = r.ID4();
  Dimension = r.U2();
  MapName = r.S0();
  if (Dimension == 0) return;
  // Sized for the most entries the body holds and cut to those read, as polygons are: an index
  // takes two bytes or more, a value four (a last entry may stop short of its values).
  PointIndices = r.NewList<int>(), Values = r.NewList<float>();
  PointIndices.resize(r.Left() / 2);
  Values.resize(r.Left() / 4);
  int* index = PointIndices.data();
  float* value = Values.data();
  // While there is room for an entry with a long index, entries are read unchecked; weights and
  // texture coordinates, the usual maps, without an inner loop.
  uint32_t highest = 0;  // the highest point, as for polygons
  const uint8_t *const begin = r.Here(), *const end = begin + r.Left();
  r.MoveTo(Dimension == 1   ? ReadMapEntries<1>(begin, end, Dimension, index, value, highest)
           : Dimension == 2 ? ReadMapEntries<2>(begin, end, Dimension, index, value, highest)
                            : ReadMapEntries<0>(begin, end, Dimension, index, value, highest));
  while (!r.AtEnd()) {
    highest = std::max(highest, uint32_t(*index++ = int(r.VX())));
    for (int k = 0; k < Dimension; ++k) *value++ = r.F4();
  }
  PointIndices.resize(size_t(index - PointIndices.data()));
  Values.resize(size_t(value - Values.data()));
  auto* points = ChunkAs<TLWPnts>(ParentChunk);
  const size_t pointCount = points ? points->Points.size() : 0;
  if (PointIndices.empty() || highest < pointCount) return;
  for (int index : PointIndices)
    if (size_t(index) >= pointCount)
      FailLWO(Format("VMAP \"%s\": point %d is beyond the %d points", MapName.c_str(), index,
                     points ? int(points->Points.size()) : 0));
}

void TLWTags::ReadBody(TLWReader& r) {
  // The texts are counted first, so that the list is sized once.
  size_t count = 0;
  for (TLWReader texts = r; !texts.AtEnd(); ++count) texts.SkipS0();
  TagNames = r.NewList<std::string>();
  TagNames.reserve(count);
  while (!r.AtEnd()) TagNames.push_back(r.S0());
}

void TLWPTag::ReadBody(TLWReader& r) {
  TagType = r.ID4();
  // Sized for the most pairs the body holds and cut to those read, as polygons are: a pair takes
  // four bytes or more, and a last one may stop short after its two-byte polygon.
  Polygons = r.NewList<int>(), Tags = r.NewList<int>();
  Polygons.resize(r.Left() / 4 + 1);
  Tags.resize(r.Left() / 4 + 1);
  int* polygon = Polygons.data();
  int* tag = Tags.data();
  // While there is room for a long index and the tag, pairs are read unchecked, four at a time
  // where sixteen bytes are left (four more pairs than read then fit the lists).
  uint32_t highest = 0;  // the highest polygon, as for polygons' points
  TTagPairReader pairs;
  const uint8_t* at = r.Here();
  for (const uint8_t* const end = at + r.Left(); end - at >= 6;) {
    if (end - at >= 16 && pairs.Read(at, polygon, tag)) {
      at += 16, polygon += 4, tag += 4;
      continue;
    }
    highest = std::max(highest, uint32_t(*polygon++ = int(TakeVX(at))));
    *tag++ = TakeU2(at);
  }
  highest = std::max(highest, pairs.Highest.Value());
  r.MoveTo(at);
  while (!r.AtEnd()) {
    highest = std::max(highest, uint32_t(*polygon++ = int(r.VX())));
    *tag++ = r.U2();
  }
  Polygons.resize(size_t(polygon - Polygons.data()));
  Tags.resize(size_t(tag - Tags.data()));
  auto* polygons = ChunkAs<TLWPols>(ParentChunk);
  const int polygonCount = polygons ? polygons->PolyCount() : 0;
  if (Polygons.empty() || highest < uint32_t(polygonCount)) return;
  for (int p : Polygons)
    if (p >= polygonCount)
      FailLWO(Format("PTAG chunk: polygon %d is beyond the %d polygons", p, polygons ? polygons->PolyCount() : 0));
}

TLWTagGroups TLWPTag::PolygonsByTag() const {
  TLWTagGroups groups;
  // Most chunks tag every polygon alike: one group, viewing the pairs' polygons.
  if (Tags.empty() || std::all_of(Tags.begin(), Tags.end(), [&](int tag) { return tag == Tags[0]; })) {
    if (!Tags.empty()) groups.Tags = {Tags[0]}, groups.Starts = {0, int(Polygons.size())};
    groups.Members = {Polygons.data(), Polygons.size()};
    return groups;
  }
  // Each pair's group first, counting the members, then the members in place. Tags are two-byte
  // values: a table over those used finds a tag's group.
  TLWList<int> groupOf(Polygons.size());
  std::vector<int> slots(size_t(*std::max_element(Tags.begin(), Tags.end()) + 1), -1);
  std::vector<int>& starts = groups.Starts;  // each group's count, then its end, then its start
  const size_t most = std::min(slots.size(), Polygons.size());
  groups.Tags.reserve(most), starts.reserve(most + 1);
  for (size_t i = 0; i < Polygons.size(); ++i) {
    // Pairs come in runs of one tag: the previous pair's group is taken without the table.
    if (i > 0 && Tags[i] == Tags[i - 1]) {
      groupOf[i] = groupOf[i - 1];
    } else {
      int& slot = slots[size_t(Tags[i])];
      if (slot < 0) slot = groups.Count(), groups.Tags.push_back(Tags[i]), starts.push_back(0);
      groupOf[i] = slot;
    }
    ++starts[size_t(groupOf[i])];
  }
  for (size_t g = 1; g < starts.size(); ++g) starts[g] += starts[g - 1];
  // Filled from the last pair back, each group from its end: its end moves back to its start.
  groups.Grouped.resize(Polygons.size());
  for (size_t i = Polygons.size(); i-- > 0;) groups.Grouped[size_t(--starts[size_t(groupOf[i])])] = Polygons[i];
  starts.push_back(int(Polygons.size()));
  groups.Members = {groups.Grouped.data(), groups.Grouped.size()};
  return groups;
}

void TLWSurf::ReadBody(TLWReader& r) {
  SurfaceName = r.S0();
  SourceName = r.S0();
  ReadSubChunks(*this, r);
}

void TLWSurf::ResolveLinks(TLWObjectFile& file) {
  TLWParentChunk::ResolveLinks(file);
  Source = SourceName.empty() ? nullptr : file.SurfaceByName(SourceName);
  SourceChainLimit = file.SurfaceCount();
}

const TLWChunk* TLWSurf::SubchunkData(TLWID4 id) const {
  const TLWSurf* surface = this;
  for (int step = 0; surface && step <= SourceChainLimit; ++step, surface = surface->Source)
    if (const TLWChunk* found = surface->TLWParentChunk::SubchunkData(id)) return found;
  return nullptr;
}

void TLWSurf::FindSubchunks(std::span<const TLWID4> ids, std::span<const TLWChunk*> found) const {
  std::fill(found.begin(), found.end(), nullptr);
  // The first of each identifier in the order SubchunkData looks: a surface's sub-chunks, its
  // items, then its source's, as far as SubchunkData follows the sources.
  const TLWID4* const idList = ids.data();
  const TLWChunk** const foundList = found.data();
  const size_t count = ids.size();
  auto take = [&](const TLWChunk& chunk) {
    const TLWID4 id = chunk.Identifier;
    for (size_t k = 0; k < count; ++k)
      if (id == idList[k]) {
        if (!foundList[k]) foundList[k] = &chunk;
        return;
      }
  };
  const TLWSurf* surface = this;
  for (int step = 0; surface && step <= SourceChainLimit; ++step, surface = surface->Source) {
    for (const TLWChunk& subchunk : surface->Subchunks) take(subchunk);
    for (const auto& item : surface->Items) take(*item);
  }
}

void TLWLayr::ReadBody(TLWReader& r) {
  LayerNumber = r.U2();
  LayerFlags = r.U2();
  Pivot = r.VEC12();
  LayerName = r.S0();
  if (r.Left() >= 2) LayerParent = r.U2();
}

void TLWClip::ReadBody(TLWReader& r) {
  ClipIndex = r.U4();
  ReadSubChunks(*this, r);
}

}  // namespace kv

// ---- the file

namespace kv {

void TLWObjectFile::ReadObject(const uint8_t* data, size_t size) {
  Chunks = TLWChunkList();  // the chunks of a file read before go before their arena
  surfaceCount_ = 0;
  tags_ = nullptr;
  tagSurfaces_ = TLWList<const TLWSurf*>();  // as the chunks
  surfacesByName_ = decltype(surfacesByName_)();
  if (size < 12) FailLWO(Format("the file holds %d bytes, too few for the FORM header", int(size)));
  // The chunks and their lists take a few times the file's bytes (polygons' lists are sized for the
  // most their bodies can hold, a sub-chunk of six bytes takes a chunk): one block of the heap for
  // most files, the arena grows for the others.
  arena_.emplace(std::min<size_t>(size_t(1) << 26, 8 * size + 8192));
  Chunks = NewLWList<TLWChunkPtr>(Arena());
  TLWReader r(data, 0, size, LWID("FORM"), Arena());
  if ((r.ID4() & 0xDFDFDFDF) != LWID("FORM")) FailLWO("Invalid magic number. Not a valid Lightwave Object");
  r.U4();  // the form size: the end of the file ends the chunks
  if (r.ID4() != LWID("LWO2")) FailLWO("Only Version 6.0+ version objects are supported.");
  // The chunks are counted from their headers first, so that the top list is sized once.
  size_t count = 0;
  for (TLWReader headers = r; headers.Left() >= 8; ++count) {
    headers.ID4();
    const size_t chunkSize = headers.U4();
    headers.SetPosition(headers.Position() + chunkSize + (chunkSize & 1));
  }
  Chunks.reserve(count);
  TLWParentChunk* current = nullptr;  // the layer chunks go to; nullptr for the top level
  TLWParentChunk *points = nullptr, *polygons = nullptr;
  while (r.Left() >= 8) {
    TLWReader peek = r;
    const TLWID4 id = peek.ID4();
    TLWParentChunk* parent = current;
    if (id == LWID("PTAG")) {
      if (!polygons) FailLWO("PTAG chunk before any POLS chunk");
      parent = polygons;
    } else if (id == LWID("VMAP") || id == LWID("VMAD")) {
      if (!points) FailLWO(Format("%s chunk before any PNTS chunk", LWIDText(id).c_str()));
      parent = points;
    } else if (id == LWID("LAYR") || id == LWID("SURF") || id == LWID("TAGS") || id == LWID("CLIP")) {
      parent = current = nullptr;
    }
    TLWChunkPtr read = ReadChunk(r, parent);
    TLWChunk* chunk = parent ? parent->Add(std::move(read)) : (Chunks.push_back(std::move(read)), Chunks.back().get());
    if (auto* surface = ChunkAs<TLWSurf>(chunk)) surface->SurfaceNumber = surfaceCount_++;
    if (id == LWID("LAYR")) current = static_cast<TLWLayr*>(chunk);
    else if (id == LWID("POLS")) polygons = static_cast<TLWPols*>(chunk);
    else if (id == LWID("PNTS")) points = static_cast<TLWPnts*>(chunk);
  }
  if (r.Left() > 1) FailLWO(Format("the file ends inside a chunk header at offset %d", int(r.Position())));
  surfacesByName_ = NewLWList<std::pair<uint64_t, const TLWSurf*>>(Arena());
  surfacesByName_.reserve(size_t(surfaceCount_));
  for (const auto& chunk : Chunks)
    if (auto* surface = ChunkAs<TLWSurf>(chunk.get())) surfacesByName_.emplace_back(NameHash(surface->SurfaceName), surface);
  std::sort(surfacesByName_.begin(), surfacesByName_.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const int order = a.second->SurfaceName.compare(b.second->SurfaceName);
    return order != 0 ? order < 0 : a.second->SurfaceNumber < b.second->SurfaceNumber;
  });
  for (const auto& chunk : Chunks)
    if ((tags_ = ChunkAs<TLWTags>(chunk.get()))) break;
  if (tags_) {
    tagSurfaces_ = NewLWList<const TLWSurf*>(Arena());
    tagSurfaces_.reserve(tags_->TagNames.size());
    for (const std::string& name : tags_->TagNames) tagSurfaces_.push_back(SurfaceByName(name));
  }
  // Surfaces first: the smoothing of the polygons reads them through their source surfaces.
  for (auto& chunk : Chunks)
    if (ChunkAs<TLWSurf>(chunk.get())) chunk->ResolveLinks(*this);
  for (auto& chunk : Chunks)
    if (!ChunkAs<TLWSurf>(chunk.get())) chunk->ResolveLinks(*this);
}

const TLWSurf* TLWObjectFile::SurfaceByName(const std::string& name) const {
  const uint64_t hash = NameHash(name);
  auto found = std::lower_bound(surfacesByName_.begin(), surfacesByName_.end(), hash,
                                [](const auto& entry, uint64_t key) { return entry.first < key; });
  for (; found != surfacesByName_.end() && found->first == hash; ++found)
    if (found->second->SurfaceName == name) return found->second;
  return nullptr;
}

const TLWSurf* TLWObjectFile::FirstSurface() const {
  for (const auto& chunk : Chunks)
    if (auto* surface = ChunkAs<TLWSurf>(chunk.get())) return surface;
  return nullptr;
}

const std::string& TLWObjectFile::TagName(int tag) const {
  static const std::string kNone;
  if (!tags_) return kNone;
  if (tag < 0 || size_t(tag) >= tags_->TagNames.size())
    FailLWO(Format("tag %d is beyond the %d tags of the TAGS chunk", tag, int(tags_->TagNames.size())));
  return tags_->TagNames[size_t(tag)];
}

const TLWSurf* TLWObjectFile::SurfaceByTag(int tag) const {
  if (!tags_) return SurfaceByName(std::string());
  TagName(tag);  // checks the tag
  return tagSurfaces_[size_t(tag)];
}

const TLWClip* TLWObjectFile::ClipByIndex(uint32_t index) const {
  for (const auto& chunk : Chunks)
    if (auto* clip = ChunkAs<TLWClip>(chunk.get()); clip && clip->ClipIndex == index) return clip;
  return nullptr;
}

}  // namespace kv

// STL files: choosing the form, the binary and text readers, and the binary writer.
#include "mesh/formats/stl_file.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "core/persist/byte_reader.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/binary_fields.h"
#include "mesh/formats/face_normal.h"
#include "mesh/formats/model_text.h"
#include "mesh/formats/obj_text.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TGLSTLVectorFile, TVectorFile)

namespace {

using model_text::StartsWithKeyword;
using model_text::TrimBlanks;

// Writes a facet into three corners of the mesh's lists: A, B, C in file order unless the stored
// normal points against their winding (then C, B, A), and each corner's normal. A zero normal
// (which many writers store) or a facet without area keeps the file's order; a zero normal is
// replaced by the corners' own.
inline void AppendFacet(const TAffineVector3f& stored, const TAffineVector3f& a, const TAffineVector3f& b,
                        const TAffineVector3f& c, TAffineVector3f* vertices, TAffineVector3f* normals) {
  const TAffineVector3f cross = VectorCrossProductAffine(VectorSubtractAffine(b, a), VectorSubtractAffine(c, a));
  const bool reversed = VectorDotProductAffine(cross, stored) < 0;
  vertices[0] = reversed ? c : a;
  vertices[1] = b;
  vertices[2] = reversed ? a : c;
  TAffineVector3f normal = stored;
  // A branch, not a select: the square root is paid only for the rare zero normal.
  if (normal.x == 0 && normal.y == 0 && normal.z == 0) [[unlikely]]
    normal = FaceNormalOrZero(a, b, c);
  normals[0] = normals[1] = normals[2] = normal;
}

// Three floats as stored; read one by one, as whole-record copies to the stack stall the loads that
// follow them.
TAffineVector3f StoredVector(const uint8_t* p) {
  float v[3];
  for (int k = 0; k < 3; ++k) std::memcpy(&v[k], p + 4 * k, 4);
  return {v[0], v[1], v[2]};
}

// The first `n` facets at `p` written as AppendFacet writes them, each vector moved whole: a load
// takes the next field's first float beside the three it wants (the last facet's third corner reads
// two bytes past the facet), and a store writes a fourth float which the facet's next store, or the
// next facet's first, overwrites. So the facets must not include the lists' last one, whose fourth
// floats would land past their ends. The arithmetic is AppendFacet's, operation for operation.
void AppendFacets(const uint8_t* p, uint32_t n, TAffineVector3f* vertices, TAffineVector3f* normals) {
  static_assert(sizeof(TAffineVector3f) == 3 * sizeof(float));
  auto load = [](const uint8_t* at) { return _mm_loadu_ps(reinterpret_cast<const float*>(at)); };
  auto yzx = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1)); };
  auto zxy = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2)); };
  for (uint32_t i = 0; i < n; ++i, p += kSTLFacetSize, vertices += 3, normals += 3) {
    __m128 normal = load(p);
    const __m128 a = load(p + 12), b = load(p + 24), c = load(p + 36);
    const __m128 ab = _mm_sub_ps(b, a), ac = _mm_sub_ps(c, a);
    const __m128 cross = _mm_sub_ps(_mm_mul_ps(yzx(ab), zxy(ac)), _mm_mul_ps(zxy(ab), yzx(ac)));
    const __m128 terms = _mm_mul_ps(cross, normal);
    const __m128 dot = _mm_add_ss(_mm_add_ss(terms, _mm_shuffle_ps(terms, terms, 1)), _mm_movehl_ps(terms, terms));
    const bool reversed = _mm_cvtss_f32(dot) < 0;
    if ((_mm_movemask_ps(_mm_cmpeq_ps(normal, _mm_setzero_ps())) & 7) == 7) [[unlikely]] {
      const TAffineVector3f own = FaceNormalOrZero(StoredVector(p + 12), StoredVector(p + 24), StoredVector(p + 36));
      normal = _mm_setr_ps(own.x, own.y, own.z, 0);
    }
    float* const corners = &vertices->x;
    _mm_storeu_ps(corners, reversed ? c : a);
    _mm_storeu_ps(corners + 3, b);
    _mm_storeu_ps(corners + 6, reversed ? a : c);
    float* const cornerNormals = &normals->x;
    _mm_storeu_ps(cornerNormals, normal);
    _mm_storeu_ps(cornerNormals + 3, normal);
    _mm_storeu_ps(cornerNormals + 6, normal);
  }
}

[[noreturn]] void FailSTL(const std::string& message) { throw EReadError("STL: " + message); }

// The first line's beginning, blanks skipped: whether it is "solid" in any letter case.
bool BeginsWithSolid(const uint8_t* data, size_t size) {
  return StartsWithKeyword(TrimBlanks(std::string_view(reinterpret_cast<const char*>(data), size)), "SOLID");
}

// Whether the head is UTF-16 text beginning with "solid", perhaps after a byte-order mark: text of
// the wrong width, which would otherwise be read as a binary file. (A binary header may hold any
// bytes, zero bytes too, so only this beginning tells the text apart.)
bool BeginsWithWideSolid(const uint8_t* head, size_t headSize) {
  for (size_t start : {0, 2})
    for (size_t zero : {0, 1}) {
      if (headSize < start + 10) continue;
      bool wide = true;
      for (size_t i = 0; i < 5; ++i)
        wide &= std::tolower(head[start + 2 * i + 1 - zero]) == "solid"[i] && head[start + 2 * i + zero] == 0;
      if (wide) return true;
    }
  return false;
}

// The form of the file from its first bytes (`head`, the 84 of the binary header or all there are)
// and its size. The header decides as a rule: text has line breaks in its first 80 bytes. A text
// file with a longer first line, or a binary one whose header holds control characters, is told
// apart by whether it begins with "solid" and whether its size holds the facets it counts.
bool IsBinary(const uint8_t* head, size_t headSize, uint64_t size) {
  const bool solid = BeginsWithSolid(head, headSize);
  if (headSize < size_t(kSTLHeaderSize)) return !solid;
  bool controls = false;
  for (size_t i = 0; i < 80; ++i) controls |= head[i] != 0 && head[i] < 32;
  uint32_t count;
  std::memcpy(&count, head + 80, 4);
  const bool fits = uint64_t(count) * kSTLFacetSize <= size - uint64_t(kSTLHeaderSize);
  return !(solid && (controls || !fits));
}

// The binary form, read a block of facets at a time: the facets go straight from a small buffer
// into the mesh object's lists, with no copy of the whole file on the way.
void ReadBinary(TStream& stream, uint64_t size, TMeshObject& object) {
  if (size < uint64_t(kSTLHeaderSize))
    FailSTL(Format("the file has %llu bytes, fewer than the 84 of a binary header, and no text beginning with \"solid\"",
                   (unsigned long long)size));
  uint8_t header[kSTLHeaderSize];
  stream.ReadBuffer(header, kSTLHeaderSize);
  uint32_t count;
  std::memcpy(&count, header + 80, 4);
  const uint64_t left = size - uint64_t(kSTLHeaderSize);
  if (uint64_t(count) * kSTLFacetSize > left)
    FailSTL(Format("%u facets need %llu bytes after the header, the file has %llu", count,
                   (unsigned long long)(uint64_t(count) * kSTLFacetSize), (unsigned long long)left));
  if (uint64_t(count) * 3 > uint64_t(INT_MAX)) FailSTL(Format("%u facets are more than a mesh object holds", count));
  // Every item is written below: the lists are not cleared first.
  TAffineVector3f* vertices = AppendForFilling(object.Vertices(), int(count) * 3);
  TAffineVector3f* normals = AppendForFilling(object.Normals(), int(count) * 3);
  constexpr uint32_t kBlockFacets = 4096;
  // Padded for AppendFacets' reading past a full block's last facet.
  const auto block = std::make_unique_for_overwrite<uint8_t[]>(kBlockFacets * kSTLFacetSize + 16);
  std::memset(block.get() + kBlockFacets * kSTLFacetSize, 0, 16);
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(kBlockFacets, count - done);
    stream.ReadBuffer(block.get(), int64_t(n) * kSTLFacetSize);
    done += n;
    const uint32_t whole = done == count ? n - 1 : n;  // the file's last facet one by one
    AppendFacets(block.get(), whole, vertices, normals);
    vertices += 3 * whole, normals += 3 * whole;
    if (whole < n) {
      const uint8_t* p = block.get() + size_t(whole) * kSTLFacetSize;
      AppendFacet(StoredVector(p), StoredVector(p + 12), StoredVector(p + 24), StoredVector(p + 36), vertices, normals);
    }
  }
}

// The text form, line by line. Keywords compare trimmed in any letter case; fields split as comma
// text. A file may hold several solids one after another; all their facets go into the mesh object.
class TSTLTextReader {
public:
  TSTLTextReader(std::string_view text, TMeshObject& object) : text_(text), lines_(text), object_(object) {}

  void Read() {
    if (!NextLine() || !StartsWithKeyword(line_, "SOLID")) FailSTL("the text does not begin with \"solid\"");
    for (;;) {
      if (!NextLine()) Fail("the file ends before \"endsolid\"");
      if (StartsWithKeyword(line_, "ENDSOLID")) {
        if (!NextLine() || !StartsWithKeyword(line_, "SOLID")) break;  // what follows the last solid is not read
        continue;
      }
      ReadFacet();
    }
    for (TAffineVectorList* list : {&object_.Vertices(), &object_.Normals()}) list->SetCapacity(list->Count());
  }

private:
  [[noreturn]] void Fail(const std::string& message) const {
    FailSTL(Format("line %d: %s", lines_.Number(), message.c_str()));
  }

  // The next line that is not blank, trimmed; false at the end of the text.
  bool NextLine() {
    std::string_view line;
    while (lines_.Next(line)) {
      line_ = TrimBlanks(line);
      if (!line_.empty()) return true;
    }
    return false;
  }

  void Expect(const char* keyword, const char* message) {
    if (!NextLine() || !StartsWithKeyword(line_, keyword)) Fail(message);
  }

  // The three numbers from field `first` of the line, which must have exactly `count` fields.
  TAffineVector3f ReadVector(size_t first, size_t count, const char* message) {
    fields_.Split(line_);
    if (fields_.size() != count) Fail(message);
    return {FieldFloat(fields_[first]), FieldFloat(fields_[first + 1]), FieldFloat(fields_[first + 2])};
  }

  // The usual line read in place: the three numbers after the line's first `skip` bytes (its
  // keywords), when blanks or tabs follow those and the numbers are short plain decimals that end
  // the line, read as the split and conversion read them. False for any other line, and for the
  // lines too near either end of the text for the padded reads.
  bool ReadShortRow(size_t skip, TAffineVector3f& v) const {
    const char* p = line_.data() + skip;
    const char* const lineEnd = line_.data() + line_.size();
    if (p >= lineEnd || (*p != ' ' && *p != '\t')) return false;
    // The numbers must end at the line's break, so that the row's scan of blanks between them stops
    // inside the text whatever follows it.
    if (lineEnd == text_.data() + text_.size() || (*lineEnd != '\r' && *lineEnd != '\n')) return false;
    while (p < lineEnd && (*p == ' ' || *p == '\t')) ++p;
    const size_t at = size_t(p - text_.data());
    if (at < obj_text::kPaddingBefore || at + obj_text::kPaddingAfter > text_.size()) return false;
    float values[3];
    int count = 0;
    if (obj_text::ReadShortDecimalRow(p, values, count) != lineEnd || count != 3) return false;
    v = {values[0], values[1], values[2]};
    return true;
  }

  TAffineVector3f ReadVertex() {
    if (!NextLine()) Fail("Invalid Vertex");
    constexpr std::string_view kVertex = "VERTEX";
    if (StartsWithKeyword(line_, kVertex))
      if (TAffineVector3f v; ReadShortRow(kVertex.size(), v)) return v;
    const TAffineVector3f vertex = ReadVector(1, 4, "Invalid Vertex");
    if (!SameText(fields_[0], "VERTEX")) Fail("Invalid Vertex");
    return vertex;
  }

  void ReadFacet() {
    constexpr std::string_view kFacetNormal = "FACET NORMAL ";
    if (!StartsWithKeyword(line_, kFacetNormal)) Fail("\"facet normal\" or \"endsolid\" expected");
    TAffineVector3f stored;
    // From the keywords' closing blank, which ReadShortRow looks for.
    if (!ReadShortRow(kFacetNormal.size() - 1, stored)) stored = ReadVector(2, 5, "Invalid Normal");
    Expect("OUTER LOOP", "\"outer loop\" expected");
    const TAffineVector3f a = ReadVertex(), b = ReadVertex(), c = ReadVertex();
    Expect("ENDLOOP", "End of Loop Not Found");
    Expect("ENDFACET", "End of Facet Not found");
    TAffineVector3f vertices[3], normals[3];
    AppendFacet(stored, a, b, c, vertices, normals);
    for (int k = 0; k < 3; ++k) {
      model_text::ReserveForOneMore(object_.Vertices());
      object_.Vertices().AppendVector(vertices[k]);
      model_text::ReserveForOneMore(object_.Normals());
      object_.Normals().AppendVector(normals[k]);
    }
  }

  std::string_view text_;
  model_text::TTextLines lines_;
  std::string_view line_;
  TCommaFields fields_;  // of the line, kept for its room
  TMeshObject& object_;
};

// The stream's size: a file opened for the load was sized then, and is not asked again.
int64_t StreamSize(TStream& stream) {
  if (stream.Is<TFileStream>())
    if (const int64_t opened = static_cast<TFileStream&>(stream).SizeWhenOpened(); opened >= 0) return opened;
  return stream.Size();
}

}  // namespace

void TGLSTLVectorFile::LoadDataFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  const uint64_t size = uint64_t(std::max<int64_t>(StreamSize(stream) - start, 0));
  uint8_t head[kSTLHeaderSize];
  const size_t headSize = size_t(std::max<int64_t>(stream.Read(head, kSTLHeaderSize), 0));
  stream.SetPosition(start);
  if (BeginsWithWideSolid(head, headSize)) model_text::RefuseUtf16Text(std::string_view(reinterpret_cast<const char*>(head), headSize));
  auto* object = new TMeshObject(&Owner()->MeshObjects());
  object->SetMode(moTriangles);
  if (IsBinary(head, headSize, size)) {
    ReadBinary(stream, size, *object);
    return;
  }
  TStreamBytes bytes(stream);
  TSTLTextReader(std::string_view(reinterpret_cast<const char*>(bytes.Data()), bytes.Size()), *object).Read();
  bytes.Finish(bytes.Size());
}

void TGLSTLVectorFile::SaveDataToStream(TStream& stream) {
  const std::unique_ptr<TAffineVectorList> triangles = Owner()->MeshObjects().CollectTriangles();
  const uint32_t count = uint32_t(triangles->Count() / 3);
  std::string out(size_t(kSTLHeaderSize) + size_t(count) * kSTLFacetSize, '\0');
  const char kHeader[] = "SceneGraph STL export";
  std::memcpy(out.data(), kHeader, sizeof kHeader - 1);
  std::memcpy(out.data() + 80, &count, 4);
  char* p = out.data() + kSTLHeaderSize;
  const TAffineVector3f* v = triangles->List();
  for (uint32_t i = 0; i < count; ++i, p += kSTLFacetSize, v += 3) {
    const TAffineVector3f normal = FaceNormalOrZero(v[0], v[1], v[2]);
    std::memcpy(p, &normal, 12);
    std::memcpy(p + 12, v, 36);  // the attribute field stays 0
  }
  stream.WriteBuffer(out.data(), int64_t(out.size()));
}

}  // namespace kv

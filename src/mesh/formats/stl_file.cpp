// STL files: choosing the form, the binary and text readers, and the binary writer.
#include "mesh/formats/stl_file.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "core/persist/byte_reader.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/face_normal.h"
#include "mesh/formats/model_text.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TGLSTLVectorFile, TVectorFile)

namespace {

using model_text::FieldToFloat;
using model_text::SplitCommaText;
using model_text::StartsWithKeyword;
using model_text::TrimBlanks;

// One facet as it is stored: the normal, then the corners in file order.
struct TSTLFacet {
  TAffineVector3f normal, a, b, c;
};

// The facet's corners as the mesh takes them, with the normal each corner gets. The winding is
// turned only when the stored normal points against it: a zero normal (which many writers store)
// or a facet without area keeps the file's order. A zero normal is replaced by the corners' own.
void AppendFacet(const TSTLFacet& f, TAffineVector3f* vertices, TAffineVector3f* normals) {
  const TAffineVector3f cross = VectorCrossProductAffine(VectorSubtractAffine(f.b, f.a), VectorSubtractAffine(f.c, f.a));
  const bool reversed = VectorDotProductAffine(cross, f.normal) < 0;
  vertices[0] = reversed ? f.c : f.a;
  vertices[1] = f.b;
  vertices[2] = reversed ? f.a : f.c;
  const bool zero = f.normal.x == 0 && f.normal.y == 0 && f.normal.z == 0;
  normals[0] = normals[1] = normals[2] = zero ? FaceNormalOrZero(f.a, f.b, f.c) : f.normal;
}

[[noreturn]] void FailSTL(const std::string& message) { throw EReadError("STL: " + message); }

// The first line's beginning, blanks skipped: whether it is "solid" in any letter case.
bool BeginsWithSolid(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  return StartsWithKeyword(TrimBlanks(text.substr(0, std::min<size_t>(size, 256))), "SOLID");
}

// The form of the file. The header decides as a rule: text has line breaks in its first 80 bytes.
// A text file with a longer first line, or a binary one whose header holds control characters, is
// told apart by whether it begins with "solid" and whether its size holds the facets it counts.
bool IsBinary(const uint8_t* data, size_t size) {
  const bool solid = BeginsWithSolid(data, size);
  if (size < size_t(kSTLHeaderSize)) return !solid;
  bool controls = false;
  for (size_t i = 0; i < 80; ++i) controls |= data[i] != 0 && data[i] < 32;
  uint32_t count;
  std::memcpy(&count, data + 80, 4);
  const bool fits = uint64_t(count) * kSTLFacetSize <= size - size_t(kSTLHeaderSize);
  return !(solid && (controls || !fits));
}

static_assert(sizeof(TAffineVector3f) == 12, "facets are copied as three packed floats");

float F32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

void ReadBinary(const uint8_t* data, size_t size, TMeshObject& object) {
  if (size < size_t(kSTLHeaderSize))
    FailSTL(Format("the file has %zu bytes, fewer than the 84 of a binary header, and no text beginning with \"solid\"",
                   size));
  TByteReader r(data, size, FailSTL);
  r.Skip(80);
  const uint32_t count = r.U32();
  if (uint64_t(count) * kSTLFacetSize > r.Left())
    FailSTL(Format("%u facets need %llu bytes after the header, the file has %llu", count,
                   (unsigned long long)(uint64_t(count) * kSTLFacetSize), (unsigned long long)r.Left()));
  if (uint64_t(count) * 3 > uint64_t(INT_MAX)) FailSTL(Format("%u facets are more than a mesh object holds", count));
  const int corners = int(count) * 3;
  for (TAffineVectorList* list : {&object.Vertices(), &object.Normals()}) {
    list->SetZeroNewItems(false);  // every item is written below
    list->SetCount(corners);
  }
  TAffineVector3f* vertices = object.Vertices().List();
  TAffineVector3f* normals = object.Normals().List();
  const uint8_t* p = r.Take(size_t(count) * kSTLFacetSize);
  for (uint32_t i = 0; i < count; ++i, p += kSTLFacetSize) {
    TSTLFacet f;
    TAffineVector3f* parts[4] = {&f.normal, &f.a, &f.b, &f.c};
    for (int k = 0; k < 4; ++k) *parts[k] = {F32(p + 12 * k), F32(p + 12 * k + 4), F32(p + 12 * k + 8)};
    AppendFacet(f, vertices + 3 * i, normals + 3 * i);
  }
}

// The text form, line by line. Keywords compare trimmed in any letter case; fields split as comma
// text. A file may hold several solids one after another; all their facets go into the mesh object.
class TSTLTextReader {
public:
  TSTLTextReader(std::string_view text, TMeshObject& object) : lines_(text), object_(object) {}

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

  // Fields 2 to 4 of the line, which must have exactly `fields` fields.
  TAffineVector3f ReadVector(int first, int fields, const char* message) {
    std::string_view parts[5];
    if (SplitCommaText(line_, parts, 5) != fields) Fail(message);
    return {FieldToFloat(parts[first]), FieldToFloat(parts[first + 1]), FieldToFloat(parts[first + 2])};
  }

  TAffineVector3f ReadVertex() {
    std::string_view parts[5];
    if (!NextLine() || SplitCommaText(line_, parts, 5) != 4 || !SameText(parts[0], "VERTEX")) Fail("Invalid Vertex");
    return {FieldToFloat(parts[1]), FieldToFloat(parts[2]), FieldToFloat(parts[3])};
  }

  void ReadFacet() {
    if (!StartsWithKeyword(line_, "FACET NORMAL ")) Fail("\"facet normal\" or \"endsolid\" expected");
    TSTLFacet f;
    f.normal = ReadVector(2, 5, "Invalid Normal");
    Expect("OUTER LOOP", "\"outer loop\" expected");
    f.a = ReadVertex();
    f.b = ReadVertex();
    f.c = ReadVertex();
    Expect("ENDLOOP", "End of Loop Not Found");
    Expect("ENDFACET", "End of Facet Not found");
    TAffineVector3f vertices[3], normals[3];
    AppendFacet(f, vertices, normals);
    for (int k = 0; k < 3; ++k) {
      model_text::ReserveForOneMore(object_.Vertices());
      object_.Vertices().AppendVector(vertices[k]);
      model_text::ReserveForOneMore(object_.Normals());
      object_.Normals().AppendVector(normals[k]);
    }
  }

  model_text::TTextLines lines_;
  std::string_view line_;
  TMeshObject& object_;
};

}  // namespace

void TGLSTLVectorFile::LoadDataFromStream(TStream& stream) {
  TStreamBytes bytes(stream);
  auto* object = new TMeshObject(&Owner()->MeshObjects());
  object->SetMode(moTriangles);
  if (IsBinary(bytes.Data(), bytes.Size())) {
    ReadBinary(bytes.Data(), bytes.Size(), *object);
  } else {
    TSTLTextReader(std::string_view(reinterpret_cast<const char*>(bytes.Data()), bytes.Size()), *object).Read();
  }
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

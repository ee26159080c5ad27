// The OBJ reader: common lines read in place, the rest word by word; corners gathered per face
// group and handed over in one go; materials made from the MTL file the model names.
#include "mesh/formats/obj_reader.h"

#include <emmintrin.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "core/persist/application_file_io.h"
#include "core/persist/utilities.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/model_text.h"
#include "mesh/formats/mtl_file.h"
#include "mesh/formats/obj_file.h"
#include "mesh/formats/obj_text.h"
#include "platform/content_path.h"
#include "platform/streams.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

using obj_text::CutPlainCorner;
using obj_text::CutPlainDecimal;
using obj_text::CutToken;
using obj_text::CutWord;
using obj_text::FindLineEnd;
using obj_text::IsDigit;
using obj_text::IsSeparator;
using obj_text::kPaddingAfter;
using obj_text::kPaddingBefore;
using obj_text::ReadPaddedCornerLanes;
using obj_text::ReadPaddedDecimal;
using obj_text::ReadShortDecimalRow;
using obj_text::TextToIntDefault;

// Lists grow by a fixed step of items; a model's lists double instead, or a long model would be
// copied over and over while it loads. The reader gives back the spare room when it is done.
[[gnu::noinline]] void GrowGeometrically(TBaseList& list) { list.EnsureCapacity(std::max(16, list.Count() * 2)); }

void AppendGrowing(TAffineVectorList& list, const TAffineVector3f& v) {
  if (list.Count() == list.Capacity()) [[unlikely]] GrowGeometrically(list);
  list.AppendVector(v);
}

// addressing: a model makes a group per material change, and a node per group would cost more than
// the group's own lists. The names are the groups' own, which outlive the reader.
class TGroupsByName {
public:
  TOBJFGVertexNormalTexIndexList* Find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    return slots_[SlotOf(name, FoldedHash(name))].group;
  }
  // Enters `group` under its name, in place of the group entered under it before.
  void Set(TOBJFGVertexNormalTexIndexList* group) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    const size_t hash = FoldedHash(group->Name());
    TSlot& slot = slots_[SlotOf(group->Name(), hash)];
    used_ += slot.group == nullptr;
    slot = {hash, group};
  }

private:
  struct TSlot {
    size_t hash = 0;
    TOBJFGVertexNormalTexIndexList* group = nullptr;  // nullptr: free
  };
  static size_t FoldedHash(std::string_view name) {
    size_t hash = 14695981039346656037ull;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(LowCase(c))) * 1099511628211ull;
    return hash;
  }
  // The slot holding `name`, else the free slot where it would go.
  size_t SlotOf(std::string_view name, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].group && !(slots_[i].hash == hash && Names(slots_[i].group->Name(), name))) i = (i + 1) & mask;
    return i;
  }
  // Names are mostly written the same way each time: the bytes are compared before the letters.
  static bool Names(std::string_view groupName, std::string_view name) {
    return groupName == name || SameText(groupName, name);
  }
  void Grow() {
    std::vector<TSlot> old(std::max<size_t>(16, 2 * slots_.size()));
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const TSlot& slot : old) {
      if (!slot.group) continue;
      size_t i = slot.hash & mask;
      while (slots_[i].group) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<TSlot> slots_;  // a power of two, at most half of them used
  size_t used_ = 0;
};

// The corners read for a face group and not yet handed over, one column per index kind, so that
// each column goes to its list in one copy. Capacity doubles; Truncate only shortens.
class TCornerColumns {
public:
  explicit TCornerColumns(size_t capacity) { Reallocate(capacity); }
  void Add(int32_t vertexIndex, int32_t normalIndex, int32_t texCoordIndex) {
    if (count_ == capacity_) Reallocate(2 * capacity_);
    vertices_[count_] = vertexIndex;
    normals_[count_] = normalIndex;
    texCoords_[count_] = texCoordIndex;
    ++count_;
  }
  size_t Count() const { return count_; }
  void Truncate(size_t count) { count_ = std::min(count, count_); }
  // A corner of 1-based references in lanes 0 to 2 (vertex, texture coordinate, normal; 0 for
  // none), stored as indices (-1 for none).
  void AddReferences(__m128i references) {
    if (count_ == capacity_) Reallocate(2 * capacity_);
    const __m128i indices = _mm_sub_epi32(references, _mm_set1_epi32(1));
    vertices_[count_] = _mm_cvtsi128_si32(indices);
    texCoords_[count_] = _mm_cvtsi128_si32(_mm_shuffle_epi32(indices, 1));
    normals_[count_] = _mm_cvtsi128_si32(_mm_shuffle_epi32(indices, 2));
    ++count_;
  }
  std::span<const int32_t> Vertices() const { return {vertices_, count_}; }
  std::span<const int32_t> Normals() const { return {normals_, count_}; }
  std::span<const int32_t> TexCoords() const { return {texCoords_, count_}; }

private:
  // One block of three columns of `capacity` items, the corners held copied over.
  void Reallocate(size_t capacity) {
    auto block = std::make_unique_for_overwrite<int32_t[]>(3 * capacity);
    int32_t* const columns[3] = {block.get(), block.get() + capacity, block.get() + 2 * capacity};
    if (count_) {
      std::memcpy(columns[0], vertices_, count_ * sizeof(int32_t));
      std::memcpy(columns[1], normals_, count_ * sizeof(int32_t));
      std::memcpy(columns[2], texCoords_, count_ * sizeof(int32_t));
    }
    block_ = std::move(block);
    vertices_ = columns[0];
    normals_ = columns[1];
    texCoords_ = columns[2];
    capacity_ = capacity;
  }

  std::unique_ptr<int32_t[]> block_;
  int32_t *vertices_ = nullptr, *normals_ = nullptr, *texCoords_ = nullptr;
  size_t count_ = 0, capacity_ = 0;
};

// Whether any of `indices` is negative, in one pass without a branch per item.
bool AnyNegative(std::span<const int32_t> indices) {
  uint32_t signs = 0;
  for (int32_t index : indices) signs |= uint32_t(index);
  return signs >> 31;
}

class TOBJReader {
public:
  TOBJReader(TGLOBJVectorFile& file, TGLBaseMesh& mesh) : file_(file), mesh_(mesh) {}

  void Read(TStream& stream) {
    // Every byte is read over, so the block is not cleared first.
    std::unique_ptr<uint8_t[]> bytes;
    const size_t size = stream.ReadRest(bytes);
    const std::string_view text(reinterpret_cast<const char*>(bytes.get()), size);
    model_text::RefuseUtf16Text(text);
    text_ = text;
    object_ = new TMeshObject(&mesh_.MeshObjects());
    object_->SetMode(moFaceGroups);
    // Room for the faces of a small model's group, so that the buffer does not double up from one
    // item (the corners' buffer starts with room for a small group too); larger ones grow from there.
    polygons_.reserve(32);
    try {
      ReadLines(text);
    } catch (...) {
      FlushCorners();  // the groups keep what was read, as they would have without the buffer
      throw;
    }
    FlushCorners();
    object_->FaceGroups().SortByMaterial();
    if (cornerWithoutNormal_) FillMissingNormals();
    TrimLists();
  }

private:
  // Apart from Read: inlined there, the line loop comes out slower.
  [[gnu::noinline]] void ReadLines(std::string_view text) {
    // Lines of the common forms are read in place wherever the padded reads stay within the text.
    const size_t paddedEnd = text.size() > kPaddingAfter ? text.size() - kPaddingAfter : 0;
    paddedLimit_ = text.data() + paddedEnd;
    for (size_t at = 0; at < text.size() || lineNumber_ == 0;) {
      if (at >= kPaddingBefore && at < paddedEnd)
        if (const char* next = ReadCommonLine(text.data() + at)) {
          at = size_t(next - text.data());
          ++lineNumber_;
          continue;
        }
      const std::string_view line = NextLine(text, at);
      ++lineNumber_;
      // A line of blanks only counts as empty (a line that starts with blanks before a command does not).
      const bool blank = std::all_of(line.begin(), line.end(), IsSeparator);
      if (!blank && line[0] != '#' && line[0] != '$') ReadLine(line);
      if (at >= text.size()) break;
    }
  }

  [[noreturn]] void Fail(const std::string& message) const { throw EGLOBJFileError(message, lineNumber_); }

  // The line from `at`, moving `at` past its end: CR, LF, CR LF and LF CR each end one line (two
  // equal ones end two, so line numbers count blank lines).
  static std::string_view NextLine(std::string_view text, size_t& at) {
    const size_t end = FindLineEnd(text, at);
    const std::string_view line = text.substr(at, end - at);
    at = end;
    if (at < text.size()) {
      const char c = text[at++];
      if (at < text.size() && (text[at] == '\r' || text[at] == '\n') && text[at] != c) ++at;
    }
    return line;
  }

  static bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
  static const char* SkipBlanks(const char* p) {
    while (IsSeparator(*p)) ++p;
    return p;
  }
  // Past the line break at `p` as NextLine moves past it; nullptr when `p` is at none.
  static const char* PastLineBreak(const char* p) {
    if (!IsLineBreak(*p)) return nullptr;
    return PastKnownLineBreak(p);
  }
  // Past the line break known to be at `p`.
  static const char* PastKnownLineBreak(const char* p) { return p + 1 + (IsLineBreak(p[1]) && p[1] != p[0]); }

  // A line of the forms model files are made of, read in place from its start `p`: "v" and "vn"
  // with three plain decimals, "vt" with two or three, "f" with plain corners. Returns the start of
  // the next line, or nullptr, with nothing read, for a line of any other form: the general path
  // reads those, and reads these as this does. Rows of one kind that follow each other are read in
  // one go (the lines after the first counted here): the start of the line after the last row read.
  const char* ReadCommonLine(const char* p) {
    if (p[0] == 'v') {
      if (p[1] == ' ') return ReadCommonVectors<3>(p, 2, object_->Vertices());
      if (p[1] == 'n' && p[2] == ' ') return ReadCommonVectors<3>(p, 3, object_->Normals());
      if (p[1] == 't' && p[2] == ' ') return ReadCommonVectors<2>(p, 3, object_->TexCoords());
    } else if (p[0] == 'f' && p[1] == ' ') {
      return ReadCommonFaces(p);
    }
    return nullptr;
  }

  // The row of the line at `line`, whose command (with the blank after it) takes `commandLength`
  // bytes, and the rows of the lines after it that start with the same command, up to the first of
  // another form or where the padded reads stop, each keeping `kept` numbers as ReadCommonVector
  // does. Apart from the line loop, the row read inlined in its own loop, one for each count kept.
  template <int kept>
  [[gnu::noinline, gnu::flatten]] const char* ReadCommonVectors(const char* line, size_t commandLength,
                                                                TAffineVectorList& list) {
    const char* next = ReadCommonVector(line + commandLength, list, kept);
    if (!next) return nullptr;
    // The command's bytes compared as one word (a line has at least four readable bytes here).
    const uint32_t commandMask = (uint32_t(1) << (8 * commandLength)) - 1;
    auto firstWord = [](const char* at) {
      uint32_t word;
      std::memcpy(&word, at, sizeof word);
      return word;
    };
    const uint32_t command = firstWord(line) & commandMask;
    while (next < paddedLimit_ && (firstWord(next) & commandMask) == command) {
      const char* const after = ReadCommonVector(next + commandLength, list, kept);
      if (!after) break;
      ++lineNumber_;
      next = after;
    }
    return next;
  }

  // `kept` (2 or 3) numbers, or for two kept ones a third, dropped (a texture coordinate's).
  const char* ReadCommonVector(const char* p, TAffineVectorList& list, int kept) {
    float v[3] = {0, 0, 0};
    int n = 0;
    p = SkipBlanks(p);
    if (p >= paddedLimit_) return nullptr;
    if (const char* const end = ReadShortDecimalRow(p, v, n); end && n >= kept) {
      AppendGrowing(list, {v[0], v[1], kept == 3 ? v[2] : 0});
      return PastKnownLineBreak(end);  // a row ends at one
    }
    for (n = 0, v[2] = 0; n < 3 && p < paddedLimit_ && !IsLineBreak(*p); p = SkipBlanks(p))
      if (!(p = ReadPaddedDecimal(p, v[n++]))) return nullptr;
    const char* const next = n >= kept ? PastLineBreak(p) : nullptr;
    if (next) AppendGrowing(list, {v[0], v[1], kept == 3 ? v[2] : 0});
    return next;
  }

  // The face of the line at `line` and those of the face lines after it, as ReadCommonVectors reads
  // rows (what the face read calls rarely, a group's choice and a line's end by the general path,
  // stays out of line).
  [[gnu::noinline, gnu::flatten]] const char* ReadCommonFaces(const char* line) {
    const char* next = ReadCommonFace(line + 2);
    if (!next) return nullptr;
    while (next < paddedLimit_ && next[0] == 'f' && next[1] == ' ') {
      const char* const after = ReadCommonFace(next + 2);
      if (!after) break;
      ++lineNumber_;
      next = after;
    }
    return next;
  }

  // Corners of positive or empty references only; a face without corners is left to the general path.
  const char* ReadCommonFace(const char* p) {
    p = SkipBlanks(p);
    if (p >= paddedLimit_ || IsLineBreak(*p)) return nullptr;
    if (!current_) SelectFaceGroup("", materialName_);
    const size_t first = corners_.Count();
    auto keep = [&] { openCorners_ += int(corners_.Count() - first); };
    for (__m128i references;;) {
      const char* const end = ReadPaddedCornerLanes(p, references);
      if (!end) break;
      corners_.AddReferences(references);
      // Most corners are followed by one blank and the next corner.
      if (end[0] == ' ' && IsDigit(end[1]) && end + 1 < paddedLimit_) {
        p = end + 1;
        continue;
      }
      p = SkipBlanks(end);
      if (const char* next = PastLineBreak(p)) {
        keep();
        PolygonComplete();
        return next;
      }
      if (p >= paddedLimit_) {
        keep();
        return FinishFace(p);
      }
    }
    // A corner of another form: the general path reads the whole line again.
    corners_.Truncate(first);
    return nullptr;
  }

  // The rest of a face line from `p` on, near the end of the text, by the general path; returns
  // the start of the next line (the end of the text after the last line).
  [[gnu::noinline]] const char* FinishFace(const char* p) {
    const size_t lineEnd = FindLineEnd(text_, size_t(p - text_.data()));
    ReadCorners(text_.substr(size_t(p - text_.data()), lineEnd - size_t(p - text_.data())));
    PolygonComplete();
    const char* const end = text_.data() + lineEnd;
    return lineEnd == text_.size() ? end : PastLineBreak(end);
  }

  // Commands of one or two letters as one key for a switch (0 for longer or empty ones).
  static int ShortCommandKey(std::string_view command) {
    // Only letters a..z matter: every short command is made of them.
    auto up = [](char c) { return int(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)); };
    if (command.size() == 1) return up(command[0]);
    if (command.size() == 2) return 0x10000 | up(command[0]) << 8 | up(command[1]);
    return 0;
  }
  static constexpr int TwoLetters(char a, char b) { return 0x10000 | a << 8 | b; }

  void ReadLine(std::string_view line) {
    const std::string_view command = CutWord(line);
    switch (ShortCommandKey(command)) {
      case 'V': {
        const TVector4f v = ReadNumbers(line, 4);
        AppendGrowing(object_->Vertices(), {v.x, v.y, v.z});
        return;
      }
      case TwoLetters('V', 'T'): {
        const TVector4f v = ReadNumbers(line, 3);
        AppendGrowing(object_->TexCoords(), {v.x, v.y, 0});
        return;
      }
      case TwoLetters('V', 'N'): {
        const TVector4f v = ReadNumbers(line, 3);
        AppendGrowing(object_->Normals(), {v.x, v.y, v.z});
        return;
      }
      case 'F': ReadFace(line); return;
      case 'G':
        groupName_ = CutWord(line);
        SelectFaceGroup(groupName_, materialName_);
        return;
      case 'T':
        groupName_.clear();
        MakeCurrent(new TOBJFGVertexNormalTexIndexList(&object_->FaceGroups()));
        ReadCorners(line);
        return;
      case 'Q':
        if (!current_) Fail("q-line without preceding t-line.");
        ReadCorners(line);
        return;
      case TwoLetters('V', 'P'):
      case 'O':
      case 'S': return;
      case 'L':  // lines and points: a mesh holds faces only
      case 'P': ++mesh_.LoadOmissions().skippedRecords; return;
    }
    if (SameText(command, "MTLLIB")) {
      libraryFileName_ = CutWord(line);
    } else if (SameText(command, "USEMTL")) {
      materialName_.assign(CutWord(line));
      if (!AllocateMaterial(materialName_)) materialName_.clear();
      SelectFaceGroup(groupName_, materialName_);
    } else {
      Fail("Unsupported Command '" + UpperCase(command) + "'");
    }
  }

  // Plain decimals convert directly; any other word (a plus sign, a comma as the point, a value
  // beyond a float's range) through the platform's conversion, which takes them too.
  float CutNumber(std::string_view& line) const {
    float value;
    if (CutPlainDecimal(line, value)) [[likely]] return value;
    return CutOtherNumber(line);
  }

  [[gnu::noinline]] float CutOtherNumber(std::string_view& line) const {
    float value;
    const std::string_view word = CutWord(line);
    const char* end = word.data() + word.size();
    const char first = word.empty() ? 0 : word[word[0] == '-' ? std::min<size_t>(1, word.size() - 1) : 0];
    if (IsDigit(first) || first == '.') {
      const std::from_chars_result exact = std::from_chars(word.data(), end, value);
      if (exact.ptr == end && exact.ec == std::errc() && std::isfinite(value)) return value;
    }
    double wide;
    if (!TryTextToFloat(word, wide)) Fail("'" + std::string(word) + "' is not a valid floating-point constant.");
    return float(wide);
  }

  TVector4f ReadNumbers(std::string_view line, int n) {
    TVector4f values;
    for (int i = 0; i < n && !line.empty(); ++i) values[i] = CutNumber(line);
    return values;
  }

  void ReadFace(std::string_view line) {
    if (line.empty()) return;
    if (!current_) SelectFaceGroup("", materialName_);
    try {
      ReadCorners(line);
    } catch (...) {
      PolygonComplete();
      throw;
    }
    PolygonComplete();
  }

  // Corners v, v/t, v/t/n or v//n: 0 is none, negative counts back from the last element read.
  void ReadCorners(std::string_view line) {
    const int counts[3] = {object_->Vertices().Count(), object_->TexCoords().Count(), object_->Normals().Count()};
    auto index = [&](int reference, int list) {
      return reference == 0 ? -1 : reference < 0 ? counts[list] + reference : reference - 1;
    };
    int parts[3];
    while (!line.empty()) {
      if (!CutPlainCorner(line, parts)) {
        std::string_view corner = CutWord(line);
        for (int& part : parts) part = TextToIntDefault(CutToken(corner, '/'), 0);
      }
      AddCorner(index(parts[0], 0), index(parts[2], 2), index(parts[1], 1));
    }
  }

  // The corners read go to the current group; they are kept here and handed over in one go when the
  // group changes or the reading ends (a group's corners are read in one run, as a group that has
  // faces is never taken up again): appended one by one to the group's three lists, each would
  // check and grow each list.
  void AddCorner(int vertexIndex, int normalIndex, int texCoordIndex) {
    corners_.Add(vertexIndex, normalIndex, texCoordIndex);
    ++openCorners_;
  }
  void PolygonComplete() {
    current_->CheckPolygonMode();
    polygons_.push_back(openCorners_);
    openCorners_ = 0;
  }
  void FlushCorners() {
    if (!current_ || (corners_.Count() == 0 && polygons_.empty())) return;
    cornerWithoutNormal_ |= AnyNegative(corners_.Normals());
    current_->AppendCorners(corners_.Vertices(), corners_.Normals(), corners_.TexCoords(), polygons_, openCorners_);
    corners_.Truncate(0);
    polygons_.clear();
  }
  // Hands the corners read so far to their group, then reads on into `group`.
  void MakeCurrent(TOBJFGVertexNormalTexIndexList* group) {
    FlushCorners();
    current_ = group;
    openCorners_ = group->OpenPolygonVertexCount();
  }

  // The last group made under `name`, without regard to case.
  TOBJFGVertexNormalTexIndexList* FindGroup(std::string_view name) const { return groupsByName_.Find(name); }

  // Faces go on into the group `name` when it has `material`; a group of that name with another
  // material gives way to "<name>-<material>".
  [[gnu::noinline]] void SelectFaceGroup(std::string_view name, std::string_view material) {
    FlushCorners();  // the groups' state decides
    TOBJFGVertexNormalTexIndexList* candidate = FindGroup(name);
    if (candidate && candidate->MaterialName() != material) {
      extendedName_.assign(name).append("-").append(material);
      name = extendedName_;
      if (TOBJFGVertexNormalTexIndexList* extended = FindGroup(name))
        candidate = extended->MaterialName() == material ? extended : nullptr;
    } else if (!candidate) {
      candidate = current_;
    }
    if (candidate && candidate->Name() == name && candidate->GroupMode() == objfgmmPolygons &&
        candidate->PolygonVertexCounts().empty() && candidate->MaterialName() == material) {
      MakeCurrent(candidate);
      return;
    }
    MakeCurrent(new TOBJFGVertexNormalTexIndexList(&object_->FaceGroups()));
    current_->SetName(name);
    current_->SetGroupMode(objfgmmPolygons);
    current_->SetMaterialName(std::string(material));
    groupsByName_.Set(current_);
  }

  // Makes the library material `name` from the MTL file unless the library has it; false when the
  // mesh has no library.
  bool AllocateMaterial(const std::string& name) {
    TGLMaterialLibrary* library = mesh_.MaterialLibrary();
    if (!library) return false;
    // A material named again (models switch back and forth between a few) is in the library
    // already: nothing else adds or removes materials while the file is read.
    if (materialAllocated_ && name == allocatedMaterialName_) return true;
    materialAllocated_ = false;
    allocatedMaterialName_ = name;
    if (library->Materials()->FindByName(name)) {
      materialAllocated_ = true;
      return true;
    }
    // Made under its name at once: a material made under the default name and then renamed would
    // look both names up.
    TGLLibMaterial* material = library->Materials()->NewMaterial(name);
    if (!mtl_) {
      std::string text, path;
      if (!libraryFileName_.empty())
        if (std::optional<std::string> found = file_.ResolveRelatedFile(libraryFileName_, &listings_))
          if (const std::unique_ptr<TFileStream> mtl = TFileStream::OpenRegularFile(*found, fmOpenRead)) {
            text = mtl->ReadAll();
            path = *found;
          }
      try {
        mtl_ = std::make_unique<TGLMTLFile>(std::move(text));
      } catch (...) {
        RethrowNamingFile(path);
      }
    }
    ApplyMaterial(*material, name);
    materialAllocated_ = true;
    return true;
  }

  void ApplyMaterial(TGLLibMaterial& libMaterial, const std::string& name) {
    const std::span<const std::string_view> section = mtl_->Section(name);
    auto text = [&](std::string_view property) { return TGLMTLFile::PropertyText(section, property); };
    auto vector = [&](std::string_view property, const TVector4f& fallback) {
      return TGLMTLFile::PropertyVector(section, property, fallback);
    };
    TGLMaterial& material = *libMaterial.Material();
    TGLFaceProperties& front = *material.FrontProperties();
    front.Ambient()->SetColorVector(vector("Ka", {0.2f, 0.2f, 0.2f, 1}));
    TVector4f diffuse = vector("Kd", {0.8f, 0.8f, 0.8f, 1});
    diffuse.w = TGLMTLFile::Number(text("d"), 1);
    front.Diffuse()->SetColorVector(diffuse);
    if (diffuse.w < 1) material.SetBlendingMode(bmTransparency);
    switch (TextToIntDefault(text("illum"), 1)) {
      case 0: material.SetMaterialOptions(moNoLighting); break;
      case 1: break;
      case 2: front.Specular()->SetColorVector(vector("Ks", {0, 0, 0, 0})); break;
      default:
        material.SetMaterialOptions(moNoLighting);
        front.Diffuse()->SetColorVector({0.8f, 0.8f, 0.8f, 1});
    }
    front.SetShininess(TextToIntDefault(text("Ns"), 1) & 255);
    const std::string texture(text("map_Kd"));
    if (texture.empty()) return;
    std::optional<std::string> path = file_.ResolveRelatedFile(texture, &listings_);
    if (!path) {
      if (mesh_.IgnoreMissingTextures()) return;
      throw ETexture("Could not open file: " + texture);
    }
    try {
      material.Texture()->Image()->LoadFromFile(*path);
      material.Texture()->SetDisabled(false);
      material.Texture()->SetTextureMode(tmModulate);
    } catch (const ETexture&) {
      if (!mesh_.IgnoreMissingTextures()) throw;
    }
  }

  // A corner without normal gets the normal of the plane through it and its polygon neighbours.
  void FillMissingNormals() {
    TAffineVectorList& normals = object_->Normals();
    const TAffineVectorList& vertices = object_->Vertices();
    for (int g = 0; g < object_->FaceGroups().Count(); ++g) {
      auto* group = dynamic_cast<TOBJFGVertexNormalTexIndexList*>(object_->FaceGroups().FaceGroupAt(g));
      if (!group || group->GroupMode() != objfgmmPolygons) continue;
      TIntegerList& normalIndices = group->NormalIndices();
      const TIntegerList& vertexIndices = group->VertexIndices();
      int first = 0;
      for (int n : group->PolygonVertexCounts()) {
        for (int k = 0; k < n; ++k) {
          const int corner = first + k;
          if (normalIndices[corner] >= 0) continue;
          const int previous = vertexIndices[first + (k + n - 1) % n], next = vertexIndices[first + (k + 1) % n];
          const int self = vertexIndices[corner];
          if (std::max({previous, self, next}) >= vertices.Count() || std::min({previous, self, next}) < 0) continue;
          const TAffineVector3f cross = VectorCrossProductAffine(VectorSubtractAffine(vertices[self], vertices[previous]),
                                                                VectorSubtractAffine(vertices[next], vertices[previous]));
          // Three points on a line have no plane: a zero normal rather than a NaN one.
          normalIndices[corner] =
              normals.AppendVector(VectorIsZeroAffine(cross) ? TAffineVector3f{} : VectorNormalizeAffine(cross));
        }
        first += n;
      }
    }
  }

  // Gives back the room the lists grew into beyond what they hold, where it is worth a copy: a few
  // hundred bytes spare (a face's reserve in a small group) stay.
  static void Trim(TBaseList& list) {
    constexpr int kKeptSpareBytes = 1024;
    if ((list.Capacity() - list.Count()) * list.ItemSize() >= kKeptSpareBytes) list.SetCapacity(list.Count());
  }
  // The mesh object's lists (the groups' are made to size when their corners are handed over).
  void TrimLists() {
    for (TBaseList* list : {static_cast<TBaseList*>(&object_->Vertices()), static_cast<TBaseList*>(&object_->Normals()),
                            static_cast<TBaseList*>(&object_->TexCoords())})
      Trim(*list);
  }

  TGLOBJVectorFile& file_;
  TGLBaseMesh& mesh_;
  TMeshObject* object_ = nullptr;
  TOBJFGVertexNormalTexIndexList* current_ = nullptr;
  TCornerColumns corners_{64};  // read for current_ and not yet handed over
  std::vector<int> polygons_;                    // the sizes of the polygons they close
  int openCorners_ = 0;                          // corners of current_'s open polygon, handed over or not
  TGroupsByName groupsByName_;
  std::string groupName_;  // of the last g-line: a material change names its group after it
  std::string materialName_, libraryFileName_;
  std::string extendedName_;  // "<group>-<material>", built in place
  std::string allocatedMaterialName_;  // the material the last usemtl line found or made
  bool materialAllocated_ = false;     // whether it is in the library
  std::unique_ptr<TGLMTLFile> mtl_;
  TContentFolderListings listings_;  // for the material file and its textures, which share folders
  std::string_view text_;              // the file's text, while it is read
  const char* paddedLimit_ = nullptr;  // where the padded reads of common lines stop
  int lineNumber_ = 0;
  bool cornerWithoutNormal_ = false;  // whether any corner handed over lacks a normal index
};

}  // namespace

void ReadOBJ(TGLOBJVectorFile& file, TGLBaseMesh& mesh, TStream& stream) { TOBJReader(file, mesh).Read(stream); }

}  // namespace kv

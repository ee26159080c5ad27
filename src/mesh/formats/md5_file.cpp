// Reading MD5 mesh and animation files.
#include "mesh/formats/md5_file.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/math/quaternion.h"
#include "mesh/actor.h"
#include "mesh/face_group.h"
#include "mesh/formats/model_text.h"
#include "mesh/formats/obj_text.h"
#include "mesh/formats/skeleton_building.h"
#include "mesh/skeleton_mesh_object.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TGLMD5VectorFile, TVectorFile)

namespace {

// The file's (x, y, z) as stored: (x, z, y).
TAffineVector3f Exchanged(float x, float y, float z) { return {x, z, y}; }

// The unit quaternion of the imaginary part (x, y, z): w = sqrt(1 - x² - y² - z²), 0 when negative.
TQuaternion4f UnitQuaternion(const TAffineVector3f& v) {
  const float radicand = 1 - v.x * v.x - v.y * v.y - v.z * v.z;
  return {v.x, v.y, v.z, radicand < 0 ? 0 : std::sqrt(radicand)};
}

TMatrix PoseMatrix(const TQuaternion4f& q, const TAffineVector3f& p) {
  TMatrix m = QuaternionToRotationMatrix(q);
  m[3] = {p.x, p.y, p.z, 1};
  return m;
}

// The inverse of PoseMatrix(q, p) for a unit quaternion: the rotation's inverse is its transpose,
// and the position is turned back by it and negated (a general inversion costs ten times as much).
TMatrix InversePose(const TQuaternion4f& q, const TAffineVector3f& p) {
  const TMatrix m = QuaternionToRotationMatrix(q);
  TMatrix inverse;
  for (int i = 0; i < 3; ++i) inverse[i] = {m[0][i], m[1][i], m[2][i], 0};
  for (int j = 0; j < 3; ++j) inverse[3][j] = -(p.x * m[j][0] + p.y * m[j][1] + p.z * m[j][2]);
  inverse[3][3] = 1;
  return inverse;
}

// The file name without folder (either separator) and extension.
std::string BaseName(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

// Joint entries the frames of any animation may have, beyond a quarter of its bytes.
constexpr uint64_t kFreeFrameEntries = uint64_t(1) << 20;

// Bytes readable before a file's text: a decimal is read from the sixteen bytes that end with it.
constexpr size_t kFrontPadding = 16;

// The decimal of `whole` digits (1 to 8), a point and `fraction` digits (at least one; sixteen
// digits at most in all) that ends at `end`, read from the seventeen bytes before `end` whatever
// they hold. The digits before the point are taken one byte later, so that all of them stand in
// one run at the end of sixteen bytes; the run is checked and converted in pairs, fours and eights
// side by side, with no step that hangs on the count. The integer of the digits is divided by the
// power of ten once and the double rounded to the float, as obj_text::ReadLongDecimalAroundPoint
// converts; false, with `value` untouched, when a byte is no digit, the integer exceeds 2^53, or
// (beyond eight digits) the double lies exactly halfway between two floats (the general
// conversion settles those).
[[gnu::always_inline]] inline bool ReadDecimalEndingAt(const char* end, int whole, int fraction, bool negative, float& value) {
  // Sixteen clear bytes, then sixteen set: loaded from byte k on, byte i is set for i >= 16 - k.
  alignas(16) static constexpr uint8_t kSetFrom[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                                       0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static constexpr double kPowersOfTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
  const int digits = whole + fraction;
  const __m128i afterPoint = load(kSetFrom + fraction), within = load(kSetFrom + digits);
  const __m128i run = _mm_or_si128(_mm_and_si128(afterPoint, load(end - 16)), _mm_andnot_si128(afterPoint, load(end - 17)));
  // Digits are the only bytes below -118 once moved down by '0' + 128.
  const __m128i isDigit = _mm_cmplt_epi8(_mm_sub_epi8(run, _mm_set1_epi8(char('0' + 128))), _mm_set1_epi8(-118));
  if (_mm_movemask_epi8(_mm_andnot_si128(isDigit, within)) != 0) return false;
  const __m128i d = _mm_and_si128(_mm_sub_epi8(run, _mm_set1_epi8('0')), within);
  // Byte 2k is the higher digit of pair k, 16-bit lane 2j the higher pair of four j, and so on.
  const __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)), _mm_srli_epi16(d, 8));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010000 | 100));
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00010000 | 10000));
  const uint64_t mantissa = uint64_t(uint32_t(_mm_cvtsi128_si32(eights))) * 100000000 +
                            uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
  if (mantissa > (uint64_t(1) << 53)) return false;
  const double nearest = double(int64_t(mantissa)) / kPowersOfTen[fraction];
  // Exactly halfway between two floats: the 29 bits below a float's mantissa are 1 then zeros. Of
  // eight digits or fewer, such a double is the exact value, which rounds to even as it should.
  uint64_t bits;
  std::memcpy(&bits, &nearest, sizeof bits);
  if (digits > 8 && (bits & ((uint64_t(1) << 29) - 1)) == uint64_t(1) << 28) return false;
  obj_text::SetFloatSign(float(nearest), negative, value);
  return true;
}

// What a character is to a plain line's split: part of a word, a blank (or control character), a
// parenthesis, a quote, or one that only the general split handles (comma, zero byte).
enum TCharacterKind : uint8_t { ckWord, ckBlank, ckParenthesis, ckQuote, ckLineEnd, ckOther };
constexpr std::array<uint8_t, 256> kCharacterKinds = [] {
  std::array<uint8_t, 256> kinds{};
  for (int c = 1; c <= ' '; ++c) kinds[size_t(c)] = ckBlank;
  kinds['\r'] = kinds['\n'] = ckLineEnd;
  kinds['"'] = ckQuote;
  kinds[0] = kinds[','] = ckOther;
  kinds['('] = kinds[')'] = ckParenthesis;
  return kinds;
}();

// Whether the field is the keyword (lower case) in any letter case, compared in place.
bool IsKeyword(std::string_view field, std::string_view keyword) {
  if (field.size() != keyword.size()) return false;
  for (size_t i = 0; i < field.size(); ++i)
    if ((field[i] >= 'A' && field[i] <= 'Z' ? char(field[i] + 32) : field[i]) != keyword[i]) return false;
  return true;
}

struct TMD5Weight {
  int Joint = 0;
  float Bias = 0;
  TAffineVector3f Position;
};

// One read of a mesh or animation file into the owner.
class TMD5Reader {
public:
  // `readable` bytes from the text's start may be read: the text, then line breaks (the line
  // split stops at the first); kFrontPadding bytes before it may be read too.
  TMD5Reader(TGLMD5VectorFile& file, std::string_view text, size_t readable)
      : file_(file), mesh_(*file.Owner()), skeleton_(mesh_.Skeleton()), bones_(skeleton_), text_(text), readable_(readable) {
    fields_.reserve(16);  // the fields of most lines, so that the list is not grown line by line
  }

  void Read() {
    NextLine();
    KV_ASSERT_MSG(fields_.size() >= 2 && IsKeyword(fields_[0], "md5version") && fields_[1] == "10",
                  "Invalid or missing md5Version number.");
    while (NextLine()) {
      if (fields_.size() < 2) continue;
      const std::string_view keyword = fields_[0];
      if (IsKeyword(keyword, "numjoints")) StartJoints(CheckedCount(FieldInt(fields_[1]), 8, "joint"));
      else if (IsKeyword(keyword, "joints")) ReadJoints();
      else if (IsKeyword(keyword, "nummeshes")) meshCount_ = CheckedCount(FieldInt(fields_[1]), 2, "mesh");
      else if (IsKeyword(keyword, "mesh")) ReadOrSkipMesh();
      else if (IsKeyword(keyword, "hierarchy")) ReadHierarchy();
      else if (IsKeyword(keyword, "numframes")) StartFrames(CheckedCount(FieldInt(fields_[1]), 4, "frame"));
      else if (IsKeyword(keyword, "baseframe")) ReadBaseFrame();
      else if (IsKeyword(keyword, "frame")) ReadFrame(FieldInt(fields_[1]));
    }
    // A heading and nothing the format holds is some other file: it is refused, not read as nothing.
    if (!bindFrame_ && frameCount_ <= 0) throw EReadError("MD5: the file holds neither joints nor frames");
  }

private:
  // The next line without "(" and ")" and without surrounding blanks, split into fields; empty
  // lines are passed over. False at the end of the text.
  bool NextLine() {
    while (at_ < text_.size()) {
      size_t end = SplitPlainLine(at_);
      if (end == std::string_view::npos) {
        end = obj_text::FindLineEnd(text_, at_);
        SplitLineCopy(text_.substr(at_, end - at_));
      }
      at_ = end < text_.size() && text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? end + 2 : end + 1;
      if (!fields_.empty()) return true;
    }
    line_ = {};
    fields_.clear();
    return false;
  }

  // The fields of the line from `start`, one of blank-separated words and quoted names (the common
  // line: no comma or zero byte), taking the parentheses as blanks, in one pass that also finds the
  // line's end (returned); npos, for the general split, when the line holds another character, a
  // parenthesis that joins two words once taken out, or a quote other than around a whole name free
  // of parentheses and quotes.
  size_t SplitPlainLine(size_t start) {
    fields_.clear();
    const char* p = text_.data() + start;
    const char* const end = text_.data() + text_.size();
    // The byte after the text ends the line: a line break, or a zero byte (of kind ckOther, the
    // only kind that needs the test for the end).
    auto kind = [&](const char* at) {
      const uint8_t k = kCharacterKinds[static_cast<unsigned char>(*at)];
      return k == ckOther && at == end ? uint8_t(ckLineEnd) : k;
    };
    constexpr size_t kGeneral = std::string_view::npos;
    bool parenthesisAfterWord = false;
    for (bool more = true; more;) {
      switch (kind(p)) {
        case ckWord: {
          if (parenthesisAfterWord) return kGeneral;
          const char* const word = p;
          while (kCharacterKinds[static_cast<unsigned char>(*++p)] == ckWord) {
          }
          fields_.emplace_back(word, size_t(p - word));
          if (kind(p) == ckQuote) return kGeneral;  // a quote inside a word
          parenthesisAfterWord = kind(p) == ckParenthesis;
          continue;
        }
        case ckQuote: {
          if (parenthesisAfterWord) return kGeneral;
          const auto* close = static_cast<const char*>(std::memchr(p + 1, '"', size_t(end - p - 1)));
          if (!close || kind(close + 1) == ckQuote) return kGeneral;
          const std::string_view name(p + 1, size_t(close - p - 1));
          if (name.find_first_of(std::string_view("()\0\r\n", 5)) != std::string_view::npos) return kGeneral;
          fields_.push_back(name);
          p = close + 1;
          parenthesisAfterWord = kind(p) == ckParenthesis;
          continue;
        }
        case ckBlank:
          parenthesisAfterWord = false;
          while (kCharacterKinds[static_cast<unsigned char>(*++p)] == ckBlank) {
          }
          continue;
        case ckParenthesis: break;  // a run of them right after a word keeps the flag
        case ckLineEnd: more = false; continue;
        default: return kGeneral;
      }
      ++p;
    }
    plainLine_ = text_.substr(start, size_t(p - text_.data()) - start);
    line_ = {};
    return size_t(p - text_.data());
  }

  // The general split: the line copied without parentheses, trimmed, split as a comma text.
  void SplitLineCopy(std::string_view raw) {
    raw = model_text::TrimBlanks(raw);
    lineCopy_.clear();
    for (size_t i = 0; i < raw.size();) {
      size_t j = i;
      while (j < raw.size() && raw[j] != '(' && raw[j] != ')') ++j;
      lineCopy_.append(raw.substr(i, j - i));
      i = j + 1;
    }
    line_ = model_text::TrimBlanks(lineCopy_);
    plainLine_ = {};
    commaFields_.Split(line_);
    fields_.clear();
    for (size_t i = 0; i < commaFields_.size(); ++i) fields_.push_back(commaFields_[i]);
    if (line_.empty()) fields_.clear();
  }

  // The field as FieldFloat reads it.
  float Number(std::string_view field) const {
    float value;
    return NumberInPlace(field, value) ? value : FieldFloat(field);
  }

  // The field read in place, as FieldFloat reads it, when it lies in the file's text (which has
  // kFrontPadding readable bytes before it and sixteen readable after each field) and takes a form
  // MD5 files are written in (an optional minus, one to eight digits before a point and sixteen in
  // all, or up to eight without one); false, with `value` untouched, for any other.
  bool NumberInPlace(std::string_view field, float& value) const {
    const uintptr_t begin = uintptr_t(text_.data()), at = uintptr_t(field.data());
    if (field.empty() || at < begin || at + field.size() + 16 > begin + readable_) return false;
    const bool negative = field[0] == '-';
    const char* const end = field.data() + field.size();
    if (const char* point = FindPoint(field)) {
      const int whole = int(point - field.data()) - negative, fraction = int(end - point) - 1;
      if (whole < 1 || whole > 8 || fraction < 1 || whole + fraction > 16) return false;
      return ReadDecimalEndingAt(end, whole, fraction, negative, value);
    }
    const int digits = int(field.size()) - negative;
    uint64_t word;
    std::memcpy(&word, end - 8, sizeof word);
    // A whole number of up to eight digits converts exactly to a double, rounded once to the float.
    uint32_t read;
    if (digits < 1 || digits > 8 || !obj_text::TopDigitsValue(word, digits, read)) return false;
    obj_text::SetFloatSign(float(read), negative, value);
    return true;
  }

  // The field's first point, or nullptr; a field of up to 16 bytes, with 16 readable bytes from
  // its start, is searched for it in one compare of them all.
  static const char* FindPoint(std::string_view field) {
    if (field.size() > 16) return static_cast<const char*>(std::memchr(field.data(), '.', field.size()));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field.data()));
    const unsigned points = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))) & ((1u << field.size()) - 1);
    return points ? field.data() + std::countr_zero(points) : nullptr;
  }

  // The current line as the fields were split from: without parentheses and surrounding blanks.
  std::string LineText() const {
    if (plainLine_.empty()) return std::string(line_);
    std::string text;
    for (char c : model_text::TrimBlanks(plainLine_))
      if (c != '(' && c != ')') text += c;
    return std::string(model_text::TrimBlanks(text));
  }

  // The next line of a block; false at its closing "}". The blocks end only there, so a file that
  // ends first is broken.
  bool NextBlockLine(const char* block) {
    if (!NextLine()) throw EReadError(Format("MD5: the file ends inside a %s block", block));
    return !(fields_.size() == 1 && fields_[0] == "}" && LineText() == "}");
  }

  // A count read from the file: every counted item takes a line of its own of at least `lineSize`
  // bytes, so a count the bytes left cannot hold is broken (checked before anything is sized).
  int CheckedCount(int count, size_t lineSize, const char* what) const {
    if (count < 0 || size_t(count) > (text_.size() - std::min(at_, text_.size()) + 1) / lineSize)
      throw EReadError(Format("MD5: %s count %d does not fit the file", what, count));
    return count;
  }

  int CheckedIndex(std::string_view field, size_t count, const char* what) const {
    return CheckedIndex(FieldInt(field), count, what);
  }
  int CheckedIndex(int index, size_t count, const char* what) const {
    if (index < 0 || size_t(index) >= count)
      throw EReadError(Format("MD5: %s index %d outside 0..%d", what, index, int(count) - 1));
    return index;
  }

  void NeedFields(size_t count, const char* what) const {
    if (fields_.size() < count)
      throw EReadError(Format("MD5: %s line \"%s\" has %d fields, %d needed", what, LineText().c_str(), int(fields_.size()), int(count)));
  }

  void StartJoints(int count) {
    jointCount_ = count;
    positions_.clear();
    quaternions_.clear();
    positions_.reserve(size_t(count));
    quaternions_.reserve(size_t(count));
    if (skeleton_.Frames().Count() > 0) {
      bindFrame_ = skeleton_.Frames().FrameAt(0);
    } else {
      bindFrame_ = &AppendSkeletonFrame(skeleton_, sfkQuaternions, count);
    }
  }

  void ReadJoints() {
    if (!bindFrame_) throw EReadError("MD5: joints before numJoints");
    if (TGLActor* actor = OwnerActor(file_)) actor->SetReference(aarSkeleton);
    jointBones_.assign(size_t(jointCount_), nullptr);
    for (int i = 0; NextBlockLine("joints"); ++i) {
      NeedFields(8, "joint");
      if (i >= jointCount_ || i >= bindFrame_->Position().Count())
        throw EReadError(Format("MD5: more joints than the %d announced", jointCount_));
      TAffineVector3f p = Exchanged(Number(fields_[2]), Number(fields_[3]), Number(fields_[4]));
      TQuaternion4f q = UnitQuaternion(Exchanged(Number(fields_[5]), Number(fields_[6]), Number(fields_[7])));
      positions_.push_back(p);
      quaternions_.push_back(q);
      if (!fields_[0].empty()) {
        const int parent = FieldInt(fields_[1]);
        jointBones_[size_t(i)] = &bones_.AddBone(i, parent, std::string(fields_[0]), "MD5: joint");
        if (parent != -1) {
          // Joints are stored in object space; bones keep their pose relative to their parent.
          const TMatrix relative =
              MatrixMultiply(PoseMatrix(q, p), InversePose(quaternions_[size_t(parent)], positions_[size_t(parent)]));
          p = {relative[3].x, relative[3].y, relative[3].z};
          q = MatrixToQuaternion(relative);
        }
      }
      bindFrame_->Position()[i] = p;
      bindFrame_->Quaternion()[i] = q;
    }
    bindFrame_->FlushLocalMatrices();
    skeleton_.SetCurrentFrame(*bindFrame_);
    skeleton_.CurrentFrame()->FlushLocalMatrices();
    skeleton_.RootBones().PrepareGlobalMatrices();
  }

  void ReadOrSkipMesh() {
    if (meshesRead_ >= meshCount_) {
      while (NextBlockLine("mesh")) {
      }
      return;
    }
    ReadMesh();
    if (++meshesRead_ == meshCount_) PrepareSkeletalMeshes(file_);
  }

  void ReadMesh() {
    auto* object = new TSkeletonMeshObject(&mesh_.MeshObjects());
    object->SetMode(moFaceGroups);
    auto* group = new TFGVertexIndexList(&object->FaceGroups());
    group->SetMode(fgTriangles);
    TMeshBlock block{*object, group->VertexIndices(), {}, {}, {}};
    for (;;) {
      // Vertex, triangle and weight lines, nearly all of a mesh block, are read in place.
      if (ReadPlainMeshLine(block)) continue;
      if (!NextBlockLine("mesh")) break;
      ReadSplitMeshLine(block);
    }
    const int vertexCount = int(block.FirstWeight.size());
    for (int i = 0; i < block.Indices.Count(); ++i)
      if (const int v = block.Indices[i]; v < 0 || v >= vertexCount)
        throw EReadError(Format("MD5: triangle %d names vertex %d outside 0..%d", i / 3, v, vertexCount - 1));
    SkinVertices(*object, block.FirstWeight, block.WeightCount, block.Weights);
    object->GenerateNormals(block.Indices, moTriangles, nullptr);
  }

  // What a mesh block's lines give, gathered for the skinning after its end.
  struct TMeshBlock {
    TSkeletonMeshObject& Object;
    TIntegerList& Indices;
    std::vector<int> FirstWeight, WeightCount;
    std::vector<TMD5Weight> Weights;
    int TriangleCount = 0;
  };

  // A line of a mesh block split into fields (the general reading).
  void ReadSplitMeshLine(TMeshBlock& block) {
    const std::string_view keyword = fields_[0];
    if (IsKeyword(keyword, "numverts") && fields_.size() >= 2) {
      const int n = CheckedCount(FieldInt(fields_[1]), 11, "vertex");
      block.Object.TexCoords().SetCount(n);
      block.FirstWeight.assign(size_t(n), 0);
      block.WeightCount.assign(size_t(n), 0);
    } else if (IsKeyword(keyword, "vert") && fields_.size() >= 6) {
      const int i = CheckedIndex(fields_[1], block.FirstWeight.size(), "vertex");
      const float u = Number(fields_[2]), v = Number(fields_[3]);
      const int first = FieldInt(fields_[4]);
      SetVertex(block, i, u, v, first, FieldInt(fields_[5]));
    } else if (IsKeyword(keyword, "numtris") && fields_.size() >= 2) {
      block.TriangleCount = CheckedCount(FieldInt(fields_[1]), 9, "triangle");
      block.Indices.SetCapacity(3 * block.TriangleCount);
    } else if (IsKeyword(keyword, "tri") && fields_.size() >= 5) {
      CheckedIndex(fields_[1], size_t(block.TriangleCount), "triangle");
      const int a = FieldInt(fields_[2]), b = FieldInt(fields_[3]);
      block.Indices.AppendThree(a, b, FieldInt(fields_[4]));
    } else if (IsKeyword(keyword, "numweights") && fields_.size() >= 2) {
      block.Weights.assign(size_t(CheckedCount(FieldInt(fields_[1]), 14, "weight")), {});
    } else if (IsKeyword(keyword, "weight") && fields_.size() >= 7) {
      TMD5Weight& w = block.Weights[size_t(CheckedIndex(fields_[1], block.Weights.size(), "weight"))];
      w.Joint = FieldInt(fields_[2]);
      w.Bias = Number(fields_[3]);
      w.Position = Exchanged(Number(fields_[4]), Number(fields_[5]), Number(fields_[6]));
    }
  }

  void SetVertex(TMeshBlock& block, int i, float u, float v, int first, int count) {
    block.Object.TexCoords()[i] = {u, 1 - v, 0};
    block.FirstWeight[size_t(i)] = first;
    block.WeightCount[size_t(i)] = count;
    if (first < 0 || count < 0) throw EReadError(Format("MD5: vertex %d has a negative weight range", i));
  }

  // Reads the line at the current position when it is a "vert", "tri" or "weight" line (keyword
  // in lower case) written as files write them: fields separated by blanks and tabs, the
  // parentheses fields of their own, the integers of up to eight digits. Passes it; false, with
  // nothing read or changed, for any other line, which the general reading then takes (and names
  // what is wrong with it). Fields after those read are not looked at.
  bool ReadPlainMeshLine(TMeshBlock& block) {
    using model_text::TLineFields;
    if (at_ < 8 || at_ >= text_.size() || readable_ - at_ < size_t(TLineFields::kWindow + 16)) return false;
    const char* const line = text_.data() + at_;
    TLineFields& f = lineFields_;
    if (!f.Scan(line) || f.Count() < 5) return false;
    auto field = [&](int i) { return std::string_view(line + f.Start(i), size_t(f.End(i) - f.Start(i))); };
    auto integer = [&](int i, int& value) { return f.Integer(line, i, value); };
    const std::string_view keyword = field(0);
    int index = 0;
    if (keyword == "vert") {
      int first = 0, count = 0;
      float u = 0, v = 0;
      if (f.Count() < 8 || field(2) != "(" || field(5) != ")" || !integer(1, index) || !NumberInPlace(field(3), u) ||
          !NumberInPlace(field(4), v) || !integer(6, first) || !integer(7, count))
        return false;
      SetVertex(block, CheckedIndex(index, block.FirstWeight.size(), "vertex"), u, v, first, count);
    } else if (keyword == "tri") {
      int a = 0, b = 0, c = 0;
      if (!integer(1, index) || !integer(2, a) || !integer(3, b) || !integer(4, c)) return false;
      CheckedIndex(index, size_t(block.TriangleCount), "triangle");
      block.Indices.AppendThree(a, b, c);
    } else if (keyword == "weight") {
      TMD5Weight w;
      float x = 0, y = 0, z = 0;
      if (f.Count() < 9 || field(4) != "(" || field(8) != ")" || !integer(1, index) || !integer(2, w.Joint) ||
          !NumberInPlace(field(3), w.Bias) || !NumberInPlace(field(5), x) || !NumberInPlace(field(6), y) ||
          !NumberInPlace(field(7), z))
        return false;
      w.Position = Exchanged(x, y, z);
      block.Weights[size_t(CheckedIndex(index, block.Weights.size(), "weight"))] = w;
    } else {
      return false;
    }
    const size_t end = at_ + size_t(f.LineEnd());
    at_ = end < text_.size() && text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? end + 2 : end + 1;
    return true;
  }

  // Every vertex is the bias-weighted sum of its weights' positions moved by their joints' bones.
  // The bone slots per vertex are the most weights a vertex has as its last line gives them (a
  // line restating a vertex replaces its weights: an earlier count must not size every vertex).
  void SkinVertices(TSkeletonMeshObject& object, const std::vector<int>& firstWeight, const std::vector<int>& weightCount,
                    const std::vector<TMD5Weight>& weights) {
    const int vertexCount = int(firstWeight.size());
    int slots = 0;
    for (int i = 0; i < vertexCount; ++i) {
      // The range's end in 64 bits: a first weight and a count near the int limit overflow an int.
      if (const int64_t end = int64_t(firstWeight[size_t(i)]) + weightCount[size_t(i)]; end > int64_t(weights.size()))
        throw EReadError(Format("MD5: vertex %d uses weights %d..%lld of %d", i, firstWeight[size_t(i)],
                                static_cast<long long>(end - 1), int(weights.size())));
      slots = std::max(slots, weightCount[size_t(i)]);
    }
    // Vertices may share their weights, so the weights they take together are bounded by the table.
    CheckBoneSlotTable("MD5", vertexCount, slots, int64_t(weights.size()));
    object.SetBoneSlotsPerVertex(slots);
    object.ReserveWeightedVertices(object.WeightedVertexCount() + vertexCount);
    object.Vertices().SetCount(vertexCount);
    std::vector<TVertexBoneWeight> entries;
    entries.reserve(size_t(slots));
    for (int i = 0; i < vertexCount; ++i) {
      TAffineVector3f v{};
      entries.clear();
      for (int j = 0; j < weightCount[size_t(i)]; ++j) {
        const TMD5Weight& w = weights[size_t(firstWeight[size_t(i)] + j)];
        const TSkeletonBone* bone = w.Joint >= 0 && w.Joint < int(jointBones_.size()) ? jointBones_[size_t(w.Joint)] : nullptr;
        if (!bone) throw EReadError(Format("MD5: a weight of vertex %d names joint %d, which is no bone", i, w.Joint));
        entries.push_back({w.Joint, w.Bias});
        const TAffineVector3f moved = VectorTransformAffine(w.Position, bone->GlobalMatrix());
        v = {v.x + w.Bias * moved.x, v.y + w.Bias * moved.y, v.z + w.Bias * moved.z};
      }
      object.AppendVertexBones(entries);
      object.Vertices()[i] = v;
    }
  }

  void ReadHierarchy() {
    if (!flagsStarted_) {
      KV_ASSERT_MSG(skeleton_.Frames().Count() > 0, "The md5mesh file must be loaded before md5anim files!");
      flags_.assign(size_t(skeleton_.Frames().FrameAt(0)->Position().Count()), 0);
      flagsStarted_ = true;
    }
    if (bonesByName_.empty()) IndexBonesByName(skeleton_.RootBones());
    while (NextBlockLine("hierarchy")) {
      if (fields_.size() < 3) continue;
      const auto found = bonesByName_.find(std::string(fields_[0]));
      if (found == bonesByName_.end()) continue;
      const int number = found->second;
      if (number < 0 || size_t(number) >= flags_.size())
        throw EReadError(Format("MD5: bone %s numbered %d outside the %d joints", std::string(fields_[0]).c_str(), number, int(flags_.size())));
      flags_[size_t(number)] = FieldInt(fields_[2]);
    }
  }

  // The first bone of each name, depth first, as the skeleton's search finds them.
  void IndexBonesByName(const TSkeletonBoneList& list) {
    for (TSkeletonBoneWalk walk(list); const TSkeletonBone* bone = walk.Next();) bonesByName_.emplace(bone->Name(), bone->BoneNumber());
  }

  void StartFrames(int count) {
    frameCount_ = count;
    if (count <= 0) return;
    // Frames animate the skeleton of a mesh file read before.
    KV_ASSERT_MSG(skeleton_.Frames().Count() > 0, "The md5mesh file must be loaded before md5anim files!");
    firstFrame_ = skeleton_.Frames().Count();
    for (int f = 0; f < count; ++f) AppendSkeletonFrame(skeleton_, sfkQuaternions, 0);
    AddSkeletonAnimation(file_, BaseName(file_.ResourceName()), firstFrame_,
                         firstFrame_ + count - 1);
  }

  void ReadBaseFrame() {
    positions_.clear();
    quaternions_.clear();
    basePositions_.clear();
    baseRotations_.clear();
    while (NextBlockLine("baseframe")) {
      if (fields_.size() < 6) continue;
      basePositions_.push_back({Number(fields_[0]), Number(fields_[1]), Number(fields_[2])});
      baseRotations_.push_back({Number(fields_[3]), Number(fields_[4]), Number(fields_[5])});
    }
  }

  void ReadFrame(int k) {
    if (k < 0 || k >= frameCount_) throw EReadError(Format("MD5: frame %d outside the %d announced", k, frameCount_));
    // A frame holds an entry per joint: no more than the skeleton has, and at least one per
    // animated joint.
    const int meshJoints = skeleton_.Frames().FrameAt(0)->Position().Count();
    if (jointCount_ > meshJoints || flags_.size() > size_t(jointCount_))
      throw EReadError(Format("MD5: the animation's %d joints (%d in its hierarchy) do not fit the skeleton's %d",
                              jointCount_, int(flags_.size()), meshJoints));
    // Every frame gets an entry per joint, listed or not: a joint line takes tens of bytes, and an
    // entry some 30 (90 once posed), so frames needing far more entries than the file has bytes
    // list almost none of their joints, and would size the skeleton far beyond the file.
    if ((frameEntries_ += uint64_t(jointCount_)) > text_.size() / 4 + kFreeFrameEntries)
      throw EReadError(Format("MD5: frame %d of %d joints leaves most of its joints unlisted", k, jointCount_));
    TSkeletonFrame& frame = *skeleton_.Frames().FrameAt(firstFrame_ + k);
    frame.SetTransformKind(sfkQuaternions);
    frame.Position().SetCount(jointCount_);
    frame.Quaternion().SetCount(jointCount_);
    for (size_t i = 0; i < flags_.size(); ++i) {
      if (i >= basePositions_.size()) throw EReadError(Format("MD5: the base frame lacks joint %d", int(i)));
      float values[6] = {basePositions_[i].x, basePositions_[i].y, basePositions_[i].z,
                         baseRotations_[i].x, baseRotations_[i].y, baseRotations_[i].z};
      if (flags_[i] != 0) {
        if (!NextLine()) throw EReadError(Format("MD5: the file ends inside frame %d", k));
        size_t field = 0;
        for (int c = 0; c < 6; ++c)
          if (flags_[i] & (1 << c)) {
            if (field >= fields_.size()) throw EReadError(Format("MD5: frame %d lacks values of joint %d", k, int(i)));
            values[c] = Number(fields_[field++]);
          }
      }
      frame.Position()[int(i)] = Exchanged(values[0], values[1], values[2]);
      frame.Quaternion()[int(i)] = UnitQuaternion(Exchanged(values[3], values[4], values[5]));
    }
    frame.FlushLocalMatrices();
  }

  TGLMD5VectorFile& file_;
  TGLBaseMesh& mesh_;
  TSkeleton& skeleton_;
  TSkeletonBuilder bones_;
  std::string_view text_;
  size_t readable_;
  size_t at_ = 0;
  model_text::TLineFields lineFields_;
  std::string_view plainLine_;  // the current line as read, when split by SplitPlainLine
  std::string_view line_;       // else the current line inside lineCopy_
  std::string lineCopy_;
  TCommaFields commaFields_;
  std::vector<std::string_view> fields_;

  int jointCount_ = 0;
  std::vector<TAffineVector3f> positions_;
  std::vector<TQuaternion4f> quaternions_;
  TSkeletonFrame* bindFrame_ = nullptr;
  std::vector<TSkeletonBone*> jointBones_;
  int meshCount_ = 0, meshesRead_ = 0;

  std::vector<int> flags_;
  bool flagsStarted_ = false;
  std::unordered_map<std::string, int> bonesByName_;
  std::vector<TAffineVector3f> basePositions_, baseRotations_;
  int frameCount_ = 0, firstFrame_ = 0;
  uint64_t frameEntries_ = 0;  // joint entries of the frames read so far
};

}  // namespace

void TGLMD5VectorFile::LoadDataFromStream(TStream& stream) {
  // Line breaks after the text let its last lines too be read in windows of bytes. The bytes are
  // copied once, into a block with room for them: neither cleared first nor moved to grow.
  TStreamBytes bytes(stream);
  const size_t size = bytes.Size();
  model_text::RefuseUtf16Text(std::string_view(reinterpret_cast<const char*>(bytes.Data()), size));
  // Line breaks before it let a number at its start be read from the bytes that end with it.
  std::string text;
  text.reserve(kFrontPadding + size + model_text::TLineFields::kWindow + 16);
  text.append(kFrontPadding, '\n').append(reinterpret_cast<const char*>(bytes.Data()), size);
  text.append(model_text::TLineFields::kWindow + 16, '\n');
  bytes.Finish(size);
  TMD5Reader(*this, std::string_view(text.data() + kFrontPadding, size), text.size() - kFrontPadding).Read();
}

}  // namespace kv

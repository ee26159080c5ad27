// Reading and writing SMD files.
#include "mesh/formats/smd_file.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/material/lib_material.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "mesh/actor.h"
#include "mesh/face_group.h"
#include "mesh/first_index_table.h"
#include "mesh/formats/model_text.h"
#include "mesh/formats/obj_text.h"
#include "mesh/formats/skeleton_building.h"
#include "mesh/skeleton_mesh_object.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TGLSMDVectorFile, TVectorFile)

namespace {

[[noreturn]] void FailSMD(const std::string& message) { throw EReadError(message); }

// A position or normal of a corner line, as a TAffineVector3f holds it but made without being
// cleared: corners are made by the thousand and written whole right after.
struct TCornerVector {
  float x, y, z;
  TAffineVector3f Vector() const { return std::bit_cast<TAffineVector3f>(*this); }
};
static_assert(sizeof(TCornerVector) == sizeof(TAffineVector3f));

// One corner as its vertex line gives it. Made without its fields set (clearing the corners
// took longer than reading one of them): ReadNewCorner sets them all.
struct TSMDCorner {
  TSMDCorner() {}
  uint32_t FirstBone, BoneCount;  // in the reader's list of corner bones
  TCornerVector Position, Normal;
  float U, V;
};

// A triangle's corners are numbers in the reader's list of distinct corners: most corner lines
// repeat an earlier one, and a number is all such a corner needs.
struct TSMDTriangle {
  TSMDTriangle() {}  // not cleared: the reader sets every field
  std::string_view Material;  // inside the file's text
  int Corners[3];
};

// Finds equal keys of a fixed number of 32-bit words, bit for bit: each key stored gets the next
// number, so a load compares a corner with the few keys of its hash's run instead of building a
// string per corner. `kWords` is that number when known at compile time (hashing and comparing
// then unroll), 0 when it is given at run time.
template <size_t kWords>
class TKeyIndex {
public:
  // Room for `maxKeys` keys of `words` words each.
  TKeyIndex(size_t words, size_t maxKeys) : words_(words), firstOf_(maxKeys) {
    KV_ASSERT(kWords == 0 || kWords == words);
    keys_.reserve(maxKeys * words);
    values_.reserve(maxKeys);
  }
  // The index stored under `key`, or `next` stored under it when there is none; true when stored.
  std::pair<int, bool> FindOrAdd(const uint32_t* key, int next) {
    const int number = int(values_.size());
    const int found = firstOf_.FindOrAdd(Hash(key), number, [&](int stored) {
      // Every word compared, without a branch on each: where keys first differ varies.
      const uint32_t* other = &keys_[size_t(stored) * Words()];
      uint32_t differ = 0;
      for (size_t i = 0; i < Words(); ++i) differ |= key[i] ^ other[i];
      return differ == 0;
    });
    if (found != number) return {values_[size_t(found)], false};
    keys_.insert(keys_.end(), key, key + Words());
    values_.push_back(next);
    return {next, true};
  }

private:
  size_t Words() const { return kWords ? kWords : words_; }
  // Pairs of words as one 64-bit word each: half the multiplications in the chain.
  size_t Hash(const uint32_t* key) const {
    uint64_t h = 0;
    size_t i = 0;
    for (; i + 2 <= Words(); i += 2) {
      uint64_t pair;
      std::memcpy(&pair, key + i, sizeof pair);
      h = (h ^ pair) * 0x9E3779B97F4A7C15u;
    }
    if (i < Words()) h = (h ^ key[i]) * 0x9E3779B97F4A7C15u;
    return size_t(h ^ (h >> 29) ^ (h >> 47));
  }

  size_t words_;
  TFirstIndexTable firstOf_;
  std::vector<uint32_t> keys_;
  std::vector<int> values_;
};

// The keys TKeyIndex finds, when there are at most kFewKeys of them: kept in place and compared
// one by one.
constexpr size_t kFewKeys = 8;
template <size_t kWords>
class TFewKeys {
public:
  // As TKeyIndex::FindOrAdd.
  std::pair<int, bool> FindOrAdd(const uint32_t* key, int next) {
    for (size_t k = 0; k < count_; ++k)
      if (std::memcmp(keys_[k], key, sizeof keys_[k]) == 0) return {values_[k], false};
    KV_ASSERT_MSG(count_ < kFewKeys, "More keys than the index was made for");
    std::memcpy(keys_[count_], key, sizeof keys_[count_]);
    values_[count_++] = next;
    return {next, true};
  }

private:
  uint32_t keys_[kFewKeys][kWords];
  int values_[kFewKeys];
  size_t count_ = 0;
};

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Blanks and control characters; zero bytes too (text fields end there).
bool IsSmdBlank(char c) { return c >= 0 && c <= ' '; }

// Whether `c` is one of the characters up to the blank whose bit is set in `mask`: a shift and a
// test where a chain of comparisons would take several.
constexpr bool InLowSet(char c, uint64_t mask) { return static_cast<unsigned char>(c) <= ' ' && (mask >> c) & 1; }
constexpr uint64_t kBlanksWithinLine = ((uint64_t(1) << 33) - 1) & ~(uint64_t(1) << '\r') & ~(uint64_t(1) << '\n');
constexpr uint64_t kFieldEnds = uint64_t(1) << ' ' | uint64_t(1) << '\t' | uint64_t(1) << '\r' | uint64_t(1) << '\n';

// Whether the line from `start` of `text` is `line` byte for byte, up to its break or the text's
// end.
bool IsLineAt(std::string_view text, size_t start, std::string_view line) {
  const size_t n = line.size(), end = start + n;
  if (end < text.size() ? !IsLineBreak(text[end]) : end != text.size()) return false;
  // The first 8 bytes compared first: most lines tried and found of the same length differ there.
  if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, text.data() + start, sizeof a);
    std::memcpy(&b, line.data(), sizeof b);
    if (a != b) return false;
  }
  return std::memcmp(text.data() + start, line.data(), n) == 0;
}

std::string_view TrimmedRight(std::string_view line) {
  while (!line.empty() && IsSmdBlank(line.back())) line.remove_suffix(1);
  return line;
}

// The lines of an SMD text that carry something, one at a time: blank lines (files written by hand
// often hold some between the sections) are passed over, and the blanks at a line's end are not
// part of it. A line's end is searched for only when the line is asked for, so a line read in one
// pass from its start is not scanned twice.
class TSMDLines {
public:
  explicit TSMDLines(std::string_view text) : text_(text) { SkipBlankLines(); }
  bool AtEnd() const { return start_ >= text_.size(); }
  // The 0-based number of the current line among the lines that carry something.
  int Index() const { return index_; }
  // Where the current line starts in the text.
  size_t Start() const { return start_; }
  // The current line's first byte; 0 past the end.
  char First() const { return AtEnd() ? '\0' : text_[start_]; }
  // The current line without the blanks at its end; "" past the end.
  std::string_view Line() {
    if (AtEnd()) return {};
    return TrimmedRight(text_.substr(start_, LineEnd() - start_));
  }
  // The current line up to its break, blanks at its end included; "" past the end.
  std::string_view WholeLine() { return AtEnd() ? std::string_view() : text_.substr(start_, LineEnd() - start_); }
  // Moves past the current line when it is `line` (as WholeLine gives it, not empty) byte for byte;
  // false, staying, for any other line.
  bool SkipLineEqualTo(std::string_view line) {
    if (!IsLineAt(text_, start_, line)) return false;
    NextFrom(start_ + line.size());
    return true;
  }
  // Moves to the next line that carries something.
  void Next() {
    if (!AtEnd()) NextFrom(LineEnd());
  }
  // Moves past the line break at `end`, the current line's end found by its reader.
  void NextFrom(size_t end) {
    // CR LF counted as a sum: files keep one kind of break, yet a branch on it guessed wrong.
    start_ = std::min(text_.size(), end + 1 + size_t(end + 1 < text_.size() && int(text_[end] == '\r') & int(text_[end + 1] == '\n')));
    ++index_;
    SkipBlankLines();
  }

private:
  size_t LineEnd() {
    if (end_ == std::string_view::npos) end_ = obj_text::FindLineEnd(text_, start_);
    return end_;
  }
  void SkipBlankLines() {
    end_ = std::string_view::npos;
    // Most lines carry something: one test for those.
    if (start_ < text_.size() && !IsSmdBlank(text_[start_])) return;
    for (size_t at = start_; start_ < text_.size(); start_ = ++at) {
      while (at < text_.size() && IsSmdBlank(text_[at]) && !IsLineBreak(text_[at])) ++at;
      if (at == text_.size()) {
        start_ = at;
        return;
      }
      if (!IsLineBreak(text_[at])) return;
      if (text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n') ++at;
    }
  }

  std::string_view text_;
  size_t start_ = 0, end_ = std::string_view::npos;
  int index_ = 0;
};

// Whether a line of the text is "triangles" in any letter case (a model rather than an animation).
bool HasTrianglesLine(std::string_view text) {
  for (char first : {'t', 'T'})
    for (size_t at = text.find(first); at != std::string_view::npos; at = text.find(first, at + 1))
      if ((at == 0 || IsLineBreak(text[at - 1])) &&
          SameText(TrimmedRight(text.substr(at, obj_text::FindLineEnd(text, at) - at)), "triangles"))
        return true;
  return false;
}

// The fields of one line read in place from the whole text: plain numbers, each ending the line or
// followed by a blank or tab. A field of any other form is refused, left to the general split.
class TPlainFields {
public:
  TPlainFields(std::string_view text, size_t at) : begin_(text.data()), p_(begin_ + at), end_(begin_ + text.size()) {
    SkipBlanks();
  }
  bool AtLineEnd() const { return p_ == end_ || IsLineBreak(*p_); }
  // Where the line ends (its break or the text's end), past any fields not read.
  size_t LineEnd() const {
    return obj_text::FindLineEnd(std::string_view(begin_, size_t(end_ - begin_)), size_t(p_ - begin_));
  }
  // An optional minus and one to nine digits.
  bool Int(int& value) {
    const bool negative = p_ != end_ && *p_ == '-';
    const char* p = p_ + negative;
    const char* const digits = p;
    int read = 0;
    for (; p != end_ && obj_text::IsDigit(*p) && p - digits < 9; ++p) read = read * 10 + (*p - '0');
    if (p == digits || !EndField(p)) return false;
    value = negative ? -read : read;
    return true;
  }
  // A plain decimal, as obj_text::CutPlainDecimal reads it.
  bool Decimal(float& value) {
    float read = 0;
    const char* p = obj_text::ReadPlainDecimal(p_, end_, read);
    if (!p || !EndField(p)) return false;
    value = read;
    return true;
  }

private:
  // Moves past a field ending at `p` and the blanks after it; false when no blank, tab or line
  // end follows it.
  bool EndField(const char* p) {
    if (p != end_ && !InLowSet(*p, kFieldEnds)) return false;
    p_ = p;
    SkipBlanks();
    return true;
  }
  void SkipBlanks() {
    while (p_ != end_ && InLowSet(*p_, kBlanksWithinLine)) ++p_;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
};

// Where the line from `start` ends (its CR or LF, or the text's end), and a hash of its bytes:
// 16 bytes at a time while 16 of the `readable` bytes from the text's start are left, the last
// bytes one by one.
struct TLineHash {
  size_t End;
  uint64_t Hash;
};
TLineHash HashLine(std::string_view text, size_t readable, size_t start) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u, kOther = 0xC2B2AE3D27D4EB4Fu;
  // From byte 16 - n on: n bytes kept, then the rest cleared.
  alignas(16) static constexpr uint8_t kKeepFirst[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The chunks summed lane by lane, the sum turned by a lane before each: two instructions a chunk
  // with no multiplication in the chain, and a chunk moved elsewhere in the line changes the sum.
  // Lines that sum alike all the same are told apart by the comparison that follows a look-up.
  __m128i sum = _mm_setzero_si128();
  auto add = [&](__m128i chunk) { sum = _mm_add_epi32(_mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 1, 0, 3)), chunk); };
  // Both halves multiplied apart and folded, so that the table's low bits hang on every byte.
  auto mixed = [&] {
    const auto low = uint64_t(_mm_cvtsi128_si64(sum)), high = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
    const uint64_t h = low * kMultiplier + high * kOther;
    return h ^ (h >> 29) ^ (h >> 47);
  };
  auto load = [&](size_t from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from)); };
  auto breaks = [](__m128i bytes) {
    return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')))));
  };
  // The chunk's first n bytes, the rest cleared.
  auto first = [&](__m128i bytes, int n) {
    return _mm_and_si128(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepFirst + 16 - n)));
  };
  size_t at = start;
  // Two chunks a step: one test for the break of both.
  for (; at + 32 <= readable; at += 32) {
    const __m128i low = load(at), high = load(at + 16);
    if (const unsigned found = breaks(low) | breaks(high) << 16) {
      const int n = std::countr_zero(found);
      if (n < 16) {
        add(first(low, n));
      } else {
        add(low);
        add(first(high, n - 16));
      }
      return {at + size_t(n), mixed()};
    }
    add(low);
    add(high);
  }
  for (; at + 16 <= readable; at += 16) {
    const __m128i bytes = load(at);
    if (const unsigned found = breaks(bytes)) {
      const int n = std::countr_zero(found);
      add(first(bytes, n));
      return {at + size_t(n), mixed()};
    }
    add(bytes);
  }
  const size_t end = obj_text::FindLineEnd(text, at);
  uint64_t h = mixed();
  for (; at < end; ++at) h = (h ^ static_cast<unsigned char>(text[at])) * kMultiplier;
  return {end, h};
}

// The corner lines read so far, by their text: a model file restates a vertex in every triangle
// that shares it, so most corner lines repeat an earlier one byte for byte, and then stand for the
// corner it was read into (its bones included). A file whose lines seldom repeat soon stops being
// looked up, so that it pays the look-ups of its first lines only.
class TRepeatedCorners {
public:
  // The number of the corner read from a line equal to `line` (of hash `hash`), or -1 when there is
  // none; then `line` stands for corner `next`, the one read from it. Every corner line is looked
  // up while the look-ups go on, so line i stands for corner i.
  int Find(std::string_view line, uint64_t hash, int next) {
    if (!active_) return -1;
    const int count = int(lines_.size());
    if (size_t(count) == room_) Grow();
    const int found = index_.FindOrAdd(hash, count, [&](int stored) { return lines_[size_t(stored)] == line; });
    if (found != count) {
      ++repeats_;
      return found;
    }
    KV_ASSERT(next == count);
    lines_.push_back(line);
    hashes_.push_back(hash);
    // A file with few repeats among its first lines is unlikely to have many later on.
    if (lines_.size() == kTrialLines && repeats_ < kTrialLines / 8) active_ = false;
    return -1;
  }

  // The corner of one of the last few corner lines kept when the line at `start` of `text`
  // equals it, and where the line ends; -1 when none does. Triangles share corners with the few
  // just before them (in strips and fans), so most repeats are found here without hashing the line.
  std::pair<int, size_t> FindRecent(std::string_view text, size_t start) {
    if (!active_) return {-1, 0};
    for (const TRecentLine& recent : recent_) {
      if (!IsLineAt(text, start, recent.Line)) continue;
      ++repeats_;
      return {recent.Corner, start + recent.Line.size()};
    }
    return {-1, 0};
  }
  // Keeps `line`, a line of corner `corner` not found among the last few, in place of the oldest.
  void KeepRecent(std::string_view line, int corner) {
    recent_[oldest_] = {line, corner};
    oldest_ = oldest_ + 1 == std::size(recent_) ? 0 : oldest_ + 1;
  }

private:
  static constexpr size_t kTrialLines = 1024;

  // An empty line matches none: the line looked for carries something, so no break starts it.
  struct TRecentLine {
    std::string_view Line = "";
    int Corner = -1;
  };
  TRecentLine recent_[4];
  size_t oldest_ = 0;

  // Twice the room, the lines kept so far stored again.
  void Grow() {
    room_ *= 2;
    index_ = TFirstIndexTable(room_);
    for (size_t i = 0; i < hashes_.size(); ++i) index_.FindOrAdd(hashes_[i], int(i), [](int) { return false; });
  }

  bool active_ = true;
  size_t room_ = 256, repeats_ = 0;
  TFirstIndexTable index_{256};
  std::vector<std::string_view> lines_;  // inside the file's text
  std::vector<uint64_t> hashes_;
};

// Triangles of fewer bytes than this gain less from looking up repeated lines than the look-ups
// cost to set up.
constexpr size_t kFewTrianglesBytes = 4096;
// Texts of fewer bytes than this are read from a copy with kPadding line breaks after it.
constexpr size_t kPaddedCopyBytes = 4096;
constexpr size_t kPadding = model_text::TLineFields::kWindow + 16;

class TSMDReader {
public:
  // `readable` bytes from the text's start may be read: the text and, in a padded copy, line
  // breaks after it.
  TSMDReader(TGLSMDVectorFile& file, std::string_view text, size_t readable)
      : file_(file), mesh_(*file.Owner()), skeleton_(mesh_.Skeleton()), text_(text), readable_(readable), lines_(text),
        plainCorners_(text.find('\0') == std::string_view::npos) {}

  void Read() {
    if (lines_.Line() != "version 1") FailSMD("SMD version 1 required");
    lines_.Next();
    if (lines_.Line() != "nodes") FailSMD("nodes not found");
    lines_.Next();
    TSkeletonMeshObject* object = HasTrianglesLine(text_) ? NewMeshObject() : FirstMeshObject();
    ReadBones();
    if (lines_.Line() != "skeleton") FailSMD("skeleton not found");
    lines_.Next();
    ReadFrames();
    if (lines_.Line() == "triangles") {
      lines_.Next();
      ReadTriangles(*object);
      PrepareSkeletalMeshes(file_, object);
    }
  }

private:
  // Moves to the next line of a section; false at its "end" line (passed). The sections end only
  // there, so a file that ends first is broken.
  bool NextSectionLine(const char* section) {
    if (lines_.AtEnd()) FailSMD(Format("SMD: the file ends inside the %s section", section));
    if (lines_.Line() == "end") {
      lines_.Next();
      return false;
    }
    return true;
  }

  void Split() { fields_.Split(lines_.Line()); }

  void NeedFields(size_t count) {
    if (fields_.size() < count)
      FailSMD(Format("SMD: line %d \"%s\" has %d fields, %d needed", lines_.Index() + 1, std::string(lines_.Line()).c_str(), int(fields_.size()), int(count)));
  }

  TSkeletonMeshObject* NewMeshObject() {
    auto* object = new TSkeletonMeshObject(&mesh_.MeshObjects());
    object->SetMode(moFaceGroups);
    return object;
  }

  TSkeletonMeshObject* FirstMeshObject() {
    if (mesh_.MeshObjects().Count() == 0) FailSMD("SMD is an animation, load model SMD first.");
    auto* object = dynamic_cast<TSkeletonMeshObject*>(mesh_.MeshObjects().MeshObjectAt(0));
    if (!object) throw EInvalidCast("Invalid class typecast");
    return object;
  }

  void ReadBones() {
    const bool keep = skeleton_.RootBones().Count() > 0;
    TSkeletonBuilder bones(skeleton_);
    for (; NextSectionLine("nodes"); lines_.Next()) {
      if (keep) continue;
      Split();
      NeedFields(3);
      const int id = FieldInt(fields_[0]), parent = FieldInt(fields_[2]);
      // A bone whose parent has not appeared before it stays out of the skeleton.
      if (parent == -1 || bones.Bone(parent)) bones.AddBone(id, parent, std::string(fields_[1]), "SMD: bone");
    }
  }

  void ReadFrames() {
    const int boneCount = skeleton_.RootBones().BoneCount() - 1;
    const int firstFrame = skeleton_.Frames().Count();
    // Every frame gets an entry per bone, listed or not. A bone line takes more than ten bytes, so
    // frames needing more entries than the file has bytes list almost none of their bones: such a
    // file would size the skeleton far beyond itself.
    uint64_t entries = 0;
    while (NextSectionLine("skeleton")) {
      if (!lines_.Line().starts_with("time ")) FailSMD("time not found, got: " + std::string(lines_.Line()));
      if ((entries += uint64_t(boneCount)) > text_.size())
        FailSMD(Format("SMD: frame %d of %d bones leaves most of its bones unlisted", skeleton_.Frames().Count(), boneCount));
      TSkeletonFrame& frame = AppendSkeletonFrame(skeleton_, sfkEulerAngles, 0);
      const std::string_view time = lines_.Line();
      std::string name;
      name.reserve(file_.ResourceName().size() + 1 + time.size());
      name.append(file_.ResourceName()).append(1, ' ').append(time);
      frame.SetName(std::move(name));
      for (lines_.Next(); lines_.First() == ' ' || obj_text::IsDigit(lines_.First()); lines_.Next()) {
        int id = 0;
        float values[6];
        if (!ReadPlainBoneLine(id, values)) {
          Split();
          NeedFields(7);
          id = FieldInt(fields_[0]);
          for (int k = 0; k < 6; ++k) values[k] = FieldFloat(fields_[size_t(k + 1)]);
        }
        // Entries are padded up to the bone's id: an id beyond the bones would make too many.
        if (id >= boneCount) FailSMD(Format("Invalid number of bones in frame %d", skeleton_.Frames().Count()));
        while (frame.Position().Count() < id) {
          frame.Position().AppendXYZ(0, 0, 0);
          frame.Rotation().AppendXYZ(0, 0, 0);
        }
        frame.Position().AppendXYZ(values[0], values[1], values[2]);
        frame.Rotation().AppendXYZ(values[3], values[4], values[5]);
      }
      if (frame.Position().Count() > boneCount) FailSMD(Format("Invalid number of bones in frame %d", skeleton_.Frames().Count()));
      while (frame.Position().Count() < boneCount) {
        frame.Position().AppendXYZ(0, 0, 0);
        frame.Rotation().AppendXYZ(0, 0, 0);
      }
    }
    const std::string& name = file_.ResourceName();
    AddSkeletonAnimation(file_, name.substr(0, name.find('.')), firstFrame, skeleton_.Frames().Count() - 1);
  }

  // The bone id, position and rotation of the current line when its first seven fields are plain
  // numbers, read in place as the general split and conversion would read them; false for any
  // other line. Fields after them are not read.
  bool ReadPlainBoneLine(int& id, float (&values)[6]) {
    if (!plainCorners_) return false;
    TPlainFields fields(text_, lines_.Start());
    if (!fields.Int(id)) return false;
    for (float& value : values)
      if (!fields.Decimal(value)) return false;
    return true;
  }

  // The number of the corner of the current line among the distinct corners: an earlier one when
  // the line repeats its line, else one read from it.
  int ReadCorner() {
    if (lines_.AtEnd() || (lines_.First() == 'e' && lines_.Line() == "end")) FailSMD("SMD: the file ends inside a triangle");
    const size_t start = lines_.Start();
    if (repeats_) {
      if (const auto [recent, end] = repeats_->FindRecent(text_, start); recent >= 0) {
        lines_.NextFrom(end);
        return recent;
      }
    }
    const auto [lineEnd, hash] = HashLine(text_, readable_, start);
    const std::string_view line = text_.substr(start, lineEnd - start);
    const int next = int(corners_.size());
    const int same = repeats_ ? repeats_->Find(line, hash, next) : -1;
    if (same < 0) ReadNewCorner(corners_.emplace_back());
    lines_.NextFrom(lineEnd);
    const int corner = same < 0 ? next : same;
    if (repeats_) repeats_->KeepRecent(line, corner);
    return corner;
  }

  // Reads the corner of the current line into `c`, setting every field of it (in place: each copy
  // of a corner costs as much as a look-up of its line), and leaves the line current.
  void ReadNewCorner(TSMDCorner& c) {
    c.FirstBone = uint32_t(cornerBones_.size());
    size_t end = ReadShortCorner(c);
    if (end == std::string_view::npos) {
      cornerBones_.resize(c.FirstBone);
      end = ReadPlainCorner(c);
    }
    if (end == std::string_view::npos) {
      cornerBones_.resize(c.FirstBone);
      ReadSplitCorner(c);
    }
    c.BoneCount = uint32_t(cornerBones_.size() - c.FirstBone);
  }

  // The corner of the current line when its numbers take the short forms files are written in,
  // giving where the line ends: the fields and points are found first, all at once, and then
  // converted side by side. npos, perhaps with some bones appended, for any other line, and for
  // the lines too near either end of the text for the masks' window and the words either side of
  // a point (ReadPlainCorner reads those, to the same values). Everything it calls is inlined,
  // the conversions above all: the compiler's own choice varies with the code around.
  __attribute__((flatten)) size_t ReadShortCorner(TSMDCorner& c) {
    constexpr size_t kNotShort = std::string_view::npos;
    using model_text::TLineFields;
    const size_t start = lines_.Start();
    if (start < 8 || readable_ - start < size_t(TLineFields::kWindow + 16)) return kNotShort;
    const char* const line = text_.data() + start;
    TLineFields& fields = lineFields_;
    if (!fields.Scan(line) || fields.Count() < 9 || fields.Points() < 8) return kNotShort;
    // Decimal k takes the line's point k: a field given another's point, or a field without one
    // or with two, leaves bytes that are no digits where its digits are read.
    // Inlined, as the compiler would not for nine calls: the numbers of a line then overlap.
    // Both give 0 or 1 as a number, so that the nine results combine with & rather than branch.
    auto integer = [&](int i, int& value) __attribute__((always_inline)) -> unsigned { return fields.Integer(line, i, value); };
    auto decimal = [&](int i, int k, float& value) __attribute__((always_inline)) -> unsigned {
      const bool negative = line[fields.Start(i)] == '-';
      const int point = fields.Point(k);
      return obj_text::ReadDecimalAroundPoint(line + point, point - fields.Start(i) - negative, fields.End(i) - point - 1, negative, value);
    };
    int bone = 0;
    float values[8] = {};
    // One test for all nine: the fields of usual lines all pass.
    const bool read = integer(0, bone) & decimal(1, 0, values[0]) & decimal(2, 1, values[1]) & decimal(3, 2, values[2]) &
                      decimal(4, 3, values[3]) & decimal(5, 4, values[4]) & decimal(6, 5, values[5]) &
                      decimal(7, 6, values[6]) & decimal(8, 7, values[7]);
    if (!read) return kNotShort;
    c.Position = {values[0], values[1], values[2]};
    c.Normal = {values[3], values[4], values[5]};
    c.U = values[6], c.V = values[7];
    const size_t end = start + size_t(fields.LineEnd());
    if (fields.Count() == 9) {
      cornerBones_.push_back({bone, 1});
      return end;
    }
    // Fields after the weights the line names are not read, as ReadPlainCorner leaves them.
    int n = 0;
    if (!integer(9, n) || n < 0 || n > (fields.Count() - 10) / 2 || n > fields.Points() - 8) return kNotShort;
    for (int i = 0; i < n; ++i) {
      TVertexBoneWeight weight;
      if (!integer(10 + 2 * i, weight.BoneID) || !decimal(11 + 2 * i, 8 + i, weight.Weight)) return kNotShort;
      cornerBones_.push_back(weight);
    }
    return end;
  }

  // The corner of the current line when it holds plain numbers, read in one pass from the text,
  // giving where the line ends; npos, perhaps with some bones appended, when a field takes another
  // form or the line is short (the general split then reads it, or names what is wrong). A quote or
  // comma stops a number, so such fields go to the split; a zero byte, which ends a line's fields
  // there, is searched for once in the whole text.
  size_t ReadPlainCorner(TSMDCorner& c) {
    constexpr size_t kNotPlain = std::string_view::npos;
    if (!plainCorners_) return kNotPlain;
    TPlainFields fields(text_, lines_.Start());
    int bone = 0;
    float values[8];
    if (!fields.Int(bone)) return kNotPlain;
    for (float& value : values)
      if (!fields.Decimal(value)) return kNotPlain;
    c.Position = {values[0], values[1], values[2]};
    c.Normal = {values[3], values[4], values[5]};
    c.U = values[6], c.V = values[7];
    if (fields.AtLineEnd()) {
      cornerBones_.push_back({bone, 1});
      return fields.LineEnd();
    }
    int n = 0;
    if (!fields.Int(n) || n < 0) return kNotPlain;
    for (int i = 0; i < n; ++i) {
      TVertexBoneWeight weight;
      if (!fields.Int(weight.BoneID) || !fields.Decimal(weight.Weight)) return kNotPlain;
      cornerBones_.push_back(weight);
    }
    return fields.LineEnd();
  }

  void ReadSplitCorner(TSMDCorner& c) {
    Split();
    NeedFields(9);
    c.Position = {FieldFloat(fields_[1]), FieldFloat(fields_[2]), FieldFloat(fields_[3])};
    c.Normal = {FieldFloat(fields_[4]), FieldFloat(fields_[5]), FieldFloat(fields_[6])};
    c.U = FieldFloat(fields_[7]), c.V = FieldFloat(fields_[8]);
    if (fields_.size() < 10) {
      cornerBones_.push_back({FieldInt(fields_[0]), 1});
      return;
    }
    const int n = FieldInt(fields_[9]);
    if (n < 0 || size_t(n) > (fields_.size() - 10) / 2) FailSMD(Format("SMD: line %d names %d weights it does not hold", lines_.Index() + 1, n));
    for (int i = 0; i < n; ++i)
      cornerBones_.push_back({FieldInt(fields_[size_t(10 + 2 * i)]), FieldFloat(fields_[size_t(11 + 2 * i)])});
  }

  void ReadTriangles(TSkeletonMeshObject& object) {
    // All triangles first: the slots per vertex are then known before any vertex is stored.
    std::vector<TSMDTriangle> triangles;
    // A triangle of a usual file takes some 300 bytes (a material line, three corners); smaller
    // ones grow the list as it fills.
    triangles.reserve((text_.size() - lines_.Start()) / 256);
    // A distinct corner and a bone per corner at most, as most corners have; those of more grow the
    // bones' list.
    corners_.reserve(3 * std::max<size_t>(triangles.capacity(), 4));
    cornerBones_.reserve(corners_.capacity());
    if (text_.size() - lines_.Start() > kFewTrianglesBytes) repeats_.emplace();
    // Triangles run in groups of one material: a material line equal to the one before is known
    // without finding its end.
    std::string_view material, materialLine;
    while (true) {
      if (materialLine.empty() || !lines_.SkipLineEqualTo(materialLine)) {
        if (!NextSectionLine("triangles")) break;
        material = lines_.Line();
        materialLine = lines_.WholeLine();
        lines_.Next();
      }
      TSMDTriangle& t = triangles.emplace_back();
      t.Material = material;
      for (int& c : t.Corners) c = ReadCorner();
    }
    size_t slots = size_t(std::max(object.BoneSlotsPerVertex(), 1));
    for (const TSMDCorner& c : corners_) slots = std::max(slots, size_t(c.BoneCount));
    CheckBoneSlotTable("SMD", int64_t(corners_.size()), int64_t(slots), int64_t(cornerBones_.size()));
    object.SetBoneSlotsPerVertex(int(slots));
    AddTriangles(object, triangles, slots);
  }

  // Equal corners share one vertex, equal texture coordinates one entry (the first of each).
  void AddTriangles(TSkeletonMeshObject& object, const std::vector<TSMDTriangle>& triangles, size_t slots) {
    // The distinct corners make all vertices and coordinates, in the order they first appear.
    const size_t firsts = corners_.size();
    // A vertex's key: its bone slots (unused ones zero), then position and normal; of a size known
    // at compile time for one slot, the usual case.
    // A few keys are compared one by one, with no table to set up and free.
    const size_t vertexWords = slots * 2 + 6;
    if (slots == 1 && firsts <= kFewKeys) {
      TFewKeys<8> vertices;
      TFewKeys<2> texCoords;
      AddCorners(object, triangles, slots, vertices, texCoords);
    } else if (slots == 1) {
      TKeyIndex<8> vertices(vertexWords, firsts);
      TKeyIndex<2> texCoords(2, firsts);
      AddCorners(object, triangles, slots, vertices, texCoords);
    } else {
      TKeyIndex<0> vertices(vertexWords, firsts);
      TKeyIndex<2> texCoords(2, firsts);
      AddCorners(object, triangles, slots, vertices, texCoords);
    }
  }

  template <class TVertexKeys, class TTexCoordKeys>
  void AddCorners(TSkeletonMeshObject& object, const std::vector<TSMDTriangle>& triangles, size_t slots,
                  TVertexKeys& vertices, TTexCoordKeys& texCoords) {
    const size_t vertexWords = slots * 2 + 6;
    const int firsts = int(corners_.size());
    object.Vertices().EnsureCapacity(object.Vertices().Count() + firsts);
    object.Normals().EnsureCapacity(object.Normals().Count() + firsts);
    object.TexCoords().EnsureCapacity(object.TexCoords().Count() + firsts);
    object.ReserveWeightedVertices(object.WeightedVertexCount() + firsts);
    // A key of the usual few slots in place, of more on the heap.
    uint32_t keyInPlace[32];
    std::vector<uint32_t> keyOnHeap(vertexWords > std::size(keyInPlace) ? vertexWords : 0);
    uint32_t* const key = keyOnHeap.empty() ? keyInPlace : keyOnHeap.data();
    // The vertex and coordinates of each distinct corner.
    std::vector<TPlacedCorner> placed(corners_.size());
    static constexpr TVertexBoneWeight kNoBone{};
    for (size_t i = 0; i < corners_.size(); ++i) {
      const TSMDCorner& c = corners_[i];
      // Slot by slot, copies of a fixed size: most corners have one bone and one slot, and a
      // copy of a size known only at run time is a library call.
      const TVertexBoneWeight* first = cornerBones_.data() + c.FirstBone;
      for (size_t s = 0; s < slots; ++s) std::memcpy(&key[2 * s], s < c.BoneCount ? &first[s] : &kNoBone, sizeof kNoBone);
      std::memcpy(&key[slots * 2], &c.Position, 12);
      std::memcpy(&key[slots * 2 + 3], &c.Normal, 12);
      const auto [vertex, added] = vertices.FindOrAdd(key, object.Vertices().Count());
      if (added) {
        // The slots after the corner's bones start zero.
        object.AppendVertexBones(std::span(first, c.BoneCount));
        object.Vertices().AppendVector(c.Position.Vector());
        object.Normals().AppendVector(c.Normal.Vector());
      }
      const uint32_t uv[2] = {std::bit_cast<uint32_t>(c.U), std::bit_cast<uint32_t>(c.V)};
      const auto [texCoord, texAdded] = texCoords.FindOrAdd(uv, object.TexCoords().Count());
      if (texAdded) object.TexCoords().AppendXYZ(c.U, c.V, 0);
      placed[i] = {vertex, texCoord};
    }
    TGroupCorners corners;
    for (size_t t = 0; t < triangles.size(); ++t) {
      if (t == corners.RunEnd) corners = NewGroup(object, triangles, t);
      for (const int c : triangles[t].Corners) corners.Add(placed[size_t(c)]);
    }
  }

  struct TPlacedCorner {
    int Vertex, TexCoord;  // the vertex is also the normal's index
  };

  // The index lists of a face group, written in place: they are sized for the group's triangles
  // when it is made, so a corner is three stores rather than three appends.
  struct TGroupCorners {
    size_t RunEnd = 0;  // the first triangle after the group's
    int* Vertices = nullptr;
    int* Normals = nullptr;
    int* TexCoords = nullptr;
    int At = 0;
    void Add(TPlacedCorner corner) {
      Vertices[At] = corner.Vertex;
      Normals[At] = corner.Vertex;
      TexCoords[At] = corner.TexCoord;
      ++At;
    }
  };

  // A face group for the triangles from `first` on that share its material, its lists sized for
  // them.
  TGroupCorners NewGroup(TSkeletonMeshObject& object, const std::vector<TSMDTriangle>& triangles, size_t first) {
    auto* group = new TFGVertexNormalTexIndexList(&object.FaceGroups());
    group->SetMode(fgTriangles);
    group->SetMaterialName(std::string(triangles[first].Material));
    size_t last = first + 1;
    // The triangles of a run mostly hold the very same view of their material's name.
    auto sameMaterial = [&](std::string_view a) {
      const std::string_view b = triangles[first].Material;
      return (a.data() == b.data() && a.size() == b.size()) || a == b;
    };
    while (last < triangles.size() && sameMaterial(triangles[last].Material)) ++last;
    const int count = int(3 * (last - first));
    for (TIntegerList* list : {&group->VertexIndices(), &group->NormalIndices(), &group->TexCoordIndices()})
      list->SetCountForOverwrite(count);
    AddMaterial(group->MaterialName());
    return {last, group->VertexIndices().List(), group->NormalIndices().List(), group->TexCoordIndices().List()};
  }

  // A texture material of that name, unless the library has one already.
  void AddMaterial(const std::string& name) {
    TGLMaterialLibrary* library = mesh_.MaterialLibrary();
    if (!library || library->Materials()->FindByName(name)) return;
    if (SameText(name, "null.bmp")) {
      library->NewTextureMaterialFromFile(name, "");
      return;
    }
    const std::optional<std::string> path = ModelTextureFile(file_, name);
    if (!path) {
      if (!mesh_.IgnoreMissingTextures()) throw ETexture("Could not open file: " + name);
      library->NewTextureMaterialFromFile(name, "");
      return;
    }
    try {
      library->NewTextureMaterialFromFile(name, *path);
    } catch (const ETexture&) {
      if (!mesh_.IgnoreMissingTextures()) throw;
    }
  }

  TGLSMDVectorFile& file_;
  TGLBaseMesh& mesh_;
  TSkeleton& skeleton_;
  std::string_view text_;
  size_t readable_;
  TSMDLines lines_;
  bool plainCorners_;  // no zero byte in the text: corner and bone lines may take the one-pass read
  model_text::TLineFields lineFields_;
  std::vector<TSMDCorner> corners_;  // the distinct corners, in the order they first appear
  std::vector<TVertexBoneWeight> cornerBones_;
  std::optional<TRepeatedCorners> repeats_;  // for files of more than a few triangles
  TCommaFields fields_;
};

// ---- writing

// A formatted number line, with "." as decimal separator whatever the locale.
std::string NumberLine(std::string line) {
  std::replace(line.begin(), line.end(), ',', '.');
  return line;
}

// The bone a mesh without a skeleton is written on: a file needs one for its skeleton frame, and
// every corner names one.
constexpr int kStandInBone = 0;

void WriteBones(const TSkeletonBoneList& list, std::string& out) {
  if (list.Count() == 0) out += Format("%3d \"root\" %3d\r\n", kStandInBone, -1);
  for (TSkeletonBoneWalk walk(list); const TSkeletonBone* bone = walk.Next();) {
    const auto* parent = dynamic_cast<const TSkeletonBone*>(bone->Owner());
    out += Format("%3d \"%s\" %3d\r\n", bone->BoneNumber(), bone->Name().c_str(), parent ? parent->BoneNumber() : -1);
  }
}

// The skeleton's frames; a reader needs a skeleton section with a frame, so a skeleton without
// frames (or without bones, whose frames name none) is written with one frame of every bone at
// rest.
void WriteFrames(const TSkeleton& skeleton, std::string& out) {
  out += "skeleton\r\n";
  const TSkeletonFrameList& frames = skeleton.Frames();
  if (frames.Count() == 0 || skeleton.RootBones().Count() == 0) {
    std::vector<int> bones;
    for (TSkeletonBoneWalk walk(skeleton.RootBones()); const TSkeletonBone* bone = walk.Next();) bones.push_back(bone->BoneNumber());
    if (bones.empty()) bones.push_back(kStandInBone);
    out += "time 0\r\n";
    for (int bone : bones) out += Format("%3d 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\r\n", bone);
    out += "end\r\n";
    return;
  }
  for (int r = 0; r < frames.Count(); ++r) {
    const TSkeletonFrame& frame = *frames.FrameAt(r);
    out += Format("time %d\r\n", r);
    for (int s = 0; s < frame.Position().Count(); ++s) {
      const TAffineVector3f& p = frame.Position()[s];
      const TAffineVector3f rot = s < frame.Rotation().Count() ? frame.Rotation()[s] : TAffineVector3f{};
      out += NumberLine(Format("%3d %.6f %.6f %.6f %.6f %.6f %.6f", s, p.x, p.y, p.z, rot.x, rot.y, rot.z)) + "\r\n";
    }
  }
  out += "end\r\n";
}

// The corners of a run of triangles, three by three. Normals, coordinates and bones may be
// missing (empty): zero normals and coordinates and the fallback bone are written for them.
struct TSMDCorners {
  TAffineVectorList Positions, TexCoords, Normals;
  TAffineVectorList Bones;  // x: the bone of the corner's vertex
};

// The bone of each vertex of a skeletal object (the first of its weights) as the x of a vector,
// so that the corners take theirs as they take their positions; `fallback` for vertices without
// one. Empty for other objects.
void VertexBones(const TMeshObject& object, int fallback, TAffineVectorList& bones) {
  const auto* skeletal = dynamic_cast<const TSkeletonMeshObject*>(&object);
  if (!skeletal) return;
  for (int v = 0; v < object.Vertices().Count(); ++v) {
    const bool weighted = v < skeletal->WeightedVertexCount() && skeletal->BoneSlotsPerVertex() > 0;
    bones.AppendXYZ(float(weighted ? skeletal->VertexBoneWeights(v)[0].BoneID : fallback), 0, 0);
  }
}

// Unless `corners` has one entry per corner: the entries of `perVertex` (one per vertex, or
// empty) through the vertex indices by `mode`, as groups without an index list of their own for
// them mean; left empty where that does not give one per corner either.
void TakeThroughVertices(TFaceGroupMeshMode mode, const TAffineVectorList& perVertex, const TIntegerList& vertices,
                         const TSMDCorners& c, TAffineVectorList& corners) {
  if (corners.Count() == c.Positions.Count() || perVertex.Count() == 0) return;
  corners.Clear();
  TFGVertexIndexList::AppendIndexed(mode, perVertex, &corners, vertices);
  if (corners.Count() != c.Positions.Count()) corners.Clear();
}

void WriteCorners(const std::string& material, const TSMDCorners& c, int fallbackBone, std::string& out) {
  // A material line is a name: an empty one would read as a blank line, which a reader passes over.
  const std::string& line = material.empty() ? std::string("null.bmp") : material;
  auto at = [](const TAffineVectorList& list, int i) { return i < list.Count() ? list[i] : TAffineVector3f{}; };
  for (int k = 0; k + 2 < c.Positions.Count(); k += 3) {
    out += line + "\r\n";
    for (int i = k; i < k + 3; ++i) {
      const int bone = i < c.Bones.Count() ? int(c.Bones[i].x) : fallbackBone;
      const TAffineVector3f p = c.Positions[i], normal = at(c.Normals, i), uv = at(c.TexCoords, i);
      out += NumberLine(Format("%3d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f", bone, p.x, p.y, p.z, normal.x, normal.y,
                               normal.z, uv.x, uv.y)) + "\r\n";
    }
  }
}

// Every triangle of the object: those of each face group under its material, or, for an object
// not drawn by face groups, its vertex list as triangles or a strip.
void WriteTriangles(const TMeshObject& object, int fallbackBone, std::string& out) {
  TAffineVectorList bones;
  VertexBones(object, fallbackBone, bones);
  const int n = object.Vertices().Count();
  const TAffineVectorList none;
  // Lists of one entry per vertex; others do not belong to the vertices.
  const TAffineVectorList& normals = object.Normals().Count() == n ? object.Normals() : none;
  const TAffineVectorList& texCoords = object.TexCoords().Count() == n ? object.TexCoords() : none;
  auto write = [&](const std::string& material, TFaceGroupMeshMode mode, const TIntegerList& vertices, TSMDCorners& c) {
    TakeThroughVertices(mode, normals, vertices, c, c.Normals);
    TakeThroughVertices(mode, texCoords, vertices, c, c.TexCoords);
    TakeThroughVertices(mode, bones, vertices, c, c.Bones);
    WriteCorners(material, c, fallbackBone, out);
  };
  if (object.Mode() != moFaceGroups) {
    TIntegerList all;
    for (int v = 0; v < n; ++v) all.AppendValue(v);
    const TFaceGroupMeshMode mode = object.Mode() == moTriangles ? fgTriangles : fgTriangleStrip;
    TSMDCorners c;
    TFGVertexIndexList::AppendIndexed(mode, object.Vertices(), &c.Positions, all);
    write("", mode, all, c);
    return;
  }
  for (int g = 0; g < object.FaceGroups().Count(); ++g) {
    const auto* group = dynamic_cast<const TFGVertexIndexList*>(object.FaceGroups().FaceGroupAt(g));
    if (!group) continue;
    // Groups that index normals or coordinates apart, or hold coordinates of their own, give
    // those; the rest are taken through the vertices, where there is one per vertex.
    const bool ownIndices = dynamic_cast<const TFGVertexNormalTexIndexList*>(group);
    const bool ownTexCoords = ownIndices || dynamic_cast<const TFGIndexTexCoordList*>(group);
    TSMDCorners c;
    group->AppendTriangles(&c.Positions, ownTexCoords ? &c.TexCoords : nullptr, ownIndices ? &c.Normals : nullptr);
    write(group->MaterialName(), group->Mode(), group->VertexIndices(), c);
  }
}

}  // namespace

void TGLSMDVectorFile::LoadDataFromStream(TStream& stream) {
  TStreamBytes bytes(stream);
  const std::string_view text(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
  model_text::RefuseUtf16Text(text);
  if (text.size() >= kPaddedCopyBytes) {
    TSMDReader(*this, text, text.size()).Read();
  } else {
    // A small text is read from a copy followed by line breaks, so that its last lines too can be
    // read in windows of bytes: copying it costs less than reading them one byte at a time. The
    // copy lies on the stack (a load of a small file makes enough blocks as it is).
    char copy[kPaddedCopyBytes + kPadding];
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    std::memset(copy + text.size(), '\n', kPadding);
    TSMDReader(*this, std::string_view(copy, text.size()), text.size() + kPadding).Read();
  }
  bytes.Finish(bytes.Size());
}

void TGLSMDVectorFile::SaveDataToStream(TStream& stream) {
  const TGLBaseMesh& mesh = *Owner();
  const TSkeletonRootBoneList& roots = mesh.Skeleton().RootBones();
  std::string out = "version 1\r\nnodes\r\n";
  WriteBones(roots, out);
  out += "end\r\n";
  WriteFrames(mesh.Skeleton(), out);
  if (mesh.MeshObjects().Count() > 0) {
    // Every mesh object is written, skeletal or not: those without bone weights on the first bone.
    const int fallbackBone = roots.Count() > 0 ? roots.BoneAt(0)->BoneNumber() : kStandInBone;
    out += "triangles\r\n";
    for (int i = 0; i < mesh.MeshObjects().Count(); ++i) WriteTriangles(*mesh.MeshObjects().MeshObjectAt(i), fallbackBone, out);
    out += "end\r\n";
  }
  stream.WriteBuffer(out.data(), int64_t(out.size()));
}

}  // namespace kv

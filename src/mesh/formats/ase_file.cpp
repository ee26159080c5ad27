// Reading ASE files: lines classified by the keywords they hold, blocks of materials and geometric
// objects, and the conversion of each object into a mesh object.
#include "mesh/formats/ase_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/material/lib_material.h"
#include "core/material/material.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "core/persist/byte_reader.h"
#include "mesh/base_mesh.h"
#include "mesh/face_group.h"
#include "mesh/formats/model_text.h"
#include "mesh/formats/obj_text.h"
#include "mesh/formats/plain_integer.h"
#include "mesh/formats/skeleton_building.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TGLASEVectorFile, TVectorFile)

namespace {

enum TASETag : int {
  kUnknown = -1,
  kComment, kScene, kGeomobject, kNodeName, kNodeTm, kInheritPos, kInheritRot, kInheritScl, kTmRow0, kTmPos,
  kTmRotaxis, kTmRotangle, kTmScale, kTmScaleaxis, kTmScaleaxisang, kMesh, kTimevalue, kMeshNumvertex,
  kMeshNumfaces, kMeshVertex, kMeshVertexList, kMeshFace, kMeshFaceList, kMeshNormals, kMeshFacenormal,
  kMeshVertexnormal, kPropMotionblur, kPropCastshadow, kPropRecvshadow, kTmRow1, kTmRow2, kTmRow3,
  kMeshNumtvertex, kMeshTvertlist, kMeshNumtvfaces, kMeshTfacelist, kMeshMappingchannel, kMaterial,
  kMaterialList, kMaterialCount, kMaterialName, kMaterialClass, kMaterialAmbient, kMaterialDiffuse,
  kMaterialSpecular, kMaterialShine, kMaterialShinestrength, kMaterialTransparency, kMaterialWiresize,
  kNumsubmtls, kSubmaterial, kMaterialShading, kMaterialXpFalloff, kMaterialSelfillum, kMaterialFalloff,
  kMaterialXpType, kMapDiffuse, kMapAmbient, kMapGeneric, kMapSpecular, kMapShine, kMapShinestrength,
  kMapSelfillum, kMapOpacity, kMapFiltercolor, kMapBump, kMapReflect, kMapRefract, kMapName, kMapClass,
  kMapSubno, kMapAmount, kBitmap, kMapType, kUvwUOffset, kUvwVOffset, kUvwUTiling, kUvwVTiling, kUvwAngle,
  kUvwBlur, kUvwBlurOffset, kUvwNouseAmt, kUvwNoiseSize, kUvwNoiseLevel, kUvwNoisePhase, kBitmapFilter,
  kMeshSmoothing, kMeshMtlid, kMaterialRef,
};
constexpr std::string_view kKeywords[] = {
    "COMMENT", "SCENE", "GEOMOBJECT", "NODE_NAME", "NODE_TM", "INHERIT_POS", "INHERIT_ROT", "INHERIT_SCL",
    "TM_ROW0", "TM_POS", "TM_ROTAXIS", "TM_ROTANGLE", "TM_SCALE", "TM_SCALEAXIS", "TM_SCALEAXISANG", "MESH",
    "TIMEVALUE", "MESH_NUMVERTEX", "MESH_NUMFACES", "MESH_VERTEX", "MESH_VERTEX_LIST", "MESH_FACE",
    "MESH_FACE_LIST", "MESH_NORMALS", "MESH_FACENORMAL", "MESH_VERTEXNORMAL", "PROP_MOTIONBLUR",
    "PROP_CASTSHADOW", "PROP_RECVSHADOW", "TM_ROW1", "TM_ROW2", "TM_ROW3", "MESH_NUMTVERTEX",
    "MESH_TVERTLIST", "MESH_NUMTVFACES", "MESH_TFACELIST", "MESH_MAPPINGCHANNEL", "MATERIAL",
    "MATERIAL_LIST", "MATERIAL_COUNT", "MATERIAL_NAME", "MATERIAL_CLASS", "MATERIAL_AMBIENT",
    "MATERIAL_DIFFUSE", "MATERIAL_SPECULAR", "MATERIAL_SHINE", "MATERIAL_SHINESTRENGTH",
    "MATERIAL_TRANSPARENCY", "MATERIAL_WIRESIZE", "NUMSUBMTLS", "SUBMATERIAL", "MATERIAL_SHADING",
    "MATERIAL_XP_FALLOFF", "MATERIAL_SELFILLUM", "MATERIAL_FALLOFF", "MATERIAL_XP_TYPE", "MAP_DIFFUSE",
    "MAP_AMBIENT", "MAP_GENERIC", "MAP_SPECULAR", "MAP_SHINE", "MAP_SHINESTRENGTH", "MAP_SELFILLUM",
    "MAP_OPACITY", "MAP_FILTERCOLOR", "MAP_BUMP", "MAP_REFLECT", "MAP_REFRACT", "MAP_NAME", "MAP_CLASS",
    "MAP_SUBNO", "MAP_AMOUNT", "BITMAP", "MAP_TYPE", "UVW_U_OFFSET", "UVW_V_OFFSET", "UVW_U_TILING",
    "UVW_V_TILING", "UVW_ANGLE", "UVW_BLUR", "UVW_BLUR_OFFSET", "UVW_NOUSE_AMT", "UVW_NOISE_SIZE",
    "UVW_NOISE_LEVEL", "UVW_NOISE_PHASE", "BITMAP_FILTER", "MESH_SMOOTHING", "MESH_MTLID", "MATERIAL_REF",
};
constexpr int kKeywordCount = int(std::size(kKeywords));
constexpr int kMaxTextureChannels = 12;
constexpr int kMaxBlockDepth = 256;

// The keywords as one automaton over a line's characters (Aho-Corasick): each state is the longest
// keyword beginning the text just read ends with, and knows the latest keyword (in table order)
// ending there. A line gets the latest keyword it holds anywhere.
class TASEKeywordIndex {
public:
  TASEKeywordIndex() {
    for (int c = 0; c < 256; ++c) symbols_[size_t(c)] = uint8_t(Symbol(char(c)));
    // The tree of the keywords' letters.
    states_.emplace_back();
    for (int k = 0; k < kKeywordCount; ++k) {
      size_t state = 0;
      for (char c : kKeywords[k]) {
        uint16_t& next = states_[state].Next[symbols_[uint8_t(c)]];
        if (!next) {
          next = uint16_t(states_.size());
          states_.emplace_back();
        }
        state = states_[state].Next[symbols_[uint8_t(c)]];
      }
      states_[state].Latest = int16_t(k);
    }
    // Breadth first, each state's fallback (the longest proper suffix that is a state) is known
    // before its children: missing moves take the fallback's, and keywords ending at the fallback
    // end here too.
    std::vector<uint16_t> fallback(states_.size(), 0), queue;
    for (uint16_t child : states_[0].Next)
      if (child) queue.push_back(child);
    for (size_t head = 0; head < queue.size(); ++head) {
      const uint16_t state = queue[head];
      TState& here = states_[state];
      here.Latest = std::max(here.Latest, states_[fallback[state]].Latest);
      for (size_t symbol = 0; symbol < kSymbols; ++symbol) {
        uint16_t& next = here.Next[symbol];
        const uint16_t fallbackNext = states_[fallback[state]].Next[symbol];
        if (next) {
          fallback[next] = fallbackNext;
          queue.push_back(next);
        } else {
          next = fallbackNext;
        }
      }
    }
    for (std::string_view keyword : kKeywords) AddWord(keyword);
  }
  // The latest keyword the line holds. A keyword lies within a run of its own characters, so the
  // line's words are taken apart: its first word (its keyword, nearly always) is looked up whole,
  // and only the rest is followed through the states.
  TASETag TagOf(std::string_view line) const {
    size_t start = 0;
    while (start < line.size() && symbols_[uint8_t(line[start])] == kNone) ++start;
    size_t stop = start;
    while (stop < line.size() && symbols_[uint8_t(line[stop])] != kNone) ++stop;
    const int first = WordTag(line.substr(start, stop - start));
    return TASETag(std::max(first, Follow(line.substr(stop))));
  }

private:
  // The latest keyword within `text`, following the states character by character.
  int Follow(std::string_view text) const {
    int best = kUnknown;
    size_t state = 0;
    for (char c : text) {
      // Outside a keyword only a capital can begin one: the rest of the line is passed over
      // without following the states.
      if (state == 0 && (c < 'A' || c > 'Z')) continue;
      const uint8_t symbol = symbols_[uint8_t(c)];
      state = symbol == kNone ? 0 : states_[state].Next[symbol];
      best = std::max(best, int(states_[state].Latest));
    }
    return best;
  }
  // The latest keyword within a run of keyword characters: known at once for a keyword itself.
  int WordTag(std::string_view word) const {
    if (word.empty()) return kUnknown;
    for (size_t slot = WordSlot(word);; slot = (slot + 1) % kWordSlots) {
      const TWordEntry& entry = words_[slot];
      if (entry.Word.empty()) return Follow(word);
      if (entry.Word == word) return entry.Tag;
    }
  }
  static constexpr size_t kWordSlots = 256;  // more than twice the keywords: short probes
  static size_t WordSlot(std::string_view word) {
    return (word.size() * 0x9E3779B1u ^ uint8_t(word[0]) * 31u ^ uint8_t(word.back()) * 131u ^ uint8_t(word[word.size() / 2]) * 7u) %
           kWordSlots;
  }
  void AddWord(std::string_view word) {
    size_t slot = WordSlot(word);
    while (!words_[slot].Word.empty()) slot = (slot + 1) % kWordSlots;
    words_[slot] = {word, int16_t(Follow(word))};
  }
  struct TWordEntry {
    std::string_view Word;
    int16_t Tag = kUnknown;
  };
  std::array<TWordEntry, kWordSlots> words_{};

  // Keywords are written in capitals, digits and underscores: 37 symbols; kNone for any other
  // character, which no keyword spans.
  static constexpr size_t kSymbols = 37;
  static constexpr uint8_t kNone = 255;
  static uint8_t Symbol(char c) {
    if (c >= 'A' && c <= 'Z') return uint8_t(c - 'A');
    if (c >= '0' && c <= '9') return uint8_t(26 + (c - '0'));
    return c == '_' ? 36 : kNone;
  }
  struct TState {
    std::array<uint16_t, kSymbols> Next{};  // the state after each symbol
    int16_t Latest = kUnknown;              // the latest keyword ending at this state
  };
  std::array<uint8_t, 256> symbols_;
  std::vector<TState> states_;
};

const TASEKeywordIndex& KeywordIndex() {
  static const TASEKeywordIndex index;
  return index;
}

struct TASEChoice {
  TASEMapKind Kind;
  int SubMaterial;
};
TASEChoice textureChoice{asemkDiffuse, -1}, lightMapChoice{asemkAmbient, -1};

// The map keyword of each map kind.
constexpr TASETag kMapKindTags[] = {kMapGeneric, kMapAmbient,  kMapDiffuse, kMapSpecular, kMapShine,   kMapShinestrength,
                                    kMapSelfillum, kMapOpacity, kMapFiltercolor, kMapBump, kMapReflect, kMapRefract};

struct TASETextureMap {
  TASETag Kind = kUnknown;
  std::string Name, Class, Bitmap;
  int No = 0, NoiseLevel = 0;
  float Amount = 0, UOffset = 0, VOffset = 0, UTiling = 0, VTiling = 0, Angle = 0, Blur = 0, BlurOffset = 0,
        NoiseAmount = 0, NoiseSize = 0, NoisePhase = 0;
};

struct TASESubMaterial {
  std::string Name;
  TAffineVector3f Ambient{}, Diffuse{}, Specular{};
  float Shine = 0, ShineStrength = 0, Transparency = 0, WireSize = 0, SelfIllumination = 0;
  std::vector<TASETextureMap> TextureMaps;
};

struct TASEMaterial : TASESubMaterial {
  std::vector<TASESubMaterial> SubMaterials;
};

struct TASEFace {
  int V[3] = {0, 0, 0};
  TAffineVector3f Normal{}, CornerNormals[3]{};
  int TripleCount = 0;  // texture-channel triples given so far
  size_t Line = 0;      // where the face line starts, for messages
};

// One geometric object as read, before its conversion.
struct TASEMeshObject {
  std::vector<TASEFace> Faces;
  std::vector<TAffineVector3f> Vertices;
  std::vector<std::vector<TAffineVector3f>> Channels;           // (u, v, w) per texture vertex
  std::vector<std::vector<std::array<int, 3>>> ChannelTriples;  // per channel, per face
  size_t AnnouncedTextureVertices = 0;  // by the count line before the next texture vertex list
  bool HasNormals = false;
  int MaterialID = -1;
  size_t MaterialLine = 0;
};

}  // namespace

void SetASETextureMapChoice(TASEMapKind kind, int subMaterial) { textureChoice = {kind, subMaterial}; }
void SetASELightMapChoice(TASEMapKind kind, int subMaterial) { lightMapChoice = {kind, subMaterial}; }

class TASEReader {
public:
  TASEReader(TGLASEVectorFile& file, std::string_view text)
      : file_(file), mesh_(*file.Owner()), text_(text), textEnd_(text.data() + text.size()) {
    opening_.Find(text, '{');
    closing_.Find(text, '}');
    nextCR_ = text.find('\r');
    MoveTo(0);
  }

  void Read() {
    while (!AtEnd()) {
      switch (const TASETag tag = Tag()) {
        case kComment: file_.comment_ = Quoted(), Next(); break;
        case kGeomobject: ReadGeomObject(); break;
        case kMaterialList: ReadMaterialList(); break;
        case kPropMotionblur: case kPropCastshadow: case kPropRecvshadow: {
          const bool on = Line().find('1') != std::string_view::npos;
          (tag == kPropMotionblur ? file_.motionBlur_ : tag == kPropCastshadow ? file_.castShadow_ : file_.receiveShadow_) = on;
          Next();
          break;
        }
        default:
          if (at_ == 0) file_.header_ = std::string(Line());
          Skip();
      }
    }
  }

private:
  // Lines end at CR LF, CR or LF. Only the lines the reader comes to are looked for: the lines of a
  // skipped block are passed by the places of its braces.
  std::string_view Line() const { return line_; }
  bool AtEnd() const { return at_ >= text_.size(); }
  // Makes the line starting at `start` the current one.
  void MoveTo(size_t start) {
    at_ = start;
    if (AtEnd()) return void(line_ = {});
    // The next CR is looked for again only once passed, as most files have none or one per line.
    if (nextCR_ < start) nextCR_ = text_.find('\r', start);
    const size_t end = std::min({text_.find('\n', start), nextCR_, text_.size()});
    line_ = text_.substr(start, end - start);
  }
  // Where the line after the current one starts (beyond the text after the last).
  size_t NextStart() const { return LineEnd(text_, at_ + line_.size()); }
  void Next() { MoveTo(NextStart()); }
  // Past the line break at `end`: CR LF counts as one.
  static size_t LineEnd(std::string_view text, size_t end) {
    return end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
  }
  // The number of the line starting at `start`, counted from 1 (for messages only).
  size_t LineNumber(size_t start) const {
    size_t number = 1;
    for (size_t at = 0; at < start && at < text_.size(); ++number)
      at = LineEnd(text_, std::min(text_.find_first_of("\r\n", at), text_.size()));
    return number;
  }
  TASETag Tag() const { return KeywordIndex().TagOf(Line()); }
  // Whether the current line holds a "{" or a "}".
  bool Opens() { return opening_.Within(Line()); }
  bool Closes() { return closing_.Within(Line()); }

  [[noreturn]] void Fail(const std::string& message, size_t lineStart) const {
    throw EReadError(Format("ASE: line %d: %s", int(LineNumber(lineStart)), message.c_str()));
  }
  [[noreturn]] void Fail(const std::string& message) const { Fail(message, at_); }

  // Moves past the current line, and past the whole block when it opens one.
  void Skip() {
    if (!Opens()) return Next();
    const size_t opened = at_;
    for (int depth = 1; depth > 0;) {
      // Only lines holding a brace change the depth: the next one is the line of the next brace.
      const size_t from = NextStart();
      const size_t brace = std::min(opening_.NextFrom(from), closing_.NextFrom(from));
      if (brace >= text_.size()) Fail("the block opened here does not end", opened);
      size_t start = brace;
      while (start > from && text_[start - 1] != '\n' && text_[start - 1] != '\r') --start;
      MoveTo(start);
      if (Opens() && ++depth > kMaxBlockDepth) Fail(Format("blocks nested deeper than %d", kMaxBlockDepth));
      if (Closes()) --depth;
    }
    Next();
  }

  // Calls onLine for each line of the block the current line opens, up to the line that closes it,
  // which it passes; onLine moves on by at least one line.
  template <class OnLine>
  void ReadBlock(OnLine onLine) {
    const size_t opened = at_;
    for (Next();;) {
      if (AtEnd()) Fail("the block opened here does not end", opened);
      if (Closes()) break;
      onLine(Tag());
    }
    Next();
  }
  // A block whose every line is a list entry: the entries' keywords are not looked for, as they
  // are the bulk of a file and their meaning comes from the block. onEntry splits the line's words
  // where it needs them.
  template <class OnEntry>
  void ReadList(OnEntry onEntry) {
    const size_t opened = at_;
    for (Next();; Next()) {
      if (AtEnd()) Fail("the block opened here does not end", opened);
      if (Closes()) break;
      onEntry();
    }
    Next();
  }

  // ---- values

  // The line's first kMaxWords words (no value lies further; a face line runs on with its smoothing
  // group and material, which are not read).
  static constexpr size_t kMaxWords = 8;
  void SplitWords() {
    wordCount_ = 0;
    const std::string_view line = Line();
    const char* p = line.data();
    const char* const end = p + line.size();
    while (wordCount_ < kMaxWords) {
      while (p != end && IsWordBlank(*p)) ++p;
      if (p == end) break;
      const char* const start = p;
      p = WordEnd(p, end);
      words_[wordCount_++] = std::string_view(start, size_t(p - start));
    }
  }
  // Only spaces and tabs separate words.
  static bool IsWordBlank(char c) { return c == ' ' || c == '\t'; }
  // The first space or tab from `p` on, or `end`: eight characters at a time while the text (not
  // only the line) holds them.
  const char* WordEnd(const char* p, const char* end) const {
    while (p < end && textEnd_ - p >= 8) {
      uint64_t bytes;
      std::memcpy(&bytes, p, sizeof bytes);
      // A byte of each half is zero where the character is a space or a tab; the lowest flagged
      // byte is exact (flags above a zero byte may be false).
      auto zeroBytes = [](uint64_t v) { return (v - 0x0101010101010101) & ~v & 0x8080808080808080; };
      if (const uint64_t blanks = zeroBytes(bytes ^ 0x2020202020202020) | zeroBytes(bytes ^ 0x0909090909090909))
        return std::min(p + std::countr_zero(blanks) / 8, end);
      p += 8;
    }
    if (p > end) return end;
    while (p != end && !IsWordBlank(*p)) ++p;
    return p;
  }
  std::string_view Word(size_t i) const { return i < wordCount_ ? words_[i] : std::string_view(); }

  // A number with "." or "," as decimal separator; a word that is no number gives 0, one beyond
  // the range of a float is an error.
  float Number(std::string_view word) const {
    float value = 0;
    // Plain decimals, the numbers of nearly every line, are read in place; any other form goes to
    // the general conversion.
    if (std::string_view rest = word; obj_text::CutPlainDecimal(rest, value) && rest.empty() && std::isfinite(value))
      return value;
    value = 0;
    if (!FieldFloatInRange(word, value)) Fail(Format("number %s out of range", std::string(word).c_str()));
    return value;
  }
  float Number(size_t word) const { return Number(Word(word)); }
  // A number rounded to the nearest integer.
  static constexpr int kExactInFloat = 1 << 24;
  int Rounded(size_t word) const {
    // Most such words are indices written as plain integers: one a float holds exactly is its own
    // nearest integer, with no conversion and rounding to go through.
    if (int plain = 0; ReadPlainInteger(Word(word), plain) && plain >= -kExactInFloat && plain <= kExactInFloat) return plain;
    const float value = Number(word);
    if (!(std::fabs(value) < 2147483520.0f)) Fail(Format("number %s out of range", std::string(Word(word)).c_str()));
    return int(std::lround(value));
  }
  int Integer(std::string_view word) const {
    if (int value = 0; ReadPlainInteger(word, value)) return value;
    try {
      return FieldInt(word);
    } catch (const EConvertError& e) {
      Fail(e.Message());
    }
  }
  TAffineVector3f Vector(size_t first) const { return {Number(first), Number(first + 1), Number(first + 2)}; }
  // The vector of a list line "<keyword> <index> <x> <y> <z>"; the index goes to checkIndex first.
  template <class CheckIndex>
  TAffineVector3f IndexedVector(CheckIndex checkIndex) {
    TAffineVector3f vector;
    if (int index = 0; PlainIndexedVector(index, vector)) {
      checkIndex(index);
      return vector;
    }
    SplitWords();
    checkIndex(Rounded(1));
    return Vector(2);
  }
  // The same read in place, without splitting the words first, when the index is a plain integer
  // and the numbers plain decimals, as nearly always; false, with nothing taken, for any other line.
  bool PlainIndexedVector(int& index, TAffineVector3f& vector) const {
    const char* p = line_.data();
    const char* const end = p + line_.size();
    auto skipBlanks = [&] {
      while (p != end && IsWordBlank(*p)) ++p;
    };
    skipBlanks();
    p = WordEnd(p, end);  // past the keyword
    skipBlanks();
    // The index as ReadPlainInteger reads a word, a digit at a time: indices are short.
    const bool negative = p != end && *p == '-';
    const char* const first = p + negative;
    const char* const limit = first + std::min<ptrdiff_t>(end - first, 10);
    int64_t read = 0;  // ten digits, one beyond the nine taken, overflow an int
    for (p = first; p != limit && obj_text::IsDigit(*p); ++p) read = read * 10 + (*p - '0');
    if (p == first || p - first > 9 || (p != end && !IsWordBlank(*p)) || read > kExactInFloat) return false;
    const int plain = negative ? -int(read) : int(read);
    float xyz[3];
    for (float& value : xyz) {
      skipBlanks();
      if (!(p = ReadLineDecimal(p, end, value))) return false;
    }
    index = plain, vector = {xyz[0], xyz[1], xyz[2]};
    return true;
  }
  // A plain decimal at `p` that ends the line (at `end`) or comes before a blank or tab; returns
  // its end, or nullptr for any other word. Away from the text's ends, the padded read takes it in
  // one step; the plain read takes the forms that read leaves (and both give the same float).
  const char* ReadLineDecimal(const char* p, const char* end, float& value) const {
    if (p - text_.data() >= ptrdiff_t(obj_text::kPaddingBefore) && textEnd_ - p >= ptrdiff_t(obj_text::kPaddingAfter))
      if (const char* const after = obj_text::ReadPaddedDecimal(p, value)) return after;
    const char* const after = obj_text::ReadPlainDecimal(p, end, value);
    if (!after || (after != end && !IsWordBlank(*after)) || !std::isfinite(value)) return nullptr;
    return after;
  }
  float ValueNumber() {
    SplitWords();
    return Number(1);
  }
  TAffineVector3f ValueVector() {
    SplitWords();
    return Vector(1);
  }
  // After the line's first double quote, without the line's last character (the closing quote).
  std::string Quoted() const {
    const std::string_view line = Line();
    const size_t quote = line.find('"');
    if (quote == std::string_view::npos || quote + 1 >= line.size()) return {};
    return std::string(line.substr(quote + 1, line.size() - quote - 2));
  }

  // ---- materials

  void ReadMaterialList() {
    ReadBlock([&](TASETag tag) {
      if (tag != kMaterial) return Skip();
      materials_.emplace_back();
      ReadMaterial(materials_.back(), &materials_.back().SubMaterials);
    });
  }

  // A material's block, or with subMaterials null a sub-material's.
  void ReadMaterial(TASESubMaterial& material, std::vector<TASESubMaterial>* subMaterials) {
    ReadBlock([&](TASETag tag) {
      switch (tag) {
        case kMaterialName: material.Name = Quoted(); break;
        case kMaterialAmbient: material.Ambient = ValueVector(); break;
        case kMaterialDiffuse: material.Diffuse = ValueVector(); break;
        case kMaterialSpecular: material.Specular = ValueVector(); break;
        case kMaterialShine: material.Shine = ValueNumber(); break;
        case kMaterialShinestrength: material.ShineStrength = ValueNumber(); break;
        case kMaterialTransparency: material.Transparency = ValueNumber(); break;
        case kMaterialWiresize: material.WireSize = ValueNumber(); break;
        case kMaterialSelfillum:
          if (subMaterials) return Skip();
          material.SelfIllumination = ValueNumber();
          break;
        case kSubmaterial:
          if (!subMaterials) return Skip();
          subMaterials->emplace_back();
          return ReadMaterial(subMaterials->back(), nullptr);
        default:
          if (tag < kMapDiffuse || tag > kMapRefract) return Skip();
          material.TextureMaps.emplace_back();
          return ReadTextureMap(material.TextureMaps.back(), tag);
      }
      Next();
    });
  }

  void ReadTextureMap(TASETextureMap& map, TASETag kind) {
    map.Kind = kind;
    ReadBlock([&](TASETag tag) {
      switch (tag) {
        case kMapName: map.Name = Quoted(); break;
        case kMapClass: map.Class = Quoted(); break;
        case kBitmap: map.Bitmap = Quoted(); break;
        case kMapSubno: SplitWords(), map.No = Rounded(1); break;
        case kUvwNoiseLevel: SplitWords(), map.NoiseLevel = Rounded(1); break;
        case kMapAmount: map.Amount = ValueNumber(); break;
        case kUvwUOffset: map.UOffset = ValueNumber(); break;
        case kUvwVOffset: map.VOffset = ValueNumber(); break;
        case kUvwUTiling: map.UTiling = ValueNumber(); break;
        case kUvwVTiling: map.VTiling = ValueNumber(); break;
        case kUvwAngle: map.Angle = ValueNumber(); break;
        case kUvwBlur: map.Blur = ValueNumber(); break;
        case kUvwBlurOffset: map.BlurOffset = ValueNumber(); break;
        case kUvwNouseAmt: map.NoiseAmount = ValueNumber(); break;
        case kUvwNoiseSize: map.NoiseSize = ValueNumber(); break;
        case kUvwNoisePhase: map.NoisePhase = ValueNumber(); break;
        default: return Skip();
      }
      Next();
    });
  }

  // ---- geometric objects

  void ReadGeomObject() {
    auto* object = new TMeshObject(&mesh_.MeshObjects());
    TASEMeshObject ase;
    ReadBlock([&](TASETag tag) {
      switch (tag) {
        case kNodeName: object->SetName(Quoted()), Next(); break;
        case kMesh: ReadMesh(ase); break;
        case kMaterialRef:
          SplitWords();
          ase.MaterialID = Rounded(1), ase.MaterialLine = at_;
          Next();
          break;
        default: Skip();  // the node transform among them: vertices stay as written
      }
    });
    Convert(*object, ase);
  }

  void ReadMesh(TASEMeshObject& ase) {
    ReadBlock([&](TASETag tag) {
      switch (tag) {
        case kTimevalue: case kMeshNumtvfaces: Next(); break;
        case kMeshNumvertex: ase.Vertices.reserve(AnnouncedCount()), Next(); break;
        case kMeshNumfaces: ase.Faces.reserve(AnnouncedCount()), Next(); break;
        case kMeshNumtvertex: ase.AnnouncedTextureVertices = AnnouncedCount(), Next(); break;
        case kMeshVertexList: ReadVertexList(ase); break;
        case kMeshFaceList: ReadFaceList(ase); break;
        case kMeshNormals: ReadNormals(ase); break;
        case kMeshTvertlist: ReadTextureVertices(ase); break;
        case kMeshTfacelist: ReadTextureFaces(ase); break;
        case kMeshMappingchannel:
          ReadBlock([&](TASETag inner) {
            switch (inner) {
              case kMeshNumtvfaces: Next(); break;
              case kMeshNumtvertex: ase.AnnouncedTextureVertices = AnnouncedCount(), Next(); break;
              case kMeshTvertlist: ReadTextureVertices(ase); break;
              case kMeshTfacelist: ReadTextureFaces(ase); break;
              default: Skip();
            }
          });
          break;
        default: Skip();
      }
    });
  }

  // The count of a "*MESH_NUM..." line, for sizing the list it announces: a plain integer, and no
  // more than one entry per eight bytes left (an entry's line is longer); 0 for any other.
  size_t AnnouncedCount() {
    SplitWords();
    int count = 0;
    if (!ReadPlainInteger(Word(1), count) || count < 0) return 0;
    return std::min(size_t(count), (text_.size() - at_) / 8);
  }

  void ReadVertexList(TASEMeshObject& ase) {
    ReadList([&] {
      ase.Vertices.push_back(IndexedVector([&](int index) {
        if (index != int(ase.Vertices.size())) Fail("unexpeted unsorted vertices");
      }));
    });
  }

  void ReadFaceList(TASEMeshObject& ase) {
    ReadList([&] {
      SplitWords();
      if (wordCount_ < 8) Fail("a face line needs its index and corners A, B and C");
      std::string_view index = words_[1];
      index.remove_suffix(1);  // the colon
      if (Integer(index) != int(ase.Faces.size())) Fail("unexpexted unsorted faces");
      TASEFace& face = ase.Faces.emplace_back();
      for (int k = 0; k < 3; ++k) face.V[k] = Integer(words_[size_t(3 + 2 * k)]);
      face.Line = at_;
    });
  }

  TASEFace& FaceAt(TASEMeshObject& ase, int index) {
    if (index < 0 || size_t(index) >= ase.Faces.size())
      Fail(Format("face %d is beyond the %d faces of the object", index, int(ase.Faces.size())));
    return ase.Faces[size_t(index)];
  }

  // Groups of four lines: a face's normal, then the normals of its corners A, B and C.
  void ReadNormals(TASEMeshObject& ase) {
    ase.HasNormals = true;
    int position = 0;
    TASEFace* face = nullptr;
    ReadList([&] {
      const int corner = position++ % 4;
      if (corner == 0) {
        const TAffineVector3f normal = IndexedVector([&](int index) { face = &FaceAt(ase, index); });
        face->Normal = normal;
        return;
      }
      const TAffineVector3f normal = IndexedVector([&](int vertex) {
        if (vertex != face->V[corner - 1])
          Fail(Format("Assertion failure: the normal of vertex %d is given for corner %d of a face on vertex %d", vertex,
                      corner - 1, face->V[corner - 1]));
      });
      face->CornerNormals[corner - 1] = normal;
    });
  }

  void ReadTextureVertices(TASEMeshObject& ase) {
    if (ase.Channels.size() >= size_t(kMaxTextureChannels)) Fail("texture channels count maximum reached");
    std::vector<TAffineVector3f>& channel = ase.Channels.emplace_back();
    channel.reserve(std::exchange(ase.AnnouncedTextureVertices, 0));
    ase.ChannelTriples.emplace_back();
    ReadList([&] {
      channel.push_back(IndexedVector([&](int index) {
        if (index != int(channel.size())) Fail("unexpected unsorted texture coordinates");
      }));
    });
  }

  // Each line gives its face the triple of the next channel: texture vertices of that channel.
  void ReadTextureFaces(TASEMeshObject& ase) {
    ReadList([&] {
      SplitWords();
      const int f = Rounded(1);
      TASEFace& face = FaceAt(ase, f);
      const int channel = face.TripleCount;
      if (size_t(channel) >= ase.Channels.size())
        Fail(Format("face %d gets texture coordinates of channel %d, the object has %d texture vertex lists", f, channel,
                    int(ase.Channels.size())));
      std::array<int, 3> triple;
      for (int k = 0; k < 3; ++k) {
        triple[size_t(k)] = Rounded(size_t(2 + k));
        if (triple[size_t(k)] < 0 || size_t(triple[size_t(k)]) >= ase.Channels[size_t(channel)].size())
          Fail(Format("texture vertex %d is beyond the %d of channel %d", triple[size_t(k)],
                      int(ase.Channels[size_t(channel)].size()), channel));
      }
      auto& triples = ase.ChannelTriples[size_t(channel)];
      if (triples.size() <= size_t(f)) triples.resize(ase.Faces.size());
      triples[size_t(f)] = triple;
      ++face.TripleCount;
    });
  }

  // ---- conversion

  void Convert(TMeshObject& object, const TASEMeshObject& ase) {
    object.SetMode(moFaceGroups);
    for (const TASEFace& face : ase.Faces)
      for (int v : face.V)
        if (v < 0 || size_t(v) >= ase.Vertices.size())
          Fail(Format("vertex %d is beyond the %d vertices of the object", v, int(ase.Vertices.size())), face.Line);
    const int channels = int(ase.Channels.size());
    TIntegerList corners;  // every face's three vertex indices, for normals made from the faces
    corners.SetCapacity(3 * int(ase.Faces.size()));
    if (channels > 0 || ase.HasNormals) {
      const int n = int(ase.Faces.size());
      object.Vertices().SetCapacity(3 * n);
      if (ase.HasNormals) object.Normals().SetCapacity(3 * n);
      if (channels > 0) object.TexCoords().SetCapacity(3 * n);
      if (channels > 1) object.LightmapTexCoords().SetCapacity(3 * n);
      // Every face takes the object's material: one group holds them all.
      TFGVertexIndexList* const group = n > 0 ? &NewGroupFor(object, ase, 0) : nullptr;
      for (int i = 0; i < n; ++i) {
        const TASEFace& face = ase.Faces[size_t(i)];
        for (int k = 0; k < 3; ++k) object.Vertices().AppendVector(ase.Vertices[size_t(face.V[k])]);
        if (ase.HasNormals)
          for (const TAffineVector3f& normal : face.CornerNormals) object.Normals().AppendVector(normal);
        if (channels > 0) {
          if (face.TripleCount != channels)
            Fail(Format("Assertion failure: the face has texture coordinates in %d channels, the object %d",
                        face.TripleCount, channels), face.Line);
          for (int k = 0; k < 3; ++k) object.TexCoords().AppendVector(ase.Channels[0][size_t(ase.ChannelTriples[0][size_t(i)][size_t(k)])]);
        }
        if (channels > 1)
          for (int k = 0; k < 3; ++k) {
            const TAffineVector3f& uv = ase.Channels[1][size_t(ase.ChannelTriples[1][size_t(i)][size_t(k)])];
            object.LightmapTexCoords().AppendST(uv.x, uv.y);
          }
        for (int k = 0; k < 3; ++k) {
          group->VertexIndices().AppendValue(3 * i + k);
          corners.AppendValue(3 * i + k);
        }
      }
    } else {
      auto* group = new TFGVertexIndexList(&object.FaceGroups());
      object.Vertices().SetCount(int(ase.Vertices.size()));
      std::copy(ase.Vertices.begin(), ase.Vertices.end(), object.Vertices().List());
      for (const TASEFace& face : ase.Faces)
        for (int v : face.V) corners.AppendValue(v);
      group->VertexIndices().Assign(&corners);
    }
    if (object.Normals().Count() == 0) object.GenerateNormals(corners, moTriangles, nullptr);
  }

  // A new face group of the object for its material's sub-material s (with no material, an
  // unnamed one).
  TFGVertexIndexList& NewGroupFor(TMeshObject& object, const TASEMeshObject& ase, int s) {
    const int m = ase.MaterialID;
    if (m >= 0 && size_t(m) >= materials_.size())
      Fail(Format("material %d is beyond the %d materials of the file", m, int(materials_.size())), ase.MaterialLine);
    auto* group = new TFGVertexIndexList(&object.FaceGroups());
    if (m < 0) return *group;
    const std::string label = materials_[size_t(m)].Name + std::to_string(m) + std::to_string(s);
    group->SetMaterialName(MaterialFor(m, s, label));
    group->SetLightmapIndex(LightMapFor(m, s, label));
    return *group;
  }

  // The first map of the chosen kind of the material itself or of its sub-material; nullptr if none.
  const TASETextureMap* ChosenMap(const TASEMaterial& material, TASEChoice choice) const {
    const TASESubMaterial* source = &material;
    if (choice.SubMaterial >= 0) {
      if (size_t(choice.SubMaterial) >= material.SubMaterials.size()) return nullptr;
      source = &material.SubMaterials[size_t(choice.SubMaterial)];
    }
    for (const TASETextureMap& map : source->TextureMaps)
      if (map.Kind == kMapKindTags[choice.Kind]) return Trim(map.Bitmap).empty() ? nullptr : &map;
    return nullptr;
  }

  // Loads the image a map names into the material's texture, enabled, modulating.
  void LoadMapImage(TGLLibMaterial& libMaterial, const TASETextureMap& map) {
    const std::string name = Trim(map.Bitmap);
    const std::optional<std::string> path = ModelTextureFile(file_, name);
    try {
      if (!path) throw ETexture("Could not open file: " + name);
      TGLTexture& texture = *libMaterial.Material()->Texture();
      texture.Image()->LoadFromFile(*path);
      texture.SetDisabled(false);
      texture.SetTextureMode(tmModulate);
    } catch (const ETexture&) {
      if (!mesh_.IgnoreMissingTextures()) throw;
    }
  }

  std::string MaterialFor(int m, int s, const std::string& label) {
    TGLMaterialLibrary* library = mesh_.MaterialLibrary();
    if (!library) return {};
    if (library->Materials()->FindByName(label)) return label;
    const TASEMaterial& source = materials_[size_t(m)];
    TGLLibMaterial* libMaterial = library->Materials()->NewMaterial();
    libMaterial->SetName(label);
    TGLFaceProperties& front = *libMaterial->Material()->FrontProperties();
    const TAffineVector3f &a = source.Ambient, &d = source.Diffuse, &p = source.Specular;
    front.Ambient()->SetColorVector({a.x, a.y, a.z, 1});
    front.Diffuse()->SetColorVector({d.x, d.y, d.z, 1});
    const float specular = 1 - source.Shine;
    front.Specular()->SetColorVector({p.x * specular, p.y * specular, p.z * specular, specular});
    const double shininess = std::round((1.0 - double(source.ShineStrength)) * 128.0);
    front.SetShininess(int(std::clamp(shininess, 0.0, double(kMaxShininess))));
    (void)s;
    if (const TASETextureMap* map = ChosenMap(source, textureChoice)) LoadMapImage(*libMaterial, *map);
    return label;
  }

  int LightMapFor(int m, int, const std::string& label) {
    TGLMaterialLibrary* library = mesh_.LightmapLibrary();
    if (!library) return -1;
    const TASETextureMap* map = ChosenMap(materials_[size_t(m)], lightMapChoice);
    if (!map) return -1;
    TGLLibMaterial* libMaterial = library->Materials()->FindByName(label);
    if (!libMaterial) {
      libMaterial = library->Materials()->NewMaterial();
      libMaterial->SetName(label);
      LoadMapImage(*libMaterial, *map);
    }
    return library->Materials()->IndexOf(libMaterial);
  }

  TGLASEVectorFile& file_;
  TGLBaseMesh& mesh_;
  // Where one brace character stands in the text, found once: lines are asked about in file order,
  // so whether a line holds one is a look at the next place not before it.
  class TCharPlaces {
  public:
    void Find(std::string_view text, char c) {
      start_ = text.data();
      for (size_t at = text.find(c); at != std::string_view::npos; at = text.find(c, at + 1)) places_.push_back(at);
    }
    // The first place at or after `at`, or npos; asked with `at` never decreasing.
    size_t NextFrom(size_t at) {
      while (next_ < places_.size() && places_[next_] < at) ++next_;
      return next_ < places_.size() ? places_[next_] : std::string_view::npos;
    }
    bool Within(std::string_view line) {
      const size_t begin = size_t(line.data() - start_);
      while (next_ < places_.size() && places_[next_] < begin) ++next_;
      return next_ < places_.size() && places_[next_] < begin + line.size();
    }

  private:
    const char* start_ = nullptr;
    std::vector<size_t> places_;
    size_t next_ = 0;
  };

  std::string_view text_;
  const char* textEnd_;
  std::string_view line_;                  // the current line, inside the text
  size_t nextCR_ = 0;                      // the first CR from the current line on, or npos
  TCharPlaces opening_, closing_;
  size_t at_ = 0;                          // where the current line starts
  std::array<std::string_view, kMaxWords> words_;  // of the current line, after SplitWords
  size_t wordCount_ = 0;
  std::vector<TASEMaterial> materials_;
};

namespace {

// The text as single-byte characters: UTF-16 text (with its byte-order mark) narrowed into
// `narrowed`, characters beyond one byte becoming '?'; a UTF-8 byte-order mark passed over. Other
// text is read in place.
std::string_view SingleByteText(std::string_view bytes, std::string& narrowed) {
  const bool little = bytes.starts_with("\xFF\xFE"), big = bytes.starts_with("\xFE\xFF");
  if (!little && !big) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
  }
  narrowed.reserve(bytes.size() / 2);
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = little ? uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8 : uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1]);
    narrowed += unit < 256 ? char(unit) : '?';
  }
  return narrowed;
}

}  // namespace

void TGLASEVectorFile::LoadDataFromStream(TStream& stream) {
  header_.clear(), comment_.clear();
  castShadow_ = receiveShadow_ = motionBlur_ = false;
  TStreamBytes bytes(stream);
  std::string narrowed;
  const std::string_view text = SingleByteText(std::string_view(reinterpret_cast<const char*>(bytes.Data()), bytes.Size()), narrowed);
  bytes.Finish(bytes.Size());
  model_text::RefuseUtf16Text(text);  // UTF-16 without its byte-order mark
  TASEReader(*this, text).Read();
}

}  // namespace kv

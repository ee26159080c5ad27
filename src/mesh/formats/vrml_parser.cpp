// Tokens and nodes of VRML 1.0 text.
#include "mesh/formats/vrml_parser.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <type_traits>
#include <vector>

#include "mesh/formats/model_text.h"
#include "mesh/formats/obj_text.h"
#include "mesh/formats/plain_integer.h"
#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

constexpr int kMaxVrmlNodeDepth = 256;

bool IsVrmlBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsSymbol(char c) { return c == '{' || c == '}' || c == '[' || c == ']'; }

// What each character is to the tokenizer, looked up once per character.
enum : uint8_t { kBlank = 1, kLineBreak = 2, kComma = 4, kHash = 8, kSymbol = 16, kWordEnd = kBlank | kLineBreak | kComma | kHash };
constexpr std::array<uint8_t, 256> kCharClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c <= ' '; ++c) classes[size_t(c)] = kBlank;
  classes['\n'] = classes['\r'] = kLineBreak;
  classes[','] = kComma, classes['#'] = kHash;
  for (char c : {'{', '}', '[', ']'}) classes[uint8_t(c)] = kSymbol;
  return classes;
}();
uint8_t ClassOf(char c) { return kCharClasses[static_cast<unsigned char>(c)]; }

// The bytes of the sixteen from `p` that are spaces, bit i for byte i.
unsigned SpaceMask16(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
}

// The tokens of a text one at a time, viewing the text in place. Comments run from "#" to the
// line's end wherever the "#" stands, inside quotes too, and count as removed from the text.
class TVRMLTokenizer {
public:
  explicit TVRMLTokenizer(std::string_view text) : text_(text) { SkipBlanks(); }

  // The next token and its 1-based line; false at the end of the text. The token views the text,
  // or a copy kept as long as the tokenizer where quotes were undoubled or a comment cut out.
  bool Next(std::string_view& token, int& line) {
    for (;;) {
      if (NextPiece(token)) {
        line = wordLine_;
        return true;
      }
      if (at_ >= text_.size()) {
        if (!trailingEmpty_) return false;
        trailingEmpty_ = false;
        token = {}, line = emptyLine_;
        return true;
      }
      ScanWord();
    }
  }

private:
  // The comment starting at `i` ends at the next line break or the text's end.
  size_t CommentEnd(size_t i) const {
    while (i < text_.size() && text_[i] != '\n' && text_[i] != '\r') ++i;
    return i;
  }
  size_t AfterComment(size_t i) const { return i < text_.size() && text_[i] == '#' ? CommentEnd(i) : i; }

  void SkipBlanks() {
    while (at_ < text_.size()) {
      const uint8_t kind = ClassOf(text_[at_]);
      if (kind == kBlank) {
        // Indentation comes in runs of spaces: up to sixteen of them passed in one step.
        at_ += text_.size() - at_ >= 16 ? std::max(1, std::countr_one(SpaceMask16(text_.data() + at_))) : 1;
      } else if (kind == kLineBreak) {
        if (text_[at_] == '\n') ++line_;
        else if (const size_t next = AfterComment(at_ + 1); next == text_.size() || text_[next] != '\n') ++line_;
        ++at_;
      } else if (kind == kHash) {
        at_ = CommentEnd(at_);
      } else {
        return;
      }
    }
  }

  // A word (a double-quoted text or a run up to a blank, comma or comment), the comma after it,
  // and the blanks around; an empty token follows a comma that ends the text.
  void ScanWord() {
    wordLine_ = line_;
    std::string_view word;
    uint8_t kinds = 0;  // of the word's characters
    if (text_[at_] == '"') {
      word = ScanQuoted();
      for (char c : word) kinds |= ClassOf(c);
    } else {
      const size_t start = at_;
      for (uint8_t kind; at_ < text_.size() && !((kind = ClassOf(text_[at_])) & kWordEnd); ++at_) kinds |= kind;
      word = text_.substr(start, at_ - start);
    }
    EndWord();
    pieces_ = word;
    whole_ = !(kinds & kSymbol);
    splitting_ = true;
  }

  // Past the blanks after a word, a comma and the blanks after that.
  void EndWord() {
    // Entries of arrays are mostly parted by one space, or a comma and one space, before a word
    // character: those are passed without the general look at what follows.
    if (text_.size() - at_ >= 3) {
      const char* const p = text_.data() + at_;
      if (p[0] == ' ' && ClassOf(p[1]) == 0) return void(++at_);
      if (p[0] == ',' && p[1] == ' ' && ClassOf(p[2]) == 0) return void(at_ += 2);
    }
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == ',') {
      ++at_;
      if (AfterComment(at_) == text_.size()) trailingEmpty_ = true, emptyLine_ = line_;
      SkipBlanks();
    }
  }

  // Appends to `values` the next words `read` reads whole (given the text's end and whether the
  // word lies far enough inside the text for a padded read; it returns the end of what it read, or nullptr), as the entries of number arrays nearly always are: the words are
  // not looked for first. Stops, with nothing of it taken, at a word that holds more (a bracket, a
  // comment) or other; `line` becomes the line of the last word taken. The place is kept in a
  // register while the words are read: each append could otherwise overwrite the tokenizer's own.
  // Where padded, `takeBlock` is offered the place (and the text's end) first, to take many words in
  // one step (as TakeIndicesOf64 does; it returns the place unchanged to leave the words to `read`).
  template <class Value, class Read, class TakeBlock>
  void TakeWordsAs(std::vector<Value>& values, Read read, TakeBlock takeBlock, int& line) {
    if (splitting_) return;
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    const char* p = begin + at_;
    // Padded reads look up to kPaddingBefore bytes before a word and kPaddingAfter after its sign.
    const size_t paddedFrom = obj_text::kPaddingBefore, paddedTo = text_.size() - std::min(text_.size(), obj_text::kPaddingAfter + 1);
    bool taken = false;
    for (Value value; p != end;) {
      const size_t at = size_t(p - begin);
      const bool padded = at >= paddedFrom && at <= paddedTo;
      if (padded) {
        // Kept in registers while the values are appended, which could otherwise overwrite them.
        int wordLine = wordLine_, lineNow = line_;
        const char* const next = takeBlock(p, end, values, lineNow, wordLine);
        wordLine_ = wordLine, line_ = lineNow;
        if (next != p) {
          taken = true;
          p = next;
          continue;
        }
      }
      const char* const after = read(p, end, padded, value);
      if (!after || (after != end && !(ClassOf(*after) & (kBlank | kLineBreak | kComma)))) break;
      values.push_back(value);
      taken = true;
      wordLine_ = line_;
      p = after;
      // The separators EndWord passes first, passed here without leaving the loop.
      if (end - p >= 3 && p[0] == ' ' && ClassOf(p[1]) == 0) {
        ++p;
      } else if (end - p >= 3 && p[0] == ',' && p[1] == ' ' && ClassOf(p[2]) == 0) {
        p += 2;
      } else if (const char* next = PastLineEnd(p, end)) {
        p = next;
      } else {
        at_ = size_t(p - begin);
        EndWord();
        p = begin + at_;
      }
    }
    at_ = size_t(p - begin);
    if (taken) line = wordLine_;
  }

  // Rows of number arrays end in a line feed, maybe after a comma, and the next row's indentation:
  // where a word character follows those (fewer than sixteen spaces), the place after them, the
  // line counted; nullptr for anything else, which EndWord passes.
  const char* PastLineEnd(const char* p, const char* end) {
    const char* const feed = p + (*p == ',');
    if (end - feed < 17 || *feed != '\n') return nullptr;
    const int spaces = std::countr_one(SpaceMask16(feed + 1));
    if (spaces == 16 || ClassOf(feed[1 + spaces]) != 0) return nullptr;
    ++line_;
    return feed + 1 + spaces;
  }

  // A decimal of the forms obj_text::ReadPaddedDecimal reads, read as it reads them (bit for bit as
  // ReadPlainDecimal), up to where its digits end: the caller looks at what follows, a comma as often
  // as a blank here. nullptr, with `value` untouched, for a form it leaves to ReadPlainDecimal.
  static const char* ReadPaddedDecimal(const char* p, float& value) {
    const bool negative = *p == '-';
    p += negative;
    const unsigned digits = obj_text::DigitMask16(p);
    const int whole = std::countr_one(digits);
    if (whole == 0 || whole > 8) return nullptr;
    if (p[whole] != '.') {
      obj_text::SetFloatSign(float(obj_text::PaddedDigitsValue(p, whole)), negative, value);
      return p + whole;
    }
    const int fraction = std::countr_one(digits >> (whole + 1));
    const char* const end = p + whole + 1 + fraction;
    if (fraction == 0 || whole + fraction > 8) return obj_text::ReadPaddedLongDecimal(p + whole, whole, fraction, negative, end, value);
    obj_text::ReadShortDecimal(p, whole, fraction, negative, value);
    return end;
  }

  // How many bytes TakeIndicesOf64 looks at together.
  static constexpr int kIndexBlock = 64;

  // The bytes of the kIndexBlock from `p` that equal `c`, or with `digit` the digits, bit i for byte i.
  static uint64_t BlockMask(const char* p, char c, bool digit = false) {
    uint64_t mask = 0;
    for (int i = 0; i < kIndexBlock; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      mask |= uint64_t(digit ? obj_text::DigitMask16(p + i) : unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))))) << i;
    }
    return mask;
  }

  // Whether the next bit of `events` above some bit of `marks` is again one of `marks`: the carry
  // of adding the bit above a mark runs over the non-events up to the next event.
  static bool MarkFollowsMark(uint64_t marks, uint64_t events) { return (((~events) + (marks << 1)) & marks) != 0; }

  // Appends the indices that start in the kIndexBlock bytes from `p` (where a word starts) before
  // the last word starting there, when all those words are plain integers (read as ReadPlainIndex
  // reads them) and the separators between them what EndWord passes in the common way: spaces and
  // line feeds with at most one comma. The bytes are looked at together, not a word at a time.
  // Returns where it stopped (`p` when it took none), the line feeds passed counted into `line` and
  // `wordLine` the line of the last index taken. Takes none within kIndexBlock + 8 bytes of the
  // text's `end` (a digit is read eight bytes at a time).
  [[gnu::noinline]] static const char* TakeIndicesOf64(const char* p, const char* end, std::vector<int>& values, int& line,
                                                       int& wordLine) {
    if (end - p < kIndexBlock + 8) return p;
    const uint64_t digits = BlockMask(p, 0, true), minuses = BlockMask(p, '-');
    const uint64_t words = digits | minuses, starts = words & ~(words << 1);
    if (!(starts & 1) || starts == 1) return p;
    const uint64_t region = (uint64_t(1) << (63 - std::countl_zero(starts))) - 1;  // up to the last start
    const uint64_t commas = BlockMask(p, ',') & region, feeds = BlockMask(p, '\n') & region;
    // Every byte a digit, a minus starting a word before a digit, or a separator; no run of
    // separators with two commas (the general path makes an empty entry of those).
    if ((region & ~(words | commas | feeds | BlockMask(p, ' '))) || (minuses & region & ~(starts & (digits >> 1))) ||
        MarkFollowsMark(commas, commas | (starts & region)))
      return p;
    int at = 0, last = 0;
    for (uint64_t later = starts & region & ~uint64_t(1); later; later &= later - 1) {
      const int first = at + int((minuses >> at) & 1), count = std::countr_one(digits >> first);
      if (count > 8) break;
      const int read = int(obj_text::PaddedDigitsValue(p + first, count));
      values.push_back(first != at ? -read : read);
      last = at, at = std::countr_zero(later);
    }
    // The last index's line counts the line feeds before it; the place reached all those passed.
    auto feedsBefore = [&](int end) {
      int n = 0;
      for (uint64_t passed = feeds & ((uint64_t(1) << end) - 1); passed; passed &= passed - 1) ++n;
      return n;
    };
    if (at != 0) wordLine = line + feedsBefore(last), line += feedsBefore(at);
    return p + at;
  }

  // Appends a row of a number array as exporters write it, where `p` starts it: up to three short
  // decimals (read as ReadPaddedDecimal reads them) within 32 bytes, parted by single spaces, and
  // after the last a line feed (maybe after a comma) and the next row's indentation of fewer than
  // sixteen spaces before a word character, which it returns, the line counted into `line` and the
  // row's into `wordLine`. The digits of the whole row are found in one step. Returns `p`, having
  // taken nothing, for a row of any other form (the word-by-word path takes it alike).
  [[gnu::noinline]] static const char* TakeDecimalRow(const char* p, const char*, std::vector<float>& values, int& line,
                                                      int& wordLine) {
    const uint64_t digits = obj_text::DigitMask16(p) | uint64_t(obj_text::DigitMask16(p + 16)) << 16;
    float row[3];
    for (int at = 0, count = 0;;) {
      const bool negative = p[at] == '-';
      const int whole = std::countr_one(digits >> (at + negative)), point = at + negative + whole;
      const int fraction = std::countr_one(digits >> (point + 1)), end = point + 1 + fraction;
      if (end >= 32 || p[point] != '.' || whole < 1 || fraction < 1 || whole + fraction > 8) return p;
      obj_text::ReadShortDecimal(p + at + negative, whole, fraction, negative, row[count++]);
      if (const char* const feed = p + end + (p[end] == ','); *feed == '\n') {
        const int spaces = std::countr_one(SpaceMask16(feed + 1));
        if (spaces == 16 || ClassOf(feed[1 + spaces]) != 0) return p;
        values.insert(values.end(), row, row + count);
        wordLine = line++;
        return feed + 1 + spaces;
      }
      if (p[end] != ' ' || count == 3) return p;
      at = end + 1;
    }
  }

  // A plain integer (as ReadPlainInteger reads a word) from `p` on; its end, or nullptr.
  static const char* ReadPlainIndex(const char* p, const char* end, bool padded, int& value) {
    const char* const first = p + (*p == '-');
    // Away from the text's ends, up to eight digits are found and read in one step.
    if (padded) {
      const int n = std::countr_one(obj_text::DigitMask16(first));
      if (n == 0) return nullptr;
      if (n <= 8) {
        const int read = int(obj_text::PaddedDigitsValue(first, n));
        value = first != p ? -read : read;
        return first + n;
      }
    }
    // Near them, a digit at a time.
    const char* const limit = first + std::min<ptrdiff_t>(end - first, 10);
    const char* digits = first;
    int64_t read = 0;  // ten digits, one beyond the nine taken, overflow an int
    for (; digits != limit && obj_text::IsDigit(*digits); ++digits) read = read * 10 + (*digits - '0');
    if (digits == first || digits - first > 9) return nullptr;
    value = first != p ? -int(read) : int(read);
    return digits;
  }

public:
  // The bytes from the place to the next "]" (or to the text's end without one), counted once: 0
  // when an array before ended early within them, so that no stretch of the text is counted twice.
  size_t NewBytesToClosingBracket() {
    if (at_ < counted_) return 0;
    const size_t close = text_.find(']', at_);
    counted_ = close == std::string_view::npos ? text_.size() : close;
    return counted_ - at_;
  }

  // The next tokens for as long as they are plain decimals (as ReadPlainDecimal reads them) or
  // plain integers (as ReadPlainInteger does), appended to `values`; nothing of the first token of
  // another form is taken.
  void TakePlainDecimals(std::vector<float>& values, int& line) {
    TakeWordsAs(
        values,
        [](const char* p, const char* end, bool padded, float& value) {
          if (padded)
            if (const char* after = ReadPaddedDecimal(p, value)) return after;
          return obj_text::ReadPlainDecimal(p, end, value);
        },
        TakeDecimalRow, line);
  }
  void TakePlainIntegers(std::vector<int>& values, int& line) {
    TakeWordsAs(values, ReadPlainIndex, TakeIndicesOf64, line);
  }

private:
  // To the closing quote; "" inside stands for one quote. Only a text that loses characters is copied.
  std::string_view ScanQuoted() {
    const size_t start = ++at_;
    std::string* copy = nullptr;
    auto copied = [&]() -> std::string& {
      if (!copy) copy = &copies_.emplace_back(text_.substr(start, at_ - start));
      return *copy;
    };
    for (; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c == '#') {
        copied();
        at_ = CommentEnd(at_) - 1;
        continue;
      }
      if (c == '\n') ++line_;
      if (c != '"') {
        if (copy) *copy += c;
      } else if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
        copied() += '"';
        ++at_;
      } else {
        break;
      }
    }
    const std::string_view word = copy ? std::string_view(*copy) : text_.substr(start, std::min(at_, text_.size()) - start);
    at_ = std::min(at_ + 1, text_.size());
    return word;
  }

  // The word's next piece: the word itself when it holds no brace or bracket, else each of those
  // alone and the non-empty pieces around them trimmed.
  bool NextPiece(std::string_view& token) {
    if (!splitting_) return false;
    if (whole_) {
      token = pieces_, splitting_ = false;
      return true;
    }
    while (!pieces_.empty()) {
      size_t symbol = 0;
      while (symbol < pieces_.size() && !IsSymbol(pieces_[symbol])) ++symbol;
      if (symbol == 0) {
        token = pieces_.substr(0, 1);
        pieces_.remove_prefix(1);
        return true;
      }
      std::string_view piece = pieces_.substr(0, symbol);
      pieces_.remove_prefix(symbol);
      while (!piece.empty() && IsVrmlBlank(piece.front())) piece.remove_prefix(1);
      while (!piece.empty() && IsVrmlBlank(piece.back())) piece.remove_suffix(1);
      if (!piece.empty()) {
        token = piece;
        return true;
      }
    }
    splitting_ = false;
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
  std::string_view pieces_;  // what is left of the word being split
  int wordLine_ = 1;
  bool splitting_ = false, whole_ = false;
  bool trailingEmpty_ = false;
  int emptyLine_ = 1;
  size_t counted_ = 0;  // the end of the bytes NewBytesToClosingBracket counted last
  std::deque<std::string> copies_;
};

}  // namespace

std::vector<TVRMLToken> SplitVRMLTokens(std::string_view source) {
  std::vector<TVRMLToken> tokens;
  TVRMLTokenizer tokenizer(source);
  std::string_view token;
  int line = 0;
  while (tokenizer.Next(token, line)) tokens.push_back({std::string(token), line});
  return tokens;
}

TVRMLNode* TVRMLNode::AddChild(std::unique_ptr<TVRMLNode> node) {
  node->Parent = this;
  Children.push_back(std::move(node));
  return Children.back().get();
}

namespace {

enum TVRMLContext { vcTop, vcSeparator, vcGroup, vcDef };

class TVRMLNodeReader {
public:
  explicit TVRMLNodeReader(std::string_view text) : tokens_(text) {}

  void Read(TVRMLNode& root) {
    for (std::string_view token; tokens_.Next(token, line_);) Dispatch(root, token, vcTop);
  }

private:
  // The next token, "" at the end (where the line stays the last token's). Keywords compare
  // without regard to letter case.
  std::string_view TakeToken() {
    std::string_view token;
    int line = line_;
    if (tokens_.Next(token, line)) line_ = line;
    return token;
  }
  int Line() const { return line_; }
  [[noreturn]] void Fail(const std::string& message) const {
    throw EReadError(Format("VRML: line %d: %s", Line(), message.c_str()));
  }

  // A node keyword in a context; false when the context does not know it.
  bool Dispatch(TVRMLNode& parent, std::string_view token, TVRMLContext context, std::string_view defName = {}) {
    const bool grouping = context != vcDef;
    if (grouping && SameText(token, "def")) {
      const std::string name = LowerCase(TakeToken());
      const std::string_view kind = TakeToken();
      if (!Dispatch(parent, kind, vcDef, name)) SkipUnrecognized(kind);
      return true;
    }
    if (grouping && SameText(token, "use")) {
      auto use = std::make_unique<TVRMLUse>();
      use->Name = "Use", use->Line = Line();
      use->UsedName = LowerCase(TakeToken());
      parent.AddChild(std::move(use));
      return true;
    }
    std::unique_ptr<TVRMLNode> node;
    if (SameText(token, "separator")) node = Named<TVRMLNode>("Separator");
    else if (SameText(token, "group") || SameText(token, "switch")) node = Named<TVRMLNode>("Group");
    else if (SameText(token, "transform")) node = Named<TVRMLTransform>("Transform");
    else if (SameText(token, "material")) node = Named<TVRMLMaterial>("Material");
    else if (SameText(token, "coordinate3")) node = Named<TVRMLNode>("Coordinate3");
    else if (SameText(token, "indexedfaceset")) node = Named<TVRMLNode>("IndexedFaceSet");
    else if (SameText(token, "shapehints") && grouping) node = Named<TVRMLShapeHints>("ShapeHints");
    else if (SameText(token, "normal") && context == vcSeparator) node = Named<TVRMLNode>("Normal");
    else if (SameText(token, "texturecoordinate2") && context == vcSeparator) node = Named<TVRMLNode>("TextureCoordinate2");
    if (!node) {
      if (context == vcTop) SkipUnrecognized(token);
      return false;
    }
    node->DefName = defName;
    ReadNode(*parent.AddChild(std::move(node)));
    return true;
  }

  template <class Node>
  std::unique_ptr<TVRMLNode> Named(const char* name) {
    auto node = std::make_unique<Node>();
    node->Name = name;
    node->Line = Line();
    return node;
  }

  // The node's braces and what they hold.
  void ReadNode(TVRMLNode& node) {
    if (++depth_ > kMaxVrmlNodeDepth) Fail(Format("nodes nested deeper than %d", kMaxVrmlNodeDepth));
    for (std::string_view token = TakeToken(); token != "{"; token = TakeToken())
      if (token.empty()) return;
    for (std::string_view token = TakeToken(); token != "}"; token = TakeToken()) {
      if (token.empty()) return;
      if (!ReadField(node, token)) SkipUnrecognized(token);
    }
    --depth_;
  }

  // A field or child node of `node`; false when `node` does not know the token.
  bool ReadField(TVRMLNode& node, std::string_view token) {
    if (node.Name == "Separator") return Dispatch(node, token, vcSeparator);
    if (node.Name == "Group") return Dispatch(node, token, vcGroup);
    if (auto* material = dynamic_cast<TVRMLMaterial*>(&node)) {
      auto color = [&](TAffineVector3f& value, bool& given) { value = Vector(), given = true; };
      if (SameText(token, "diffusecolor")) color(material->DiffuseColor, material->DiffuseGiven);
      else if (SameText(token, "ambientcolor")) color(material->AmbientColor, material->AmbientGiven);
      else if (SameText(token, "specularcolor")) color(material->SpecularColor, material->SpecularGiven);
      else if (SameText(token, "emissivecolor")) color(material->EmissiveColor, material->EmissiveGiven);
      else if (SameText(token, "transparency")) material->Transparency = Number(), material->TransparencyGiven = true;
      else if (SameText(token, "shininess")) material->Shininess = Number(), material->ShininessGiven = true;
      else return false;
      return true;
    }
    if (auto* transform = dynamic_cast<TVRMLTransform*>(&node)) {
      if (SameText(token, "rotation")) {
        const TAffineVector3f axis = Vector();
        transform->Rotation = {axis.x, axis.y, axis.z, Number()};
      } else if (SameText(token, "center")) transform->Center = Vector();
      else if (SameText(token, "scalefactor")) transform->ScaleFactor = Vector();
      else return false;
      return true;
    }
    if (auto* hints = dynamic_cast<TVRMLShapeHints*>(&node)) {
      if (!SameText(token, "creaseangle")) return false;
      hints->CreaseAngle = Number();
      return true;
    }
    if ((node.Name == "Coordinate3" || node.Name == "TextureCoordinate2") && SameText(token, "point")) return ReadNumbers(node), true;
    if (node.Name == "Normal" && SameText(token, "vector")) return ReadNumbers(node), true;
    if (node.Name == "IndexedFaceSet") {
      if (SameText(token, "coordindex")) return ReadIntegers(node, "CoordIndexArray"), true;
      if (SameText(token, "normalindex")) return ReadIntegers(node, "NormalIndexArray"), true;
      if (SameText(token, "texturecoordindex")) return ReadIntegers(node, "TextureCoordIndexArray"), true;
    }
    return false;
  }

  // A number of the text: plain decimals are read in place; other forms, and the message for one
  // beyond a float's range, take the token in lower case.
  float Number(std::string_view token) const {
    float value = 0;
    if (std::string_view rest = token; obj_text::CutPlainDecimal(rest, value) && rest.empty()) return value;
    value = 0;
    const std::string lower = LowerCase(token);
    if (!FieldFloatInRange(lower, value)) Fail(Format("number %s out of range", lower.c_str()));
    return value;
  }
  float Number() { return Number(TakeToken()); }
  TAffineVector3f Vector() {
    const float x = Number(), y = Number();
    return {x, y, Number()};
  }
  // An index: a plain one is read in place, any other form as FieldInt reads it.
  int Integer(std::string_view token) const {
    if (int value = 0; ReadPlainInteger(token, value)) return value;
    try {
      return FieldInt(LowerCase(token));
    } catch (const EConvertError& e) {
      throw EConvertError(Format("VRML: line %d: %s", Line(), e.Message().c_str()));
    }
  }

  // Moves to the array's "["; false at the end of the tokens.
  bool OpenArray() {
    for (std::string_view token = TakeToken(); token != "["; token = TakeToken())
      if (token.empty()) return false;
    return true;
  }
  // An array node of `name` under `node`, with the values of the array that follows: runs of plain
  // ones read in place by takePlain, any other from its token by convert.
  template <class Array, class TakePlain, class Convert>
  void ReadArray(TVRMLNode& node, const char* name, TakePlain takePlain, Convert convert) {
    auto array = std::make_unique<Array>();
    array->Name = name, array->Line = Line();
    auto& values = static_cast<Array*>(node.AddChild(std::move(array)))->Values;
    if (!OpenArray()) return;
    // Room for entries of four bytes each up to the closing bracket, so that a long array is not
    // copied over as it grows (at most as many bytes again as the text holds, whatever the arrays).
    values.reserve(tokens_.NewBytesToClosingBracket() / 4);
    for (;;) {
      takePlain(values);
      const std::string_view token = TakeToken();
      if (token == "]" || token.empty()) return;
      values.push_back(convert(token));
    }
  }
  void ReadNumbers(TVRMLNode& node) {
    ReadArray<TVRMLSingleArray>(
        node, "PointArray", [&](std::vector<float>& values) { tokens_.TakePlainDecimals(values, line_); },
        [&](std::string_view token) { return Number(token); });
  }
  void ReadIntegers(TVRMLNode& node, const char* name) {
    ReadArray<TVRMLIntegerArray>(
        node, name, [&](std::vector<int>& values) { tokens_.TakePlainIntegers(values, line_); },
        [&](std::string_view token) { return Integer(token); });
  }

  // A token no table names: a "{" skips its block, a "[" up to the next "]", others alone.
  void SkipUnrecognized(std::string_view token) {
    if (token == "[") return SkipArray();
    if (token != "{") return;
    for (int depth = 1; depth > 0;) {
      const std::string_view inner = TakeToken();
      if (inner.empty()) return;
      if (inner == "[") SkipArray();
      else if (inner == "{") ++depth;
      else if (inner == "}") --depth;
    }
  }
  void SkipArray() {
    for (std::string_view token = TakeToken(); token != "]" && !token.empty(); token = TakeToken()) {
    }
  }

  TVRMLTokenizer tokens_;
  int line_ = 1;  // of the token taken last
  int depth_ = 0;
};

}  // namespace

TVRMLParser::TVRMLParser() : root_(std::make_unique<TVRMLNode>()) { root_->Name = "Root"; }

void TVRMLParser::ParseText(std::string_view text) { TVRMLNodeReader(text).Read(*root_); }

}  // namespace kv

// Tokenizer: the state graph (built once) and the scanner that walks it.
#include "script/tokenizer.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/text_utils.h"

namespace kv {

namespace {

using TCharSet = std::bitset<256>;

// What the scanner does with the character it looks at: tkCheck leaves it unread for the next
// state, tkSeek skips it, tkConsume appends it to the buffer, and tkError stops with the
// transition's message.
enum TTransKind : uint8_t { tkCheck, tkSeek, tkConsume, tkError };
// The work done on the buffer when a transition is taken. ScanToken handles caSwitch itself and
// passes the others to DoAction; the buffer is emptied after each action but caNone.
enum TAction : uint8_t { caNone, caClear, caName, caHex, caInteger, caFloat, caChar, caHexChar,
                         caString, caSwitch, caDotDot };

struct TTransition {
  TCharSet Chars;
  TTransKind Kind = tkError;
  const TState* NextState = nullptr;
  // Puts the token's position at this character unless it already has one, so a literal made of
  // several pieces keeps the place of its first.
  bool Start = false;
  // The token is complete after this transition, and NextState is where the next ScanToken call
  // starts.
  bool Final = false;
  TAction Action = caNone;
  const char* Message = nullptr;
};

}  // namespace

// Must stay outside the anonymous namespace, because the header declares kv::TState and
// startState_ points to one.
struct TState {
  std::vector<TTransition> Transitions;
  TTransition Else;
  // The first transition whose set holds the character wins, so the order of the Add calls matters
  // wherever sets overlap; Else takes what is left.
  const TTransition& Find(unsigned char c) const {
    for (auto& t : Transitions)
      if (t.Chars.test(c)) return t;
    return Else;
  }
};

namespace {

// The list ends at its NUL, so character 0 can't be given here and is set by hand where needed.
// The cast keeps bytes above 127 from turning into negative values where char is signed.
TCharSet Chars(const char* list) {
  TCharSet s;
  for (const char* p = list; *p; ++p) s.set(static_cast<unsigned char>(*p));
  return s;
}
TCharSet Range(char from, char to) {
  TCharSet s;
  // Counting in an int lets a range end at 255 without wrapping round.
  for (int c = static_cast<unsigned char>(from); c <= static_cast<unsigned char>(to); ++c) s.set(c);
  return s;
}

// The shared graph of 26 states; built on first use, never freed while the process runs.
struct TStateGraph {
  // The transitions hold the addresses of these members, so a graph must not be copied or moved:
  // the copy's states would lead back into the first one.
  TState Start, CommentOpen, Comment, SwitchStart, SwitchName, Slash, LineComment, CharCode,
      CharDecimal, CharHexStart, CharHex, Name, Number, NumberDot, Fraction, Exponent, ExponentSign,
      ExponentDigits, HexStart, HexDigits, String, StringQuote, Colon, Greater, Less, Dot;

  static void Add(TState& s, TCharSet chars, TTransKind kind, const TState* next, bool start,
                  bool final, TAction action) {
    s.Transitions.push_back({chars, kind, next, start, final, action, nullptr});
  }
  static void Else(TState& s, TTransKind kind, const TState* next, bool final = false,
                   TAction action = caNone) {
    s.Else = {TCharSet(), kind, next, false, final, action, nullptr};
  }
  static void ElseError(TState& s, const char* message) {
    s.Else = {TCharSet(), tkError, nullptr, false, false, caNone, message};
  }

  // Each state needs an Else or ElseError call: the default Else is tkError with a null message,
  // which ScanToken would hand to Format.
  TStateGraph() {
    TCharSet blank = Chars("\t\n\r ");
    // The NUL read after the text counts as a blank and, through blank, as a delimiter.
    blank.set(0);
    // What may directly follow a name or number. The quote and '#' are left out, so x'a' is an
    // error; the string and character states list those two themselves to continue a literal.
    TCharSet delimiter = blank | Chars("%()*+,-./:;<=>[]{}");
    TCharSet letter = Range('A', 'Z') | Range('a', 'z') | Chars("_");
    TCharSet digit = Range('0', '9');
    TCharSet ident = letter | digit;
    TCharSet hex = digit | Range('A', 'F') | Range('a', 'f');
    TCharSet opFollow = blank | Chars("#$%") | Range('\'', '>') | Range('A', 'Z') | Chars("[]_") |
                        Range('a', 'z') | Chars("{}");
    // Bytes above 127 are accepted in strings and comments; Start has no transition for them and
    // reports an invalid character.
    TCharSet strChar = ~Chars("\n\r'");
    TCharSet lf = Chars("\n");
    lf.set(0);
    const char* kInvalid = "Invalid character";
    const char* kNumber = "Number expected";
    const char* kHex = "Hexadecimal digit expected";

    Add(Start, blank, tkSeek, &Start, false, false, caNone);
    Add(Start, letter, tkConsume, &Name, true, false, caNone);
    Add(Start, digit, tkConsume, &Number, true, false, caNone);
    Add(Start, Chars("'"), tkSeek, &String, true, false, caNone);
    Add(Start, Chars("#"), tkSeek, &CharCode, true, false, caNone);
    Add(Start, Chars(":"), tkConsume, &Colon, true, false, caNone);
    // Single-character operators are consumed, positioned and looked up in one step. The closing
    // brace is among them because it ends the arguments of a switch, where ScanToken waits for
    // ttCRIGHT.
    Add(Start, Chars("*+-=]()),;[}"), tkConsume, &Start, true, true, caName);
    Add(Start, Chars("/"), tkConsume, &Slash, true, false, caNone);
    Add(Start, Chars("<"), tkConsume, &Less, true, false, caNone);
    Add(Start, Chars(">"), tkConsume, &Greater, true, false, caNone);
    Add(Start, Chars("."), tkConsume, &Dot, true, false, caNone);
    Add(Start, Chars("{"), tkSeek, &CommentOpen, false, false, caNone);
    Add(Start, Chars("$"), tkConsume, &HexStart, true, false, caNone);
    ElseError(Start, kInvalid);

    Add(CommentOpen, Chars("}"), tkSeek, &Start, false, false, caClear);
    Add(CommentOpen, Chars("$"), tkSeek, &SwitchStart, false, false, caNone);
    Else(CommentOpen, tkSeek, &Comment);
    Add(Comment, Chars("}"), tkSeek, &Start, false, false, caClear);
    Else(Comment, tkSeek, &Comment);
    Add(SwitchStart, letter, tkConsume, &SwitchName, true, false, caNone);
    ElseError(SwitchStart, "Name of compiler switch expected");
    Add(SwitchName, ident, tkConsume, &SwitchName, false, false, caNone);
    // The delimiter stays unread and scanning resumes in Start, so the arguments of a switch and
    // its closing brace come out as ordinary tokens.
    Add(SwitchName, delimiter, tkCheck, &Start, false, true, caSwitch);
    ElseError(SwitchName, kInvalid);

    Add(Slash, Chars("/"), tkSeek, &LineComment, false, false, caNone);
    Else(Slash, tkCheck, &Start, true, caName);
    // The first slash is already in the buffer and has set the token's position; caClear undoes
    // both before the scan for a token goes on.
    Add(LineComment, lf, tkSeek, &Start, false, false, caClear);
    Else(LineComment, tkSeek, &LineComment);

    Add(CharCode, digit, tkConsume, &CharDecimal, false, false, caNone);
    Add(CharCode, Chars("$"), tkConsume, &CharHexStart, false, false, caNone);
    ElseError(CharCode, kNumber);
    Add(CharDecimal, digit, tkConsume, &CharDecimal, false, false, caNone);
    // Not final: the literal goes on and DoAction appends the next piece to the same token. For
    // 'a'#66'c' the Text grows from "a" to "aB" to "aBc".
    Add(CharDecimal, Chars("'#"), tkCheck, &Start, false, false, caChar);
    Add(CharDecimal, delimiter, tkCheck, &Start, false, true, caChar);
    ElseError(CharDecimal, kInvalid);
    Add(CharHexStart, hex, tkConsume, &CharHex, false, false, caNone);
    ElseError(CharHexStart, kHex);
    Add(CharHex, hex, tkConsume, &CharHex, false, false, caNone);
    Add(CharHex, Chars("'#"), tkCheck, &Start, false, false, caHexChar);
    Add(CharHex, delimiter, tkCheck, &Start, false, true, caHexChar);
    ElseError(CharHex, kHex);

    Add(Name, ident, tkConsume, &Name, false, false, caNone);
    Add(Name, delimiter, tkCheck, &Start, false, true, caName);
    ElseError(Name, kInvalid);

    Add(Number, digit, tkConsume, &Number, false, false, caNone);
    Add(Number, Chars("."), tkConsume, &NumberDot, false, false, caNone);
    Add(Number, Chars("Ee"), tkConsume, &Exponent, false, false, caNone);
    Add(Number, delimiter, tkCheck, &Start, false, true, caInteger);
    ElseError(Number, "Number, point or exponent expected");
    // Splits a range such as 1..5. At the second dot the buffer holds "1."; caInteger drops that
    // dot and yields 1, and the second dot stays unread. The next call starts in Dot, consumes it
    // and returns "..". Going to Start instead would take it for the first of two dots.
    Add(NumberDot, Chars("."), tkCheck, &Dot, false, true, caInteger);
    Add(NumberDot, digit, tkConsume, &Fraction, false, false, caNone);
    ElseError(NumberDot, kNumber);
    Add(Fraction, digit, tkConsume, &Fraction, false, false, caNone);
    Add(Fraction, Chars("Ee"), tkConsume, &Exponent, false, false, caNone);
    Add(Fraction, delimiter, tkCheck, &Start, false, true, caFloat);
    ElseError(Fraction, "Number or exponent expected");
    Add(Exponent, Chars("+-"), tkConsume, &ExponentSign, false, false, caNone);
    Add(Exponent, digit, tkConsume, &ExponentDigits, false, false, caNone);
    ElseError(Exponent, "Number or minus expected");
    Add(ExponentSign, digit, tkConsume, &ExponentDigits, false, false, caNone);
    ElseError(ExponentSign, kNumber);
    Add(ExponentDigits, digit, tkConsume, &ExponentDigits, false, false, caNone);
    Add(ExponentDigits, delimiter, tkCheck, &Start, false, true, caFloat);
    ElseError(ExponentDigits, kNumber);

    Add(HexStart, hex, tkConsume, &HexDigits, false, false, caNone);
    ElseError(HexStart, kHex);
    Add(HexDigits, hex, tkConsume, &HexDigits, false, false, caNone);
    Add(HexDigits, delimiter, tkCheck, &Start, false, true, caHex);
    ElseError(HexDigits, kHex);

    Add(String, strChar, tkConsume, &String, false, false, caNone);
    Add(String, Chars("'"), tkSeek, &StringQuote, false, false, caNone);
    ElseError(String, "End of string constant not found (end of line)");
    // A doubled quote adds one quote to the buffer: 'it''s' gives it's.
    Add(StringQuote, Chars("'"), tkConsume, &String, false, false, caNone);
    Add(StringQuote, Chars("#"), tkCheck, &Start, false, false, caString);
    Add(StringQuote, delimiter, tkCheck, &Start, false, true, caString);
    ElseError(StringQuote, kInvalid);

    // opFollow also holds '=' and '>', so the two-character operators must be added before it,
    // here and for Greater and Less. In ":=" this rule consumes the '='; in ":x" the next one
    // leaves x unread and yields ":".
    Add(Colon, Chars("="), tkConsume, &Start, false, true, caName);
    Add(Colon, opFollow, tkCheck, &Start, false, true, caName);
    ElseError(Colon, "\"=\" expected.");
    Add(Greater, Chars("="), tkConsume, &Start, false, true, caName);
    Add(Greater, opFollow, tkCheck, &Start, false, true, caName);
    ElseError(Greater, "\"=\" expected.");
    Add(Less, Chars("="), tkConsume, &Start, false, true, caName);
    Add(Less, Chars(">"), tkConsume, &Start, false, true, caName);
    Add(Less, opFollow, tkCheck, &Start, false, true, caName);
    ElseError(Less, "\">\" or \"=\" expected");
    Add(Dot, Chars("."), tkConsume, &Start, false, true, caDotDot);
    // A single dot is a token only when a letter or underscore follows, and that character stays
    // unread.
    Add(Dot, letter, tkCheck, &Start, false, true, caName);
    ElseError(Dot, "\".\" expected");
  }
};

const TStateGraph& Graph() {
  // A function-local static is initialised once even if several threads arrive together;
  // afterwards the graph is only read.
  static const TStateGraph graph;
  return graph;
}

struct TKeyword {
  std::string_view Word;  // a literal: its data ends with a NUL
  TTokenType Kind;
};
// Add words in upper case, since KeywordKind converts its input before comparing. Sort order and
// length are checked there at compile time, but the case is not.
constexpr TKeyword kKeywords[] = {
    {"ABSTRACT", ttABSTRACT}, {"AND", ttAND}, {"ARRAY", ttARRAY}, {"AS", ttAS},
    {"BEGIN", ttBEGIN}, {"BREAK", ttBREAK}, {"CASE", ttCASE}, {"CDECL", ttCDECL},
    {"CLASS", ttCLASS}, {"CONST", ttCONST}, {"CONSTRUCTOR", ttCONSTRUCTOR},
    {"CONTINUE", ttCONTINUE}, {"DEFAULT", ttDEFAULT}, {"DESTRUCTOR", ttDESTRUCTOR},
    {"DIV", ttDIV}, {"DO", ttDO}, {"DOWNTO", ttDOWNTO}, {"ELSE", ttELSE}, {"END", ttEND},
    {"EXCEPT", ttEXCEPT}, {"EXIT", ttEXIT}, {"EXTERNAL", ttEXTERNAL}, {"FALSE", ttFALSE},
    {"FASTCALL", ttFASTCALL}, {"FINALLY", ttFINALLY}, {"FOR", ttFOR}, {"FORWARD", ttFORWARD},
    {"FUNCTION", ttFUNCTION}, {"IF", ttIF}, {"IN", ttIN}, {"INDEX", ttINDEX},
    {"INHERITED", ttINHERITED}, {"IS", ttIS}, {"MOD", ttMOD}, {"NIL", ttNIL}, {"NOT", ttNOT},
    {"OBJECT", ttOBJECT}, {"OF", ttOF}, {"ON", ttON}, {"OR", ttOR}, {"OVERRIDE", ttOVERRIDE},
    {"PASCAL", ttPASCAL}, {"PRIVATE", ttPRIVATE}, {"PROCEDURE", ttPROCEDURE},
    {"PROPERTY", ttPROPERTY}, {"PROTECTED", ttPROTECTED}, {"PUBLIC", ttPUBLIC},
    {"PUBLISHED", ttPUBLISHED}, {"RAISE", ttRAISE}, {"READ", ttREAD}, {"RECORD", ttRECORD},
    {"REGISTER", ttREGISTER}, {"REINTRODUCE", ttREINTRODUCE}, {"REPEAT", ttREPEAT},
    {"STDCALL", ttSTDCALL}, {"THEN", ttTHEN}, {"TO", ttTO}, {"TRUE", ttTRUE}, {"TRY", ttTRY},
    {"TYPE", ttTYPE}, {"UNTIL", ttUNTIL}, {"USES", ttUSES}, {"VAR", ttVAR},
    {"VIRTUAL", ttVIRTUAL}, {"WHILE", ttWHILE}, {"WRITE", ttWRITE}, {"XOR", ttXOR}};

// Matched whole, so the order is free. The scanner gives ".." its kind through caDotDot; the entry
// here lets TokenTypeName spell it.
constexpr struct {
  std::string_view Text;  // a literal: its data ends with a NUL
  TTokenType Kind;
} kSymbols[] = {{"+", ttPLUS}, {"-", ttMINUS}, {"*", ttTIMES}, {"/", ttDIVIDE}, {"=", ttEQ},
                {"<>", ttNOTEQ}, {">", ttGTR}, {">=", ttGTREQ}, {"<", ttLESS}, {"<=", ttLESSEQ},
                {";", ttSEMI}, {",", ttCOMMA}, {":", ttCOLON}, {":=", ttASSIGN}, {"(", ttBLEFT},
                {")", ttBRIGHT}, {"[", ttALEFT}, {"]", ttARIGHT}, {"}", ttCRIGHT}, {".", ttDOT},
                {"..", ttDOTDOT}};

}  // namespace

// The result points to static text, so the caller must not free it; a kind found in neither table
// gives "?".
const char* TokenTypeName(TTokenType kind) {
  switch (kind) {
    case ttNone: return "none";
    case ttStrVal: return "string";
    case ttIntVal: return "integer";
    case ttFloatVal: return "float";
    case ttName: return "name";
    case ttSWITCH: return "switch";
    default: break;
  }
  for (auto& k : kKeywords)
    if (k.Kind == kind) return k.Word.data();
  for (auto& s : kSymbols)
    if (s.Kind == kind) return s.Text.data();
  return "?";
}

namespace {
// Whether `a` sorts before `b`, as std::string_view orders them, in line: the words are short.
constexpr bool Before(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  // A prefix sorts first: DO comes before DOWNTO.
  return a.size() < b.size();
}
}  // namespace

// A binary search of the sorted keywords and a scan of the operators: no table to build at the
// first use and no upper-case copy of every name read.
TTokenType TTokenizer::KeywordKind(const std::string& text) {
  static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords),
                               [](const TKeyword& a, const TKeyword& b) { return Before(a.Word, b.Word); }));
  constexpr size_t kLongest = 11;  // CONSTRUCTOR, REINTRODUCE
  static_assert(std::ranges::all_of(kKeywords, [](const TKeyword& k) { return k.Word.size() <= kLongest; }));
  // Anything longer than the longest keyword must be a name, and this test also keeps the copy
  // into upper[] within bounds.
  if (text.empty() || text.size() > kLongest) return ttName;
  // Text that does not start with a letter can only be an operator or, as with _x, a name.
  if (const char c = UpCase(text[0]); c < 'A' || c > 'Z') {
    for (auto& s : kSymbols)
      if (text == s.Text) return s.Kind;
    return ttName;
  }
  char upper[kLongest];
  for (size_t i = 0; i < text.size(); ++i) upper[i] = UpCase(text[i]);
  const std::string_view word(upper, text.size());
  auto it = std::lower_bound(std::begin(kKeywords), std::end(kKeywords), word,
                             [](const TKeyword& k, std::string_view w) { return Before(k.Word, w); });
  // lower_bound finds the first keyword not before the word, which need not be equal. "Beg" lands
  // on BEGIN, but BEG sorts before it, so the result is ttName; "Begin" matches.
  return it != std::end(kKeywords) && !Before(word, it->Word) ? it->Kind : ttName;
}

namespace {
// What is read after the text: a last line ends, and a NUL ends the token open at the end.
constexpr char kTextEnd[] = "\r\n";  // with its NUL
// Sources saved by Windows editors may start with a UTF-8 byte-order mark: not part of the text.
std::string_view WithoutByteOrderMark(const std::string& text) {
  // The view points into `text` and is valid only as long as that string.
  std::string_view view(text);
  if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
  return view;
}
}  // namespace

TTokenizer::TTokenizer(const std::string& text, TMsgs& msgs, const std::string& sourceName)
    : msgs_(msgs), startState_(&Graph().Start) {
  // The mark is removed before the text is registered, so positions count from the first byte
  // after it, in the stored source as in text_.
  noPos_.SourceFile = msgs.RegisterSourceFile(sourceName, std::string(WithoutByteOrderMark(text)));
  text_ = noPos_.SourceFile->SourceCode;  // the messages keep the text; a long source is not copied again
  testPos_ = noPos_;
  scanPos_ = {1, 1, 1, noPos_.SourceFile};
}

TTokenizer::~TTokenizer() = default;

// Declared [[noreturn]], so AddCompilerErrorStop must not come back: ScanToken would otherwise
// walk on into the null NextState of an error transition.
void TTokenizer::Fail(const std::string& text) { msgs_.AddCompilerErrorStop(scanPos_, text); }

void TTokenizer::DoAction(int action, TToken& token, std::string& buffer) {
  switch (action) {
    case caClear:
      buffer.clear();
      // Takes back the position so that the next Start transition can set it; this relies on
      // noPos_.Pos being -1, the value ScanToken tests for.
      token.Pos = noPos_;
      break;
    case caName:
      token.Kind = KeywordKind(buffer);
      token.Text = buffer;
      break;
    case caHex: {
      // Up to eight digits: the 32 bits are taken as they are, so $FFFFFFFF is -1.
      if (buffer.size() > 9) Fail(Format("Invalid hexadezimal constant \"%s\"", buffer.c_str()));
      token.IntValue = static_cast<int32_t>(std::strtoul(buffer.c_str() + 1, nullptr, 16));
      token.Kind = ttIntVal;
      break;
    }
    case caInteger: {
      if (!buffer.empty() && buffer.back() == '.') buffer.pop_back();
      errno = 0;
      long long v = std::strtoll(buffer.c_str(), nullptr, 10);
      // No sign is ever in the buffer, since '-' is a token of its own. 2147483647 is the largest
      // decimal accepted, and 2147483648 fails even after a minus.
      if (errno || v > INT32_MAX) Fail(Format("Invalid integer constant \"%s\"", buffer.c_str()));
      token.IntValue = static_cast<int32_t>(v);
      token.Kind = ttIntVal;
      break;
    }
    case caFloat: {
      char* end = nullptr;
      token.FloatValue = std::strtod(buffer.c_str(), &end);  // the C locale: "." separates
      if (!end || *end) Fail(Format("Invalid floating point constant \"%s\"", buffer.c_str()));
      token.Kind = ttFloatVal;
      break;
    }
    case caChar:
    case caHexChar: {
      const char* digits = buffer.c_str() + (action == caHexChar ? 1 : 0);
      // A hexadecimal code still has its '$' in the buffer, hence the offset: "$41" is read as 41
      // in base 16 and gives 'A'. An overlong buffer becomes 256, which the range check below
      // rejects.
      long v = buffer.size() > 10 ? 256 : std::strtol(digits, nullptr, action == caHexChar ? 16 : 10);
      if (v < 0 || v > 255) Fail(Format("Invalid char constant \"%s\"", buffer.c_str()));
      token.Text += static_cast<char>(v);
      token.Kind = ttStrVal;
      break;
    }
    case caString:
      token.Text += buffer;
      token.Kind = ttStrVal;
      break;
    case caDotDot:
      token.Kind = ttDOTDOT;
      break;
    default:
      break;
  }
}

// Follows transitions from startState_ until one is final, and gives null at the end of the text.
// scanPos_ then stays past the end, so further calls give null again.
std::unique_ptr<TToken> TTokenizer::ScanToken() {
  auto token = std::make_unique<TToken>();
  std::string buffer;
  const TState* state = startState_;
  // Pos counts from 1. For the text "x" the characters read are x, CR, LF and NUL, so length is 4.
  const int length = static_cast<int>(text_.size() + sizeof(kTextEnd));
  const TStateGraph& graph = Graph();
  TScriptPos commentStart = noPos_;
  for (;;) {
    if (scanPos_.Pos > length) {
      // A comment left open would silently swallow the rest of the source.
      if (state == &graph.Comment || state == &graph.CommentOpen)
        msgs_.AddCompilerErrorStop(commentStart, "Unterminated comment");
      return nullptr;  // an unfinished token is dropped
    }
    const size_t at = static_cast<size_t>(scanPos_.Pos - 1);
    unsigned char c = static_cast<unsigned char>(at < text_.size() ? text_[at] : kTextEnd[at - text_.size()]);
    const TTransition& t = state->Find(c);
    // Taken before scanPos_ moves on, so an unterminated comment is reported at its opening brace.
    if (t.NextState == &graph.CommentOpen) commentStart = scanPos_;
    if (t.Kind == tkError) Fail(Format("%s (\"%c\")", t.Message, c));
    if (t.Start && token->Pos.Pos == -1) token->Pos = scanPos_;
    if (t.Kind == tkConsume) buffer += static_cast<char>(c);
    if (t.Kind == tkSeek || t.Kind == tkConsume) {
      ++scanPos_.Pos;
      ++scanPos_.Col;
      if (c == '\n') {
        ++scanPos_.Line;
        scanPos_.Col = 1;
      }
    }
    if (t.Action == caSwitch) {
      std::string name = UpperCase(buffer);
      buffer.clear();
      if (switchHandler_) {
        // Lets the handler find the place of the switch name through TestPos().
        testPos_ = token->Pos;
        startState_ = t.NextState;
        if (!switchHandler_(name)) {
          // The handler has reported the switch; skip its arguments up to the closing brace.
          while (auto skipped = ScanToken())
            if (skipped->Kind == ttCRIGHT) break;
          // Starts afresh after the closing brace, because the old token still has the position of
          // the dropped switch.
          token = std::make_unique<TToken>();
          state = startState_;
          continue;
        }
        token->Kind = ttSWITCH;
        token->Text = name;
      }
      return token;
    }
    DoAction(t.Action, *token, buffer);
    // Without this, the next piece of a literal would begin with the characters of the one just
    // stored.
    if (t.Action != caNone) buffer.clear();
    if (t.Final) {
      startState_ = t.NextState;
      return token;
    }
    state = t.NextState;
  }
}

bool TTokenizer::HasToken() {
  if (!token_) Advance();
  return token_ != nullptr;
}

// Records the position on a mismatch too, so a caller can report where another token was expected.
// At the end of the text testPos_ keeps its old value.
bool TTokenizer::Check(TTokenType kind) {
  if (!token_) Advance();
  if (!token_) return false;
  testPos_ = token_->Pos;
  return token_->Kind == kind;
}

// Only drops the token and does not scan the next one, so an error in the following text shows up
// when that token is asked for.
bool TTokenizer::Accept(TTokenType kind) {
  if (!Check(kind)) return false;
  Drop();
  return true;
}

bool TTokenizer::CheckName() {
  if (!token_) Advance();
  if (!token_) return false;
  testPos_ = token_->Pos;
  TTokenType k = token_->Kind;
  // Numbers and ".." need no test of their own: DoAction leaves their Text empty. The range check
  // relies on the operators lying together in TTokenType from ttPLUS to ttCRIGHT.
  bool symbol = (k >= ttPLUS && k <= ttCRIGHT) || k == ttStrVal || k == ttSWITCH || k == ttDOT;
  return !token_->Text.empty() && !symbol;
}

bool TTokenizer::PeekIs(TTokenType kind) {
  LookAhead();
  return next_ && next_->Kind == kind;
}

TToken& TTokenizer::Current() {
  if (!token_) Advance();
  return *token_;
}

// The look-ahead token is kept; the next call that needs a current token moves it in through
// Advance.
void TTokenizer::Drop() { token_.reset(); }

void TTokenizer::Advance() {
  Drop();
  // Moving from next_ leaves it null, which tells LookAhead to scan again.
  token_ = next_ ? std::move(next_) : ScanToken();
}

void TTokenizer::LookAhead() {
  // The current token must be scanned first, or the look-ahead would take its place in the text.
  if (!token_) Advance();
  if (!next_) next_ = ScanToken();
}

}  // namespace kv

// The words and numbers of OBJ lines: line ends found a word at a time, plain decimals converted as
// std::from_chars converts them, plain corners read as the general path reads them.
#include "mesh/formats/obj_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace kv::obj_text {
namespace {

TEST(ObjText, LineEndsAreFoundAtEveryOffsetAndNoHighByteLooksLikeOne) {
  // Filler bytes that differ from CR or LF in one bit only, or carry the high bit.
  const std::string filler = "\x8d\x8a\x0c\x0b\x0e\xff\x80x\x1d\x2a";
  for (char end : {'\r', '\n'})
    for (size_t length = 0; length < 40; ++length) {
      std::string text;
      for (size_t i = 0; i < 48; ++i) text += filler[i % filler.size()];
      EXPECT_EQ(FindLineEnd(text, 0), text.size());
      text[length] = end;
      text[length + 3] = end == '\r' ? '\n' : '\r';  // a later line end must not win
      for (size_t from = 0; from <= length; ++from) EXPECT_EQ(FindLineEnd(text, from), length) << length << " " << from;
      EXPECT_EQ(FindLineEnd(text, length + 1), length + 3);
    }
}

// The whole word as std::from_chars reads it, when it reads all of it as a value in range.
bool LibraryValue(std::string_view word, float& value) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size();
}

// A random word for round `round`: in odd rounds one to `letters` characters of `alphabet`, in even
// rounds a plain decimal of up to `digits` digits, one in three with an exponent when `exponents`.
std::string RandomWord(std::mt19937& random, int round, const std::string& alphabet, int letters, int digits,
                       bool exponents) {
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  std::string word;
  if (round % 2) {
    for (int n = 1 + pick(letters); n > 0; --n) word += alphabet[size_t(pick(int(alphabet.size())))];
    return word;
  }
  if (pick(2)) word += '-';
  const int count = 1 + pick(digits), point = pick(count + 2);
  for (int d = 0; d < count; ++d) word += (d == point ? "." : "") + std::to_string(pick(10));
  if (exponents && pick(3) == 0) word += (pick(2) ? "e" : "E") + std::to_string(pick(60) - 30);
  return word;
}

// Whatever the plain path takes, it takes as std::from_chars does, to the bit; it leaves the line
// as CutWord does. Random words over the characters of numbers, and plain decimals of every length
// and exponent.
TEST(ObjText, PlainDecimalsConvertToTheBitAsTheLibraryDoes) {
  std::mt19937 random(7);
  const std::string alphabet = "0123456789.-+eE,x/:\xb0\xb9";
  int taken = 0;
  for (int round = 0; round < 200000; ++round) {
    const std::string word = RandomWord(random, round, alphabet, 14, 20, true);
    for (const char* rest : {"", " 7", "\t\x01 7"}) {
      const std::string text = word + rest;
      std::string_view line = text;
      float fast = 0;
      if (!CutPlainDecimal(line, fast)) {
        EXPECT_EQ(line, text);
        continue;
      }
      ++taken;
      float library = 0;
      ASSERT_TRUE(LibraryValue(word, library)) << word;
      ASSERT_EQ(std::bit_cast<uint32_t>(fast), std::bit_cast<uint32_t>(library)) << word;
      EXPECT_EQ(line, *rest ? "7" : "") << word;
      // Read after other bytes, as a number within a longer text is: the same value and end.
      const std::string longer = "12345678 " + text;
      float within = 0;
      const char* const number = longer.data() + 9;
      ASSERT_EQ(ReadPlainDecimal(number, longer.data() + longer.size(), within), number + word.size()) << word;
      ASSERT_EQ(std::bit_cast<uint32_t>(within), std::bit_cast<uint32_t>(library)) << word;
    }
  }
  EXPECT_GT(taken, 100000);
}

TEST(ObjText, ValuesHalfwayBetweenFloatsAndBeyondThePlainRangeAreLeftToTheLibrary) {
  const struct {
    const char* word;
    bool plain;
  } cases[] = {
      {"16777217", false},          // 2^24 + 1: halfway, the library rounds to even
      {"8388609.5", false},         // 2^23 + 1.5: halfway
      {"16777217.000001", true},    // just above halfway: rounds up
      {"9007199254740993", false},  // above 2^53
      {"1e23", false},              // power of ten beyond 22
      {"1.5e-21", true},
      // A product with the rounded inverse power lands exactly halfway between two floats here,
      // the exact quotient beside it: only the quotient gives the library's float.
      {"8438111328125001e-11", true},
      {"6299649000167846e-15", true},
      {"2900151798712614e-21", true},
      {"-2784613479889231e-20", true},
      {"53.5129222869873", true},
      {"876628801051993e-19", true},
      {"12345678901234567890", false},  // 20 digits
      {".5", true},
      {"1.", true},
      {"-0", true},
      {"1e", false},
      {"1e+", false},
      {"+1", false},
      {"1,5", false},
      {".", false},
      {"-", false},
      {"1.2.3", false},
      {"0x1", false},
  };
  for (const auto& c : cases) {
    std::string_view line = c.word;
    float value = 0;
    EXPECT_EQ(CutPlainDecimal(line, value), c.plain) << c.word;
    float library = 0;
    if (c.plain) {
      EXPECT_TRUE(LibraryValue(c.word, library) && std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(library))
          << c.word;
    }
  }
}

// The general path: the corner cut at blanks, each part cut at '/', the integer conversion.
void GeneralCorner(std::string_view& line, int (&parts)[3]) {
  std::string_view corner = CutWord(line);
  for (int& part : parts) part = TextToIntDefault(CutToken(corner, '/'), 0);
}

TEST(ObjText, PlainCornersReadAsTheGeneralPathReadsThem) {
  std::mt19937 random(11);
  const std::string alphabet = "0123456789/-+ \t\x01x";
  int taken = 0;
  for (int round = 0; round < 100000; ++round) {
    const std::string text = RandomWord(random, 1, alphabet, 14, 0, false);
    if (text[0] == ' ' || text[0] == '\t') continue;  // a line never starts with a separator here
    std::string_view plain = text, general = text;
    int fast[3] = {9, 9, 9}, expected[3];
    if (!CutPlainCorner(plain, fast)) {
      EXPECT_EQ(plain, text);
      continue;
    }
    ++taken;
    GeneralCorner(general, expected);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(fast[k], expected[k]) << text << " part " << k;
    ASSERT_EQ(plain, general) << text;
  }
  EXPECT_GT(taken, 10000);
}

// A random decimal of up to `maxWhole` - 1 digits before its point and `maxFraction` - 1 after it,
// negative or not, one in eight with a byte that is no digit, between twelve random bytes and
// `after` random bytes (often digits, points, signs).
struct TNumberAroundPoint {
  std::string text, number, digits[2];
  size_t point = 0;
  bool negative = false, spoiled = false;
  int whole = 0, fraction = 0;
};

TNumberAroundPoint RandomNumberAroundPoint(std::mt19937& random, int maxWhole, int maxFraction, int after) {
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const std::string junk = "0123456789.- \t\r\n+ex\xb0";
  TNumberAroundPoint n;
  n.negative = pick(2);
  n.whole = pick(maxWhole), n.fraction = pick(maxFraction);
  for (int side = 0; side < 2; ++side)
    for (int k = side ? n.fraction : n.whole; k > 0; --k) n.digits[side] += char('0' + pick(10));
  n.spoiled = pick(8) == 0 && n.whole + n.fraction > 0;
  if (n.spoiled) {
    std::string& side = n.digits[n.whole > 0 && (n.fraction == 0 || pick(2)) ? 0 : 1];
    side[size_t(pick(int(side.size())))] = "x. -e"[pick(5)];
  }
  for (int i = 0; i < 12; ++i) n.text += junk[size_t(pick(int(junk.size())))];
  n.text += (n.negative ? "-" : "") + n.digits[0];
  n.point = n.text.size();
  n.text += "." + n.digits[1];
  for (int i = 0; i < after; ++i) n.text += junk[size_t(pick(int(junk.size())))];
  n.number = (n.negative ? "-" : "") + n.digits[0] + "." + n.digits[1];
  return n;
}

// Decimals read around their point take exactly the forms of one to eight digits with at least one
// on each side, and give them as std::from_chars does, to the bit, values halfway between two
// floats (such as 9896253.5) included; bytes beyond the number's own (here random, often digits)
// change nothing. Random numbers over every count of digits on either side, some with a byte that
// is no digit, placed between random bytes.
TEST(ObjText, DecimalsAroundAPointTakeShortFormsAsTheLibraryDoes) {
  std::mt19937 random(5);
  int taken = 0;
  for (int round = 0; round < 200000; ++round) {
    const TNumberAroundPoint n = RandomNumberAroundPoint(random, 10, 10, 12);
    const auto& [text, number, digits, point, negative, spoiled, whole, fraction] = n;
    const bool shortForm = !spoiled && whole >= 1 && fraction >= 1 && whole + fraction <= 8;
    float value = 7;
    const bool read = ReadDecimalAroundPoint(text.data() + point, whole, fraction, negative, value);
    ASSERT_EQ(read, shortForm) << text;
    if (!read) {
      EXPECT_EQ(value, 7) << text;
      continue;
    }
    ++taken;
    float library = 0;
    ASSERT_TRUE(LibraryValue(number, library)) << number;
    ASSERT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(library)) << number;
  }
  EXPECT_GT(taken, 40000);
  // Halfway between two floats: rounded to the even one, as the general path rounds them (the
  // last one is exact).
  for (const char* tie : {"9896253.5", "-8388609.5", "1677721.5"}) {
    const std::string text = "        " + std::string(tie) + "        ";
    const size_t point = text.find('.');
    const bool negative = tie[0] == '-';
    float value = 0, library = 0;
    ASSERT_TRUE(ReadDecimalAroundPoint(text.data() + point, int(point - 8 - negative), int(text.find(' ', point) - point - 1), negative, value)) << tie;
    ASSERT_TRUE(LibraryValue(tie, library));
    EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(library)) << tie;
  }
}

// Decimals of up to sixteen digits read around their point take every form of one to eight whole
// digits and at least one fraction digit, below 2^53 as one integer, and give them as
// std::from_chars does, to the bit; other forms (and the rare value exactly halfway between two
// floats as a double) are left to the general conversion. Bytes beyond the number change nothing.
TEST(ObjText, LongDecimalsAroundAPointConvertAsTheLibraryDoes) {
  std::mt19937 random(9);
  int taken = 0;
  for (int round = 0; round < 200000; ++round) {
    const TNumberAroundPoint n = RandomNumberAroundPoint(random, 11, 18, 20);
    const auto& [text, number, digits, point, negative, spoiled, whole, fraction] = n;
    bool fits = !spoiled && whole >= 1 && whole <= 8 && fraction >= 1 && whole + fraction <= 16;
    if (fits && whole + fraction > 8) fits = std::stoull(digits[0] + digits[1]) <= (uint64_t(1) << 53);
    float value = 7;
    const bool read = ReadLongDecimalAroundPoint(text.data() + point, whole, fraction, negative, value);
    if (!fits) {
      ASSERT_FALSE(read) << text;
      EXPECT_EQ(value, 7) << text;
      continue;
    }
    if (!read) continue;  // halfway as a double: the general conversion's case
    ++taken;
    float library = 0;
    ASSERT_TRUE(LibraryValue(number, library)) << number;
    ASSERT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(library)) << number;
  }
  EXPECT_GT(taken, 50000);
  // Ten fraction digits as MD5 files write them, and the largest and smallest taken.
  for (const char* text : {"        -0.7071067691                ", "        31.9803333282                ",
                           "        9007199.254740992                ", "        1.000000000000001                "}) {
    const std::string_view number = std::string_view(text + 8).substr(0, std::string_view(text + 8).find(' '));
    const size_t point = number.find('.');
    const bool negative = number[0] == '-';
    float value = 0, library = 0;
    ASSERT_TRUE(ReadLongDecimalAroundPoint(number.data() + point, int(point) - negative, int(number.size() - point - 1), negative, value)) << text;
    ASSERT_TRUE(LibraryValue(number, library));
    EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(library)) << number;
  }
}

// Text with the padding the padded reads need: eight random bytes before `word`, then `after` and
// random bytes up to kPaddingAfter.
std::string Padded(std::mt19937& random, const std::string& word, const std::string& after) {
  const std::string junk = "0123456789./- \t\r\n+ex\xb0";
  std::string text;
  for (size_t i = 0; i < kPaddingBefore; ++i) text += junk[random() % junk.size()];
  text += word + after;
  while (text.size() < kPaddingBefore + kPaddingAfter) text += junk[random() % junk.size()];
  return text;
}

// A padded decimal is read as std::from_chars reads the same word, to the bit (values halfway
// between two floats included), or left to the general conversion; a number the padded read takes
// ends at a blank, tab or line break, whatever follows.
TEST(ObjText, PaddedDecimalsReadAsPlainDecimalsDo) {
  std::mt19937 random(13);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const std::string alphabet = "0123456789.-+eE,x";
  int taken = 0;
  for (int round = 0; round < 200000; ++round) {
    const std::string word = RandomWord(random, round, alphabet, 12, 18, false);
    const char* const ends[] = {" ", "\t", "\r", "\n", "/", "x"};
    const std::string end = ends[pick(6)];
    const std::string text = Padded(random, word, end);
    const char* const start = text.data() + kPaddingBefore;
    float padded = 7;
    const char* const stop = ReadPaddedDecimal(start, padded);
    if (!stop) {
      EXPECT_EQ(padded, 7) << word;
      continue;
    }
    ++taken;
    float library = 0;
    ASSERT_TRUE(LibraryValue(word, library) && end != "/" && end != "x") << word << " then " << end;
    ASSERT_EQ(stop, start + word.size()) << word;
    ASSERT_EQ(std::bit_cast<uint32_t>(padded), std::bit_cast<uint32_t>(library)) << word;
  }
  EXPECT_GT(taken, 40000);
  // The short forms model files use are all taken.
  for (const char* word : {"1", "-0", "0.5", "-22.656172", "12345678", "1.00000000000001", "99999999.999999"}) {
    const std::string text = Padded(random, word, " ");
    float value = 0, library = 0;
    EXPECT_EQ(ReadPaddedDecimal(text.data() + kPaddingBefore, value), text.data() + kPaddingBefore + strlen(word)) << word;
    ASSERT_TRUE(LibraryValue(word, library));
    EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(library)) << word;
  }
}

// A row of decimals is read as std::from_chars reads each of its words, to the bit, or left to the
// number-by-number path: random rows of one to four words (some not numbers), one or two blanks or
// a tab apart, some with a blank before the line break.
TEST(ObjText, DecimalRowsReadAsTheLibraryReadsTheirWords) {
  std::mt19937 random(19);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const std::string alphabet = "0123456789.-+e";
  int taken = 0;
  for (int round = 0; round < 100000; ++round) {
    std::vector<std::string> words(size_t(1 + pick(4)));
    std::string row;
    for (size_t w = 0; w < words.size(); ++w) {
      words[w] = RandomWord(random, pick(8) == 0, alphabet, 4, 9, false);
      row += words[w] + (w + 1 == words.size() ? "" : pick(4) == 0 ? "  " : pick(16) == 0 ? "\t" : " ");
    }
    row += std::string(pick(8) == 0 ? " " : "") + (pick(2) ? "\r\n" : "\n");
    const std::string text = Padded(random, row, "");
    const char* const start = text.data() + kPaddingBefore;
    float values[3];
    int count = -1;
    const char* const end = ReadShortDecimalRow(start, values, count);
    if (!end) continue;
    ++taken;
    ASSERT_EQ(end, start + row.find_first_of("\r\n")) << row;
    ASSERT_EQ(size_t(count), words.size()) << row;
    for (size_t w = 0; w < words.size(); ++w) {
      float library = 0;
      ASSERT_TRUE(LibraryValue(words[w], library)) << row;
      EXPECT_EQ(std::bit_cast<uint32_t>(values[w]), std::bit_cast<uint32_t>(library)) << row;
    }
  }
  EXPECT_GT(taken, 5000);
  // The rows model files hold are all taken, negative zeros keeping their sign.
  for (const char* row : {"1.160379 4.512684 6.449167\n", "-0.537588 -0.071798 0.840146\r\n", "0.0  0.0  0.0\n",
                          "0.186192 0.222718\n", "-22.656172 10.214539 -0.5\n", "-0.000000 0.000000 -0.0\n"}) {
    const std::string text = Padded(random, row, "");
    float values[3];
    int count = 0;
    EXPECT_EQ(ReadShortDecimalRow(text.data() + kPaddingBefore, values, count),
              text.data() + kPaddingBefore + std::string_view(row).find_first_of("\r\n"))
        << row;
    std::string_view rest = std::string_view(row).substr(0, std::string_view(row).find_first_of("\r\n"));
    for (int w = 0; w < count; ++w) {
      float library = 0;
      ASSERT_TRUE(LibraryValue(CutWord(rest), library)) << row;
      EXPECT_EQ(std::bit_cast<uint32_t>(values[w]), std::bit_cast<uint32_t>(library)) << row;
    }
  }
}

// A padded corner is read as the general path reads the same word, or left to it; minus signs,
// parts of nine digits and a fourth part are left to it.
TEST(ObjText, PaddedCornersReadAsTheGeneralPathReadsThem) {
  std::mt19937 random(17);
  const std::string alphabet = "0123456789//-+x";
  int taken = 0;
  for (int round = 0; round < 100000; ++round) {
    const std::string word = RandomWord(random, 1, alphabet, 14, 0, false);
    const std::string text = Padded(random, word, random() % 2 ? " 7" : "\r\n");
    int parts[3], expected[3];
    const char* const stop = ReadPaddedCorner(text.data() + kPaddingBefore, parts);
    if (!stop) continue;
    ++taken;
    ASSERT_EQ(stop, text.data() + kPaddingBefore + word.size()) << word;
    std::string_view general = word;
    GeneralCorner(general, expected);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(parts[k], expected[k]) << word << " part " << k;
  }
  EXPECT_GT(taken, 5000);
  for (const char* word : {"-1", "1/-2", "123456789", "1/2/3/4", "1/2x", "12345/1/123456789"}) {
    int parts[3];
    EXPECT_EQ(ReadPaddedCorner(Padded(random, word, " ").data() + kPaddingBefore, parts), nullptr) << word;
  }
  // Parts of up to four digits and longer ones side by side, in every place, empty parts, and a
  // corner filling all sixteen bytes its digits and slashes are found in.
  const struct {
    const char* word;
    int parts[3];
  } mixed[] = {{"9999/9999/9999", {9999, 9999, 9999}}, {"10000/1/22", {10000, 1, 22}},
               {"1/12345678/0", {1, 12345678, 0}},  {"0012//99999", {12, 0, 99999}},
               {"//", {0, 0, 0}},                    {"7", {7, 0, 0}},
               {"4321/56789", {4321, 56789, 0}},     {"12345678/1234567", {12345678, 1234567, 0}}};
  for (const auto& c : mixed) {
    int parts[3] = {-1, -1, -1};
    const std::string text = Padded(random, c.word, "\n");
    ASSERT_EQ(ReadPaddedCorner(text.data() + kPaddingBefore, parts), text.data() + kPaddingBefore + strlen(c.word)) << c.word;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(parts[k], c.parts[k]) << c.word << " part " << k;
  }
}

TEST(ObjText, IntegersTakeOneLeadingPlusAndFallBackOtherwise) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"12", 12}, {"-7", -7}, {"+5", 5}, {"+-5", -5}, {"007", 7}, {"-0", 0}, {"2147483647", 2147483647},
               {"-2147483648", -2147483647 - 1}, {"2147483648", 99}, {"", 99}, {"-", 99}, {"1x", 99}, {"++1", 99}};
  for (const auto& c : cases) EXPECT_EQ(TextToIntDefault(c.text, 99), c.value) << c.text;
}

}  // namespace
}  // namespace kv::obj_text

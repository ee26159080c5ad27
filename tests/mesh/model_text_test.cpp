// Fields and numbers of the small text model formats: comma-text fields, numbers with either
// decimal point, numbers scanned within a line, and line breaks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/formats/model_text.h"

namespace kv::model_text {
namespace {

std::vector<std::string> Fields(std::string_view line) {
  std::string_view fields[8];
  const int count = SplitCommaText(line, fields, 8);
  return std::vector<std::string>(fields, fields + std::min(count, 8));
}

TEST(ModelText, CommaTextSplitsAtBlanksAndCommasAndKeepsQuotedFields) {
  using L = std::vector<std::string>;
  EXPECT_EQ(Fields("  vertex  1 2\t3 "), (L{"vertex", "1", "2", "3"}));
  EXPECT_EQ(Fields("1,2 , 3"), (L{"1", "2", "3"}));
  EXPECT_EQ(Fields("1,,3,"), (L{"1", "", "3", ""}));
  EXPECT_EQ(Fields("\"2,5\" \"a b\"x"), (L{"2,5", "a b", "x"}));
  EXPECT_EQ(Fields(""), L{});
  std::string_view one[1];
  EXPECT_EQ(SplitCommaText("a b c", one, 1), 3);  // counted beyond the room given
  EXPECT_EQ(one[0], "a");
}

TEST(ModelText, FieldsAndScannedNumbers) {
  EXPECT_EQ(FieldToFloat("2.5"), 2.5f);
  EXPECT_EQ(FieldToFloat("2,5"), 2.5f);
  EXPECT_EQ(FieldToFloat("+1e1"), 10.f);
  EXPECT_EQ(FieldToFloat("x"), 0.f);
  std::string_view line = "v: -1.5e2,+3 x7 - 1e-400 1e400";
  std::vector<double> numbers;
  double value;
  while (ScanNumber(line, value)) numbers.push_back(value);
  EXPECT_EQ(numbers, (std::vector<double>{-150, 3, 7, 0, 0, INFINITY}));  // a lone sign reads as 0
  std::string_view integers = "4 -2 99999999999999999999";
  int64_t n;
  std::vector<int64_t> read;
  while (ScanInteger(integers, n)) read.push_back(n);
  EXPECT_EQ(read, (std::vector<int64_t>{4, -2, INT64_MAX}));
}

TEST(ModelText, LinesBreakAtCrLfCrOrLf) {
  TTextLines lines("a\r\nb\rc\n\nd");
  EXPECT_EQ(lines.CountLeft(), 5u);
  std::vector<std::string> got;
  std::string_view line;
  while (lines.Next(line)) got.emplace_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "", "d"}));
  EXPECT_EQ(lines.Number(), 5);
}

}  // namespace
}  // namespace kv::model_text

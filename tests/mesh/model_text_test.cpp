// Numbers scanned within a line, and line breaks, of the text model formats.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/formats/model_text.h"

namespace kv::model_text {
namespace {

TEST(ModelText, NumbersScannedWithinALine) {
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

TEST(ModelText, FieldsWithinAFloatsRangeAndBeyondIt) {
  struct TCase {
    const char* field;
    bool inRange;
    float value;  // 7 where the value is left untouched
  };
  for (const TCase& c : {TCase{"0", true, 0}, {"-0.0000", true, 0}, {"1.25", true, 1.25f}, {"1,5", true, 1.5f},
                         {"2e3", true, 2000}, {"3.4e38", true, 3.4e38f}, {"x", true, 0}, {"1e39", false, 7},
                         {"-4e38", false, 7}}) {
    float value = 7;
    EXPECT_EQ(FieldFloatInRange(c.field, value), c.inRange) << c.field;
    EXPECT_EQ(value, c.value) << c.field;
  }
}

}  // namespace
}  // namespace kv::model_text

// Utilities: powers of two, numbers from text, string files and the intensity table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/persist/utilities.h"
#include "platform/exceptions.h"

namespace kv {
namespace {

TEST(Utilities, NextPowerOfTwo) {
  const std::pair<int, int> cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4},
                                       {64, 64}, {65, 128}, {1 << 30, 1 << 30}};
  for (auto [n, p] : cases) EXPECT_EQ(NextPowerOfTwo(n), p) << n;
  EXPECT_THROW(NextPowerOfTwo((1 << 30) + 1), EAssertionFailed);  // 2^31 does not fit
}

TEST(Utilities, TextToFloatEitherSeparator) {
  const std::pair<const char*, double> numbers[] = {
      {"1,5", 1.5},    {"1.5", 1.5},   {"-2e3", -2000}, {" 12", 12},     {"12  ", 12},
      {"+7", 7},       {",25", 0.25},  {"3.", 3},       {"1E-2", 0.01},  {"1e+2", 100},
      {"0 5", 5} /* blanks are skipped while the value is still 0 */,
      {"123456789012", 123456789012.0},
  };
  for (auto [text, value] : numbers) {
    double v = 0;
    EXPECT_TRUE(TryTextToFloat(text, v)) << text;
    EXPECT_DOUBLE_EQ(v, value) << text;
  }
  for (const char* bad : {"1 2", "1.2.3", "+-1", "1,2.3", "", " ", "-", ".", "abc", "1x", "1e",
                          "1e+", "1e2.5", "1e 2", "2-", "1e99999",
                          " -1" /* a sign only as the first character */}) {
    double v = 42;
    EXPECT_FALSE(TryTextToFloat(bad, v)) << bad;
    EXPECT_EQ(TextToFloatDefault(bad, -1), -1) << bad;
  }
  EXPECT_EQ(TextToFloatDefault("2,5", -1), 2.5);
}

// The double nearest the decimal, bit for bit: scaling the digits by a power of ten in long double
// and rounding again to a double misses it for these; a value below a double's smallest step reads
// as zero, one beyond its range is refused, and a zero's exponent does not matter.
TEST(Utilities, TextToFloatGivesTheNearestDouble) {
  const std::pair<const char*, double> numbers[] = {
      {"1.126953410e-17", 1.126953410e-17}, {"2.706663171e-08", 2.706663171e-08},
      {"0,1", 0.1},                          {"1e-310", 1e-310},
      {"1e-400", 0},                         {"-1e-400", -0.0},
      {"0e99999", 0},                        {"1.7976931348623157e308", 1.7976931348623157e308},
  };
  for (auto [text, value] : numbers) {
    double v = 42;
    EXPECT_TRUE(TryTextToFloat(text, v)) << text;
    EXPECT_EQ(v, value) << text;
    EXPECT_EQ(std::signbit(v), std::signbit(value)) << text;
  }
  for (const char* beyond : {"1.8e308", "-1e400", "100000000000000000000e300"}) {
    double v = 42;
    EXPECT_FALSE(TryTextToFloat(beyond, v)) << beyond;
    EXPECT_EQ(v, 42) << beyond;
  }
}

TEST(Utilities, ScanIntegerAndFloatMoveTheCursor) {
  const char* text = "ab-12cd";
  const char* p = text;
  EXPECT_EQ(ScanInteger(p), -12);
  EXPECT_EQ(*p, 'c');
  EXPECT_EQ(ScanInteger(p), 0);  // no digits left
  EXPECT_EQ(*p, '\0');
  const char* none = nullptr;
  EXPECT_EQ(ScanInteger(none), 0);
  EXPECT_EQ(ScanFloat(none), 0);

  const char* list = "v 1 +20 -3";
  p = list;
  EXPECT_EQ(ScanInteger(p), 1);
  EXPECT_EQ(ScanInteger(p), 20);
  EXPECT_EQ(ScanInteger(p), -3);

  const std::tuple<const char*, double, const char*> floats[] = {
      {"x=1.25;", 1.25, ";"},  {"-2.5e2 ", -250, " "}, {"3E-1", 0.3, ""},
      {"7.", 7, ""},           {"4em", 4, "em"},       {"pos +6e+1,", 60, ","},
      {"0.000001", 1e-6, ""},
  };
  for (auto [text, value, rest] : floats) {
    const char* q = text;
    EXPECT_NEAR(ScanFloat(q), value, std::fabs(value) * 1e-12) << text;
    EXPECT_STREQ(q, rest) << text;
  }
}

TEST(Utilities, StringFiles) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(KV_BINARY_DIR) / "utilities_test";
  fs::create_directories(dir);
  std::string file = (dir / "text.txt").string();
  SaveStringToFile(file, std::string("a\0b\r\n", 5));
  EXPECT_EQ(LoadStringFromFile(file), std::string("a\0b\r\n", 5));
  EXPECT_EQ(SizeOfFile(file), 5);
  SaveStringToFile(file, "");  // truncates
  EXPECT_EQ(SizeOfFile(file), 0);
  EXPECT_TRUE(fs::exists(file));
  std::string missing = (dir / "missing.txt").string();
  EXPECT_EQ(LoadStringFromFile(missing), "");
  EXPECT_EQ(SizeOfFile(missing), 0);
  EXPECT_EQ(SizeOfFile(dir.string()), 0);  // a folder is no file
  EXPECT_THROW(SaveStringToFile((dir / "no" / "such" / "x.txt").string(), "x"), EStreamError);
}

TEST(Utilities, SqrtIntensityTable) {
  const uint8_t* t = SqrtIntensityTable();
  const std::pair<int, int> entries[] = {{0, 0}, {1, 15}, {64, 127}, {128, 180}, {254, 254}, {255, 255}};
  for (auto [i, v] : entries) EXPECT_EQ(t[i], v) << i;
  EXPECT_EQ(SqrtIntensityTable(), t);
}

}  // namespace
}  // namespace kv

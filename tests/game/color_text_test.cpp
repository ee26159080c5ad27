// Colours and integers from text.
#include <gtest/gtest.h>

#include "game/color_text.h"
#include "platform/exceptions.h"

namespace kv {
namespace {

// Checks how text becomes a packed colour or a signed integer. Red sits in the lowest byte, so
// clRed is 0x0000FF and clNavy is 0x800000. Names match in either case.
TEST(ColorText, NamesAndNumbersGiveThePackedColour) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"clRed", 0x0000FF},     {"CLRED", 0x0000FF},       {"clWhite", 0xFFFFFF},   {"clNavy", 0x800000},
      {"clBtnFace", 0x8000000F}, {"clInfoBk", 0x80000018}, {"255", 0x0000FF},       {"$000000FF", 0x0000FF},
      {"0xFF00", 0x00FF00},    {" 16", 16},              {"-1", 0xFFFFFFFF},      {"$80000005", 0x80000005},
  };
  for (auto [text, color] : cases) EXPECT_EQ(StringToColor(text), color) << text;
}

TEST(ColorText, TextThatIsNoColourRaisesTheIntegerError) {
  // A leading blank is accepted above, but the trailing one in "1 " is not. "$1FFFFFFFF" needs 33
  // bits, one more than fits.
  for (const char* text : {"nope", "", "12abc", "$", "clRedd", "99999999999", "$1FFFFFFFF", "1 "}) {
    try {
      StringToColor(text);
      ADD_FAILURE() << text;
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.Message(), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

TEST(ColorText, StrToIntKeepsTheSignedRange) {
  EXPECT_EQ(StrToInt("2147483647"), 2147483647);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  EXPECT_THROW(StrToInt("2147483648"), EConvertError);
  // Hex digits fill the 32 bits as they stand, so this is -1, while the decimal 2147483648 is
  // refused as out of range.
  EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
  EXPECT_EQ(StrToInt("+38"), 38);
}

}  // namespace
}  // namespace kv

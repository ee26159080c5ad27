// Dates and times: the day count's origin and limits, month arithmetic at month ends, every
// format specifier, parsing of dates, times and both, and the functions as scripts see them.
#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "script_fixture.h"
#include "scriptlib/date_ops.h"

namespace kv {
namespace {
using namespace dateops;
using testing::RunWithLibraries;

// Dates are whole days from a fixed origin and times are fractions of a day. The cases sit at the
// edges of the range: day 0, the first encodable day, bad dates, and values below zero, where sign
// and fraction need care.
TEST(DateOps, EncodingDecodingAndLimits) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  // 65537 is 65536 + 1, so its low 16 bits hold year 1 and the result equals that of the line
  // before; the range check sees the cut value.
  EXPECT_EQ(EncodeDate(65537, 1, 1), -693593);  // arguments are taken as 16-bit values
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  // One failure per rule: 29 February outside a leap year, year 0, year 10000, month 13 and 31
  // April. Only the first element names its type; the braced ones after it are converted to that
  // type.
  for (auto bad : {std::array{2001, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2000, 13, 1}, {2000, 4, 31}})
    EXPECT_THROW(EncodeDate(bad[0], bad[1], bad[2]), EConvertError) << bad[0] << "-" << bad[1] << "-" << bad[2];
  // The message is checked too, so a plain throw expectation is not enough; FAIL covers the case
  // where hour 24 is accepted.
  try {
    EncodeTime(24, 0, 0, 0);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to time encode");
  }
  // The sign belongs to the whole days only: -1.25 is day -1 plus a quarter day counted forward.
  // Rounding down instead would give day -2 at 18:00.
  TDate d = DecodeDate(-1.25);  // 29 December 1899, 06:00
  EXPECT_EQ((std::array{d.Year, d.Month, d.Day}), (std::array{1899, 12, 29}));
  EXPECT_EQ(DecodeTime(-1.25).Hour, 6);
  // One day below the first encodable date, decoding reports year 0 instead of throwing, so
  // callers have to test the year.
  EXPECT_EQ(DecodeDate(-693594).Year, 0);  // before 1 January 0001
  // The last millisecond of a day must survive the trip through a binary fraction; cutting instead
  // of rounding could lose it.
  TTime t = DecodeTime(EncodeTime(23, 59, 59, 999));
  EXPECT_EQ((std::array{t.Hour, t.Minute, t.Second, t.Millisecond}), (std::array{23, 59, 59, 999}));
  // This value is under a microsecond short of midnight, so rounding it to milliseconds would
  // reach 24:00:00.000.
  EXPECT_EQ(DecodeTime(0.99999999999).Hour, 23);  // never hour 24
  // Day 0 is a Saturday, numbered 7, and Sunday is 1. Day -1 is therefore Friday, 6, which a
  // remainder left negative would miss.
  EXPECT_EQ(DayOfWeek(0), 7);
  EXPECT_EQ(DayOfWeek(1), 1);
  EXPECT_EQ(DayOfWeek(-1.25), 6);
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2004));
}

// Starts from 31 January at 06:00, so a shorter target month has to cut the day while the quarter
// day stays as it was.
TEST(DateOps, IncMonthCutsTheDayAndKeepsTheTime) {
  double jan31 = EncodeDate(2004, 1, 31) + 0.25;
  struct Case { int nb; std::array<int, 3> ymd; };
  // The offsets cross year ends both ways: 11 stays in December 2004 while 12 reaches January
  // 2005, and -13 gives December 2002. February is cut to 29 in 2004 but to 28 in 2005.
  for (auto [nb, ymd] : {Case{1, {2004, 2, 29}}, {-1, {2003, 12, 31}}, {13, {2005, 2, 28}}, {-13, {2002, 12, 31}}, {0, {2004, 1, 31}},
                         {11, {2004, 12, 31}}, {12, {2005, 1, 31}}}) {
    double moved = IncMonth(jan31, nb);
    TDate d = DecodeDate(moved);
    EXPECT_EQ((std::array{d.Year, d.Month, d.Day}), ymd) << nb;
    EXPECT_EQ(DecodeTime(moved).Hour, 6) << nb;
  }
  // The target would be January 10000, past the last year EncodeDate accepts.
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST(DateOps, FormatSpecifiers) {
  // Month, day, minute, second and milliseconds all have leading zeros to show, and the hour is
  // past noon, so padded, unpadded and 12-hour forms give different text.
  double dt = EncodeDate(2008, 3, 5) + EncodeTime(13, 7, 9, 45);
  struct Case { const char* format; const char* text; };
  // The meaning of mm depends on its place: after an hour it is the minutes (07), elsewhere the
  // month (03). A slash prints the date separator, a dash here, and an am/pm marker turns hour 13
  // into 1. A quote left open runs to the end of the format.
  for (auto [format, text] : {Case{"hh:mm", "13:07"}, {"mm/dd", "03-05"}, {"h am/pm", "1 pm"}, {"h AM/PM", "1 PM"},
                              {"h a/p", "1 p"}, {"h ampm", "1 PM"}, {"yy", "08"}, {"yyyy", "2008"}, {"y", "08"},
                              {"d dd ddd dddd", "5 05 Wed Wednesday"}, {"m mm mmm mmmm", "3 03 Mar March"},
                              {"ddddd", "2008-03-05"}, {"dddddd", "Wednesday, 5 March 2008"}, {"c", "2008-03-05 13:07:09"},
                              {"t", "13:07"}, {"tt", "13:07:09"}, {"n:s.z zz zzz", "7:9.45 45 045"},
                              {"'hh' \"mm\" x", "hh mm x"}, {"aaa aaaa", "Wed Wednesday"}, {"HH:NN", "13:07"},
                              {"'unterminated", "unterminated"}, {"", ""}}) {
    EXPECT_EQ(FormatDateTime(format, dt), text) << format;
  }
  // The 12-hour clock has no hour 0: both 00:05 and 12:05 print 12, and only the marker tells them
  // apart.
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 5, 0, 0)), "12:05 am");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(12, 5, 0, 0)), "12:05 pm");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2008, 3, 5)), "2008-03-05");  // midnight: the date alone
  // The letter x is no specifier and is copied as it is, so 300 of them would give 300 characters;
  // the result stops at 256.
  EXPECT_EQ(FormatDateTime(std::string(300, 'x'), dt).size(), 256u);
}

TEST(DateOps, Parsing) {
  // The current year is passed in, which keeps the results independent of the clock. It completes
  // "3-5" and picks the century: 76 becomes 1976, since 2076 would be 50 years ahead, while 08
  // becomes 2008.
  const int year = 2026;
  struct Case { const char* text; std::optional<double> date; };
  // One separator after the day is tolerated but other trailing text is not. Failure is an empty
  // optional, because 0 is itself a valid date.
  for (auto [text, date] : {Case{"2008-03-05", EncodeDate(2008, 3, 5)}, {" 2008 - 3 - 5 ", EncodeDate(2008, 3, 5)},
                            {"2008-03-05-", EncodeDate(2008, 3, 5)}, {"08-03-05", EncodeDate(2008, 3, 5)},
                            {"76-03-05", EncodeDate(1976, 3, 5)}, {"3-5", EncodeDate(2026, 3, 5)},
                            {"2008-02-30", std::nullopt}, {"2008-03-05x", std::nullopt}, {"2008", std::nullopt}, {"", std::nullopt}}) {
    EXPECT_EQ(TryStrToDate(text, year), date) << text;
  }
  // The digits after the point count milliseconds, so .5 means 5 ms and not half a second. The
  // marker may stand before or after the time, and an hour alone is enough only without a dangling
  // colon.
  for (auto [text, time] : {Case{"13:07", EncodeTime(13, 7, 0, 0)}, {"1:07:09.5 pm", EncodeTime(13, 7, 9, 5)},
                            {"AM 12:30", EncodeTime(0, 30, 0, 0)}, {"12 PM", EncodeTime(12, 0, 0, 0)}, {"13 pm", std::nullopt},
                            {"24:00", std::nullopt}, {"10:60", std::nullopt}, {"10:", std::nullopt}}) {
    EXPECT_EQ(TryStrToTime(text), time) << text;
  }
  // For a date below zero the time is subtracted: 29 December 1899 06:00 is -1 - 0.25. A plain sum
  // would give -0.75, which decodes as 30 December 18:00. Unlike a date alone, text after the time
  // is ignored.
  for (auto [text, dt] : {Case{"2008-03-05 13:07", EncodeDate(2008, 3, 5) + EncodeTime(13, 7, 0, 0)},
                          {"2008-03-05 13:07 trailing", EncodeDate(2008, 3, 5) + EncodeTime(13, 7, 0, 0)},
                          {"1899-12-29 06:00", -1.25}, {"13:07", EncodeTime(13, 7, 0, 0)}, {"2008-03-05", EncodeDate(2008, 3, 5)},
                          {"nonsense", std::nullopt}}) {
    EXPECT_EQ(TryStrToDateTime(text, year), dt) << text;
  }
  try {
    StrToDate("2008-02-30");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'2008-02-30' is not a valid date");
  }
}

TEST(DateTimeFunctions, ScriptValues) {
  // The date printed first comes from the moved value (31 January plus a month is 29 February),
  // while the time comes from dt itself. The clock readings change from run to run, so the script
  // checks only how they relate.
  EXPECT_EQ(RunWithLibraries(R"(
    var y, m, d, h, n, s, ms: Integer;
    var dt: DateTime = EncodeDate(2004, 1, 31) + EncodeTime(6, 30, 0, 0);
    DecodeDate(IncMonth(dt, 1), y, m, d); DecodeTime(dt, h, n, s, ms);
    Print(IntToStr(y) + '/' + IntToStr(m) + '/' + IntToStr(d) + ' ' + IntToStr(h) + ':' + IntToStr(n) + ',');
    Print(DateTimeToStr(dt) + ',' + DateToStr(dt) + ',' + TimeToStr(dt) + ',');
    Print(FormatDateTime('dddd yy', StrToDate('2008-03-05')) + ',' + IntToStr(DayOfWeek(EncodeDate(1899, 12, 30))) + ',');
    Print(DateTimeToStr(StrToDateTime('2008-03-05 13:07')) + ',' + TimeToStr(StrToTime('1 pm')) + ',');
    if IsLeapYear(2000) and not IsLeapYear(1900) then Print('leap,');
    if (Now >= Date) and (Now - Date < 1) and (Time >= EncodeTime(0, 0, 0, 0)) then Print('clock');
  )"), "2004/2/29 6:30,2004-01-31 06:30:00,2004-01-31,06:30:00,Wednesday 08,7,2008-03-05 13:07:00,13:00:00,leap,clock");
  // Nothing is printed before the failure, so the output starts with the bar that precedes each
  // message.
  EXPECT_EQ(RunWithLibraries("StrToDate('2001-02-29');"), "|'2001-02-29' is not a valid date");
  EXPECT_EQ(RunWithLibraries("EncodeDate(2001, 2, 29);"), "|Invalid argument to date encode");
}

}  // namespace
}  // namespace kv

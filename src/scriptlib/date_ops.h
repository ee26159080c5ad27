// Dates and times behind the script time functions: encoding and decoding in the proleptic
// Gregorian calendar, month arithmetic, formatting with format specifiers and parsing, all
// against one fixed text profile (TDateProfile::Fixed()) so that a script's dates read and print
// the same on every machine, whatever its locale.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace kv::dateops {

// The text conventions of dates and times.
struct TDateProfile {
  std::string ShortDateFormat, LongDateFormat, ShortTimeFormat, LongTimeFormat;
  char DateSeparator, TimeSeparator, DecimalSeparator;
  std::string TimeAMString, TimePMString;
  std::array<std::string, 12> ShortMonthNames, LongMonthNames;
  std::array<std::string, 7> ShortDayNames, LongDayNames;  // Sunday first

  // ISO order with English names: "yyyy-mm-dd", "dddd, d mmmm yyyy", "hh:nn", "hh:nn:ss", '-', ':', '.'.
  static const TDateProfile& Fixed();
};

struct TDate { int Year, Month, Day; };
struct TTime { int Hour, Minute, Second, Millisecond; };

bool IsLeapYear(uint16_t year);
int DaysInMonth(int year, int month);
// The day count of a valid date (years 1 to 9999); nothing for an invalid one.
std::optional<double> TryEncodeDate(int year, int month, int day);
// Arguments are reduced to 16 bits first; throws "Invalid argument to date encode" / "... time encode".
double EncodeDate(int32_t year, int32_t month, int32_t day);
double EncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t millisecond);
// Year, month and day of dt's date part (0, 0, 0 before 1 January 0001).
TDate DecodeDate(double dt);
// The time of day of dt (for a date before day 0 the fraction taken as a positive amount).
TTime DecodeTime(double dt);
// 1 for Sunday up to 7 for Saturday.
int DayOfWeek(double dt);
// dt moved by nb months, the day cut to the target month's length, the time of day kept.
double IncMonth(double dt, int32_t nb);
// The date part plus a time of day, subtracted for a date before day 0.
double CombineDateTime(double date, double time);

// dt formatted with `format` (specifiers d, m, y, h, n, s, z, t, c, am/pm, a/p, ampm, quotes...),
// at most 256 characters.
std::string FormatDateTime(std::string_view format, double dt, const TDateProfile& profile = TDateProfile::Fixed());
std::string DateTimeToStr(double dt);
std::string DateToStr(double dt);
std::string TimeToStr(double dt);

// Parsing; the Try forms give nothing for text that is not a date or time, the others throw
// EConvertError "'<text>' is not a valid date" (time, date and time). `currentYear` places
// two-digit years and completes dates given as day and month.
std::optional<double> TryStrToDate(std::string_view text, int currentYear, const TDateProfile& profile = TDateProfile::Fixed());
std::optional<double> TryStrToTime(std::string_view text, const TDateProfile& profile = TDateProfile::Fixed());
std::optional<double> TryStrToDateTime(std::string_view text, int currentYear, const TDateProfile& profile = TDateProfile::Fixed());
double StrToDate(std::string_view text);
double StrToTime(std::string_view text);
double StrToDateTime(std::string_view text);

// The local date and time now, to the millisecond.
double Now();
int CurrentYear();

}  // namespace kv::dateops

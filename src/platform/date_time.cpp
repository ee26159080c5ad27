/*
 * Converts date-times between calendar fields, a double counting days from 1899-12-30, and ISO
 * 8601 text. Both directions pass through whole days since 1970-01-01, where DaysFromCivil and
 * CivilFromDays are inverses and kUnixEpochDay shifts between the two starting points.
 * IsoToDateTime checks the layout and ranges before it calls EncodeDateTime, which checks nothing
 * itself.
 */
#include "platform/date_time.h"

#include <cmath>
#include <cstdio>

namespace kv {

namespace {
constexpr long kUnixEpochDay = 25569;  // 1970-01-01 as a day number of TDateTime
constexpr double kMsPerDay = 86400000.0;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end.
  y -= m <= 2;
  // Division rounds toward zero, so negative years are shifted first: -1 gives era -1 and year 399
  // within it.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Day of the March-based year: 1 March gives 0 and 1 January gives 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + long(doe) - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Takes the leap days out of the day count so that dividing by 365 cannot run into the next
  // year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(long(yoe) + era * 400 + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, since it indexes the table.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `width` digits at text[pos].
bool Digits(std::string_view text, size_t pos, size_t width, int& value) {
  if (pos + width > text.size()) return false;
  value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}
}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  double days = double(DaysFromCivil(year, unsigned(month), unsigned(day)) + kUnixEpochDay);
  double time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
  // Before 1899-12-30 the day counts down but the time of day still counts up.
  return days < 0 ? days - time : days + time;
}

std::string DateTimeToIso(TDateTime value) {
  double day = std::trunc(value);
  long ms = std::lround(std::fabs(value - day) * kMsPerDay);
  if (ms >= long(kMsPerDay)) {  // rounding reached midnight
    ms -= long(kMsPerDay);
    day += value < 0 ? -1 : 1;
  }
  int y, m, d;
  CivilFromDays(long(day) - kUnixEpochDay, y, m, d);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02ld:%02ld:%02ld.%03ld", y, m, d, ms / 3600000,
                ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return text;
}

std::optional<TDateTime> IsoToDateTime(std::string_view text) {
  int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
  // Digits checks its own bounds, but the length test must come before text[4] and text[7] are
  // read.
  if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, mo) ||
      text[7] != '-' || !Digits(text, 8, 2, d))
    return std::nullopt;
  if (text.size() > 10) {
    if (text.size() < 19 || text[10] != 'T' || !Digits(text, 11, 2, h) || text[13] != ':' ||
        !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s))
      return std::nullopt;
    if (text.size() > 19 && (text.size() != 23 || text[19] != '.' || !Digits(text, 20, 3, ms)))
      return std::nullopt;
  }
  // The month is tested before DaysInMonth uses it as an index. 2024-02-29 passes and 2023-02-29
  // does not.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
    return std::nullopt;
  return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

}  // namespace kv

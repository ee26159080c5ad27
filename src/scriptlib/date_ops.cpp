/*
 * Converts between calendar fields, text and a double whose whole part counts days from 1899-12-30
 * and whose fraction is the time of day. Formatting decodes the value once, then walks the format
 * string and re-enters itself for specifiers that stand for a whole profile format. Parsing moves
 * one scanner over the text, collects the fields and leaves the check of the date to
 * TryEncodeDate. Before day 0 the fraction still counts as a positive amount, so -1.25 is 06:00 on
 * day -1; code that joins a date and a time must go through CombineDateTime to keep this.
 */
#include "scriptlib/date_ops.h"

#include <cctype>
#include <cmath>
#include <ctime>

#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv::dateops {

namespace {
constexpr double kMsPerDay = 86400000.0;
constexpr size_t kMaxFormatted = 256;
// The caller's format runs at depth 0. The limit ends the recursion when a profile format refers
// to itself, for example a ShortDateFormat that contains "c".
constexpr int kMaxFormatDepth = 2;

// Days since 1970-01-01 of a civil date (proleptic Gregorian), exact for every year.
long long DaysFromCivil(long long y, int m, int d) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year.
  y -= m <= 2;
  // Rounds down for negative years too, since plain division would round towards zero; yoe then
  // stays within 0 to 399.
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  // Months are numbered from March as 0, and (153 * month + 2) / 5 gives the days before each: 0
  // for March, 31 for April, 306 for January.
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 is the count from 1 March of year 0 to 1970-01-01.
  // That date itself gives 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}
constexpr long long kDay0 = -25569;  // 1899-12-30 counted from 1970-01-01
// Works out to -693593, the lowest day DecodeDate accepts.
const double kFirstDay = double(DaysFromCivil(1, 1, 1) - kDay0);

// The cast is needed because toupper is undefined for negative values other than EOF, which a
// signed char above 127 would give.
char Upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // An empty prefix counts as no match. Otherwise a profile with an empty AM string would make
  // TScanner::AmPm find a mark in front of any text.
  if (text.size() < prefix.size() || prefix.empty()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  return true;
}
}  // namespace

const TDateProfile& TDateProfile::Fixed() {
  // Built on the first call and kept until the program ends, so references to it may be held. The
  // values are matched to the fields by position and must follow the order of the declarations in
  // TDateProfile.
  static const TDateProfile profile{
      "yyyy-mm-dd", "dddd, d mmmm yyyy", "hh:nn", "hh:nn:ss", '-', ':', '.', "AM", "PM",
      {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
       "December"},
      {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
      {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}};
  return profile;
}

bool IsLeapYear(uint16_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be within 1 to 12, as it indexes the table directly.
  return month == 2 && IsLeapYear(uint16_t(year)) ? 29 : kDays[month - 1];
}

std::optional<double> TryEncodeDate(int year, int month, int day) {
  // The month is tested before DaysInMonth is called, which would otherwise read outside its
  // table.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  return double(DaysFromCivil(year, month, day) - kDay0);
}

double EncodeDate(int32_t year, int32_t month, int32_t day) {
  // The reduction wraps: a year of 67560 becomes 2024 and is accepted, while -1 becomes 65535 and
  // is refused.
  auto date = TryEncodeDate(uint16_t(year), uint16_t(month), uint16_t(day));
  if (!date) throw EConvertError("Invalid argument to date encode");
  return *date;
}

double EncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t millisecond) {
  uint16_t h = uint16_t(hour), m = uint16_t(minute), s = uint16_t(second), ms = uint16_t(millisecond);
  // The values are unsigned after the reduction, so upper limits are enough. The result stays
  // below 1; 12:00 gives 43200000 / 86400000 = 0.5.
  if (h >= 24 || m >= 60 || s >= 60 || ms >= 1000) throw EConvertError("Invalid argument to time encode");
  return (h * 3600000.0 + m * 60000.0 + s * 1000.0 + ms) / kMsPerDay;
}

TDate DecodeDate(double dt) {
  double days = std::trunc(dt);
  // The negated comparison also catches NaN, and the upper limit keeps the cast below in range.
  // Years past 9999 can still come out here, although TryEncodeDate refuses them.
  if (!(days >= kFirstDay) || days > 1e7) return {0, 0, 0};
  // Moves the origin to 1 March of year 0. The first accepted day gives 306, so z is not negative
  // and plain division finds the era.
  long long z = static_cast<long long>(days) + kDay0 + 719468;
  long long era = z / 146097;
  long long doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term keeps the final day of an era,
  // 146096, in year 399 instead of 400.
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  int d = int(doy - (153 * mp + 2) / 5 + 1);
  int m = int(mp < 10 ? mp + 3 : mp - 9);
  // Undoes the shift made in DaysFromCivil: January and February go back to the following calendar
  // year. Day 1 gives month index 9 and day 31, which is 1899-12-31.
  return {int(yoe + era * 400 + (m <= 2)), m, d};
}

TTime DecodeTime(double dt) {
  double fraction = std::fabs(dt - std::trunc(dt));
  // Rounds to the nearest millisecond because most times have no exact binary fraction, and
  // cutting off could lose one. NaN and infinities give midnight.
  long long ms = std::isfinite(fraction) ? std::llround(fraction * kMsPerDay) : 0;
  if (ms >= 86400000) ms = 86399999;  // a fraction a hair below 1 stays on its own day
  return {int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000)};
}

int DayOfWeek(double dt) {
  long long day = std::isfinite(dt) ? static_cast<long long>(std::trunc(dt)) : 0;
  // Day 0 was a Saturday: (0 + 7 + 6) % 7 + 1 = 7. Adding 7 first keeps the remainder positive for
  // days before it, so day -1 gives 6, a Friday.
  return int(((day % 7) + 7 + 6) % 7) + 1;
}

double CombineDateTime(double date, double time) { return date >= 0 ? date + time : date - time; }

double IncMonth(double dt, int32_t nb) {
  TDate date = DecodeDate(dt);
  int year = date.Year + nb / 12;
  // Division and remainder both take the sign of nb, so the month lands between -11 and 23 and one
  // correction by 12 is enough. January 2024 moved by -13 gives year 2023, month 0, which becomes
  // December 2022.
  int month = date.Month + nb % 12;
  if (month > 12) month -= 12, ++year;
  if (month < 1) month += 12, --year;
  // DecodeDate reports a date it cannot represent as month 0, which is refused here together with
  // years that TryEncodeDate would not take.
  if (year < 1 || year > 9999 || date.Month == 0) throw EConvertError("Invalid argument to date encode");
  int day = std::min(date.Day, DaysInMonth(year, month));
  // The fraction is carried over as it is, and its sign is chosen anew for the target date: 1.25
  // moved by -1 month becomes -30.25, still 06:00.
  return CombineDateTime(*TryEncodeDate(year, month, day), std::fabs(dt - std::trunc(dt)));
}

// ---- Formatting ----
namespace {
// Whether the format from here on, outside quotes, asks for a 12-hour clock.
bool AsksForTwelveHours(std::string_view rest) {
  // Looks only forward from the hour specifier. At 15:00 "hh am/pm" prints 03, while in "am/pm hh"
  // the mark comes too early and the hour stays 15.
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '"' || c == '\'') {
      size_t end = rest.find(c, i + 1);
      if (end == std::string_view::npos) return false;
      i = end;
    } else if (StartsWithNoCase(rest.substr(i), "am/pm") || StartsWithNoCase(rest.substr(i), "a/p") ||
               StartsWithNoCase(rest.substr(i), "ampm")) {
      return true;
    }
  }
  return false;
}

// State of one formatting call. Nested runs append to the same Out, so the length limit covers the
// whole result; the profile is held by reference and must outlive the formatter.
struct TFormatter {
  const TDateProfile& Profile;
  TDate Date;
  TTime Time;
  int WeekDay;  // 0 for Sunday
  std::string Out;

  void Append(std::string_view text) {
    // The size test comes first because the subtraction is unsigned and would wrap if Out were
    // longer than the limit.
    if (Out.size() < kMaxFormatted) Out.append(text.substr(0, kMaxFormatted - Out.size()));
  }
  void Number(int value, int minDigits) { Append(Format("%0*d", minDigits, value)); }
  void Separator(char c) {
    if (c) Append(std::string_view(&c, 1));
  }
  // Handles an "a" at the start of `at`; gives the characters used.
  size_t AmPm(std::string_view at, size_t run) {
    bool pm = Time.Hour >= 12;
    // The mark is copied from the format itself, so its case is kept: "AM/PM" prints PM and
    // "am/pm" prints pm. Only "ampm" takes the profile's text.
    if (StartsWithNoCase(at, "am/pm")) return Append(at.substr(pm ? 3 : 0, 2)), 5;
    if (StartsWithNoCase(at, "a/p")) return Append(at.substr(pm ? 2 : 0, 1)), 3;
    if (StartsWithNoCase(at, "ampm")) return Append(pm ? Profile.TimePMString : Profile.TimeAMString), 4;
    if (run >= 3) return Append(run == 3 ? Profile.ShortDayNames[WeekDay] : Profile.LongDayNames[WeekDay]), run;
    return Append(at.substr(0, run)), run;
  }
  void Run(std::string_view format, int depth);
};

void TFormatter::Run(std::string_view f, int depth) {
  if (depth > kMaxFormatDepth) return;
  // Lets "m" mean minutes after an hour: in "hh:mm" the colon does not reset it, as only letters
  // are recorded. In "hh:nn mm" the last letter is N, so "mm" is the month.
  char lastLetter = 0;
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i], u = Upper(c);
    if (c == '"' || c == '\'') {
      size_t end = f.find(c, i + 1);
      // An unclosed quote runs to the end of the format. The position then moves one past the end,
      // which simply ends the loop.
      if (end == std::string_view::npos) end = f.size();
      Append(f.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t run = 1;
    if (std::isalpha(static_cast<unsigned char>(c)))
      while (i + run < f.size() && Upper(f[i + run]) == u) ++run;
    // The cap applies to the count used for choosing a form; run keeps the full length, so the
    // whole group of letters is still skipped.
    int n = int(std::min<size_t>(run, 8));
    switch (u) {
      case '/': Separator(Profile.DateSeparator); break;
      case ':': Separator(Profile.TimeSeparator); break;
      case 'C':
        Run(Profile.ShortDateFormat, depth + 1);
        // At midnight only the date is printed, so 45000.0 gives 2023-03-15 in the fixed profile.
        // Milliseconds are not looked at: half a second past midnight also prints the date alone.
        if (Time.Hour || Time.Minute || Time.Second) Append(" "), Run(Profile.LongTimeFormat, depth + 1);
        break;
      case 'D':
        if (n <= 2) Number(Date.Day, n);
        else if (n == 3) Append(Profile.ShortDayNames[WeekDay]);
        else if (n == 4) Append(Profile.LongDayNames[WeekDay]);
        else Run(n == 5 ? Profile.ShortDateFormat : Profile.LongDateFormat, depth + 1);
        break;
      case 'M':
        if (n <= 2) Number(lastLetter == 'H' ? Time.Minute : Date.Month, n);
        else if (Date.Month) Append(n == 3 ? Profile.ShortMonthNames[Date.Month - 1] : Profile.LongMonthNames[Date.Month - 1]);
        break;
      case 'Y': n <= 2 ? Number(Date.Year % 100, 2) : Number(Date.Year, 4); break;
      case 'E': Number(Date.Year, 1); break;  // the Gregorian calendar has one era
      case 'G': Append("AD"); break;
      case 'H': {
        int hour = Time.Hour;
        // Hours 0 and 12 both show as 12, and 15 shows as 3.
        if (AsksForTwelveHours(f.substr(i))) hour = hour % 12 == 0 ? 12 : hour % 12;
        Number(hour, std::min(n, 2));
        break;
      }
      case 'N': Number(Time.Minute, std::min(n, 2)); break;
      case 'S': Number(Time.Second, std::min(n, 2)); break;
      case 'Z': Number(Time.Millisecond, std::min(n, 3)); break;
      case 'T': Run(n == 1 ? Profile.ShortTimeFormat : Profile.LongTimeFormat, depth + 1); break;
      // The mark may be longer than its run of letters: "am/pm" begins with a run of 1 but uses 5
      // characters, so run is replaced for the step below.
      case 'A': run = AmPm(f.substr(i), run); break;
      default: Append(f.substr(i, run)); break;
    }
    if (std::isalpha(static_cast<unsigned char>(c))) lastLetter = u;
    i += run;
  }
}
}  // namespace

std::string FormatDateTime(std::string_view format, double dt, const TDateProfile& profile) {
  // DayOfWeek counts from 1, while the day name arrays are indexed from 0.
  TFormatter formatter{profile, DecodeDate(dt), DecodeTime(dt), DayOfWeek(dt) - 1, {}};
  formatter.Run(format, 0);
  return std::move(formatter.Out);
}
std::string DateTimeToStr(double dt) { return FormatDateTime("c", dt); }
std::string DateToStr(double dt) { return FormatDateTime(TDateProfile::Fixed().ShortDateFormat, dt); }
std::string TimeToStr(double dt) { return FormatDateTime(TDateProfile::Fixed().LongTimeFormat, dt); }

// ---- Parsing ----
namespace {
// A cursor over the text. Char and Word put the position back when they do not match, blanks
// included, so a caller can try one alternative after another.
struct TScanner {
  std::string_view Text;
  size_t Pos = 0;

  void SkipBlanks() {
    while (Pos < Text.size() && Text[Pos] == ' ') ++Pos;
  }
  bool AtEnd() {
    SkipBlanks();
    return Pos >= Text.size();
  }
  // Digits until a non-digit follows or the value has reached 1000.
  std::optional<int> Number(int* digits = nullptr) {
    SkipBlanks();
    int value = 0, count = 0;
    // The limit keeps the value at 9999 or less, so long input cannot overflow: "20240315" yields
    // 2024 and leaves "0315". Leading zeros do not raise the value but are counted in digits.
    while (Pos < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Pos])) && value < 1000)
      value = value * 10 + (Text[Pos++] - '0'), ++count;
    if (digits) *digits = count;
    return count ? std::optional<int>(value) : std::nullopt;
  }
  bool Char(char c) {
    size_t save = Pos;
    SkipBlanks();
    if (Pos < Text.size() && Text[Pos] == c) return ++Pos, true;
    Pos = save;
    return false;
  }
  bool Word(std::string_view word) {
    size_t save = Pos;
    SkipBlanks();
    if (StartsWithNoCase(Text.substr(Pos), word)) return Pos += word.size(), true;
    Pos = save;
    return false;
  }
  // -1 without an AM or PM mark, 0 for AM, 1 for PM.
  int AmPm(const TDateProfile& p) {
    if (Word(p.TimeAMString) || Word("AM")) return 0;
    if (Word(p.TimePMString) || Word("PM")) return 1;
    return -1;
  }
};

// Which of day, month and year the short date format names first.
char FirstDateField(const TDateProfile& p) {
  for (char c : p.ShortDateFormat) {
    char u = Upper(c);
    if (u == 'D' || u == 'M') return u;
    if (u == 'Y' || u == 'E') return 'Y';
  }
  return 'M';
}

// A year written with at most two digits falls in the hundred years from 50 years before now.
int FullYear(int year, int digits, int currentYear) {
  // The digits written decide, not the value, so "024" stays year 24.
  if (digits > 2) return year;
  int start = currentYear - 50;
  // With 2024 as the current year the range starts at 1974: 80 becomes 1980, 74 becomes 1974, and
  // 73 becomes 2073. The added 100 corrects the negative remainder of, for example, 30 - 74.
  return start + ((year - start % 100) % 100 + 100) % 100;
}

std::optional<double> ScanDate(TScanner& sc, int currentYear, const TDateProfile& p) {
  int digitsA = 0, digitsB = 0, digitsC = 0;
  auto a = sc.Number(&digitsA);
  if (!a || !sc.Char(p.DateSeparator)) return std::nullopt;
  auto b = sc.Number(&digitsB);
  if (!b) return std::nullopt;
  std::optional<int> c;
  if (sc.Char(p.DateSeparator)) {
    c = sc.Number(&digitsC);
    if (c) sc.Char(p.DateSeparator);  // a trailing separator is allowed
  }
  char first = FirstDateField(p);
  int year, month, day;
  // With two fields the year is filled in, and a profile that puts the year first is read as month
  // and day: "03-15" is 15 March.
  if (!c) {
    year = currentYear;
    first == 'D' ? (day = *a, month = *b) : (month = *a, day = *b);
  } else if (first == 'D') {
    day = *a, month = *b, year = FullYear(*c, digitsC, currentYear);
  } else if (first == 'Y') {
    year = FullYear(*a, digitsA, currentYear), month = *b, day = *c;
  } else {
    month = *a, day = *b, year = FullYear(*c, digitsC, currentYear);
  }
  return TryEncodeDate(year, month, day);
}

std::optional<double> ScanTime(TScanner& sc, const TDateProfile& p) {
  // The mark may stand before the hour or after the time; the second place is tried only if the
  // first had none.
  int mark = sc.AmPm(p);
  auto hour = sc.Number();
  if (!hour) return std::nullopt;
  int h = *hour, m = 0, s = 0, ms = 0;
  if (sc.Char(p.TimeSeparator)) {
    auto minute = sc.Number();
    if (!minute) return std::nullopt;
    m = *minute;
    if (sc.Char(p.TimeSeparator)) {
      auto second = sc.Number();
      if (!second) return std::nullopt;
      s = *second;
      if (sc.Char(p.DecimalSeparator)) {
        auto milli = sc.Number();
        if (!milli) return std::nullopt;
        ms = *milli;
      }
    }
  }
  if (mark < 0) mark = sc.AmPm(p);
  if (mark >= 0) {
    if (h < 1 || h > 12) return std::nullopt;
    // Taking the hour modulo 12 first makes 12 AM 0 and 12 PM 12, while 3 PM becomes 15.
    h = h % 12 + (mark == 1 ? 12 : 0);
  }
  if (h >= 24 || m >= 60 || s >= 60 || ms >= 1000) return std::nullopt;
  return (h * 3600000.0 + m * 60000.0 + s * 1000.0 + ms) / kMsPerDay;
}

template <class T>
T OrThrow(std::optional<T> value, const char* what, std::string_view text) {
  // The text is copied into a string because a view need not end in a zero, which %s relies on.
  if (!value) throw EConvertError(Format("'%s' is not a valid %s", std::string(text).c_str(), what));
  return *value;
}
}  // namespace

std::optional<double> TryStrToDate(std::string_view text, int currentYear, const TDateProfile& profile) {
  TScanner sc{text};
  auto date = ScanDate(sc, currentYear, profile);
  // Blanks may follow the date, but any other text left over makes the whole input invalid.
  return date && sc.AtEnd() ? date : std::nullopt;
}

std::optional<double> TryStrToTime(std::string_view text, const TDateProfile& profile) {
  TScanner sc{text};
  auto time = ScanTime(sc, profile);
  return time && sc.AtEnd() ? time : std::nullopt;
}

std::optional<double> TryStrToDateTime(std::string_view text, int currentYear, const TDateProfile& profile) {
  TScanner sc{text};
  if (auto date = ScanDate(sc, currentYear, profile)) {
    if (sc.AtEnd()) return date;
    if (auto time = ScanTime(sc, profile)) return CombineDateTime(*date, *time);  // what follows is not examined
  }
  // Starts again from the beginning, because the date attempt has already moved the scanner. A
  // time alone gives a value with day part 0.
  return TryStrToTime(text, profile);
}

double StrToDate(std::string_view text) { return OrThrow(TryStrToDate(text, CurrentYear()), "date", text); }
double StrToTime(std::string_view text) { return OrThrow(TryStrToTime(text), "time", text); }
double StrToDateTime(std::string_view text) {
  return OrThrow(TryStrToDateTime(text, CurrentYear()), "date and time", text);
}

double Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm counts years from 1900 and months from 0, hence the two additions.
  double date = *TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  int seconds = std::min(local.tm_sec, 59);  // a leap second shows as :59
  // Dates since 1970 are positive, so a plain addition agrees with CombineDateTime.
  return date + (local.tm_hour * 3600000.0 + local.tm_min * 60000.0 + seconds * 1000.0 + int(now.tv_nsec / 1000000)) / kMsPerDay;
}

int CurrentYear() { return DecodeDate(Now()).Year; }

}  // namespace kv::dateops

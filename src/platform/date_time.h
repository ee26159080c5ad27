// The platform's date-time value: days since 1899-12-30 as a double, the fraction being the time of
// day; and its text form in data files (ISO 8601, "2026-01-31T13:45:00.250").
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kv {

using TDateTime = double;

// The date-time of a calendar day and time; the caller gives valid values (month 1-12, ...).
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
// ISO 8601 text of a date-time, to the millisecond: "YYYY-MM-DDTHH:MM:SS.mmm".
std::string DateTimeToIso(TDateTime value);
// Reads "YYYY-MM-DD", "YYYY-MM-DDTHH:MM:SS" or "YYYY-MM-DDTHH:MM:SS.mmm" (years 1 to 9999);
// nothing for any other text or an impossible date.
std::optional<TDateTime> IsoToDateTime(std::string_view text);

}  // namespace kv

// The time library: the clock, dates and times to and from text, formatting, taking dates and
// times apart and building them. DateTime results are date values, so that they print as dates.
#include <cmath>

#include "scriptlib/builtins.h"
#include "scriptlib/date_ops.h"

namespace kv::lib {

namespace {
using namespace dateops;

// Each DateTime result in this file passes through here, whether read from the clock, parsed or
// built. Despite its name it reads no clock: it only marks a number of days as a date value.
TVariant Date(double dt) { return TVariant::DateTime(dt); }
// The clocks are registered with FastPath and not with Fold, which the pure conversions below
// carry, because each call has to read the time anew. `now` is a plain function pointer, so the
// lambdas passed in cannot capture anything.
[[gnu::cold]] void RegisterClock(const char* name, double (*now)()) {
  RegisterInternalDirect(name, {}, "DateTime", [now](std::span<const TVariant>) { return Date(now()); }, FastPath);
}
// The flag is Fold because the text depends on the argument alone. The pointer is captured by
// value and stays usable after this call returns.
[[gnu::cold]] void RegisterDateToText(const char* name, std::string (*format)(double)) {
  RegisterUnary(name, "dt", "DateTime", "String", [format](const TVariant& v) { return TVariant(format(v.AsFloat())); }, Fold);
}
// The mirror of RegisterDateToText: `parse` gives a bare number, and Date turns it into a date
// value.
[[gnu::cold]] void RegisterTextToDate(const char* name, double (*parse)(std::string_view)) {
  RegisterUnary(name, "str", "String", "DateTime", [parse](const TVariant& v) { return Date(parse(v.AsString())); }, Fold);
}
}  // namespace

void RegisterDateTimeFunctions() {
  RegisterClock("Now", [] { return Now(); });
  // The whole part of the value is the day and the fraction is the time of day: from 45000.75,
  // Date gives 45000 and Time gives 0.75.
  RegisterClock("Date", [] { return std::trunc(Now()); });
  // Reads the clock once for both uses. With two readings, midnight could fall between them, and
  // 45000.99 less 45001 would be a negative time.
  RegisterClock("Time", [] { double now = Now(); return now - std::trunc(now); });
  RegisterDateToText("DateTimeToStr", DateTimeToStr);
  RegisterTextToDate("StrToDateTime", StrToDateTime);
  RegisterDateToText("DateToStr", DateToStr);
  RegisterTextToDate("StrToDate", StrToDate);
  RegisterDateToText("TimeToStr", TimeToStr);
  RegisterTextToDate("StrToTime", StrToTime);
  RegisterUnary("DayOfWeek", "dt", "DateTime", "Integer", [](const TVariant& v) { return TVariant(DayOfWeek(v.AsFloat())); }, Fold);
  RegisterInternalFunction("FormatDateTime", {{"frm", "String"}, {"dt", "DateTime"}}, "String", [](TProgramInfo& info) {
    info.WriteResult(FormatDateTime(Str(info, "frm"), Flt(info, "dt")));
  });
  // Only the low 16 bits of the year are tested, so 67536, which is 65536 + 2000, is answered as
  // 2000.
  RegisterUnary("IsLeapYear", "year", "Integer", "Boolean",
                [](const TVariant& v) { return TVariant(IsLeapYear(uint16_t(v.AsInteger()))); }, Fold);
  RegisterInternalFunction("IncMonth", {{"dt", "DateTime"}, {"nb", "Integer"}}, "DateTime", [](TProgramInfo& info) {
    info.WriteResult(Date(IncMonth(Flt(info, "dt"), Int(info, "nb"))));
  });
  // A procedure, as its empty result type shows; the three parts go back through the Var
  // parameters. The names given to WriteVarValue must match those in this list.
  RegisterInternalFunction("DecodeDate", {{"dt", "DateTime"}, {"y", "Integer", Var}, {"m", "Integer", Var}, {"d", "Integer", Var}}, "",
                           [](TProgramInfo& info) {
                             // Decodes once, so that the year, month and day written below belong
                             // to the same date.
                             TDate date = DecodeDate(Flt(info, "dt"));
                             info.WriteVarValue("y", date.Year);
                             info.WriteVarValue("m", date.Month);
                             info.WriteVarValue("d", date.Day);
                           });
  RegisterInternalFunction("EncodeDate", {{"y", "Integer"}, {"m", "Integer"}, {"d", "Integer"}}, "DateTime", [](TProgramInfo& info) {
    info.WriteResult(Date(EncodeDate(Int(info, "y"), Int(info, "m"), Int(info, "d"))));
  });
  // Works as DecodeDate does, but `m` is the minute here and the month there.
  RegisterInternalFunction("DecodeTime",
                           {{"dt", "DateTime"}, {"h", "Integer", Var}, {"m", "Integer", Var}, {"s", "Integer", Var}, {"ms", "Integer", Var}},
                           "", [](TProgramInfo& info) {
                             TTime time = DecodeTime(Flt(info, "dt"));
                             info.WriteVarValue("h", time.Hour);
                             info.WriteVarValue("m", time.Minute);
                             info.WriteVarValue("s", time.Second);
                             info.WriteVarValue("ms", time.Millisecond);
                           });
  // The time comes back as a DateTime too, as from Time and StrToTime.
  RegisterInternalFunction("EncodeTime", {{"h", "Integer"}, {"m", "Integer"}, {"s", "Integer"}, {"ms", "Integer"}}, "DateTime",
                           [](TProgramInfo& info) {
                             info.WriteResult(Date(EncodeTime(Int(info, "h"), Int(info, "m"), Int(info, "s"), Int(info, "ms"))));
                           });
}

}  // namespace kv::lib

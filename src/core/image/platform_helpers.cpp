// Platform helpers over the dialog service, the X display and the POSIX clocks.
#include "core/image/platform_helpers.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <thread>

#include "core/image/graphics.h"
#include "platform/assertion.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/text_utils.h"
#include "platform/x11_display.h"

namespace kv {

// Free functions that pass dialogs, cursor and screen queries to the platform layer, and add
// timing, system colours, errno reporting and number parsing. The display count is the only state
// that calls change. The timing functions read one monotonic nanosecond clock at different scales,
// so a start value for ElapsedSecondsSince must come from ReadPerformanceCounter, not from
// SystemTickCount.
void ShowMessageBox(const std::string& text, const std::string& caption) {
  MessageBox(text, caption, MB_OK);
}

void ShowInformationMessage(const std::string& text) { ShowMessage(text); }

namespace {
int cursorCount = 0;
}

int ShowMouseCursor(bool show) {
  // Calls nest: two hides take the count from 0 to -2, and one show then gives -1, still hidden,
  // so each hide needs its own show.
  cursorCount += show ? 1 : -1;
  X11ShowCursor(cursorCount >= 0);
  return cursorCount;
}

int MouseCursorCount() { return cursorCount; }

void SetMouseCursorPos(int x, int y) { X11SetPointerPosition(x, y); }

bool GetMouseCursorPos(TPoint& point) {
  int x = 0, y = 0;
  const bool read = X11GetPointerPosition(x, y);
  point = {x, y};
  return read;
}

int ScreenWidth() {
  int w, h;
  X11ScreenSize(w, h);
  return w;
}

int ScreenHeight() {
  int w, h;
  X11ScreenSize(w, h);
  return h;
}

void GetDisplayMetrics(TGLDisplayMetrics& metrics) {
  TX11ScreenMetrics x = X11ScreenMetrics();
  metrics.PixelsPerInchX = x.PixelsPerInchX;
  metrics.PixelsPerInchY = x.PixelsPerInchY;
  // The depth also decides NumColors below: 8 bits give 256, 24 give -1 and 0 gives 0.
  metrics.BitsPerPixel = x.BitsPerPixel;
  // As the Windows device reports: a palette size only up to 8 bits per pixel.
  metrics.NumColors = x.BitsPerPixel > 8 ? -1 : (x.BitsPerPixel > 0 ? 1 << x.BitsPerPixel : 0);
}

int ScreenColorDepth() {
  TGLDisplayMetrics m;
  GetDisplayMetrics(m);
  return m.BitsPerPixel;
}

namespace {
int64_t MonotonicNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Widening the seconds first keeps the product in 64 bits even where time_t is narrower.
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}
}  // namespace

int64_t SystemTickCount() { return MonotonicNanoseconds() / 1000000; }

void SleepMilliseconds(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t ReadPerformanceCounter() { return MonotonicNanoseconds(); }

bool ReadPerformanceFrequency(int64_t& frequency) {
  // Must stay equal to the unit of MonotonicNanoseconds, or elapsed times come out scaled wrongly.
  frequency = 1000000000;
  return true;
}

double ElapsedSecondsSince(int64_t start) {
  static const double inverseFrequency = [] {
    int64_t f = 0;
    ReadPerformanceFrequency(f);
    return 1.0 / double(f);
  }();
  // Subtracting as integers before converting keeps full precision; a difference of 250000000
  // ticks gives 0.25.
  return double(ReadPerformanceCounter() - start) * inverseFrequency;
}

uint32_t ResolveSystemColor(uint32_t color) {
  if (!(color & 0x80000000u)) return color;
  // The standard colour scheme, indexed by COLOR_SCROLLBAR (0) .. COLOR_MENUBAR (30).
  static const uint8_t kScheme[31][3] = {
      {200, 200, 200}, {0, 0, 0},       {153, 180, 209}, {191, 205, 219}, {240, 240, 240},
      {255, 255, 255}, {100, 100, 100}, {0, 0, 0},       {0, 0, 0},       {0, 0, 0},
      {180, 180, 180}, {244, 247, 252}, {171, 171, 171}, {0, 120, 215},   {255, 255, 255},
      {240, 240, 240}, {160, 160, 160}, {109, 109, 109}, {0, 0, 0},       {0, 0, 0},
      {255, 255, 255}, {105, 105, 105}, {227, 227, 227}, {0, 0, 0},       {255, 255, 225},
      {0, 0, 0},       {0, 102, 204},   {185, 209, 234}, {215, 228, 242}, {0, 120, 215},
      {240, 240, 240}};
  // Bits 8 to 30 are ignored. 0x8000000D selects entry 13, {0, 120, 215}, which packs to 0xD77800.
  unsigned index = color & 0xFF;
  if (index >= 31) return 0;
  return MakeColorFromRGB(kScheme[index][0], kScheme[index][1], kScheme[index][2]);
}

void RaiseOSError() {
  // Read before the message is built, since building it may change errno.
  int code = errno;
  throw EOSError("OS Error : " + std::string(std::strerror(code)));
}

double ParseFloatOrDefault(const std::string& text, double defaultValue) {
  std::string t = Trim(text);
  // The sign is stepped over here and applied at the end, because from_chars rejects a leading
  // plus.
  size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  // Plain decimal notation only: no hexadecimal, infinity or NaN spellings.
  size_t digits = 0, pos = i;
  while (pos < t.size() && std::isdigit((unsigned char)t[pos])) ++pos, ++digits;
  if (pos < t.size() && t[pos] == '.')
    for (++pos; pos < t.size() && std::isdigit((unsigned char)t[pos]); ++pos) ++digits;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." does
  // not.
  if (digits == 0) return defaultValue;
  if (pos < t.size() && (t[pos] == 'e' || t[pos] == 'E')) {
    ++pos;
    if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) ++pos;
    size_t start = pos;
    while (pos < t.size() && std::isdigit((unsigned char)t[pos])) ++pos;
    // An exponent mark needs digits: "1e" and "1e+" give the default.
    if (pos == start) return defaultValue;
  }
  if (pos != t.size()) return defaultValue;
  double value = 0;
  // The scan has settled the syntax, so this catches values out of range, such as "1e999".
  if (std::from_chars(t.data() + i, t.data() + t.size(), value).ec != std::errc()) return defaultValue;
  return t[0] == '-' ? -value : value;
}

bool FloatIsInfinite(double x) { return std::isinf(x); }

uint8_t* BitmapScanLine(TBitmap& bitmap, int row) {
  KV_ASSERT_MSG(row >= 0 && row < bitmap.Height(), "BitmapScanLine: row out of range");
  return bitmap.ScanLine(row);
}

}  // namespace kv

// The engine's only direct calls to the window system: message boxes, the mouse cursor, screen
// size and metrics, timing and sleeping, system colours and operating-system errors.
#pragma once
#include <cstdint>
#include <string>

#include "platform/application.h"
#include "platform/point.h"

namespace kv {

class TBitmap;

// ApplicationInstance, the application object (title, message pumping, end of the program),
// comes with platform/application.h.

// Modal message box with an OK button.
void ShowMessageBox(const std::string& text, const std::string& caption);
// Plain modal message with an OK button (the application title as caption).
void ShowInformationMessage(const std::string& text);

// Shows (true) or hides (false) the mouse cursor. Calls are counted as on Windows: the cursor is
// shown while the count is >= 0. Returns the new count.
int ShowMouseCursor(bool show);
// The display count ShowMouseCursor keeps (0 at start).
int MouseCursorCount();
// Pointer position in screen coordinates.
void SetMouseCursorPos(int x, int y);
// False (and 0, 0) without a display.
bool GetMouseCursorPos(TPoint& point);

// Size of the screen in pixels (0 without a display).
int ScreenWidth();
int ScreenHeight();
// Properties of the screen device.
struct TGLDisplayMetrics {
  int PixelsPerInchX = 0, PixelsPerInchY = 0;  // logical pixels per inch
  int BitsPerPixel = 0;
  int NumColors = 0;                           // -1 for more than 8 bits per pixel
};
void GetDisplayMetrics(TGLDisplayMetrics& metrics);
// The bits per pixel of GetDisplayMetrics.
int ScreenColorDepth();

// Milliseconds since an unspecified start (system start on Linux).
int64_t SystemTickCount();
void SleepMilliseconds(int64_t ms);
// A monotonic high-resolution counter and its ticks per second.
int64_t ReadPerformanceCounter();
bool ReadPerformanceFrequency(int64_t& frequency);
// Seconds since a value of ReadPerformanceCounter.
double ElapsedSecondsSince(int64_t start);

// Packed colour: r in bits 0-7, g in 8-15, b in 16-23.
inline uint32_t MakeColorFromRGB(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}
// A colour with the top bit set is a system colour (index in the low byte): its packed RGB value
// from the standard Windows colour scheme (0 for unknown indexes); any other value is returned.
uint32_t ResolveSystemColor(uint32_t color);

// Raises EOSError "OS Error : " followed by the system's text for the last error (errno).
[[noreturn]] void RaiseOSError();

// The platform's text-to-float conversion (blanks around, optional sign, digits with "." as
// decimal separator, optional exponent) or `defaultValue` for text that is no number.
double ParseFloatOrDefault(const std::string& text, double defaultValue);
// True for +infinity and -infinity.
bool FloatIsInfinite(double x);

// Address of a row of a bitmap (row 0 is the top); asserts that the row exists.
uint8_t* BitmapScanLine(TBitmap& bitmap, int row);

}  // namespace kv

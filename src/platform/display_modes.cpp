// Display modes over XRandR.
#include "platform/display_modes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "platform/text_utils.h"
#include "platform/x11_display.h"

namespace kv {

// Clearing first makes the pushed mode entry 0. It must run before the first Offer, which would
// otherwise append its mode at index 0.
void TVideoModeTable::SetDefault(int width, int height, int depth) {
  modes_.clear();
  modes_.push_back({uint16_t(width), uint16_t(height), uint8_t(depth), 0, "default"});
}

// The search starts at 1, so a mode equal to the desktop's still gets an entry of its own, one
// that SetFullScreenMode can take. A repeated size and depth only raises the frequency: 60 and
// then 75 leaves one entry with 75.
void TVideoModeTable::Offer(int width, int height, int depth, int frequency, const std::function<bool()>& accepted) {
  for (size_t i = 1; i < modes_.size(); ++i) {
    TVideoMode& m = modes_[i];
    if (m.ColorDepth == depth && m.Width == width && m.Height == height) {
      m.MaxFrequency = uint8_t(std::max<int>(m.MaxFrequency, frequency));
      return;
    }
  }
  // The count is tested first, so `accepted` is not called once the table is full.
  if (Count() >= kMaxModes || !accepted()) return;
  modes_.push_back({uint16_t(width), uint16_t(height), uint8_t(depth), uint8_t(frequency),
                    Format("%d x %d, %d bpp", width, height, depth)});
}

// A mode replaces the best so far only when none of its three excesses is larger. For 800 x 600 at
// 16 bits, 1024 x 768 at 32 gives excesses 224, 168 and 16; a later 800 x 600 at 32 gives 0, 0 and
// 16 and takes over.
int TVideoModeTable::IndexFor(int width, int height, int depth) const {
  int best = 0, dw = 9999, dh = 9999, dd = 99;
  for (int i = 1; i < Count(); ++i) {
    const TVideoMode& m = modes_[size_t(i)];
    if (m.Width >= width && m.Width - width <= dw && m.Height >= height && m.Height - height <= dh &&
        m.ColorDepth >= depth && m.ColorDepth - depth <= dd) {
      best = i;
      dw = m.Width - width;
      dh = m.Height - height;
      dd = m.ColorDepth - depth;
    }
  }
  return best;
}

namespace {

// The RandR size index and rate the desktop had before the first switch; -1 when never switched.
int savedSizeIndex = -1;
short savedRate = 0;
Rotation savedRotation = RR_Rotate_0;

bool HasRandR(Display* display) {
  int event = 0, error = 0;
  return XRRQueryExtension(display, &event, &error) != 0;
}

// Keeps the rotation in force and changes only size and rate. A rate of 0 or less leaves the
// choice of rate to the server.
bool ApplySize(int sizeIndex, short rate) {
  Display* display = X11Display();
  if (!display || !HasRandR(display)) return false;
  const Window root = DefaultRootWindow(display);
  XRRScreenConfiguration* config = XRRGetScreenInfo(display, root);
  if (!config) return false;
  Rotation rotation;
  XRRConfigCurrentConfiguration(config, &rotation);
  const Status status = rate > 0
                            ? XRRSetScreenConfigAndRate(display, config, root, sizeIndex, rotation, rate, CurrentTime)
                            : XRRSetScreenConfig(display, config, root, sizeIndex, rotation, CurrentTime);
  XRRFreeScreenConfigInfo(config);
  // Waits until the server has handled the request, so the switch is done even if the process ends
  // right after.
  XSync(display, False);
  return status == Success;
}

// Restores the desktop's mode on a fatal signal, then lets the signal end the process.
void RestoreOnSignal(int signal) {
  RestoreDefaultMode();
  // The default action must be back before the raise, or the signal would enter this handler again
  // instead of ending the process.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void GuardAgainstCrashes() {
  // The static's initialiser runs once, so repeated switches register the exit handler and the
  // signal handlers a single time.
  static const bool guarded = [] {
    std::atexit(RestoreDefaultMode);
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT, SIGHUP}) std::signal(s, RestoreOnSignal);
    return true;
  }();
  (void)guarded;
}

}  // namespace

TVideoModeTable& VideoModes() {
  static TVideoModeTable table;
  return table;
}

void CurrentScreenMode(int& width, int& height, int& depth) {
  X11ScreenSize(width, height);
  depth = X11ScreenMetrics().BitsPerPixel;
}

void ReadVideoModes() {
  TVideoModeTable& table = VideoModes();
  // A filled table is kept as it is; only after Clear is the display asked again.
  if (!table.Empty()) return;
  int width = 0, height = 0, depth = 0;
  CurrentScreenMode(width, height, depth);
  table.SetDefault(width, height, depth);
  Display* display = X11Display();
  if (!display || !HasRandR(display)) return;  // the current mode alone
  XRRScreenConfiguration* config = XRRGetScreenInfo(display, DefaultRootWindow(display));
  if (!config) return;
  int sizeCount = 0;
  XRRScreenSize* sizes = XRRConfigSizes(config, &sizeCount);
  for (int s = 0; s < sizeCount; ++s) {
    int rateCount = 0;
    short* rates = XRRConfigRates(config, s, &rateCount);
    // A size without listed rates gets 0. The cap at 255 below keeps the value within the table's
    // 8-bit field.
    const int rate = rateCount > 0 ? *std::max_element(rates, rates + rateCount) : 0;
    // The server lists only the sizes it can show: each is accepted as offered. The screen's one
    // pixel depth holds for every size.
    table.Offer(sizes[s].width, sizes[s].height, depth, std::min(rate, 255), [] { return true; });
  }
  XRRFreeScreenConfigInfo(config);
}

int VideoModeIndexFor(int width, int height, int depth) {
  ReadVideoModes();
  return VideoModes().IndexFor(width, height, depth);
}

bool SetFullScreenMode(int index, int refreshRate) {
  TVideoModeTable& table = VideoModes();
  // Index 0 is refused too, so VideoModeIndexFor's answer for "none fits" causes no switch.
  if (index <= 0 || index >= table.Count()) return false;
  Display* display = X11Display();
  if (!display || !HasRandR(display)) return false;
  const TVideoMode& mode = table[index];
  XRRScreenConfiguration* config = XRRGetScreenInfo(display, DefaultRootWindow(display));
  if (!config) return false;
  int sizeCount = 0;
  XRRScreenSize* sizes = XRRConfigSizes(config, &sizeCount);
  // Table indexes differ from RandR's, because entry 0 is extra and equal sizes are merged, so the
  // size is looked up again by its dimensions.
  int sizeIndex = -1;
  for (int s = 0; s < sizeCount; ++s)
    if (sizes[s].width == mode.Width && sizes[s].height == mode.Height) sizeIndex = s;
  // Only the first switch saves the mode; saving at a later one would record an already switched
  // mode as the desktop's.
  if (savedSizeIndex < 0) {
    savedSizeIndex = XRRConfigCurrentConfiguration(config, &savedRotation);
    savedRate = XRRConfigCurrentRate(config);
    GuardAgainstCrashes();
  }
  // `sizes` points into `config`, so it must not be used after this.
  XRRFreeScreenConfigInfo(config);
  if (sizeIndex < 0) return false;
  const short rate = refreshRate > 0 ? short(std::min(refreshRate, int(mode.MaxFrequency))) : 0;
  return ApplySize(sizeIndex, rate);
}

void RestoreDefaultMode() {
  if (savedSizeIndex < 0) return;
  const int index = savedSizeIndex;
  // Cleared before the switch, so a second call, such as the one at exit, does nothing, and the
  // next full-screen switch saves the desktop mode anew.
  savedSizeIndex = -1;
  ApplySize(index, savedRate);
}

}  // namespace kv

// Display modes: the table of screen modes the engine can switch to, the search for the best mode
// for a requested size and depth, and the switch itself over XRandR (where the server has it;
// otherwise the table holds the current mode alone). A switched mode is restored at exit, and on a
// fatal signal too, so that a crash never leaves the desktop changed.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv {

struct TVideoMode {
  uint16_t Width = 0, Height = 0;
  uint8_t ColorDepth = 0;    // bits per pixel
  uint8_t MaxFrequency = 0;  // highest refresh rate seen for this size and depth
  std::string Description;   // "%d x %d, %d bpp"; "default" for entry 0
};

// The mode table: entry 0 is the desktop mode, at most 200 entries.
class TVideoModeTable {
public:
  static constexpr int kMaxModes = 200;
  bool Empty() const { return modes_.empty(); }
  int Count() const { return int(modes_.size()); }
  const TVideoMode& operator[](int i) const { return modes_[size_t(i)]; }
  // Entry 0, the desktop mode.
  void SetDefault(int width, int height, int depth);
  // Raises the frequency of an entry (from 1 on) of the same size and depth; otherwise appends the
  // mode when `accepted` says the system takes it.
  void Offer(int width, int height, int depth, int frequency, const std::function<bool()>& accepted);
  // The entry with the smallest excess over the request (later entries win ties); 0 when none fits.
  int IndexFor(int width, int height, int depth) const;
  void Clear() { modes_.clear(); }

private:
  std::vector<TVideoMode> modes_;
};

// The process-wide table, filled from the display on first use (ReadVideoModes).
TVideoModeTable& VideoModes();
void ReadVideoModes();
int VideoModeIndexFor(int width, int height, int depth);
// Switches the screen to the entry's size (and the refresh rate, capped at the entry's maximum,
// when above 0); true on success. The switch is undone by RestoreDefaultMode, at exit, and on a
// fatal signal.
bool SetFullScreenMode(int index, int refreshRate);
// Back to the mode the desktop had before the first switch.
void RestoreDefaultMode();
// The current screen size and depth in bits per pixel.
void CurrentScreenMode(int& width, int& height, int& depth);

}  // namespace kv

// Small videos made at test time with libavcodec's own encoders: each frame one solid colour; and
// waits on the message loop while they play.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kv::test {

struct TSolidFrames {
  uint32_t Rgb = 0;  // 0xRRGGBB
  int Count = 1;     // frames of this colour
};

// Writes `file` (container by its extension, e.g. ".avi" or ".mp4") with an MPEG-4 part 2 video
// track of width x height at `framesPerSecond`, the runs of `frames` one after another; with a
// sound track (16-bit PCM, a 440 Hz tone, mono, as long as the video) when `soundFrequency` is not
// 0. Raises std::runtime_error when encoding fails.
void WriteSolidColourVideo(const std::filesystem::path& file, int width, int height, int framesPerSecond,
                           const std::vector<TSolidFrames>& frames, int soundFrequency = 0);

// A PNG file whose header announces a 16-bit RGB picture of width x height; its data stops short.
std::string HugePngHeader(int width, int height);

// Makes a QuickTime file of WriteSolidColourVideo one whose header gives its pictures as raw ones of
// width x height (the pictures themselves are left as they are). Raises std::runtime_error when the
// file has no MPEG-4 video track.
void SetMovHeaderPictureSize(const std::filesystem::path& file, int width, int height);

// Makes the video track's header of an AVI file of WriteSolidColourVideo give `count` frames.
// Raises std::runtime_error when the file has no video stream header.
void SetAviHeaderFrameCount(const std::filesystem::path& file, uint32_t count);

// True when the pixel's channels are each within `tolerance` of `rgb` (the codec's colour
// conversions shift solid colours by a few steps).
bool NearColour(const uint8_t* pixel, uint32_t rgb, int tolerance = 12);

// Runs the message loop until `done` or `seconds` (stretched on a busy machine: RunLoopUntil)
// have passed; whether `done` came true.
bool PumpUntil(const std::function<bool()>& done, double seconds = 30);

// Runs the message loop for `seconds`.
void PumpFor(double seconds);

}  // namespace kv::test

// TVideoFile: the video track of a media file, decoded frame by frame into RGB pictures of a
// requested size (FFmpeg's libavformat, libavcodec and libswscale, loaded when the first file opens).
// One thread at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace kv {

// A media file the player cannot open or decode; the message names the file and the reason.
KV_EXCEPTION(EMCIDeviceError, Exception);

// One decoded picture: Width x Height pixels, 3 bytes (R, G, B) each, rows top to bottom.
struct TVideoFrame {
  int Width = 0, Height = 0;
  double Time = 0;  // seconds from the start of the video when the frame is due
  std::vector<uint8_t> Rgb;
};

// The largest picture played (pixels): 8K video; beyond it a frame alone takes hundreds of megabytes.
constexpr int64_t kMaxVideoPixels = 7680 * 4320;

class TVideoFile {
public:
  // Opens `fileName` and its first video track and decodes its first frame (kept for the first
  // NextFrame). Raises EMCIDeviceError "Cannot play \"<file>\": <reason>" for a missing file,
  // one of no known format, one without a video track, one whose first frame does not decode and
  // one whose pictures are larger than kMaxVideoPixels, one whose header gives more frames than
  // the file has bytes, and when FFmpeg's libraries do not load (the reason names the library).
  // Picture sizes and frame counts are checked as the file's header gives them, and sizes by the
  // decoders before they make room for a picture, so an oversized one costs no memory.
  explicit TVideoFile(const std::string& fileName);
  ~TVideoFile();
  TVideoFile(const TVideoFile&) = delete;
  TVideoFile& operator=(const TVideoFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  // The video's own picture size.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // How long one frame shows when the file gives no better figure (seconds, > 0).
  double FrameDuration() const { return frameDuration_; }

  // The next frame scaled to width x height (the video's own size for 0 x 0); false at the end
  // of the track. Data that stops decoding part-way ends the track there (the reason goes to stderr).
  bool NextFrame(TVideoFrame& frame, int width = 0, int height = 0);

private:
  struct TCodecState;
  bool DecodeNext();
  [[noreturn]] void Fail(const std::string& reason) const;
  // Fails for a picture of more than kMaxVideoPixels.
  void CheckPictureSize(int width, int height) const;
  // CheckPictureSize for every video stream whose size is known yet, and fails for one whose
  // header gives more frames than the file has bytes.
  void CheckHeaderCounts() const;

  std::string fileName_;
  std::unique_ptr<TCodecState> state_;
  int width_ = 0, height_ = 0;
  double frameDuration_ = 0.04;
  double lastTime_ = -1;
  bool pending_ = false;  // a decoded frame waits for NextFrame
  bool ended_ = false;
};

}  // namespace kv

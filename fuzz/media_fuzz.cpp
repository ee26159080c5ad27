// Feeds arbitrary bytes as a media file to the video player's readers, as a game's video plays:
// the video track opened and its first frames scaled, then the sound track decoded whole. A
// refusal must be the player's error naming the file; a track that stops decoding part-way just
// ends (the reason goes to stderr).
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/sound_track.h"
#include "platform/video_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/kv_media_fuzz_" + std::to_string(::getpid()) + ".avi";
  if (!kv::WriteInputFile(path, data, size)) return 0;
  try {
    kv::TVideoFile video(path);
    kv::TVideoFrame frame;
    for (int i = 0; i < 16 && video.NextFrame(frame, 24, 16); ++i)
      if (frame.Rgb.size() != size_t(24 * 16 * 3)) std::abort();  // a frame of another size than asked
  } catch (const kv::EMCIDeviceError& e) {
    kv::ExpectErrorNaming(e, path);
  }
  const std::atomic<bool> cancel{false};
  kv::TSoundTrack track;
  if (kv::DecodeSoundTrack(path, cancel, track) && track.Samples.size() % 2 != 0) std::abort();  // not whole pairs
  return 0;
}

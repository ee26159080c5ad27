// The sound track of a media file, decoded whole into 16-bit stereo PCM (FFmpeg's libavcodec and
// libswresample, loaded on first use), and handed to the sound output as an in-memory WAV file from
// any position.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct TSoundTrack {
  int Frequency = 0;
  std::vector<int16_t> Samples;  // interleaved left, right
};

// The longest sound track kept; what follows plays silent (about 110 MB at 48 kHz).
constexpr double kMaxSoundTrackSeconds = 600;

// Decodes the first sound track of `fileName` into `track`. False when there is none, when it
// cannot be decoded or FFmpeg's libraries do not load (the reason goes to stderr, naming the file)
// or when `cancel` was set.
bool DecodeSoundTrack(const std::string& fileName, const std::atomic<bool>& cancel, TSoundTrack& track);

// A RIFF WAVE file (PCM, 16 bits, stereo) holding `track` from `fromSeconds` on; empty when
// nothing is left from there.
std::string SoundTrackWav(const TSoundTrack& track, double fromSeconds);

}  // namespace kv

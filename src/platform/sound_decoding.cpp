/*
 * Turns a sound file held in memory into PCM samples. DecodeSound first walks the bytes as WAV
 * chunks: a well-formed layout is checked by WavFormatFault and its data copied, while anything
 * else is fed to libmpg123 and decoded frame by frame. ProbeMpegAudio takes the same MPEG path but
 * stops once the first frame's sampling is known. Errors travel as text, where empty means
 * success, and DecodeSound and ProbeMpegAudio both clear the caller's TPcmSound before they begin.
 */
#include "platform/sound_decoding.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/text_utils.h"
#include "platform/wav_layout.h"

namespace kv {

namespace {

std::string DecodeWav(const TWavLayout& layout, const uint8_t* data, size_t size, TPcmSound& sound) {
  const TWavFormatRecord& f = layout.Format;
  // Must come before the frame size is worked out: it admits only 1 or 2 channels of 8 or 16 bits,
  // so frame is 1 to 4 and the remainder below never divides by zero.
  if (std::string fault = WavFormatFault(f); !fault.empty()) return fault;
  if (layout.DataOffset == 0) return "no \"data\" chunk";
  const size_t frame = size_t(f.Channels) * f.BitsPerSample / 8;
  // A data chunk that claims more than the file holds plays what is there, whole frames only.
  size_t bytes = size_t(std::min<uint64_t>(layout.DataSize, size - layout.DataOffset));
  // 16-bit stereo has 4-byte frames, so 1003 bytes present become 1000.
  bytes -= bytes % frame;
  sound.Frequency = int(f.SamplesPerSec);
  sound.Channels = f.Channels;
  sound.BitsPerSample = f.BitsPerSample;
  sound.Samples.assign(data + layout.DataOffset, data + layout.DataOffset + bytes);
  return {};
}

// libmpg123 is initialised once per process (required before any handle on older versions).
void InitMpg123() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

struct TMpg123Deleter {
  void operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};
using TMpg123 = std::unique_ptr<mpg123_handle, TMpg123Deleter>;

// A feed decoder over the bytes, producing signed 16-bit samples at the stream's own rate.
TMpg123 OpenFeed(const uint8_t* data, size_t size, std::string& error) {
  InitMpg123();
  int err = MPG123_OK;
  TMpg123 h(mpg123_new(nullptr, &err));
  // The comma operator sets the error text first and then yields nullptr, which becomes an empty
  // handle.
  if (!h) return error = Format("MPEG audio: %s", mpg123_plain_strerror(err)), nullptr;
  mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Clears the accepted output formats; the loop below then allows only signed 16-bit, mono or
  // stereo, at each rate the library lists. DecodeMpeg's byte limit relies on two bytes per
  // sample.
  mpg123_format_none(h.get());
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(h.get()) != MPG123_OK || mpg123_feed(h.get(), data, size) != MPG123_OK)
    return error = Format("MPEG audio: %s", mpg123_strerror(h.get())), nullptr;
  return h;
}

// Reads the first frame's sampling into `sound`; false (with `error`) when no frame is found.
bool ReadMpegFormat(mpg123_handle* h, TPcmSound& sound, std::string& error) {
  long rate = 0;
  int channels = 0, encoding = 0;
  const int rc = mpg123_getformat(h, &rate, &channels, &encoding);
  if (rc != MPG123_OK) {
    // The whole input was already fed, so a request for more means that it held no usable frame.
    error = rc == MPG123_NEED_MORE ? "no MPEG audio frame found" : Format("MPEG audio: %s", mpg123_strerror(h));
    return false;
  }
  sound.Frequency = int(rate);
  sound.Channels = channels;
  sound.BitsPerSample = 16;
  return true;
}

std::string DecodeMpeg(const uint8_t* data, size_t size, TPcmSound& sound) {
  std::string error;
  TMpg123 h = OpenFeed(data, size, error);
  if (!h || !ReadMpegFormat(h.get(), sound, error)) return error;
  // In bytes, two per sample: 600 seconds at 44100 Hz stereo give 105,840,000. This is a whole
  // number of sample frames, so the cut below does not split one.
  const size_t limit = size_t(kMaxDecodedSeconds * sound.Frequency) * size_t(sound.Channels) * 2;
  for (;;) {
    off_t frameNumber = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    const int rc = mpg123_decode_frame(h.get(), &frameNumber, &audio, &bytes);
    // All bytes were fed at the start, so needing more is the normal end of the stream.
    if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;
    if (rc == MPG123_NEW_FORMAT) {
      // A stream that changes its sampling midway keeps the first one: stop there.
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(h.get(), &rate, &channels, &encoding);
      if (rate != sound.Frequency || channels != sound.Channels) break;
      continue;
    }
    if (rc != MPG123_OK) return Format("MPEG audio: %s", mpg123_strerror(h.get()));
    if (sound.Samples.size() + bytes > limit) {
      sound.Samples.insert(sound.Samples.end(), audio, audio + (limit - sound.Samples.size()));
      sound.Cut = true;
      break;
    }
    sound.Samples.insert(sound.Samples.end(), audio, audio + bytes);
  }
  if (sound.Samples.empty()) return "MPEG audio without samples";
  return {};
}

}  // namespace

std::string WavFormatFault(const TWavFormatRecord& f) {
  // 0xFFFE (extensible) names its coding past the 18 bytes read; with 8 or 16 bits it is PCM.
  if (f.FormatTag != 1 && f.FormatTag != 0xFFFE)
    return Format("WAV format tag %u is not PCM%s", unsigned(f.FormatTag), f.FormatTag == 3 ? " (it holds float samples)" : "");
  if (f.BitsPerSample != 8 && f.BitsPerSample != 16)
    return Format("WAV with %u bits per sample (8 or 16 are played)", unsigned(f.BitsPerSample));
  if (f.Channels != 1 && f.Channels != 2)
    return Format("WAV with %u channels (1 or 2 are played)", unsigned(f.Channels));
  if (f.SamplesPerSec == 0 || f.SamplesPerSec > 384000) return Format("WAV sample rate %u", unsigned(f.SamplesPerSec));
  return {};
}

std::string DecodeSound(const uint8_t* data, size_t size, TPcmSound& sound) {
  sound = TPcmSound();
  const TWavLayout layout = WalkWavChunks(data, size);
  // A readable WAV layout settles the choice: a fault in its format or data is returned as it is,
  // without trying MPEG.
  if (layout.Status == TWavLayout::wlOk) return DecodeWav(layout, data, size, sound);
  return DecodeMpeg(data, size, sound);
}

std::string ProbeMpegAudio(const uint8_t* data, size_t size, TPcmSound& sampling) {
  sampling = TPcmSound();
  std::string error;
  TMpg123 h = OpenFeed(data, size, error);
  if (h) ReadMpegFormat(h.get(), sampling, error);
  return error;
}

}  // namespace kv

// Feeds arbitrary bytes to the MP3 sound-file reader and, when it takes them, to the decoder the
// sound output plays from (libmpg123). A finding: a crash, a sanitizer report, an error that is
// not one of ours, or decoded samples that are not whole frames or exceed the decoding bound.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/exceptions.h"
#include "platform/sound_decoding.h"
#include "platform/streams.h"
#include "sound/sound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::TGLMP3File file(nullptr);
  kv::TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    file.LoadDataFromStream(stream);
  } catch (const kv::Exception&) {
    return 0;
  }
  kv::TPcmSound pcm;
  if (!kv::DecodeSound(file.SoundData(), size_t(file.SoundDataSize()), pcm).empty()) return 0;
  const size_t frameBytes = size_t(pcm.Channels) * size_t(pcm.BitsPerSample / 8);
  const double seconds = pcm.Frequency > 0 ? double(pcm.FrameCount()) / pcm.Frequency : 0;
  if (frameBytes == 0 || pcm.Samples.size() % frameBytes != 0 || seconds > kv::kMaxDecodedSeconds + 1) {
    std::fprintf(stderr, "%zu sample bytes, %d channels of %d bits at %d Hz\n", pcm.Samples.size(), pcm.Channels,
                 pcm.BitsPerSample, pcm.Frequency);
    std::abort();
  }
  return 0;
}

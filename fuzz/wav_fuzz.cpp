// Feeds arbitrary bytes to the WAV sound-file reader and, when it takes them, to the decoder the
// sound output plays from. A finding: a crash, a sanitizer report, an error that is not one of
// ours, or an accepted file whose samples lie outside its held bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/exceptions.h"
#include "platform/sound_decoding.h"
#include "platform/streams.h"
#include "sound/sound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::TGLWAVFile file(nullptr);
  kv::TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    file.LoadDataFromStream(stream);
  } catch (const kv::Exception&) {
    return 0;
  }
  if (file.SoundDataSize() > int64_t(size) || file.LengthInBytes() < 0) {
    std::fprintf(stderr, "held %lld bytes of %zu, %lld past the data offset\n", (long long)file.SoundDataSize(), size,
                 (long long)file.LengthInBytes());
    std::abort();
  }
  kv::TPcmSound pcm;
  kv::DecodeSound(file.SoundData(), size_t(file.SoundDataSize()), pcm);
  return 0;
}

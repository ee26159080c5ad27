/*
 * Loads whole sound files into memory, works out their length from the sampling, and finds the
 * class for a file extension. Both loaders read the stream to its end and check the bytes before
 * replacing those held. Saving writes the held bytes back unchanged, so loading them again
 * rebuilds an equal file. The format registry fills itself with the built-in formats on first use.
 */
#include "sound/sound_file.h"

#include "platform/assertion.h"
#include "platform/sound_decoding.h"
#include "platform/text_utils.h"
#include "platform/wav_layout.h"

namespace kv {

KV_CLASS_IMPL(TGLSoundSampling, TPersistent)
KV_CLASS_IMPL(TGLSoundFile, TDataFile)
KV_CLASS_IMPL(TGLWAVFile, TGLSoundFile)
KV_CLASS_IMPL(TGLMP3File, TGLSoundFile)

void TGLSoundSampling::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLSoundSampling*>(source)) {
    Frequency = other->Frequency;
    NbChannels = other->NbChannels;
    BitsPerSample = other->BitsPerSample;
  } else {
    TPersistent::Assign(source);
  }
}

TGLSoundFile::TGLSoundFile(TObject* owner) : TDataFile(owner), sampling_(this) {}

int64_t TGLSoundFile::LengthInSamples() const {
  // Bytes for one sample across the channels: 16 bits in 2 channels make 2 * 2 = 4, so 44100 bytes
  // hold 11025 samples. Fewer than 8 bits, or no channels, gives 0, which must not reach the
  // division.
  const int64_t divisor = int64_t(sampling_.BytesPerSample()) * sampling_.NbChannels;
  return divisor > 0 ? LengthInBytes() / divisor : 0;
}

float TGLSoundFile::LengthInSec() const {
  // A sampling of no bytes per second gives infinity or not a number, as the division does.
  return float(LengthInBytes()) / float(sampling_.BytesPerSec());
}

void TGLWAVFile::LoadDataFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  const std::string bytes = stream.ReadAll();
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const TWavLayout layout = WalkWavChunks(data, bytes.size(), start);
  // Rewound before the checks, so that a rejected file leaves the stream where it was found.
  stream.SetPosition(start);
  if (layout.Status == TWavLayout::wlTooShort) throw EReadError(Format("WAV data truncated: %zu bytes", bytes.size()));
  KV_ASSERT_MSG(layout.Status != TWavLayout::wlNotRiff, "RIFF required");
  KV_ASSERT_MSG(layout.Status != TWavLayout::wlNotWave, "RIFF-WAVE required");
  // TotalSize comes from the file's own header, so it must be compared with the bytes present
  // before the copy below relies on it.
  if (layout.TotalSize > bytes.size())
    throw EReadError(Format("WAV data truncated: the RIFF header declares %llu bytes, %zu are there",
                            (unsigned long long)layout.TotalSize, bytes.size()));
  bytes_.assign(data, data + layout.TotalSize);
  dataOffset_ = layout.DataOffset;
  // ReadAll went to the end of the stream; this moves back to just behind the RIFF file, so data
  // stored after it can still be read.
  stream.SetPosition(start + int64_t(layout.TotalSize));
  Sampling().Frequency = int(layout.Format.SamplesPerSec);
  Sampling().NbChannels = layout.Format.Channels;
  Sampling().BitsPerSample = layout.Format.BitsPerSample;
}

void TGLMP3File::LoadDataFromStream(TStream& stream) {
  const std::string bytes = stream.ReadAll();
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // Needed only for the probe's call: its values are dropped, and Sampling() is left as it was.
  TPcmSound sampling;
  if (const std::string error = ProbeMpegAudio(data, bytes.size(), sampling); !error.empty())
    throw EReadError("MP3 data: " + error);
  bytes_.assign(data, data + bytes.size());
}

void TGLSoundFile::SaveDataToStream(TStream& stream) {
  if (!bytes_.empty()) stream.WriteBuffer(bytes_.data(), int64_t(bytes_.size()));
}

void TGLSoundFileFormatsList::Add(const std::string& extension, const std::string& description, int resourceId,
                                  const TClassInfo* soundFileClass) {
  RegisterClass(soundFileClass);
  formats_.push_back({soundFileClass, LowerCase(extension), description, resourceId});
}

const TClassInfo* TGLSoundFileFormatsList::FindExt(const std::string& extension) const {
  const std::string ext = LowerCase(extension);
  // Searched from the newest entry back, so a later registration for an extension takes precedence
  // over an earlier one.
  for (auto it = formats_.rbegin(); it != formats_.rend(); ++it)
    if (it->Extension == ext || "." + it->Extension == ext) return it->SoundFileClass;
  return nullptr;
}

TGLSoundFileFormatsList& SoundFileFormats() {
  static TGLSoundFileFormatsList* formats = [] {
    auto* list = new TGLSoundFileFormatsList;  // lives as long as the process: formats outlive their users
    list->Add("wav", "Windows WAV files", 0, TGLWAVFile::StaticClass());
    list->Add("mp3", "MPEG Layer3 files", 0, TGLMP3File::StaticClass());
    return list;
  }();
  return *formats;
}

void RegisterSoundFileFormat(const std::string& extension, const std::string& description, const TClassInfo* soundFileClass) {
  // Going through SoundFileFormats() puts wav and mp3 in the list first, so a format registered
  // here for either extension replaces the built-in one in lookups.
  SoundFileFormats().Add(extension, description, 0, soundFileClass);
}

const TClassInfo* FindSoundFileFormat(const std::string& extension) { return SoundFileFormats().FindExt(extension); }

}  // namespace kv

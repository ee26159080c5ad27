// Sound files: the bytes of one sound as read from a file or stream, with their sampling, kept in
// memory by the sound library and handed whole to the sound output. WAV files are parsed far enough
// to know their sampling and where their samples start; MP3 files are kept as they are. A registry
// maps file extensions to the format classes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/persist/data_file.h"

namespace kv {

// The sampling description of a sound file.
class TGLSoundSampling : public TPersistent {
  KV_CLASS(TGLSoundSampling)
public:
  explicit TGLSoundSampling(TPersistent* owner = nullptr) : owner_(owner) {}
  TPersistent* GetOwner() const override { return owner_; }
  void Assign(const TPersistent* source) override;

  int Frequency = 22050;    // samples per second
  int NbChannels = 1;
  int BitsPerSample = 8;

  int BytesPerSec() const { return int(int64_t(Frequency) * BitsPerSample * NbChannels >> 3); }
  int BytesPerSample() const { return BitsPerSample >> 3; }

private:
  TPersistent* owner_;
};

// Base of the sound-file formats. The owner is the sound sample holding the file.
class TGLSoundFile : public TDataFile {
  KV_CLASS(TGLSoundFile)
public:
  explicit TGLSoundFile(TObject* owner);
  unsigned SupportedAccess() const override { return dfcRead | dfcWrite; }
  TGLSoundSampling& Sampling() { return sampling_; }
  const TGLSoundSampling& Sampling() const { return sampling_; }

  // The whole held bytes (nullptr when none) and their count.
  virtual const uint8_t* SoundData() const { return bytes_.empty() ? nullptr : bytes_.data(); }
  virtual int64_t SoundDataSize() const { return int64_t(bytes_.size()); }
  // The first sample byte, and the count of bytes from there to the end.
  virtual const uint8_t* PCMData() const = 0;
  virtual int64_t LengthInBytes() const = 0;
  // LengthInBytes in samples (0 when the sampling gives no sample size) and in seconds.
  int64_t LengthInSamples() const;
  float LengthInSec() const;
  // Writes the held bytes as they are (nothing when none).
  void SaveDataToStream(TStream& stream) override;

protected:
  std::vector<uint8_t> bytes_;  // the file as read

private:
  TGLSoundSampling sampling_;
};

// A RIFF WAVE file, held whole (headers included).
class TGLWAVFile : public TGLSoundFile {
  KV_CLASS(TGLWAVFile)
public:
  using TGLSoundFile::TGLSoundFile;
  const uint8_t* PCMData() const override { return SoundData() ? SoundData() + dataOffset_ : nullptr; }
  int64_t LengthInBytes() const override { return int64_t(bytes_.size()) - int64_t(dataOffset_); }
  // Offset of the first sample byte in the held bytes; 0 when the walk found no "data" chunk.
  size_t DataOffset() const { return dataOffset_; }
  // Reads the RIFF file from the stream's position. Not RIFF: the assertion failure "RIFF required";
  // another RIFF form: "RIFF-WAVE required"; fewer bytes than the RIFF header declares: EReadError.
  // On failure the file keeps what it held.
  void LoadDataFromStream(TStream& stream) override;

private:
  size_t dataOffset_ = 0;
};

// An MP3 file, held as it is; its sampling keeps the defaults.
class TGLMP3File : public TGLSoundFile {
  KV_CLASS(TGLMP3File)
public:
  using TGLSoundFile::TGLSoundFile;
  const uint8_t* PCMData() const override { return nullptr; }
  int64_t LengthInBytes() const override { return 0; }
  // Holds the bytes from the stream's position to its end. Bytes in which no MPEG audio frame is
  // found raise EReadError saying so, and the file keeps what it held.
  void LoadDataFromStream(TStream& stream) override;
};

// One registered format.
struct TGLSoundFileFormat {
  const TClassInfo* SoundFileClass = nullptr;
  std::string Extension;  // lower case, without the dot
  std::string Description;
  int DescriptionResourceId = 0;
};

// The process-wide registry of sound formats, in registration order.
class TGLSoundFileFormatsList {
public:
  // Registers the class with the class registry (by name) and appends it, extension lower-cased.
  void Add(const std::string& extension, const std::string& description, int resourceId, const TClassInfo* soundFileClass);
  // The class of the last registration whose extension is `extension` or "." + it, compared in
  // lower case; nullptr when none.
  const TClassInfo* FindExt(const std::string& extension) const;
  const std::vector<TGLSoundFileFormat>& Formats() const { return formats_; }

private:
  std::vector<TGLSoundFileFormat> formats_;
};

// The registry, created with "wav" and "mp3" registered on first use.
TGLSoundFileFormatsList& SoundFileFormats();
void RegisterSoundFileFormat(const std::string& extension, const std::string& description, const TClassInfo* soundFileClass);
// The class for an extension (wav, .wav, .WAV alike); nullptr when no format claims it.
const TClassInfo* FindSoundFileFormat(const std::string& extension);

}  // namespace kv

// The sound library: a component holding named samples, each a sound file read into memory.
// Every library is listed process-wide so that sources can find one again by its name.
#pragma once
#include <memory>
#include <string>

#include "platform/collection.h"
#include "platform/component.h"
#include "sound/sound_file.h"

namespace kv {

// A named sound held in memory.
class TGLSoundSample : public TCollectionItem {
  KV_CLASS(TGLSoundSample)
public:
  TGLSoundSample() = default;
  ~TGLSoundSample() override;
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  // The sound file; nullptr when the sample holds none (an unknown extension).
  TGLSoundFile* Data() const { return data_.get(); }
  void SetData(std::unique_ptr<TGLSoundFile> data);
  // "Name (empty)" or "Name (22050 Hz, 16 bits, 2 channels, 1.50 sec)".
  std::string DisplayName() const override;
  void Assign(const TPersistent* source) override;

  // Frees the data, then reads the file with the format its extension names, or the format
  // `formatExtension` names when given (Data stays nullptr when no format is registered for it);
  // either way Name becomes the file name without its folder. A reader's error names the file and
  // leaves Data nullptr.
  void LoadFromFile(const std::string& fileName, const std::string& formatExtension = {});

private:
  std::string name_;
  std::unique_ptr<TGLSoundFile> data_;
};

// The samples of a library.
class TGLSoundSamples : public TCollection {
  KV_CLASS(TGLSoundSamples)
public:
  explicit TGLSoundSamples(TPersistent* owner = nullptr);
  TGLSoundSample* Items(int index) const { return ItemAs<TGLSoundSample>(index); }
  TGLSoundSample* Add() { return static_cast<TGLSoundSample*>(TCollection::Add()); }
  // Appends a sample read from `fileName` (as LoadFromFile); named `sampleName` when that is not empty.
  // A reader's error leaves the sample out of the collection.
  TGLSoundSample* AddSampleFromFile(const std::string& fileName, const std::string& sampleName = {},
                                    const std::string& formatExtension = {});
  // The first sample whose Name equals `name` without regard to letter case; nullptr when none.
  TGLSoundSample* FindSampleNamed(const std::string& name) const;
};

class TGLSoundLibrary : public TComponent {
  KV_CLASS(TGLSoundLibrary)
public:
  explicit TGLSoundLibrary(TComponent* owner = nullptr);
  ~TGLSoundLibrary() override;
  TGLSoundSamples& Samples() { return samples_; }

private:
  TGLSoundSamples samples_;
};

// The first library alive whose Name equals `name` exactly (letter case counts); nullptr when none.
TGLSoundLibrary* FindSoundLibraryNamed(const std::string& name);
// Whether `library` is a library alive (not freed).
bool IsSoundLibraryAlive(const TGLSoundLibrary* library);

}  // namespace kv

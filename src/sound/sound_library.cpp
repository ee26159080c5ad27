/*
 * Holds named sounds in memory and keeps a process-wide list of the libraries that own them. A
 * sample picks its file class by extension, lets that class read the file, and takes ownership
 * only once reading has succeeded. Libraries enter the list in their constructor and leave it in
 * their destructor, which is what lookup by name and the alive test rely on.
 */
#include "sound/sound_library.h"

#include <algorithm>
#include <vector>

#include "platform/text_utils.h"
#include "platform/scope_exit.h"

namespace kv {

KV_CLASS_IMPL(TGLSoundSample, TCollectionItem)
KV_CLASS_IMPL(TGLSoundSamples, TCollection)
KV_CLASS_IMPL(TGLSoundLibrary, TComponent)

namespace {

std::vector<TGLSoundLibrary*>& Libraries() {
  // Created during the first library's constructor at the latest, so it is destroyed after any
  // library with static lifetime.
  static std::vector<TGLSoundLibrary*> libraries;
  return libraries;
}

std::string NameWithoutFolder(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// The extension with its dot ("" when the name has none).
std::string ExtensionOf(const std::string& fileName) {
  // The folder is removed first so that its dots don't count: "v1.2/step" has no extension, not
  // ".2/step".
  const std::string name = NameWithoutFolder(fileName);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

TGLSoundSample::~TGLSoundSample() = default;

void TGLSoundSample::SetData(std::unique_ptr<TGLSoundFile> data) { data_ = std::move(data); }

std::string TGLSoundSample::DisplayName() const {
  if (!data_) return Format("%s (empty)", name_.c_str());
  const TGLSoundSampling& s = data_->Sampling();
  // An MP3 reports 0 bytes of samples and default sampling, so it reads "22050 Hz, 8 bits, 1
  // channel, 0.00 sec".
  return Format("%s (%d Hz, %d bits, %d channel%s, %.2f sec)", name_.c_str(), s.Frequency, s.BitsPerSample,
                s.NbChannels, s.NbChannels >= 2 ? "s" : "", double(data_->LengthInSec()));
}

void TGLSoundSample::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLSoundSample*>(source);
  if (!other) return TCollectionItem::Assign(source);
  name_ = other->name_;
  data_.reset();
  if (other->data_) {
    TMemoryStream bytes;
    other->data_->SaveDataToStream(bytes);
    bytes.SetPosition(0);
    // A deep copy by saving and reloading: the new file parses the bytes itself, which restores
    // its sampling and data offset. If that throws, the name is already copied and the sample
    // holds no data.
    std::unique_ptr<TDataFile> copy = TDataFile::NewOfSameClass(other->data_.get(), this);
    copy->LoadDataFromStream(bytes);
    data_.reset(static_cast<TGLSoundFile*>(copy.release()));
  }
}

void TGLSoundSample::LoadFromFile(const std::string& fileName, const std::string& formatExtension) {
  data_.reset();
  name_ = NameWithoutFolder(fileName);
  const TClassInfo* format = FindSoundFileFormat(formatExtension.empty() ? ExtensionOf(fileName) : formatExtension);
  if (!format) return;
  // Held locally while reading, so an exception frees it and data_ stays null. The cast requires
  // registered classes to descend from TGLSoundFile.
  std::unique_ptr<TGLSoundFile> file(static_cast<TGLSoundFile*>(format->Create(this)));
  file->LoadDataFromFile(fileName);
  data_ = std::move(file);
}

TGLSoundSamples::TGLSoundSamples(TPersistent* owner) : TCollection(TGLSoundSample::StaticClass(), owner) {}

TGLSoundSample* TGLSoundSamples::AddSampleFromFile(const std::string& fileName, const std::string& sampleName,
                                                   const std::string& formatExtension) {
  TGLSoundSample* sample = Add();
  // Deletes the half-made sample if reading throws. An unknown extension doesn't throw, so that
  // sample stays in the collection without data.
  TScopeExit drop([sample] { delete sample; });
  sample->LoadFromFile(fileName, formatExtension);
  drop.Dismiss();
  // Must follow the load, which sets the name to the file name.
  if (!sampleName.empty()) sample->SetName(sampleName);
  return sample;
}

TGLSoundSample* TGLSoundSamples::FindSampleNamed(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), name)) return Items(i);
  return nullptr;
}

TGLSoundLibrary::TGLSoundLibrary(TComponent* owner) : TComponent(owner), samples_(this) {
  Libraries().push_back(this);
}

TGLSoundLibrary::~TGLSoundLibrary() { std::erase(Libraries(), this); }

TGLSoundLibrary* FindSoundLibraryNamed(const std::string& name) {
  for (TGLSoundLibrary* library : Libraries())
    if (library->Name() == name) return library;
  return nullptr;
}

bool IsSoundLibraryAlive(const TGLSoundLibrary* library) {
  // Compares addresses without dereferencing `library`, so a pointer to a freed library may be
  // passed.
  return library && std::find(Libraries().begin(), Libraries().end(), library) != Libraries().end();
}

}  // namespace kv

// Base of every file-format class (model files, sound files): load and save by file name or stream.
#pragma once
#include <memory>
#include <string>

#include "platform/persistent.h"
#include "platform/streams.h"

namespace kv {

// What a file-format class can do.
enum TDataFileCapability : unsigned { dfcRead = 1, dfcWrite = 2 };

// A file format bound to an owner. Subclasses implement LoadDataFromStream (and
// SaveDataToStream when they can write) and a constructor taking the owner (TObject*), so that
// NewOfSameClass can make one by class.
class TDataFile : public TPersistent {
  KV_CLASS(TDataFile)
public:
  explicit TDataFile(TObject* owner) : owner_(owner) {}
  // The formats' abilities as a set of TDataFileCapability bits; the base reads only.
  virtual unsigned SupportedAccess() const { return dfcRead; }
  // The object given to the constructor.
  TObject* OwnerObject() const { return owner_; }
  TPersistent* GetOwner() const override { return dynamic_cast<TPersistent*>(owner_); }
  // The file name without its folder, set by each load and save by file name.
  const std::string& ResourceName() const { return resourceName_; }
  void SetResourceName(const std::string& name) { resourceName_ = name; }

  // A new empty file of this object's class with that owner (nullptr for no object).
  static std::unique_ptr<TDataFile> NewOfSameClass(const TDataFile* file, TObject* owner);
  // Opens the file for reading and loads it; a failure names the file.
  virtual void LoadDataFromFile(const std::string& fileName);
  // Creates the file and saves into it.
  virtual void SaveDataToFile(const std::string& fileName);
  virtual void LoadDataFromStream(TStream& stream) = 0;
  // The base cannot write: fails the assertion "Export for <class> to <stream class> not available.".
  virtual void SaveDataToStream(TStream& stream);

private:
  TObject* owner_;
  std::string resourceName_;
};

}  // namespace kv

// The model-format registry and the base of model-format classes: each format class reads (and
// perhaps writes) the mesh objects of a mesh scene object, chosen by the file name's extension.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/persist/data_file.h"
#include "platform/exceptions.h"

namespace kv {

class TGLBaseMesh;
class TActorAnimations;
class TContentFolderListings;
class TContentPathResolver;

// An unknown model-file extension.
KV_EXCEPTION(EInvalidVectorFile, Exception);

enum TMeshNormalsOrientation : uint8_t { mnoDefault, mnoInvert };

// Base of the model-format classes. The owner must be a TGLBaseMesh (assertion); the resource
// name holds the name of the file being read or written.
class TVectorFile : public TDataFile {
  KV_CLASS(TVectorFile)
public:
  explicit TVectorFile(TObject* owner);
  TGLBaseMesh* Owner() const;
  // The file-system path of a file the model names (a material library, a texture), relative to the
  // model file's own folder and resolved inside the game folder (the owner mesh's content paths)
  // without regard to case or separator style; nullopt when no such file exists. A name leaving the
  // game folder raises EInvalidContentPath. With `listings`, folders are searched through them.
  std::optional<std::string> ResolveRelatedFile(const std::string& name, TContentFolderListings* listings = nullptr) const;
  TMeshNormalsOrientation NormalsOrientation() const { return normalsOrientation_; }
  virtual void SetNormalsOrientation(TMeshNormalsOrientation orientation) { normalsOrientation_ = orientation; }
  // The animations an animated format fills: the owner actor's, nullptr for other meshes.
  TActorAnimations* Animations() const { return animations_; }
  void SetAnimations(TActorAnimations* animations) { animations_ = animations; }

private:
  TMeshNormalsOrientation normalsOrientation_ = mnoDefault;
  TActorAnimations* animations_ = nullptr;
};

// One registered extension.
struct TVectorFileFormat {
  const TClassInfo* FormatClass = nullptr;
  std::string Extension;  // lower case, without the dot
  std::string Description;
  int DescriptionResourceId = 0;
};

// The process-wide registry of model formats, in registration order.
class TVectorFileFormatsList {
public:
  // Registers the class with the class registry (archives create it by name) and appends it.
  void Add(const std::string& extension, const std::string& description, const TClassInfo* formatClass);
  const std::vector<TVectorFileFormat>& Formats() const { return formats_; }
  // The class of the last registration of `extension` (compared in lower case); nullptr if none.
  const TClassInfo* ClassForExtension(std::string_view extension) const;
  // The class for the file name's extension (after its last dot); raises EInvalidVectorFile
  // "Unknown file extension (<ext>), maybe you forgot to add the support unit to your uses?
  // (GLFile<EXT>?)" when none is registered.
  const TClassInfo* ClassForFileName(std::string_view fileName) const;

private:
  std::vector<TVectorFileFormat> formats_;
  std::vector<uint64_t> keys_;  // keys_[i]: the look-up key of formats_[i].Extension
};

// The registry, empty until formats register (programs call RegisterBuiltInModelFormats of
// mesh/formats at start-up).
TVectorFileFormatsList& ModelFormatRegistry();
// Registers `formatClass` with the class registry and appends it to the model-format registry.
void RegisterModelFormat(const std::string& extension, const std::string& description, const TClassInfo* formatClass);

}  // namespace kv

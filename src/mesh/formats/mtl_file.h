// MTL material files, the companions of OBJ models: the sections of a file as the OBJ reader looks
// materials up in them, and the text the OBJ writer saves a model's materials as.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/math/vector_types.h"

namespace kv {

class TGLLibMaterial;
class TGLMaterialLibrary;
class TMeshObjectList;

// The lines of an MTL file, trimmed, upper-cased, without blank and comment lines; they lie in one
// upper-cased copy of the text.
class TGLMTLFile {
public:
  // Raises EReadError for UTF-16 text.
  explicit TGLMTLFile(std::string text);
  TGLMTLFile(const TGLMTLFile&) = delete;
  TGLMTLFile& operator=(const TGLMTLFile&) = delete;

  // The lines of `material`'s section: those after the first "newmtl" line naming it (in any case),
  // up to the next "newmtl" line; empty when there is none.
  std::span<const std::string_view> Section(std::string_view material) const;
  // The rest of the section's first line that starts with the property and a blank.
  static std::string_view PropertyText(std::span<const std::string_view> section, std::string_view property);
  // The whole text as a number as TextToFloatDefault reads it, a plain decimal directly.
  static float Number(std::string_view text, double fallback);
  // Up to four numbers separated by commas or blanks (quotes dropped); `fallback` when there are none.
  static TVector4f PropertyVector(std::span<const std::string_view> section, std::string_view property,
                                  const TVector4f& fallback);

private:
  static constexpr std::string_view kHeader = "NEWMTL ";
  std::string text_;  // in upper case
  std::vector<std::string_view> lines_;
  // The places in lines_ of the "newmtl" lines, and of the first naming each material: a section is
  // found without a walk of the lines, so that a file of n materials takes time linear in n.
  std::vector<size_t> headerLines_;
  std::unordered_map<std::string_view, size_t> firstHeaders_;
};

// The library materials the face groups name, in order of first use.
std::vector<const TGLLibMaterial*> UsedMaterials(const TMeshObjectList& objects, const TGLMaterialLibrary* library);

// One "newmtl" section per material, in the keys and forms the reader takes back: ambient and
// specular with their alpha, diffuse without (its alpha is "d"), illum 0 for unlit materials and 2
// (specular given) otherwise, the shininess, and the image file of a texture that names one
// (`folder` is the MTL file's; an image from outside it is copied into it, so that the model reads
// back wherever it was written).
std::string MTLText(const std::vector<const TGLLibMaterial*>& materials, const std::string& folder);

}  // namespace kv

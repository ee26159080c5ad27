// The MTL file: its sections read for the OBJ reader, its text written for the OBJ writer.
#include "mesh/formats/mtl_file.h"

#include <algorithm>
#include <filesystem>

#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "core/persist/utilities.h"
#include "mesh/formats/model_text.h"
#include "mesh/formats/obj_text.h"
#include "mesh/mesh_object.h"
#include "platform/text_utils.h"

namespace kv {

using obj_text::FindLineEnd;

// Turns MTL text into lines that can be looked up by material, and turns library materials back
// into MTL text. The constructor trims and indexes the lines once; Section cuts one material's
// lines out of that index, and PropertyText, PropertyVector and Number take values from the slice.
// The lines and the index keys are views into text_, so text_ must not be reallocated once they
// exist, and sections live no longer than the object. For writing, UsedMaterials gathers the
// materials and MTLText formats them, copying images into the target folder where needed.
TGLMTLFile::TGLMTLFile(std::string text) : text_(std::move(text)) {
  model_text::RefuseUtf16Text(text_);
  for (char& c : text_) c = UpCase(c);
  size_t start = 0;
  while (start <= text_.size()) {
    const size_t end = FindLineEnd(text_, start);
    size_t first = start, last = end;
    while (first < last && static_cast<unsigned char>(text_[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text_[last - 1]) <= ' ') --last;
    if (first < last && text_[first] != '#' && text_[first] != '$') {
      const std::string_view line(text_.data() + first, last - first);
      // PropertyText and kHeader expect a blank after the keyword, so "Kd<tab>0.5" has to become
      // "KD 0.5" before the header test. The write goes into text_, which the view already stored
      // sees too. Later tabs stay, and PropertyVector splits at them.
      if (size_t tab = line.find('\t'); tab != std::string_view::npos) text_[first + tab] = ' ';
      lines_.push_back(line);
      if (line.starts_with(kHeader)) {
        headerLines_.push_back(lines_.size() - 1);
        firstHeaders_.emplace(line.substr(kHeader.size()), lines_.size() - 1);  // the first of a name stays
      }
    }
    start = end + (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n' ? 2 : 1);
  }
}

std::span<const std::string_view> TGLMTLFile::Section(std::string_view material) const {
  std::string upper(material);
  for (char& c : upper) c = UpCase(c);
  const auto found = firstHeaders_.find(upper);
  if (found == firstHeaders_.end()) return {};
  const size_t first = found->second + 1;
  const auto next = std::upper_bound(headerLines_.begin(), headerLines_.end(), found->second);
  const size_t last = next == headerLines_.end() ? lines_.size() : *next;
  return std::span<const std::string_view>(lines_).subspan(first, last - first);
}

// The length test keeps line[property.size()] in range, and the blank after the keyword stops "Kd"
// from matching a longer key. The result is in upper case and may still begin with further blanks.
std::string_view TGLMTLFile::PropertyText(std::span<const std::string_view> section, std::string_view property) {
  for (std::string_view line : section)
    if (line.size() > property.size() && line[property.size()] == ' ' && SameText(line.substr(0, property.size()), property))
      return line.substr(property.size() + 1);
  return {};
}

float TGLMTLFile::Number(std::string_view text, double fallback) {
  float value = 0;
  const char* const end = text.data() + text.size();
  // The direct reading counts only if it consumed the whole text; anything left over sends the
  // text to TextToFloatDefault.
  if (!text.empty() && obj_text::ReadPlainDecimal(text.data(), end, value) == end) return value;
  return float(TextToFloatDefault(text, fallback));
}

// Empty items take no component, so "0.2,,0.4" sets the first two to 0.2 and 0.4. An item that is
// no number is read with 0 as its fallback; items after the fourth are ignored.
TVector4f TGLMTLFile::PropertyVector(std::span<const std::string_view> section, std::string_view property,
                                     const TVector4f& fallback) {
  const std::string_view text = PropertyText(section, property);
  TVector4f result;
  int count = 0;
  auto separator = [](char c) { return c == ',' || static_cast<unsigned char>(c) <= ' '; };
  for (size_t i = 0; i < text.size();) {
    size_t end = i;
    bool quoted = false;
    while (end < text.size() && !separator(text[end])) quoted |= text[end++] == '"';
    std::string_view item = text.substr(i, end - i);
    i = end + 1;
    // Declared outside the branch because item may view it until Number has run.
    std::string unquoted;
    if (quoted) {
      for (char c : item)
        if (c != '"') unquoted += c;
      item = unquoted;
    }
    if (item.empty()) continue;
    if (count < 4) result[count] = Number(item, 0);
    ++count;
  }
  return count ? result : fallback;
}

// A null library gives an empty list. Names the library does not know are skipped, and repeats are
// recognised by pointer.
std::vector<const TGLLibMaterial*> UsedMaterials(const TMeshObjectList& objects, const TGLMaterialLibrary* library) {
  std::vector<const TGLLibMaterial*> used;
  for (int k = 0; library && k < objects.Count(); ++k)
    for (int g = 0; g < objects[k]->FaceGroups().Count(); ++g)
      if (const TGLLibMaterial* m = library->Materials()->FindByName(objects[k]->FaceGroups().FaceGroupAt(g)->MaterialName()))
        if (std::find(used.begin(), used.end(), m) == used.end()) used.push_back(m);
  return used;
}

namespace {

std::string Numbers(const TVector4f& v, int count) {
  std::string text;
  for (int c = 0; c < count; ++c) {
    if (c) text += ' ';
    text += obj_text::NumberText(v[c]);
  }
  return text;
}

// Whether two files hold the same bytes.
bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  // A failed file_size returns the largest value, which differs from a real size, and if both fail
  // the error stays set; either way the answer is false. Comparing sizes first saves loading files
  // that cannot match.
  if (std::filesystem::file_size(a, error) != std::filesystem::file_size(b, error) || error) return false;
  return LoadStringFromFile(a.string()) == LoadStringFromFile(b.string());
}

// `source` copied into `folder` under its own name, or under "<stem>_<n><extension>" when a
// different file has it; the name it has there.
std::string CopyBeside(const std::filesystem::path& source, const std::filesystem::path& folder) {
  std::filesystem::path target = folder / source.filename();
  // Stops at the first name that is free or already holds the same bytes: wood.png, then
  // wood_1.png, then wood_2.png. In the second case nothing is copied, so repeated saves reuse the
  // earlier copy.
  for (int n = 1; std::filesystem::exists(target) && !SameBytes(source, target); ++n)
    target = folder / (source.stem().string() + "_" + std::to_string(n) + source.extension().string());
  if (!std::filesystem::exists(target)) std::filesystem::copy_file(source, target);
  return target.filename().generic_string();
}

// The image file of a texture as an MTL file in `folder` names it: a pic-file image's name as it
// is, the file a persistent image was read from relative to the folder; empty when there is none.
// Readers find a model's files only in and below its folder (the game folder may be no wider): an
// image from elsewhere is copied into the folder.
std::string TextureFileText(const TGLTexture& texture, const std::string& folder) {
  if (auto* picFile = dynamic_cast<const TGLPicFileImage*>(texture.Image())) return picFile->PictureFileName();
  auto* persistent = dynamic_cast<const TGLPersistentImage*>(texture.Image());
  if (!persistent || persistent->SourceFileName().empty()) return {};
  const std::filesystem::path source = std::filesystem::absolute(persistent->SourceFileName()).lexically_normal();
  const std::filesystem::path base = std::filesystem::absolute(folder.empty() ? "." : folder).lexically_normal();
  const std::filesystem::path relative = source.lexically_relative(base);
  // An image at /m/tex/a.png with base /m gives "tex/a.png" and stays where it is; /img/a.png
  // gives "../img/a.png" and goes on to be copied. The result is empty when no relative path
  // exists, as between different drives.
  if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
  if (!std::filesystem::is_regular_file(source)) return {};
  return CopyBeside(source, base);
}

}  // namespace

std::string MTLText(const std::vector<const TGLLibMaterial*>& materials, const std::string& folder) {
  std::string out = "# MTL-File exported by SceneGraph\r\n";
  for (const TGLLibMaterial* lib : materials) {
    TGLMaterial& material = *lib->Material();
    const TGLFaceProperties& front = *material.FrontProperties();
    const TVector4f& diffuse = front.Diffuse()->Color();
    out += "\r\nnewmtl " + lib->Name() + "\r\n";
    out += "Ka " + Numbers(front.Ambient()->Color(), 4) + "\r\n";
    out += "Kd " + Numbers(diffuse, 3) + "\r\n";
    out += "d " + obj_text::NumberText(diffuse.w) + "\r\n";
    const bool unlit = (material.MaterialOptions() & moNoLighting) != 0;
    out += unlit ? std::string("illum 0\r\n") : "illum 2\r\nKs " + Numbers(front.Specular()->Color(), 4) + "\r\n";
    out += Format("Ns %d\r\n", int(front.Shininess()));
    // TextureFileText may copy a file into the folder, so building the text can write to disk.
    // Without a file name the map_Kd line is left out.
    if (material.HasTexture() && !material.Texture()->Disabled())
      if (const std::string image = TextureFileText(*material.Texture(), folder); !image.empty())
        out += "map_Kd " + image + "\r\n";
  }
  return out;
}

}  // namespace kv

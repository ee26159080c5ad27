// The text columns of the material table and the engine values they stand for. Every column has
// one table of texts, compared exactly (letter case included), and what any other text gives. The
// tool stores some names cut to the column's 20 characters ("SuperBlackTransparen"): those cut forms
// are the texts that match, the full names do not.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/image/texture_types.h"
#include "core/material/face_properties.h"
#include "core/material/material.h"

namespace kv {

// One column's texts and the value each stands for.
template <class E, size_t N>
struct TColumnTexts {
  std::array<std::pair<std::string_view, E>, N> Texts;
  std::optional<E> Otherwise;  // what any other text gives; nullopt: nothing (the setting is left alone)

  // The value of exactly that text, else Otherwise.
  constexpr std::optional<E> operator()(std::string_view text) const {
    for (const auto& [known, value] : Texts)
      if (known == text) return value;
    return Otherwise;
  }
};

// "Fill", "Lines"; anything else points (both faces).
extern const TColumnTexts<TPolygonMode, 2> kPolygonModeTexts;
// "Default", "None", "Standard", "HighQuality", "HighSpeed"; anything else leaves it unchanged.
extern const TColumnTexts<TGLTextureCompression, 5> kCompressionTexts;
// "Isotropic"; anything else anisotropic.
extern const TColumnTexts<TGLTextureFilteringQuality, 1> kFilteringQualityTexts;
// Eight alpha modes (two in their 20-character form); anything else inverse square-root luminance.
extern const TColumnTexts<TGLTextureImageAlpha, 8> kImageAlphaTexts;
// "Linear"; anything else nearest.
extern const TColumnTexts<TGLMagFilter, 1> kMagFilterTexts;
// Seven mapping modes; anything else the camera cube map.
extern const TColumnTexts<TGLTextureMappingMode, 7> kMappingModeTexts;
// Five filters; anything else linear-mipmap-linear.
extern const TColumnTexts<TGLMinFilter, 5> kMinFilterTexts;
// Eleven formats; anything else 32-bit float RGBA.
extern const TColumnTexts<TGLTextureFormat, 11> kTextureFormatTexts;
// "Decal", "Modulate", "Blend"; anything else replace.
extern const TColumnTexts<TGLTextureMode, 3> kTextureModeTexts;
// "Both", "None", "Vertical"; anything else horizontal.
extern const TColumnTexts<TGLTextureWrap, 3> kTextureWrapTexts;
// Five blending modes; anything else modulate.
extern const TColumnTexts<TBlendingMode, 5> kBlendingModeTexts;

// The picture formats of TexType.
enum class TPictureType { Jpeg, Bitmap, Targa };
// ".jpg", ".bmp", ".tga" after the text is put in lower case; anything else nullopt (the image is
// left alone).
std::optional<TPictureType> PictureTypeOfText(std::string_view texType);

// A number column of a picture's corrections and the values it may hold: a row that gives a
// picture with a value outside them is refused, since the correction could not run on it.
struct TPictureCorrectionRule {
  const char* Column;
  bool (*Accepts)(double value);
  const char* Expected;  // what the column must hold, as the error says it
};
// TexImageBrigtness (not negative) and TexImageGamma (above 0; an empty cell reads as 0).
extern const std::array<TPictureCorrectionRule, 2> kPictureCorrectionRules;

// The shader tables a ShaderType names.
enum class TShaderType { DiffuseSpecular, Cel, BumpMapping };
// "Diffuse Specular Shader", "Cel Shader", "BumpMapping Shader"; anything else no shader.
extern const TColumnTexts<TShaderType, 3> kShaderTypeTexts;

// A shininess column's value as the face stores it: rounded to the nearest integer (halves to
// even), then held to 0..128, the range OpenGL accepts.
int ShininessOfValue(double value);

}  // namespace kv

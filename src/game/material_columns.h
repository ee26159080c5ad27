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

// The words of the enumerated material settings, each value once, in the order a text is
// compared with them. The table's columns and the script functions that set and read the
// settings by word share them.
template <class E, size_t N>
using TValueWords = std::array<std::pair<std::string_view, E>, N>;

inline constexpr TValueWords<TPolygonMode, 3> kPolygonModeWords{
    {{"Fill", pmFill}, {"Lines", pmLines}, {"Points", pmPoints}}};
inline constexpr TValueWords<TGLTextureFilteringQuality, 2> kFilteringQualityWords{
    {{"Isotropic", tfIsotropic}, {"Anisotropic", tfAnisotropic}}};
// Two words are cut to 20 characters: the tool stores them so.
inline constexpr TValueWords<TGLTextureImageAlpha, 9> kImageAlphaWords{
    {{"Default", tiaDefault},
     {"AlphaFromIntensity", tiaAlphaFromIntensity},
     {"SuperBlackTransparen", tiaSuperBlackTransparent},
     {"Luminance", tiaLuminance},
     {"LuminanceSqrt", tiaLuminanceSqrt},
     {"Opaque", tiaOpaque},
     {"TopLeftPointColorTra", tiaTopLeftPointColorTransparent},
     {"InverseLuminance", tiaInverseLuminance},
     {"InverseLuminanceSqrt", tiaInverseLuminanceSqrt}}};
inline constexpr TValueWords<TGLMagFilter, 2> kMagFilterWords{{{"Linear", maLinear}, {"Nearest", maNearest}}};
inline constexpr TValueWords<TGLTextureMappingMode, 8> kMappingModeWords{{{"User", tmmUser},
                                                                          {"ObjectLinear", tmmObjectLinear},
                                                                          {"EyeLinear", tmmEyeLinear},
                                                                          {"Sphere", tmmSphere},
                                                                          {"CubeMapReflection", tmmCubeMapReflection},
                                                                          {"CubeMapNormal", tmmCubeMapNormal},
                                                                          {"CubeMapLight0", tmmCubeMapLight0},
                                                                          {"CubeMapCamera", tmmCubeMapCamera}}};
inline constexpr TValueWords<TGLMinFilter, 6> kMinFilterWords{{{"Nearest", miNearest},
                                                               {"Linear", miLinear},
                                                               {"NearestMipmapNearest", miNearestMipmapNearest},
                                                               {"LinearMipmapNearest", miLinearMipmapNearest},
                                                               {"NearestMipmapLinear", miNearestMipmapLinear},
                                                               {"LinearMipmapLinear", miLinearMipmapLinear}}};
// The script functions know the first ten; only the table's column knows "RGBAFloat16".
inline constexpr TValueWords<TGLTextureFormat, 11> kTextureFormatWords{{{"Default", tfDefault},
                                                                        {"RGB", tfRGB},
                                                                        {"RGBA", tfRGBA},
                                                                        {"RGB16", tfRGB16},
                                                                        {"RGBA16", tfRGBA16},
                                                                        {"Alpha", tfAlpha},
                                                                        {"Luminance", tfLuminance},
                                                                        {"LuminanceAlpha", tfLuminanceAlpha},
                                                                        {"Intensity", tfIntensity},
                                                                        {"NormalMap", tfNormalMap},
                                                                        {"RGBAFloat16", tfRGBAFloat16}}};
inline constexpr size_t kScriptTextureFormatWords = 10;
inline constexpr TValueWords<TGLTextureMode, 4> kTextureModeWords{
    {{"Decal", tmDecal}, {"Modulate", tmModulate}, {"Blend", tmBlend}, {"Replace", tmReplace}}};
inline constexpr TValueWords<TGLTextureWrap, 4> kTextureWrapWords{
    {{"Both", twBoth}, {"None", twNone}, {"Vertical", twVertical}, {"Horizontal", twHorizontal}}};
inline constexpr TValueWords<TBlendingMode, 6> kBlendingModeWords{{{"Opaque", bmOpaque},
                                                                   {"Transparency", bmTransparency},
                                                                   {"Additive", bmAdditive},
                                                                   {"AlphaTest50", bmAlphaTest50},
                                                                   {"AlphaTest100", bmAlphaTest100},
                                                                   {"Modulate", bmModulate}}};

// The columns: each word as above, and what any other text gives.
// Anything else points (both faces).
extern const TColumnTexts<TPolygonMode, 3> kPolygonModeTexts;
// "Default", "None", "Standard", "HighQuality", "HighSpeed"; anything else leaves it unchanged.
extern const TColumnTexts<TGLTextureCompression, 5> kCompressionTexts;
// Anything else anisotropic.
extern const TColumnTexts<TGLTextureFilteringQuality, 2> kFilteringQualityTexts;
// Anything else inverse square-root luminance.
extern const TColumnTexts<TGLTextureImageAlpha, 9> kImageAlphaTexts;
// Anything else nearest.
extern const TColumnTexts<TGLMagFilter, 2> kMagFilterTexts;
// Anything else the camera cube map.
extern const TColumnTexts<TGLTextureMappingMode, 8> kMappingModeTexts;
// Anything else linear-mipmap-linear.
extern const TColumnTexts<TGLMinFilter, 6> kMinFilterTexts;
// Anything else 32-bit float RGBA.
extern const TColumnTexts<TGLTextureFormat, 11> kTextureFormatTexts;
// Anything else replace.
extern const TColumnTexts<TGLTextureMode, 4> kTextureModeTexts;
// Anything else horizontal.
extern const TColumnTexts<TGLTextureWrap, 4> kTextureWrapTexts;
// Anything else modulate.
extern const TColumnTexts<TBlendingMode, 6> kBlendingModeTexts;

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

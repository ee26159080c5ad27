// The texts of the material table's columns.
#include "game/material_columns.h"

#include <cmath>

#include "platform/text_utils.h"

namespace kv {

const TColumnTexts<TPolygonMode, 2> kPolygonModeTexts{{{{"Fill", pmFill}, {"Lines", pmLines}}}, pmPoints};

const TColumnTexts<TGLTextureCompression, 5> kCompressionTexts{
    {{{"Default", tcDefault}, {"None", tcNone}, {"Standard", tcStandard}, {"HighQuality", tcHighQuality},
      {"HighSpeed", tcHighSpeed}}},
    std::nullopt};

const TColumnTexts<TGLTextureFilteringQuality, 1> kFilteringQualityTexts{{{{"Isotropic", tfIsotropic}}},
                                                                         tfAnisotropic};

const TColumnTexts<TGLTextureImageAlpha, 8> kImageAlphaTexts{
    {{{"Default", tiaDefault},
      {"AlphaFromIntensity", tiaAlphaFromIntensity},
      {"SuperBlackTransparen", tiaSuperBlackTransparent},
      {"Luminance", tiaLuminance},
      {"LuminanceSqrt", tiaLuminanceSqrt},
      {"Opaque", tiaOpaque},
      {"TopLeftPointColorTra", tiaTopLeftPointColorTransparent},
      {"InverseLuminance", tiaInverseLuminance}}},
    tiaInverseLuminanceSqrt};

const TColumnTexts<TGLMagFilter, 1> kMagFilterTexts{{{{"Linear", maLinear}}}, maNearest};

const TColumnTexts<TGLTextureMappingMode, 7> kMappingModeTexts{
    {{{"User", tmmUser},
      {"ObjectLinear", tmmObjectLinear},
      {"EyeLinear", tmmEyeLinear},
      {"Sphere", tmmSphere},
      {"CubeMapReflection", tmmCubeMapReflection},
      {"CubeMapNormal", tmmCubeMapNormal},
      {"CubeMapLight0", tmmCubeMapLight0}}},
    tmmCubeMapCamera};

const TColumnTexts<TGLMinFilter, 5> kMinFilterTexts{
    {{{"Nearest", miNearest},
      {"Linear", miLinear},
      {"NearestMipmapNearest", miNearestMipmapNearest},
      {"LinearMipmapNearest", miLinearMipmapNearest},
      {"NearestMipmapLinear", miNearestMipmapLinear}}},
    miLinearMipmapLinear};

const TColumnTexts<TGLTextureFormat, 11> kTextureFormatTexts{
    {{{"Default", tfDefault},
      {"RGB", tfRGB},
      {"RGBA", tfRGBA},
      {"RGB16", tfRGB16},
      {"RGBA16", tfRGBA16},
      {"Alpha", tfAlpha},
      {"Luminance", tfLuminance},
      {"LuminanceAlpha", tfLuminanceAlpha},
      {"Intensity", tfIntensity},
      {"NormalMap", tfNormalMap},
      {"RGBAFloat16", tfRGBAFloat16}}},
    tfRGBAFloat32};

const TColumnTexts<TGLTextureMode, 3> kTextureModeTexts{
    {{{"Decal", tmDecal}, {"Modulate", tmModulate}, {"Blend", tmBlend}}}, tmReplace};

const TColumnTexts<TGLTextureWrap, 3> kTextureWrapTexts{
    {{{"Both", twBoth}, {"None", twNone}, {"Vertical", twVertical}}}, twHorizontal};

const TColumnTexts<TBlendingMode, 5> kBlendingModeTexts{
    {{{"Opaque", bmOpaque},
      {"Transparency", bmTransparency},
      {"Additive", bmAdditive},
      {"AlphaTest50", bmAlphaTest50},
      {"AlphaTest100", bmAlphaTest100}}},
    bmModulate};

const TColumnTexts<TShaderType, 3> kShaderTypeTexts{
    {{{"Diffuse Specular Shader", TShaderType::DiffuseSpecular},
      {"Cel Shader", TShaderType::Cel},
      {"BumpMapping Shader", TShaderType::BumpMapping}}},
    std::nullopt};

std::optional<TPictureType> PictureTypeOfText(std::string_view texType) {
  static constexpr TColumnTexts<TPictureType, 3> kTypes{
      {{{".jpg", TPictureType::Jpeg}, {".bmp", TPictureType::Bitmap}, {".tga", TPictureType::Targa}}},
      std::nullopt};
  return kTypes(LowerCase(texType));
}

const std::array<TPictureCorrectionRule, 2> kPictureCorrectionRules = {{
    {"TexImageBrigtness", [](double v) { return v >= 0; }, "the picture's brightness must not be negative"},
    {"TexImageGamma", [](double v) { return v > 0; }, "the picture's gamma must be above 0"},
}};

int ShininessOfValue(double value) {
  if (!(value > 0)) return 0;  // also NaN
  if (value >= kMaxShininess) return kMaxShininess;
  return int(std::nearbyint(value));
}

}  // namespace kv

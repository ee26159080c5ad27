// The texts of the material table's columns.
#include "game/material_columns.h"

#include <cmath>

#include "platform/text_utils.h"

namespace kv {

// The second member is the value for a text that is not in the list, here pmPoints. The tables
// below that name a value work the same way; those with nullopt give no value and leave the choice
// to the caller.
const TColumnTexts<TPolygonMode, 3> kPolygonModeTexts{kPolygonModeWords, pmPoints};

const TColumnTexts<TGLTextureCompression, 5> kCompressionTexts{{{{"Default", tcDefault},
                                                                 {"None", tcNone},
                                                                 {"Standard", tcStandard},
                                                                 {"HighQuality", tcHighQuality},
                                                                 {"HighSpeed", tcHighSpeed}}},
                                                               std::nullopt};

const TColumnTexts<TGLTextureFilteringQuality, 2> kFilteringQualityTexts{kFilteringQualityWords, tfAnisotropic};
const TColumnTexts<TGLTextureImageAlpha, 9> kImageAlphaTexts{kImageAlphaWords, tiaInverseLuminanceSqrt};
const TColumnTexts<TGLMagFilter, 2> kMagFilterTexts{kMagFilterWords, maNearest};
const TColumnTexts<TGLTextureMappingMode, 8> kMappingModeTexts{kMappingModeWords, tmmCubeMapCamera};
const TColumnTexts<TGLMinFilter, 6> kMinFilterTexts{kMinFilterWords, miLinearMipmapLinear};
const TColumnTexts<TGLTextureFormat, 11> kTextureFormatTexts{kTextureFormatWords, tfRGBAFloat32};
const TColumnTexts<TGLTextureMode, 4> kTextureModeTexts{kTextureModeWords, tmReplace};
const TColumnTexts<TGLTextureWrap, 4> kTextureWrapTexts{kTextureWrapWords, twHorizontal};
const TColumnTexts<TBlendingMode, 6> kBlendingModeTexts{kBlendingModeWords, bmModulate};

const TColumnTexts<TShaderType, 3> kShaderTypeTexts{{{{"Diffuse Specular Shader", TShaderType::DiffuseSpecular},
                                                      {"Cel Shader", TShaderType::Cel},
                                                      {"BumpMapping Shader", TShaderType::BumpMapping}}},
                                                    std::nullopt};

std::optional<TPictureType> PictureTypeOfText(std::string_view texType) {
  // The dot belongs to the key and the text is lowercased first: ".JPG" gives Jpeg, while "jpg" or
  // ".jpeg" gives nullopt, on which AddFaceMaterials adds no face at all.
  static constexpr TColumnTexts<TPictureType, 3> kTypes{
      {{{".jpg", TPictureType::Jpeg}, {".bmp", TPictureType::Bitmap}, {".tga", TPictureType::Targa}}}, std::nullopt};
  return kTypes(LowerCase(texType));
}

// Each rule holds a column, the test its value must pass and the message for a value that fails.
// Brightness 0 passes, gamma 0 does not, and NaN fails both because its comparisons are false.
const std::array<TPictureCorrectionRule, 2> kPictureCorrectionRules = {{
    {"TexImageBrigtness", [](double v) { return v >= 0; }, "the picture's brightness must not be negative"},
    {"TexImageGamma", [](double v) { return v > 0; }, "the picture's gamma must be above 0"},
}};

int ShininessOfValue(double value) {
  if (!(value > 0)) return 0;  // also NaN
  // Tested before the cast, so that infinity or a value too large for int never reaches it.
  if (value >= kMaxShininess) return kMaxShininess;
  // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4,
  // while 0.4 gives 0.
  return int(std::nearbyint(value));
}

}  // namespace kv

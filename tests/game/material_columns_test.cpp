// The material table's text columns: exact texts, letter case, what other texts give, and the
// 20-character stored forms; shininess from its float column.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "game/material_columns.h"

namespace kv {
namespace {

// A column's value as an integer, -1 for "left alone".
template <class Table>
std::function<int(std::string_view)> Column(const Table& table) {
  // The function keeps a reference to the table instead of a copy, so the table must outlive it.
  return [&table](std::string_view text) {
    auto value = table(text);
    // An empty optional becomes -1. This stays distinguishable from a real value only while no
    // enumerator of a column is itself -1.
    return value ? int(*value) : -1;
  };
}

TEST(MaterialColumns, EveryTextColumnMatchesExactlyAndFallsBackForOtherTexts) {
  struct TCase {
    const char* Column;
    std::function<int(std::string_view)> Value;
    const char* Valid;
    int ValidValue;
    // It need not be a respelling of Valid: the TexMappingMode case pairs "CubeMapLight0" with
    // "sphere".
    const char* WrongCase;
    int Fallback;  // what any other text gives
  };
  const TCase cases[] = {
      {"PolygonMode", Column(kPolygonModeTexts), "Lines", pmLines, "lines", pmPoints},
      {"TexCompression", Column(kCompressionTexts), "HighSpeed", tcHighSpeed, "highspeed", -1},
      {"TexFilteringQuality", Column(kFilteringQualityTexts), "Isotropic", tfIsotropic, "isotropic", tfAnisotropic},
      {"TexImageAlpha", Column(kImageAlphaTexts), "TopLeftPointColorTra", tiaTopLeftPointColorTransparent,
       "luminance", tiaInverseLuminanceSqrt},
      {"TexMagFilter", Column(kMagFilterTexts), "Linear", maLinear, "LINEAR", maNearest},
      {"TexMappingMode", Column(kMappingModeTexts), "CubeMapLight0", tmmCubeMapLight0, "sphere", tmmCubeMapCamera},
      {"TexMinFilter", Column(kMinFilterTexts), "NearestMipmapLinear", miNearestMipmapLinear, "nearest",
       miLinearMipmapLinear},
      {"TexTextureFormat", Column(kTextureFormatTexts), "RGBAFloat16", tfRGBAFloat16, "rgba", tfRGBAFloat32},
      {"TexTextureMode", Column(kTextureModeTexts), "Blend", tmBlend, "decal", tmReplace},
      {"TexTextureWrap", Column(kTextureWrapTexts), "Vertical", twVertical, "both", twHorizontal},
      {"BlendingMode", Column(kBlendingModeTexts), "AlphaTest50", bmAlphaTest50, "additive", bmModulate},
      {"ShaderType", Column(kShaderTypeTexts), "Cel Shader", int(TShaderType::Cel), "cel shader", -1},
  };
  for (const TCase& c : cases) {
    // Names the column in a failure message, since all the cases share the same four expectations.
    SCOPED_TRACE(c.Column);
    EXPECT_EQ(c.Value(c.Valid), c.ValidValue);
    EXPECT_EQ(c.Value(c.WrongCase), c.Fallback);
    EXPECT_EQ(c.Value(""), c.Fallback);
    // A trailing space must count as another text, so neither trimming nor a prefix match would
    // pass.
    EXPECT_EQ(c.Value(std::string(c.Valid) + " "), c.Fallback);
  }
}

TEST(MaterialColumns, TheStoredTwentyCharacterFormsMatchAndTheFullNamesDoNot) {
  // "SuperBlackTransparen" is exactly 20 characters long. The full name has 21 and so falls back
  // to tiaInverseLuminanceSqrt like an unknown text.
  EXPECT_EQ(kImageAlphaTexts("SuperBlackTransparen"), tiaSuperBlackTransparent);
  EXPECT_EQ(kImageAlphaTexts("SuperBlackTransparent"), tiaInverseLuminanceSqrt);
  EXPECT_EQ(kImageAlphaTexts("TopLeftPointColorTransparent"), tiaInverseLuminanceSqrt);
  // Every other enumeration text of the column, in the column's order.
  const char* texts[] = {"Default", "AlphaFromIntensity", "Luminance", "LuminanceSqrt", "Opaque", "InverseLuminance"};
  const TGLTextureImageAlpha values[] = {tiaDefault,       tiaAlphaFromIntensity, tiaLuminance,
                                         tiaLuminanceSqrt, tiaOpaque,             tiaInverseLuminance};
  // The bound 6 is the length of both arrays; a text added to them is checked only when the bound
  // grows with it.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(kImageAlphaTexts(texts[i]), values[i]) << texts[i];
}

// The dot belongs to the text: ".JPG" is found whatever its case, while "jpg" without the dot
// gives nothing.
TEST(MaterialColumns, PictureTypesAreComparedInLowerCase) {
  EXPECT_EQ(PictureTypeOfText(".JPG"), TPictureType::Jpeg);
  EXPECT_EQ(PictureTypeOfText(".Bmp"), TPictureType::Bitmap);
  EXPECT_EQ(PictureTypeOfText(".tga"), TPictureType::Targa);
  EXPECT_EQ(PictureTypeOfText("jpg"), std::nullopt);
  EXPECT_EQ(PictureTypeOfText(".png"), std::nullopt);
}

// Ties go to the even neighbour (2.5 gives 2, 3.5 gives 4) and results stay within 0 to 128. 1e300
// does not fit an int, so it has to be limited before any conversion. NaN fails every ordered
// comparison, so limits alone need not catch it; the expected result is 0.
TEST(MaterialColumns, ShininessRoundsHalvesToEvenAndStaysWithinWhatOpenGLTakes) {
  const std::pair<double, int> cases[] = {{2.5, 2},   {3.5, 4},    {2.4, 2},  {127.6, 128}, {128.4, 128},
                                          {300, 128}, {1e300, 128}, {-0.4, 0}, {-5, 0},
                                          {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (auto [value, shininess] : cases) EXPECT_EQ(ShininessOfValue(value), shininess) << value;
}

}  // namespace
}  // namespace kv

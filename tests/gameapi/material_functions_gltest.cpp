// The library-material functions: every setter and getter pair on a material of the game's
// library, the value words byte for byte, the image file, and names that find no material.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_recording.h"
#include "core/material/lib_material.h"
#include "core/material/material.h"
#include "game/material_fixture.h"
#include "gameapi/game_functions.h"
#include "support/recording_context.h"

namespace kv {
namespace {

// Scripts change a library material "Stone" through the game's script host, and the tests read the
// result back both through the script getters and from the engine's own objects. The two views
// guard against different mistakes: a setter and getter that agree on the wrong property would
// pass a round trip alone. Boxes are checked too, since a wrong word or an unknown material passes
// silently while a missing file or a refused number is reported. Tests with pictures write them
// into the game folder before the script runs.
class MaterialFunctions : public GameFunctions {
protected:
  // The game lies in the test's folder, so that pictures written below folder_ are the ones a
  // script's file names reach. The base has built the session by the time the body asks for
  // Parts().
  MaterialFunctions() : GameFunctions(TGameAt::TestFolder) {
    stone_ = Parts().MaterialLibrary->Materials()->NewMaterial();
    stone_->SetName("Stone");
  }
  TGLMaterial& Stone() { return *stone_->Material(); }

  // Kept beside Stone() because the texture scale belongs to the library material, not to the
  // TGLMaterial inside it.
  TGLLibMaterial* stone_ = nullptr;
};

// Each word of a setting, as games spell it, in the engine's order of values.
struct TWordSetting {
  const char* Property;  // SetMaterial<Property> / GetMaterial<Property>
  // The last word is the value left standing when the wrong words are tried, so it must not be one
  // of those.
  std::vector<const char*> Words;
};

// No word is longer than 20 characters: 'SuperBlackTransparen' and 'TopLeftPointColorTra' end
// there, and completing them would break the match with the script functions.
const TWordSetting kWordSettings[] = {
    {"FilteringQuality", {"Isotropic", "Anisotropic"}},
    {"ImageAlpha",
     {"Default", "AlphaFromIntensity", "SuperBlackTransparen", "Luminance", "LuminanceSqrt", "Opaque",
      "TopLeftPointColorTra", "InverseLuminance", "InverseLuminanceSqrt"}},
    {"MagFilter", {"Nearest", "Linear"}},
    {"MinFilter",
     {"Nearest", "Linear", "NearestMipmapNearest", "LinearMipmapNearest", "NearestMipmapLinear", "LinearMipmapLinear"}},
    {"MappingMode",
     {"User", "ObjectLinear", "EyeLinear", "Sphere", "CubeMapReflection", "CubeMapNormal", "CubeMapLight0",
      "CubeMapCamera"}},
    {"TextureFormat",
     {"Default", "RGB", "RGBA", "RGB16", "RGBA16", "Alpha", "Luminance", "LuminanceAlpha", "Intensity", "NormalMap"}},
    {"TextureMode", {"Decal", "Modulate", "Blend", "Replace"}},
    {"TextureWrap", {"Both", "None", "Vertical", "Horizontal"}},
    {"BlendingMode", {"Opaque", "Transparency", "Additive", "AlphaTest50", "AlphaTest100", "Modulate"}},
    {"BPPolygonMode", {"Fill", "Lines", "Points"}},
    {"FPPolygonMode", {"Fill", "Lines", "Points"}},
};

TEST_F(MaterialFunctions, EveryWordRoundTripsAndAWrongWordChangesNothing) {
  for (const TWordSetting& setting : kWordSettings) {
    const std::string set = std::string("SetMaterial") + setting.Property + "('Stone', '";
    const std::string get = std::string("PrintLn(GetMaterial") + setting.Property + "('Stone'));";
    // Every word is set and read in turn, so the loop ends with the last one in force, which the
    // wrong words below must leave in place.
    for (const char* word : setting.Words)
      EXPECT_EQ(Run(set + word + "'); " + get), std::string(word) + "\r\n") << setting.Property;
    // Words compare whole and with regard to case; the engine's own names are not words.
    const std::string last = std::string(setting.Words.back()) + "\r\n";
    // For MagFilter the first wrong word is 'Nearest ' with a space at its end; the getter must
    // still answer Linear. 'fill', 'none' and 'opaque' are real words of some settings but for
    // their capital letter.
    for (const std::string& bad : {std::string(setting.Words.front()) + " ", std::string("fill"), std::string("none"),
                                  std::string("opaque"), std::string("")})
      EXPECT_EQ(Run(set + bad + "'); " + get), last) << setting.Property << " '" << bad << "'";
  }
  EXPECT_EQ(Boxes(), "");
}

TEST_F(MaterialFunctions, WordsReachTheirEngineValuesAndFacesStayApart) {
  // Two of the four words are wrong: 'SuperBlackTransparent' is one letter too long and 'vertical'
  // lacks its capital. The values checked for them are therefore those the material started with.
  Run("SetMaterialImageAlpha('Stone', 'SuperBlackTransparent'); SetMaterialBlendingMode('Stone', 'Additive');"
      "SetMaterialTextureWrap('Stone', 'vertical'); SetMaterialBPPolygonMode('Stone', 'Lines');");
  EXPECT_EQ(Stone().Texture()->ImageAlpha(), tiaDefault);
  EXPECT_EQ(Stone().BlendingMode(), bmAdditive);
  EXPECT_EQ(Stone().Texture()->TextureWrap(), twBoth);
  EXPECT_EQ(Stone().BackProperties()->PolygonMode(), pmLines);
  // The back face was set to lines; the front must not follow it.
  EXPECT_EQ(Stone().FrontProperties()->PolygonMode(), pmFill);
  Run("SetMaterialImageAlpha('Stone', 'SuperBlackTransparen');");
  EXPECT_EQ(Stone().Texture()->ImageAlpha(), tiaSuperBlackTransparent);
  // Engine values without a word read as the empty string.
  Stone().Texture()->SetImageAlpha(tiaBottomRightPointColorTransparent);
  // Both getters are joined between the brackets in the script, so [] proves that each gave an
  // empty string.
  Stone().Texture()->SetTextureFormat(tfRGBAFloat16);
  EXPECT_EQ(Run("PrintLn('[' + GetMaterialImageAlpha('Stone') + GetMaterialTextureFormat('Stone') + ']');"), "[]\r\n");
}

TEST_F(MaterialFunctions, NumbersAndVectorsRoundTripInSinglePrecision) {
  // The numbers of a vector are printed without a gap: 2, 3, 4 become 234 and 8, 9, 10 become
  // 8910. 1.5 and 0.75 are exact in single precision, but 0.1 is not, so comparing the stored
  // scale with the script's 0.1 prints False.
  EXPECT_EQ(Run("SetMaterialImageBrightness('Stone', 1.5); SetMaterialImageGamma('Stone', 0.75);"
                "SetMaterialNormalMapScale('Stone', 0.1);"
                "SetMaterialTextureScale('Stone', 2, 3, 4); SetMaterialMapSCoords('Stone', 5, 6, 7);"
                "SetMaterialMapTCoords('Stone', 8, 9, 10);"
                "PrintLn(GetMaterialImageBrightness('Stone')); PrintLn(GetMaterialImageGamma('Stone'));"
                "PrintLn(GetMaterialNormalMapScale('Stone') = 0.1);"
                "Print(GetMaterialTextureScaleX('Stone')); Print(GetMaterialTextureScaleY('Stone'));"
                "PrintLn(GetMaterialTextureScaleZ('Stone'));"
                "Print(GetMaterialMapSCoordsX('Stone')); Print(GetMaterialMapSCoordsY('Stone'));"
                "PrintLn(GetMaterialMapSCoordsZ('Stone'));"
                "Print(GetMaterialMapTCoordsX('Stone')); Print(GetMaterialMapTCoordsY('Stone'));"
                "PrintLn(GetMaterialMapTCoordsZ('Stone'));"),
            "1.5\r\n0.75\r\nFalse\r\n234\r\n567\r\n8910\r\n");
  // Compared with the single-precision 0.1f, the same value does match.
  EXPECT_FLOAT_EQ(Stone().Texture()->NormalMapScale(), 0.1f);
  // The plane's fourth component is left as it was.
  EXPECT_EQ(Stone().Texture()->MappingSCoordinates()->W(), 0.0f);
  EXPECT_EQ(stone_->TextureScale()->W(), 0.0f);
}

// A gamma the picture cannot be corrected with (not above 0), or a negative brightness, would fail
// only when the texture is first drawn: the call is refused with a misuse box naming the script and
// its line, and the texture keeps its value.
TEST_F(MaterialFunctions, APictureCorrectionItCannotTakeIsRefusedAtTheCall) {
  std::shared_ptr<TProgram> program = host_->ScriptForUse.Compile(
      "SetMaterialImageGamma('Stone', 0.5);\nSetMaterialImageGamma('Stone', 0);\n"
      "SetMaterialImageBrightness('Stone', -1);\nSetMaterialImageBrightness('Stone', 0);");
  host_->ExecuteProgram(program, TScriptEvent{"Box1", "OnLoop"});
  const std::string where = "Script Error|2|The OnLoop script of \"Box1\" (column ScriptOnLoop), line ";
  // The doubled backslash makes the log hold a backslash and an n where the message breaks, so
  // each box stays one line of the file.
  EXPECT_EQ(Boxes(), where + "2, column 1:\\nMaterial \"Stone\": '0': the picture's gamma must be above 0\n" + where +
                         "3, column 1:\\nMaterial \"Stone\": '-1': the picture's brightness must not be negative\n");
  EXPECT_EQ(Stone().Texture()->ImageGamma(), 0.5f);
  EXPECT_EQ(Stone().Texture()->ImageBrightness(), 0.0f);
}

TEST_F(MaterialFunctions, ShininessRoundsHalvesToEvenAndStaysWithinTheFacesRange) {
  struct Case {
    const char* Value;
    // 20.5 and 21.5 lie halfway and go to the even neighbours 20 and 22, where rounding halves up
    // would give 21 for the first. 300 and -5 are brought to the ends of the range 0 to 128, the
    // shininess OpenGL accepts.
    const char* Stored;
  } cases[] = {{"20.5", "20"}, {"21.5", "22"}, {"0.4", "0"}, {"300", "128"}, {"-5", "0"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string("SetMaterialFPShininess('Stone', ") + c.Value +
                  "); PrintLn(GetMaterialFPShininess('Stone'));"),
              std::string(c.Stored) + "\r\n")
        << c.Value;
  }
  Run("SetMaterialBPShininess('Stone', 7);");
  EXPECT_EQ(Stone().BackProperties()->Shininess(), 7);
  // The front face still holds the 0 stored by the last case, -5, so setting the back face did not
  // touch it.
  EXPECT_EQ(Stone().FrontProperties()->Shininess(), 0);
}

TEST_F(MaterialFunctions, EachFaceColourComponentHasItsOwnGetter) {
  const char* faces[] = {"BP", "FP"};
  const char* colours[] = {"Ambient", "Difuse", "Emission", "Specular"};
  const char* parts[] = {"Red", "Green", "Blue", "Alpha"};
  std::string script, expected;
  int n = 0;
  for (const char* face : faces)
    for (const char* colour : colours) {
      // Distinct values; colours are not clamped to 0..1.
      const int base = 10 * ++n;
      // The base rises by 10 per colour: back ambient gets 11 to 14, back diffuse 21 to 24, and so
      // on up to front specular with 81 to 84.
      script += std::string("SetMaterial") + face + colour + "Color('Stone', " + std::to_string(base + 1) + ", " +
                std::to_string(base + 2) + ", " + std::to_string(base + 3) + ", " + std::to_string(base + 4) + ");";
      for (int i = 0; i < 4; ++i) expected += std::to_string(base + i + 1) + ",";
    }
  // The getters come after all the setters, so a setter that wrote into another colour would spoil
  // a value printed here. The loops must run in the same order as above, or the output would not
  // line up with the expected text.
  for (const char* face : faces)
    for (const char* colour : colours)
      for (const char* part : parts) script += std::string("Print(GetMaterial") + face + colour + "Color" + part + "('Stone')); Print(',');";
  EXPECT_EQ(Run(script), expected);
  // The engine side confirms which face is which: 21 is the red of the second colour of BP, 84 the
  // alpha of the last colour of FP.
  EXPECT_EQ(Stone().BackProperties()->Diffuse()->Red(), 21);
  EXPECT_EQ(Stone().FrontProperties()->Specular()->Alpha(), 84);
}

TEST_F(MaterialFunctions, SwitchesKeepEachOther) {
  // Ignoring fog is switched off twice on purpose. Both switches live in one set of options, and a
  // setter that toggled its option instead of clearing it would turn it on again at the second
  // call.
  EXPECT_EQ(Run("PrintLn(GetMaterialTextureEnabled('Stone')); SetMaterialTextureEnabled('Stone', True);"
                "PrintLn(GetMaterialTextureEnabled('Stone'));"
                "SetMaterialNoLighting('Stone', True); SetMaterialIgnoreFog('Stone', True);"
                "Print(GetMaterialNoLighting('Stone')); PrintLn(GetMaterialIgnoreFog('Stone'));"
                "SetMaterialIgnoreFog('Stone', False); SetMaterialIgnoreFog('Stone', False);"
                "Print(GetMaterialNoLighting('Stone')); PrintLn(GetMaterialIgnoreFog('Stone'));"),
            "False\r\nTrue\r\nTrueTrue\r\nTrueFalse\r\n");
  // The engine holds the opposite flag, so enabling from a script must clear Disabled.
  EXPECT_FALSE(Stone().Texture()->Disabled());
  EXPECT_EQ(Stone().MaterialOptions(), moNoLighting);
}

TEST_F(MaterialFunctions, TextureImageLoadsAGameFileAndAMissingFileSaysSo) {
  // The width of 4 serves as the mark by which the checks below recognise this picture.
  test::WriteBytes(folder_ / "Data" / "Pic.bmp",
                   test::PictureFile("bmp", 4, 2, [](int, int) { return std::array<int, 3>{255, 0, 0}; }));
  // The name differs from the file on disk in case and uses a backslash, as games written for
  // Windows do; it must still be found.
  Run("SetMaterialTextureImage('Stone', 'data\\pic.BMP');");
  EXPECT_EQ(Stone().Texture()->Image()->ImageWidth(), 4);
  // The file is looked for first, whatever the material; the texture keeps its image.
  Run("SetMaterialTextureImage('Stone', 'Data\\Gone.bmp'); SetMaterialTextureImage('Nothing', 'Gone.bmp');");
  // The second call names no existing material, yet it is the file that gets reported. Both boxes
  // appear, so a missing file does not stop the script.
  EXPECT_EQ(Boxes(),
            "Script Error|2|File \"Data\\Gone.bmp\" not found!\nScript Error|2|File \"Gone.bmp\" not found!\n");
  EXPECT_EQ(Stone().Texture()->Image()->ImageWidth(), 4);
  // A damaged picture ends the script run with the reader's message.
  test::WriteBytes(folder_ / "Data" / "Bad.bmp", "BM not a bitmap");
  // Nothing is printed because the run ends at the damaged picture, unlike with a missing one.
  EXPECT_EQ(Run("SetMaterialTextureImage('Stone', 'Data\\Bad.bmp'); PrintLn('not reached');"), "");
  const std::string boxes = Boxes();
  // The log still holds the two boxes from before, and the reader's wording is not fixed here, so
  // only parts of the text are looked for.
  EXPECT_NE(boxes.find("ERROR|"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("not valid"), std::string::npos) << boxes;
  EXPECT_EQ(Stone().Texture()->Image()->ImageWidth(), 4) << "the texture keeps its picture";
}

TEST_F(MaterialFunctions, TextureImageNamesLeadingOutOfTheGameFolderAreMissingFiles) {
  // The picture is a valid one, so a refusal can only come from where its name leads.
  const std::string picture = test::PictureFile("bmp", 4, 2, [](int, int) { return std::array<int, 3>{255, 0, 0}; });
  std::string expected;
  for (const auto& [how, name] : EscapingNames("pic.bmp", picture)) {
    Run("SetMaterialTextureImage('Stone', '" + name + "');");
    // The log is not emptied between runs, so the expected text grows with it. The box repeats the
    // name just as the script gave it.
    expected += "Script Error|2|File \"" + name + "\" not found!\n";
  }
  EXPECT_EQ(Boxes(), expected);
  // Had one of the names been followed, the picture's width of 4 would show here.
  EXPECT_NE(Stone().Texture()->Image()->ImageWidth(), 4);
}

// A material read from a row without a picture and with an empty gamma cell holds gamma 0; a
// picture given to it by script is drawn with the neutral gamma instead of failing at upload.
TEST_F(MaterialFunctions, APictureGivenByScriptToAMaterialWithoutGammaIsDrawnWithTheNeutralGamma) {
  test::WriteBytes(folder_ / "Data" / "Pic.bmp",
                   test::PictureFile("bmp", 4, 2, [](int, int) { return std::array<int, 3>{255, 0, 0}; }));
  TGLTexture& texture = *Stone().Texture();
  texture.SetImageGamma(0);  // as an empty cell reads
  // A disabled texture might not need its picture at all, so it is enabled before the upload is
  // tried.
  texture.SetDisabled(false);
  Run("SetMaterialTextureImage('Stone', 'Data\\Pic.bmp');");
  // The gamma is already 1 after the script call, before anything is uploaded.
  EXPECT_EQ(texture.ImageGamma(), 1.0f);
  // The recorder and the recording context stand in for a real OpenGL context, so the upload can
  // run without a display.
  TGLCallRecorder gl;
  test::TRecordingContext context;
  context.Activate();
  EXPECT_NO_THROW(texture.EnsureUploaded());
  context.Deactivate();
  // A gamma the material holds already is kept.
  texture.SetImageGamma(2.5f);
  // 2.5 is neither the 0 that gets replaced nor the neutral 1, so a gamma reset by each new
  // picture would be noticed.
  Run("SetMaterialTextureImage('Stone', 'Data\\Pic.bmp');");
  EXPECT_EQ(texture.ImageGamma(), 2.5f);
}

TEST_F(MaterialFunctions, AMaterialNameIsExactAndAMissOnlyLeavesTheDefault) {
  // Material names keep their case, unlike the names of lights and GUI controls: 'stone' and
  // 'STONE' both miss "Stone". The 0 printed is the getter's default, not the material's gamma,
  // which is 1.
  EXPECT_EQ(Run("SetMaterialImageGamma('stone', 3); SetMaterialFPDifuseColor('Nothing', 1, 0, 0, 1);"
                "SetMaterialTextureWrap('STONE', 'None');"
                "PrintLn(GetMaterialImageGamma('stone')); PrintLn('[' + GetMaterialTextureWrap('Nothing') + ']');"
                "PrintLn(GetMaterialTextureEnabled('Nothing'));"),
            "0\r\n[]\r\nFalse\r\n");
  // Neither the 3 nor 'None' may have reached the material through a name that differs in case.
  EXPECT_EQ(Stone().Texture()->ImageGamma(), 1.0f);
  EXPECT_EQ(Stone().Texture()->TextureWrap(), twBoth);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace kv

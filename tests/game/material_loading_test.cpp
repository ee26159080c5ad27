// Library materials and shaders from the material and shader tables of a game folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/gl/gl_recording.h"
#include "core/image/jpeg_image.h"
#include "core/material/material_library.h"
#include "game/data_module.h"
#include "game/material_loading.h"
#include "game/shader_step.h"
#include "game_folder_test.h"
#include "material_fixture.h"
#include "platform/content_path.h"
#include "platform/dialogs.h"
#include "support/recording_context.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::MaterialRow;
using test::TRow;

// Runs LoadMaterials on tables written into a temporary game folder. Message boxes are read back
// through Boxes(), and the HUD callback is only counted.
class MaterialLoading : public test::TGameFolderTest {
protected:
  void Write(const char* file, const char* component, const std::vector<TRow>& rows) {
    test::WriteRows(root_ / "Data" / file, component, rows);
  }
  void WriteMaterials(const std::vector<TRow>& rows) { Write("Material.zrd", "CDSMaterial", rows); }
  // `lights` decides whether shaders are considered at all: with 0 no shader table is opened. It
  // also becomes the light count of the shaders that use one.
  void Load(int lights) { LoadMaterials(tables_, library_, shaders_, lights); }
  // Gives null when the library has no material of that name, which several tests use to show that
  // a row was not reached.
  TGLLibMaterial* Find(const std::string& name) { return library_.Materials()->FindByName(name); }

  TDataModule1 tables_;
  TGLMaterialLibrary library_;
  TComponent owner_;
  // Declared before shaders_, whose callback increments it, so it is alive as long as the callback
  // can run.
  int hudShown_ = 0;
  TGameShaders shaders_{owner_, [this] { ++hudShown_; }};
};

TEST_F(MaterialLoading, ANewMaterialTakesEveryColumnOfItsRow) {
  // The changed columns mix valid texts, unknown texts and numbers out of range, and front and
  // back get different values so that a swap of the two sides would show.
  WriteMaterials({MaterialRow(1, "Red", {{"FPDifuseColor", "clRed"}, {"FPDifuseAlpha", "0.5"},
                                         {"BPPolygonMode", "Lines"}, {"FPPolygonMode", "Dots"},
                                         {"FPShininess", "300"}, {"BPShininess", "2.5"},
                                         {"BPEmissionColor", "$00FF00"}, {"BlendingMode", "Additive"},
                                         {"NoLignhting", "True"}, {"IgnoreFog", "True"},
                                         {"TexCompression", "Whatever"}, {"TexMinFilter", "Nearest"},
                                         {"TexTextureFormat", "RGB"}, {"TexImageAlpha", "SuperBlackTransparent"},
                                         {"TexMappingMode", "ObjectLinear"}, {"MSCX", "0.25"}, {"MSCZ", "2"},
                                         {"TexScaleX", "2"}, {"TexScaleY", "3"}})});
  Load(0);
  TGLLibMaterial* red = Find("Red");
  ASSERT_NE(red, nullptr);
  TGLMaterial& m = *red->Material();
  // Colour and alpha come from two columns: clRed gives 1, 0, 0 and FPDifuseAlpha gives the 0.5.
  EXPECT_EQ(m.FrontProperties()->Diffuse()->Color(), (TVector4f{1, 0, 0, 0.5f}));
  // Only the middle byte of $00FF00 is set, so it is green whichever end red is read from. The
  // alpha of 1 is the default of MaterialRow.
  EXPECT_EQ(m.BackProperties()->Emission()->Color(), (TVector4f{0, 1, 0, 1}));
  EXPECT_EQ(m.BackProperties()->PolygonMode(), pmLines);
  // pmPoints is also what this column gives for a text it does not know.
  EXPECT_EQ(m.FrontProperties()->PolygonMode(), pmPoints);
  // 300 is cut to 128, the most OpenGL accepts; for the back side below, 2.5 is a tie and rounds
  // to the even 2.
  EXPECT_EQ(m.FrontProperties()->Shininess(), 128);
  EXPECT_EQ(m.BackProperties()->Shininess(), 2);
  EXPECT_EQ(m.BlendingMode(), bmAdditive);
  EXPECT_EQ(m.MaterialOptions(), moNoLighting | moIgnoreFog);
  // A disabled texture still takes its settings.
  TGLTexture& texture = *m.Texture();
  EXPECT_TRUE(texture.Disabled());
  EXPECT_EQ(texture.Compression(), tcDefault);  // an unknown text leaves it alone
  EXPECT_EQ(texture.MinFilter(), miNearest);
  EXPECT_EQ(texture.TextureFormat(), tfRGB);
  // The full 21-character name is not the stored 20-character form, so the column falls back.
  EXPECT_EQ(texture.ImageAlpha(), tiaInverseLuminanceSqrt);
  EXPECT_EQ(texture.MappingMode(), tmmObjectLinear);
  // The row has no MSCY column filled, so the second component is 0; MSCX and MSCZ give 0.25 and
  // 2.
  EXPECT_EQ(texture.MappingSCoordinates()->AsVector(), (TVector4f{0.25f, 0, 2, 0}));
  // The third scale is the 1 from MaterialRow, since the row changes only X and Y.
  EXPECT_EQ(red->TextureScale()->AsVector(), (TVector4f{2, 3, 1, 0}));
  EXPECT_FALSE(red->TextureMatrixIsIdentity());
  EXPECT_EQ(red->Shader(), nullptr);
  EXPECT_EQ(Boxes(), "");
}

TEST_F(MaterialLoading, ALaterLoadKeepsColoursAndTextureAndAttachesTheShaderAgain) {
  Write("CelShaders.zrd", "CDSCelShader", {{{"Codigo", "4"}, {"Nome", "Toon"}, {"Enabled", "True"}}});
  // This picture is 4 wide and the later one 8, so the width alone tells which of them the texture
  // holds.
  const std::string picture = test::PictureFile("bmp", 4, 2, [](int, int) { return std::array{9, 9, 9}; });
  WriteMaterials({MaterialRow(1, "Skin", {{"FPDifuseColor", "clRed"}, {"TexDisabled", "False"},
                                          {"TexImagem", picture}, {"Shader", "Toon"}, {"ShaderType", "Cel Shader"}})});
  Load(1);
  TGLLibMaterial* skin = Find("Skin");
  ASSERT_NE(skin, nullptr);
  // An assertion, because the next line indexes the list.
  ASSERT_EQ(shaders_.GameCelShaders().size(), 1u);
  EXPECT_EQ(skin->Shader(), shaders_.GameCelShaders()[0]);
  // Detached by hand, so that the second load has something to put back.
  skin->SetShader(nullptr);

  const std::string other = test::PictureFile("bmp", 8, 8, [](int, int) { return std::array{1, 2, 3}; });
  // Same name, but another colour and picture; if the second load applied them, the checks below
  // would see blue and a width of 8.
  WriteMaterials({MaterialRow(1, "Skin", {{"FPDifuseColor", "clBlue"}, {"TexDisabled", "False"},
                                          {"TexImagem", other}, {"Shader", "Toon"}, {"ShaderType", "Cel Shader"}})});
  Load(1);
  // The row was matched to the existing material by name, so no second one was added and `skin`
  // still points to the live object.
  EXPECT_EQ(library_.Materials()->Count(), 1);
  EXPECT_EQ(skin->Material()->FrontProperties()->Diffuse()->Color(), (TVector4f{1, 0, 0, 1}));
  EXPECT_EQ(skin->Material()->Texture()->Image()->ImageWidth(), 4);
  // The cel shader of code 4 is found again and reused, not created a second time.
  EXPECT_EQ(shaders_.GameCelShaders().size(), 1u);
  EXPECT_EQ(skin->Shader(), shaders_.GameCelShaders()[0]);
}

TEST_F(MaterialLoading, WithoutLightsNoShaderTableIsOpenedAndAnEmptyShaderNameAttachesNothing) {
  // No CelShaders.zrd: opening it would show its missing-file box.
  WriteMaterials({MaterialRow(1, "A", {{"Shader", "Toon"}, {"ShaderType", "Cel Shader"}}),
                  MaterialRow(2, "B", {{"ShaderType", "Cel Shader"}})});
  // The "A" row asks for a shader whose table does not exist. No box appears, because without
  // lights the table is not opened.
  Load(0);
  EXPECT_EQ(Boxes(), "");
  ASSERT_NE(Find("A"), nullptr);
  EXPECT_EQ(Find("A")->Shader(), nullptr);
  // With a light the empty name still attaches nothing, and an unknown type opens no table.
  library_.Materials()->Clear();
  WriteMaterials({MaterialRow(2, "B", {{"ShaderType", "Cel Shader"}}),
                  MaterialRow(3, "C", {{"Shader", "Toon"}, {"ShaderType", "cel shader"}})});
  // The tables are still missing, so any attempt to open one would leave a box. Type texts match
  // exactly, and "cel shader" in lower case counts as unknown.
  Load(1);
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(Find("C")->Shader(), nullptr);
}

TEST_F(MaterialLoading, RowsOfOneCelCodeShareOneObjectConfiguredByTheLastRow) {
  // Two rows with the same Codigo but opposite settings, so each property tells which row was
  // applied last.
  Write("CelShaders.zrd", "CDSCelShader",
        {{{"Codigo", "7"}, {"Nome", "Soft"}, {"Enabled", "True"}, {"OutLines", "False"}, {"Textured", "True"},
          {"BuildShaderTexture", "True"}, {"OutLineWidth", "2"}, {"OutLineColorRed", "1"},
          {"OutLineColorAlpha", "0.5"}},
         {{"Codigo", "7"}, {"Nome", "Hard"}, {"Enabled", "False"}, {"OutLines", "True"}, {"Textured", "False"},
          {"BuildShaderTexture", "False"}, {"OutLineWidth", "5"}, {"OutLineColorBlue", "1"}}});
  // Only "Soft" is used by a material at first, so the object is set up from that row although
  // "Hard" has the same code.
  WriteMaterials({MaterialRow(1, "A", {{"Shader", "Soft"}, {"ShaderType", "Cel Shader"}})});
  Load(1);
  ASSERT_EQ(shaders_.GameCelShaders().size(), 1u);
  TGameCelShader& cel = *shaders_.GameCelShaders()[0];
  EXPECT_EQ(cel.Tag(), 7);
  // The BuildShaderTexture column and csoNoBuildShadeTexture go together: True sets the flag here,
  // and False in the "Hard" row leaves it out below.
  EXPECT_EQ(cel.CelShaderOptions(), csoTextured | csoNoBuildShadeTexture);
  EXPECT_EQ(cel.OutlineWidth(), 2);
  EXPECT_EQ(cel.OutlineColor()->Color(), (TVector4f{1, 0, 0, 0.5f}));
  EXPECT_TRUE(cel.Enabled());

  WriteMaterials({MaterialRow(1, "A", {{"Shader", "Soft"}, {"ShaderType", "Cel Shader"}}),
                  MaterialRow(2, "B", {{"Shader", "Hard"}, {"ShaderType", "Cel Shader"}})});
  Load(1);
  ASSERT_EQ(shaders_.GameCelShaders().size(), 1u);
  EXPECT_EQ(Find("A")->Shader(), &cel);
  // Material "B" is loaded after "A" and finds the object by its code 7. It then configures it
  // from "Hard", which changes how "A" is drawn as well.
  EXPECT_EQ(Find("B")->Shader(), &cel);
  EXPECT_EQ(cel.CelShaderOptions(), csoOutlines);
  EXPECT_EQ(cel.OutlineWidth(), 5);
  // The "Hard" row has no alpha or red, and the absent columns are written as 0 instead of keeping
  // the 0.5 and 1 from "Soft".
  EXPECT_EQ(cel.OutlineColor()->Color(), (TVector4f{0, 0, 1, 0}));
  EXPECT_FALSE(cel.Enabled());
  // The HUD callback is for shaders that cannot be used; cel shaders loaded without trouble do not
  // trigger it.
  EXPECT_EQ(hudShown_, 0);
}

TEST_F(MaterialLoading, ADiffuseSpecularShaderWithoutGLSLIsKeptWithTagZeroUnattachedAndTheHudSaysSo) {
  // No context has shown GLSL support to this process: the shader is not supported.
  Write("DiffuseSpecularShaders.zrd", "CDSDiffuseSpecularShader",
        {{{"Codigo", "3"}, {"Nome", "Shine"}, {"Enabled", "True"}, {"SpecularPower", "16.5"}}});
  WriteMaterials({MaterialRow(1, "Metal", {{"Shader", "Shine"}, {"ShaderType", "Diffuse Specular Shader"}})});
  Load(3);
  ASSERT_EQ(shaders_.GameDiffuseSpecularShaders().size(), 1u);
  // The row's code is 3, but an unsupported shader never gets it as its tag.
  EXPECT_EQ(shaders_.GameDiffuseSpecularShaders()[0]->Tag(), 0);
  // The object belongs to the owner given to TGameShaders even though no material uses it.
  EXPECT_EQ(shaders_.GameDiffuseSpecularShaders()[0]->Owner(), &owner_);
  EXPECT_EQ(Find("Metal")->Shader(), nullptr);
  EXPECT_EQ(hudShown_, 1);
}

TEST_F(MaterialLoading, WithoutGLSLShadersACgShaderIsKeptUnattachedTheMaterialLoadsWithoutItAndStderrSaysSoOnce) {
  Write("BumpMappingShader.zrd", "CDSBumpMappingShader",
        {{{"Codigo", "1"}, {"Nome", "Bumps"}, {"Enabled", "True"}, {"NormalMapTexture", "Normals"},
          {"VertexProgram", "void main() {}"}}});
  WriteMaterials({MaterialRow(1, "Wall", {{"FPDifuseColor", "clRed"}, {"Shader", "Bumps"},
                                          {"ShaderType", "BumpMapping Shader"}}),
                  MaterialRow(2, "Floor", {{"Shader", "Bumps"}, {"ShaderType", "BumpMapping Shader"}})});
  // One capture spans both loads, so a message repeated by the second load would be seen too.
  testing::internal::CaptureStderr();
  Load(1);
  Load(1);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string line =
      "Cg shaders need GLSL shader objects, which this OpenGL context lacks: material \"Wall\" is drawn without "
      "shader \"Bumps\".\n";
  EXPECT_NE(err.find(line), std::string::npos) << err;
  // The first and the last occurrence are the same, so the text appears once, although two
  // materials in two loads lack their shader. Both searches would also agree if nothing were
  // found, which the expectation before this one rules out.
  EXPECT_EQ(err.find("Cg shaders"), err.rfind("Cg shaders")) << err;
  EXPECT_GT(hudShown_, 0);
  // Each row made an object (none has the row's code to be found by): two rows, two loads.
  EXPECT_EQ(shaders_.GameBumpShaders().size(), 4u);
  // With the tag left at 0, a search for code 1 finds none of these objects, which is why the list
  // grows with every attempt.
  for (const TGameBumpShader* object : shaders_.GameBumpShaders()) EXPECT_EQ(object->Tag(), 0);
  EXPECT_EQ(Find("Wall")->Shader(), nullptr);
  // The normal map is not linked either, so nothing of the shader step is left on the material.
  EXPECT_EQ(Find("Wall")->Texture2Name(), "");
  // The columns that have nothing to do with the shader are applied as usual.
  EXPECT_EQ(Find("Wall")->Material()->FrontProperties()->Diffuse()->Color(), (TVector4f{1, 0, 0, 1}));
}

TEST_F(MaterialLoading, AMissingTableShowsItsBoxAndEndsTheLoad) {
  // No table exists yet. Only the material table is asked for, since no row is there to name a
  // shader.
  Load(1);
  EXPECT_EQ(Boxes(), MissingBox("Data/Material.zrd"));
  // The log of boxes grows from call to call; removing it makes the next check see only the new
  // box.
  fs::remove(root_ / "boxes.log");

  WriteMaterials({MaterialRow(1, "First", {{"Shader", "Shine"}, {"ShaderType", "Diffuse Specular Shader"}}),
                  MaterialRow(2, "Second")});
  Load(1);
  EXPECT_EQ(Boxes(), MissingBox("Data/DiffuseSpecularShaders.zrd"));
  // The material is added to the library before its shader table is opened, so it stays when that
  // table is missing. The load ends there and row 2 is never read.
  EXPECT_NE(Find("First"), nullptr);
  EXPECT_EQ(Find("Second"), nullptr);
}

TEST_F(MaterialLoading, APicturesPixelsAreDecodedOnceAndUploadedOnce) {
  const std::string jpeg = test::PictureFile("jpg", 4, 4, [](int x, int y) { return std::array{x * 60, y * 60, 90}; });
  // The Linear minification filter needs no mipmaps, so a single glTexImage2D call is enough for
  // the whole texture.
  WriteMaterials({MaterialRow(1, "Photo", {{"TexDisabled", "False"}, {"TexType", ".jpg"}, {"TexImagem", jpeg},
                                           {"TexMinFilter", "Linear"}})});
  // The counter also includes decodes made before this point, so only the difference is compared.
  const int64_t decodesBefore = JpegDecodeCount();
  Load(0);
  ASSERT_NE(Find("Photo"), nullptr);
  // The recorder is set up after the load, so the calls it holds come from the two uploads only.
  TGLCallRecorder gl;
  test::TRecordingContext context;
  context.Activate();
  TGLTexture& texture = *Find("Photo")->Material()->Texture();
  texture.EnsureUploaded();
  texture.EnsureUploaded();  // nothing changed since: nothing goes up again
  const auto uploads = std::count_if(gl.Calls().begin(), gl.Calls().end(),
                                     [](const std::string& call) { return call.starts_with("glTexImage2D("); });
  EXPECT_EQ(uploads, 1);
  // One decode covers both the load and the upload, so the pixels decoded at the load must be kept
  // until they go to OpenGL.
  EXPECT_EQ(JpegDecodeCount() - decodesBefore, 1);
  context.Deactivate();
}

TEST_F(MaterialLoading, BrokenPicturesColoursAndCorrectionsAreRefusedNamingTheTableTheMaterialAndTheFault) {
  const std::string bmp = test::PictureFile("bmp", 4, 4, [](int, int) { return std::array{1, 2, 3}; });
  // A Targa header declaring 65535 x 65535 true-colour pixels, with four bytes of them.
  const std::string hugeTga = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF\x18\0", 18) + "abcd";
  const std::string tga = test::PictureFile("tga", 4, 4, [](int, int) { return std::array{1, 2, 3}; });
  // The start of a PNG file: its signature and header chunk are all the sniffing looks at.
  const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x04\0\0\0\x04\x08\x02\0\0\0", 29);
  // One broken row and a part of the message it must cause. `Columns` are changes to a complete
  // default row, so everything else in the row is valid.
  struct TCase {
    const char* What;
    TRow Columns;
    const char* Fault;
    // The default names no column, and erasing a key that is not in the map does nothing.
    const char* Without = "";  // a column the row leaves empty
  };
  const TRow picture = {{"TexType", ".bmp"}, {"TexImagem", bmp}};
  // Copies the valid picture row and changes one column, so that column alone can be at fault.
  auto with = [&picture](const char* column, const char* value) {
    TRow row = picture;
    row[column] = value;
    return row;
  };
  const TCase cases[] = {
      {"truncated BMP", {{"TexType", ".bmp"}, {"TexImagem", bmp.substr(0, bmp.size() / 2)}},
       "table CDSMaterial, row 2, column TexImagem: "},
      {"bad JPEG", {{"TexType", ".JPG"}, {"TexImagem", "\xFF\xD8\xFF\xE0 not a JPEG"}}, "column TexImagem: JPEG"},
      // Bytes of another format than TexType says: the reader's fault, then what they are.
      {"PNG as TGA", {{"TexType", ".tga"}, {"TexImagem", png}},
       "column TexImagem: ColorMapped TGA unsupported (PNG data, TexType says .tga)"},
      {"TGA as BMP", {{"TexType", ".bmp"}, {"TexImagem", tga}}, "(TGA data, TexType says .bmp)"},
      // A picture under a type the game does not read would never be drawn (the object stays white).
      {"PNG as PNG", {{"TexType", ".png"}, {"TexImagem", png}},
       "column TexType: '.png' is no picture type the game reads (.bmp, .jpg, .tga); the picture is PNG data"},
      {"absurd TGA", {{"TexType", ".tga"}, {"TexImagem", hugeTga}}, "65535x65535"},
      {"colour", {{"FPSpecularColor", "clNoSuchColour"}}, "'clNoSuchColour' is not a valid integer value"},
      // The corrections would run only when the texture is first drawn: refused at the load.
      {"no gamma", picture, "table CDSMaterial, row 2, column TexImageGamma: '': the picture's gamma must be above 0",
       "TexImageGamma"},
      {"zero gamma", with("TexImageGamma", "0"), "column TexImageGamma: '0': the picture's gamma must be above 0"},
      {"negative brightness", with("TexImageBrigtness", "-0.5"),
       "column TexImageBrigtness: '-0.5': the picture's brightness must not be negative"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TRow columns = c.Columns;
    // The texture is switched on for every case, as MaterialRow leaves it disabled.
    columns["TexDisabled"] = "False";
    TRow broken = MaterialRow(2, "Broken", columns);
    // Erased after MaterialRow has filled in the defaults; left out earlier, the column would come
    // back with its default, for example a gamma of 1.
    broken.erase(c.Without);
    // The broken row stands second, hence "row 2" in the expected messages, with a valid row on
    // either side to show where the load stopped.
    WriteMaterials({MaterialRow(1, "Good"), broken, MaterialRow(3, "After")});
    // Without this, "Good" from an earlier case would still be found and the check after the load
    // would prove nothing.
    library_.Materials()->Clear();
    try {
      Load(0);
      // Reached only when the load did not throw; the test then goes on with the next case.
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      const std::string where = (root_ / "Data" / "Material.zrd").string() + ": material \"Broken\": ";
      // The message must start with the file and the material, while the fault may stand anywhere
      // after them.
      EXPECT_EQ(error.Message().rfind(where, 0), 0u) << error.Message();
      EXPECT_NE(error.Message().find(c.Fault), std::string::npos) << error.Message();
    }
    // Rows are loaded in order: the one before the fault stays in the library, and the one after
    // it is never reached.
    EXPECT_NE(Find("Good"), nullptr);
    EXPECT_EQ(Find("Broken"), nullptr);  // not left half made
    EXPECT_EQ(Find("After"), nullptr);
  }
}

TEST_F(MaterialLoading, MaterialNamesByCode) {
  // Code -1 is answered with the prompt text without opening the table, so the missing file causes
  // no box here.
  EXPECT_EQ(GetMaterialNameByCode(tables_, -1), "Selecione o Material");
  EXPECT_EQ(GetMaterialNameByCode(tables_, 2), "");
  // Exactly one box, from the lookup of code 2; that lookup still returns an empty name instead of
  // failing.
  EXPECT_EQ(Boxes(), MissingBox("Data/Material.zrd"));
  WriteMaterials({MaterialRow(1, "Red"), MaterialRow(2, "Blue")});
  // The table is opened anew for the lookup, so the file written just before is found.
  EXPECT_EQ(GetMaterialNameByCode(tables_, 2), "Blue");
  // A code that no row has gives an empty name, the same answer as a missing table but without a
  // box.
  EXPECT_EQ(GetMaterialNameByCode(tables_, 5), "");
  // The lookups close the table again, so the next load or lookup starts from a closed one.
  EXPECT_FALSE(tables_.CDSMaterial.Active());
}

}  // namespace
}  // namespace kv

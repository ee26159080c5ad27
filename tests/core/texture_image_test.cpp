// Colours, face properties, texture images and texture settings.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/material/face_properties.h"
#include "core/material/material.h"
#include "core/material/texture.h"
#include "core/image/tga_image.h"
#include "core/scene/base_scene_object.h"
#include "platform/assertion.h"
#include "recording_owner.h"

namespace kv {
namespace {

namespace fs = std::filesystem;


TEST(GLColor, SignalsOnlyRealChangesAndInvalidatesGeometryOwners) {
  TRecordingOwner owner;
  int changes = 0;
  TGLColor color(&owner, {0.5f, 0.5f, 0.5f, 1}, [&](TObject*) { ++changes; });
  // Red is 0.5 already, so neither the handler nor the owner hears of it.
  color.SetRed(0.5f);
  EXPECT_EQ(changes, 0);
  color.SetRed(1.0f);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(owner.invalidations, 1);
  // Sets the colour without a notification: the count stays at 1.
  color.SetInitialColor({0, 0, 0, 0});
  EXPECT_EQ(changes, 1);
  // Red sits in the low byte of the packed form, and alpha comes out as 1.
  color.SetFromTColor(0x0000FF);  // packed red
  EXPECT_EQ(color.Color(), (TVector4f{1, 0, 0, 1}));
  EXPECT_EQ(changes, 2);
  TGLColor other(nullptr);
  EXPECT_EQ(other.Color(), (TVector4f{0, 0, 0, 1}));
  color.Assign(&other);
  EXPECT_EQ(color.Color(), (TVector4f{0, 0, 0, 1}));
  EXPECT_EQ(changes, 3);
  // The cast picks the general Assign, which refuses a source that is no colour.
  EXPECT_THROW(color.Assign(static_cast<TPersistent*>(&owner)), EConvertError);
}

TEST(FaceProperties, DefaultsShininessClampAndAssign) {
  TGLFaceProperties face(nullptr);
  EXPECT_EQ(face.Ambient()->Color(), (TVector4f{0.2f, 0.2f, 0.2f, 1}));
  EXPECT_EQ(face.Diffuse()->Color(), (TVector4f{0.8f, 0.8f, 0.8f, 1}));
  EXPECT_EQ(face.Specular()->Color(), (TVector4f{0, 0, 0, 1}));
  int changes = 0;
  face.OnNotifyChange = [&](TObject*) { ++changes; };
  TRecordingOwner owner;
  TGLFaceProperties owned(&owner);
  owned.OnNotifyChange = [&](TObject*) { ++changes; };
  owned.SetShininess(0);
  // Both handlers add to the same counter, but face is not touched before the count of 2 is
  // checked, so that count belongs to owned alone.
  EXPECT_EQ(changes, 0);  // unchanged value: no notification
  owned.SetShininess(1000);  // a table value above what OpenGL takes
  EXPECT_EQ(owned.Shininess(), 128);
  owned.SetShininess(-5);
  // Out-of-range values are clamped to 0..128 and still notify, as the stored value moved from 0
  // to 128 and back to 0.
  EXPECT_EQ(owned.Shininess(), 0);
  EXPECT_EQ(changes, 2);
  owned.SetPolygonMode(pmLines);
  EXPECT_EQ(PolygonModeToGLEnum(owned.PolygonMode()), 0x1B01);
  owned.Diffuse()->SetRGBA(1, 0, 0, 1);
  face.Assign(&owned);
  EXPECT_EQ(face.Diffuse()->Color(), (TVector4f{1, 0, 0, 1}));
  EXPECT_EQ(face.PolygonMode(), pmLines);
}

// Gives each test a folder that exists from SetUp to TearDown, which deletes it with its contents.
// The process id in the name keeps test processes running at the same time out of each other's
// files.
class TextureFiles : public ::testing::Test {
protected:
  fs::path dir = fs::temp_directory_path() / ("kv_texture_images_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Writes the bytes exactly as given, zero bytes included, and returns the full path so that the
  // call can stand where a file name is expected.
  std::string Write(const std::string& name, const std::string& bytes) const {
    TMemoryStream(bytes).SaveToFile(Path(name));
    return Path(name);
  }
  std::string Read(const std::string& path) const {
    TMemoryStream stream;
    stream.LoadFromFile(path);
    return stream.Bytes();
  }
  // A 4x2 24-bit Targa, red on top and blue below.
  std::string WriteTga(const std::string& name) const {
    TTGAImage image;
    image.SetSize(4, 2, TPixelFormat::pf24bit);
    // Pixels are three bytes in the order blue, green, red: byte x * 3 + 2 is red in row 0, byte x
    // * 3 is blue in row 1. For x = 3 the red byte is 11, the last of the 12 in the row. The comma
    // keeps both assignments inside the loop.
    for (int x = 0; x < 4; ++x) image.ScanLine(0)[x * 3 + 2] = 255, image.ScanLine(1)[x * 3] = 255;
    image.SaveToFile(Path(name));
    return Path(name);
  }
};

TEST_F(TextureFiles, BlankImageTextFormAndSizes) {
  TGLTexture texture(nullptr);
  texture.SetImageClassName("TGLBlankImage");
  auto* blank = static_cast<TGLBlankImage*>(texture.Image());
  blank->SetWidth(0);
  // A width of 0 is raised to 1.
  EXPECT_EQ(blank->Width(), 1);
  // The bitmap is wider than the image says: 4 for a width of 1.
  EXPECT_EQ(blank->ProduceBitmap32(kGLTexture2D)->Width(), 4);
  blank->SetWidth(128);
  blank->SetHeight(64);
  blank->SaveToFile(Path("blank.txt"));
  // Lines are parted by CR LF, with none after the last one.
  EXPECT_EQ(Read(Path("blank.txt")), "[BlankImage]\r\nWidth=128\r\nHeight=64");

  TGLFloatDataImage floatData(nullptr);
  // Another image class reads the same text form, so a blank image's file gives it its size.
  floatData.LoadFromFile(Path("blank.txt"));
  EXPECT_EQ(floatData.Width(), 128);
  EXPECT_EQ(floatData.Height(), 64);
  TGLBitmap32* bitmap = floatData.ProduceBitmap32(kGLTexture2D);
  EXPECT_TRUE(bitmap->Blank());
  // A blank bitmap has a size but no pixel memory, so code that reads Data() must expect null.
  EXPECT_EQ(bitmap->Data(), nullptr);

  EXPECT_THROW(floatData.LoadFromFile(Path("missing.txt")), EAssertionFailed);
  Write("huge.txt", "[BlankImage]\r\nWidth=100000000\r\nHeight=64");
  EXPECT_THROW(floatData.LoadFromFile(Path("huge.txt")), ETexture);
  // The oversized file was refused before its width replaced the 128 loaded earlier.
  EXPECT_EQ(floatData.Width(), 128);
}

TEST_F(TextureFiles, PersistentImageLoadsAndReportsMissingFiles) {
  TGLTexture texture(nullptr);
  // The cast relies on TGLPersistentImage being the class a new texture starts with; no class name
  // is set here.
  auto* image = static_cast<TGLPersistentImage*>(texture.Image());
  image->LoadFromFile(WriteTga("wall.tga"));
  EXPECT_EQ(image->ImageWidth(), 4);
  TGLBitmap32* bitmap = image->ProduceBitmap32(kGLTexture2D);
  // Blue is byte 2 here but byte 0 in the Targa's scan lines: the 32-bit bitmap stores red first,
  // and its rows run from the bottom up.
  EXPECT_EQ(bitmap->RowAddress(0)[2], 255);  // stored row 0 is the bottom (blue) row
  EXPECT_EQ(bitmap->RowAddress(1)[0], 255);
  try {
    image->LoadFromFile("no/such/file.bmp");
    // Reached if the load does not throw; the try block is there because the message is checked as
    // well as the type.
    FAIL();
  } catch (const ETexture& e) {
    EXPECT_EQ(e.Message(), "Could not open file: no/such/file.bmp");
  }
  // A failed load leaves the image empty and does not keep the 4x2 picture loaded before.
  EXPECT_EQ(image->ImageWidth(), 0);
}

TEST_F(TextureFiles, PicFileImageLoadsOnDemandAndReportsOnce) {
  TGLTexture texture(nullptr);
  texture.SetImageClassName("TGLPicFileImage");
  auto* image = static_cast<TGLPicFileImage*>(texture.Image());
  image->SetPictureFileName(WriteTga("a.tga"));
  // Setting the name reads nothing; the file is opened by the first ProduceBitmap32, after which
  // the width is known.
  EXPECT_EQ(image->ImageWidth(), 0);
  EXPECT_EQ(image->ProduceBitmap32(kGLTexture2D)->Width(), 4);
  EXPECT_EQ(image->ImageWidth(), 4);
  EXPECT_EQ(image->Picture()->Graphic(), nullptr);  // only the bitmap stays

  image->SetPictureFileName(Path("gone.tga"));
  EXPECT_THROW(image->ProduceBitmap32(kGLTexture2D), EAssertionFailed);
  // The first failure is remembered for this name, so the next request gives an empty bitmap and
  // does not throw again.
  EXPECT_EQ(image->ProduceBitmap32(kGLTexture2D)->Width(), 0);  // no second report
}

TEST_F(TextureFiles, PicFileLinksStayInTheirFolder) {
  WriteTga("pic.tga");
  std::string link = Write("link.txt", "pic.tga");
  TGLPicFileImage image(nullptr);
  image.LoadFromFile(link);
  // The name inside the link file is taken relative to the folder of the link file itself.
  EXPECT_EQ(image.PictureFileName(), Path("pic.tga"));
  EXPECT_EQ(image.ProduceBitmap32(kGLTexture2D)->Width(), 4);

  image.LoadFromFile(Path("does-not-exist"));
  EXPECT_EQ(image.PictureFileName(), "");
  // At 600 bytes the content is not taken for a link, so the file itself becomes the picture.
  std::string big = Write("big.bin", std::string(600, 'x'));
  image.LoadFromFile(big);
  EXPECT_EQ(image.PictureFileName(), big);
  // The length of 5 keeps the zero byte, which a plain literal would end at. A zero byte marks the
  // content as binary, not as a link.
  std::string binary = Write("binary.bin", std::string("ab\0cd", 5));
  image.LoadFromFile(binary);
  EXPECT_EQ(image.PictureFileName(), binary);

  // A parent folder, an absolute path and a drive path would each lead out of the link's folder,
  // so the load throws.
  for (std::string escape : {"../secret.tga", "/etc/passwd", "C:\\Windows\\win.ini"}) {
    Write("evil.txt", escape);
    EXPECT_THROW(image.LoadFromFile(Path("evil.txt")), ETexture) << escape;
  }
  image.SetPictureFileName("x");
  image.SaveToFile(Path("saved.txt"));
  // The saved link is the bare name, with no line end.
  EXPECT_EQ(Read(Path("saved.txt")), "x");
}

TEST_F(TextureFiles, CubeMapFileRoundTripAndFaces) {
  TGLTexture texture(nullptr);
  texture.SetImageClassName("TGLCubeMapImage");
  auto* cube = static_cast<TGLCubeMapImage*>(texture.Image());
  EXPECT_EQ(cube->NativeTextureTarget(), kGLTextureCubeMap);
  for (int face = 0; face < 6; ++face) {
    TBitmap bitmap(4, 4, TPixelFormat::pf24bit);
    // Faces 0 to 5 get the bytes 1, 11, 21, 31, 41 and 51, so a face read back from the wrong
    // place shows at once.
    bitmap.ScanLine(0)[0] = uint8_t(10 * face + 1);  // top-left blue byte tells the face
    TPicture picture;
    picture.SetGraphic(&bitmap);
    cube->SetPicture(face, picture);
  }
  cube->SaveToFile(Path("sky.cube"));
  // The file opens with the bytes 0 and 1; the explicit length is needed because a literal
  // beginning with a zero byte would read as empty.
  EXPECT_EQ(Read(Path("sky.cube")).substr(0, 2), std::string("\x00\x01", 2));
  TGLCubeMapImage loaded(nullptr);
  loaded.LoadFromFile(Path("sky.cube"));
  EXPECT_EQ(loaded.ImageWidth(), 4);
  // Cube faces keep the picture's row order: stored row 0 is the top row.
  EXPECT_EQ(loaded.ProduceBitmap32(0x8515)->RowAddress(0)[2], 1);
  // The target five above 0x8515 selects face 5: 10 * 5 + 1 = 51.
  EXPECT_EQ(loaded.ProduceBitmap32(0x851A)->RowAddress(0)[2], 51);
  // This target names no face of the cube and gives face 0, whose byte is 1.
  EXPECT_EQ(loaded.ProduceBitmap32(0x0DE1)->RowAddress(0)[2], 1);

  std::string file = Read(Path("sky.cube"));
  // Replaces just the two opening bytes, so the refusal comes from them and not from the pictures
  // behind them.
  Write("wrong.cube", std::string("\x02\x01", 2) + file.substr(2));
  EXPECT_THROW(loaded.LoadFromFile(Path("wrong.cube")), EAssertionFailed);
  // Half the file has a good start but breaks off within the picture data, which raises a
  // different exception from the wrong opening bytes.
  Write("short.cube", file.substr(0, file.size() / 2));
  EXPECT_THROW(loaded.LoadFromFile(Path("short.cube")), EInvalidGraphic);
}

TEST(TextureImageRegistry, ClassesByExactName) {
  EXPECT_EQ(FindTextureImageClass("TGLPicFileImage"), TGLPicFileImage::StaticClass());
  // Class names are matched with regard to case.
  EXPECT_EQ(FindTextureImageClass("tglpicfileimage"), nullptr);
  TRecordingOwner notATexture;
  // An owner that is not a texture is refused in the constructor. The braces let the macro take a
  // declaration as its statement.
  EXPECT_THROW({ TGLBlankImage image(&notATexture); }, EConvertError);
}

// A material owner that records invalidations, and a texture inside that material.
TEST(Texture, ChangeFlagsAndMappingNotifications) {
  TRecordingOwner owner;
  TGLMaterial material(&owner);
  TGLTexture* texture = material.Texture();
  int changes = 0;
  texture->OnNotifyChange = [&](TObject*) { ++changes; };
  // A new texture has both flags set, so its image and its parameters count as changed from the
  // start.
  EXPECT_EQ(texture->Changes(), unsigned(tcImage | tcParams));
  EXPECT_TRUE(texture->Disabled());
  EXPECT_EQ(texture->ImageClassName(), "TGLPersistentImage");

  texture->SetMinFilter(miNearest);
  EXPECT_EQ(changes, 1);
  texture->SetMinFilter(miNearest);
  EXPECT_EQ(changes, 1);
  texture->SetNormalMapScale(0.5f);  // only matters for normal maps
  EXPECT_EQ(changes, 1);
  texture->SetTextureFormat(tfNormalMap);
  texture->SetNormalMapScale(0.25f);
  // The format change is the second notification and the scale is the third, now that the format
  // is a normal map.
  EXPECT_EQ(changes, 3);

  // Earlier steps may have invalidated the owner too, so the checks below count from this value.
  int invalidations = owner.invalidations;
  texture->SetMappingMode(tmmSphere);
  EXPECT_EQ(owner.invalidations, invalidations + 1);
  texture->SetMappingMode(tmmEyeLinear);  // neither side is tmmUser: a plain change
  EXPECT_EQ(owner.invalidations, invalidations + 1);
  // Just the change to tmmEyeLinear raised this from 3 to 4; the change to tmmSphere invalidated
  // the owner and did not notify.
  EXPECT_EQ(changes, 4);
  texture->SetMappingMode(tmmUser);
  EXPECT_EQ(owner.invalidations, invalidations + 2);
  EXPECT_EQ(changes, 4);
  texture->SetDisabled(false);
  // Enabling the texture invalidates the owner's geometry as well.
  EXPECT_EQ(owner.invalidations, invalidations + 3);

  TGLTexture copy(nullptr);
  copy.Assign(texture);
  EXPECT_EQ(copy.MinFilter(), miNearest);
  EXPECT_FALSE(copy.Disabled());
  copy.Assign(nullptr);
  // Assigning null is allowed and switches the texture off.
  EXPECT_TRUE(copy.Disabled());
  EXPECT_EQ(GLEnumToTextureTarget(0x8513), ttTextureCube);
  EXPECT_THROW(GLEnumToTextureTarget(0x1234), EAssertionFailed);
}

}  // namespace
}  // namespace kv

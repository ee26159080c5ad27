// Decoded pictures shared by their file: every spelling of one file, within a library and across
// libraries handed one store, gives the same pixels; a rewritten file is read again; the pictures
// held together stay within their budget, and the picture that would pass it is named.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/image/graphics.h"
#include "core/material/material_library.h"
#include "core/material/picture_store.h"
#include "core/material/texture.h"
#include "platform/content_path.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

class PictureStore : public ::testing::Test {
protected:
  void SetUp() override {
    root = fs::path(::testing::TempDir()) / ("picture_store_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Textures" / "x");
    paths.emplace(root.string());
    WritePicture("Textures/big.bmp", 8);
  }
  void TearDown() override { fs::remove_all(root); }

  void WritePicture(const std::string& name, int side) {
    TBitmap picture(side, side, TPixelFormat::pf24bit);
    picture.SaveToFile((root / name).string());
  }
  TGLMaterialLibrary& NewLibrary() {
    libraries.push_back(std::make_unique<TGLMaterialLibrary>());
    libraries.back()->SetContentPaths(&*paths);
    return *libraries.back();
  }
  static const TGraphic* PictureOf(TGLLibMaterial* material) {
    auto* image = dynamic_cast<TGLPictureImage*>(material->Material()->Texture()->Image());
    return image ? image->Picture()->Graphic() : nullptr;
  }

  fs::path root;
  std::optional<TContentPathResolver> paths;
  std::vector<std::unique_ptr<TGLMaterialLibrary>> libraries;
};

TEST_F(PictureStore, EverySpellingOfAFileGivesOnePictureWithinAndAcrossLibraries) {
  TGLMaterialLibrary& first = NewLibrary();
  TGLMaterialLibrary& second = NewLibrary();
  second.SetPictures(first.SharedPictures());
  TGLMaterialLibrary& apart = NewLibrary();
  const TGraphic* picture = PictureOf(first.NewTextureMaterialFromFile("a", "Textures\\BIG.bmp"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 8);
  for (const char* spelling : {"textures/big.BMP", ".\\Textures\\.\\big.bmp", "Textures\\x\\..\\Big.bmp"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(PictureOf(first.NewTextureMaterialFromFile("b", spelling)), picture);
    EXPECT_EQ(PictureOf(second.NewTextureMaterialFromFile("c", spelling)), picture);
  }
  // Texture folders and pic-file images reach the same picture.
  first.SetTexturePaths("Textures");
  TGLLibMaterial* lazy = first.NewTextureMaterialFromFile("lazy", "big.bmp", false);
  EXPECT_EQ(lazy->Material()->Texture()->Image()->ProduceBitmap32(kGLTexture2D)->Width(), 8);
  EXPECT_EQ(first.Pictures().HeldBytes(), size_t(8 * 8 * 4));
  // A library with a store of its own decodes its own.
  const TGraphic* own = PictureOf(apart.NewTextureMaterialFromFile("d", "Textures\\big.bmp"));
  EXPECT_NE(own, nullptr);
  EXPECT_NE(own, picture);
}

TEST_F(PictureStore, ARewrittenFileIsReadAgainWhileTheOldPictureStaysWithItsHolders) {
  TGLMaterialLibrary& library = NewLibrary();
  TGLLibMaterial* before = library.NewTextureMaterialFromFile("before", "Textures\\big.bmp");
  const TGraphic* old = PictureOf(before);
  fs::remove(root / "Textures" / "big.bmp");
  WritePicture("Textures/big.bmp", 16);
  const TGraphic* fresh = PictureOf(library.NewTextureMaterialFromFile("after", "Textures\\big.bmp"));
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh->Width(), 16);
  EXPECT_EQ(PictureOf(before)->Width(), 8);
}

TEST_F(PictureStore, PicturesPassingTheBudgetAreRefusedNamingTheFileAndLetGoOnesLeaveIt) {
  WritePicture("Textures/other.bmp", 8);
  TGLMaterialLibrary& library = NewLibrary();
  library.Pictures().SetBudget(8 * 8 * 4 + 100);
  TGLLibMaterial* big = library.NewTextureMaterialFromFile("big", "Textures\\big.bmp");
  // The same picture again costs nothing; another one would pass the budget.
  library.NewTextureMaterialFromFile("again", "Textures\\BIG.BMP");
  try {
    library.NewTextureMaterialFromFile("other", "Textures\\other.bmp");
    ADD_FAILURE() << "no refusal";
  } catch (const ETexture& e) {
    EXPECT_NE(e.Message().find("other.bmp: decoded it takes 1 KB, and the pictures held already take 1 KB of their "
                               "budget of 1 KB"),
              std::string::npos)
        << e.Message();
  }
  // Once no material holds the first picture, the other one fits.
  library.Materials()->Clear();
  (void)big;
  EXPECT_EQ(library.Pictures().HeldBytes(), 0u);
  EXPECT_NE(PictureOf(library.NewTextureMaterialFromFile("other", "Textures\\other.bmp")), nullptr);
}

}  // namespace
}  // namespace kv

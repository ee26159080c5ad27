// Texture images: what a texture uploads. Each kind produces a TGLBitmap32 on demand: an image kept
// with the scene (persistent), one read from a file when first used (pic file), six cube-map faces,
// and two kinds that only fix a size (blank, float data). Also the registry of image kinds and the
// registry of picture file extensions.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/image/bitmap32.h"
#include "core/image/graphics.h"
#include "core/persist/update_able.h"

namespace kv {

// Texture, material and texture-image failures.
KV_EXCEPTION(ETexture, Exception);

class TContentPathResolver;
class TPictureStore;
class TGLTexture;
class TGLTextureImage;

// Changes a texture file name in place (texture paths, the library's OnTextureNeeded).
using TTextureFileNameResolver = std::function<void(TGLTextureImage* image, std::string& fileName)>;

constexpr unsigned kGLTexture2D = 0x0DE1;
constexpr unsigned kGLTextureCubeMap = 0x8513;

// Base of the image kinds. Its owner is the texture it belongs to (or none).
class TGLTextureImage : public TGLUpdateAbleObject {
  KV_CLASS(TGLTextureImage)
public:
  using TOwnerClass = TPersistent;  // the class registry makes images with their texture as owner
  // Raises EConvertError "Invalid class typecast" for an owner that is not a TGLTexture.
  explicit TGLTextureImage(TPersistent* owner);

  // The owning texture, nullptr when none.
  TGLTexture* OwnerTexture() const { return texture_; }
  // Marks the owning texture's image as changed and lets it signal.
  void SignalChange(TObject* sender) override;
  // Drops the bitmap and signals, so that the next use rebuilds and re-uploads it.
  void InvalidateImage();

  virtual int ImageWidth() const { return 0; }
  virtual int ImageHeight() const { return 0; }
  virtual std::string DisplayName() const { return ""; }
  virtual std::string DisplayDescription() const { return DisplayName(); }
  // The GL target the image is made for: GL_TEXTURE_2D, or GL_TEXTURE_CUBE_MAP for cube maps.
  virtual unsigned NativeTextureTarget() const { return kGLTexture2D; }
  // The bitmap for a target (made on first demand, kept until invalidated); never nullptr.
  virtual TGLBitmap32* ProduceBitmap32(unsigned target) = 0;
  // Frees the bitmap (it is made again on demand).
  virtual void DropBitmap32() {}
  // The picture the image shows when it is one a picture store shares (so that textures showing
  // it may share its upload too); nullptr otherwise.
  virtual std::shared_ptr<const TGraphic> SharedPicture() const { return nullptr; }
  virtual void SaveToFile(const std::string& fileName) { (void)fileName; }
  // In the base only runs the resolver on a copy of the name.
  virtual void LoadFromFile(const std::string& fileName) { ResolvedFileName(fileName); }

  // Installed by the owning texture.
  TTextureFileNameResolver OnResolveFileName;

  // Where the image's file is found: the content paths of its texture's file library, else the
  // process's folder resolver.
  const TContentPathResolver& ContentPaths() const;
  // Where the pictures of its files are decoded and shared: the file library's store, else the
  // process's.
  TPictureStore& Pictures() const;

protected:
  // The name after the resolver ran on a copy of it.
  std::string ResolvedFileName(const std::string& fileName);

private:
  TGLTexture* texture_ = nullptr;
};

// The path of an existing image file: absolute paths as they are, others through `paths` (any
// letter case, '\' or '/'); empty when there is no such file.
std::string LocateImageFile(const TContentPathResolver& paths, const std::string& fileName);

// A size without pixels of its own; the blank and float-data kinds, with their text file form
// "[<section>]\r\nWidth=<w>\r\nHeight=<h>".
class TGLSizedImage : public TGLTextureImage {
  KV_CLASS(TGLSizedImage)
public:
  using TGLTextureImage::TGLTextureImage;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // A value of 0 or below becomes 1; invalidates on a change.
  void SetWidth(int width);
  void SetHeight(int height);
  int ImageWidth() const override { return width_; }
  int ImageHeight() const override { return height_; }
  TGLBitmap32* ProduceBitmap32(unsigned target) override;
  void DropBitmap32() override { bitmap_.reset(); }
  void SaveToFile(const std::string& fileName) override;
  // Reads the width and height lines of the resolved file; a missing file fails an assertion
  // "Could not open file: <name>", a size outside 1..32768 raises ETexture.
  void LoadFromFile(const std::string& fileName) override;
  // From another image of the same kind: width and height, then invalidates.
  void Assign(const TPersistent* source) override;

protected:
  virtual const char* Section() const = 0;
  // Float-data images hold no pixel memory.
  virtual bool BlankBitmap() const = 0;

private:
  int width_ = 256, height_ = 256;
  std::unique_ptr<TGLBitmap32> bitmap_;
};

// An image of a given size whose pixels are not defined (zeros).
class TGLBlankImage : public TGLSizedImage {
  KV_CLASS(TGLBlankImage)
public:
  using TGLSizedImage::TGLSizedImage;
  std::string DisplayName() const override { return "Blank Image"; }
  std::string DisplayDescription() const override { return "Blank Image (Width x Height)"; }

protected:
  const char* Section() const override { return "BlankImage"; }
  bool BlankBitmap() const override { return false; }
};

// A size only: OpenGL generates the texture's content (an uninitialised float texture).
class TGLFloatDataImage : public TGLSizedImage {
  KV_CLASS(TGLFloatDataImage)
public:
  using TGLSizedImage::TGLSizedImage;
  std::string DisplayName() const override { return "FloatData Image"; }
  std::string DisplayDescription() const override { return "Image to be dynamically generated by OpenGL"; }

protected:
  const char* Section() const override { return "FloatDataImage"; }
  bool BlankBitmap() const override { return true; }
};

// An image made from a picture.
class TGLPictureImage : public TGLTextureImage {
  KV_CLASS(TGLPictureImage)
public:
  using TGLTextureImage::TGLTextureImage;
  // The picture, made on first access; its changes invalidate the image.
  TPicture* Picture();
  int ImageWidth() const override { return picture_ ? picture_->Width() : 0; }
  int ImageHeight() const override { return picture_ ? picture_->Height() : 0; }
  TGLBitmap32* ProduceBitmap32(unsigned target) override;
  void DropBitmap32() override { bitmap_.reset(); }
  // From a TGLPersistentImage (its picture), a graphic or picture, or a TGLBitmap32.
  void Assign(const TPersistent* source) override;
  // Assigns a graphic or picture object (TGraphic, TPicture or TGLBitmap32).
  void AssignObject(const TObject* source);
  // Makes `graphic` the picture, taking it over, and drops the bitmap made from the old one; tells
  // no one (the owner that hands it down tells its own owner once).
  void TakeGraphic(std::unique_ptr<TGraphic> graphic);

protected:
  // Runs `work` with the picture's change event detached.
  void Quietly(const std::function<void()>& work);
  std::unique_ptr<TPicture> picture_;
  std::unique_ptr<TGLBitmap32> bitmap_;
};

// Picture data kept with the scene.
class TGLPersistentImage : public TGLPictureImage {
  KV_CLASS(TGLPersistentImage)
public:
  using TGLPictureImage::TGLPictureImage;
  std::string DisplayName() const override { return "Persistent Image"; }
  std::string DisplayDescription() const override {
    return "Image data is stored in its original format with other form resources,ie. in the DFM at "
           "design-time, and embedded in the EXE at run-time.";
  }
  // Also forgets the source file.
  void SetPicture(const TPicture& picture) {
    Picture()->Assign(picture);
    sourceFileName_.clear();
  }
  void SaveToFile(const std::string& fileName) override { Picture()->SaveToFile(fileName); }
  // Loads the resolved file and keeps its path as the source file; a missing one empties the
  // picture and raises ETexture "Could not open file: <name>".
  void LoadFromFile(const std::string& fileName) override;
  // The path of the file LoadFromFile read the picture from (so that a model writer can name it);
  // empty when the picture came otherwise.
  const std::string& SourceFileName() const { return sourceFileName_; }
  // The picture image's assignment; the source file of another persistent image comes along.
  void Assign(const TPersistent* source) override;
  // The store's picture LoadFromFile read, while the image still shows it.
  std::shared_ptr<const TGraphic> SharedPicture() const override;

private:
  std::string sourceFileName_;
  std::weak_ptr<const TGraphic> storePicture_;
};

// An image read from its file when first used; only the bitmap stays in memory.
class TGLPicFileImage : public TGLPictureImage {
  KV_CLASS(TGLPicFileImage)
public:
  using TGLPictureImage::TGLPictureImage;
  std::string DisplayName() const override { return "PicFile Image"; }
  std::string DisplayDescription() const override { return "Image data is retrieved from a file."; }
  const std::string& PictureFileName() const { return pictureFileName_; }
  // A different name clears the missing-file report and invalidates.
  void SetPictureFileName(const std::string& fileName);
  int ImageWidth() const override { return width_; }
  int ImageHeight() const override { return height_; }
  // Loads the file on first use; a missing file fails an assertion "Could not open file: <name>"
  // once per file name and gives an empty bitmap.
  TGLBitmap32* ProduceBitmap32(unsigned target) override;
  // Also forgets the cached size, so that the next use reads the file again (the picture is not
  // kept in memory).
  void DropBitmap32() override;
  // Writes the picture file name as the file's whole text (a link file).
  void SaveToFile(const std::string& fileName) override;
  // A text file under 512 bytes is a link: its text names the picture, relative to the link's own
  // folder (ETexture when it is absolute or leaves that folder). Any other file is the picture.
  void LoadFromFile(const std::string& fileName) override;
  // From another pic-file image: only the file name.
  void Assign(const TPersistent* source) override;

private:
  std::string pictureFileName_;
  int width_ = 0, height_ = 0;
  bool reported_ = false;
};

// The six faces of a cube map: +X, -X, +Y, -Y, +Z, -Z.
class TGLCubeMapImage : public TGLTextureImage {
  KV_CLASS(TGLCubeMapImage)
public:
  explicit TGLCubeMapImage(TPersistent* owner);
  std::string DisplayName() const override { return "CubeMap Image"; }
  unsigned NativeTextureTarget() const override { return kGLTextureCubeMap; }
  // Face 0 PX, 1 NX, 2 PY, 3 NY, 4 PZ, 5 NZ.
  TPicture* Picture(int face) const { return pictures_[face].get(); }
  void SetPicture(int face, const TPicture& picture) { pictures_[face]->Assign(picture); }
  int ImageWidth() const override { return pictures_[0]->Width(); }
  int ImageHeight() const override { return pictures_[0]->Height(); }
  // The face for a cube-map face target (any other target: +X), rows kept in picture order.
  TGLBitmap32* ProduceBitmap32(unsigned target) override;
  void DropBitmap32() override { bitmap_.reset(); }
  // Version 256 (16 bits), then the six faces as BMP files.
  void SaveToFile(const std::string& fileName) override;
  void LoadFromFile(const std::string& fileName) override;
  // From another cube map: the six pictures, then invalidates.
  void Assign(const TPersistent* source) override;

private:
  std::unique_ptr<TPicture> pictures_[6];
  std::unique_ptr<TGLBitmap32> bitmap_;
};

// Image kinds by class name.
void RegisterTextureImageClass(const TClassInfo* imageClass);
// The registered kind whose class name is exactly `name` (case-sensitive); nullptr when none.
const TClassInfo* FindTextureImageClass(const std::string& name);
// Every registered kind, in registration order.
const std::vector<const TClassInfo*>& TextureImageClasses();
// Makes an image of a registered kind for a texture.
std::unique_ptr<TGLTextureImage> CreateTextureImage(const TClassInfo* imageClass, TGLTexture* owner);

// Picture extensions (with their dot, lower case) tried before the platform's picture formats.
void RegisterPictureExtension(const std::string& extension, const TClassInfo* graphicClass);
// The graphic of a file: nullptr when it does not exist; the class by the registered extensions,
// then the platform's picture formats; errors name the file.
std::unique_ptr<TGraphic> LoadGraphicFromFile(const std::string& fileName);

}  // namespace kv

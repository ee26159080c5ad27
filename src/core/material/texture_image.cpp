// Texture image kinds and their registries.
#include "core/material/texture_image.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/persist/application_file_io.h"
#include "core/material/material.h"
#include "core/material/material_library.h"
#include "core/material/picture_store.h"
#include "core/material/texture.h"
#include "core/persist/utilities.h"
#include "platform/assertion.h"
#include "platform/content_path.h"
#include "platform/text_utils.h"
#include "platform/scope_exit.h"

namespace kv {

// Supplies the pixels of textures from blank sizes, pictures, picture files or six cube faces, and
// finds the classes that read them. A change runs through InvalidateImage, which drops the 32-bit
// bitmap and marks the owning texture; the next ProduceBitmap32 builds it again. File names go
// through the resolve handler and LocateImageFile before loading, and pictures read from files
// come from a store shared per library or process. The registries at the end map names to image
// classes and extensions to graphic classes.
KV_CLASS_IMPL(TGLTextureImage, TGLUpdateAbleObject)
KV_CLASS_IMPL(TGLSizedImage, TGLTextureImage)
KV_CLASS_IMPL(TGLBlankImage, TGLSizedImage)
KV_CLASS_IMPL(TGLFloatDataImage, TGLSizedImage)
KV_CLASS_IMPL(TGLPictureImage, TGLTextureImage)
KV_CLASS_IMPL(TGLPersistentImage, TGLPictureImage)
KV_CLASS_IMPL(TGLPicFileImage, TGLPictureImage)
KV_CLASS_IMPL(TGLCubeMapImage, TGLTextureImage)

namespace {

[[noreturn]] void CouldNotOpen(const std::string& fileName) {
  AssertionFailed(Format("Could not open file: %s", fileName.c_str()).c_str(), __FILE__, __LINE__);
}

}  // namespace

std::string LocateImageFile(const TContentPathResolver& paths, const std::string& fileName) {
  // An empty result means "not found" throughout; callers decide whether to throw, clear the
  // picture or go on.
  if (fileName.empty()) return {};
  if (fileName[0] == '/') {
    // Texture folders end in '\' as on Windows; on an absolute path that is a separator too.
    std::string path = fileName;
    std::replace(path.begin(), path.end(), '\\', '/');
    // Absolute names bypass the resolver. A folder does not count as found, only a regular file
    // does.
    return std::filesystem::is_regular_file(path) ? path : std::string();
  }
  try {
    std::optional<std::string> found = paths.TryResolve(fileName);
    return found && std::filesystem::is_regular_file(*found) ? *found : std::string();
  } catch (const EInvalidContentPath&) {
    // A name the resolver rejects is treated like a missing file.
    return {};
  }
}

// ---- TGLTextureImage

TGLTextureImage::TGLTextureImage(TPersistent* owner) : TGLUpdateAbleObject(owner) {
  if (owner) {
    // The class registry answers at once what dynamic_cast searches for (one image per material).
    if (!owner->Is<TGLTexture>()) throw EConvertError("Invalid class typecast");
    texture_ = static_cast<TGLTexture*>(owner);
  }
}

void TGLTextureImage::SignalChange(TObject* sender) {
  (void)sender;
  if (texture_) texture_->MarkImageChanged();
}

void TGLTextureImage::InvalidateImage() {
  // The stale bitmap goes first, so whoever reacts to the signal cannot pick up the old pixels.
  DropBitmap32();
  SignalChange(this);
}

const TContentPathResolver& TGLTextureImage::ContentPaths() const {
  const TGLMaterialLibrary* library = texture_ ? texture_->FileLibrary() : nullptr;
  // An image without a texture, or whose texture has no library, searches the game's content
  // paths.
  return library ? library->ContentPaths() : GameContentPaths();
}

TPictureStore& TGLTextureImage::Pictures() const {
  // Pictures read without a library (tools, single textures) are shared as well.
  static TPictureStore processPictures;
  const TGLMaterialLibrary* library = texture_ ? texture_->FileLibrary() : nullptr;
  return library ? library->Pictures() : processPictures;
}

std::string TGLTextureImage::ResolvedFileName(const std::string& fileName) {
  std::string name = fileName;
  // The handler may rewrite the name in place; without a handler the name stays as given.
  if (OnResolveFileName) OnResolveFileName(this, name);
  return name;
}

// ---- Blank and float-data images

void TGLSizedImage::SetWidth(int width) {
  // Sizes below 1 become 1, so 0 and -5 both end up as width 1. An unchanged size keeps the
  // existing bitmap.
  width = std::max(width, 1);
  if (width == width_) return;
  width_ = width;
  InvalidateImage();
}

void TGLSizedImage::SetHeight(int height) {
  height = std::max(height, 1);
  if (height == height_) return;
  height_ = height;
  InvalidateImage();
}

TGLBitmap32* TGLSizedImage::ProduceBitmap32(unsigned target) {
  (void)target;
  // Built on first demand and kept until InvalidateImage drops it, which is why every size change
  // has to go through there.
  if (!bitmap_) {
    bitmap_ = std::make_unique<TGLBitmap32>();
    if (BlankBitmap()) bitmap_->SetBlank(true);
    bitmap_->ResizeWidth(width_);
    bitmap_->ResizeHeight(height_);
  }
  return bitmap_.get();
}

void TGLSizedImage::SaveToFile(const std::string& fileName) {
  SaveStringToFile(fileName, Format("[%s]\r\nWidth=%d\r\nHeight=%d", Section(), width_, height_));
}

void TGLSizedImage::LoadFromFile(const std::string& fileName) {
  std::string path = LocateImageFile(ContentPaths(), ResolvedFileName(fileName));
  if (path.empty()) CouldNotOpen(fileName);
  std::string text = LoadStringFromFile(path);
  // Finds the first line that begins with the key and parses the rest: "Width=256" gives 256. Case
  // matters, the section line is not checked, and a missing key keeps the current value.
  auto valueOf = [&](const char* key, int current) {
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find_first_of("\r\n", at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (line.rfind(key, 0) == 0) {
        std::string digits = line.substr(std::strlen(key));
        char* stop = nullptr;
        // `stop` must reach the end of the text, so "256px" is refused, as is an empty value. A
        // number too large for long is clamped by strtol and then fails the upper limit.
        long value = std::strtol(digits.c_str(), &stop, 10);
        // Sizes come from a file: refuse what no texture can have rather than allocate it.
        if (digits.empty() || *stop != '\0' || value < 1 || value > long(kMaxPictureDimension))
          throw ETexture(Format("Invalid %s%s in %s", key, digits.c_str(), fileName.c_str()));
        return int(value);
      }
      // Steps over one character, so "\r\n" yields an empty line in between, which matches no key.
      at = end + 1;
    }
    return current;
  };
  width_ = valueOf("Width=", width_);
  height_ = valueOf("Height=", height_);
  InvalidateImage();
}

void TGLSizedImage::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLSizedImage*>(source);
  // The classes must be identical: a blank image does not take its size from a float-data image
  // but leaves the case to the base class.
  if (!other || other->ClassType() != ClassType()) return TGLTextureImage::Assign(source);
  width_ = other->width_;
  height_ = other->height_;
  InvalidateImage();
}

// ---- Picture images

TPicture* TGLPictureImage::Picture() {
  if (!picture_) {
    picture_ = std::make_unique<TPicture>();
    // Any later change of the picture drops the bitmap and marks the texture, unless it happens
    // inside Quietly.
    picture_->OnChange = [this] { InvalidateImage(); };
  }
  return picture_.get();
}

void TGLPictureImage::Quietly(const std::function<void()>& work) {
  TPicture* picture = Picture();
  // Takes the change handler away while `work` runs and puts it back on leaving the scope, also
  // when `work` throws. Without this, internal picture handling would invalidate the image being
  // built.
  TRestoreOnExit<std::function<void()>> silence(picture->OnChange, nullptr);
  work();
}

TGLBitmap32* TGLPictureImage::ProduceBitmap32(unsigned target) {
  (void)target;
  if (!bitmap_) {
    // Filled in a local first, so a failing conversion leaves bitmap_ empty and the next call
    // tries again.
    auto bitmap = std::make_unique<TGLBitmap32>();
    Quietly([&] { bitmap->Assign(Picture()->Graphic()); });
    bitmap_ = std::move(bitmap);
  }
  return bitmap_.get();
}

void TGLPictureImage::AssignObject(const TObject* source) {
  // These assignments are not wrapped in Quietly, so the picture's change handler can invalidate
  // the image. A null source matches none of the casts and ends in the exception with "nil".
  if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
    Picture()->SetGraphic(graphic);
  } else if (auto* picture = dynamic_cast<const TPicture*>(source)) {
    Picture()->Assign(*picture);
  } else if (auto* bitmap = dynamic_cast<const TGLBitmap32*>(source)) {
    Picture()->TakeGraphic(bitmap->CreatePlatformBitmap());
  } else {
    throw EConvertError(Format("Cannot assign a %s to a %s", source ? source->ClassName() : "nil", ClassName()));
  }
}

void TGLPictureImage::TakeGraphic(std::unique_ptr<TGraphic> graphic) {
  // The picture is swapped without a signal; only the bitmap is dropped, and this method does not
  // itself mark the texture as changed.
  Quietly([&] { Picture()->TakeGraphic(std::move(graphic)); });
  DropBitmap32();
}

void TGLPictureImage::Assign(const TPersistent* source) {
  if (auto* persistent = dynamic_cast<const TGLPersistentImage*>(source)) {
    // Reads picture_ directly because Picture() would create one in the source; a source without a
    // picture clears this one.
    Picture()->SetGraphic(persistent->picture_ ? persistent->picture_->Graphic() : nullptr);
  } else {
    TGLTextureImage::Assign(source);
  }
}

void TGLPersistentImage::LoadFromFile(const std::string& fileName) {
  // Cleared first and set last, so after a failed load no name claims to describe the picture.
  sourceFileName_.clear();
  std::string path = LocateImageFile(ContentPaths(), ResolvedFileName(fileName));
  if (path.empty()) {
    Picture()->SetGraphic(nullptr);
    throw ETexture(Format("Could not open file: %s", fileName.c_str()));
  }
  std::shared_ptr<const TGraphic> picture = Pictures().Load(path);
  // The member is locked again in SharedPicture, so it does not keep the picture alive by itself.
  storePicture_ = picture;
  Picture()->ShareGraphic(std::move(picture));
  sourceFileName_ = std::move(path);
}

std::shared_ptr<const TGraphic> TGLPersistentImage::SharedPicture() const {
  std::shared_ptr<const TGraphic> picture = storePicture_.lock();
  // Returned only while picture_ still shows the very same object; once another graphic has been
  // put in, the result is nullptr.
  return picture && picture_ && picture.get() == picture_->Graphic() ? picture : nullptr;
}

void TGLPersistentImage::Assign(const TPersistent* source) {
  TGLPictureImage::Assign(source);
  auto* image = dynamic_cast<const TGLPersistentImage*>(source);
  // A source of another class has no file name to pass on, so the old one is cleared.
  sourceFileName_ = image ? image->sourceFileName_ : std::string();
}

// ---- Pic-file images

void TGLPicFileImage::SetPictureFileName(const std::string& fileName) {
  if (fileName == pictureFileName_) return;
  pictureFileName_ = fileName;
  // A new name gets its own chance to be reported when its file is missing.
  reported_ = false;
  InvalidateImage();
}

TGLBitmap32* TGLPicFileImage::ProduceBitmap32(unsigned target) {
  // A width above 0 marks the file as already read, so the base class hands out the kept bitmap.
  // An empty name has no file to read.
  if (width_ > 0 || pictureFileName_.empty()) return TGLPictureImage::ProduceBitmap32(target);
  Quietly([&] {
    std::string path = LocateImageFile(ContentPaths(), ResolvedFileName(pictureFileName_));
    if (!path.empty()) {
      Picture()->ShareGraphic(Pictures().Load(path));
    } else {
      Picture()->SetGraphic(nullptr);
      // The first attempt with a missing file ends in CouldNotOpen; later attempts skip it and
      // continue with an empty picture until the name changes.
      if (!reported_) {
        reported_ = true;
        CouldNotOpen(pictureFileName_);
      }
    }
  });
  TGLBitmap32* bitmap = TGLPictureImage::ProduceBitmap32(target);
  width_ = bitmap->Width();
  height_ = bitmap->Height();
  // The pixels now live in the bitmap, so the picture is released, quietly, because a change
  // signal would drop the bitmap about to be returned.
  Quietly([&] { Picture()->SetGraphic(nullptr); });
  return bitmap;
}

void TGLPicFileImage::DropBitmap32() {
  TGLPictureImage::DropBitmap32();
  // Zero width is what makes ProduceBitmap32 read the file again.
  width_ = height_ = 0;
}

void TGLPicFileImage::SaveToFile(const std::string& fileName) { SaveStringToFile(fileName, pictureFileName_); }

void TGLPicFileImage::LoadFromFile(const std::string& fileName) {
  TGLTextureImage::LoadFromFile(fileName);
  // A file can be the picture itself or a short text naming it. From 512 bytes on, or with a zero
  // byte inside, it is taken as the picture; a short text holding "brick.bmp" is taken as a link.
  if (SizeOfFile(fileName) >= 512) return SetPictureFileName(fileName);
  std::string text = LoadStringFromFile(fileName);
  if (text.find('\0') != std::string::npos) return SetPictureFileName(fileName);
  if (text.empty()) return SetPictureFileName(text);
  // A link names its picture relative to its own folder, and may not leave it.
  std::string folder = std::filesystem::path(fileName).parent_path().string();
  try {
    TContentPathResolver linkFolder(folder.empty() ? "." : folder);
    std::optional<std::string> target = linkFolder.TryResolve(text);
    // A target that does not resolve is still stored: "textures/wall.txt" naming "brick.bmp" gives
    // "textures/brick.bmp", and a missing file shows up when the bitmap is produced.
    SetPictureFileName(target ? *target : (folder.empty() ? text : folder + "/" + text));
  } catch (const EInvalidContentPath&) {
    throw ETexture(Format("Picture link leaves its folder: %s (%s)", text.c_str(), fileName.c_str()));
  }
}

void TGLPicFileImage::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLPicFileImage*>(source)) {
    // Going through the setter keeps the bitmap when both images already name the same file.
    SetPictureFileName(other->pictureFileName_);
  } else {
    TGLPictureImage::Assign(source);
  }
}

// ---- Cube maps

TGLCubeMapImage::TGLCubeMapImage(TPersistent* owner) : TGLTextureImage(owner) {
  // Each of the faces gets its picture here, so the other methods use them without a null test.
  for (auto& picture : pictures_) {
    picture = std::make_unique<TPicture>();
    picture->OnChange = [this] { InvalidateImage(); };
  }
}

TGLBitmap32* TGLCubeMapImage::ProduceBitmap32(unsigned target) {
  // Targets in the range map to faces 1 to 5, for example 0x8518 to face 3; any other target gives
  // face 0.
  int face = target >= 0x8516 && target <= 0x851A ? int(target - 0x8515) : 0;
  // One bitmap serves all faces in turn, so it is rebuilt on each call and the pointer from the
  // previous call becomes invalid.
  bitmap_ = std::make_unique<TGLBitmap32>();
  bitmap_->SetKeepRowOrderOnAssign(true);
  bitmap_->Assign(pictures_[face]->Graphic());
  return bitmap_.get();
}

void TGLCubeMapImage::SaveToFile(const std::string& fileName) {
  TFileStream stream(fileName, fmCreate);
  uint8_t version[2] = {0x00, 0x01};
  stream.WriteBuffer(version, 2);
  for (const auto& picture : pictures_) {
    // A face without a graphic is written as an empty bitmap, because the loader expects six in a
    // row after the two version bytes.
    TBitmap bitmap;
    if (picture->Graphic()) picture->Graphic()->DrawTo(bitmap);
    bitmap.SaveToStream(stream);
  }
  stream.Flush();  // a full disk shows up here, not in the destructor
}

void TGLCubeMapImage::LoadFromFile(const std::string& fileName) {
  std::string path = LocateImageFile(ContentPaths(), ResolvedFileName(fileName));
  // Falls back to the name as given, so the attempt to open it decides and any error carries that
  // name.
  if (path.empty()) path = fileName;
  try {
    TFileStream stream(path, fmOpenRead);
    uint8_t version[2] = {0, 0};
    stream.ReadBuffer(version, 2);
    KV_ASSERT_MSG(version[0] == 0x00 && version[1] == 0x01, "Unknown cube map file version");
    // All six are read before the first is handed over, so a file that breaks off in the middle
    // leaves the current faces as they were.
    std::unique_ptr<TBitmap> faces[6];
    for (auto& face : faces) {
      face = std::make_unique<TBitmap>();
      face->LoadFromStream(stream);
    }
    for (int i = 0; i < 6; ++i) pictures_[i]->TakeGraphic(std::move(faces[i]));
  } catch (Exception&) {
    RethrowNamingFile(fileName);
  }
}

void TGLCubeMapImage::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLCubeMapImage*>(source);
  if (!other) return TGLTextureImage::Assign(source);
  for (int i = 0; i < 6; ++i) pictures_[i]->Assign(*other->pictures_[i]);
  InvalidateImage();
}

// ---- Registries

namespace {

std::vector<const TClassInfo*>& ImageClasses() {
  // A static inside a function is made on first use, so registrations that run during program
  // start find the list ready.
  static std::vector<const TClassInfo*> classes{
      TGLBlankImage::StaticClass(),    TGLPersistentImage::StaticClass(), TGLPicFileImage::StaticClass(),
      TGLCubeMapImage::StaticClass(),  TGLFloatDataImage::StaticClass(),
  };
  return classes;
}

// The extension is stored in lower case with its leading dot, the form in which
// LoadGraphicFromFile looks it up.
struct TPictureExtension {
  std::string extension;
  const TClassInfo* graphicClass;
};

std::vector<TPictureExtension>& PictureExtensions() {
  static std::vector<TPictureExtension> extensions{{".bmp", TBitmap::StaticClass()}};
  return extensions;
}

}  // namespace

void RegisterTextureImageClass(const TClassInfo* imageClass) { ImageClasses().push_back(imageClass); }

const TClassInfo* FindTextureImageClass(const std::string& name) {
  // Names are compared exactly, including case, and the first match wins.
  for (const TClassInfo* imageClass : ImageClasses())
    if (name == imageClass->Name) return imageClass;
  return nullptr;
}

const std::vector<const TClassInfo*>& TextureImageClasses() { return ImageClasses(); }

std::unique_ptr<TGLTextureImage> CreateTextureImage(const TClassInfo* imageClass, TGLTexture* owner) {
  // A null class, or one without a creator, leaves `made` null and ends in the exception below.
  TObject* made = imageClass && imageClass->Create ? imageClass->Create(owner) : nullptr;
  auto* image = dynamic_cast<TGLTextureImage*>(made);
  if (!image) {
    // An object of the wrong class has no owner yet, so it is freed here before the throw.
    delete made;
    throw ETexture(Format("Not a texture image class: %s", imageClass ? imageClass->Name : "nil"));
  }
  return std::unique_ptr<TGLTextureImage>(image);
}

void RegisterPictureExtension(const std::string& extension, const TClassInfo* graphicClass) {
  PictureExtensions().push_back({LowerCase(extension), graphicClass});
}

std::unique_ptr<TGraphic> LoadGraphicFromFile(const std::string& fileName) {
  // A missing file gives nullptr, whereas an unknown format throws; callers have to handle both.
  if (!ApplicationFileExists(fileName)) return nullptr;
  std::string extension = LowerCase(std::filesystem::path(fileName).extension().string());
  const TClassInfo* graphicClass = nullptr;
  // The loop runs to the end, so the last registration wins: registering ".bmp" again replaces the
  // built-in entry.
  for (const TPictureExtension& entry : PictureExtensions())
    if (entry.extension == extension) graphicClass = entry.graphicClass;
  // TPicture's lookup takes the extension without its dot, so ".png" is passed as "png".
  if (!graphicClass && !extension.empty()) graphicClass = TPicture::FindGraphicClass(extension.substr(1));
  if (!graphicClass)
    throw EInvalidGraphic(Format("Unsupported picture format (%s): %s", extension.c_str(), fileName.c_str()));
  std::unique_ptr<TGraphic> graphic = CreateGraphic(graphicClass);
  std::unique_ptr<TStream> stream = OpenApplicationFileStream(fileName, fmOpenRead);
  try {
    graphic->LoadFromStream(*stream);
  } catch (Exception&) {
    RethrowNamingFile(fileName);
  }
  return graphic;
}

}  // namespace kv

// Graphic base, bitmap storage, picture holder and the picture-format registry.
#include "core/image/graphics.h"

#include <algorithm>
#include <atomic>

#include "core/persist/application_file_io.h"
#include "core/image/jpeg_image.h"
#include "core/image/tga_image.h"
#include "platform/text_utils.h"

namespace kv {

// Provides bitmap storage, picture loading by file extension and the size limits for decoded
// images. Loading a picture looks its extension up in the format table, creates an empty graphic
// of the class found, lets it read the file and only then takes it over, so a failed load leaves
// the previous graphic in place. Changes travel through OnChange: a graphic taken over by a
// picture reports its own changes to that picture. The format table and the pixel budget are
// shared by the whole process.
KV_CLASS_IMPL(TGraphic, TObject)
KV_CLASS_IMPL(TBitmap, TGraphic)
KV_CLASS_IMPL(TPicture, TObject)

void CheckPictureSize(const char* format, int64_t width, int64_t height) {
  if (width < 0 || height < 0) throw EInvalidGraphic(Format("%s: invalid image size", format));
  // Negative values must be gone by now, as the casts would make them huge. Checking the sides
  // first keeps the product small: 32768 x 32768 is 2^30, which cannot overflow but still exceeds
  // the 2^28 pixel limit.
  if (uint64_t(width) > kMaxPictureDimension || uint64_t(height) > kMaxPictureDimension ||
      uint64_t(width) * uint64_t(height) > kMaxPicturePixels)
    throw EInvalidGraphic(Format("%s: image size %lldx%lld is too large", format,
                                 (long long)width, (long long)height));
}

namespace {

// Relaxed access is enough because this is a single number that orders no other data.
std::atomic<size_t> pixelBudget{size_t(8192) * 8192};

}  // namespace

size_t PicturePixelBudget() { return pixelBudget.load(std::memory_order_relaxed); }

void SetPicturePixelBudget(size_t pixels) {
  pixelBudget.store(std::min(pixels, kMaxPicturePixels), std::memory_order_relaxed);
}

const char* PictureDecodeFault(int64_t width, int64_t height, size_t dataBytes) {
  if (width < 0 || height < 0) return "is invalid";
  if (uint64_t(width) > kMaxPictureDimension || uint64_t(height) > kMaxPictureDimension) return "is too large";
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  if (pixels > kMaxPicturePixels) return "is too large";
  if (pixels > PicturePixelBudget()) return "is too large (over the pixel budget)";
  // Dividing the pixels avoids overflow from multiplying dataBytes. A 4096 x 4096 picture gives
  // 16777216 / 1024 = 16384, so 16383 bytes are refused and 16384 pass; pictures of up to 1048576
  // pixels skip the test.
  if (pixels > kPictureFreePixels && pixels / kMaxPixelsPerDataByte > dataBytes) return "has far too little data";
  return nullptr;
}

void CheckPictureToDecode(const char* format, int64_t width, int64_t height, size_t dataBytes) {
  if (const char* fault = PictureDecodeFault(width, height, dataBytes))
    throw EInvalidGraphic(Format("%s: image size %lldx%lld %s", format, (long long)width, (long long)height, fault));
}

void TGraphic::LoadFromFile(const std::string& fileName) {
  try {
    TFileStream stream(fileName, fmOpenRead);
    LoadFromStream(stream);
  } catch (Exception&) {
    RethrowNamingFile(fileName);
  }
}

void TGraphic::SaveToFile(const std::string& fileName) const {
  try {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
    stream.Flush();  // a full disk shows up here, not in the destructor
  } catch (Exception&) {
    RethrowNamingFile(fileName);
  }
}

// ---- TBitmap

void TBitmap::SetSize(int width, int height, TPixelFormat format) {
  CheckPictureSize("Bitmap", width, height);
  width_ = width;
  height_ = height;
  format_ = format;
  // RowSize() reads width_ and format_, so both must be set before this. Old pixels are wiped even
  // when the size stays the same, which means SetPixelFormat clears the picture too.
  pixels_.assign(RowSize() * size_t(height), 0);
  Changed();
}

// OnChange is not copied, so a clone starts without a listener. Assigning a bitmap to itself
// announces no change.
void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  width_ = source.width_;
  height_ = source.height_;
  format_ = source.format_;
  pixels_ = source.pixels_;
  Changed();
}

// The caller must pass exactly width * height * bytes-per-pixel bytes without row padding, because
// ScanLine computes addresses from the size and format alone.
void TBitmap::Adopt(int width, int height, TPixelFormat format, std::vector<uint8_t> pixels) {
  width_ = width;
  height_ = height;
  format_ = format;
  pixels_ = std::move(pixels);
  Changed();
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(*this);
  return copy;
}

// ---- Picture-format registry

namespace {

struct TPictureFormat {
  std::string extension;
  std::string description;
  const TClassInfo* graphicClass;
};

// Built on first use, so a registration made during static initialisation already finds the
// built-in formats in place.
std::vector<TPictureFormat>& PictureFormats() {
  static std::vector<TPictureFormat> formats{
      {"bmp", "Bitmaps", TBitmap::StaticClass()},
      {"jpg", "JPEG Image File", TJPEGImage::StaticClass()},
      {"jpeg", "JPEG Image File", TJPEGImage::StaticClass()},
      {"jpe", "JPEG Image File", TJPEGImage::StaticClass()},
      {"tga", "Targa", TTGAImage::StaticClass()},
  };
  return formats;
}

std::string ExtensionOf(const std::string& fileName) {
  size_t dot = fileName.find_last_of('.');
  size_t slash = fileName.find_last_of("/\\");
  // A dot before the last separator belongs to a folder name: "a.b/c" has no extension, while
  // "a.b/c.tga" gives "tga".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot + 1);
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  const TClassInfo* graphicClass) {
  PictureFormats().push_back({extension, description, graphicClass});
}

void TPicture::UnregisterGraphicClass(const TClassInfo* graphicClass) {
  auto& formats = PictureFormats();
  // Drops every extension of the class at once; for TJPEGImage that is jpg, jpeg and jpe.
  std::erase_if(formats, [&](const TPictureFormat& f) { return f.graphicClass == graphicClass; });
}

const TClassInfo* TPicture::FindGraphicClass(const std::string& extension) {
  auto& formats = PictureFormats();
  // Searching from the end lets later registrations win, and the earlier one takes effect again
  // once the later class is unregistered.
  for (auto it = formats.rbegin(); it != formats.rend(); ++it)
    if (SameText(it->extension, extension)) return it->graphicClass;
  return nullptr;
}

std::unique_ptr<TGraphic> CreateGraphic(const TClassInfo* graphicClass) {
  TObject* made = graphicClass && graphicClass->Create ? graphicClass->Create(nullptr) : nullptr;
  auto* graphic = dynamic_cast<TGraphic*>(made);
  if (!graphic) {
    // Nothing owns the object yet when it turns out not to be a TGraphic, so it is deleted before
    // the throw; deleting nullptr is harmless.
    delete made;
    throw EInvalidGraphic(Format("Cannot create a graphic of class %s",
                                 graphicClass ? graphicClass->Name : "(none)"));
  }
  return std::unique_ptr<TGraphic>(graphic);
}

// ---- TPicture

void TPicture::SetGraphic(const TGraphic* graphic) {
  TakeGraphic(graphic ? graphic->Clone() : nullptr);
}

void TPicture::TakeGraphic(std::unique_ptr<TGraphic> graphic) {
  // Replaces any listener the graphic had. It has to happen before the move, since graphic_ gives
  // only const access afterwards.
  if (graphic) graphic->OnChange = [this] { Changed(); };
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::ShareGraphic(std::shared_ptr<const TGraphic> graphic) {
  // No listener is attached: the graphic is const here, and its single OnChange could not serve
  // several pictures.
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::LoadFromFile(const std::string& fileName) {
  std::string extension = ExtensionOf(fileName);
  const TClassInfo* graphicClass = FindGraphicClass(extension);
  if (!graphicClass)
    throw EInvalidGraphic(Format("Unsupported picture format (.%s): %s", extension.c_str(),
                                 fileName.c_str()));
  std::unique_ptr<TGraphic> graphic = CreateGraphic(graphicClass);
  graphic->LoadFromFile(fileName);
  TakeGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName) const {
  if (graphic_) graphic_->SaveToFile(fileName);
}

}  // namespace kv

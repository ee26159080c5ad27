// Pictures: the graphic base, the 24/32-bit bitmap, the picture holder and the registry of picture
// file formats by extension. Pixels are kept as the window system keeps them: blue, green, red
// (and alpha), top row first.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/class_registry.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace kv {

// A picture that cannot be read, written or converted.
KV_EXCEPTION(EInvalidGraphic, Exception);

// Largest width or height a picture reader accepts, and the largest pixel count (so that a
// 4-byte-per-pixel copy stays below 1 GiB).
constexpr size_t kMaxPictureDimension = 32768;
constexpr size_t kMaxPicturePixels = size_t(1) << 28;

// Raises EInvalidGraphic "<format>: image size WxH is too large" when a decoded picture would
// exceed the limits above, or "<format>: empty image size" for negative sizes.
void CheckPictureSize(const char* format, int64_t width, int64_t height);

// The most pixels a picture read from a file may have: a setting, 8192 x 8192 unless changed, so that
// a small file declaring a huge picture is refused instead of decoded (values above
// kMaxPicturePixels are lowered to it).
size_t PicturePixelBudget();
void SetPicturePixelBudget(size_t pixels);
// Compressed data standing for more than this many pixels a byte (beyond the first
// kPictureFreePixels) is far too short for its declared size, whatever it holds.
constexpr size_t kMaxPixelsPerDataByte = 1024;
constexpr size_t kPictureFreePixels = size_t(1) << 20;
// Why a picture of that size cannot be decoded from `dataBytes` bytes ("is too large", "is over the
// pixel budget", "has far too little data"), or nullptr when it may be.
const char* PictureDecodeFault(int64_t width, int64_t height, size_t dataBytes);
// Raises EInvalidGraphic "<format>: image size WxH <fault>" for a PictureDecodeFault.
void CheckPictureToDecode(const char* format, int64_t width, int64_t height, size_t dataBytes);

class TBitmap;

// Base of every picture kind (bitmap, JPEG, Targa).
class TGraphic : public TObject {
  KV_CLASS(TGraphic)
public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // True when the picture has no pixels.
  bool Empty() const { return Width() == 0 || Height() == 0; }
  // Reads the picture from the stream's position; raises on a broken picture.
  virtual void LoadFromStream(TStream& stream) = 0;
  // Writes the picture in its own file format.
  virtual void SaveToStream(TStream& stream) const = 0;
  // File forms of the two above; errors name the file.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  // The picture as a 24- or 32-bit bitmap (what drawing it on a bitmap gives).
  virtual void DrawTo(TBitmap& dest) const = 0;
  // A new picture of the same kind and content.
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  std::function<void()> OnChange;  // called after the content changed

protected:
  void Changed() const {
    if (OnChange) OnChange();
  }
};

// Bytes a pixel of a bitmap takes.
enum class TPixelFormat { pf24bit, pf32bit };

// A device-independent bitmap: blue, green, red (and alpha) bytes, rows top first, no row padding.
// Loads and saves the Windows BMP format.
class TBitmap : public TGraphic {
  KV_CLASS(TBitmap)
public:
  TBitmap() = default;
  TBitmap(int width, int height, TPixelFormat format) { SetSize(width, height, format); }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  TPixelFormat PixelFormat() const { return format_; }
  int BytesPerPixel() const { return format_ == TPixelFormat::pf32bit ? 4 : 3; }
  size_t RowSize() const { return size_t(width_) * BytesPerPixel(); }
  // Resizes to width x height in the given format; new pixels are zero.
  void SetSize(int width, int height, TPixelFormat format);
  void SetPixelFormat(TPixelFormat format) { SetSize(width_, height_, format); }
  // First byte of a row; row 0 is the top row.
  uint8_t* ScanLine(int row) { return pixels_.data() + size_t(row) * RowSize(); }
  const uint8_t* ScanLine(int row) const { return pixels_.data() + size_t(row) * RowSize(); }
  std::vector<uint8_t>& Pixels() { return pixels_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }

  void LoadFromStream(TStream& stream) override;  // BMP
  void SaveToStream(TStream& stream) const override;  // BMP, 24 or 32 bits a pixel
  void DrawTo(TBitmap& dest) const override { dest.Assign(*this); }
  std::unique_ptr<TGraphic> Clone() const override;
  // Copies size, format and pixels of another bitmap.
  void Assign(const TBitmap& source);
  // Takes over decoded pixels (top row first) in one move.
  void Adopt(int width, int height, TPixelFormat format, std::vector<uint8_t> pixels);

private:
  int width_ = 0, height_ = 0;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  std::vector<uint8_t> pixels_;
};

// Holds one graphic of any registered kind; loads files by their extension.
class TPicture : public TObject {
  KV_CLASS(TPicture)
public:
  // The graphic, read-only: it may be shared with other pictures.
  const TGraphic* Graphic() const { return graphic_.get(); }
  // Stores a copy of the graphic (nullptr empties the picture).
  void SetGraphic(const TGraphic* graphic);
  // Takes ownership of the graphic; its own changes are the picture's.
  void TakeGraphic(std::unique_ptr<TGraphic> graphic);
  // Holds a graphic that others hold too, without a copy; nobody changes it.
  void ShareGraphic(std::shared_ptr<const TGraphic> graphic);
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  // Loads the file with the graphic kind registered for its extension; raises EInvalidGraphic
  // "Unsupported picture format ...", or the reader's error, naming the file.
  void LoadFromFile(const std::string& fileName);
  // Saves the graphic in its own format (nothing when empty).
  void SaveToFile(const std::string& fileName) const;
  void Assign(const TPicture& source) { SetGraphic(source.Graphic()); }

  std::function<void()> OnChange;  // called after the graphic was replaced or changed

  // Registers a graphic class for a file extension (without its dot), searched case-insensitively;
  // a later registration of an extension wins.
  static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                 const TClassInfo* graphicClass);
  static void UnregisterGraphicClass(const TClassInfo* graphicClass);
  // The class registered for the extension (without dot), nullptr when none.
  static const TClassInfo* FindGraphicClass(const std::string& extension);

private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::shared_ptr<const TGraphic> graphic_;
};

// Makes an empty graphic of a registered class.
std::unique_ptr<TGraphic> CreateGraphic(const TClassInfo* graphicClass);

}  // namespace kv

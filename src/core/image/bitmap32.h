// TGLBitmap32, the in-memory RGBA image every texture uploads, and the gamma, brightness and pixel
// order helpers that image readers share.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/image/graphics.h"
#include "core/image/texture_types.h"
#include "platform/class_registry.h"

namespace kv {

// 8-bit red, green, blue and alpha per pixel; stored row 0 is the bottom row of the picture.
class TGLBitmap32 : public TObject {
  KV_CLASS(TGLBitmap32)
public:
  TGLBitmap32() = default;

  // Copies from nullptr (empties), another TGLBitmap32, a 24/32-bit TBitmap (rows turned bottom-up
  // unless KeepRowOrderOnAssign) or any other graphic (drawn first, stretched to a multiple of 4
  // pixels wide); anything else raises EConvertError.
  void Assign(const TObject* source);
  // A 32-bit bitmap of the same pixels, top row first (nullptr when Blank).
  std::unique_ptr<TBitmap> CreatePlatformBitmap() const;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int DataSize() const { return dataSize_; }
  uint8_t* Data() { return data_.data(); }
  const uint8_t* Data() const { return data_.data(); }
  bool IsEmpty() const { return width_ == 0 || height_ == 0; }
  // Width rounded up to a multiple of 4; pixel memory reallocated (not rearranged) unless Blank.
  void ResizeWidth(int width);
  void ResizeHeight(int height);
  // First byte of a stored row.
  uint8_t* RowAddress(int row) { return data_.data() + size_t(row) * size_t(width_) * 4; }
  const uint8_t* RowAddress(int row) const { return data_.data() + size_t(row) * size_t(width_) * 4; }

  bool KeepRowOrderOnAssign() const { return keepRowOrderOnAssign_; }
  void SetKeepRowOrderOnAssign(bool keep) { keepRowOrderOnAssign_ = keep; }
  // A blank bitmap has a size but no pixel memory (for textures OpenGL fills itself).
  bool Blank() const { return blank_; }
  void SetBlank(bool blank);

  // Alpha := (red + green + blue) div 3.
  void AlphaFromIntensity();
  // Alpha := integer 255 * sqrt(intensity / 255).
  void AlphaFromSqrtIntensity();
  // Alpha := 0 where red, green, blue equal the key's low three bytes (red lowest), else 255.
  void AlphaFromColorKey(uint32_t key);
  void AlphaFromRGBKey(uint32_t rgb) { AlphaFromColorKey(rgb); }
  // Key from a platform colour's red, green and blue bytes (no system-colour lookup).
  void AlphaFromTColorKey(int32_t color) { AlphaFromColorKey(uint32_t(color) & 0xFFFFFF); }
  void FillAlpha(uint8_t value);
  void InvertAlphaChannel();
  // Red, green and blue through a brightness (factor >= 0) or gamma (> 0) table.
  void ApplyBrightness(float factor);
  void ApplyGamma(float gamma);
  // Replaces the pixels by a normal map of the green channel read as heights.
  void HeightToNormalMap(float scale, bool wrapHorizontally, bool wrapVertically);

  // Uploads the pixels to the bound texture of `target` (nothing when the data size is 0): at
  // their own size with non-power-of-two textures, else each side rounded up to a power of two,
  // both clamped to GL_MAX_TEXTURE_SIZE and answered in width and height; mipmaps as the min
  // filter asks. Float formats get an uninitialised GL_TEXTURE_2D.
  void UploadAsTextureSized(unsigned target, TGLMinFilter minFilter, int internalFormat, int& width, int& height);
  void UploadAsTexture(unsigned target, TGLMinFilter minFilter, int internalFormat) {
    int width, height;
    UploadAsTextureSized(target, minFilter, internalFormat, width, height);
  }

private:
  void ReadPlatformBitmap(const TBitmap& bitmap);
  void Reallocate();

  std::vector<uint8_t> data_;
  int width_ = 0, height_ = 0, dataSize_ = 0;
  bool keepRowOrderOnAssign_ = false;
  bool blank_ = false;
};

// Packed-buffer corrections; a count below 1 does nothing.
void ApplyGammaToRGB24(uint8_t* buffer, int pixelCount, float gamma);
void ApplyBrightnessToRGB24(uint8_t* buffer, int pixelCount, float factor);
void ApplyGammaToRGBA32(uint8_t* buffer, int pixelCount, float gamma);
void ApplyBrightnessToRGBA32(uint8_t* buffer, int pixelCount, float factor);

// Pixel order converters (source, destination, pixel count).
void BGRToRGBPixels(const uint8_t* source, uint8_t* dest, size_t count);
void BGRToRGBAPixels(const uint8_t* source, uint8_t* dest, size_t count);
void BGRAToRGBAPixels(const uint8_t* source, uint8_t* dest, size_t count);

// True for the 16- and 32-bit float RGBA internal formats (0x8814, 0x881A, 0x888A, 0x888B).
bool IsFloatTextureFormat(int internalFormat);

}  // namespace kv

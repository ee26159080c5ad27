// JPEG decoding through libjpeg-turbo. libjpeg reports fatal errors through a callback that must
// not return; it jumps back to the decoder, which then raises.
#include "core/image/jpeg_image.h"

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "core/persist/byte_reader.h"

namespace kv {

KV_CLASS_IMPL(TJPEGImage, TGraphic)

namespace {

std::atomic<int64_t> jpegDecodes{0};

struct TJpegErrors {
  jpeg_error_mgr manager;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  longjmp(errors->jump, 1);
}

// Stops a file of endless scans: each scan of a progressive file is another pass over the image.
void OnJpegProgress(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kMaxJpegScans) return;
  auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
  std::snprintf(errors->message, JMSG_LENGTH_MAX, "more than %d scans", kMaxJpegScans);
  longjmp(errors->jump, 1);
}

// Warnings are ignored, except a file that ends before its image data does.
void OnJpegMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) OnJpegError(info);
}

struct TJpegResult {
  int width = 0, height = 0;
  size_t consumed = 0;
  std::vector<uint8_t> pixels;  // blue, green, red, top row first
};

// Decodes into `result`; answers false with the library's message. No object with a destructor
// lives in this frame, so the error jump skips nothing.
bool DecodeJpeg(const uint8_t* data, size_t size, TJpegResult& result, char* message) {
  jpeg_decompress_struct info;
  TJpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = OnJpegError;
  errors.manager.emit_message = OnJpegMessage;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = OnJpegProgress;
  if (setjmp(errors.jump)) {
    std::strcpy(message, errors.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  if (const char* fault = PictureDecodeFault(info.image_width, info.image_height, size)) {
    std::snprintf(message, JMSG_LENGTH_MAX, "image size %ux%u %s", info.image_width, info.image_height, fault);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  size_t rowSize = size_t(info.output_width) * 3;
  result.width = int(info.output_width);
  result.height = int(info.output_height);
  result.pixels.resize(rowSize * info.output_height);
  if (cmyk) {
    // Adobe files store inverted CMYK; the colour is c*k, m*k, y*k over 255.
    result.consumed = 0;
    std::vector<uint8_t>& out = result.pixels;
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * 4, 1);
    bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
      size_t y = info.output_scanline;
      jpeg_read_scanlines(&info, row, 1);
      for (size_t x = 0; x < info.output_width; ++x) {
        const uint8_t* p = row[0] + x * 4;
        unsigned c = inverted ? p[0] : 255 - p[0], m = inverted ? p[1] : 255 - p[1];
        unsigned ye = inverted ? p[2] : 255 - p[2], k = inverted ? p[3] : 255 - p[3];
        uint8_t* o = out.data() + y * rowSize + x * 3;
        o[0] = uint8_t(ye * k / 255), o[1] = uint8_t(m * k / 255), o[2] = uint8_t(c * k / 255);
      }
    }
  } else {
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = result.pixels.data() + size_t(info.output_scanline) * rowSize;
      jpeg_read_scanlines(&info, &row, 1);
    }
  }
  jpeg_finish_decompress(&info);
  result.consumed = size - info.src->bytes_in_buffer;
  jpeg_destroy_decompress(&info);
  return true;
}

// Encodes 24-bit blue-green-red rows into `out`; answers false with the library's message. As in
// DecodeJpeg, nothing with a destructor lives in this frame.
bool EncodeJpeg(const TBitmap& source, int quality, unsigned char** out, unsigned long* size, char* message) {
  jpeg_compress_struct info;
  TJpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = OnJpegError;
  if (setjmp(errors.jump)) {
    std::memcpy(message, errors.message, JMSG_LENGTH_MAX);
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, size);
  info.image_width = JDIMENSION(source.Width());
  info.image_height = JDIMENSION(source.Height());
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(source.ScanLine(int(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

void TJPEGImage::Compress(const TBitmap& source, int quality) {
  if (source.Empty()) throw EInvalidGraphic("JPEG error: cannot encode an empty image");
  if (quality < 1 || quality > 100) throw EInvalidGraphic("JPEG error: quality must be 1 to 100");
  // libjpeg takes three bytes a pixel: drop a 32-bit bitmap's alpha.
  TBitmap rgb(source.Width(), source.Height(), TPixelFormat::pf24bit);
  const int step = source.BytesPerPixel();
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) std::memcpy(rgb.ScanLine(y) + x * 3, source.ScanLine(y) + x * step, 3);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {};
  const bool encoded = EncodeJpeg(rgb, quality, &out, &size, message);
  const std::string bytes = encoded ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
  std::free(out);
  if (!encoded) throw EInvalidGraphic(std::string("JPEG error: ") + message);
  TMemoryStream stream(bytes);
  LoadFromStream(stream);
}

void TJPEGImage::LoadFromStream(TStream& stream) {
  TStreamBytes bytes(stream);
  TJpegResult result;
  char message[JMSG_LENGTH_MAX] = {};
  if (!DecodeJpeg(bytes.Data(), bytes.Size(), result, message))
    throw EInvalidGraphic(std::string("JPEG error: ") + message);
  ++jpegDecodes;
  data_.assign(reinterpret_cast<const char*>(bytes.Data()), result.consumed);
  bytes.Finish(result.consumed);
  bitmap_.Adopt(result.width, result.height, TPixelFormat::pf24bit, std::move(result.pixels));
  Changed();
}

int64_t JpegDecodeCount() { return jpegDecodes.load(); }

void TJPEGImage::SaveToStream(TStream& stream) const {
  stream.WriteBuffer(data_.data(), int64_t(data_.size()));
}

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
  auto copy = std::make_unique<TJPEGImage>();
  copy->data_ = data_;
  copy->bitmap_.Assign(bitmap_);
  return copy;
}

}  // namespace kv

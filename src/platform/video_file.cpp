// The video track of a media file through FFmpeg.
#include "platform/video_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/av_library.h"

namespace kv {

namespace {
// kMaxVideoPixels as FFmpeg's decoders take it in an option.
const char* const kMaxPixelsText = "33177600";
// The option text and the constant have to agree: 7680 x 4320 is 33177600, and a change to one
// alone stops the build here.
static_assert(kMaxVideoPixels == 33177600);
}  // namespace

// Owns the FFmpeg objects of one open file. The pointers start null and are filled step by step,
// so when the TVideoFile constructor throws half-way, state_ is destroyed and releases just what
// was made.
struct TVideoFile::TCodecState {
  explicit TCodecState(const TAvLibrary& library) : av(library) {}
  const TAvLibrary& av;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  // Seconds per timestamp unit, and the stream's first timestamp in seconds, which NextFrame
  // subtracts so that times count from the start of the video.
  double timeBase = 0, startTime = 0;
  // Set once the decoder has been told that no more input comes; from then on DecodeNext reads no
  // packets.
  bool draining = false;
  std::string lastError;  // of the last packet the decoder refused

  // These FFmpeg calls accept null objects, so a partly filled state needs no tests here.
  ~TCodecState() {
    av.sws_freeContext(scaler);
    av.av_packet_free(&packet);
    av.av_frame_free(&frame);
    av.avcodec_free_context(&codec);
    av.avformat_close_input(&format);
  }

  std::string ErrorText(int code) const {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(code, text, sizeof text);
    return text;
  }
};

TVideoFile::TVideoFile(const std::string& fileName) : fileName_(fileName) {
  std::string missing;
  const TAvLibrary* library = AvLibrary(missing);
  if (!library) Fail(missing);
  state_ = std::make_unique<TCodecState>(*library);
  TCodecState& s = *state_;
  if (int r = s.av.avformat_open_input(&s.format, fileName.c_str(), nullptr, nullptr); r < 0) Fail(s.ErrorText(r));
  CheckHeaderCounts();  // as the header gives them, before anything decodes
  {
    // Probing decodes a frame of each stream: its decoder refuses pictures past the bound before
    // it makes room for them.
    std::vector<AVDictionary*> options(s.format->nb_streams, nullptr);
    for (AVDictionary*& streamOptions : options) s.av.av_dict_set(&streamOptions, "max_pixels", kMaxPixelsText, 0);
    // Takes one dictionary per stream, in stream order, which is why the vector has nb_streams
    // entries.
    const int r = s.av.avformat_find_stream_info(s.format, options.data());
    // Freed before the result is judged, because Fail throws and the dictionaries would leak.
    for (AVDictionary*& streamOptions : options) s.av.av_dict_free(&streamOptions);
    if (r < 0) Fail(s.ErrorText(r));
  }
  // Probing may have filled in sizes that the header left open, so the same checks run again.
  CheckHeaderCounts();
  const AVCodec* decoder = nullptr;
  s.stream = s.av.av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  // This code is negative too, so it has to be tested before the general case below to keep its
  // own message.
  if (s.stream == AVERROR_DECODER_NOT_FOUND) Fail("no decoder for its video track");
  if (s.stream < 0) Fail("no video track");
  AVStream* stream = s.format->streams[s.stream];
  s.codec = s.av.avcodec_alloc_context3(decoder);
  s.frame = s.av.av_frame_alloc();
  s.packet = s.av.av_packet_alloc();
  if (!s.codec || !s.frame || !s.packet) Fail("out of memory");
  if (int r = s.av.avcodec_parameters_to_context(s.codec, stream->codecpar); r < 0) Fail(s.ErrorText(r));
  // This codec context is new and knows nothing of the options used for probing, so it gets the
  // bound again, before it opens.
  s.codec->max_pixels = kMaxVideoPixels;
  if (int r = s.av.avcodec_open2(s.codec, decoder, nullptr); r < 0) Fail(s.ErrorText(r));
  s.timeBase = av_q2d(stream->time_base);
  // A time base of 1/90000 and a start of 9000 give 0.1 seconds; a stream without a start time
  // counts from 0.
  s.startTime = stream->start_time == AV_NOPTS_VALUE ? 0 : double(stream->start_time) * s.timeBase;
  const AVRational rate = s.av.av_guess_frame_rate(s.format, stream, nullptr);
  // The duration is the inverse of the rate: 25/1 gives 0.04 seconds. An unknown rate keeps the
  // default, and the clamp keeps odd rates between a millisecond and a second.
  if (rate.num > 0 && rate.den > 0) frameDuration_ = std::clamp(av_q2d(av_inv_q(rate)), 0.001, 1.0);
  if (!DecodeNext()) Fail(s.lastError.empty() ? "no video frame" : "its first picture does not decode: " + s.lastError);
  width_ = s.frame->width;
  height_ = s.frame->height;
  if (width_ <= 0 || height_ <= 0) Fail("a video frame without size");
  CheckPictureSize(width_, height_);
  // NextFrame has to hand this picture out before it decodes again, since DecodeNext reuses the
  // same AVFrame.
  pending_ = true;
}

void TVideoFile::CheckPictureSize(int width, int height) const {
  // Widened before multiplying, as 65536 x 65536 does not fit an int. A size still unknown (0 x 0)
  // passes.
  if (int64_t(width) * height > kMaxVideoPixels)
    Fail("its pictures of " + std::to_string(width) + " x " + std::to_string(height) + " pixels are too large");
}

void TVideoFile::CheckHeaderCounts() const {
  const AVFormatContext& format = *state_->format;
  std::error_code error;
  // If the file's size cannot be read, error is set and only the picture sizes are checked below.
  const uintmax_t bytes = std::filesystem::file_size(fileName_, error);
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream& stream = *format.streams[i];
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    CheckPictureSize(stream.codecpar->width, stream.codecpar->height);
    // No frame takes less than a byte of its file: a header that gives more frames tells lies.
    if (!error && stream.nb_frames > 0 && uintmax_t(stream.nb_frames) > bytes)
      Fail("its header gives " + std::to_string(stream.nb_frames) + " frames, more than its " + std::to_string(bytes) +
           " bytes can hold");
  }
}

// Defined here, where TCodecState is complete, because unique_ptr needs the whole type to delete
// it.
TVideoFile::~TVideoFile() = default;

void TVideoFile::Fail(const std::string& reason) const {
  throw EMCIDeviceError("Cannot play \"" + fileName_ + "\": " + reason);
}

// Decodes the next frame of the track into state_->frame; false at its end. Packets the decoder
// refuses are skipped (their reason is kept); a decoder that fails ends the track.
bool TVideoFile::DecodeNext() {
  TCodecState& s = *state_;
  for (;;) {
    // Output is asked for before input is given: one packet may yield no frame or several, and the
    // decoder is emptied before it gets the next one.
    const int received = s.av.avcodec_receive_frame(s.codec, s.frame);
    if (received == 0) return true;
    if (received == AVERROR_EOF) return false;
    if (received != AVERROR(EAGAIN)) Fail(s.ErrorText(received));
    // A decoder that still asks for input after the final packet would otherwise keep this loop
    // running.
    if (s.draining) return false;
    if (s.av.av_read_frame(s.format, s.packet) < 0) {
      // The end of the file, or data that stops: what the decoder holds still comes out.
      s.draining = true;
      // A null packet switches the decoder to draining, so frames it held back for reordering come
      // out before AVERROR_EOF.
      s.av.avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (s.packet->stream_index == s.stream) {
      const int r = s.av.avcodec_send_packet(s.codec, s.packet);
      if (r < 0 && r != AVERROR(EAGAIN)) s.lastError = s.ErrorText(r);
    }
    // Releases packets of other streams as well; each successful av_read_frame hands over a
    // reference.
    s.av.av_packet_unref(s.packet);
  }
}

bool TVideoFile::NextFrame(TVideoFrame& out, int width, int height) {
  if (ended_) return false;
  if (!pending_) {
    try {
      // The comma expression records the end and returns false, so later calls stop at the first
      // line.
      if (!DecodeNext()) return ended_ = true, false;
    } catch (const EMCIDeviceError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return ended_ = true, false;
    }
  }
  pending_ = false;
  TCodecState& s = *state_;
  AVFrame* f = s.frame;
  if (width <= 0 || height <= 0) width = f->width, height = f->height;
  // Reuses the scaler while sizes and pixel format stay the same and replaces it when the stream
  // or the caller changes them.
  s.scaler = s.av.sws_getCachedContext(s.scaler, f->width, f->height, AVPixelFormat(f->format), width, height,
                                       AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.scaler) {
    std::fprintf(stderr, "Cannot play \"%s\": no conversion of its pictures\n", fileName_.c_str());
    return ended_ = true, false;
  }
  out.Width = width;
  out.Height = height;
  out.Rgb.resize(size_t(width) * size_t(height) * 3);
  uint8_t* planes[4] = {out.Rgb.data(), nullptr, nullptr, nullptr};
  // Rows are packed without padding: a width of 640 gives 1920 bytes per row.
  int strides[4] = {width * 3, 0, 0, 0};
  s.av.sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides);
  const int64_t stamp = f->best_effort_timestamp;
  // A frame without a timestamp follows the last one by a frame's duration. For the very first
  // this gives -1 + 0.04 = -0.96, which the max below turns into 0.
  double time = stamp == AV_NOPTS_VALUE ? lastTime_ + frameDuration_ : double(stamp) * s.timeBase - s.startTime;
  // Times do not run backwards: after 2.00 at 25 frames per second, a stamp of 1.50 becomes 2.04.
  if (lastTime_ >= 0 && time < lastTime_) time = lastTime_ + frameDuration_;
  out.Time = lastTime_ = std::max(time, 0.0);
  s.av.av_frame_unref(f);
  return true;
}

}  // namespace kv

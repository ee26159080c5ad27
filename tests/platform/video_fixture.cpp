// Solid-colour test videos through libavformat and libavcodec's MPEG-4 encoder.
#include "platform/video_fixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <FL/Fl.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/run_loop_until.h"

namespace kv::test {

namespace {

// Makes media files for tests: videos encoded through FFmpeg, a PNG put together byte by byte, and
// finished videos whose header bytes are patched in place. WriteSolidColourVideo opens its
// encoders, then the file, and writes the header; frames then pass through TTrackEncoder::Encode,
// which writes the resulting packets into the shared format context until the trailer closes the
// file. Negative FFmpeg results become std::runtime_error through Check. The two header setters
// need a file that is already complete, since they read it whole and write it back at the same
// length.
void AppendBigEndian(std::string& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char((value >> shift) & 0xFF));
}

// CRC-32 one bit at a time, lowest bit first, as PNG chunks need it. 0 - (crc & 1) is all ones
// when the low bit is set and zero otherwise, so the polynomial is mixed in without a branch.
uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// The length counts the data alone, while the checksum covers type and data together. An empty
// IEND thus has length 0 but still a checksum over its four letters.
void AppendPngChunk(std::string& png, const std::string& type, const std::string& data) {
  AppendBigEndian(png, uint32_t(data.size()));
  const std::string typed = type + data;
  png += typed;
  AppendBigEndian(png, Crc32(typed));
}

// FFmpeg reports errors as negative numbers; zero and positive results are successes and pass.
void Check(int result, const char* what) {
  if (result < 0) throw std::runtime_error(std::string("test video: ") + what + " failed (" + std::to_string(result) + ")");
}

// BT.601 studio-range YUV of an RGB colour, as the decoder converts it back.
void FillSolid(AVFrame* frame, uint32_t rgb) {
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  // The added 0.5 rounds, because the cast cuts off the fraction. Pure red, 0xFF0000, gives y =
  // 82, u = 90 and v = 240.
  const auto y = uint8_t(16 + 0.257 * r + 0.504 * g + 0.098 * b + 0.5);
  const auto u = uint8_t(128 - 0.148 * r - 0.291 * g + 0.439 * b + 0.5);
  const auto v = uint8_t(128 + 0.439 * r - 0.368 * g - 0.071 * b + 0.5);
  // Rows start linesize bytes apart, which may be more than the width because of padding, so each
  // row is filled on its own.
  for (int row = 0; row < frame->height; ++row) std::fill_n(frame->data[0] + row * frame->linesize[0], frame->width, y);
  // In 4:2:0 the two colour planes have half the width and half the height of the brightness
  // plane.
  for (int row = 0; row < frame->height / 2; ++row) {
    std::fill_n(frame->data[1] + row * frame->linesize[1], frame->width / 2, u);
    std::fill_n(frame->data[2] + row * frame->linesize[2], frame->width / 2, v);
  }
}

// One track's encoder, writing its packets into `format`.
struct TTrackEncoder {
  // Borrowed: the caller frees the format context, and the stream belongs to that context. The
  // codec context and the packet are this object's own and go in its destructor.
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = av_packet_alloc();
  TTrackEncoder(AVFormatContext* f, AVCodecID id) : format(f) {
    const AVCodec* encoder = avcodec_find_encoder(id);
    if (!encoder) throw std::runtime_error("test video: no encoder");
    stream = avformat_new_stream(format, nullptr);
    codec = avcodec_alloc_context3(encoder);
    // Some containers keep the codec's setup data in their own header instead of in the packets.
    // The encoder has to know this before Open.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  ~TTrackEncoder() {
    av_packet_free(&packet);
    avcodec_free_context(&codec);
  }
  // Call it once the codec's fields are set and before the container header is written, since the
  // header is made from the stream parameters copied here.
  void Open() {
    Check(avcodec_open2(codec, codec->codec, nullptr), "open encoder");
    Check(avcodec_parameters_from_context(stream->codecpar, codec), "parameters");
    stream->time_base = codec->time_base;
  }
  // Sends a frame (nullptr flushes) and writes every packet that comes out.
  void Encode(AVFrame* frame) {
    Check(avcodec_send_frame(codec, frame), "send_frame");
    for (;;) {
      // EAGAIN means the encoder wants another frame first, and EOF that a flush has drained it.
      // Both are normal ends of the loop; other negative results raise.
      const int r = avcodec_receive_packet(codec, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
      Check(r, "receive_packet");
      // The muxer may replace the stream's time base when it writes the header, so times are
      // converted here. Time 3 in 1/25 s becomes 1536 if the stream counts in 1/12800 s.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // This call takes over the packet's data and leaves the packet blank, so the same packet can
      // serve the next turn without being unreferenced.
      Check(av_interleaved_write_frame(format, packet), "write_frame");
    }
  }
};

using TFramePtr = std::unique_ptr<AVFrame, void (*)(AVFrame*)>;
TFramePtr NewFrame() {
  return TFramePtr(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
}

void EncodePictures(TTrackEncoder& video, const std::vector<TSolidFrames>& frames) {
  TFramePtr frame = NewFrame();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = video.codec->width;
  frame->height = video.codec->height;
  Check(av_frame_get_buffer(frame.get(), 0), "frame buffer");
  int64_t pts = 0;
  for (const TSolidFrames& run : frames) {
    for (int i = 0; i < run.Count; ++i) {
      // The encoder may still hold a reference to the buffer of the previous picture. This gives
      // the frame a buffer of its own in that case, so that filling it cannot change a picture
      // already sent.
      Check(av_frame_make_writable(frame.get()), "writable frame");
      FillSolid(frame.get(), run.Rgb);
      // Times count pictures in the codec's time base and run on across colours: runs of 3 and 2
      // frames get 0 to 4.
      frame->pts = pts++;
      video.Encode(frame.get());
    }
  }
  // The null frame flushes pictures the encoder still holds; without it the end of the video could
  // be missing.
  video.Encode(nullptr);
}

// A 440 Hz tone of `samples` samples.
void EncodeTone(TTrackEncoder& sound, int64_t samples) {
  constexpr int kBlock = 1024;
  TFramePtr frame = NewFrame();
  for (int64_t at = 0; at < samples; at += kBlock) {
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = sound.codec->sample_rate;
    // The last block takes what is left: 2500 samples go out as 1024, 1024 and 452.
    frame->nb_samples = int(std::min<int64_t>(kBlock, samples - at));
    Check(av_channel_layout_copy(&frame->ch_layout, &sound.codec->ch_layout), "layout");
    Check(av_frame_get_buffer(frame.get(), 0), "sound buffer");
    auto* out = reinterpret_cast<int16_t*>(frame->data[0]);
    for (int i = 0; i < frame->nb_samples; ++i)
      out[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(at + i) / sound.codec->sample_rate));
    // The sound codec's time base is one sample, so the sample position is the time. The sine
    // above also counts from `at`, which keeps the wave unbroken between blocks.
    frame->pts = at;
    sound.Encode(frame.get());
    // Drops the buffer and resets the frame's fields, which is why format, rate and layout are set
    // again on each turn.
    av_frame_unref(frame.get());
  }
  sound.Encode(nullptr);
}

}  // namespace

void WriteSolidColourVideo(const std::filesystem::path& file, int width, int height, int framesPerSecond,
                           const std::vector<TSolidFrames>& frames, int soundFrequency) {
  AVFormatContext* format = nullptr;
  Check(avformat_alloc_output_context2(&format, nullptr, nullptr, file.c_str()), "output context");
  // Declared before the encoders so that it is destroyed after them, on an exception too. The file
  // is closed separately because freeing the context does not do it; pb is still null if the
  // failure came before the file was opened.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owned(format, [](AVFormatContext* f) {
    if (f->pb) avio_closep(&f->pb);
    avformat_free_context(f);
  });
  TTrackEncoder video(format, AV_CODEC_ID_MPEG4);
  video.codec->width = width;
  video.codec->height = height;
  video.codec->time_base = {1, framesPerSecond};
  video.codec->framerate = {framesPerSecond, 1};
  video.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  // At most four pictures from one key frame to the next.
  video.codec->gop_size = 4;
  video.codec->bit_rate = 400000;
  video.Open();
  std::unique_ptr<TTrackEncoder> sound;
  if (soundFrequency) {
    sound = std::make_unique<TTrackEncoder>(format, AV_CODEC_ID_PCM_S16LE);
    sound->codec->sample_fmt = AV_SAMPLE_FMT_S16;
    sound->codec->sample_rate = soundFrequency;
    sound->codec->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    sound->codec->time_base = {1, soundFrequency};
    sound->Open();
  }
  // Both encoders are open by now, because the header written next needs the parameters of every
  // track.
  Check(avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE), "open file");
  Check(avformat_write_header(format, nullptr), "header");
  EncodePictures(video, frames);
  if (sound) {
    int64_t count = 0;
    for (const TSolidFrames& run : frames) count += run.Count;
    // Samples for the video's length: 50 frames at 25 per second and 8000 Hz give 50 * 8000 / 25 =
    // 16000, two seconds. Multiplying first keeps the division from losing part of a second.
    EncodeTone(*sound, count * soundFrequency / framesPerSecond);
  }
  Check(av_write_trailer(format), "trailer");
}

// Reads three bytes in the order red, green, blue; the shift goes 16, 8, 0 to pick the matching
// part of `rgb`.
bool NearColour(const uint8_t* pixel, uint32_t rgb, int tolerance) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(pixel[c]) - int((rgb >> (16 - 8 * c)) & 0xFF)) > tolerance) return false;
  return true;
}

bool PumpUntil(const std::function<bool()>& done, double seconds) {
  return RunLoopUntil(done, seconds);
}

void PumpFor(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) Fl::wait(0.005);
}

std::string HugePngHeader(int width, int height) {
  std::string header;
  AppendBigEndian(header, uint32_t(width));
  AppendBigEndian(header, uint32_t(height));
  // The explicit length keeps the zero bytes, at which a plain literal would end; the data chunk
  // below needs it for the same reason.
  header += std::string("\x10\x02\x00\x00\x00", 5);  // 16 bits, RGB, deflate, no filter, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  AppendPngChunk(png, "IHDR", header);
  AppendPngChunk(png, "IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
  AppendPngChunk(png, "IEND", "");
  return png;
}

void SetMovHeaderPictureSize(const std::filesystem::path& file, int width, int height) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  in.close();
  // The visual sample entry: after its type, 6 reserved bytes, the data reference index and 16
  // bytes of version, vendor and qualities, the width and height in 16 bits each. The track header
  // (version 0) gives them too, in 16.16 fixed point, after its type and 76 bytes.
  // The track becomes one of raw pictures without a decoder configuration: an MPEG-4 track's
  // configuration would give the size instead.
  const size_t entry = bytes.find("mp4v"), track = bytes.find("tkhd"), configuration = bytes.find("esds");
  if (entry == std::string::npos || track == std::string::npos || configuration == std::string::npos ||
      bytes[track + 4] != 0)
    throw std::runtime_error("test video: no MPEG-4 sample entry or version 0 track header in " + file.string());
  // Both new names have four letters like the old ones, so box sizes and file offsets stay valid.
  // Readers skip a "free" box.
  bytes.replace(entry, 4, "raw ");
  bytes.replace(configuration, 4, "free");
  // Writes the highest byte first, as QuickTime does: 320 in two bytes is 0x01 0x40.
  auto put = [&](size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + size_t(i)] = char((value >> (8 * (size - 1 - i))) & 0xFF);
  };
  // Counted from the type's first letter: 4 for the type, 6 reserved, 2 for the index and 16 more
  // make 28, with the height two bytes on.
  put(entry + 28, uint32_t(width), 2);
  put(entry + 30, uint32_t(height), 2);
  // 4 bytes of type and 76 more make 80. The shift puts the size into the whole-number half of
  // 16.16: 320 becomes 0x01400000.
  put(track + 80, uint32_t(width) << 16, 4);
  put(track + 84, uint32_t(height) << 16, 4);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void SetAviHeaderFrameCount(const std::filesystem::path& file, uint32_t count) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  in.close();
  // The stream header chunk ("strh", its size): its type, handler, flags, priority and language,
  // initial frames, scale, rate and start, then its length in frames, little-endian.
  size_t type = bytes.find("strh");
  while (type != std::string::npos && bytes.compare(type + 8, 4, "vids") != 0) type = bytes.find("strh", type + 4);
  if (type == std::string::npos) throw std::runtime_error("test video: no video stream header in " + file.string());
  // 8 skips the chunk's name and size, and 32 the fields before the length. The lowest byte comes
  // first: 300 is stored as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) bytes[type + 8 + 32 + size_t(i)] = char((count >> (8 * i)) & 0xFF);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace kv::test

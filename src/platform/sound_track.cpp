// Sound tracks of media files through FFmpeg.
#include "platform/sound_track.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/av_library.h"

namespace kv {

namespace {

// Decodes the audio of a media file into 16-bit stereo samples and cuts WAV files out of them.
// DecodeSoundTrack opens the file, feeds the packets of the chosen stream to the codec, and has
// TTrackDecoder::Append convert each frame and add it to the track. TTrackDecoder owns the FFmpeg
// objects, so every return path frees them. SoundTrackWav works on the finished track alone and
// needs no FFmpeg.
struct TTrackDecoder {
  explicit TTrackDecoder(const TAvLibrary& library) : av(library) {}
  // Must stay ahead of frame and packet, whose initialisers call through it.
  const TAvLibrary& av;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = av.av_frame_alloc();
  AVPacket* packet = av.av_packet_alloc();
  SwrContext* resampler = nullptr;
  // These FFmpeg calls accept pointers that are still null, so decoding may stop at any stage of
  // the setup.
  ~TTrackDecoder() {
    av.swr_free(&resampler);
    av.av_packet_free(&packet);
    av.av_frame_free(&frame);
    av.avcodec_free_context(&codec);
    av.avformat_close_input(&format);
  }

  // Appends the frame converted to 16-bit stereo at the track's rate; false when it cannot.
  bool Append(TSoundTrack& track) {
    // Built from the first frame, where the real sample format, layout and rate are known.
    if (!resampler) {
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO, source{};
      // A frame may carry only a channel count; the default layout for that count is used then,
      // such as stereo for 2.
      if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av.av_channel_layout_default(&source, frame->ch_layout.nb_channels);
      } else if (av.av_channel_layout_copy(&source, &frame->ch_layout) < 0) {
        return false;
      }
      track.Frequency = frame->sample_rate;
      // Input and output rates are equal, so only the sample format and the channel layout change.
      const int r = av.swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, track.Frequency, &source,
                                           AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
      av.av_channel_layout_uninit(&source);
      if (r < 0 || av.swr_init(resampler) < 0) return false;
    }
    // An upper bound per channel: the vector grows by twice that for left and right, then shrinks
    // to what was made. If 1024 come out, 2048 values stay.
    const int room = av.swr_get_out_samples(resampler, frame->nb_samples);
    if (room < 0) return false;
    const size_t at = track.Samples.size();
    track.Samples.resize(at + size_t(room) * 2);
    // Taken after the resize, which may move the samples.
    auto* out = reinterpret_cast<uint8_t*>(track.Samples.data() + at);
    const int made = av.swr_convert(resampler, &out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (made < 0) return false;
    track.Samples.resize(at + size_t(made) * 2);
    return true;
  }
};

}  // namespace

bool DecodeSoundTrack(const std::string& fileName, const std::atomic<bool>& cancel, TSoundTrack& track) {
  track = {};
  auto fail = [&](const std::string& reason) {
    std::fprintf(stderr, "\"%s\": its sound track is not played: %s\n", fileName.c_str(), reason.c_str());
    track = {};
    return false;
  };
  std::string missing;
  const TAvLibrary* library = AvLibrary(missing);
  if (!library) return fail(missing);
  TTrackDecoder d(*library);
  if (!d.frame || !d.packet) return false;
  if (d.av.avformat_open_input(&d.format, fileName.c_str(), nullptr, nullptr) < 0) return false;
  if (d.av.avformat_find_stream_info(d.format, nullptr) < 0) return false;
  const AVCodec* decoder = nullptr;
  const int stream = d.av.av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  // Audio without a decoder is reported, while a file with no audio stream just returns false
  // without a message.
  if (stream == AVERROR_DECODER_NOT_FOUND) return fail("no decoder for it");
  if (stream < 0) return false;
  d.codec = d.av.avcodec_alloc_context3(decoder);
  if (!d.codec || d.av.avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar) < 0 ||
      d.av.avcodec_open2(d.codec, decoder, nullptr) < 0)
    return fail("its decoder does not open");
  size_t limit = 0;  // in samples, once the rate is known
  bool draining = false;
  while (!cancel) {
    const int received = d.av.avcodec_receive_frame(d.codec, d.frame);
    if (received == 0) {
      if (!d.Append(track)) return fail("its samples do not convert");
      // At 48000 Hz this is 600 * 48000 * 2 = 57600000 values.
      if (!limit) limit = size_t(kMaxSoundTrackSeconds * track.Frequency) * 2;
      if (track.Samples.size() >= limit) {
        std::fprintf(stderr, "\"%s\": its sound track stops after %.0f seconds\n", fileName.c_str(), kMaxSoundTrackSeconds);
        // The last frame may run past the limit, so the excess is cut off. A shortened track still
        // counts as success.
        track.Samples.resize(limit);
        return true;
      }
      continue;
    }
    // EAGAIN asks for another packet. Any other result, or EAGAIN when no packets are left, ends
    // the track, and what was decoded so far is kept.
    if (received != AVERROR(EAGAIN) || draining) return !track.Samples.empty();
    if (d.av.av_read_frame(d.format, d.packet) < 0) {
      draining = true;
      // The null packet tells the codec that the input is over, so it hands out the frames it
      // still holds.
      d.av.avcodec_send_packet(d.codec, nullptr);
      continue;
    }
    // A damaged packet is skipped: the track goes on after it.
    if (d.packet->stream_index == stream) d.av.avcodec_send_packet(d.codec, d.packet);
    // Releases the data of packets from other streams as well, before the packet is reused.
    d.av.av_packet_unref(d.packet);
  }
  // Reached only on cancel: the partial track is dropped.
  track = {};
  return false;
}

std::string SoundTrackWav(const TSoundTrack& track, double fromSeconds) {
  // Rounds down to a whole frame before doubling, so the data starts with a left sample. At 44100
  // Hz, 1.5 seconds gives 66150 * 2 = 132300; negative times start at 0.
  const size_t first = size_t(std::max(0.0, fromSeconds) * track.Frequency) * 2;
  if (first >= track.Samples.size() || track.Frequency <= 0) return {};
  const uint32_t dataBytes = uint32_t((track.Samples.size() - first) * 2);
  std::string wav(44, '\0');
  // Writes the lowest byte first, as RIFF requires: 44100 (0xAC44) becomes 44 AC.
  auto put = [&](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
  };
  std::memcpy(wav.data(), "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 of header, plus the data.
  put(4, 36 + dataBytes, 4);
  std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
  put(16, 16, 4);                              // format record size
  put(20, 1, 2);                               // PCM
  put(22, 2, 2);                               // channels
  put(24, uint32_t(track.Frequency), 4);
  put(28, uint32_t(track.Frequency) * 4, 4);   // bytes a second
  put(32, 4, 2);                               // bytes a frame
  put(34, 16, 2);                              // bits a sample
  std::memcpy(wav.data() + 36, "data", 4);
  put(40, dataBytes, 4);
  // The samples little-endian, as this machine stores them.
  wav.append(reinterpret_cast<const char*>(track.Samples.data() + first), dataBytes);
  return wav;
}

}  // namespace kv

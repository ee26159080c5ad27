// TAvLibrary: the FFmpeg functions the media player calls, resolved from FFmpeg's shared libraries
// when the first media file opens rather than linked into every program (together they pull in
// about a hundred further libraries that each start-up would otherwise map). The declarations and
// structure layouts still come from FFmpeg's headers, and the libraries loaded are the ones those
// headers describe (by their major version), so the table cannot point into a mismatched library.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <string>

namespace kv {

// FFmpeg's shared libraries, in the order they load.
enum TAvLibraryFile { alUtil, alCodec, alFormat, alScale, alResample, alFileCount };

// Every function the table holds, with the library that defines it.
#define KV_AV_FUNCTIONS(X)                                                                                   \
  X(alUtil, av_strerror) X(alUtil, av_log_set_level) X(alUtil, av_frame_alloc) X(alUtil, av_frame_free)      \
  X(alUtil, av_frame_unref) X(alUtil, av_channel_layout_default) X(alUtil, av_channel_layout_copy)           \
  X(alUtil, av_channel_layout_uninit) X(alUtil, av_dict_set) X(alUtil, av_dict_free)                        \
  X(alCodec, avcodec_alloc_context3) X(alCodec, avcodec_free_context)                                        \
  X(alCodec, avcodec_parameters_to_context) X(alCodec, avcodec_open2) X(alCodec, avcodec_receive_frame)      \
  X(alCodec, avcodec_send_packet) X(alCodec, av_packet_alloc) X(alCodec, av_packet_free)                     \
  X(alCodec, av_packet_unref)                                                                                \
  X(alFormat, avformat_open_input) X(alFormat, avformat_find_stream_info) X(alFormat, av_find_best_stream)   \
  X(alFormat, avformat_close_input) X(alFormat, av_read_frame) X(alFormat, av_guess_frame_rate)              \
  X(alScale, sws_getCachedContext) X(alScale, sws_scale) X(alScale, sws_freeContext)                         \
  X(alResample, swr_alloc_set_opts2) X(alResample, swr_init) X(alResample, swr_get_out_samples)              \
  X(alResample, swr_convert) X(alResample, swr_free)

// One pointer per function, named and typed as FFmpeg declares it.
struct TAvLibrary {
#define KV_AV_POINTER(file, name) decltype(&::name) name = nullptr;
  KV_AV_FUNCTIONS(KV_AV_POINTER)
#undef KV_AV_POINTER
};

// A shared-library name (or path) for each TAvLibraryFile.
using TAvLibraryNames = std::array<std::string, alFileCount>;

// The sonames of the libraries the headers were built against, e.g. "libavformat.so.59".
const TAvLibraryNames& AvLibraryNames();

// Loads `names` and fills `table`; false when a library does not load or lacks a function, with
// `reason` naming that library (and function) and what the loader said, and `table` untouched.
// The libraries that loaded stay loaded, also after a failure.
bool LoadAvLibrary(const TAvLibraryNames& names, TAvLibrary& table, std::string& reason);

// The process's table, loaded from AvLibraryNames on the first call (from any thread), with
// FFmpeg's own log silenced; nullptr when it could not be loaded, with `reason` as
// LoadAvLibrary gives it (the first failure stands for the whole run).
const TAvLibrary* AvLibrary(std::string& reason);

}  // namespace kv

// FFmpeg's libraries loaded with the dynamic loader on first use.
#include "platform/av_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace kv {

namespace {

#define KV_SONAME(library, major) "lib" #library ".so." AV_STRINGIFY(major)

std::string LoaderError() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

}  // namespace

const TAvLibraryNames& AvLibraryNames() {
  static const TAvLibraryNames names{
      KV_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), KV_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
      KV_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), KV_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),
      KV_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR)};
  return names;
}

bool LoadAvLibrary(const TAvLibraryNames& names, TAvLibrary& table, std::string& reason) {
  // Never closed, not even after a failure: FFmpeg's libraries and those they load are not made to
  // be unloaded (the memory their initialisation took would be left without its owner).
  std::array<void*, alFileCount> handles{};
  for (size_t i = 0; i < names.size(); ++i) {
    handles[i] = dlopen(names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handles[i]) {
      reason = "the library " + names[i] + " does not load: " + LoaderError();
      return false;
    }
  }
  TAvLibrary loaded;
  auto resolve = [&](TAvLibraryFile file, const char* name, auto& pointer) {
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(dlsym(handles[file], name));
    if (pointer) return true;
    reason = "the library " + names[file] + " has no function " + name;
    return false;
  };
#define KV_AV_RESOLVE(file, name) \
  if (!resolve(file, #name, loaded.name)) return false;
  KV_AV_FUNCTIONS(KV_AV_RESOLVE)
#undef KV_AV_RESOLVE
  table = loaded;
  return true;
}

const TAvLibrary* AvLibrary(std::string& reason) {
  struct TLoaded {
    TAvLibrary table;
    std::string reason;
    bool ok = false;
  };
  static const TLoaded loaded = [] {
    TLoaded result;
    result.ok = LoadAvLibrary(AvLibraryNames(), result.table, result.reason);
    // FFmpeg's own log would repeat on stderr, without the file name, what our errors say.
    if (result.ok) result.table.av_log_set_level(AV_LOG_FATAL);
    return result;
  }();
  if (!loaded.ok) reason = loaded.reason;
  return loaded.ok ? &loaded.table : nullptr;
}

}  // namespace kv

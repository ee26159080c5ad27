#include "platform/sound_device_log.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace kv {

namespace {

// The ALSA library's error handler type (snd_lib_error_handler_t).
using TAlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);

void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA is loaded by OpenAL Soft at run time, so it is reached the same way: the handler set here is
// the one OpenAL's copy uses, since a library is loaded once per process. The handle stays open so
// that the handler outlives this call.
void DropAlsaErrors() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;  // no ALSA on this machine: nothing will print its lines
  using TSetHandler = int (*)(TAlsaErrorHandler);
  if (auto set = reinterpret_cast<TSetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&DropAlsaError);
}

}  // namespace

void QuietSoundDeviceLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* level = std::getenv("ALSOFT_LOGLEVEL");
    if (level && *level) return;
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    DropAlsaErrors();
  });
}

}  // namespace kv

// The sound device's own log: OpenAL Soft and the ALSA library it loads write a dozen lines to
// stderr while they look for a device on a machine that has none. The runtime keeps them quiet and
// says in one line of its own what became of the sound.
#pragma once

namespace kv {

// Before the first device is opened: sets OpenAL Soft's log level (ALSOFT_LOGLEVEL) to errors-off
// and drops the ALSA library's error lines. A user who set ALSOFT_LOGLEVEL keeps both logs as they
// are. Safe to call more than once; only the first call acts.
void QuietSoundDeviceLog();

}  // namespace kv

// A recording FMOD library for the manager tests: every call is logged as text, and the answers the
// manager relies on (set-up results, channel numbers, whether a channel plays) are set by the test.
#pragma once
#include <string>
#include <vector>

#include "platform/text_utils.h"
#include "sound/fmod_binding.h"

namespace kv::test {

// Replaces FMOD with a table of functions that write their arguments into a call log and answer
// from fields the test can change. The functions capture nothing, so they reach the log and the
// answers through the one shared Instance(). A test sets the answers, gives EntryPoints() to the
// manager through the library loader, lets the manager work, and compares Calls or CallsOf() with
// the expected text. The instance outlives a single test, so its state has to be reset before the
// next one.
struct TRecordingFMod {
  std::vector<std::string> Calls;
  bool SetUpResult = true;     // SetOutput, SetDriver, GetDriverCaps
  bool InitResult = true;
  unsigned Caps = 0;
  int NextChannel = 5;         // what PlaySound returns (-1: none free)
  bool ChannelsPlay = true;    // what IsPlaying answers
  bool StopResult = true;      // what StopSound answers for a channel
  int SampleCount = 0;         // samples loaded and not freed

  // Calls whose text starts with `prefix`.
  std::vector<std::string> CallsOf(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : Calls)
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
  }

  static TRecordingFMod& Instance() {
    static TRecordingFMod instance;
    return instance;
  }
  static void Log(const std::string& call) { Instance().Calls.push_back(call); }

  // The lambdas fill TFModEntryPoints by position, so their order must follow its members.
  // Neighbours such as SetVolume, SetFrequency and SetPriority have the same signature: swapping
  // them would still compile and log the wrong name.
  static const TFModEntryPoints& EntryPoints() {
    // A made-up non-null handle that must not be dereferenced. Loads share it, so samples are told
    // apart by SampleCount and not by pointer.
    static TFSoundSample* const kSample = reinterpret_cast<TFSoundSample*>(0x1000);
    static const TFModEntryPoints points{
        [](int o) { return Log(Format("SetOutput(%d)", o)), Instance().SetUpResult; },
        [](int d) { return Log(Format("SetDriver(%d)", d)), Instance().SetUpResult; },
        [](int d, unsigned* caps) { return Log(Format("GetDriverCaps(%d)", d)), *caps = Instance().Caps, Instance().SetUpResult; },
        [](int rate, int channels, unsigned flags) {
          return Log(Format("Init(%d,%d,%u)", rate, channels, flags)), Instance().InitResult;
        },
        [] { Log("Close"); },
        [] { Log("Update"); },
        [](int v) { Log(Format("SetSFXMasterVolume(%d)", v)); },
        [] { return 12.5f; },
        [](int index, const char* data, unsigned mode, int offset, int length) {
          // The data pointer differs from run to run, so the log shows just whether there was one.
          Log(Format("Sample_Load(%d,%s,0x%x,%d,%d)", index, data ? "data" : "nil", mode, offset, length));
          ++Instance().SampleCount;
          return kSample;
        },
        [](TFSoundSample* s) { Log(s ? "Sample_Free" : "Sample_Free(nil)"), Instance().SampleCount -= s != nullptr; },
        [](TFSoundSample*, unsigned mode) { return Log(Format("Sample_SetMode(%u)", mode)), true; },
        [](TFSoundSample*, float lo, float hi) { return Log(Format("Sample_SetMinMaxDistance(%g,%g)", lo, hi)), true; },
        [](int c, TFSoundSample*) { return Log(Format("PlaySound(%d)", c)), Instance().NextChannel; },
        [](int c) { return Log(Format("StopSound(%d)", c)), c == FSOUND_ALL || Instance().StopResult; },
        [](int c, int v) { return Log(Format("SetVolume(%d,%d)", c, v)), true; },
        [](int c, int f) { return Log(Format("SetFrequency(%d,%d)", c, f)), true; },
        [](int c, int p) { return Log(Format("SetPriority(%d,%d)", c, p)), true; },
        [](int c, bool m) { return Log(Format("SetMute(%d,%d)", c, int(m))), true; },
        [](int c, bool p) { return Log(Format("SetPaused(%d,%d)", c, int(p))), true; },
        [](int c) { return Log(Format("IsPlaying(%d)", c)), Instance().ChannelsPlay; },
        [](int c, const float* p, const float* v) {
          // %g keeps the sign of a zero, so a mirrored z of 0 is logged as "-0" and expected texts
          // must spell it that way.
          return Log(Format("3D_SetAttributes(%d,%g,%g,%g,%g,%g,%g)", c, p[0], p[1], p[2], v[0], v[1], v[2])), true;
        },
        [](const float* p, const float* v, float fx, float fy, float fz, float tx, float ty, float tz) {
          // The groups between the bars are position, velocity, front and top.
          Log(Format("Listener(%g,%g,%g|%g,%g,%g|%g,%g,%g|%g,%g,%g)", p[0], p[1], p[2], v[0], v[1], v[2], fx, fy, fz, tx, ty, tz));
        },
        [](float f) { Log(Format("SetDistanceFactor(%g)", f)); },
        [](float f) { Log(Format("SetRolloffFactor(%g)", f)); },
        [](float f) { Log(Format("SetDopplerFactor(%g)", f)); },
        [](const TFSoundReverbProperties* p) { return Log(Format("Reverb(%u)", p->Environment)), true; },
    };
    return points;
  }
};

}  // namespace kv::test

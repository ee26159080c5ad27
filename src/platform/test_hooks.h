// Test hooks: environment variables read once at start-up that let automated runs drive the
// runtime without a person (answer message boxes, stop after N frames, fixed time steps, dumps).
// Games cannot see or set them. docs/test-hooks.md describes each one.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// A virtual key held for the key polling from tick FromTick to tick ToTick (both counted from 1,
// both included).
struct THeldKey {
  int VirtualKey = 0;
  long long FromTick = 0, ToTick = 0;
  bool operator==(const THeldKey&) const = default;
};

// A screenshot of the game window written to File after tick Tick.
struct TShotHook {
  std::string File;
  long long Tick = 0;
  bool operator==(const TShotHook&) const = default;
};

// The parsed values of the KV_* variables; empty/zero when a variable is not set.
struct TTestHooks {
  std::string BoxLog;                  // KV_BOXLOG: file that gets caption|flags|text per box
  std::vector<std::string> BoxAnswers; // KV_BOXANSWER: answers in order, lower case; last repeats
  long long Frames = 0;                // KV_FRAMES: quit after this many cadencer ticks (0: never)
  double FixedDeltaTime = 0;           // KV_DT: seconds per tick instead of real time (0: real)
  std::string DumpFile;                // KV_DUMP: file that gets the scene tree at exit
  std::vector<TShotHook> Shots;        // KV_SHOT: screenshots (PNG) and the ticks they are taken at
  std::string PrintLog;                // KV_PRINTLOG: file that gets the scripts' Print output
  std::vector<THeldKey> HeldKeys;      // KV_KEYS: keys the key polling reports held at given ticks
  long long ScriptSeconds = -1;        // KV_SCRIPT_SECONDS: time limit of a game script run (0: none; -1: unset)
  bool AntiAliasing = true;            // KV_ANTIALIAS: 0 keeps the game viewer from multisampling
  long long StartPauseMilliseconds = 1000;  // KV_START_PAUSE: the wait between the start map's load and the first tick

  // True when KV_KEYS holds `virtualKey` during tick `tick`.
  bool KeyHeldAtTick(int virtualKey, long long tick) const;

  // True when message boxes must not wait for a person (KV_BOXLOG or KV_BOXANSWER set).
  bool BoxesNonInteractive() const { return !BoxLog.empty() || !BoxAnswers.empty(); }
};

// The answers KV_BOXANSWER accepts.
inline constexpr const char* kBoxAnswerNames[] = {"ok", "cancel", "abort", "retry", "ignore", "yes", "no"};

// Parses the hooks from a variable lookup (nullptr for an unset variable); raises EConvertError
// naming the variable and its value when a value is malformed.
TTestHooks ParseTestHooks(const std::function<const char*(const char*)>& lookup);
// The hooks of this process, parsed from the environment on first use, their file paths made
// absolute against the folder current then (the program's start folder: read them before the game
// folder becomes the working folder).
const TTestHooks& TestHooks();
// True for the name of a hook variable (any letter case): what games read of the environment
// leaves them out.
bool IsTestHookVariable(std::string_view name);

}  // namespace kv

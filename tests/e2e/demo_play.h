// Plays of the demo game for end-to-end tests: each play copies the assembled game folder into a
// fresh folder, runs its `demo` program there under the test hooks (fixed 0.02 s ticks, box log,
// print log, scene dump, optional held keys and screenshot) and records whether anything in the
// game folder changed.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kv::test {

// An RGB screenshot, top row first.
struct TShot {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
  const uint8_t* At(int x, int y) const { return Rgb.data() + (size_t(y) * size_t(Width) + size_t(x)) * 3; }
};
// A PNG file's pixels (an empty shot when it cannot be read).
TShot ReadShot(const std::filesystem::path& file);

struct TDemoPlay {
  int Status = -1;
  std::string Stderr, BoxLog, Dump, PrintLog;
  std::string FolderBefore, FolderAfter;  // listings of the game folder (names, sizes, times)
  TShot Shot;                             // empty without ShotTick
};

// Plays a copy of the demo game for `frames` ticks (KV_FRAMES; 0: until the game closes itself),
// with `keys` held (KV_KEYS, e.g. "38@5-200") and a screenshot at `shotTick` when above 0. `name`
// names the test's own folder; `env` adds to or replaces the variables the play sets; `prepare`
// (when set) changes the copied game folder before the play.
TDemoPlay PlayDemo(const std::string& name, int frames, const std::string& keys = "", int shotTick = 0,
                   const std::map<std::string, std::string>& env = {},
                   const std::function<void(const std::filesystem::path& game)>& prepare = {});

// One scene object of a dump: the dump's tab-separated fields after "object".
struct TDumpObject {
  int Depth = 0;
  std::string Name, Class, Position, Angles, Scale, Visible, Tag, Material, Collider;
  float X() const;
  float Y() const;
  float Z() const;
};
std::vector<TDumpObject> DumpObjects(const std::string& dump);
// The object of that name, or a null one (empty class) when the dump has none.
TDumpObject FindDumpObject(const std::string& dump, const std::string& name);

}  // namespace kv::test

// Demo plays: copy, run, compare.
#include "demo_play.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <sstream>

#include "game_fixture.h"

namespace kv::test {

namespace fs = std::filesystem;

TShot ReadShot(const fs::path& file) {
  TShot shot;
  int channels = 0;
  // The last argument makes stb convert to three channels whatever the file holds, so the buffer
  // is width * height * 3 bytes even when `channels` reports 4.
  if (stbi_uc* pixels = stbi_load(file.c_str(), &shot.Width, &shot.Height, &channels, 3)) {
    shot.Rgb.assign(pixels, pixels + size_t(shot.Width) * size_t(shot.Height) * 3);
    stbi_image_free(pixels);
  }
  return shot;
}

namespace {

// Reads index + 1 comma-separated parts and keeps the last: "1,2.5,-3" with index 2 gives -3.
// Empty text makes std::stof throw, so check that an object was found before asking for its
// coordinates.
float Component(const std::string& triple, int index) {
  std::stringstream in(triple);
  std::string part;
  for (int i = 0; i <= index; ++i) std::getline(in, part, ',');
  return std::stof(part);
}

}  // namespace

TDemoPlay PlayDemo(const std::string& name, int frames, const std::string& keys, int shotTick,
                   const std::map<std::string, std::string>& extraEnv,
                   const std::function<void(const fs::path& game)>& prepare) {
  // The logs get their own folder, so the print log and the screenshot don't count as changes to
  // the game folder.
  const fs::path game = FreshFolder(name), logs = FreshFolder(name + ".logs");
  // The program is large under the sanitizers: it gets a hard link where the file system allows one.
  for (const fs::directory_entry& entry : fs::directory_iterator(KV_DEMO_GAME)) {
    const fs::path target = game / entry.path().filename();
    std::error_code linkError;
    // With an error code the failed link doesn't throw; the program is then copied like the other
    // entries.
    if (entry.path().filename() == "demo") fs::create_hard_link(entry.path(), target, linkError);
    if (entry.path().filename() != "demo" || linkError)
      fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  std::map<std::string, std::string> env = {{"KV_DT", "0.02"},
                                            {"KV_FRAMES", std::to_string(frames)},
                                            {"KV_PRINTLOG", (logs / "print.log").string()}};
  if (!keys.empty()) env["KV_KEYS"] = keys;
  const fs::path shot = logs / "shot.png";
  if (shotTick > 0) env["KV_SHOT"] = shot.string() + "@" + std::to_string(shotTick);
  // Applied last, so a caller's value replaces one set above.
  for (const auto& [variable, value] : extraEnv) env[variable] = value;
  if (prepare) prepare(game);

  TDemoPlay play;
  // Listed after `prepare`, so its changes belong to the baseline and only the run itself can make
  // the listings differ.
  play.FolderBefore = FolderListing(game);
  const TGameRun run = RunProgram(game / "demo", {(game / "demo").string()}, env);
  play.FolderAfter = FolderListing(game);
  play.Status = run.Status;
  play.Stderr = run.Stderr;
  play.BoxLog = run.BoxLog;
  play.Dump = run.Dump;
  play.PrintLog = ReadBytes(logs / "print.log");
  if (shotTick > 0) play.Shot = ReadShot(shot);
  return play;
}

float TDumpObject::X() const { return Component(Position, 0); }
float TDumpObject::Y() const { return Component(Position, 1); }
float TDumpObject::Z() const { return Component(Position, 2); }

std::vector<TDumpObject> DumpObjects(const std::string& dump) {
  std::vector<TDumpObject> objects;
  for (const std::string& line : DumpLines(dump, "object\t")) {
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) f.push_back(field);
    // std::getline yields no field after a trailing tab, so a line with an empty last field comes
    // out short; padding keeps f[10] in range.
    f.resize(12);
    // f[0] is the word "object"; the rest must follow the order in which TDumpObject declares its
    // members.
    objects.push_back({std::stoi(f[1]), f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]});
  }
  return objects;
}

// When several objects share the name, the first in the dump wins.
TDumpObject FindDumpObject(const std::string& dump, const std::string& name) {
  for (const TDumpObject& object : DumpObjects(dump))
    if (object.Name == name) return object;
  return {};
}

}  // namespace kv::test

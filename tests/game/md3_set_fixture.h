// A small MD3 character set written by the tests: three models with tags over five frames, an
// animation.cfg, skin files and two 2 x 2 images.
//   lower.md3  surface "l_legs";            tag_torso at (4f, 0, 0) in frame f
//   upper.md3  surfaces "u_torso", "u_belt"; tag_head at (0, 2f, 0), tag_weapon at (0, 0, 3f)
//   head.md3   surface "h_head" (one frame, no tags)
//   Head_default.skin names h_head.bmp (upper case, '/' separators); Upper_default.skin names
//   torso.bmp for both torso surfaces; there is no Lower_default.skin.
//   animation.cfg: BOTH_DEATH1 0-2, TORSO_STAND 3-4, LEGS_IDLE and LEGS_WALK (3 and 4 in lower.md3).
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "support/md3_test_writer.h"

namespace kv::test {

// One triangle with `frames` frames; vertex 0 moves along x from frame to frame.
inline TMD3TestSurface MD3Triangle(const std::string& name, int frames) {
  TMD3TestSurface s;
  s.Name = name;
  s.FrameCount = frames;
  s.Triangles = {{0, 1, 2}};
  s.TexCoords = {{0, 0}, {1, 0}, {0, 1}};
  for (int f = 0; f < frames; ++f) {
    s.Positions.insert(s.Positions.end(), {{int16_t(64 * f), 0, 0}, {64, 0, 0}, {0, 64, 0}});
    s.Normals.insert(s.Normals.end(), {{0, 0}, {0, 0}, {0, 0}});
  }
  return s;
}

// A 2 x 2 BMP of one colour, 24 bits per pixel.
inline std::string SolidBmp(unsigned char r, unsigned char g, unsigned char b) {
  std::string pixels;
  for (int row = 0; row < 2; ++row) pixels += std::string{char(b), char(g), char(r), char(b), char(g), char(r), 0, 0};
  return std::string("BM") + std::string("\x46\0\0\0\0\0\0\0\x36\0\0\0", 12) +
         std::string("\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0", 24) + std::string(16, '\0') +
         pixels;
}

inline void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

inline void WriteMD3Set(const std::filesystem::path& folder) {
  constexpr int kFrames = 5;
  TMD3TestModel lower, upper, head;
  lower.FrameCount = upper.FrameCount = kFrames;
  for (int f = 0; f < kFrames; ++f) {
    TMD3TestTag torso{"tag_torso", {4.0f * f, 0, 0}};
    lower.Tags.push_back({torso});
    upper.Tags.push_back({{"tag_head", {0, 2.0f * f, 0}}, {"tag_weapon", {0, 0, 3.0f * f}}});
  }
  lower.Surfaces = {MD3Triangle("l_legs", kFrames)};
  upper.Surfaces = {MD3Triangle("u_torso", kFrames), MD3Triangle("u_belt", kFrames)};
  head.Surfaces = {MD3Triangle("h_head", 1)};
  WriteFileBytes(folder / "lower.md3", WriteMD3(lower));
  WriteFileBytes(folder / "upper.md3", WriteMD3(upper));
  WriteFileBytes(folder / "head.md3", WriteMD3(head));
  WriteFileBytes(folder / "animation.cfg",
                 "// a small set\r\n0 3 0 10 // BOTH_DEATH1\r\n3 2 0 10 // TORSO_STAND\r\n"
                 "5 1 1 10 // LEGS_IDLE\r\n6 1 1 10 // LEGS_WALK\r\n");
  WriteFileBytes(folder / "Head_default.skin", "H_HEAD,models/players/x/h_head.bmp\r\n");
  WriteFileBytes(folder / "Upper_default.skin", "u_torso,textures\\torso.bmp\r\nu_belt,textures\\torso.bmp\r\n");
  WriteFileBytes(folder / "h_head.bmp", SolidBmp(255, 0, 0));
  WriteFileBytes(folder / "torso.bmp", SolidBmp(0, 255, 0));
}

}  // namespace kv::test

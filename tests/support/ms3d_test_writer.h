// Writes small MilkShape 3D (version 4) files for tests, laid out as real files are.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_bytes.h"

namespace kv::test {

struct TMS3DTestVertex {
  std::array<float, 3> Position{};
  int8_t Bone = -1;
};

// Corner i takes Vertices[i], Normals[i], S[i] and T[i], so a vertex shared by triangles can have
// a different normal and texture coordinates in each.
struct TMS3DTestTriangle {
  std::array<uint16_t, 3> Vertices{};
  std::array<std::array<float, 3>, 3> Normals{};
  std::array<float, 3> S{}, T{};
};

struct TMS3DTestGroup {
  std::string Name;
  // Indices into the model's Triangles; the same index may appear in several groups or repeatedly
  // in one.
  std::vector<uint16_t> Triangles;
  int8_t Material = -1;
};

struct TMS3DTestMaterial {
  std::string Name, Texture;
  std::array<float, 4> Ambient{0.2f, 0.2f, 0.2f, 1}, Diffuse{0.8f, 0.8f, 0.8f, 1}, Specular{}, Emissive{};
  float Shininess = 0, Transparency = 1;
};

struct TMS3DTestJoint {
  // Parent is the Name of another joint, not an index; it stays empty for a root.
  std::string Name, Parent;
  std::array<float, 3> Rotation{}, Position{};
  // Values only: WriteMS3D derives each key's time from its position in the list.
  std::vector<std::array<float, 3>> RotationKeys, TranslationKeys;
};

struct TMS3DTestModel {
  int32_t Version = 4;
  std::vector<TMS3DTestVertex> Vertices;
  std::vector<TMS3DTestTriangle> Triangles;
  std::vector<TMS3DTestGroup> Groups;
  std::vector<TMS3DTestMaterial> Materials;
  std::vector<TMS3DTestJoint> Joints;
};

// Appends the sections in one pass, each list's count before its records. Indices and names are
// not checked, so a model with bad references is written as given.
inline std::string WriteMS3D(const TMS3DTestModel& m) {
  TBytes b;
  b.Name("MS3D000000", 10);
  b.I32(m.Version);
  // Counts are cut to 16 bits: 65,535 entries still fit, but 65,536 would be written as 0 with all
  // the records following.
  b.U16(uint16_t(m.Vertices.size()));
  for (const TMS3DTestVertex& v : m.Vertices) {
    b.U8(0);
    for (float f : v.Position) b.F32(f);
    // The cast keeps the bit pattern, so -1 becomes the byte 255.
    b.U8(uint8_t(v.Bone));
    b.U8(1);
  }
  b.U16(uint16_t(m.Triangles.size()));
  for (const TMS3DTestTriangle& t : m.Triangles) {
    b.U16(0);
    for (uint16_t v : t.Vertices) b.U16(v);
    for (const auto& n : t.Normals)
      for (float f : n) b.F32(f);
    // All three S come before all three T, not pairs per corner.
    for (float f : t.S) b.F32(f);
    for (float f : t.T) b.F32(f);
    b.U8(1);
    b.U8(0);
  }
  b.U16(uint16_t(m.Groups.size()));
  for (const TMS3DTestGroup& g : m.Groups) {
    b.U8(0);
    // Padded with zeros to 32 bytes; a longer name is cut, and one of 32 or more has no
    // terminating zero.
    b.Name(g.Name, 32);
    b.U16(uint16_t(g.Triangles.size()));
    for (uint16_t t : g.Triangles) b.U16(t);
    b.U8(uint8_t(g.Material));
  }
  b.U16(uint16_t(m.Materials.size()));
  for (const TMS3DTestMaterial& mat : m.Materials) {
    b.Name(mat.Name, 32);
    for (const auto* c : {&mat.Ambient, &mat.Diffuse, &mat.Specular, &mat.Emissive})
      for (float f : *c) b.F32(f);
    b.F32(mat.Shininess);
    b.F32(mat.Transparency);
    b.U8(0);
    b.Name(mat.Texture, 128);
    b.Name("", 128);
  }
  b.F32(24);
  b.F32(0);
  b.I32(30);
  b.U16(uint16_t(m.Joints.size()));
  for (const TMS3DTestJoint& j : m.Joints) {
    b.U8(0);
    b.Name(j.Name, 32);
    b.Name(j.Parent, 32);
    for (float f : j.Rotation) b.F32(f);
    for (float f : j.Position) b.F32(f);
    // Both counts precede both key lists, so the rotation keys start only after the translation
    // count.
    b.U16(uint16_t(j.RotationKeys.size()));
    b.U16(uint16_t(j.TranslationKeys.size()));
    for (const auto* keys : {&j.RotationKeys, &j.TranslationKeys})
      for (size_t k = 0; k < keys->size(); ++k) {
        // Times start at 1 in each list: three keys get 1, 2 and 3.
        b.F32(float(k + 1));
        for (float f : (*keys)[k]) b.F32(f);
      }
  }
  return b.data;
}

}  // namespace kv::test

// Writes small 3DS files for tests: chunks built from their tag and body, and the usual pieces (a
// mesh with faces, materials, key-framer nodes with tracks).
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kv::test {

inline std::string U16(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }
inline std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
inline std::string F32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
inline std::string Str(const std::string& s) { return s + '\0'; }
inline std::string Floats(std::initializer_list<float> values) {
  std::string b;
  for (float v : values) b += F32(v);
  return b;
}

// A chunk: tag, size (header included), then the body (fixed part and sub-chunks).
inline std::string Chunk(uint16_t tag, const std::string& body = {}) { return U16(tag) + U32(uint32_t(body.size() + 6)) + body; }

// The corners of a face and its flags.
using TTestFace = std::array<uint16_t, 3>;

// A named object with a triangle mesh: vertices, faces, optional smoothing masks (one per face) and
// material groups (name, faces), optional texture coordinates and local frame (12 singles).
struct TTestMesh {
  std::string name = "Box";
  std::vector<std::array<float, 3>> vertices;
  std::vector<TTestFace> faces;
  std::vector<uint32_t> smoothing;
  std::vector<std::pair<std::string, std::vector<uint16_t>>> materials;
  std::vector<std::array<float, 2>> texCoords;
  std::vector<float> localFrame;

  std::string Write() const {
    std::string points = U16(uint16_t(vertices.size()));
    for (const auto& v : vertices) points += Floats({v[0], v[1], v[2]});
    std::string faceBody = U16(uint16_t(faces.size()));
    for (const auto& f : faces) faceBody += U16(f[0]) + U16(f[1]) + U16(f[2]) + U16(7);
    for (const auto& [material, list] : materials) {
      std::string group = Str(material) + U16(uint16_t(list.size()));
      for (uint16_t f : list) group += U16(f);
      faceBody += Chunk(0x4130, group);
    }
    if (!smoothing.empty()) {
      std::string masks;
      for (uint32_t s : smoothing) masks += U32(s);
      faceBody += Chunk(0x4150, masks);
    }
    std::string trimesh = Chunk(0x4110, points) + Chunk(0x4120, faceBody);
    if (!texCoords.empty()) {
      std::string uv = U16(uint16_t(texCoords.size()));
      for (const auto& t : texCoords) uv += Floats({t[0], t[1]});
      trimesh += Chunk(0x4140, uv);
    }
    if (!localFrame.empty()) {
      std::string frame;
      for (float v : localFrame) frame += F32(v);
      trimesh += Chunk(0x4160, frame);
    }
    return Chunk(0x4000, Str(name) + Chunk(0x4100, trimesh));
  }
};

// A unit cube from (0, 0, 0) to (1, 1, 1) as 12 triangles.
inline TTestMesh UnitCube() {
  TTestMesh m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  m.faces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
             {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  return m;
}

// A material with a name, diffuse colour bytes, a transparency percentage and a texture map.
inline std::string Material(const std::string& name, std::array<uint8_t, 3> diffuse = {200, 100, 50}, int16_t transparency = 0,
                            const std::string& texture = {}) {
  std::string rgb{char(diffuse[0]), char(diffuse[1]), char(diffuse[2])};
  std::string body = Chunk(0xA000, Str(name)) + Chunk(0xA020, Chunk(0x0011, rgb)) +
                     Chunk(0xA050, Chunk(0x0030, U16(uint16_t(transparency))));
  if (!texture.empty()) body += Chunk(0xA200, Chunk(0x0030, U16(100)) + Chunk(0xA300, Str(texture)));
  return Chunk(0xAFFF, body);
}

// An omni light (no target) or, with a target, a spot light: position, colour singles, multiplier.
inline std::string Light(const std::string& name, std::array<float, 3> pos, std::array<float, 3> color, float multiplier,
                         const std::array<float, 5>* spot = nullptr) {
  std::string body = Floats({pos[0], pos[1], pos[2]}) + Chunk(0x0010, Floats({color[0], color[1], color[2]})) +
                     Chunk(0x465B, F32(multiplier));
  if (spot) body += Chunk(0x4610, Floats({(*spot)[0], (*spot)[1], (*spot)[2], (*spot)[3], (*spot)[4]}));
  return Chunk(0x4000, Str(name) + Chunk(0x4600, body));
}

// A camera: position, target, roll and lens.
inline std::string Camera(const std::string& name, std::array<float, 3> pos, std::array<float, 3> target, float lens) {
  return Chunk(0x4000, Str(name) + Chunk(0x4700, Floats({pos[0], pos[1], pos[2], target[0], target[1], target[2], 0, lens})));
}

// One key of a track: frame, then the values (no spline settings).
struct TTestKey {
  int32_t frame;
  std::vector<float> values;
};

inline std::string Track(uint16_t tag, const std::vector<TTestKey>& keys) {
  std::string body = U16(0) + U32(0) + U32(0) + U32(uint32_t(keys.size()));
  for (const TTestKey& key : keys) {
    body += U32(uint32_t(key.frame)) + U16(0);
    for (float v : key.values) body += F32(v);
  }
  return Chunk(tag, body);
}

// A node of the key-framer of kind `tag` (0xB002 mesh, 0xB005 omni light, ...): id, node header
// (name, parent id) and tracks.
inline std::string Node(uint16_t tag, int16_t id, const std::string& name, int16_t parent, const std::string& tracks) {
  return Chunk(tag, Chunk(0xB030, U16(uint16_t(id))) + Chunk(0xB010, Str(name) + U16(0) + U16(0) + U16(uint16_t(parent))) + tracks);
}

// A mesh node with its pivot.
inline std::string MeshNode(int16_t id, const std::string& name, int16_t parent, const std::string& tracks,
                            std::array<float, 3> pivot = {0, 0, 0}) {
  return Node(0xB002, id, name, parent, Chunk(0xB013, Floats({pivot[0], pivot[1], pivot[2]})) + tracks);
}

// The key-framer: header with the animation length, then the nodes.
inline std::string KeyFramer(int32_t length, const std::string& nodes) {
  return Chunk(0xB000, Chunk(0xB00A, U16(5) + Str("MAXSCENE") + U32(uint32_t(length))) + nodes);
}

// A scene file: the editor chunk with materials and objects, then the key-framer.
inline std::string Scene(const std::string& editor, const std::string& keyFramer = {}) {
  return Chunk(0x4D4D, Chunk(0x0002, U32(3)) + Chunk(0x3D3D, Chunk(0x3D3E, U32(3)) + editor) + keyFramer);
}

}  // namespace kv::test

// Writes LWO2 files for tests: big-endian fields, chunks and sub-chunks with their pad bytes.
#pragma once
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::test::lwo {

// Builds an LWO2 file in memory from the inside out: number helpers make big-endian bytes, chunk
// helpers wrap them with an id and a length, and Form encloses the joined chunks. The helpers
// share no state, so the caller alone decides which chunks appear and in what order. Ids are
// written as given and must be four characters long.
inline std::string U2(uint16_t v) { return {char(v >> 8), char(v)}; }
inline std::string U4(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// Keeps the float's bit pattern, so 1.0 becomes the bytes 3F 80 00 00.
inline std::string F4(float v) { return U4(std::bit_cast<uint32_t>(v)); }
inline std::string Vec(float x, float y, float z) { return F4(x) + F4(y) + F4(z); }
// Zero-terminated, padded to an even length.
inline std::string S0(const std::string& s) { return s + std::string(s.size() % 2 ? 1 : 2, '\0'); }
inline std::string Pad(const std::string& body) { return body.size() % 2 ? body + '\0' : body; }
// The length leaves out the pad byte: a 5-byte body is recorded as 5 but takes 6.
inline std::string Chunk(const std::string& id, const std::string& body) { return id + U4(uint32_t(body.size())) + Pad(body); }
// The length has only two bytes here, so a body must stay below 65536 bytes.
inline std::string SubChunk(const std::string& id, const std::string& body) { return id + U2(uint16_t(body.size())) + Pad(body); }
// The extra 4 counts the "LWO2" that follows the length.
inline std::string Form(const std::string& chunks) { return "FORM" + U4(uint32_t(chunks.size() + 4)) + "LWO2" + chunks; }

inline std::string Layer(const std::string& name) { return Chunk("LAYR", U2(0) + U2(0) + Vec(0, 0, 0) + S0(name)); }
inline std::string Points(const std::vector<std::vector<float>>& points) {
  std::string body;
  // Each point needs at least three values; further ones are ignored.
  for (const auto& p : points) body += Vec(p[0], p[1], p[2]);
  return Chunk("PNTS", body);
}
// Polygons of kind `kind` (FACE, PTCH...) of two-byte indices.
inline std::string Polygons(const std::string& kind, const std::vector<std::vector<int>>& polygons) {
  std::string body = kind;
  for (const auto& polygon : polygons) {
    // The corner count precedes the indices, so a triangle takes 2 + 3 * 2 = 8 bytes.
    body += U2(uint16_t(polygon.size()));
    for (int v : polygon) body += U2(uint16_t(v));
  }
  return Chunk("POLS", body);
}
inline std::string Faces(const std::vector<std::vector<int>>& polygons) { return Polygons("FACE", polygons); }
// SURF tags: polygon i gets tags[i].
inline std::string SurfTags(const std::vector<int>& tags) {
  std::string body = "SURF";
  for (size_t i = 0; i < tags.size(); ++i) body += U2(uint16_t(i)) + U2(uint16_t(tags[i]));
  return Chunk("PTAG", body);
}
inline std::string Tags(const std::vector<std::string>& names) {
  std::string body;
  // Each name is padded by itself: "ab" and "abc" both take 4 bytes.
  for (const auto& name : names) body += S0(name);
  return Chunk("TAGS", body);
}
inline std::string Surface(const std::string& name, const std::string& subChunks, const std::string& source = "") {
  return Chunk("SURF", S0(name) + S0(source) + subChunks);
}

}  // namespace kv::test::lwo

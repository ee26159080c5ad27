// Base64 encoding and decoding of memo and blob values.
#include "platform/base64.h"

#include <array>
#include <cstdint>

namespace kv {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kPad = 64, kSkip = 65, kBad = 66;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = kBad;
  for (int i = 0; i < 64; ++i) t[uint8_t(kAlphabet[i])] = uint8_t(i);
  t['='] = kPad;
  for (char c : {' ', '\t', '\r', '\n'}) t[uint8_t(c)] = kSkip;
  return t;
}
constexpr auto kDecode = MakeDecodeTable();
}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size(), o = 0, i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
    out[o++] = kAlphabet[v >> 18];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = kAlphabet[(v >> 6) & 63];
    out[o++] = kAlphabet[v & 63];
  }
  if (i < n) {
    uint32_t v = uint32_t(in[i]) << 16 | (i + 1 < n ? uint32_t(in[i + 1]) << 8 : 0);
    out[o++] = kAlphabet[v >> 18];
    out[o++] = kAlphabet[(v >> 12) & 63];
    if (i + 1 < n) out[o++] = kAlphabet[(v >> 6) & 63];
  }
  return out;
}

namespace {

// The careful decoder: skips blanks and checks padding. Starts at a group boundary, writes from `o`;
// returns the end of the output, or nullptr for malformed text.
char* DecodeChecked(std::string_view text, char* o) {
  uint32_t group = 0;
  int filled = 0, padding = 0;
  bool ended = false;  // a padded group ends the text
  for (unsigned char c : text) {
    uint8_t v = kDecode[c];
    if (v == kSkip) continue;
    if (v == kBad || ended) return nullptr;
    if (v == kPad) {
      if (filled < 2) return nullptr;  // padding only completes a group of two or three
      ++padding;
    } else {
      if (padding) return nullptr;
      group = group << 6 | v;
    }
    if (++filled < 4) continue;
    group <<= 6 * padding;
    *o++ = char(group >> 16);
    if (padding < 2) *o++ = char((group >> 8) & 0xFF);
    if (padding < 1) *o++ = char(group & 0xFF);
    ended = padding > 0;
    group = 0;
    filled = 0;
  }
  return filled == 0 ? o : nullptr;
}

}  // namespace

bool Base64Decode(std::string_view text, std::string& out) {
  out.resize(text.size() / 4 * 3 + 3);
  char* o = out.data();
  // Fast path: whole groups of four alphabet characters, without a branch per character. The first
  // group holding anything else (padding, a blank, a bad character) and the rest go to
  // DecodeChecked.
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    uint32_t a = kDecode[in[i]], b = kDecode[in[i + 1]];
    uint32_t c = kDecode[in[i + 2]], d = kDecode[in[i + 3]];
    if ((a | b | c | d) & 0xC0) break;  // not four alphabet characters (those are below 64)
    uint32_t group = a << 18 | b << 12 | c << 6 | d;
    o[0] = char(group >> 16);
    o[1] = char(group >> 8);
    o[2] = char(group);
    o += 3;
  }
  o = DecodeChecked(text.substr(i), o);
  if (!o) return false;
  out.resize(size_t(o - out.data()));
  return true;
}

}  // namespace kv

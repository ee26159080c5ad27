// Base64 (RFC 4648, standard alphabet with padding): how memos and blobs travel inside XML datapackets.
#pragma once
#include <string>
#include <string_view>

namespace kv {

// The base64 text of `bytes`, padded, on one line.
std::string Base64Encode(std::string_view bytes);
// Decodes `text` into `out`; ASCII blanks and line breaks are skipped. Returns false (and leaves
// `out` unspecified) for a character outside the alphabet, bad padding or a length that is not a
// whole number of groups.
bool Base64Decode(std::string_view text, std::string& out);

}  // namespace kv

// A Cg translation as bytes, so that a translation made in another process can come back through
// a pipe: lengths and numbers as 32-bit little-endian integers, texts as their length and bytes.
#pragma once
#include <string>
#include <string_view>

#include "platform/cg_translator.h"

namespace kv {

std::string TranslationBytes(const TCgTranslation& translation);
// The translation the bytes hold; raises ECgCompileError when they are cut short, run on or hold
// a value no translation has.
TCgTranslation TranslationFromBytes(std::string_view bytes);

}  // namespace kv

// The demo game's sounds, made by code.
#pragma once
#include <string>

namespace kv::demo {

// Writes hum.wav into `folder`, which must exist: one second of a soft low chord (110 and 165 Hz,
// whole cycles, so that it loops without a click), 16-bit mono at 11025 Hz.
void WriteDemoSounds(const std::string& folder);

}  // namespace kv::demo

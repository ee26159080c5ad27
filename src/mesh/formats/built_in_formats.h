// Registration of the model formats this program reads.
#pragma once

namespace kv {

// Registers every built-in model format with the model-format registry, in the order of the format
// table; programs and tests that read models call it at start-up. Later calls do nothing.
void RegisterBuiltInModelFormats();

}  // namespace kv

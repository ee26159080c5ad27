// Linked into the test programs that read models: registers the built-in model formats before any
// test runs, as the programs do at start-up.
#include "mesh/formats/built_in_formats.h"

namespace {
const bool kModelFormatsRegistered = (kv::RegisterBuiltInModelFormats(), true);
}  // namespace

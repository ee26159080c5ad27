// Registration of the model formats this program reads.
#pragma once

namespace kv {

class TVectorFileFormatsList;

// Registers every built-in model format in `registry`; run once when the registry is created.
void RegisterBuiltInModelFormats(TVectorFileFormatsList& registry);

}  // namespace kv

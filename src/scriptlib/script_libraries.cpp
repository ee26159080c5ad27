#include "scriptlib/script_libraries.h"

#include "scriptlib/builtins.h"

namespace kv {

// Once per process, through a function-local static rather than std::call_once, whose code a start
// would page in besides; cold, with the other code that runs once at start.
[[gnu::cold]] void RegisterScriptLibraries() {
  [[maybe_unused]] static const bool registered = [] {
    lib::RegisterStringFunctions();
    lib::RegisterMathFunctions();
    lib::RegisterDateTimeFunctions();
    lib::RegisterVariantFunctions();
    lib::RegisterDialogFunctions();
    lib::RegisterFileFunctions();
    return true;
  }();
}

}  // namespace kv

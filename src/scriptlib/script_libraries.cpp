#include "scriptlib/script_libraries.h"

#include <mutex>

#include "scriptlib/builtins.h"

namespace kv {

void RegisterScriptLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    lib::RegisterStringFunctions();
    lib::RegisterMathFunctions();
    lib::RegisterDateTimeFunctions();
    lib::RegisterVariantFunctions();
    lib::RegisterDialogFunctions();
    lib::RegisterFileFunctions();
  });
}

}  // namespace kv

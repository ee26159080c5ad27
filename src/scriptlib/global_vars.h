// The process-wide store of named values that every script, program and engine shares: a value
// written by one run is read by any later one until a script empties the store. Names are
// compared byte for byte, case counting; the empty text is a name too.
#pragma once
#include <string_view>

#include "script/variant.h"

namespace kv::lib {

// The value under `name`, or `def` when there is none.
TVariant ReadGlobalVar(std::string_view name, const TVariant& def = TVariant());
// Stores a copy of `value` under `name`. Objects are refused (an Exception): they belong to the
// program that made them and cannot outlive it.
void WriteGlobalVar(std::string_view name, const TVariant& value);
void CleanupGlobalVars();

}  // namespace kv::lib

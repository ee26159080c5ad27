// The unit "Internal": the process-wide registry of built-in routines (RegisterInternalFunction,
// program_info.h), declared in a table that the programs compiled after them share.
#pragma once
#include <memory>

#include "script/symbols.h"

namespace kv {

// When the routines of the unit's table are declared: all while it is built (a listing of them),
// or each on the first lookup of its name (a compilation, which names few of them).
enum class TInternalRoutines : uint8_t { AllAtOnce, OnFirstLookup };
// Builds the table of the unit "Internal" over the system table, from the registrations. Fails,
// either way and while it is built, with "AddInternalFunctions failed on %s\r\n%s" when a
// registration is broken.
std::unique_ptr<TSymbolTable> BuildInternalUnitTable(TSymbolTable* systemTable,
                                                     TInternalRoutines routines = TInternalRoutines::AllAtOnce);
// How many registrations (functions and symbol procedures) there are so far; registrations are
// never undone, so a table built at one count stays right until the count changes.
size_t InternalRegistrationCount();

}  // namespace kv

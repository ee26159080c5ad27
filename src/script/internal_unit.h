// The unit "Internal": the process-wide registry of built-in routines (RegisterInternalFunction,
// program_info.h), declared in a table that the programs compiled after them share.
#pragma once
#include <memory>

#include "script/symbols.h"

namespace kv {

// Builds the table of the unit "Internal" over the system table, from the registrations.
// Fails with "AddInternalFunctions failed on %s\r\n%s" when a registration is broken.
std::unique_ptr<TSymbolTable> BuildInternalUnitTable(TSymbolTable* systemTable);
// How many registrations (functions and symbol procedures) there are so far; registrations are
// never undone, so a table built at one count stays right until the count changes.
size_t InternalRegistrationCount();

}  // namespace kv

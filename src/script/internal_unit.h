// The unit "Internal": the process-wide registry of built-in routines, declared anew for each
// compilation from their registrations (RegisterInternalFunction, program_info.h).
#pragma once
#include <memory>

#include "script/symbols.h"

namespace kv {

// Builds the table of the unit "Internal" over the system table, from the registrations.
// Fails with "AddInternalFunctions failed on %s\r\n%s" when a registration is broken.
std::unique_ptr<TSymbolTable> BuildInternalUnitTable(TSymbolTable* systemTable);

}  // namespace kv

// The built-in function libraries every script sees without naming a unit.
#pragma once

namespace kv {

// Registers the libraries in the unit "Internal"; call before compiling scripts. Runs once,
// however often it is called.
void RegisterScriptLibraries();

}  // namespace kv

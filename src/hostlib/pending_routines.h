// Routines declared for scripts whose work is not built yet.
//
// A unit declares every routine from its signature, so scripts that name it compile; the routines
// listed as pending are bound to one handler that leaves the result at its type's default (0, '',
// False, 0.0, nil) and the var parameters unchanged, and writes "<name> is not available yet" on
// stderr the first time the process calls it. A script sees that nothing was done: never a
// silent success.
//
//   constexpr const char* kPending[] = {"GetCPUSpeed", "TFTPConnection.Connect"};
//   BindPendingRoutines(unit, kPending);
#pragma once
#include <span>
#include <string>
#include <vector>

#include "script/script_unit.h"

namespace kv {

// Writes `line` and a line feed to stderr the first time the process passes it; true then.
bool NoticeOnce(const std::string& line);

// Handlers that do nothing but give the notice "<name> is not available yet".
TFuncEvalEvent PendingFunction(std::string name);
TMethodEvalEvent PendingMethod(std::string name);

// Binds each listed routine of `unit` to the pending handler: "Name" names a function,
// "TClass.Member" a method or constructor of one of its classes (the notice names it so),
// "TClass.*" every member of the class that has no handler yet. Throws
// Exception for a name the unit does not declare or whose routine has a handler already, so the
// list stays the exact set of what is left to build.
void BindPendingRoutines(TScrUnit& unit, std::span<const char* const> names);

// The routines of `unit` without a handler, named as above; empty when every one is bound.
std::vector<std::string> UnboundRoutines(const TScrUnit& unit);

}  // namespace kv

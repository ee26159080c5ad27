// The declarations of the unit BasicClasses, as data: one row per function in declaration order.
#pragma once
#include <span>
#include <string_view>

#include "script/program_info.h"

namespace kv {

struct TBasicClassesDeclaration {
  const char* Name;
  const char* Params;  // "const A, B: String; X: Float; R: String = 'Scene'"; "" for none
  const char* Result;  // "" for a procedure
};

// All 343 functions in declaration order.
std::span<const TBasicClassesDeclaration> BasicClassesDeclarations();

// A parameter list in the unit's declaration syntax: groups separated by ';', each "[const|var]
// names: Type [= default]" with comma-separated names; a default is a quoted string, a number or
// True/False. Raises Exception naming the text it cannot read.
TScrParams ParseParamDeclaration(std::string_view text);

}  // namespace kv

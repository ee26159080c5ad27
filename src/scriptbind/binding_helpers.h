// What the code-built engine units share: declaring classes, methods and properties into a unit's
// table, the check of the engine object behind a script object, and vectors and matrices between
// script values and the engine's single-precision types.
#pragma once
#include <string>

#include "core/math/vector_types.h"
#include "script/classes.h"
#include "script/program_info.h"

namespace kv {

// Adds a forward class `name` to `table` unless something of that name is visible from it.
void DeclareForwardClass(const std::string& name, TSymbolTable& table);
// Completes the forward class `name` (or adds a new one) deriving from `ancestorName`. A complete
// class of that name already visible is returned unchanged, so only its missing members get added.
// Fails with "Unable to add %s to the symbol table" when the name is taken by a non-class, and with
// "Superclass \"%s\" not found" for an unknown ancestor.
TClassSymbol* DeclareClassSymbol(TSymbolTable& table, const std::string& name, const std::string& ancestorName);
// Adds a method running `onEval` (and, for a constructor, `onAssign`) unless the class itself
// already has a member of that name.
void DeclareClassMethod(TSymbolTable& table, TClassSymbol& cls, TMethodKind kind, unsigned attributes,
                        const std::string& name, const TScrParams& params, const std::string& resultType,
                        TMethodEvalEvent onEval, TAssignExternalObjectEvent onAssign = nullptr);
// Adds a property unless the class already has a member of that name. Accessors name members of the
// class itself; an empty or unknown one leaves that access out. A non-empty `indexTypeName` gives the
// property one index parameter "Index".
void DeclareClassProperty(const std::string& name, const std::string& typeName, const std::string& readAccess,
                          const std::string& writeAccess, const std::string& indexTypeName, bool isDefault,
                          TClassSymbol& cls, TSymbolTable& table);

// Script vectors (array [0..3] of Float) and matrices (array [0..3] of TVector, row i = element i).
// Reading rounds to single precision; writing stores the singles as doubles.
TVector4f ReadScriptVector(const IInfo& info);
void WriteScriptVector(const IInfo& info, const TVector4f& v);
TMatrix ReadScriptMatrix(const IInfo& info);
void WriteScriptMatrix(const IInfo& info, const TMatrix& m);

// A vector or matrix parameter read by name; a function's vector or matrix result.
inline TVector4f VectorArg(TProgramInfo& info, const char* name) { return ReadScriptVector(info.Vars(name)); }
inline TMatrix MatrixArg(TProgramInfo& info, const char* name) { return ReadScriptMatrix(info.Vars(name)); }
inline void WriteVectorResult(TProgramInfo& info, const TVector4f& v) { WriteScriptVector(info.Vars("Result"), v); }
inline void WriteMatrixResult(TProgramInfo& info, const TMatrix& m) { WriteScriptMatrix(info.Vars("Result"), m); }

// Scalar arguments read by name and converted to the engine's types.
float FloatArg(TProgramInfo& info, const char* name);
int32_t IntArg(TProgramInfo& info, const char* name);
// The low 32 bits of the argument taken as a 64-bit integer (Cardinal values up to 2^32 - 1).
uint32_t CardinalArg(TProgramInfo& info, const char* name);

// Parameter shorthand.
inline TScrParam Param(const char* name, const char* type) { return {name, type}; }
inline TScrParam VarParam(const char* name, const char* type) { return {name, type, TParamMode::Var}; }

}  // namespace kv

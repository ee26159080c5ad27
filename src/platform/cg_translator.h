// Cg programs to GLSL. Cg of the Direct3D 9 era is, apart from a few spellings mapped here first,
// the language of Direct3D 9 HLSL: glslang's HLSL front end compiles the program to SPIR-V and
// SPIRV-Cross writes it back as GLSL 1.20. The program's varying inputs and outputs become the
// OpenGL compatibility built-ins the ARB program profiles read and wrote (POSITION is gl_Vertex or
// gl_Position, TEXCOORDn is gl_MultiTexCoordn or gl_TexCoord[n], ...), so a translated vertex
// program runs with a translated or fixed-function fragment stage and the other way round, and
// geometry drawn with the usual vertex arrays reaches it unchanged. The program's uniforms are
// listed with the GLSL names to set them by.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"

namespace kv {

// A program the translator cannot take: the message is the compiler's listing, one line per
// diagnostic with the source line ("ERROR: 0:4: 'fixed2x' : unknown variable").
KV_EXCEPTION(ECgCompileError, Exception);

enum class TCgProgramKind { Vertex, Fragment };

// The base type of a parameter's value.
enum class TCgValueKind { Float, Int, Bool, Sampler1D, Sampler2D, Sampler3D, SamplerCube };

// One leaf parameter of a translated program, in declaration order.
struct TCgTranslatedParameter {
  std::string Name;         // as the program spells it: "lightpos", "IN.normal", "light.color", "w[2]"
  std::string GlslName;     // the GLSL uniform that holds it; empty for varying parameters
  bool Uniform = false;     // a uniform (set by the application) or a varying one (per vertex/fragment)
  bool Output = false;      // a varying output (written by the program)
  TCgValueKind Kind = TCgValueKind::Float;
  int Rows = 1, Columns = 1;  // 1 x 1 scalars, 1 x N vectors, R x C matrices
  int SamplerUnit = -1;     // samplers: the texture unit the program reads
};

// A vertex input without a compatibility built-in: a generic attribute bound to this index.
struct TCgAttributeBinding {
  std::string GlslName;
  int Index = 0;
};

struct TCgTranslation {
  TCgProgramKind Kind = TCgProgramKind::Vertex;
  std::string Glsl;  // a complete GLSL 1.20 shader
  std::vector<TCgTranslatedParameter> Parameters;
  std::vector<TCgAttributeBinding> Attributes;
};

// Bounds of a translation. A program is translated in a child process of bounded time and memory;
// what reaches the OpenGL driver is bounded too, since a driver compiles inside this process and
// takes time and memory after a program's size.
constexpr std::chrono::seconds kCgProgramTimeLimit{30};        // one program's translation
constexpr size_t kCgTranslatorMemory = size_t(1) << 30;         // the child's memory beyond this process's
constexpr size_t kMaxCgGlslBytes = 256 * 1024;                  // the GLSL of one program
constexpr uint64_t kMaxCgArrayElements = 65536;                 // one array, nested ones multiplied out
// The time a game gives all the translations of one map.
constexpr std::chrono::seconds kCgMapTranslationBudget{30};

// Translates the program with `entry` as its main function. `arguments` are Cg compiler options:
// "-DNAME" and "-DNAME=VALUE" define macros, "-fastprecision" and "-O0".."-O3" are accepted and
// change nothing; any other raises ECgCompileError. Results are cached by kind, entry, arguments
// and source text for the whole process (thread-safe), so a program shared by many materials is
// translated once; a program that failed fails again with the same listing, without a second
// translation. Raises ECgCompileError with the compiler's listing when the program is wrong, when
// its translation passes a bound above, and when the budget of StartCgTranslationBudget is spent.
std::shared_ptr<const TCgTranslation> TranslateCgProgram(TCgProgramKind kind, std::string_view source,
                                                          const std::string& entry,
                                                          const std::vector<std::string>& arguments);

// From now on until the next call, the translations that run (cache misses) share `total`: each
// runs at most what is left, and once it is spent every further one fails at once. Without a call,
// or after one with milliseconds::max(), only each program's own limit holds.
void StartCgTranslationBudget(std::chrono::milliseconds total);

// How many translations ran (cache misses that ran the compiler) since start or the last clear.
size_t CgTranslationCount();
// Forgets every cached translation and resets the count.
void ClearCgTranslationCache();

}  // namespace kv

// The Cg runtime's calls, as Cg shaders make them, over the Cg translator (Cg source to GLSL) and
// GLSL program objects. A Cg program is one GLSL shader object; binding a vertex and a fragment
// program and enabling their profiles makes the program object linked from the two current (one
// link per pair, kept while both live; a pair that does not link is an error at its first use and
// is then drawn without programs, never linked again). Parameter values are kept by the runtime and sent to the
// linked program whenever it becomes current, so a program's values survive its partner changing.
// Errors set the last error and call the error callback, which may raise.
// Main thread only; GL calls need a current context (cgCreateProgram does not).
#pragma once
#include <string>
#include <vector>

#include "core/gl/gl_binding.h"

namespace kv {

struct TCgContextRecord;
struct TCgProgramRecord;
struct TCgParameterRecord;
using CGcontext = TCgContextRecord*;
using CGprogram = TCgProgramRecord*;
using CGparameter = TCgParameterRecord*;
using CGprofile = int;
using CGtype = int;

// Profiles: every one runs as GLSL here; vp40 and fp40 are the latest.
constexpr CGprofile kCgProfileUnknown = 6145, kCgProfileVP20 = 6146, kCgProfileFP20 = 6147, kCgProfileVP30 = 6148,
                    kCgProfileFP30 = 6149, kCgProfileARBVP1 = 6150, kCgProfileFP40 = 6151,
                    kCgProfileARBFP1 = 7000, kCgProfileVP40 = 7001;
// Profile classes of cgGLGetLatestProfile.
constexpr int kCgGLVertex = 8, kCgGLFragment = 9;
// The program source kind of cgCreateProgram, and the namespace of the leaf-parameter walk.
constexpr int kCgSource = 4112, kCgProgramNamespace = 4109;

// Value types: 1 x N vectors and R x C matrices of float, half and fixed, and samplers. int and bool
// numbers follow fixed4x4 and are this runtime's own.
constexpr CGtype kCgUnknownType = 0, kCgHalf = 1025, kCgHalf1x1 = 1029, kCgFloat = 1045, kCgFloat1x1 = 1049,
                 kCgSampler1D = 1065, kCgSampler2D = 1066, kCgSampler3D = 1067, kCgSamplerRECT = 1068,
                 kCgSamplerCUBE = 1069, kCgFixed = 1070, kCgFixed1x1 = 1074, kCgInt = 1090, kCgBool = 1094;
// Named members of the families, for readers.
constexpr CGtype kCgFloat3 = kCgFloat + 2, kCgFloat4 = kCgFloat + 3, kCgFloat4x4 = kCgFloat1x1 + 15;

enum TCgDirection { cdIn, cdOut };
enum TCgVariability { cvVarying, cvUniform };

// Errors of the runtime (0: none).
enum TCgError {
  ceNoError,
  ceCompilerError,        // the program did not translate: the context's listing says why
  ceInvalidProfile,       // the profile is unknown or this OpenGL lacks what it needs
  ceInvalidParameter,     // a parameter handle of another kind or value type
  ceInvalidProgramHandle,
  ceInvalidContextHandle,
  ceProgramLoadError,     // OpenGL refused the translated program: the listing has its log
  ceProgramBindError,     // the bound pair did not link: the listing has the link log
  ceNoCurrentContext,     // a GL call without a current OpenGL context
};

// OpenGL's state matrices and the transforms applied on reading them.
enum TCgGLStateMatrix { smModelView, smProjection, smTexture, smModelViewProjection };
enum TCgGLMatrixTransform { mtIdentity, mtTranspose, mtInverse, mtInverseTranspose };

using TCgErrorCallback = void (*)();

// A context: a set of programs with one compiler listing.
CGcontext cgCreateContext();
// Destroys the context's programs (their GL objects in the current context) and the context.
void cgDestroyContext(CGcontext context);
// Translates `source` (kind kCgSource) for the profile with `entry` and the nil-terminated
// `arguments` (may be nullptr). On failure: nullptr, error ceCompilerError and the listing.
CGprogram cgCreateProgram(CGcontext context, int sourceKind, const char* source, CGprofile profile, const char* entry,
                          const char** arguments);
// Compiles the program's GLSL in the current OpenGL context.
void cgGLLoadProgram(CGprogram program);
// Makes the program the one of its profile class; it runs while its profile is enabled.
void cgGLBindProgram(CGprogram program);
void cgGLEnableProfile(CGprofile profile);
void cgGLDisableProfile(CGprofile profile);
// vp40 / fp40 when the OpenGL context has GLSL shader objects of that kind, else kCgProfileUnknown.
CGprofile cgGLGetLatestProfile(int profileClass);
// Nothing to tune: GLSL drivers choose their own code.
void cgGLSetOptimalOptions(CGprofile profile);
// With managing on, binding a program also binds each sampler's texture to the sampler's unit.
void cgGLSetManageTextureParameters(CGcontext context, bool manage);

// The program's leaf parameters in order; nullptr after the last.
CGparameter cgGetFirstLeafParameter(CGprogram program, int nameSpace);
CGparameter cgGetNextLeafParameter(CGparameter parameter);
const char* cgGetParameterName(CGparameter parameter);
CGtype cgGetParameterType(CGparameter parameter);
TCgDirection cgGetParameterDirection(CGparameter parameter);
TCgVariability cgGetParameterVariability(CGparameter parameter);

// Uniform values: kept, and sent at once when the parameter's program is current.
void cgGLSetParameter3fv(CGparameter parameter, const float* values);
void cgGLSetParameter4fv(CGparameter parameter, const float* values);
void cgGLSetTextureParameter(CGparameter parameter, GLuint texture);
// The current value of an OpenGL state matrix, transformed, into a square matrix parameter.
void cgGLSetStateMatrixParameter(CGparameter parameter, TCgGLStateMatrix matrix, TCgGLMatrixTransform transform);

void cgSetErrorCallback(TCgErrorCallback callback);
// The last error, cleared by reading it.
TCgError cgGetError();
const char* cgGetErrorString(TCgError error);
// The last translation, load or link log of the context ("" when none).
const char* cgGetLastListing(CGcontext context);

}  // namespace kv

// Cg to GLSL through glslang (HLSL front end) and SPIRV-Cross.
#include "platform/cg_translator.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/cg_translation_bytes.h"
#include "platform/isolated_call.h"
#include "platform/scope_exit.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// ---- Cg spellings that HLSL lacks

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// "fixed", "fixed3", "fixed4x4": Cg's low-precision types.
bool IsFixedType(std::string_view word) {
  if (word.substr(0, 5) != "fixed") return false;
  const std::string_view rest = word.substr(5);
  auto size = [](char c) { return c >= '1' && c <= '4'; };
  return rest.empty() || (rest.size() == 1 && size(rest[0])) ||
         (rest.size() == 3 && size(rest[0]) && rest[1] == 'x' && size(rest[2]));
}

// "TEXUNIT3" in any case: Cg's sampler unit semantic; its number, or -1.
int TexUnitNumber(std::string_view word) {
  static constexpr std::string_view kTexUnit = "TEXUNIT";
  if (word.size() <= kTexUnit.size() || word.size() > kTexUnit.size() + 2) return -1;
  for (size_t i = 0; i < kTexUnit.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(word[i])) != kTexUnit[i]) return -1;
  int number = 0;
  for (char c : word.substr(kTexUnit.size())) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

// fixed is Cg's low-precision type and TEXUNITn its sampler semantic; HLSL says half and
// register(sn). Whole words only, so identifiers such as "prefixed" stay as they are.
std::string MapCgSpellings(std::string_view source) {
  std::string text;
  text.reserve(source.size());
  char lastSignificant = 0;
  for (size_t at = 0; at < source.size();) {
    if (!IsIdentifierChar(source[at])) {
      if (!std::isspace(static_cast<unsigned char>(source[at]))) lastSignificant = source[at];
      text.push_back(source[at++]);
      continue;
    }
    size_t end = at;
    while (end < source.size() && IsIdentifierChar(source[end])) ++end;
    const std::string_view word = source.substr(at, end - at);
    if (IsFixedType(word))
      text.append("half").append(word.substr(5));
    else if (const int unit = lastSignificant == ':' ? TexUnitNumber(word) : -1; unit >= 0)
      text.append("register(s" + std::to_string(unit) + ")");
    else
      text.append(word);
    lastSignificant = 'a';
    at = end;
  }
  return text;
}

// The sampler units the program names: "<name> : register(sN)" gives name -> N.
std::map<std::string, int, std::less<>> ExplicitSamplerUnits(std::string_view hlsl) {
  std::map<std::string, int, std::less<>> units;
  for (size_t at = hlsl.find("register"); at != std::string_view::npos; at = hlsl.find("register", at + 1)) {
    size_t p = at + 8;
    auto skipSpace = [&] {
      while (p < hlsl.size() && std::isspace(static_cast<unsigned char>(hlsl[p]))) ++p;
    };
    skipSpace();
    if (p >= hlsl.size() || hlsl[p] != '(') continue;
    ++p;
    skipSpace();
    if (p >= hlsl.size() || (hlsl[p] != 's' && hlsl[p] != 'S')) continue;
    const int unit = std::atoi(std::string(hlsl.substr(p + 1, 3)).c_str());
    size_t q = at;  // back over the ':' to the name before it
    while (q > 0 && std::isspace(static_cast<unsigned char>(hlsl[q - 1]))) --q;
    if (q == 0 || hlsl[q - 1] != ':') continue;
    --q;
    while (q > 0 && std::isspace(static_cast<unsigned char>(hlsl[q - 1]))) --q;
    size_t start = q;
    while (start > 0 && IsIdentifierChar(hlsl[start - 1])) --start;
    if (start < q) units.emplace(std::string(hlsl.substr(start, q - start)), unit);
  }
  return units;
}

// The compiler arguments as a preamble of #defines; options that only tune code generation are
// accepted and have no effect here (GLSL has one precision on this platform).
std::string ArgumentPreamble(const std::vector<std::string>& arguments) {
  std::string preamble;
  for (const std::string& argument : arguments) {
    if (argument == "-fastprecision" || argument == "-O0" || argument == "-O1" || argument == "-O2" ||
        argument == "-O3")
      continue;
    if (argument.size() > 2 && argument.compare(0, 2, "-D") == 0) {
      std::string definition = argument.substr(2);
      const size_t equals = definition.find('=');
      if (equals != std::string::npos) definition[equals] = ' ';
      preamble += "#define " + definition + "\n";
      continue;
    }
    throw ECgCompileError("(0) : error: unknown compiler argument \"" + argument + "\"");
  }
  return preamble;
}

// ---- HLSL to SPIR-V

std::vector<uint32_t> CompileToSpirv(TCgProgramKind kind, const std::string& hlsl, const std::string& entry,
                                     const std::string& preamble) {
  static std::once_flag initialized;
  std::call_once(initialized, [] { glslang::InitializeProcess(); });
  const EShLanguage stage = kind == TCgProgramKind::Vertex ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(stage);
  const char* text = hlsl.c_str();
  shader.setStrings(&text, 1);
  shader.setEntryPoint(entry.c_str());
  shader.setPreamble(preamble.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientOpenGL, 100);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setEnvTargetHlslFunctionality1();  // keeps the semantics as decorations
  shader.setAutoMapLocations(true);
  const auto messages = EShMessages(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules);
  if (!shader.parse(GetDefaultResources(), 100, false, messages)) throw ECgCompileError(shader.getInfoLog());
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages)) throw ECgCompileError(program.getInfoLog());
  if (program.getIntermediate(stage)->getNumEntryPoints() == 0)
    throw ECgCompileError("(0) : error: the entry function \"" + entry + "\" is not defined");
  std::vector<uint32_t> spirv;
  spv::SpvBuildLogger logger;
  glslang::SpvOptions options;
  glslang::GlslangToSpv(*program.getIntermediate(stage), spirv, &logger, &options);
  if (spirv.empty()) throw ECgCompileError(logger.getAllMessages());
  return spirv;
}

// glslang's built-in symbol tables of both stages, made once in this process so that every child
// TranslateIsolated starts with them rather than making them again (from programs of our
// own, known to compile).
void PrepareCompiler() {
  static std::once_flag prepared;
  std::call_once(prepared, [] {
    CompileToSpirv(TCgProgramKind::Vertex, "float4 main(float4 p : POSITION) : POSITION { return p; }", "main", "");
    CompileToSpirv(TCgProgramKind::Fragment, "float4 main() : COLOR { return 0; }", "main", "");
  });
}

// ---- Varying semantics

// A semantic split into its name and index: "TEXCOORD3" is {"TEXCOORD", 3}, "COLOR" {"COLOR", 0}.
struct TSemantic {
  std::string Base;
  int Index = 0;
};

TSemantic SplitSemantic(std::string_view semantic) {
  TSemantic split;
  size_t digits = semantic.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) --digits;
  for (char c : semantic.substr(0, digits)) split.Base.push_back(char(std::toupper(static_cast<unsigned char>(c))));
  if (digits < semantic.size() && semantic.size() - digits < 4) split.Index = std::stoi(std::string(semantic.substr(digits)));
  return split;
}

bool Is(const TSemantic& s, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (s.Base == name) return true;
  return false;
}

// The compatibility built-in behind a varying, with its component count; Size 0 when none.
struct TBuiltIn {
  std::string Name;
  int Size = 0;
};

TBuiltIn VertexInput(const TSemantic& s) {
  if (Is(s, {"POSITION", "VERTEX"}) && s.Index == 0) return {"gl_Vertex", 4};
  if (Is(s, {"NORMAL"}) && s.Index == 0) return {"gl_Normal", 3};
  if ((Is(s, {"COLOR", "DIFFUSE"}) && s.Index == 0)) return {"gl_Color", 4};
  if ((Is(s, {"COLOR"}) && s.Index == 1) || Is(s, {"SPECULAR"})) return {"gl_SecondaryColor", 4};
  if (Is(s, {"TEXCOORD"}) && s.Index < 8) return {"gl_MultiTexCoord" + std::to_string(s.Index), 4};
  if (Is(s, {"FOGCOORD"})) return {"gl_FogCoord", 1};
  return {};
}

// Vertex inputs without a built-in go to generic attributes, numbered as the ARB vertex profiles
// numbered them.
int GenericAttribute(const TSemantic& s) {
  if (Is(s, {"ATTR"}) && s.Index < 16) return s.Index;
  if (Is(s, {"TANGENT"})) return 14;
  if (Is(s, {"BINORMAL"})) return 15;
  if (Is(s, {"BLENDWEIGHT"})) return 1;
  if (Is(s, {"BLENDINDICES"})) return 7;
  if (Is(s, {"PSIZE"})) return 6;
  return -1;
}

TBuiltIn VertexOutput(const TSemantic& s) {
  if (Is(s, {"POSITION", "HPOS"}) && s.Index == 0) return {"gl_Position", 4};
  if (Is(s, {"COLOR", "COL"})) return {s.Index == 0 ? "gl_FrontColor" : "gl_FrontSecondaryColor", s.Index < 2 ? 4 : 0};
  if (Is(s, {"BCOL"})) return {s.Index == 0 ? "gl_BackColor" : "gl_BackSecondaryColor", s.Index < 2 ? 4 : 0};
  if (Is(s, {"TEXCOORD", "TEX"}) && s.Index < 8) return {"gl_TexCoord[" + std::to_string(s.Index) + "]", 4};
  if (Is(s, {"FOG", "FOGC", "FOGP"})) return {"gl_FogFragCoord", 1};
  if (Is(s, {"PSIZE", "PSIZ"})) return {"gl_PointSize", 1};
  return {};
}

TBuiltIn FragmentInput(const TSemantic& s) {
  if (Is(s, {"COLOR", "COL"})) return {s.Index == 0 ? "gl_Color" : "gl_SecondaryColor", s.Index < 2 ? 4 : 0};
  if (Is(s, {"TEXCOORD", "TEX"}) && s.Index < 8) return {"gl_TexCoord[" + std::to_string(s.Index) + "]", 4};
  if (Is(s, {"FOG", "FOGP"})) return {"gl_FogFragCoord", 1};
  if (Is(s, {"WPOS", "VPOS"})) return {"gl_FragCoord", 4};
  return {};
}

// The built-in read as `size` components: a swizzle when it has more, padded like the ARB
// profiles' inputs (0, 0, 0, 1) when it has fewer.
std::string ReadAs(const TBuiltIn& builtIn, int size) {
  static const char* const kSwizzles[] = {"", ".x", ".xy", ".xyz"};
  if (size == builtIn.Size) return builtIn.Name;
  if (size < builtIn.Size) return builtIn.Name + kSwizzles[size];
  std::string text = "vec" + std::to_string(size) + "(" + builtIn.Name;
  for (int i = builtIn.Size; i < size; ++i) text += i == 3 ? ", 1.0" : ", 0.0";
  return text + ")";
}

// ---- SPIR-V to GLSL

using TSpvcContext = std::unique_ptr<std::remove_pointer_t<spvc_context>, decltype(&spvc_context_destroy)>;

// One SPIRV-Cross compilation with the reflection the runtime needs.
class TGlslWriter {
public:
  TGlslWriter(TCgProgramKind kind, const std::vector<uint32_t>& spirv,
              std::map<std::string, int, std::less<>> samplerUnits)
      : context_(MakeContext()), samplerUnits_(std::move(samplerUnits)) {
    result_.Kind = kind;
    spvc_parsed_ir ir = nullptr;
    Check(spvc_context_parse_spirv(context_.get(), spirv.data(), spirv.size(), &ir));
    Check(spvc_context_create_compiler(context_.get(), SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                       &compiler_));
    Check(spvc_compiler_create_shader_resources(compiler_, &resources_));
  }

  TCgTranslation Write() {
    MapInputs();
    MapUniforms();
    MapSamplers();
    MapOutputs();
    spvc_compiler_options options = nullptr;
    Check(spvc_compiler_create_compiler_options(compiler_, &options));
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 120);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_EMIT_UNIFORM_BUFFER_AS_PLAIN_UNIFORMS, SPVC_TRUE);
    Check(spvc_compiler_install_compiler_options(compiler_, options));
    const char* glsl = nullptr;
    Check(spvc_compiler_compile(compiler_, &glsl));
    result_.Glsl = ReplaceDeclarations(glsl);
    return std::move(result_);
  }

private:
  static TSpvcContext MakeContext() {
    spvc_context context = nullptr;
    if (spvc_context_create(&context) != SPVC_SUCCESS) throw ECgCompileError("(0) : error: SPIRV-Cross is not available");
    return TSpvcContext(context, &spvc_context_destroy);
  }

  void Check(spvc_result result) {
    if (result != SPVC_SUCCESS)
      throw ECgCompileError(std::string("(0) : error: ") + spvc_context_get_last_error_string(context_.get()));
  }

  std::vector<spvc_reflected_resource> Resources(spvc_resource_type type) const {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(resources_, type, &list, &count);
    return {list, list + count};
  }

  spvc_type Type(spvc_type_id id) const { return spvc_compiler_get_type_handle(compiler_, id); }

  [[noreturn]] static void Unsupported(const std::string& name, const std::string& semantic, const char* what) {
    throw ECgCompileError("(0) : error: " + std::string(what) + " \"" + name + "\" has the semantic \"" + semantic +
                          "\", which is not supported");
  }

  // A varying that becomes a built-in: its declaration gives way to a #define of the built-in.
  void Replace(spvc_variable_id id, const std::string& expression) {
    const std::string glslName = "cgv_" + std::to_string(replacements_.size());
    spvc_compiler_set_name(compiler_, id, glslName.c_str());
    replacements_.push_back({glslName, expression});
  }

  void AddVarying(const spvc_reflected_resource& resource, bool output) {
    if (resource.name[0] == '@') return;  // the entry's return value is no parameter
    TCgTranslatedParameter parameter;
    parameter.Name = resource.name;
    parameter.Output = output;
    spvc_type type = Type(resource.type_id);
    parameter.Columns = int(spvc_type_get_vector_size(type));
    parameter.Kind = spvc_type_get_basetype(type) == SPVC_BASETYPE_FP32 ? TCgValueKind::Float : TCgValueKind::Int;
    result_.Parameters.push_back(parameter);
  }

  // A stage input or output with its semantic and component count.
  struct TVarying {
    spvc_reflected_resource Resource;
    std::string Semantic;
    TSemantic Split;
    int Size = 0;
  };

  std::vector<TVarying> Varyings(spvc_resource_type type) const {
    std::vector<TVarying> varyings;
    for (const spvc_reflected_resource& resource : Resources(type)) {
      const char* semantic = spvc_compiler_get_decoration_string(compiler_, resource.id, SpvDecorationHlslSemanticGOOGLE);
      TVarying& varying = varyings.emplace_back();
      varying.Resource = resource;
      varying.Semantic = semantic ? semantic : "";
      varying.Split = SplitSemantic(varying.Semantic);
      varying.Size = int(spvc_type_get_vector_size(Type(resource.type_id)));
    }
    return varyings;
  }

  void MapInputs() {
    const bool vertex = result_.Kind == TCgProgramKind::Vertex;
    for (const TVarying& input : Varyings(SPVC_RESOURCE_TYPE_STAGE_INPUT)) {
      const spvc_variable_id id = input.Resource.id;
      const TBuiltIn builtIn = vertex ? VertexInput(input.Split) : FragmentInput(input.Split);
      if (builtIn.Size > 0) {
        Replace(id, ReadAs(builtIn, input.Size));
      } else if (const int index = vertex ? GenericAttribute(input.Split) : -1; index >= 0) {
        const std::string glslName = "cga_" + std::to_string(index);
        spvc_compiler_set_name(compiler_, id, glslName.c_str());
        result_.Attributes.push_back({glslName, index});
      } else {
        Unsupported(input.Resource.name, input.Semantic, "the input");
      }
      AddVarying(input.Resource, false);
    }
  }

  void MapOutputs() {
    const bool vertex = result_.Kind == TCgProgramKind::Vertex;
    for (const TVarying& output : Varyings(SPVC_RESOURCE_TYPE_STAGE_OUTPUT)) {
      const spvc_variable_id id = output.Resource.id;
      const TSemantic& split = output.Split;
      if (!vertex && Is(split, {"COLOR", "COL", "SV_TARGET"}) && split.Index < 4) {
        spvc_compiler_set_decoration(compiler_, id, SpvDecorationLocation, unsigned(split.Index));
      } else if (!vertex && Is(split, {"DEPTH", "DEPR"}) && output.Size == 1) {
        spvc_compiler_set_decoration(compiler_, id, SpvDecorationBuiltIn, SpvBuiltInFragDepth);
      } else if (const TBuiltIn builtIn = vertex ? VertexOutput(split) : TBuiltIn{};
                 builtIn.Size > 0 && output.Size <= builtIn.Size) {
        Replace(id, ReadAs(builtIn, output.Size));
      } else {
        Unsupported(output.Resource.name, output.Semantic, "the output");
      }
      AddVarying(output.Resource, true);
    }
  }

  // The global uniforms live in one block ("$Global"); written as a plain struct uniform named
  // "cgv" (vertex) or "cgf" (fragment), each leaf is the uniform "cgv.<path>". Names of their own
  // per stage keep a pair's uniforms apart when both programs use one name.
  void MapUniforms() {
    const bool vertex = result_.Kind == TCgProgramKind::Vertex;
    for (const spvc_reflected_resource& block : Resources(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER)) {
      spvc_compiler_set_name(compiler_, block.id, vertex ? "cgv" : "cgf");
      spvc_compiler_set_name(compiler_, block.base_type_id, vertex ? "CgVertexUniforms" : "CgFragmentUniforms");
      AddMembers(Type(block.base_type_id), block.base_type_id, "", vertex ? "cgv." : "cgf.");
    }
  }

  void AddMembers(spvc_type type, spvc_type_id typeId, const std::string& prefix, const std::string& glslPrefix) {
    const unsigned count = spvc_type_get_num_member_types(type);
    for (unsigned i = 0; i < count; ++i) {
      const std::string name = spvc_compiler_get_member_name(compiler_, typeId, i);
      const spvc_type_id memberId = spvc_type_get_member_type(type, i);
      AddLeaves(Type(memberId), memberId, prefix + name, glslPrefix + name);
    }
  }

  // Arrays give one leaf per element ("w[0]", "w[1]", ...), structures one per member.
  void AddLeaves(spvc_type type, spvc_type_id typeId, const std::string& name, const std::string& glslName) {
    if (spvc_type_get_num_array_dimensions(type) > 0) {
      const spvc_type_id elementId = spvc_type_get_base_type_id(type);
      const unsigned length = spvc_type_get_array_dimension(type, 0);
      for (unsigned i = 0; i < length && i < 4096; ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        AddLeaves(Type(elementId), elementId, name + index, glslName + index);
      }
      return;
    }
    const spvc_basetype base = spvc_type_get_basetype(type);
    if (base == SPVC_BASETYPE_STRUCT) return AddMembers(type, typeId, name + ".", glslName + ".");
    TCgTranslatedParameter parameter;
    parameter.Name = name;
    parameter.GlslName = glslName;
    parameter.Uniform = true;
    parameter.Kind = base == SPVC_BASETYPE_FP32 ? TCgValueKind::Float
                     : base == SPVC_BASETYPE_BOOLEAN ? TCgValueKind::Bool
                                                    : TCgValueKind::Int;
    // HLSL matrices are rows of vectors: SPIR-V sees their transpose.
    const unsigned columns = spvc_type_get_columns(type), size = spvc_type_get_vector_size(type);
    parameter.Rows = columns > 1 ? int(columns) : 1;
    parameter.Columns = int(size);
    result_.Parameters.push_back(parameter);
  }

  void MapSamplers() {
    if (!Resources(SPVC_RESOURCE_TYPE_SEPARATE_IMAGE).empty() || !Resources(SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS).empty())
      throw ECgCompileError("(0) : error: texture objects and sampler states are not supported: use sampler types");
    // Samplers given a unit (TEXUNITn, register(sn)) keep it; the others take the lowest free
    // units in declaration order, as Cg assigned them.
    const std::vector<spvc_reflected_resource> samplers = Resources(SPVC_RESOURCE_TYPE_SAMPLED_IMAGE);
    std::vector<bool> taken(32);
    for (const auto& [name, unit] : samplerUnits_)
      if (unit >= 0 && unit < 32) taken[size_t(unit)] = true;
    for (const spvc_reflected_resource& sampler : samplers) {
      TCgTranslatedParameter parameter;
      parameter.Name = sampler.name;
      parameter.GlslName = (result_.Kind == TCgProgramKind::Vertex ? "cgvs_" : "cgfs_") + parameter.Name;
      parameter.Uniform = true;
      switch (spvc_type_get_image_dimension(Type(sampler.type_id))) {
        case SpvDim1D: parameter.Kind = TCgValueKind::Sampler1D; break;
        case SpvDim3D: parameter.Kind = TCgValueKind::Sampler3D; break;
        case SpvDimCube: parameter.Kind = TCgValueKind::SamplerCube; break;
        default: parameter.Kind = TCgValueKind::Sampler2D; break;
      }
      if (auto named = samplerUnits_.find(parameter.Name); named != samplerUnits_.end()) {
        parameter.SamplerUnit = named->second;
      } else {
        parameter.SamplerUnit = int(std::find(taken.begin(), taken.end(), false) - taken.begin());
        if (parameter.SamplerUnit < 32) taken[size_t(parameter.SamplerUnit)] = true;
      }
      spvc_compiler_unset_decoration(compiler_, sampler.id, SpvDecorationBinding);
      spvc_compiler_set_name(compiler_, sampler.id, parameter.GlslName.c_str());
      result_.Parameters.push_back(parameter);
    }
  }

  // Swaps each replaced varying's declaration line ("attribute vec3 cgv_1;") for its #define.
  std::string ReplaceDeclarations(const std::string& glsl) const {
    std::string text;
    size_t start = 0;
    while (start < glsl.size()) {
      size_t end = glsl.find('\n', start);
      if (end == std::string::npos) end = glsl.size();
      const std::string_view line(glsl.data() + start, end - start);
      text += DeclarationReplacement(line).value_or(std::string(line));
      text.push_back('\n');
      start = end + 1;
    }
    return text;
  }

  std::optional<std::string> DeclarationReplacement(std::string_view line) const {
    if (line.rfind("attribute ", 0) != 0 && line.rfind("varying ", 0) != 0) return std::nullopt;
    for (const auto& [name, expression] : replacements_) {
      const std::string ending = " " + name + ";";
      if (line.size() > ending.size() && line.substr(line.size() - ending.size()) == ending)
        return "#define " + name + " " + expression;
    }
    return std::nullopt;
  }

  TSpvcContext context_;
  spvc_compiler compiler_ = nullptr;
  spvc_resources resources_ = nullptr;
  TCgTranslation result_;
  std::vector<std::pair<std::string, std::string>> replacements_;
  std::map<std::string, int, std::less<>> samplerUnits_;  // the units the program names
};

// ---- What reaches the driver

// The elements of the largest array the program declares, arrays of arrays and of structures
// multiplied out: OpenGL drivers give each element room, however few the program touches.
uint64_t LargestArray(const std::vector<uint32_t>& spirv) {
  constexpr uint64_t kCeiling = uint64_t(1) << 40;  // far past any bound, and no overflow below it
  std::unordered_map<uint32_t, uint64_t> constants, elements;  // by result id
  auto elementsOf = [&](uint32_t type) {
    const auto found = elements.find(type);
    return found == elements.end() ? uint64_t(1) : found->second;
  };
  uint64_t largest = 0;
  for (size_t at = 5; at < spirv.size();) {  // past the module's header
    const uint32_t words = spirv[at] >> 16, opcode = spirv[at] & 0xFFFF;
    if (words == 0 || words > spirv.size() - at) break;
    const uint32_t* operand = spirv.data() + at + 1;
    if (opcode == SpvOpConstant && words >= 4) {
      constants[operand[1]] = operand[2];
    } else if (opcode == SpvOpTypeArray && words >= 4) {
      const auto length = constants.find(operand[2]);
      const uint64_t count = length == constants.end() ? 1 : length->second;
      elements[operand[0]] = std::min(kCeiling, count * elementsOf(operand[1]));
      largest = std::max(largest, elements[operand[0]]);
    } else if (opcode == SpvOpTypeStruct) {
      uint64_t sum = 0;
      for (uint32_t member = 1; member + 1 < words; ++member) sum = std::min(kCeiling, sum + elementsOf(operand[member]));
      elements[operand[0]] = sum;
    }
    at += words;
  }
  return largest;
}

// Refuses a translation OpenGL would take long to compile or much memory to hold.
void CheckDriverBounds(const std::vector<uint32_t>& spirv, const TCgTranslation& translation) {
  if (const uint64_t largest = LargestArray(spirv); largest > kMaxCgArrayElements)
    throw ECgCompileError(Format("(0) : error: an array of %llu elements is more than the %llu a program may declare",
                                 static_cast<unsigned long long>(largest),
                                 static_cast<unsigned long long>(kMaxCgArrayElements)));
  if (translation.Glsl.size() > kMaxCgGlslBytes)
    throw ECgCompileError(Format("(0) : error: the translated program of %zu bytes is more than the %zu sent to OpenGL",
                                 translation.Glsl.size(), kMaxCgGlslBytes));
}

// ---- The translation in a child process

// The whole translation, made in a child process: glslang's HLSL front end crashes on some
// malformed programs (a bracket where a parameter's name belongs, for one), and a game's shader file
// must not take the game down with it, nor may what a confused compiler leaves reach SPIRV-Cross in
// this process. The child's time and memory are bounded (a few lines of doubling macros expand
// past any memory). It answers 'T' and the translation's bytes, or 'E' and the compiler's listing.
TCgTranslation TranslateIsolated(TCgProgramKind kind, std::string_view source, const std::string& entry,
                                 const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
  PrepareCompiler();
  const process::TIsolatedAnswer answer = process::CallIsolated(
      [&] {
        try {
          const std::string hlsl = MapCgSpellings(source);
          const std::vector<uint32_t> spirv = CompileToSpirv(kind, hlsl, entry, ArgumentPreamble(arguments));
          const TCgTranslation translation = TGlslWriter(kind, spirv, ExplicitSamplerUnits(hlsl)).Write();
          CheckDriverBounds(spirv, translation);
          return 'T' + TranslationBytes(translation);
        } catch (const ECgCompileError& error) {
          return 'E' + error.Message();
        }
      },
      limit, kCgTranslatorMemory);
  const std::string_view reply = answer.Answer;
  if (!answer.Answered)
    throw ECgCompileError("(0) : error: the compiler failed on this program: " + answer.Failure);
  if (reply.starts_with('E')) throw ECgCompileError(std::string(reply.substr(1)));
  if (!reply.starts_with('T'))
    throw ECgCompileError("(0) : error: the compiler failed on this program: its answer was malformed");
  return TranslationFromBytes(reply.substr(1));
}

// ---- The time all translations share

// A translation the budget cut short: not remembered, as the next map's budget may complete it.
KV_EXCEPTION(ECgBudgetSpent, ECgCompileError);

struct TTranslationBudget {
  std::chrono::milliseconds Total = std::chrono::milliseconds::max();  // unbounded until started
  std::chrono::milliseconds Left = std::chrono::milliseconds::max();
};

// Guarded by the serial translation lock.
TTranslationBudget& Budget() {
  static TTranslationBudget budget;
  return budget;
}

// Refuses every translation once the budget is spent.
void CheckBudgetLeft() {
  const TTranslationBudget& budget = Budget();
  if (budget.Left > std::chrono::milliseconds::zero()) return;
  throw ECgBudgetSpent(Format("(0) : error: the program was not translated: the %g s given to translating "
                               "this map's programs are spent",
                               double(budget.Total.count()) / 1000));
}

// Translates within the program's own limit and what is left of the budget, and takes the time
// spent from the budget.
TCgTranslation TranslateWithinBudget(TCgProgramKind kind, std::string_view source, const std::string& entry,
                                     const std::vector<std::string>& arguments) {
  TTranslationBudget& budget = Budget();
  const auto start = std::chrono::steady_clock::now();
  TScopeExit charge([&] {
    if (budget.Left == std::chrono::milliseconds::max()) return;
    budget.Left -= std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  });
  const std::chrono::milliseconds limit = std::min<std::chrono::milliseconds>(kCgProgramTimeLimit, budget.Left);
  try {
    return TranslateIsolated(kind, source, entry, arguments, limit);
  } catch (const ECgCompileError& error) {
    if (limit < kCgProgramTimeLimit && std::chrono::steady_clock::now() - start >= limit)
      throw ECgBudgetSpent(error.Message());
    throw;
  }
}

// ---- The cache

// A translation, or the listing of the program that did not translate: the same program fails the
// same way, and its compiler's time is not spent again for every material that holds it.
struct TCachedTranslation {
  std::shared_ptr<const TCgTranslation> Translation;
  std::string Failure;
};

struct TTranslationCache {
  std::mutex Lock;
  std::unordered_map<std::string, TCachedTranslation> Entries;
  size_t Translations = 0;
};

std::shared_ptr<const TCgTranslation> Answer(const TCachedTranslation& cached) {
  if (!cached.Translation) throw ECgCompileError(cached.Failure);
  return cached.Translation;
}

TTranslationCache& Cache() {
  static TTranslationCache cache;
  return cache;
}

// glslang keeps process-wide tables: one translation at a time.
std::mutex& TranslatingLock() {
  static std::mutex translating;
  return translating;
}

std::string CacheKey(TCgProgramKind kind, std::string_view source, const std::string& entry,
                     const std::vector<std::string>& arguments) {
  std::string key = kind == TCgProgramKind::Vertex ? "V" : "F";
  key += entry;
  for (const std::string& argument : arguments) key.append({'\0'}).append(argument);
  key.append(2, '\0').append(source);
  return key;
}

}  // namespace

std::shared_ptr<const TCgTranslation> TranslateCgProgram(TCgProgramKind kind, std::string_view source,
                                                          const std::string& entry,
                                                          const std::vector<std::string>& arguments) {
  const std::string key = CacheKey(kind, source, entry, arguments);
  TTranslationCache& cache = Cache();
  {
    std::lock_guard lock(cache.Lock);
    if (auto found = cache.Entries.find(key); found != cache.Entries.end()) return Answer(found->second);
  }
  std::lock_guard serial(TranslatingLock());
  {
    std::lock_guard lock(cache.Lock);  // another thread may have finished it meanwhile
    if (auto found = cache.Entries.find(key); found != cache.Entries.end()) return Answer(found->second);
  }
  CheckBudgetLeft();
  TCachedTranslation made;
  try {
    made.Translation = std::make_shared<const TCgTranslation>(TranslateWithinBudget(kind, source, entry, arguments));
  } catch (const ECgBudgetSpent&) {
    throw;
  } catch (const ECgCompileError& error) {
    made.Failure = error.Message();
  }
  std::lock_guard lock(cache.Lock);
  ++cache.Translations;
  return Answer(cache.Entries.emplace(key, std::move(made)).first->second);
}

void StartCgTranslationBudget(std::chrono::milliseconds total) {
  std::lock_guard serial(TranslatingLock());
  Budget() = {total, total};
}

size_t CgTranslationCount() {
  std::lock_guard lock(Cache().Lock);
  return Cache().Translations;
}

void ClearCgTranslationCache() {
  std::lock_guard lock(Cache().Lock);
  Cache().Entries.clear();
  Cache().Translations = 0;
}

}  // namespace kv

// TGameShaders: the shader objects the material table's rows attach to library materials, kept
// for the whole run and shared across materials and maps. Each object is owned by the main window
// and carries its shader row's Codigo as its Tag; rows of one code share one object, configured by
// the last row that named it. Bump-mapping (Cg) shaders are fed the map's first light by the
// apply handlers CgShaderApplyVP and CgShaderApplyFP.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/material_columns.h"
#include "world/cel_shader.h"
#include "world/cg_shader.h"
#include "world/glsl_diffuse_specular_shader.h"

namespace kv {

class TClientDataSet;
class TDataModule1;
class TGLLibMaterial;
class TGLLightSource;

using TGameDiffuseSpecularShader = TGLSLMLDiffuseSpecularShader;
using TGameCelShader = TGLCelShader;

// The game's Cg shader: a failed preparation (a program that does not compile) is written to
// stderr with the name of the material that last attached the shader, and the material draws
// without it, rather than the failure ending the frame being drawn.
class TGameBumpShader : public TCgShader {
  KV_CLASS(TGameBumpShader)
public:
  using TCgShader::TCgShader;
  std::string MaterialName;
  // "Material \"<name>\": <message>" on stderr; never raises.
  void ReportInitFailure(const std::string& message) override;
};

// What the shader step did.
enum class TShaderStepResult {
  Done,          // attached, nothing to attach, or not supported (shown)
  MissingTable,  // the shader table's file is missing: the missing-file box was shown
};

class TGameShaders {
public:
  // `owner` owns the shader objects; `showNotSupported` makes the "Shaders not supported" HUD text
  // visible; `shaderLight` answers the current map's first light (nullptr when it has none).
  TGameShaders(TComponent& owner, std::function<void()> showNotSupported,
               std::function<TGLLightSource*()> shaderLight = {});

  // The shader step of a material row: nothing when `shader` is empty, `mapLightCount` is 0 or
  // `shaderType` names no shader table. Otherwise the table of the type is filtered by the shader's
  // name; for its row, every object of that type whose Tag is the row's Codigo is configured and
  // attached to `material`; when none has it, a new object is made, configured, tagged and attached.
  // A shader the OpenGL context does not support is not kept: the HUD text shows instead, and for
  // a Cg shader stderr says once per shader name that the material is drawn without it.
  TShaderStepResult AttachShader(TDataModule1& tables, TGLLibMaterial& material, std::string_view shader,
                                 std::string_view shaderType, int32_t mapLightCount);

  const std::vector<TGameDiffuseSpecularShader*>& GameDiffuseSpecularShaders() const { return diffuseSpecular_; }
  const std::vector<TGameCelShader*>& GameCelShaders() const { return cel_; }
  const std::vector<TGameBumpShader*>& GameBumpShaders() const { return bump_; }

  // The bump-mapping shaders' apply handlers: the fragment program's samplers "tex1" and "tex2"
  // read texture units 0 and 1 and "lightcolor" is the light's diffuse colour; the vertex
  // program's "lightpos" is the light's position and "ModelViewProj" OpenGL's model-view-projection
  // matrix. A parameter the program lacks, or a map without a light, leaves the value unset.
  void CgShaderApplyFP(TCgProgram* program) const;
  void CgShaderApplyVP(TCgProgram* program) const;

private:
  template <class TShader, class Configure>
  TShaderStepResult AttachOfType(std::vector<TShader*>& shaders, TClientDataSet& table, TGLLibMaterial& material,
                                 std::string_view shader, const Configure& configure);
  void NotSupported(const TGLShader& shader, const TGLLibMaterial& material, std::string_view shaderName);

  TComponent& owner_;
  std::function<void()> showNotSupported_;
  std::function<TGLLightSource*()> shaderLight_;
  std::vector<TGameDiffuseSpecularShader*> diffuseSpecular_;
  std::vector<TGameCelShader*> cel_;
  std::vector<TGameBumpShader*> bump_;
  std::set<std::string, std::less<>> reportedCgShaders_;
};

}  // namespace kv

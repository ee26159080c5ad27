// TGameShaders: the shader objects the material table's rows attach to library materials, kept
// for the whole run and shared across materials and maps. Each object is owned by the main window
// and carries its shader row's Codigo as its Tag; rows of one code share one object, configured by
// the last row that named it.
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

using TGameDiffuseSpecularShader = TGLSLMLDiffuseSpecularShader;
using TGameCelShader = TGLCelShader;

// What the shader step did.
enum class TShaderStepResult {
  Done,          // attached, nothing to attach, or not supported (shown)
  MissingTable,  // the shader table's file is missing: the missing-file box was shown
};

class TGameShaders {
public:
  // `owner` owns the shader objects; `showNotSupported` makes the "Shaders not supported" HUD text
  // visible.
  TGameShaders(TComponent& owner, std::function<void()> showNotSupported);

  // The shader step of a material row: nothing when `shader` is empty, `mapLightCount` is 0 or
  // `shaderType` names no shader table. Otherwise the table of the type is filtered by the shader's
  // name; for its row, every object of that type whose Tag is the row's Codigo is configured and
  // attached to `material`; when none has it, a new object is made, configured, tagged and attached.
  // A shader the system does not support is not kept: the HUD text shows instead, and for a Cg
  // shader stderr says once per shader name that `materialName` is drawn without it.
  TShaderStepResult AttachShader(TDataModule1& tables, TGLLibMaterial& material, std::string_view shader,
                                 std::string_view shaderType, int32_t mapLightCount);

  const std::vector<TGameDiffuseSpecularShader*>& GameDiffuseSpecularShaders() const { return diffuseSpecular_; }
  const std::vector<TGameCelShader*>& GameCelShaders() const { return cel_; }
  const std::vector<TCgShader*>& GameBumpShaders() const { return bump_; }

private:
  template <class TShader, class Configure>
  TShaderStepResult AttachOfType(std::vector<TShader*>& shaders, TClientDataSet& table, TGLLibMaterial& material,
                                 std::string_view shader, const Configure& configure);
  void NotSupported(const TGLShader& shader, const TGLLibMaterial& material, std::string_view shaderName);

  TComponent& owner_;
  std::function<void()> showNotSupported_;
  std::vector<TGameDiffuseSpecularShader*> diffuseSpecular_;
  std::vector<TGameCelShader*> cel_;
  std::vector<TCgShader*> bump_;
  std::set<std::string, std::less<>> reportedCgShaders_;
};

}  // namespace kv

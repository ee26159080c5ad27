// The shader step of the material loader.
#include "game/shader_step.h"

#include <cstdio>

#include "core/material/lib_material.h"
#include "core/scene/light_source.h"
#include "game/data_module.h"
#include "game/table_presets.h"

namespace kv {

namespace {

// Attaches shader objects to library materials from table rows. AttachShader picks the list, table
// and configure function for the shader type and hands them to AttachOfType, which finds the row
// by name, reuses the object tagged with its code or makes a new one, then configures and attaches
// it. Bump-mapping shaders also get handlers that fill their program parameters, asking for the
// light at each call. The lists hold plain pointers to objects created under owner_, so they rely
// on that owner keeping them alive.
void ConfigureDiffuseSpecular(TGameDiffuseSpecularShader& shader, TClientDataSet& row, int32_t mapLightCount) {
  shader.SetEnabled(row.FieldByName("Enabled").AsBoolean());
  shader.SetSpecularOutsideTexture(row.FieldByName("RealisticSpecular").AsBoolean());
  shader.SetSpecularPower(float(row.FieldByName("SpecularPower").AsFloat()));
  shader.SetLightPower(float(row.FieldByName("LightPower").AsFloat()));
  // The one value here that comes from the map and not the row: a reused object takes over the
  // count passed with this attach.
  shader.SetLightCount(mapLightCount);
}

void ConfigureCel(TGameCelShader& shader, TClientDataSet& row) {
  auto number = [&](const char* column) { return float(row.FieldByName(column).AsFloat()); };
  auto flag = [&](const char* column) { return row.FieldByName(column).AsBoolean(); };
  shader.SetEnabled(flag("Enabled"));
  shader.SetOutlineWidth(number("OutLineWidth"));
  TGLColor& outline = *shader.OutlineColor();
  outline.SetRed(number("OutLineColorRed"));
  outline.SetGreen(number("OutLineColorGreen"));
  outline.SetBlue(number("OutLineColorBlue"));
  outline.SetAlpha(number("OutLineColorAlpha"));
  shader.SetCelShaderOptions((flag("OutLines") ? csoOutlines : 0u) | (flag("Textured") ? csoTextured : 0u) |
                             (flag("BuildShaderTexture") ? csoNoBuildShadeTexture : 0u));
}

// The programs, their switches and the normal map as the material's second texture.
void ConfigureBumpMapping(TGameBumpShader& shader, TClientDataSet& row, TGLLibMaterial& material) {
  // Read once, because both programs and the shader itself must get the same switch.
  const bool enabled = row.FieldByName("Enabled").AsBoolean();
  shader.FragmentProgram()->SetCodeText(row.FieldByName("FragmentProgram").AsBytes());
  shader.VertexProgram()->SetCodeText(row.FieldByName("VertexProgram").AsBytes());
  shader.FragmentProgram()->SetEnabled(enabled);
  shader.VertexProgram()->SetEnabled(enabled);
  shader.SetEnabled(enabled);
  shader.MaterialName = material.Name();
  // The normal map is set on the material, not on the shader, so materials that share one shader
  // object each need this step on their own attach.
  material.SetTexture2Name(row.FieldByName("NormalMapTexture").AsString());
}

// The table's name must have a preset: the pointer found is used without a test.
const char* TableFile(const TClientDataSet& table) { return FindTablePreset(table.Name())->FileName; }

}  // namespace

KV_REGISTER_CLASS(TGameBumpShader, TCgShader)

void TGameBumpShader::ReportInitFailure(const std::string& message) {
  // An empty message is replaced by UnsupportedMessage(), so the line still gives a reason.
  std::fprintf(stderr, "Material \"%s\": %s\n", MaterialName.c_str(),
               message.empty() ? UnsupportedMessage().c_str() : message.c_str());
}

TGameShaders::TGameShaders(TComponent& owner, std::function<void()> showNotSupported,
                           std::function<TGLLightSource*()> shaderLight)
    : owner_(owner), showNotSupported_(std::move(showNotSupported)), shaderLight_(std::move(shaderLight)) {}

void TGameShaders::CgShaderApplyFP(TCgProgram* program) const {
  // Asked for on every call and not stored, so the handler follows a change of light. With no
  // callback set the light is nullptr and the colour is skipped, while the samplers are still
  // assigned.
  TGLLightSource* light = shaderLight_ ? shaderLight_() : nullptr;
  if (TCgParameter* tex1 = program->ParameterNamed("tex1")) tex1->AssignSampler2D(0);
  if (TCgParameter* tex2 = program->ParameterNamed("tex2")) tex2->AssignSampler2D(1);
  if (TCgParameter* color = program->ParameterNamed("lightcolor"); color && light)
    color->AssignVector4(light->Diffuse()->Color());
}

void TGameShaders::CgShaderApplyVP(TCgProgram* program) const {
  TGLLightSource* light = shaderLight_ ? shaderLight_() : nullptr;
  if (TCgParameter* position = program->ParameterNamed("lightpos"); position && light)
    position->AssignVector3(light->Position()->AsAffineVector());
  if (TCgParameter* matrix = program->ParameterNamed("ModelViewProj"))
    matrix->AssignStateMatrix(smModelViewProjection, mtIdentity);
}

TShaderStepResult TGameShaders::AttachShader(TDataModule1& tables, TGLLibMaterial& material, std::string_view shader,
                                             std::string_view shaderType, int32_t mapLightCount) {
  if (shader.empty() || mapLightCount <= 0) return TShaderStepResult::Done;
  // A text that names no type becomes TShaderType(-1), which matches no case, so control reaches
  // the Done at the end and no table is read.
  switch (kShaderTypeTexts(shaderType).value_or(TShaderType(-1))) {
    case TShaderType::DiffuseSpecular:
      return AttachOfType(diffuseSpecular_, tables.CDSDiffuseSpecularShader, material, shader,
                          [&](TGameDiffuseSpecularShader& object, TClientDataSet& row) {
                            ConfigureDiffuseSpecular(object, row, mapLightCount);
                          });
    case TShaderType::Cel:
      return AttachOfType(cel_, tables.CDSCelShader, material, shader, &ConfigureCel);
    case TShaderType::BumpMapping:
      return AttachOfType(bump_, tables.CDSBumpMappingShader, material, shader,
                          [&](TGameBumpShader& object, TClientDataSet& row) {
                            ConfigureBumpMapping(object, row, material);
                            // Both handlers capture this TGameShaders, so it must live as long as
                            // the shader can still be applied. They are set again on each attach.
                            object.SetOnApplyVP([this](TCgProgram* program, TObject*) { CgShaderApplyVP(program); });
                            object.SetOnApplyFP([this](TCgProgram* program, TObject*) { CgShaderApplyFP(program); });
                          });
  }
  return TShaderStepResult::Done;
}

// The steps all three shader types share; `configure` holds what differs. MissingTable comes only
// from ReadTable returning false: a name without a row and an unsupported shader both end as Done.
template <class TShader, class Configure>
TShaderStepResult TGameShaders::AttachOfType(std::vector<TShader*>& shaders, TClientDataSet& table,
                                             TGLLibMaterial& material, std::string_view shader,
                                             const Configure& configure) {
  // Used for known and new objects alike, so a reused object takes the row's current values before
  // the material points to it.
  auto attach = [&](TShader& object, TClientDataSet& row) {
    configure(object, row);
    material.SetShader(&object);
  };
  const bool read = ReadTable(table, TableFile(table), TextFilter("Nome", shader), [&](TClientDataSet& row) {
    // No row has this name: the material keeps the shader setting it had.
    if (row.IsEmpty()) return;
    const int32_t code = row.FieldByName("Codigo").AsInteger();
    bool known = false;
    // The loop has no break, so every object with this code is handled. With tags 3, 0 and 7 and
    // code 7, only the third is attached, and `known` then prevents a new object.
    for (TShader* object : shaders) {
      if (object->Tag() != code) continue;
      known = true;
      if (object->IsSupported())
        attach(*object, row);
      else
        NotSupported(*object, material, shader);
    }
    if (known) return;
    // A new object joins the array either way (owned by owner_); one this context cannot run keeps
    // Tag 0 and is attached to nothing.
    auto* object = new TShader(&owner_);
    shaders.push_back(object);
    if (!object->IsSupported()) return NotSupported(*object, material, shader);
    attach(*object, row);
    // The tag comes last, so later rows find a new object by its code only after it has been
    // configured and attached.
    object->SetTag(code);
  });
  return read ? TShaderStepResult::Done : TShaderStepResult::MissingTable;
}

void TGameShaders::NotSupported(const TGLShader& shader, const TGLLibMaterial& material, std::string_view shaderName) {
  if (showNotSupported_) showNotSupported_();
  // The order of the tests matters: only Cg shaders reach emplace, whose `second` is false for a
  // name already in the set. If one unsupported Cg shader is named by two materials, the HUD
  // callback runs twice but stderr gets one line, naming the first material.
  if (!dynamic_cast<const TCgShader*>(&shader) || !reportedCgShaders_.emplace(shaderName).second) return;
  // The name is a string_view, which need not end in a null character, so its length is passed
  // through "%.*s".
  std::fprintf(stderr,
               "Cg shaders need GLSL shader objects, which this OpenGL context lacks: material \"%s\" is drawn "
               "without shader \"%.*s\".\n",
               material.Name().c_str(), int(shaderName.size()), shaderName.data());
}

}  // namespace kv

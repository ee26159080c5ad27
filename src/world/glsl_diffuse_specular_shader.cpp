// The diffuse-specular shaders: their program texts and the uniforms they send.
#include "world/glsl_diffuse_specular_shader.h"

#include "core/gl/gl_context_handles.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

// Assembles GLSL programs for per-pixel diffuse and specular lighting and feeds them their
// uniforms. On preparation the shared base asks the variant for its vertex and fragment lines,
// hands them to the program objects and lets its own base class build them. On each use it makes
// the program current, sends the power and intensity, and calls ApplyTextureAndColors, which
// variants override for their texture and colours. Settings written into the text, such as the
// light count, release the shader when set; settings sent as uniforms take effect at the next use.
KV_CLASS_IMPL(TGLBaseCustomGLSLDiffuseSpecular, TGLCustomGLSLShader)
KV_CLASS_IMPL(TGLBaseGLSLDiffuseSpecularShaderMT, TGLBaseCustomGLSLDiffuseSpecular)
KV_REGISTER_CLASS(TGLCustomGLSLDiffuseSpecularShader, TGLBaseCustomGLSLDiffuseSpecular)
KV_REGISTER_CLASS(TGLCustomGLSLDiffuseSpecularShaderMT, TGLBaseGLSLDiffuseSpecularShaderMT)
KV_REGISTER_CLASS(TGLCustomGLSLDiffuseSpecularShaderAM, TGLBaseGLSLDiffuseSpecularShaderMT)
KV_REGISTER_CLASS(TGLCustomGLSLMLDiffuseSpecularShader, TGLBaseCustomGLSLDiffuseSpecular)
KV_REGISTER_CLASS(TGLCustomGLSLMLDiffuseSpecularShaderMT, TGLBaseGLSLDiffuseSpecularShaderMT)
KV_REGISTER_CLASS(TGLSLDiffuseSpecularShader, TGLCustomGLSLDiffuseSpecularShader)
KV_REGISTER_CLASS(TGLSLDiffuseSpecularShaderMT, TGLCustomGLSLDiffuseSpecularShaderMT)
KV_REGISTER_CLASS(TGLSLDiffuseSpecularShaderAM, TGLCustomGLSLDiffuseSpecularShaderAM)
KV_REGISTER_CLASS(TGLSLMLDiffuseSpecularShader, TGLCustomGLSLMLDiffuseSpecularShader)
KV_REGISTER_CLASS(TGLSLMLDiffuseSpecularShaderMT, TGLCustomGLSLMLDiffuseSpecularShaderMT)

// ---- Program texts

namespace {

using TLines = std::vector<std::string>;

// The head is taken by value and extended, so shared constants such as kSamplerUniforms stay
// unchanged when passed in.
TLines Concat(TLines head, const TLines& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The lines of the single-light fragment programs from "varying" on, for the light colours
// `ambient`, `diffuse` and `specular`.
TLines SingleLightFragmentBody(const std::string& ambient, const std::string& diffuse, const std::string& specular,
                               bool specularOutsideTexture) {
  // The varying names must match those of the vertex program. The colours are GLSL expressions
  // pasted into the text, either built-in light state or uniform names. With texture 0.5, ambient
  // plus diffuse 0.7, specular 0.4 and intensity 1, the specular term outside the texture gives
  // 0.5 * 0.7 + 0.4 = 0.75, and inside it 0.5 * 1.1 = 0.55.
  return {"varying vec3 Normal; ",
          "varying vec3 LightVector; ",
          "varying vec3 CameraVector; ",
          " ",
          "void main(void) ",
          "{ ",
          "  vec4 TextureContrib = texture2D(MainTexture, gl_TexCoord[0].xy); ",
          "  vec4 DiffuseContrib = clamp(" + diffuse + " * dot(LightVector, Normal), 0.0, 1.0); ",
          " ",
          "  vec3 reflect_vec = reflect(CameraVector, -Normal); ",
          "  float Temp = dot(reflect_vec, LightVector); ",
          "  vec4 SpecularContrib = " + specular + " * clamp(pow(Temp, SpecularPower), 0.0, 0.95); ",
          " ",
          specularOutsideTexture
              ? "  gl_FragColor = LightIntensity * (TextureContrib * (" + ambient + " + DiffuseContrib) + SpecularContrib); "
              : "  gl_FragColor = TextureContrib * LightIntensity * (" + ambient + " + DiffuseContrib + SpecularContrib); ",
          "} "};
}

// A vertex program passing the normal, the light vector and `viewVarying` on; `body` computes
// what the common lines leave.
TLines VertexProgram(const std::string& viewVarying, const TLines& body) {
  // The body is inserted after Normal is computed and before the closing brace; it must write the
  // view varying.
  return Concat({"varying vec3 Normal; ",
                 "varying vec3 LightVector; ",
                 "varying vec3 " + viewVarying + "; ",
                 " ",
                 " ",
                 "void main(void) ",
                 "{ ",
                 "  gl_Position = ftransform(); ",
                 "  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0; ",
                 "  Normal = normalize(gl_NormalMatrix * gl_Normal); "},
                Concat(body, {"} "}));
}

// These names must stay equal to the strings passed to GetParam when the shader is used.
const TLines kSamplerUniforms = {"uniform float LightIntensity; ", "uniform float SpecularPower; ",
                                 "uniform sampler2D MainTexture; ", " "};

}  // namespace

std::vector<std::string> DiffuseSpecularVertexProgram() {
  // Everything is in eye space, where OpenGL keeps light positions, so the two can be subtracted
  // directly. CameraVector points from the eye to the vertex, which is the incident direction that
  // reflect expects.
  return VertexProgram("CameraVector", {"  vec3 p = (gl_ModelViewMatrix * gl_Vertex).xyz; ",
                                        "  LightVector = normalize(gl_LightSource[0].position.xyz - p); ",
                                        "  CameraVector = normalize(p); "});
}

std::vector<std::string> DiffuseSpecularFragmentProgram(bool specularOutsideTexture) {
  return Concat(kSamplerUniforms,
                SingleLightFragmentBody("gl_LightSource[0].ambient", "gl_LightSource[0].diffuse",
                                        "gl_LightSource[0].specular", specularOutsideTexture));
}

std::vector<std::string> DiffuseSpecularFragmentProgramAM(bool specularOutsideTexture) {
  // The three uniforms replace the colours of light 0, which then supplies only its position
  // through the vertex program.
  return Concat(Concat({"uniform vec4 AmbientColor; ", "uniform vec4 DiffuseColor; ", "uniform vec4 SpecularColor; ", " "},
                       kSamplerUniforms),
                SingleLightFragmentBody("AmbientColor", "DiffuseColor", "SpecularColor", specularOutsideTexture));
}

std::vector<std::string> MLDiffuseSpecularVertexProgram() {
  // ViewDirection is passed on without normalizing because the fragment program subtracts it from
  // each light's position; it normalizes a copy for the reflection.
  return VertexProgram("ViewDirection", {"  ViewDirection = (gl_ModelViewMatrix * gl_Vertex).xyz; "});
}

std::vector<std::string> MLDiffuseSpecularFragmentProgram(int lightCount, float lightCompensation,
                                                          bool specularOutsideTexture) {
  TLines lines = Concat(kSamplerUniforms, {"varying vec3 Normal; ",
                                           "varying vec3 ViewDirection; ",
                                           " ",
                                           "void main(void) ",
                                           "{ ",
                                           "  vec3 LightVector; ",
                                           "  vec3 reflect_vec; ",
                                           "  float Temp; ",
                                           "  vec4 TextureContrib = texture2D(MainTexture, gl_TexCoord[0].st); ",
                                           "  vec3 CameraVector = normalize(ViewDirection); ",
                                           " ",
                                           "  vec4 DiffuseContrib = vec4(0, 0, 0, 0); ",
                                           "  vec4 SpecularContrib    = vec4(0, 0, 0, 0); ",
                                           "  vec4 AmbientContrib = vec4(0, 0, 0, 0); "});
  // The loop is unrolled into the text, one block per light with a literal index, so another light
  // count needs a new program. The diffuse and specular sums are capped at 1 after each light,
  // while the ambient sum is not.
  for (int i = 0; i < lightCount; ++i) {
    const std::string light = "gl_LightSource[" + std::to_string(i) + "]";
    lines.push_back("  LightVector = normalize(" + light + ".position.xyz - ViewDirection); ");
    lines.push_back("  AmbientContrib = AmbientContrib + " + light + ".ambient; ");
    lines.push_back("  DiffuseContrib = min(DiffuseContrib + clamp(" + light +
                    ".diffuse * dot(LightVector, Normal), 0.0, 1.0), 1.0); ");
    lines.push_back("  reflect_vec = reflect(CameraVector, -Normal); ");
    lines.push_back("  Temp = dot(reflect_vec, LightVector); ");
    lines.push_back("  SpecularContrib = min(SpecularContrib + " + light +
                    ".specular * clamp(pow(Temp, SpecularPower), 0.0, 0.95), 1.0); ");
  }
  // In both cases the scale factor would be exactly 1: one light gives (0 * c + 1) / 1, and
  // compensation 1 gives n / n. The multiplication is therefore left out.
  if (lightCount == 1 || lightCompensation == 1) {
    lines.push_back(specularOutsideTexture
                        ? "  gl_FragColor = LightIntensity * (TextureContrib * (AmbientContrib + DiffuseContrib) + SpecularContrib); "
                        : "  gl_FragColor = LightIntensity * TextureContrib  * (AmbientContrib + DiffuseContrib  + SpecularContrib); ");
  } else {
    // Four lights with compensation 0.5 give (3 * 0.5 + 1) / 4 = 0.625, written with one decimal.
    // The fixed format also keeps the decimal point, so GLSL reads a float literal.
    const std::string factor = Format("%.1f", ((lightCount - 1) * double(lightCompensation) + 1) / lightCount);
    lines.push_back(specularOutsideTexture
                        ? "  gl_FragColor = (LightIntensity * TextureContrib * (AmbientContrib + DiffuseContrib) + SpecularContrib) * " + factor + "; "
                        : "  gl_FragColor =  LightIntensity * TextureContrib * (AmbientContrib + DiffuseContrib  + SpecularContrib) * " + factor + "; ");
  }
  lines.push_back("} ");
  return lines;
}

void CheckLightCount(int count) {
  // Called by the SetLightCount template before it stores anything, so a rejected count leaves the
  // old one and the built program in place. The count is also a divisor in the compensation
  // factor.
  KV_ASSERT_MSG(count >= 1, "Error: This shader needs at least one LightSource!");
}

// ---- TGLBaseCustomGLSLDiffuseSpecular

void TGLBaseCustomGLSLDiffuseSpecular::SetSpecularOutsideTexture(bool flag) {
  // The flag selects a line of the program text and is not a uniform, so storing it alone would
  // not affect a program already built.
  specularOutsideTexture_ = flag;
  ReleaseShader();
}

void TGLBaseCustomGLSLDiffuseSpecular::DoPrepare() {
  // Both texts must be set before the inherited DoPrepare, which builds the program from them.
  // Inside this class VertexProgram names the inherited member, not the text helper above.
  VertexProgram()->SetCode(VertexLines());
  FragmentProgram()->SetCode(FragmentLines());
  TGLCustomGLSLShader::DoPrepare();
}

void TGLBaseCustomGLSLDiffuseSpecular::DoBeginUse(TRenderContextInfo& rci, TObject*) {
  if (!ProgramHandle()) return;  // the preparation failed and disabled the shader
  // The program must be current before the parameters are set, since OpenGL applies uniform values
  // to the current program.
  StartUsingProgram(rci);
  GetParam("SpecularPower")->SetAsFloat(specularPower_);
  GetParam("LightIntensity")->SetAsFloat(lightPower_);
  ApplyTextureAndColors();
}

bool TGLBaseCustomGLSLDiffuseSpecular::DoEndUse(TRenderContextInfo&) {
  // Mirrors the check in DoBeginUse, so a program that was never started is not stopped.
  if (!ProgramHandle()) return false;
  StopUsingProgram();
  return false;
}

// A sampler uniform takes the number of a texture unit, not a texture name. Nothing is bound here,
// so the texture already on unit 0 is used.
void TGLBaseCustomGLSLDiffuseSpecular::ApplyTextureAndColors() { GetParam("MainTexture")->SetAsInteger(0); }

// ---- TGLBaseGLSLDiffuseSpecularShaderMT

TGLBaseGLSLDiffuseSpecularShaderMT::~TGLBaseGLSLDiffuseSpecularShaderMT() {
  // Withdraws the registration, so the library does not notify a destroyed shader.
  if (materialLibrary_) materialLibrary_->RemoveFreeNotification(this);
}

void TGLBaseGLSLDiffuseSpecularShaderMT::SetMaterialLibrary(TGLMaterialLibrary* library) {
  if (materialLibrary_) materialLibrary_->RemoveFreeNotification(this);
  materialLibrary_ = library;
  if (!materialLibrary_) {
    pendingTextureName_.clear();
    return;
  }
  materialLibrary_->FreeNotification(this);
  // The current texture may already belong to the new library, so its ownership is determined
  // again.
  textureOfLibrary_ = !MainTextureName().empty();
  // Applies a name that arrived before the library, as can happen during loading;
  // SetMainTextureName clears it once the lookup has succeeded.
  if (!pendingTextureName_.empty()) SetMainTextureName(pendingTextureName_);
}

void TGLBaseGLSLDiffuseSpecularShaderMT::SetMainTexture(TGLTexture* texture) {
  mainTexture_ = texture;
  // Recorded now, while the library can still be searched; Notification relies on this flag later.
  textureOfLibrary_ = !MainTextureName().empty();
}

std::string TGLBaseGLSLDiffuseSpecularShaderMT::MainTextureName() const {
  return TGLMaterialLibrary::MaterialNameOfTexture(materialLibrary_, mainTexture_);
}

void TGLBaseGLSLDiffuseSpecularShaderMT::SetMainTextureName(const std::string& name) {
  if (materialLibrary_) {
    SetMainTexture(TGLMaterialLibrary::TextureOfMaterial(materialLibrary_, name));
    // Cleared only after the lookup, because name may refer to pendingTextureName_ itself when
    // SetMaterialLibrary makes the call.
    pendingTextureName_.clear();
    return;
  }
  // Stored before the check, so the name stays pending even when the exception is raised.
  pendingTextureName_ = name;
  if (!InState(csLoading)) throw EGLSLDiffuseSpecularShaderException("Error: Material Library not defined!");
}

void TGLBaseGLSLDiffuseSpecularShaderMT::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == materialLibrary_) {
    // A texture set from elsewhere survives the library's removal. Clearing materialLibrary_ below
    // also keeps the destructor from calling into the destroyed library.
    if (textureOfLibrary_) mainTexture_ = nullptr;
    textureOfLibrary_ = false;
    materialLibrary_ = nullptr;
  }
  TGLBaseCustomGLSLDiffuseSpecular::Notification(component, operation);
}

void TGLBaseGLSLDiffuseSpecularShaderMT::ApplyTextureAndColors() {
  if (mainTexture_)
    SetTextureUniform(*GetParam("MainTexture"), 0, *mainTexture_);
  else
    TGLBaseCustomGLSLDiffuseSpecular::ApplyTextureAndColors();
}

// ---- TGLCustomGLSLDiffuseSpecularShaderAM

TGLCustomGLSLDiffuseSpecularShaderAM::TGLCustomGLSLDiffuseSpecularShaderAM(TComponent* owner)
    : TGLBaseGLSLDiffuseSpecularShaderMT(owner),
      ambientColor_(std::make_unique<TGLColor>(nullptr, TVector4f{0.15f, 0.15f, 0.15f, 1})),
      diffuseColor_(std::make_unique<TGLColor>(nullptr, TVector4f{1, 1, 1, 1})),
      specularColor_(std::make_unique<TGLColor>(nullptr, TVector4f{1, 1, 1, 1})) {}

TGLCustomGLSLDiffuseSpecularShaderAM::~TGLCustomGLSLDiffuseSpecularShaderAM() = default;

float TGLCustomGLSLDiffuseSpecularShaderAM::Alpha() const {
  // Alphas of 1, 0.5 and 0 read as 0.5; writing that 0.5 back sets all three to 0.5, so their
  // differences are lost.
  return (ambientColor_->Alpha() + diffuseColor_->Alpha() + specularColor_->Alpha()) / 3;
}

void TGLCustomGLSLDiffuseSpecularShaderAM::SetAlpha(float alpha) {
  for (TGLColor* color : {ambientColor_.get(), diffuseColor_.get(), specularColor_.get()}) color->SetAlpha(alpha);
}

void TGLCustomGLSLDiffuseSpecularShaderAM::ApplyTextureAndColors() {
  // The inherited step handles the texture first. The colours are read again at each use, so
  // changing one needs no new program.
  TGLBaseGLSLDiffuseSpecularShaderMT::ApplyTextureAndColors();
  GetParam("AmbientColor")->SetAsVector4f(ambientColor_->Color());
  GetParam("DiffuseColor")->SetAsVector4f(diffuseColor_->Color());
  GetParam("SpecularColor")->SetAsVector4f(specularColor_->Color());
}

}  // namespace kv

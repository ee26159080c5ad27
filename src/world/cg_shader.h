// Shaders written in Cg: TCgProgram holds one program's source, compiles it through the Cg
// runtime (world/cg_runtime.h) in a Cg context of its own, lists its parameters and binds it while
// a material draws, calling the application's apply events to set parameter values; TCgParameter
// sets one parameter with a type check. TCustomCgShader drives a vertex and a fragment program,
// TCadencableCustomCgShader also needs a cadencer, and TCgShader publishes everything.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/material/shader.h"
#include "core/math/vector_types.h"
#include "core/persist/update_able.h"
#include "world/cg_runtime.h"

namespace kv {

class TCgProgram;
class TCustomCgShader;
class TGLCadencer;

KV_EXCEPTION(EGLCGShaderException, EGLShaderException);

enum TPrecisionSetting { psFull, psFast };
enum TCgVPProfile { vpDetectLatest, vp20, vp30, vp40, arbvp1 };
enum TCgFPProfile { fpDetectLatest, fp20, fp30, fp40, arbfp1 };

// One leaf parameter of a compiled program, as the runtime reports it. The setters check the value
// type first and fail the assertion "[<long name>]: Parameter type mismatch." when it does not fit.
class TCgParameter : public TObject {
  KV_CLASS(TCgParameter)
public:
  TCgParameter(TCgProgram* owner, std::string name, CGparameter handle, CGtype valueType, TCgDirection direction,
               TCgVariability variability);

  TCgProgram* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  CGparameter Handle() const { return handle_; }
  CGtype ValueType() const { return valueType_; }
  TCgDirection Direction() const { return direction_; }
  TCgVariability Variability() const { return variability_; }
  // The program's LongName, ".", the parameter's name.
  std::string LongName() const;

  // float3, half3 or fixed3.
  void AssignVector3(const TAffineVector3f& value);
  // float4, half4 or fixed4.
  void AssignVector4(const TVector4f& value);
  // sampler2D: the texture name the runtime binds when it manages textures.
  void AssignSampler2D(GLuint textureName);
  // A float, half or fixed matrix: the OpenGL state matrix read now, transformed.
  void AssignStateMatrix(TCgGLStateMatrix matrix, TCgGLMatrixTransform transform);

private:
  // Fails the type assertion unless the value type is one of `types` or in one of the ranges.
  void CheckType(bool fits) const;

  TCgProgram* owner_;
  std::string name_;
  CGparameter handle_;
  CGtype valueType_;
  TCgDirection direction_;
  TCgVariability variability_;
};

// One Cg program of a shader. Changes of its code, entry name or precision signal its owner, which
// then compiles it again at its next use.
class TCgProgram : public TGLUpdateAbleObject {
  KV_CLASS(TCgProgram)
public:
  using TCgApplyEvent = std::function<void(TCgProgram* program, TObject* sender)>;
  using TCgUnApplyEvent = std::function<void(TCgProgram* program)>;

  // A vertex program unless `vertex` is false; uncompiled.
  explicit TCgProgram(TPersistent* owner = nullptr, bool vertex = true);
  // Destroys the Cg context when compiled.
  ~TCgProgram() override;

  // The source, one line an entry.
  const std::vector<std::string>& Code() const { return code_; }
  // Stores the lines and signals a change.
  void SetCode(std::vector<std::string> lines);
  // Splits the text at its line ends, as SetCode.
  void SetCodeText(std::string_view text);
  // The entry function; "main" when empty at compile time.
  const std::string& ProgramName() const { return programName_; }
  void SetProgramName(const std::string& name);
  // A disabled program is neither bound nor unbound.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // psFast compiles with "-fastprecision".
  TPrecisionSetting Precision() const { return precision_; }
  void SetPrecision(TPrecisionSetting precision);

  TCgApplyEvent OnApply;      // after binding, to set parameters
  TCgUnApplyEvent OnUnApply;  // before the profile is disabled

  // Compiles and loads the trimmed code (nothing for an empty one) and lists its parameters;
  // failures raise EGLCGShaderException through the runtime's error callback, leaving the program
  // uncompiled.
  virtual void Initialize();
  // Clears ProgramName, frees the parameters and the Cg context.
  void Finalize();
  // When compiled and enabled: binds the program, enables its profile and calls OnApply.
  void Apply(TObject* sender);
  // When compiled and enabled: OnUnApply, then disables the profile.
  void UnApply();
  // The parameter of exactly that name (case-sensitive), first in list order; nullptr when none.
  TCgParameter* ParameterNamed(const std::string& name) const;
  // The owning shader's Name, ".", "VP" or "FP", ".", ProgramName.
  std::string LongName() const;
  // The latest profile of the program's kind the runtime offers.
  virtual CGprofile GetLatestProfile() const;

  bool Compiled() const { return context_ != nullptr; }
  bool IsVertex() const { return vertex_; }
  CGcontext CgContext() const { return context_; }
  CGprogram CgProgram() const { return program_; }
  CGprofile CgProfile() const { return cgProfile_; }
  const std::vector<std::unique_ptr<TCgParameter>>& Parameters() const { return parameters_; }

protected:
  // A profile write of a subclass: detect the latest at compile time, or use `profile`.
  void ChooseProfile(bool detectLatest, CGprofile profile);

private:
  void ListParameters();

  std::vector<std::string> code_;
  std::string programName_;
  bool enabled_ = true;
  TPrecisionSetting precision_ = psFull;
  bool vertex_;
  CGcontext context_ = nullptr;
  CGprogram program_ = nullptr;
  CGprofile cgProfile_ = kCgProfileUnknown;
  bool detectLatest_ = true;
  std::vector<std::unique_ptr<TCgParameter>> parameters_;
};

class TCgVertexProgram : public TCgProgram {
  KV_CLASS(TCgVertexProgram)
public:
  explicit TCgVertexProgram(TPersistent* owner = nullptr) : TCgProgram(owner, true) {}
  TCgVPProfile Profile() const { return profile_; }
  void SetProfile(TCgVPProfile profile);

private:
  TCgVPProfile profile_ = vpDetectLatest;
};

class TCgFragmentProgram : public TCgProgram {
  KV_CLASS(TCgFragmentProgram)
public:
  explicit TCgFragmentProgram(TPersistent* owner = nullptr) : TCgProgram(owner, false) {}
  TCgFPProfile Profile() const { return profile_; }
  void SetProfile(TCgFPProfile profile);
  // With it the runtime binds the textures set on sampler parameters whenever the program binds.
  bool ManageTexture() const { return manageTexture_; }
  void SetManageTexture(bool manage);
  void Initialize() override;

private:
  TCgFPProfile profile_ = fpDetectLatest;
  bool manageTexture_ = false;
};

class TCustomCgShader : public TGLShader {
  KV_CLASS(TCustomCgShader)
public:
  using TCgShaderEvent = std::function<void(TCustomCgShader* shader)>;

  explicit TCustomCgShader(TComponent* owner = nullptr);
  ~TCustomCgShader() override;

  TCgVertexProgram* VertexProgram() const { return vertexProgram_.get(); }
  TCgFragmentProgram* FragmentProgram() const { return fragmentProgram_.get(); }
  // Run the programs at design time too.
  bool DesignEnable() const { return designEnable_; }
  void SetDesignEnable(bool enable) { designEnable_ = enable; }
  // Needs GL_ARB_shader_objects, GL_ARB_vertex_program, GL_ARB_vertex_shader and
  // GL_ARB_fragment_shader.
  bool IsSupported() const override;

  TCgShaderEvent OnInitialize;  // after both programs compiled

protected:
  // Compiles both programs, then OnInitialize; a failure disables the shader and reports the
  // exception's message (FailedInitAction decides whether that raises).
  void DoPrepare() override;
  void DoRelease() override;
  // Binds both programs; a pair that does not link disables the shader and reports the message as
  // DoPrepare does.
  void DoBeginUse(TRenderContextInfo& rci, TObject* sender) override;
  bool DoEndUse(TRenderContextInfo& rci) override;

private:
  // At design time without DesignEnable the programs stay idle.
  bool Idle() const;
  // Lets the state cache forget the texture units' bindings when the fragment program binds its
  // sampler textures itself.
  void ForgetManagedTextureUnits(TRenderContextInfo& rci) const;

  std::unique_ptr<TCgVertexProgram> vertexProgram_;
  std::unique_ptr<TCgFragmentProgram> fragmentProgram_;
  bool designEnable_ = false;
};

// A Cg shader that cannot prepare without a cadencer.
class TCadencableCustomCgShader : public TCustomCgShader {
  KV_CLASS(TCadencableCustomCgShader)
public:
  using TCustomCgShader::TCustomCgShader;
  ~TCadencableCustomCgShader() override;

  TGLCadencer* Cadencer() const { return cadencer_; }
  void SetCadencer(TGLCadencer* cadencer);

protected:
  // Without a cadencer: disabled, and EGLCGShaderException "Error: Cadencer not defined for  the
  // '<class>' component".
  void DoPrepare() override;
  // The cadencer's removal drops it and disables the shader.
  void Notification(TComponent* component, TOperation operation) override;

private:
  TGLCadencer* cadencer_ = nullptr;
};

// The Cg shader for programs given by the application.
class TCgShader : public TCustomCgShader {
  KV_CLASS(TCgShader)
public:
  using TCustomCgShader::TCustomCgShader;

  // Copy only the given program's code.
  void SetVertexProgram(const TCgProgram& program) { VertexProgram()->SetCode(program.Code()); }
  void SetFragmentProgram(const TCgProgram& program) { FragmentProgram()->SetCode(program.Code()); }
  // Stored as the programs' own events.
  const TCgProgram::TCgApplyEvent& OnApplyVP() const { return VertexProgram()->OnApply; }
  void SetOnApplyVP(TCgProgram::TCgApplyEvent event) { VertexProgram()->OnApply = std::move(event); }
  const TCgProgram::TCgApplyEvent& OnApplyFP() const { return FragmentProgram()->OnApply; }
  void SetOnApplyFP(TCgProgram::TCgApplyEvent event) { FragmentProgram()->OnApply = std::move(event); }
  const TCgProgram::TCgUnApplyEvent& OnUnApplyVP() const { return VertexProgram()->OnUnApply; }
  void SetOnUnApplyVP(TCgProgram::TCgUnApplyEvent event) { VertexProgram()->OnUnApply = std::move(event); }
  const TCgProgram::TCgUnApplyEvent& OnUnApplyFP() const { return FragmentProgram()->OnUnApply; }
  void SetOnUnApplyFP(TCgProgram::TCgUnApplyEvent event) { FragmentProgram()->OnUnApply = std::move(event); }
};

// The runtime's error callback: raises EGLCGShaderException "[<current program's LongName>] <error
// text>\n<listing of its context>".
void CgErrorHandler();

}  // namespace kv

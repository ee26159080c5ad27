// TGLShader: the base of shaders that library materials run before, after or instead of their
// material. A shader is prepared at its first use and released on any change.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/persist/update_able.h"

namespace kv {

KV_EXCEPTION(EGLShaderException, Exception);

class TGLLibMaterial;
class TGLVirtualHandle;
struct TRenderContextInfo;

// ssHighLevel runs before the material, ssLowLevel after it, ssReplace instead of it.
enum TGLShaderStyle { ssHighLevel, ssLowLevel, ssReplace };
enum TGLShaderFailedInitAction {
  fiaSilentDisable, fiaRaiseStandardException, fiaRaiseHandledException, fiaReRaiseException
};

class TGLShader : public TGLUpdateAbleComponent {
  KV_CLASS(TGLShader)
public:
  explicit TGLShader(TComponent* owner = nullptr);
  // Releases the shader and clears it from every library material using it.
  ~TGLShader() override;

  TGLShaderStyle ShaderStyle() const { return shaderStyle_; }
  void SetShaderStyle(TGLShaderStyle style) { shaderStyle_ = style; }
  TGLShaderFailedInitAction FailedInitAction() const { return failedInitAction_; }
  void SetFailedInitAction(TGLShaderFailedInitAction action) { failedInitAction_ = action; }
  bool Enabled() const { return enabled_; }
  // Asserts "Shader is active." while in use; signals on a change.
  void SetEnabled(bool enabled);
  bool InUse() const { return inUse_; }
  bool Prepared() const { return prepared_; }

  // Unless updating: every user (last first) tells its users, then the shader is released.
  void SignalChange(TObject* sender) override;
  // Starts a use: prepares the shader when enabled and calls DoBeginUse; asserts
  // "Unbalanced shader application." when already in use.
  void BeginUse(TRenderContextInfo& rci, TObject* sender);
  // Ends a use; answers true when another pass is wanted (the use then goes on).
  bool EndUse(TRenderContextInfo& rci);
  // Takes the shader's virtual GL handle in the current context (when there is one), then
  // DoPrepare.
  void PrepareShader();
  // DoRelease in the context the shader was prepared in, and the handle goes.
  void ReleaseShader();
  // The handle standing for the shader's GL resources: when its context is discarded the shader
  // is released (DoRelease) with it.
  const TGLVirtualHandle& VirtualHandle() const { return *virtualHandle_; }

  void Assign(const TPersistent* source) override;
  void AddMaterialUser(TGLLibMaterial* user);
  void RemoveMaterialUser(TGLLibMaterial* user);

  // "Your hardware/driver doesn't support shader <class>!".
  virtual std::string UnsupportedMessage() const;
  // Handles a failed initialisation as FailedInitAction says.
  virtual void ReportInitFailure(const std::string& message);
  virtual bool IsSupported() const { return true; }

  // Holds change signals (SignalChange does nothing while updating).
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() { --updateCount_; }

protected:
  virtual void DoBeginUse(TRenderContextInfo& rci, TObject* sender) = 0;
  // True when another pass is wanted.
  virtual bool DoEndUse(TRenderContextInfo& rci) = 0;
  virtual void DoPrepare() {}
  virtual void DoRelease() {}

private:
  // The handle's deletion: the shader's resources go in the handle's context.
  void HandleReleased();

  std::unique_ptr<TGLVirtualHandle> virtualHandle_;
  std::vector<TGLLibMaterial*> users_;
  TGLShaderStyle shaderStyle_ = ssLowLevel;
  TGLShaderFailedInitAction failedInitAction_ = fiaRaiseStandardException;
  bool enabled_ = true;
  bool prepared_ = false;
  bool inUse_ = false;
  int updateCount_ = 0;
};

}  // namespace kv

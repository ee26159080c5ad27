// TGLShader: use, preparation and release.
#include "core/material/shader.h"

#include <algorithm>

#include "core/gl/gl_context_handles.h"
#include "core/material/lib_material.h"
#include "platform/assertion.h"

namespace kv {

// Runs a shader's life around a draw: the first enabled use prepares it, EndUse repeats passes
// until the subclass wants no more, and a change tells the materials and drops what was prepared.
// The virtual handle ties that release to a GL context, since its destruction leads back to
// HandleReleased and so to DoRelease.
KV_CLASS_IMPL(TGLShader, TGLUpdateAbleComponent)

TGLShader::TGLShader(TComponent* owner)
    : TGLUpdateAbleComponent(owner), virtualHandle_(std::make_unique<TGLVirtualHandle>()) {
  // The handle names no GL object: the constant 1 only makes Handle() nonzero, which is how
  // PrepareShader and ReleaseShader tell that one is held.
  virtualHandle_->OnAllocate = [](TGLVirtualHandle*, GLuint& name) { name = 1; };
  virtualHandle_->OnDestroy = [this](TGLVirtualHandle*, GLuint&) { HandleReleased(); };
}

TGLShader::~TGLShader() {
  // Released first, while virtualHandle_ still exists. The loop after it relies on
  // SetShader(nullptr) taking the material out of users_.
  ReleaseShader();
  while (!users_.empty()) users_.back()->SetShader(nullptr);
}

void TGLShader::SetEnabled(bool enabled) {
  // EndUse chooses its branch by enabled_, so a switch during a use would pair DoBeginUse and
  // DoEndUse wrongly.
  KV_ASSERT_MSG(!inUse_, "Shader is active.");
  if (enabled == enabled_) return;
  enabled_ = enabled;
  SignalChange(this);
}

void TGLShader::SignalChange(TObject* sender) {
  (void)sender;
  if (updateCount_ != 0) return;
  // Counting down keeps the remaining indexes valid when a user removes itself during the call.
  for (size_t i = users_.size(); i-- > 0;) users_[i]->NotifyUsers();
  ReleaseShader();
}

void TGLShader::BeginUse(TRenderContextInfo& rci, TObject* sender) {
  KV_ASSERT_MSG(!inUse_, "Unbalanced shader application.");
  if (enabled_) {
    if (!prepared_) PrepareShader();
    DoBeginUse(rci, sender);
  }
  // Set last, so an exception from preparing or DoBeginUse leaves the shader not in use.
  inUse_ = true;
}

bool TGLShader::EndUse(TRenderContextInfo& rci) {
  KV_ASSERT_MSG(inUse_, "Unbalanced shader application.");
  if (!enabled_) {
    inUse_ = false;
    return false;
  }
  // On true inUse_ stays set, and the caller calls EndUse again without a new BeginUse: answers of
  // true, true, false make three passes.
  bool again = DoEndUse(rci);
  if (!again) inUse_ = false;
  return again;
}

void TGLShader::PrepareShader() {
  if (prepared_) return;
  if (virtualHandle_->Handle() == 0 && ActiveRenderingContext()) virtualHandle_->ObtainHandle();
  // Set before DoPrepare, so that if it throws, ReleaseShader still reaches DoRelease.
  prepared_ = true;
  DoPrepare();
}

void TGLShader::ReleaseShader() {
  if (!prepared_) return;
  if (virtualHandle_->Handle() != 0)
    virtualHandle_->ReleaseHandle();  // HandleReleased runs in the handle's context
  else
    HandleReleased();
}

void TGLShader::HandleReleased() {
  if (!prepared_) return;
  // Cleared before DoRelease, so a nested call stops at the test above and each preparation is
  // released once.
  prepared_ = false;
  DoRelease();
}

void TGLShader::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLShader*>(source);
  if (!other) return TGLUpdateAbleComponent::Assign(source);
  shaderStyle_ = other->shaderStyle_;
  failedInitAction_ = other->failedInitAction_;
  SetEnabled(other->enabled_);
}

void TGLShader::AddMaterialUser(TGLLibMaterial* user) {
  if (std::find(users_.begin(), users_.end(), user) == users_.end()) users_.push_back(user);
}

void TGLShader::RemoveMaterialUser(TGLLibMaterial* user) { std::erase(users_, user); }

std::string TGLShader::UnsupportedMessage() const {
  return std::string("Your hardware/driver doesn't support shader ") + ClassName() + "!";
}

void TGLShader::ReportInitFailure(const std::string& message) {
  switch (failedInitAction_) {
    case fiaSilentDisable:
    case fiaRaiseHandledException:  // raised and handled at once: nothing reaches the caller
      break;
    case fiaRaiseStandardException:
      throw EGLShaderException(UnsupportedMessage());
    case fiaReRaiseException:
      throw EGLShaderException(message.empty() ? UnsupportedMessage() : message);
  }
}

}  // namespace kv

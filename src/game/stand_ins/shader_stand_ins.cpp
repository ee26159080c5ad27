// The shader stand-ins' settings.
#include "game/stand_ins/shader_stand_ins.h"

namespace kv {

KV_CLASS_IMPL(TPlainDrawingShader, TGLShader)

TStandInCelShader::TStandInCelShader(TComponent* owner)
    : TStandIn(owner), outlineColor_(std::make_unique<TGLColor>(nullptr, TVector4f{0, 0, 0, 1}, [this](TObject*) { SignalChange(this); })) {}

// An equal width returns before SignalChange, so only a real change is signalled.
void TStandInCelShader::SetOutlineWidth(float width) {
  if (width == outlineWidth_) return;
  outlineWidth_ = width;
  SignalChange(this);
}

// Replaces the whole bit set: csoTextured alone clears the default csoOutlines, so combine bits to
// keep both.
void TStandInCelShader::SetCelShaderOptions(TGLCelShaderOptions options) {
  if (options == options_) return;
  options_ = options;
  SignalChange(this);
}

}  // namespace kv

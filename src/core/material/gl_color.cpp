// TGLColor.
#include "core/material/gl_color.h"

#include "core/material/color_conversion.h"
#include "platform/binary_properties.h"

namespace kv {

// Keeps a four-float colour and tells its owner when it changes. Setters store the value first and
// then call SignalChange, which passes the news on as an appearance change; streaming moves the
// floats as one raw block and signals nothing.
KV_CLASS_IMPL(TGLColor, TGLUpdateAbleObject)

TGLColor::TGLColor(TPersistent* owner, const TVector4f& color, TNotifyEvent onChange)
    : TGLUpdateAbleObject(owner), color_(color) {
  OnNotifyChange = std::move(onChange);
}

void TGLColor::SetComponent(int index, float value) {
  // The comparison is exact, so the smallest difference signals; a NaN equals nothing, itself
  // included, and signals each time.
  if (color_[index] == value) return;
  color_[index] = value;
  SignalChange(this);
}

void TGLColor::SetColorVector(const TVector4f& color) {
  color_ = color;
  SignalChange(this);
}

void TGLColor::SetFromTColor(uint32_t color) { SetColorVector(ColorVectorFromTColor(color, 1)); }

void TGLColor::DefineProperties(TFiler& filer) {
  TGLUpdateAbleObject::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "Color",
      [this](TStream& stream) {
        TVector4f color;  // a short block leaves the colour as it was
        stream.ReadBuffer(&color, sizeof color);
        color_ = color;
      },
      [this](TStream& stream) { stream.WriteBuffer(&color_, sizeof color_); }, true);
}

void TGLColor::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLColor*>(source)) {
    color_ = other->color_;
    SignalChange(this);
  } else {
    TGLUpdateAbleObject::Assign(source);
  }
}

// The sender is ignored: whoever calls, the change goes out as Appearance.
void TGLColor::SignalChange(TObject*) { SignalChangeAs(TPartChange::Appearance); }

}  // namespace kv

// TGLFlatText: a text drawn with a bitmap font in the plane of its own scene object, one text
// pixel a unit of local space, y up.
#pragma once
#include "gui/text_object.h"

namespace kv {

enum TGLFlatTextOption : unsigned { ftoTwoSided = 1 };
using TGLFlatTextOptions = unsigned;

class TGLFlatText : public TGLBitmapTextObject {
  KV_CLASS(TGLFlatText)
public:
  using TGLBitmapTextObject::TGLBitmapTextObject;
  TGLFlatTextOptions Options() const { return options_; }
  // ftoTwoSided draws both faces.
  void SetOptions(TGLFlatTextOptions options);
  // The text's properties and options, then the scene-object properties.
  void Assign(const TPersistent* source) override;
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

private:
  TGLFlatTextOptions options_ = 0;
};

}  // namespace kv

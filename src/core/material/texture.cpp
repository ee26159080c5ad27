// TGLTexture: settings, image ownership and change tracking.
#include "core/material/texture.h"

#include "core/material/material.h"
#include "core/material/material_library.h"
#include "core/material/texture_ex.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

// Keeps a texture's settings and its image, and records what a change makes stale without
// uploading anything itself. Setters that alter pixels add tcImage and those that alter parameters
// add tcParams, then both signal; the flags wait in changes_ for the next upload. Enabling, and
// switches to or from user mapping, go to the owner as a mapping change instead. The image is
// replaced only through ReplaceImage, which also connects its file names to this texture's
// resolver.
KV_CLASS_IMPL(TGLTexture, TGLUpdateAbleObject)

int TextureModeToGLEnum(TGLTextureMode mode) {
  switch (mode) {
    case tmModulate: return 0x2100;
    case tmBlend: return 0x0BE2;
    case tmReplace: return 0x1E01;
    default: return 0x2101;  // GL_DECAL
  }
}

int MinFilterToGLEnum(TGLMinFilter filter) {
  // Indexed by the enum's value without a range check: the entries must keep the enum's order, and
  // a new filter needs one here.
  static const int kFilters[] = {0x2600, 0x2601, 0x2700, 0x2701, 0x2702, 0x2703};
  return kFilters[filter];
}

int MagFilterToGLEnum(TGLMagFilter filter) { return filter == maNearest ? 0x2600 : 0x2601; }

unsigned TextureTargetToGLEnum(TGLTextureTarget target) {
  static const unsigned kTargets[] = {0x0DE0, 0x0DE1, 0x806F, 0x84F5, 0x8513};
  return kTargets[target];
}

TGLTextureTarget GLEnumToTextureTarget(unsigned target) {
  // Searches the table of TextureTargetToGLEnum backwards, so the two cannot disagree: 0x806F, at
  // index 2, answers the target of value 2.
  for (int t = ttTexture1d; t <= ttTextureCube; ++t)
    if (TextureTargetToGLEnum(TGLTextureTarget(t)) == target) return TGLTextureTarget(t);
  KV_ASSERT_MSG(false, "Error: unknown type!");
  return ttTexture2d;
}

TGLTextureFormat DefaultTextureFormat() { return tfRGBA; }
TGLTextureCompression DefaultTextureCompression() { return tcNone; }

TGLTexture::TGLTexture(TPersistent* owner)
    : TGLUpdateAbleObject(owner), envColor_(this, TVector4f{0, 0, 0, 0}) {
  // image_ must never be null, as SetImage, SetImageClassName and ImageClassName use it untested.
  ReplaceImage(std::make_unique<TGLPersistentImage>(this));
}

TGLTexture::~TGLTexture() = default;

// Destroys the previous image, so pointers taken from Image() before the call are dead afterwards.
// It sets no change flag and sends no signal; that is left to the callers.
void TGLTexture::ReplaceImage(std::unique_ptr<TGLTextureImage> image) {
  image_ = std::move(image);
  image_->OnResolveFileName = [this](TGLTextureImage* img, std::string& name) { ResolveImageFileName(img, name); };
}

void TGLTexture::ResolveImageFileName(TGLTextureImage* image, std::string& fileName) {
  // The handler takes precedence over the library; with neither, the name stays as it was.
  if (OnTextureNeeded) OnTextureNeeded(image, fileName);
  else if (fileLibrary_) fileLibrary_->ResolveTextureFileName(fileName);
}

void TGLTexture::Assign(const TPersistent* source) {
  if (source == this) return;
  if (auto* other = dynamic_cast<const TGLTexture*>(source)) {
    // Plain settings go straight into the fields, not through the setters, so that each one does
    // not signal; the flags are set together at the end. The file library, the resolver handler
    // and the GL texture are not copied.
    imageAlpha_ = other->imageAlpha_;
    textureMode_ = other->textureMode_;
    textureWrap_ = other->textureWrap_;
    textureFormat_ = other->textureFormat_;
    compression_ = other->compression_;
    minFilter_ = other->minFilter_;
    magFilter_ = other->magFilter_;
    mappingMode_ = other->mappingMode_;
    if (other->mappingS_) MappingSCoordinates()->Assign(other->mappingS_.get());
    if (other->mappingT_) MappingTCoordinates()->Assign(other->mappingT_.get());
    disabled_ = other->disabled_;
    SetImage(other->image_.get());
    imageBrightness_ = other->imageBrightness_;
    imageGamma_ = other->imageGamma_;
    filteringQuality_ = other->filteringQuality_;
    envColor_.Assign(&other->envColor_);
    normalMapScale_ = other->normalMapScale_;
  } else if (!source) {
    disabled_ = true;
    ReplaceImage(std::make_unique<TGLPersistentImage>(this));
  } else {
    TGLUpdateAbleObject::Assign(source);
  }
  changes_ = tcImage | tcParams;
}

void TGLTexture::AssignObject(const TObject* source) {
  if (!source) return Assign(nullptr);
  // Graphics and pictures are kept out of this branch because Assign only knows other textures and
  // would pass them to the base class; they go to the picture image below.
  if (auto* persistent = dynamic_cast<const TPersistent*>(source);
      persistent && !dynamic_cast<const TGraphic*>(source) && !dynamic_cast<const TPicture*>(source))
    return Assign(persistent);
  auto* pictureImage = dynamic_cast<TGLPictureImage*>(image_.get());
  if (!pictureImage) throw EConvertError(Format("Cannot assign a %s to a %s", source->ClassName(), ClassName()));
  pictureImage->AssignObject(source);
  changes_ = tcImage | tcParams;
}

void TGLTexture::TakeGraphic(std::unique_ptr<TGraphic> graphic) {
  auto* pictureImage = dynamic_cast<TGLPictureImage*>(image_.get());
  if (!pictureImage) throw EConvertError(Format("Cannot assign a graphic to a %s", ClassName()));
  pictureImage->TakeGraphic(std::move(graphic));
  // Only tcParams is set here, as MarkImageChanged adds tcImage (2 | 1 = 3) and sends the single
  // notice.
  changes_ = tcParams;
  MarkImageChanged();
}

void TGLTexture::SetImage(const TGLTextureImage* image) {
  if (!image) {
    ReplaceImage(std::make_unique<TGLPersistentImage>(this));
  } else {
    // An image of the same class is kept and only refilled, so pointers to it stay valid; another
    // class needs a new object first.
    if (image->ClassType() != image_->ClassType()) ReplaceImage(CreateTextureImage(image->ClassType(), this));
    image_->Assign(image);
  }
}

void TGLTexture::SetImageClassName(const std::string& name) {
  if (name == image_->ClassName()) return;
  // Looked up before anything is replaced, so an unknown name raises with the current image
  // intact.
  const TClassInfo* imageClass = FindTextureImageClass(name);
  if (!imageClass) throw ETexture(Format("Unknown texture image class: %s", name.c_str()));
  ReplaceImage(CreateTextureImage(imageClass, this));
  MarkImageChanged();
}

void TGLTexture::SetNormalMapScale(float scale) {
  if (scale == normalMapScale_) return;
  normalMapScale_ = scale;
  // In other formats the scale does not affect the pixels, so it is stored without a signal.
  if (textureFormat_ == tfNormalMap) MarkImageChanged();
}

void TGLTexture::NotifyOwnerOfMapping() {
  if (TPersistent* owner = Owner()) owner->PartChanged(this, TPartChange::Mapping);
}

void TGLTexture::SetDisabled(bool disabled) {
  if (disabled == disabled_) return;
  disabled_ = disabled;
  // Neither route touches changes_, so switching a texture off and on does not by itself cause an
  // upload.
  if (Owner()) {
    NotifyOwnerOfMapping();
  } else {
    SignalChange(this);
  }
}

void TGLTexture::StartAsTextureMaterial() {
  // Fields are written directly to avoid signals. On a new texture the filters already have these
  // values, so only the mode and the enabling differ.
  minFilter_ = miLinearMipmapLinear;
  magFilter_ = maLinear;
  textureMode_ = tmModulate;
  disabled_ = false;
  changes_ |= tcParams;
}

void TGLTexture::SetMappingMode(TGLTextureMappingMode mode) {
  if (mode == mappingMode_) return;
  // Worked out before mappingMode_ is overwritten, because leaving tmmUser can only be seen from
  // the old mode.
  bool userSwitch = mode == tmmUser || mappingMode_ == tmmUser;
  mappingMode_ = mode;
  if (userSwitch) {
    NotifyOwnerOfMapping();
  } else {
    SignalChange(this);
  }
}

TGLCoordinates* TGLTexture::MappingSCoordinates() {
  // Made on first request and owned by the texture; a null mappingS_ tells Assign that the source
  // has no plane to copy.
  if (!mappingS_) mappingS_ = std::make_unique<TGLCoordinates>(this, TVector4f{1, 0, 0, 0}, csVector);
  return mappingS_.get();
}

TGLCoordinates* TGLTexture::MappingTCoordinates() {
  if (!mappingT_) mappingT_ = std::make_unique<TGLCoordinates>(this, TVector4f{1, 0, 0, 0}, csVector);
  return mappingT_.get();
}

void TGLTexture::SetEnvColor(const TGLColor* color) {
  // There is no comparison with the old colour, so setting an equal one still marks the parameters
  // and signals.
  envColor_.Assign(color);
  MarkParamsChanged();
}

void TGLTexture::MarkImageChanged() {
  // Added to the flags, not stored over them, so a pending tcParams survives; set before the
  // signal, so listeners reading Changes() see it.
  changes_ |= tcImage;
  SignalChange(this);
}

void TGLTexture::MarkParamsChanged() {
  changes_ |= tcParams;
  SignalChange(this);
}

}  // namespace kv

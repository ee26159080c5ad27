// Library-material functions: scripts read and change the materials of the game's material
// library by their exact names, so a change shows on every object drawn with the material.
// Enumerated settings travel as fixed English words. An unknown material name does nothing and
// leaves a getter's result at its default, as the texture-offset functions do.
#include <array>

#include "core/material/lib_material.h"
#include "core/material/material.h"
#include "core/material/texture_image.h"
#include "game/event_host.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "gameapi/property_handlers.h"

namespace kv {

namespace {

// The words of each enumerated setting, in the order a Set function compares them. Two words of
// the image alpha are cut to 20 characters; games spell them so.
constexpr TValueWord<TGLTextureFilteringQuality> kFilteringQualities[] = {{"Isotropic", tfIsotropic},
                                                                          {"Anisotropic", tfAnisotropic}};
constexpr TValueWord<TGLTextureImageAlpha> kImageAlphas[] = {
    {"Default", tiaDefault},
    {"AlphaFromIntensity", tiaAlphaFromIntensity},
    {"SuperBlackTransparen", tiaSuperBlackTransparent},
    {"Luminance", tiaLuminance},
    {"LuminanceSqrt", tiaLuminanceSqrt},
    {"Opaque", tiaOpaque},
    {"TopLeftPointColorTra", tiaTopLeftPointColorTransparent},
    {"InverseLuminance", tiaInverseLuminance},
    {"InverseLuminanceSqrt", tiaInverseLuminanceSqrt}};
constexpr TValueWord<TGLMagFilter> kMagFilters[] = {{"Linear", maLinear}, {"Nearest", maNearest}};
constexpr TValueWord<TGLMinFilter> kMinFilters[] = {{"Nearest", miNearest},
                                                    {"Linear", miLinear},
                                                    {"NearestMipmapNearest", miNearestMipmapNearest},
                                                    {"LinearMipmapNearest", miLinearMipmapNearest},
                                                    {"NearestMipmapLinear", miNearestMipmapLinear},
                                                    {"LinearMipmapLinear", miLinearMipmapLinear}};
constexpr TValueWord<TGLTextureMappingMode> kMappingModes[] = {{"User", tmmUser},
                                                               {"ObjectLinear", tmmObjectLinear},
                                                               {"EyeLinear", tmmEyeLinear},
                                                               {"Sphere", tmmSphere},
                                                               {"CubeMapReflection", tmmCubeMapReflection},
                                                               {"CubeMapNormal", tmmCubeMapNormal},
                                                               {"CubeMapLight0", tmmCubeMapLight0},
                                                               {"CubeMapCamera", tmmCubeMapCamera}};
constexpr TValueWord<TGLTextureFormat> kTextureFormats[] = {
    {"Default", tfDefault},     {"RGB", tfRGB},           {"RGBA", tfRGBA},
    {"RGB16", tfRGB16},         {"RGBA16", tfRGBA16},     {"Alpha", tfAlpha},
    {"Luminance", tfLuminance}, {"LuminanceAlpha", tfLuminanceAlpha}, {"Intensity", tfIntensity},
    {"NormalMap", tfNormalMap}};
constexpr TValueWord<TGLTextureMode> kTextureModes[] = {
    {"Decal", tmDecal}, {"Modulate", tmModulate}, {"Blend", tmBlend}, {"Replace", tmReplace}};
constexpr TValueWord<TGLTextureWrap> kTextureWraps[] = {
    {"Both", twBoth}, {"None", twNone}, {"Vertical", twVertical}, {"Horizontal", twHorizontal}};
constexpr TValueWord<TBlendingMode> kBlendingModes[] = {{"Opaque", bmOpaque},           {"Transparency", bmTransparency},
                                                        {"Additive", bmAdditive},       {"AlphaTest50", bmAlphaTest50},
                                                        {"AlphaTest100", bmAlphaTest100}, {"Modulate", bmModulate}};
constexpr TValueWord<TPolygonMode> kPolygonModes[] = {{"Fill", pmFill}, {"Lines", pmLines}, {"Points", pmPoints}};

// The parts of a library material the families reach; the texture and the back-face properties
// are made on first use.
TGLLibMaterial* Whole(TGLLibMaterial& m) { return &m; }
TGLMaterial* MaterialOf(TGLLibMaterial& m) { return m.Material(); }
TGLTexture* TextureOf(TGLLibMaterial& m) { return m.Material()->Texture(); }
TGLFaceProperties* FrontOf(TGLLibMaterial& m) { return m.Material()->FrontProperties(); }
TGLFaceProperties* BackOf(TGLLibMaterial& m) { return m.Material()->BackProperties(); }

// Runs `serve` on the part Reach gives of the library material MaterialName names, if any.
template <class Part, Part* (*Reach)(TGLLibMaterial&)>
TFuncEvalEvent OnMaterialPart(typename TPropertyHandlers<Part>::TServe serve) {
  return [serve](TProgramInfo& info) {
    if (TGLLibMaterial* material = LibMaterialParam(info)) serve(*Reach(*material), info);
  };
}

template <class Part, Part* (*Reach)(TGLLibMaterial&)>
TPropertyHandlers<Part> MaterialFamily(TBasicClassesHandlers& h) {
  return TPropertyHandlers<Part>(h, &OnMaterialPart<Part, Reach>);
}

void AddTextureHandlers(TBasicClassesHandlers& h) {
  using T = TGLTexture;
  auto f = MaterialFamily<T, &TextureOf>(h);
  f.Property("SetMaterialTextureEnabled", "GetMaterialTextureEnabled", &T::Enabled, &T::SetActive, "Enabled");
  f.Words<TGLTextureFilteringQuality>("SetMaterialFilteringQuality", "GetMaterialFilteringQuality", kFilteringQualities,
                                      &T::FilteringQuality, &T::SetFilteringQuality, "FilterName");
  f.Words<TGLTextureImageAlpha>("SetMaterialImageAlpha", "GetMaterialImageAlpha", kImageAlphas, &T::ImageAlpha,
                                &T::SetImageAlpha, "AlphaName");
  f.Property("SetMaterialImageBrightness", "GetMaterialImageBrightness", &T::ImageBrightness, &T::SetImageBrightness);
  f.Property("SetMaterialImageGamma", "GetMaterialImageGamma", &T::ImageGamma, &T::SetImageGamma);
  f.Words<TGLMagFilter>("SetMaterialMagFilter", "GetMaterialMagFilter", kMagFilters, &T::MagFilter, &T::SetMagFilter,
                        "FilterName");
  f.Words<TGLTextureMappingMode>("SetMaterialMappingMode", "GetMaterialMappingMode", kMappingModes, &T::MappingMode,
                                 &T::SetMappingMode, "MappingModeName");
  f.Words<TGLMinFilter>("SetMaterialMinFilter", "GetMaterialMinFilter", kMinFilters, &T::MinFilter, &T::SetMinFilter,
                        "FilterName");
  f.Words<TGLTextureFormat>("SetMaterialTextureFormat", "GetMaterialTextureFormat", kTextureFormats, &T::TextureFormat,
                            &T::SetTextureFormat, "FormatName");
  f.Property("SetMaterialNormalMapScale", "GetMaterialNormalMapScale", &T::NormalMapScale, &T::SetNormalMapScale);
  f.Words<TGLTextureMode>("SetMaterialTextureMode", "GetMaterialTextureMode", kTextureModes, &T::TextureMode,
                          &T::SetTextureMode, "ModeName");
  f.Words<TGLTextureWrap>("SetMaterialTextureWrap", "GetMaterialTextureWrap", kTextureWraps, &T::TextureWrap,
                          &T::SetTextureWrap, "WrapName");
  f.Vector("SetMaterialMapSCoords", {"GetMaterialMapSCoordsX", "GetMaterialMapSCoordsY", "GetMaterialMapSCoordsZ"},
           &T::MappingSCoordinates, TComponentWrite::OneByOne);
  f.Vector("SetMaterialMapTCoords", {"GetMaterialMapTCoordsX", "GetMaterialMapTCoordsY", "GetMaterialMapTCoordsZ"},
           &T::MappingTCoordinates, TComponentWrite::OneByOne);
}

void AddMaterialOptionHandlers(TBasicClassesHandlers& h) {
  auto f = MaterialFamily<TGLMaterial, &MaterialOf>(h);
  f.Words<TBlendingMode>("SetMaterialBlendingMode", "GetMaterialBlendingMode", kBlendingModes,
                         &TGLMaterial::BlendingMode, &TGLMaterial::SetBlendingMode, "ModeName");
  // Each switch adds or removes its own option and keeps the other.
  const struct {
    const char *Set, *Get;
    TMaterialOption Option;
  } options[] = {{"SetMaterialIgnoreFog", "GetMaterialIgnoreFog", moIgnoreFog},
                 {"SetMaterialNoLighting", "GetMaterialNoLighting", moNoLighting}};
  for (const auto& o : options)
    f.Property(
        o.Set, o.Get, [option = o.Option](TGLMaterial& m) { return (m.MaterialOptions() & option) != 0; },
        [option = o.Option](TGLMaterial& m, bool on) {
          m.SetMaterialOptions(TMaterialOptions(on ? m.MaterialOptions() | option : m.MaterialOptions() & ~option));
        },
        "Enabled");
}

// The names of one face's functions.
struct TFaceNames {
  const char *SetPolygonMode, *GetPolygonMode, *SetShininess, *GetShininess;
  struct {
    const char* Set;
    std::array<const char*, 4> Get;
  } Colours[4];  // ambient, diffuse, emission, specular
};

constexpr TFaceNames kBackNames = {
    "SetMaterialBPPolygonMode",
    "GetMaterialBPPolygonMode",
    "SetMaterialBPShininess",
    "GetMaterialBPShininess",
    {{"SetMaterialBPAmbientColor",
      {"GetMaterialBPAmbientColorRed", "GetMaterialBPAmbientColorGreen", "GetMaterialBPAmbientColorBlue",
       "GetMaterialBPAmbientColorAlpha"}},
     {"SetMaterialBPDifuseColor",
      {"GetMaterialBPDifuseColorRed", "GetMaterialBPDifuseColorGreen", "GetMaterialBPDifuseColorBlue",
       "GetMaterialBPDifuseColorAlpha"}},
     {"SetMaterialBPEmissionColor",
      {"GetMaterialBPEmissionColorRed", "GetMaterialBPEmissionColorGreen", "GetMaterialBPEmissionColorBlue",
       "GetMaterialBPEmissionColorAlpha"}},
     {"SetMaterialBPSpecularColor",
      {"GetMaterialBPSpecularColorRed", "GetMaterialBPSpecularColorGreen", "GetMaterialBPSpecularColorBlue",
       "GetMaterialBPSpecularColorAlpha"}}}};

constexpr TFaceNames kFrontNames = {
    "SetMaterialFPPolygonMode",
    "GetMaterialFPPolygonMode",
    "SetMaterialFPShininess",
    "GetMaterialFPShininess",
    {{"SetMaterialFPAmbientColor",
      {"GetMaterialFPAmbientColorRed", "GetMaterialFPAmbientColorGreen", "GetMaterialFPAmbientColorBlue",
       "GetMaterialFPAmbientColorAlpha"}},
     {"SetMaterialFPDifuseColor",
      {"GetMaterialFPDifuseColorRed", "GetMaterialFPDifuseColorGreen", "GetMaterialFPDifuseColorBlue",
       "GetMaterialFPDifuseColorAlpha"}},
     {"SetMaterialFPEmissionColor",
      {"GetMaterialFPEmissionColorRed", "GetMaterialFPEmissionColorGreen", "GetMaterialFPEmissionColorBlue",
       "GetMaterialFPEmissionColorAlpha"}},
     {"SetMaterialFPSpecularColor",
      {"GetMaterialFPSpecularColorRed", "GetMaterialFPSpecularColorGreen", "GetMaterialFPSpecularColorBlue",
       "GetMaterialFPSpecularColorAlpha"}}}};

void AddFaceHandlers(TPropertyHandlers<TGLFaceProperties> f, const TFaceNames& names) {
  using F = TGLFaceProperties;
  f.Words<TPolygonMode>(names.SetPolygonMode, names.GetPolygonMode, kPolygonModes, &F::PolygonMode,
                        &F::SetPolygonMode, "ModeName");
  // A whole number of 0 to 128: the Float rounds (halves to even) and the face clamps it.
  f.Handler(names.SetShininess, [](F& face, TProgramInfo& info) { face.SetShininess(ParamAs<int32_t>(info, "Value")); });
  f.Handler(names.GetShininess, [](F& face, TProgramInfo& info) { info.WriteResult(TVariant(double(face.Shininess()))); });
  TGLColor* (F::*const colours[4])() const = {&F::Ambient, &F::Diffuse, &F::Emission, &F::Specular};
  for (int i = 0; i < 4; ++i)
    f.Colour(names.Colours[i].Set, names.Colours[i].Get, colours[i], TComponentWrite::OneByOne);
}

// Step 1 looks for the file before the material: a missing file says so whatever the name.
void SetMaterialTextureImage(TGLLibMaterial& material, TProgramInfo& info) {
  material.Material()->Texture()->Image()->LoadFromFile(StringParam(info, "FileName"));
}

}  // namespace

void AddMaterialHandlers(TBasicClassesHandlers& h) {
  AddTextureHandlers(h);
  AddMaterialOptionHandlers(h);
  AddFaceHandlers(MaterialFamily<TGLFaceProperties, &BackOf>(h), kBackNames);
  AddFaceHandlers(MaterialFamily<TGLFaceProperties, &FrontOf>(h), kFrontNames);
  auto whole = MaterialFamily<TGLLibMaterial, &Whole>(h);
  whole.Vector("SetMaterialTextureScale",
               {"GetMaterialTextureScaleX", "GetMaterialTextureScaleY", "GetMaterialTextureScaleZ"},
               &TGLLibMaterial::TextureScale, TComponentWrite::OneByOne);
  const TFuncEvalEvent loadImage = OnMaterialPart<TGLLibMaterial, &Whole>(&SetMaterialTextureImage);
  h.emplace_back("SetMaterialTextureImage", [loadImage](TProgramInfo& info) {
    const std::string fileName = StringParam(info, "FileName");
    RunningGame(info);
    if (LocateImageFile(fileName).empty())
      return TFormEventos::ShowScriptError("File \"" + fileName + "\" not found!");
    loadImage(info);
  });
}

}  // namespace kv

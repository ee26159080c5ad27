// Library-material functions: scripts read and change the materials of the game's material
// library by their exact names, so a change shows on every object drawn with the material.
// Enumerated settings travel as fixed English words. An unknown material name does nothing and
// leaves a getter's result at its default, as the texture-offset functions do.
#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "core/material/lib_material.h"
#include "core/material/material.h"
#include "core/material/texture_image.h"
#include "game/material_columns.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "gameapi/property_handlers.h"

namespace kv {

namespace {

// Enumerated settings are set and read by the words of the table's columns (material_columns.h).
constexpr std::span<const std::pair<std::string_view, TGLTextureFormat>> kScriptTextureFormats =
    std::span(kTextureFormatWords).first(kScriptTextureFormatWords);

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
TPropertyHandlers<Part> MaterialFamily(TScrUnit& unit) {
  return TPropertyHandlers<Part>(unit, "const MaterialName: String", &OnMaterialPart<Part, Reach>);
}

// A picture's correction (brightness or gamma) runs only when the texture is first drawn, far from
// the script: `setName` refuses a value `column`'s rule does not accept with a misuse box, which
// names the script and line, and the texture keeps its value. `getName` reads it back.
void CorrectionProperty(TPropertyHandlers<TGLTexture>& f, const char* setName, const char* getName, float (TGLTexture::*get)() const,
                        void (TGLTexture::*set)(float), std::string_view column) {
  const TPictureCorrectionRule& rule = *std::find_if(kPictureCorrectionRules.begin(), kPictureCorrectionRules.end(),
                                                     [&](const TPictureCorrectionRule& r) { return r.Column == column; });
  f.Handler(setName, "const Value: Float", "", [set, &rule](TGLTexture& texture, TProgramInfo& info) {
    const float value = ParamAs<float>(info, "Value");
    if (!rule.Accepts(value))
      return ShowScriptError(info, "Material \"" + StringParam(info, "MaterialName") + "\": '" +
                                       info.ReadVarValue("Value").AsString() + "': " + rule.Expected);
    (texture.*set)(value);
  });
  f.Handler(getName, "", "Float", [get](TGLTexture& texture, TProgramInfo& info) { info.WriteResult(ResultOf((texture.*get)())); });
}

void DeclareTextureFunctions(TScrUnit& unit) {
  using T = TGLTexture;
  auto f = MaterialFamily<T, &TextureOf>(unit);
  f.Property("SetMaterialTextureEnabled", "GetMaterialTextureEnabled", &T::Enabled, &T::SetActive, "Enabled");
  f.Words<TGLTextureFilteringQuality>("SetMaterialFilteringQuality", "GetMaterialFilteringQuality",
                                      kFilteringQualityWords, &T::FilteringQuality, &T::SetFilteringQuality,
                                      "FilterName");
  f.Words<TGLTextureImageAlpha>("SetMaterialImageAlpha", "GetMaterialImageAlpha", kImageAlphaWords, &T::ImageAlpha,
                                &T::SetImageAlpha, "AlphaName");
  CorrectionProperty(f, "SetMaterialImageBrightness", "GetMaterialImageBrightness", &T::ImageBrightness,
                     &T::SetImageBrightness, "TexImageBrigtness");
  CorrectionProperty(f, "SetMaterialImageGamma", "GetMaterialImageGamma", &T::ImageGamma, &T::SetImageGamma, "TexImageGamma");
  f.Words<TGLMagFilter>("SetMaterialMagFilter", "GetMaterialMagFilter", kMagFilterWords, &T::MagFilter,
                        &T::SetMagFilter, "FilterName");
  f.Words<TGLTextureMappingMode>("SetMaterialMappingMode", "GetMaterialMappingMode", kMappingModeWords, &T::MappingMode,
                                 &T::SetMappingMode, "MappingModeName");
  f.Words<TGLMinFilter>("SetMaterialMinFilter", "GetMaterialMinFilter", kMinFilterWords, &T::MinFilter,
                        &T::SetMinFilter, "FilterName");
  f.Words<TGLTextureFormat>("SetMaterialTextureFormat", "GetMaterialTextureFormat", kScriptTextureFormats,
                            &T::TextureFormat, &T::SetTextureFormat, "FormatName");
  f.Property("SetMaterialNormalMapScale", "GetMaterialNormalMapScale", &T::NormalMapScale, &T::SetNormalMapScale);
  f.Words<TGLTextureMode>("SetMaterialTextureMode", "GetMaterialTextureMode", kTextureModeWords, &T::TextureMode,
                          &T::SetTextureMode, "ModeName");
  f.Words<TGLTextureWrap>("SetMaterialTextureWrap", "GetMaterialTextureWrap", kTextureWrapWords, &T::TextureWrap,
                          &T::SetTextureWrap, "WrapName");
  f.Vector("SetMaterialMapSCoords", {"GetMaterialMapSCoordsX", "GetMaterialMapSCoordsY", "GetMaterialMapSCoordsZ"},
           &T::MappingSCoordinates, TComponentWrite::OneByOne);
  f.Vector("SetMaterialMapTCoords", {"GetMaterialMapTCoordsX", "GetMaterialMapTCoordsY", "GetMaterialMapTCoordsZ"},
           &T::MappingTCoordinates, TComponentWrite::OneByOne);
}

void DeclareMaterialOptionFunctions(TScrUnit& unit) {
  auto f = MaterialFamily<TGLMaterial, &MaterialOf>(unit);
  f.Words<TBlendingMode>("SetMaterialBlendingMode", "GetMaterialBlendingMode", kBlendingModeWords,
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

constexpr TFaceNames kBackNames = {"SetMaterialBPPolygonMode",
                                   "GetMaterialBPPolygonMode",
                                   "SetMaterialBPShininess",
                                   "GetMaterialBPShininess",
                                   {{"SetMaterialBPAmbientColor",
                                     {"GetMaterialBPAmbientColorRed", "GetMaterialBPAmbientColorGreen",
                                      "GetMaterialBPAmbientColorBlue", "GetMaterialBPAmbientColorAlpha"}},
                                    {"SetMaterialBPDifuseColor",
                                     {"GetMaterialBPDifuseColorRed", "GetMaterialBPDifuseColorGreen",
                                      "GetMaterialBPDifuseColorBlue", "GetMaterialBPDifuseColorAlpha"}},
                                    {"SetMaterialBPEmissionColor",
                                     {"GetMaterialBPEmissionColorRed", "GetMaterialBPEmissionColorGreen",
                                      "GetMaterialBPEmissionColorBlue", "GetMaterialBPEmissionColorAlpha"}},
                                    {"SetMaterialBPSpecularColor",
                                     {"GetMaterialBPSpecularColorRed", "GetMaterialBPSpecularColorGreen",
                                      "GetMaterialBPSpecularColorBlue", "GetMaterialBPSpecularColorAlpha"}}}};

constexpr TFaceNames kFrontNames = {"SetMaterialFPPolygonMode",
                                    "GetMaterialFPPolygonMode",
                                    "SetMaterialFPShininess",
                                    "GetMaterialFPShininess",
                                    {{"SetMaterialFPAmbientColor",
                                      {"GetMaterialFPAmbientColorRed", "GetMaterialFPAmbientColorGreen",
                                       "GetMaterialFPAmbientColorBlue", "GetMaterialFPAmbientColorAlpha"}},
                                     {"SetMaterialFPDifuseColor",
                                      {"GetMaterialFPDifuseColorRed", "GetMaterialFPDifuseColorGreen",
                                       "GetMaterialFPDifuseColorBlue", "GetMaterialFPDifuseColorAlpha"}},
                                     {"SetMaterialFPEmissionColor",
                                      {"GetMaterialFPEmissionColorRed", "GetMaterialFPEmissionColorGreen",
                                       "GetMaterialFPEmissionColorBlue", "GetMaterialFPEmissionColorAlpha"}},
                                     {"SetMaterialFPSpecularColor",
                                      {"GetMaterialFPSpecularColorRed", "GetMaterialFPSpecularColorGreen",
                                       "GetMaterialFPSpecularColorBlue", "GetMaterialFPSpecularColorAlpha"}}}};

void DeclareFaceFunctions(TPropertyHandlers<TGLFaceProperties> f, const TFaceNames& names) {
  using F = TGLFaceProperties;
  f.Words<TPolygonMode>(names.SetPolygonMode, names.GetPolygonMode, kPolygonModeWords, &F::PolygonMode,
                        &F::SetPolygonMode, "ModeName");
  // A whole number of 0 to 128: the Float rounds (halves to even) and the face clamps it.
  f.Handler(names.SetShininess, "const Value: Float", "",
            [](F& face, TProgramInfo& info) { face.SetShininess(ParamAs<int32_t>(info, "Value")); });
  f.Handler(names.GetShininess, "", "Float",
            [](F& face, TProgramInfo& info) { info.WriteResult(TVariant(double(face.Shininess()))); });
  TGLColor* (F::*const colours[4])() const = {&F::Ambient, &F::Diffuse, &F::Emission, &F::Specular};
  for (int i = 0; i < 4; ++i)
    f.Colour(names.Colours[i].Set, names.Colours[i].Get, colours[i], TComponentWrite::OneByOne);
}

// Step 1 looks for the file before the material: a missing file says so whatever the name. A
// material read without a picture keeps the gamma its empty cell read as (0), which no picture can
// be drawn with: the picture it gets here starts from the neutral gamma instead.
void SetMaterialTextureImage(TGLLibMaterial& material, TProgramInfo& info) {
  TGLTexture& texture = *material.Material()->Texture();
  texture.Image()->LoadFromFile(StringParam(info, "FileName"));
  if (!(texture.ImageGamma() > 0)) texture.SetImageGamma(1);
}

}  // namespace

void DeclareMaterialFunctions(TScrUnit& unit) {
  DeclareTextureFunctions(unit);
  DeclareMaterialOptionFunctions(unit);
  DeclareFaceFunctions(MaterialFamily<TGLFaceProperties, &BackOf>(unit), kBackNames);
  DeclareFaceFunctions(MaterialFamily<TGLFaceProperties, &FrontOf>(unit), kFrontNames);
  auto whole = MaterialFamily<TGLLibMaterial, &Whole>(unit);
  whole.Vector("SetMaterialTextureScale",
               {"GetMaterialTextureScaleX", "GetMaterialTextureScaleY", "GetMaterialTextureScaleZ"},
               &TGLLibMaterial::TextureScale, TComponentWrite::OneByOne);
  const TFuncEvalEvent loadImage = OnMaterialPart<TGLLibMaterial, &Whole>(&SetMaterialTextureImage);
  DeclareGameFunction(unit, "SetMaterialTextureImage", "const MaterialName: String; const FileName: String", "",
                      [loadImage](TProgramInfo& info) {
                        const std::string fileName = StringParam(info, "FileName");
                        const TContentPathResolver& paths = GameSession(info).Paths();
                        if (!GameFile(paths, fileName))
                          return ShowScriptError(info, "File \"" + fileName + "\" not found!");
                        loadImage(info);
                      });
}

}  // namespace kv

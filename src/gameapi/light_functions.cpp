// Light functions: scripts name a map light's marker object and read or change the light source
// it carries. A name that finds no map light does nothing and shows nothing; a getter's result
// then keeps its default.
#include "core/scene/light_source.h"
#include "game/game_classes.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "gameapi/property_handlers.h"

namespace kv {

namespace {

// In the order SetLightStyle compares them.
constexpr TValueWords<TLightStyle, 3> kLightStyles{{{"Spot", lsSpot}, {"Parallel", lsParallel}, {"Omni", lsOmni}}};

// Runs `serve` on the light source of the map light ObjectName names, if any.
TFuncEvalEvent OnLight(TPropertyHandlers<TGLLightSource>::TServe serve) {
  return [serve](TProgramInfo& info) {
    auto* light = dynamic_cast<TGameLight*>(LookupObjectParam(info, "ObjectName"));
    if (light && light->LightSource) serve(*light->LightSource, info);
  };
}

}  // namespace

void DeclareLightFunctions(TScrUnit& unit) {
  using L = TGLLightSource;
  TPropertyHandlers<L> f(unit, "const ObjectName: String", &OnLight);
  f.Property("SetLightConstAttenuation", "GetLightConstAttenuation", &L::ConstAttenuation, &L::SetConstAttenuation);
  f.Property("SetLightLinearAttenuation", "GetLightLinearAttenuation", &L::LinearAttenuation, &L::SetLinearAttenuation);
  f.Property("SetLightQuadraticAttenuation", "GetLightQuadraticAttenuation", &L::QuadraticAttenuation,
             &L::SetQuadraticAttenuation);
  f.Words<TLightStyle>("SetLightStyle", "GetLightStyle", kLightStyles, &L::LightStyle, &L::SetLightStyle, "StyleName");
  f.Property("SetLightShining", "GetLightShining", &L::Shining, &L::SetShining);
  // The light source keeps an angle of 0 to 90 or 180 and drops any other.
  f.Property("SetLightSpotCutOff", "GetLightSpotCutOff", &L::SpotCutOff, &L::SetSpotCutOff);
  f.Property("SetLightSpotExpoent", "GetLightSpotExpoent", &L::SpotExponent, &L::SetSpotExponent);
  f.Vector("SetLightSpotDirection", {"GetLightSpotDirectionX", "GetLightSpotDirectionY", "GetLightSpotDirectionZ"},
           &L::SpotDirection, TComponentWrite::AtOnce);
  f.Colour(
      "SetLightAmbientColor",
      {"GetLightAmbientColorRed", "GetLightAmbientColorGreen", "GetLightAmbientColorBlue", "GetLightAmbientColorAlpha"},
      &L::Ambient, TComponentWrite::AtOnce);
  f.Colour("SetLightSpecularColor",
           {"GetLightSpecularColorRed", "GetLightSpecularColorGreen", "GetLightSpecularColorBlue",
            "GetLightSpecularColorAlpha"},
           &L::Specular, TComponentWrite::AtOnce);
  f.Colour(
      "SetLightDiffuseColor",
      {"GetLightDiffuseColorRed", "GetLightDiffuseColorGreen", "GetLightDiffuseColorBlue", "GetLightDiffuseColorAlpha"},
      &L::Diffuse, TComponentWrite::AtOnce);
}

}  // namespace kv

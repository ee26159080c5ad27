// "Light" rows: a hidden marker sphere carrying a light source from the light table, and the
// registration of map lights with the shadow volume.
#include "core/material/material.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/map_loader.h"
#include "game/map_row.h"
#include "world/shadow_volume.h"

namespace kv {

namespace {

TLightStyle LightStyleOf(const std::string& text) {
  if (text == "Spot") return lsSpot;
  if (text == "Parallel") return lsParallel;
  return lsOmni;
}

// A colour from the light table: the columns <prefix>Red, Green, Blue and Alpha.
TVector4f LightColor(TClientDataSet& table, const std::string& prefix) {
  auto value = [&](const char* part) { return float(table.FieldByName(prefix + part).AsFloat()); };
  return {value("Red"), value("Green"), value("Blue"), value("Alpha")};
}

}  // namespace

bool TMapLoader::BuildLight(TLoad& load, const TMapRow& row) {
  return ReadDetailRow(world_.Data->CDSLight, row, [&](TClientDataSet& detail) {
    auto* marker = static_cast<TGameLight*>(NewNamedObject(load, TGameLight::StaticClass(), row.Nome));
    marker->Game().CodObjeto = row.CodObjeto;
    marker->Game().CodMaterial = -1;
    TGLLightSource* light = new TGLLightSource(world_.Owner);
    marker->LightSource = light;
    marker->SetPosition(row.Position);
    ApplyRowAngles(*marker, row);
    auto number = [&](const char* column) { return float(detail.FieldByName(column).AsFloat()); };
    light->SetSpotDirection({number("SpotDirectionX"), number("SpotDirectionY"), number("SpotDirectionZ"), 0});
    light->SetConstAttenuation(number("ConstAttenuation"));
    light->SetLinearAttenuation(number("LinearAttenuation"));
    light->SetQuadraticAttenuation(number("QudraticAttenuation"));
    light->SetLightStyle(LightStyleOf(detail.FieldByName("LightStyle").AsString()));
    // "True"/"False" in any case or a number; other text raises the conversion error.
    light->SetShining(detail.FieldByName("Shining").AsBoolean());
    light->SetSpotCutOff(number("SpotCutOff"));
    light->SetSpotExponent(number("SpotExpoent"));
    light->SetAmbient(LightColor(detail, "Ambient"));
    light->SetDiffuse(LightColor(detail, "Diffuse"));
    light->SetSpecular(LightColor(detail, "Specular"));
    marker->SetScale({0.4f, 0.4f, 0.4f, 0});
    light->SetPosition(marker->Position()->AsVector());
    TGLFaceProperties* front = marker->Material()->FrontProperties();
    front->Ambient()->SetColorVector(light->Ambient()->Color());
    front->Specular()->SetColorVector(light->Specular()->Color());
    front->Diffuse()->SetColorVector(light->Diffuse()->Color());
    // The light keeps its position, now relative to the marker.
    marker->AddChild(light);
    world_.ShadowVolume->Lights().RegisterCaster(light, 0, scmRecursivelyVisible);
    marker->SetVisible(false);
    CountMapLight(light);
  });
}

void TMapLoader::AddShadowLight(const std::string& name) {
  auto* marker = dynamic_cast<TGameLight*>(world_.Scene->FindChildNamed(name));
  if (!marker) throw EInvalidCast("Invalid class typecast");
  world_.ShadowVolume->Lights().RegisterCaster(marker->LightSource, 0, scmRecursivelyVisible);
}

}  // namespace kv

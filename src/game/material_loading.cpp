// Library materials from the material table.
#include "game/material_loading.h"

#include <memory>

#include "core/material/material_library.h"
#include "game/color_text.h"
#include "game/data_module.h"
#include "game/material_columns.h"
#include "game/material_picture.h"
#include "game/shader_step.h"
#include "game/start_faults.h"
#include "platform/scope_exit.h"

namespace kv {

namespace {

constexpr const char* kMaterialFile = "Data\\Material.zrd";

// The columns of the material table's current row.
struct TMaterialRow {
  TClientDataSet& Table;
  std::string Text(const std::string& column) const { return Table.FieldByName(column).AsString(); }
  double Number(const std::string& column) const { return Table.FieldByName(column).AsFloat(); }
  bool Flag(const std::string& column) const { return Table.FieldByName(column).AsBoolean(); }
};

// Colours (each followed by its alpha), polygon mode and shininess of one face; `side` is "BP" or "FP".
void LoadFace(TGLFaceProperties& face, const TMaterialRow& row, const std::string& side) {
  struct TFaceColor {
    const char* Column;
    TGLColor* (TGLFaceProperties::*Color)() const;
  };
  static constexpr TFaceColor kColors[] = {{"Ambiente", &TGLFaceProperties::Ambient},
                                           {"Difuse", &TGLFaceProperties::Diffuse},
                                           {"Emission", &TGLFaceProperties::Emission},
                                           {"Specular", &TGLFaceProperties::Specular}};
  for (const TFaceColor& color : kColors) {
    TGLColor& target = *(face.*color.Color)();
    target.SetFromTColor(StringToColor(row.Text(side + color.Column + "Color")));
    target.SetAlpha(float(row.Number(side + color.Column + "Alpha")));
  }
  face.SetPolygonMode(*kPolygonModeTexts(row.Text(side + "PolygonMode")));
  face.SetShininess(ShininessOfValue(row.Number(side + "Shininess")));
}

// The place of a cell of the material table's current row, as messages name it.
std::string CellOfRow(const TMaterialRow& row, const char* column) {
  return CellPlaceText({row.Table.Name(), size_t(row.Table.RecNo()) + 1, column});
}

// The picture of the row's blob, by TexType; an empty blob of a picture type empties the image.
// True when a picture was read. A picture that cannot be drawn raises EInvalidGraphic naming the
// column and why.
bool LoadPicture(TGLTexture& texture, const TMaterialRow& row, const std::string& where) {
  const std::string texType = row.Text("TexType");
  // Read where the table holds the bytes, and handed down whole: the texture keeps this graphic.
  TMaterialPicture picture = DecodeMaterialPicture(row.Table.FieldByName("TexImagem").AsBytes(), texType);
  if (picture.FaultColumn) throw EInvalidGraphic(where + CellOfRow(row, picture.FaultColumn) + ": " + picture.Fault);
  if (picture.Graphic) {
    texture.TakeGraphic(std::move(picture.Graphic));
    return true;
  }
  if (PictureTypeOfText(texType)) {
    texture.SetImage(nullptr);
    texture.MarkImageChanged();
  }
  return false;
}

// A picture's corrections run when the texture is first drawn, far from the table: values they
// cannot take (an empty gamma reads as 0) are refused here, naming the cell.
void CheckPictureCorrections(const TMaterialRow& row, const std::string& where) {
  for (const TPictureCorrectionRule& rule : kPictureCorrectionRules) {
    if (rule.Accepts(row.Number(rule.Column))) continue;
    throw EConvertError(where + CellOfRow(row, rule.Column) + ": '" + row.Text(rule.Column) + "': " + rule.Expected);
  }
}

void LoadTexture(TGLTexture& texture, const TMaterialRow& row, const std::string& where) {
  if (auto compression = kCompressionTexts(row.Text("TexCompression"))) texture.SetCompression(*compression);
  texture.SetDisabled(row.Flag("TexDisabled"));
  texture.SetFilteringQuality(*kFilteringQualityTexts(row.Text("TexFilteringQuality")));
  if (!texture.Disabled()) {
    if (LoadPicture(texture, row, where)) CheckPictureCorrections(row, where);
  }
  texture.SetImageAlpha(*kImageAlphaTexts(row.Text("TexImageAlpha")));
  texture.SetImageBrightness(float(row.Number("TexImageBrigtness")));
  texture.SetImageGamma(float(row.Number("TexImageGamma")));
  texture.SetMagFilter(*kMagFilterTexts(row.Text("TexMagFilter")));
  texture.SetMappingMode(*kMappingModeTexts(row.Text("TexMappingMode")));
  for (auto [plane, prefix] : {std::pair{texture.MappingSCoordinates(), "MSC"}, {texture.MappingTCoordinates(), "MTC"}}) {
    const std::string axis = prefix;
    plane->SetX(float(row.Number(axis + "X")));
    plane->SetY(float(row.Number(axis + "Y")));
    plane->SetZ(float(row.Number(axis + "Z")));
  }
  texture.SetMinFilter(*kMinFilterTexts(row.Text("TexMinFilter")));
  texture.SetNormalMapScale(float(row.Number("TexNormalMapScale")));
  texture.SetTextureFormat(*kTextureFormatTexts(row.Text("TexTextureFormat")));
  texture.SetTextureMode(*kTextureModeTexts(row.Text("TexTextureMode")));
  texture.SetTextureWrap(*kTextureWrapTexts(row.Text("TexTextureWrap")));
}

// Steps 4 and 5: faces, texture, blending, options and texture scale of a new library material.
void FillMaterial(TGLLibMaterial& libMaterial, const TMaterialRow& row, const std::string& where) {
  TGLMaterial& material = *libMaterial.Material();
  try {
    LoadFace(*material.BackProperties(), row, "BP");
    LoadFace(*material.FrontProperties(), row, "FP");
  } catch (const EConvertError& error) {
    throw EConvertError(where + error.Message());
  }
  LoadTexture(*material.Texture(), row, where);
  material.SetBlendingMode(*kBlendingModeTexts(row.Text("BlendingMode")));
  material.SetMaterialOptions((row.Flag("IgnoreFog") ? moIgnoreFog : 0) | (row.Flag("NoLignhting") ? moNoLighting : 0));
  TGLCoordinates& scale = *libMaterial.TextureScale();
  scale.SetX(float(row.Number("TexScaleX")));
  scale.SetY(float(row.Number("TexScaleY")));
  scale.SetZ(float(row.Number("TexScaleZ")));
}

}  // namespace

void LoadMaterials(TDataModule1& tables, TGLMaterialLibrary& library, TGameShaders& shaders, int32_t mapLightCount) {
  ReadTable(tables.CDSMaterial, kMaterialFile, "", [&](TClientDataSet& table) {
    const TMaterialRow row{table};
    for (; !table.Eof(); table.Next()) {
      const std::string name = row.Text("Nome");
      TGLLibMaterial* material = library.Materials()->FindByName(name);
      if (!material) {
        material = library.Materials()->NewMaterial();
        // A material that fails half-way goes again, so that a later load does not take it as made.
        TScopeExit forget([&] { library.Materials()->Delete(material->Index()); });
        material->SetName(name);
        FillMaterial(*material, row, TableFilePath(table) + ": material \"" + name + "\": ");
        forget.Dismiss();
      }
      if (shaders.AttachShader(tables, *material, row.Text("Shader"), row.Text("ShaderType"), mapLightCount) ==
          TShaderStepResult::MissingTable)
        return;
    }
  });
}

std::optional<std::string> FindMaterialNameByCode(TDataModule1& tables, int32_t code) {
  if (code == -1) return kNoMaterialName;
  std::string name;
  if (!ReadTable(tables.CDSMaterial, kMaterialFile, CodeFilter("Cod", code),
                 [&](TClientDataSet& table) { name = table.FieldByName("Nome").AsString(); }))
    return std::nullopt;
  return name;
}

int32_t MaterialCodeByName(TDataModule1& tables, const std::string& name) {
  int32_t code = 0;
  if (!ReadTable(tables.CDSMaterial, kMaterialFile, TextFilter("Nome", name), [&](TClientDataSet& table) {
        if (!table.Eof()) code = table.FieldByName("Cod").AsInteger();
      }))
    return -1;
  return code;
}

std::string GetMaterialNameByCode(TDataModule1& tables, int32_t code) {
  return FindMaterialNameByCode(tables, code).value_or("");
}

std::string MissingMaterialNameText(const std::string& name) {
  return "no material \"" + name + "\" in " + kMaterialFile + " (names count letter case); the object is drawn without it";
}

}  // namespace kv

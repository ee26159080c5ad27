// The material table turned into library materials: colours, faces, texture, blending and options
// of each row's material, and the shader its row names. A material is made once per name for the
// whole run; a later load (another map) only attaches its shader again.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/material_columns.h"

namespace kv {

class TDataModule1;
class TGLMaterialLibrary;
class TGameShaders;

// Walks Data\Material.zrd from its first row. A name not yet in `library` becomes a new library
// material filled from its row; every row then takes the shader step (TGameShaders::AttachShader).
// A missing material table or shader table shows the missing-file box and ends the load there.
// A colour text that is no colour (EConvertError) or a picture that does not decode
// (EInvalidGraphic: one the reader of its TexType refuses, or one under a TexType that is no picture
// type) ends it with an error naming the table file, the material, the cell and the fault.
void LoadMaterials(TDataModule1& tables, TGLMaterialLibrary& library, TGameShaders& shaders, int32_t mapLightCount);

// The text of a material code that matches no material ("-1": none chosen).
inline constexpr const char* kNoMaterialName = "Selecione o Material";

// The Nome of the material row of that code: kNoMaterialName for -1, empty when no row has it or
// the table is missing (after its missing-file box).
std::string GetMaterialNameByCode(TDataModule1& tables, int32_t code);
// The same, with nullopt for a missing table (after its missing-file box).
std::optional<std::string> FindMaterialNameByCode(TDataModule1& tables, int32_t code);
// The Cod of the material row named `name`: 0 when no row has that name, -1 when the table is
// missing (after its missing-file box).
int32_t MaterialCodeByName(TDataModule1& tables, const std::string& name);

// What a detail row's Material that names no material row gets: "no material \"Turff\" in
// Data\Material.zrd (names count letter case); the object is drawn without it".
std::string MissingMaterialNameText(const std::string& name);

}  // namespace kv

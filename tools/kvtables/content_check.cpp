// What a game folder's tables point to, read with the game's own readers: material, sky box and
// height map pictures, models, MD3 characters, sound files, scripts and the maps their LoadMap
// calls name.
#include <filesystem>

#include "core/material/material_library.h"
#include "game/data_module.h"
#include "game/game_audio.h"
#include "game/material_picture.h"
#include "game/md3_set.h"
#include "game/script_source.h"
#include "game/start_faults.h"
#include "mesh/actor.h"
#include "mesh/formats/md3_file.h"
#include "platform/streams.h"
#include "script_check.h"
#include "sound/sound_library.h"
#include "table_check.h"

namespace kv {

namespace {

// Walks the tables of a game folder row by row and tries the pictures, models, sounds and scripts
// in them with the game's loaders, turning the loaders' exceptions into Error findings. The small
// cell readers come first: they make a missing column read as empty or false, so the checks need
// no such test of their own. A table the game does not have is passed over, except in CheckModel,
// whose caller must name one that exists. CheckModel and CheckScript keep state between calls: the
// rows already tried, and one script engine made on first use.
std::string TextOf(const TTableData& table, const char* column, size_t row) {
  const int c = table.FieldIndex(column);
  // The index is tested first: a negative one cast to size_t would point far past the fields.
  if (c < 0 || !IsTextType(table.Fields()[size_t(c)].DataType)) return {};
  return std::string(table.Text(size_t(c), row));
}

// Gives a view and no copy, so the table must stay alive and unchanged while it is used. Unlike
// TextOf it does not ask for a text type, and so serves picture and model columns too.
std::string_view BytesOf(const TTableData& table, const char* column, size_t row) {
  const int c = table.FieldIndex(column);
  if (c < 0 || table.IsNull(size_t(c), row)) return {};
  return table.Text(size_t(c), row);
}

// True only for a number that is neither null nor 0; a missing column, a text column and a null
// all count as false.
bool FlagOf(const TTableData& table, const char* column, size_t row) {
  const int c = table.FieldIndex(column);
  return c >= 0 && !IsTextType(table.Fields()[size_t(c)].DataType) && !table.IsNull(size_t(c), row) &&
         table.Number(size_t(c), row) != 0;
}

// Rows are counted from 0 in the table and from 1 in a place: index 0 goes in as row 1.
std::string CellText(const char* table, size_t row, const char* column) {
  return CellPlaceText({table, row + 1, column});
}

// Why the game cannot read the picture: the reader's message; empty when it reads.
std::string PictureFault(std::string_view bytes, const std::function<std::unique_ptr<TGraphic>()>& newGraphic) {
  try {
    // The stream works on its own copy of the bytes, and the graphic is made inside the try, so a
    // fault in making it is reported like one in reading it.
    TMemoryStream stream{std::string(bytes)};
    newGraphic()->LoadFromStream(stream);
  } catch (const Exception& error) {
    return error.Message();
  } catch (const std::bad_alloc&) {
    // A damaged picture can claim a size that no memory holds; this counts as a fault of the cell
    // and does not end the check.
    return "Out of memory";
  }
  return {};
}

}  // namespace

// Calls newGraphic twice for a filled cell: once to ask whether the row's pictures are read at all
// (null means no), once in PictureFault for the graphic that is loaded. It must therefore give the
// same kind of answer each time it is asked about a row.
void TTableChecker::CheckPictureColumns(const TGameTables& game, const char* component,
                                        const std::vector<const char*>& columns,
                                        const std::function<std::unique_ptr<TGraphic>(size_t row)>& newGraphic) {
  const TTableData* rows = game.Of(component);
  if (!rows) return;
  for (size_t row = 0; row < rows->RowCount(); ++row)
    for (const char* column : columns) {
      const std::string_view bytes = BytesOf(*rows, column, row);
      if (bytes.empty()) continue;
      if (!newGraphic(row)) break;  // a row whose pictures are not read
      const std::string fault = PictureFault(bytes, [&] { return newGraphic(row); });
      // Files must have an entry for each component that Of finds, since at() throws for an
      // unknown key.
      if (!fault.empty()) Error(game.Files.at(component), CellText(component, row, column) + ": " + fault);
    }
}

void TTableChecker::CheckSkyBoxAndHeightPictures(const TGameTables& game) {
  // A sky box of a FileType no reader takes shows no faces: nothing is read.
  const TTableData* skies = game.Of("CDSSkybox");
  CheckPictureColumns(game, "CDSSkybox", {"ImageBack", "ImageFront", "ImageDown", "ImageLeft", "ImageRight", "ImageUp"},
                      [&](size_t row) -> std::unique_ptr<TGraphic> {
                        // `skies` is null without a sky box table, but CheckPictureColumns then
                        // returns before it calls this.
                        const std::optional<TPictureType> type = PictureTypeOfText(TextOf(*skies, "FileType", row));
                        return type ? NewPictureGraphic(*type) : nullptr;
                      });
  CheckPictureColumns(game, "CDSHeightMaps", {"Imagem"}, [](size_t) { return std::make_unique<TBitmap>(); });
}

// `place` is put in front of the message as it stands, so the caller ends it with a colon and a
// space.
void TTableChecker::CheckMD3Set(const std::string& file, const std::string& place, const std::string& folder) {
  // Read as the game reads it: four parts sharing a material library, and the tags of two.
  TGLMaterialLibrary library;
  // Declared after the library, so that the actors are destroyed first, while the library they
  // point to still exists.
  TGLActor legs, torso, head, weapon;
  for (TGLActor* part : {&legs, &torso, &head, &weapon}) part->SetMaterialLibrary(&library);
  TMD3TagList legsTags, torsoTags;
  try {
    // The first fault ends the load, so a character with several bad files gives one finding at a
    // time.
    LoadMD3Set(folder, {&legs, &torso, &head, &weapon}, legsTags, torsoTags);
  } catch (const Exception& error) {
    Error(file, place + "the MD3 character " + folder + ": " + error.Message());
  } catch (const std::bad_alloc&) {
    Error(file, place + "the MD3 character " + folder + ": Out of memory");
  }
}

// Faults are placed at the Nome cell, because the character's folder is derived from that name.
void TTableChecker::CheckMD3Objects(const TGameTables& game) {
  const TTableData* objects = game.Of("CDSMD3Objects");
  if (!objects) return;
  for (size_t row = 0; row < objects->RowCount(); ++row)
    CheckMD3Set(game.Files.at("CDSMD3Objects"), CellText("CDSMD3Objects", row, "Nome") + ": ",
                MD3ObjectFolder(TextOf(*objects, "Nome", row)));
}

// Works in two stages: the picture is decoded, then its correction values are tested. A material
// without a picture, or with one that fails, does not reach the second stage.
void TTableChecker::CheckMaterialPictures(const TGameTables& game) {
  const TTableData* materials = game.Of("CDSMaterial");
  if (!materials) return;
  const std::string& file = game.Files.at("CDSMaterial");
  for (size_t row = 0; row < materials->RowCount(); ++row) {
    if (FlagOf(*materials, "TexDisabled", row)) continue;
    const std::string where = "material \"" + TextOf(*materials, "Nome", row) + "\": ";
    const TMaterialPicture picture =
        DecodeMaterialPicture(BytesOf(*materials, "TexImagem", row), TextOf(*materials, "TexType", row));
    // FaultColumn is both flag and place: null means no fault, otherwise it names the cell to
    // report.
    if (picture.FaultColumn) {
      Error(file, where + CellText("CDSMaterial", row, picture.FaultColumn) + ": " + picture.Fault);
      continue;
    }
    if (!picture.Graphic) continue;
    // A picture's corrections run when the texture is first drawn: the game refuses values they
    // cannot take at the load.
    for (const TPictureCorrectionRule& rule : kPictureCorrectionRules) {
      const int c = materials->FieldIndex(rule.Column);
      const bool set = c >= 0 && !materials->IsNull(size_t(c), row);
      // A null or missing value is tested as 0 but shown as '', so a rule that refuses 0 also
      // reports an empty cell.
      const double value = set ? materials->Number(size_t(c), row) : 0;
      if (rule.Accepts(value)) continue;
      // Fifteen digits show 0.1 as 0.1, without the tail of its binary form.
      const std::string text = set ? Format("%.15g", value) : "";
      Error(file, where + CellText("CDSMaterial", row, rule.Column) + ": '" + text + "': " + rule.Expected);
    }
  }
}

void TTableChecker::CheckModel(const TGameTables& game, const char* component, size_t row, bool required) {
  // The first call for a row settles it; a later one returns here, whatever its `required` says.
  if (!checkedModels_.insert({component, row}).second) return;
  const TTableData& table = *game.Of(component);
  const std::string& file = game.Files.at(component);
  auto fault = [&](const char* column, const std::string& why) {
    Error(file, CellText(component, row, column) + ": " + why);
  };
  const std::string_view model = BytesOf(table, "Modelo", row);
  const std::string fileName = TextOf(table, "FileName", row);
  // Tested before the file name: a row without a model is a fault only when one is required, even
  // if its FileName is filled.
  if (model.empty()) {
    if (required) fault("Modelo", "no model: the object shows nothing");
    return;
  }
  if (fileName.empty()) return fault("FileName", "empty: the model's format is unknown, so it is not read");
  // Read as the game reads it: an actor (which reads every static format too) with a material
  // library of its own, its textures looked for under Textures.
  TGLMaterialLibrary library;
  library.SetTexturePaths("Textures\\");
  TGLActor actor;
  actor.SetMaterialLibrary(&library);
  TMemoryStream stream{std::string(model)};
  try {
    // The name only tells the format; the bytes come from the cell, not from a file of that name.
    actor.LoadModelStream(fileName, stream);
  } catch (const Exception& error) {
    fault("Modelo", error.Message());
  } catch (const std::bad_alloc&) {
    fault("Modelo", "Out of memory");
  }
}

void TTableChecker::CheckSounds(const TGameTables& game) {
  const TTableData* sounds = game.Of("CDSAudio");
  if (!sounds) return;
  const std::string& file = game.Files.at("CDSAudio");
  for (size_t row = 0; row < sounds->RowCount(); ++row) {
    const std::string name = TextOf(*sounds, "Nome", row);
    // A library for each row, so sounds of the same name do not meet and one row's samples are not
    // kept for the next.
    TGLSoundLibrary library;
    try {
      const std::string fileName = TextOf(*sounds, "FileName", row);
      // GameContentPaths() takes no argument, so it must already be set for the folder under
      // check.
      const TGLSoundSample* sample = AddGameAudioSample(GameContentPaths(), library, name, fileName);
      // A sound can load without a fault and still not be heard; the text is empty when there is
      // nothing to report.
      if (const std::string silent = SilentSampleText(*sample, fileName); !silent.empty())
        Error(file, CellText("CDSAudio", row, "FileName") + ": the sound \"" + name + "\": " + silent);
    } catch (const Exception& error) {
      Error(file, CellText("CDSAudio", row, "FileName") + ": the sound \"" + name + "\": " + error.Message());
    }
  }
}

void TTableChecker::CheckScript(const TGameTables& game, const std::string& file, const std::string& owner,
                                const std::string& mapFile, const char* column, const std::string& text) {
  if (text.empty()) return;
  // Made at the first script that is not empty and kept for later ones, so the units are not
  // linked again for each script.
  if (!scripts_) scripts_ = std::make_unique<TScriptCheck>(game.Paths.Root());
  // An owner equal to mapFile marks the map's own script, as against one of an object in it.
  const std::string location = ScriptLocation({owner, ScriptEventOfColumn(column, owner == mapFile)}, mapFile);
  const TScriptCheckResult result = scripts_->Check(text, location);
  for (const std::string& error : result.Errors) Error(file, error);
  // The calls are listed even when the compile failed, so a wrong map name is reported beside the
  // errors.
  for (const TLoadMapLiteral& call : result.LoadMaps) {
    const std::optional<std::string> map = MapFilePath(call.MapName);
    // `map` is tested first, because it holds nothing when no path can be made from the name.
    if (!map || !GameContentPaths().Exists(*map))
      Error(file, ScriptMessageText(location, call.Pos,
                                    "LoadMap names the map '" + call.MapName + "', which is not in Mapas"));
  }
}

}  // namespace kv

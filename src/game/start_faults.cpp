// Start-up faults on stderr, and the tables a game needs.
#include "game/start_faults.h"

#include <cstdio>
#include <set>

#include "game/color_text.h"
#include "game/data_module.h"
#include "platform/client_dataset.h"
#include "platform/font_files.h"

namespace kv {

namespace {

// The conversion `convert` of a text cell, with the cell's place added to its error.
template <class TConvert>
auto ConvertCell(TClientDataSet& table, const char* column, TConvert convert) {
  // Read outside the try block, so an error from the field lookup itself passes on without a
  // cell's place.
  const std::string text = table.FieldByName(column).AsString();
  try {
    return convert(text);
  } catch (const EConvertError& error) {
    // RecNo is used as a zero-based position here: 0 becomes row 1. ECellError derives from
    // EConvertError, so handlers of the base type still catch it and see the conversion's own
    // message.
    throw ECellError(error.Message(), TableFilePath(table), {table.Name(), table.RecNo() + 1, column});
  }
}

}  // namespace

std::string CellPlaceText(const TCellPlace& place) {
  return "table " + place.Table + ", row " + std::to_string(place.Row) + ", column " + place.Column;
}

std::string CurrentCellText(TClientDataSet& table, const char* column) {
  // Index 2 prints as row 3. Without a current row the index falls back to 0, so the text then
  // says row 1.
  return TableFilePath(table) + ": " +
         CellPlaceText({table.Name(), table.CurrentRowIndex().value_or(0) + 1, column});
}

int32_t CellInteger(TClientDataSet& table, const char* column) {
  return ConvertCell(table, column, [](const std::string& text) { return StrToInt(text); });
}

uint32_t CellColor(TClientDataSet& table, const char* column) {
  return ConvertCell(table, column, [](const std::string& text) { return StringToColor(text); });
}

std::string FaultLine(const std::exception& error) {
  // The cast finds a cell error behind the base reference; only that type carries a file and a
  // place to put in front.
  if (const auto* cell = dynamic_cast<const ECellError*>(&error))
    return cell->File() + ": " + CellPlaceText(cell->Place()) + ": " + cell->Message();
  return error.what();
}

std::string MissingTableLine(const std::string& fullPath, const std::string& table) {
  return "File \"" + fullPath + "\" not found! (table " + table + ")";
}

void ReportMissingTable(const std::string& fullPath, const std::string& table) {
  // The line goes out before the box is shown, so the log has it whatever the box does.
  std::fprintf(stderr, "%s\n", MissingTableLine(fullPath, table).c_str());
  ShowMissingFileBox(fullPath);
}

std::string NoRowLine(const std::string& fullPath, const std::string& table) {
  return fullPath + ": table " + table + " has no row";
}

std::vector<TRequiredTable> RequiredGameTables(const std::string& actorFormat) {
  // The format is compared exactly: "MD3" picks CDSMainCharMD3, while any other text, "md3" and
  // empty included, picks CDSMainChar, the one entry here that needs a row.
  return {{"Data\\Material.zrd", "CDSMaterial", false},
          actorFormat == "MD3" ? TRequiredTable{"Data\\MainCharMD3.zrd", "CDSMainCharMD3", false}
                               : TRequiredTable{"Data\\MainChar.zrd", "CDSMainChar", true}};
}

bool RequiredGameTablesPresent(const TContentPathResolver& paths, const std::string& actorFormat) {
  for (const TRequiredTable& required : RequiredGameTables(actorFormat)) {
    if (paths.Exists(required.File)) continue;
    // Stops at the first missing file, so one call reports at most one table. NeedsRow is not
    // looked at here; this checks files only.
    ReportMissingTable(GameFilePath(paths, required.File), required.Table);
    return false;
  }
  return true;
}

void SayOnce(const std::string& line) {
  static std::set<std::string> said;
  // insert reports true only for a line not yet in the set, and the whole text is the key: the
  // same fault in another row is a new line.
  if (said.insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
}

std::string FontStandInText(const TFont& font) {
  if (font.Name().empty()) return {};
  std::string drawn;
  try {
    drawn = DrawnFontFamily(font);
  } catch (const EFontError& error) {
    // A font error becomes the returned text, so the caller gets a line to print and no exception.
    return error.Message();
  }
  if (drawn == font.Name()) return {};
  return "the font \"" + font.Name() + "\" is not installed; \"" + drawn + "\" is drawn in its place";
}

}  // namespace kv

// What keeps a game from starting, said where a log sees it: each fault of the game start goes to
// stderr naming its file, and for a cell its table, row and column, whether or not a person sees the
// box. Also the tables a game cannot start without. kvtables validate words its findings with the
// same texts, so a fault it reports reads as the runtime's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace kv {

class TFont;

class TClientDataSet;
class TContentPathResolver;

// Where a cell lies: its table component ("CDSProjeto"), its row (counted from 1) and its column.
struct TCellPlace {
  std::string Table;
  size_t Row = 0;
  std::string Column;
};
// "table CDSProjeto, row 1, column KeyUp".
std::string CellPlaceText(const TCellPlace& place);

// "FILE: table CDSObjeto, row 3, column Modelo": the file (GameFilePath) and the cell of the table's
// current row (counted in the whole table, whatever its filter) in front of a message about it.
std::string CurrentCellText(TClientDataSet& table, const char* column);

// A cell whose text the game cannot use. The message is the conversion's own (the box shows it);
// File and Place say where the text came from.
class ECellError : public EConvertError {
public:
  ECellError(std::string message, std::string file, TCellPlace place)
      : EConvertError(std::move(message)), file_(std::move(file)), place_(std::move(place)) {}
  const char* ClassName() const override { return "EConvertError"; }
  const std::string& File() const { return file_; }
  const TCellPlace& Place() const { return place_; }

private:
  std::string file_;
  TCellPlace place_;
};

// The integer a text cell of the table's current row holds (decimal or hexadecimal, as StrToInt);
// raises ECellError naming the table's file, the table, the row and the column.
int32_t CellInteger(TClientDataSet& table, const char* column);
// The colour a text cell of the current row names (as StringToColor); raises ECellError likewise.
uint32_t CellColor(TClientDataSet& table, const char* column);

// The line stderr gets for an error that ends the game start: "FILE: table T, row R, column C:
// message" for a cell error, the message alone otherwise (it names its file itself).
std::string FaultLine(const std::exception& error);

// The line for a table file that is missing: the box's text and the table it was read as.
std::string MissingTableLine(const std::string& fullPath, const std::string& table);
// Shows the missing-file box for `fullPath` and writes MissingTableLine to stderr.
void ReportMissingTable(const std::string& fullPath, const std::string& table);

// The line for a table the game start needs a row of: "PATH: table T has no row".
std::string NoRowLine(const std::string& fullPath, const std::string& table);

// Writes `line` to stderr the first time the process meets it: a fault met at every map load or
// every frame is said once.
void SayOnce(const std::string& line);

// What the game draws for a project font that is not installed: "the font \"Arial\" is not
// installed; \"DejaVu Sans\" is drawn in its place". Empty for an installed font or an empty name.
std::string FontStandInText(const TFont& font);

// A table file the game start cannot do without.
struct TRequiredTable {
  const char* File;   // in the game folder, as the game names it
  const char* Table;  // the component that reads it
  bool NeedsRow;      // an empty table stops the start too
};
// The tables a game of this actor format needs beyond its project table and start map, in the
// order the game start reads them: the materials, then the player character's table.
std::vector<TRequiredTable> RequiredGameTables(const std::string& actorFormat);
// Reports (ReportMissingTable) the first required table the game folder of `paths` lacks and
// returns false; true when all are there.
bool RequiredGameTablesPresent(const TContentPathResolver& paths, const std::string& actorFormat);

}  // namespace kv

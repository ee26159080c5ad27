// The place of a game script, as its messages name it.
#include "game/script_source.h"

#include <span>
#include <utility>

#include "game/map_loader.h"

namespace kv {

namespace {

using TEventColumn = std::pair<std::string_view, const char*>;
// Words the place of a script for messages and maps event names to table columns and back. Both
// lookups walk the same pair tables, chosen by mapScript, so one entry serves both directions.
// ScriptLocation joins the place, the map and the column; ScriptMessageText adds the position and
// the message.
constexpr TEventColumn kObjectColumns[] = {{"OnClick", "ScriptOnClick"},
                                           {"OnCollision", "ScriptOnCoillision"},
                                           {"OnInteract", "ScriptOnInteract"},
                                           {"OnLoop", "ScriptOnLoop"}};
constexpr TEventColumn kMapColumns[] = {{"OnCreate", "ScriptOnCreate"},
                                        {"MainLoop", "ScriptMainLoop"},
                                        {"OnClick", "ScriptOnClick"},
                                        {"OnCollision", "ScriptOnCollision"},
                                        {"OnDestroy", "ScriptOnDestroy"}};

std::span<const TEventColumn> EventColumns(bool mapScript) {
  // The two arrays differ in length and so in type; the explicit span gives both branches one
  // type.
  return mapScript ? std::span<const TEventColumn>(kMapColumns) : kObjectColumns;
}

}  // namespace

std::string ScriptPlace(const TScriptEvent& event) {
  if (event.Event.empty()) return "A script";
  return "The " + std::string(event.Event) + " script of \"" + event.Object + "\"";
}

const char* ScriptColumnOfEvent(std::string_view event, bool mapScript) {
  for (const auto& [name, column] : EventColumns(mapScript))
    if (name == event) return column;
  // The flag matters: "OnLoop" is found for objects only and "MainLoop" for maps only.
  return nullptr;
}

std::string_view ScriptEventOfColumn(std::string_view column, bool mapScript) {
  for (const auto& [name, known] : EventColumns(mapScript))
    if (column == known) return name;
  return {};
}

std::string ScriptLocation(const TScriptEvent& event, const std::string& mapFile) {
  std::string where = ScriptPlace(event);
  if (event.Event.empty()) return where;
  // With an empty mapFile a named object still gets its column, just no map.
  const bool mapScript = event.Object == mapFile;
  if (!mapScript && !mapFile.empty()) where += " on map " + mapFile;
  // An event without a column leaves the sentence as it stands.
  if (const char* column = ScriptColumnOfEvent(event.Event, mapScript))
    where += mapScript ? std::string(" (") + kMapIndexFile + ", column " + column + ")"
                       : std::string(" (column ") + column + ")";
  return where;
}

std::string PositionText(const TScriptPos& pos) {
  if (pos.IsNull()) return "";
  std::string text = ", line " + std::to_string(pos.Line) + ", column " + std::to_string(pos.Col);
  // The main module goes unnamed, so only a position in another source file adds " of " and its
  // name.
  if (pos.SourceFile && pos.SourceFile->SourceFile != TMsgs::MainModuleName) text += " of " + pos.SourceFile->SourceFile;
  return text;
}

std::string ScriptMessageText(const std::string& location, const TScriptPos& pos, const std::string& text) {
  return location + PositionText(pos) + ": " + text;
}

}  // namespace kv

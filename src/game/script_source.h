// Where a game script is stored, in the words every message of it uses (the runtime's boxes and
// standard error, and `kvtables validate`): the event and its object or map, the map in play, the
// table column that holds the script, and the line and column within it.
#pragma once
#include <string>
#include <string_view>

#include "game/script_watch.h"
#include "script/messages.h"

namespace kv {

// "The OnLoop script of \"Cube1\"" ("A script" for a run of no event).
std::string ScriptPlace(const TScriptEvent& event);

// The table column that holds an event's script: the map's own scripts are the map index's
// columns (`mapScript`), an object's the map's (the tool spells the collision column so); nullptr
// for an event no column holds.
const char* ScriptColumnOfEvent(std::string_view event, bool mapScript);
// The event whose script a column holds; "" for a column that holds none.
std::string_view ScriptEventOfColumn(std::string_view column, bool mapScript);

// Where an event's script comes from: the place, the map of an object's script and the column.
//   The OnCollision script of "Door" on map Mapas\Start.zrm (column ScriptOnCoillision)
//   The MainLoop script of "Mapas\Start.zrm" (Data\MapIndex.zri, column ScriptMainLoop)
// `mapFile` is the map in play ("Mapas\Start.zrm"); an event whose object is that map is the map's
// own.
std::string ScriptLocation(const TScriptEvent& event, const std::string& mapFile);

// ", line 3, column 1" for a known position ("of FILE" after it for an included file), else "".
std::string PositionText(const TScriptPos& pos);

// The location, the message's position and its own text:
// `The OnLoop script of "Door" on map Mapas\Start.zrm (column ScriptOnLoop), line 3, column 1: Then expected`.
std::string ScriptMessageText(const std::string& location, const TScriptPos& pos, const std::string& text);

}  // namespace kv

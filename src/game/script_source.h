// Where a game script is stored and how a message of it names that place: the table file, the
// row and what the row stands for (an object of a map, a map of the map index), the script's
// column, and the line and column within the script.
#pragma once
#include <cstddef>
#include <string>

#include "script/messages.h"

namespace kv {

struct TScriptSource {
  size_t Row = 0;      // of the table, counted from 1
  std::string Owner;   // what the row stands for: `object "Door"`, `map "Start.zrm"`
  std::string Column;  // the script's column: "ScriptOnCoillision"
};

// `row 4, object "Door", ScriptOnCoillision, line 3, column 1` (the line and column only for a
// message with a position; "of FILE" after them for a message from an included file).
std::string ScriptSourcePlace(const TScriptSource& source, const TScriptPos& pos);

// The place followed by the message's own text: `row 4, object "Door", ScriptOnCoillision, line 3,
// column 1: Then expected`.
std::string ScriptSourceMessage(const TScriptSource& source, const TScrMsg& message);

}  // namespace kv

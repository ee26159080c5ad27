// The place a game script's messages name: one form for the runtime's boxes and standard error and
// for kvtables validate, which finds it from the table column instead of the event.
#include <gtest/gtest.h>

#include "game/script_source.h"

namespace kv {
namespace {

TEST(ScriptLocation, NamesTheEventTheMapAndTheColumnThatHoldsTheScript) {
  const std::string map = "Mapas\\Start.zrm";
  const struct {
    TScriptEvent Event;
    std::string MapFile;
    std::string Location;
  } cases[] = {
      {{"Door", "OnCollision"}, map, "The OnCollision script of \"Door\" on map Mapas\\Start.zrm (column ScriptOnCoillision)"},
      {{map, "MainLoop"}, map, "The MainLoop script of \"Mapas\\Start.zrm\" (Data\\MapIndex.zri, column ScriptMainLoop)"},
      {{map, "OnCollision"}, map, "The OnCollision script of \"Mapas\\Start.zrm\" (Data\\MapIndex.zri, column ScriptOnCollision)"},
      {{"Door", "OnLoop"}, "", "The OnLoop script of \"Door\" (column ScriptOnLoop)"},
      {{"Panel", "OnPaint"}, map, "The OnPaint script of \"Panel\" on map Mapas\\Start.zrm"},
      {{}, map, "A script"},
  };
  for (const auto& c : cases) EXPECT_EQ(ScriptLocation(c.Event, c.MapFile), c.Location);
}

// validate knows the column, the runtime the event: each column of either table leads back to
// itself, so both name the same place.
TEST(ScriptLocation, EveryScriptColumnNamesTheEventWhoseColumnItIs) {
  for (bool mapScript : {false, true})
    for (const char* column : {"ScriptOnClick", "ScriptOnCoillision", "ScriptOnInteract", "ScriptOnLoop", "ScriptOnCreate",
                               "ScriptMainLoop", "ScriptOnCollision", "ScriptOnDestroy"}) {
      const std::string_view event = ScriptEventOfColumn(column, mapScript);
      if (event.empty()) continue;
      EXPECT_STREQ(ScriptColumnOfEvent(event, mapScript), column) << event;
    }
  EXPECT_EQ(ScriptEventOfColumn("ScriptOnCoillision", false), "OnCollision");
  EXPECT_EQ(ScriptEventOfColumn("ScriptOnCollision", true), "OnCollision");
  EXPECT_EQ(ScriptEventOfColumn("ScriptOnCollision", false), "");
}

TEST(ScriptMessageText, PutsThePositionBetweenThePlaceAndTheText) {
  TScriptPos pos;
  pos.Line = 3;
  pos.Col = 5;
  EXPECT_EQ(ScriptMessageText("The OnLoop script of \"Gate\"", pos, "Then expected"),
            "The OnLoop script of \"Gate\", line 3, column 5: Then expected");
  EXPECT_EQ(ScriptMessageText("The OnLoop script of \"Gate\"", NullPos, "Script compiled with errors. Can't execute!"),
            "The OnLoop script of \"Gate\": Script compiled with errors. Can't execute!");
}

}  // namespace
}  // namespace kv

// Every function of BasicClasses called on a running main window with arguments no game should
// pass: names of nothing, of the scene, of objects of another kind, of readable files outside the
// game folder, and numbers at zero, below zero, beyond any size and not finite. A call may fail
// with a script error, shown in its box; it must not crash nor load anything from outside the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/image/graphics.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "core/scene/scene_graph.h"
#include "game/game_fixture.h"
#include "game/map_switch.h"
#include "gameapi/basic_classes.h"
#include "gameapi/window_functions.h"
#include "platform/media_player.h"
#include "platform/video_fixture.h"

namespace kv {
namespace {

// One choice of argument for each parameter type.
struct TArguments {
  const char* Text;
  const char* Number;
  const char* Whole;
  const char* Flag;
};

const TArguments kArguments[] = {
    {"''", "0", "0", "False"},
    {"'nothing here'", "-1", "-1", "True"},
    {"'Box1'", "1e30", "2147483647", "True"},
    {"'Scene'", "-1e30", "-2147483647 - 1", "False"},
    {"'Other'", "1e300 * 1e300", "100000000", "True"},
    // Names leading out of the game folder (pictures and videos resolve in the game folder, maps in
    // its Mapas folder) to readable files: HostileArguments puts them there.
    {"'..\\outside.bmp'", "(1e300 * 1e300) - (1e300 * 1e300)", "-100000000", "False"},
    {"'..\\outside.avi'", "0.5", "1", "True"},
    {"'..\\..\\outside.zrm'", "1", "5", "False"},
};

// The call of `d` with `a`'s choice for each of its parameters (all are value parameters), as a
// statement.
std::string CallOf(const TScrFunction& d, const TArguments& a) {
  std::string call = d.Name, arguments;
  const TScrParams& params = d.Parameters;
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string& type = params[i].DataType;
    arguments += i ? ", " : "";
    arguments += type == "String" ? a.Text : type == "Float" ? a.Number : type == "Integer" ? a.Whole : a.Flag;
  }
  if (!params.empty()) call += "(" + arguments + ")";
  return !d.ResultType.empty() ? "PrintLn(" + call + ");" : call + ";";
}

// The game in the test's folder, and beside it a picture, a video and a map (whose one object is
// "Escaped") at the escaping names of kArguments; a material named like the picture, so that only
// its path stands between the picture and the material.
class HostileArguments : public GameFunctions {
protected:
  HostileArguments() : GameFunctions(TGameAt::TestFolder) {
    const std::filesystem::path outside = folder_.parent_path();
    TBitmap(4, 2, TPixelFormat::pf24bit).SaveToFile((outside / "outside.bmp").string());
    test::WriteSolidColourVideo(outside / "outside.avi", 32, 32, 25, {{0x00FF00, 4}});
    test::WriteTable(outside / "outside.zrm", "CDSMapa", {{{"Nome", "Escaped"}, {"Tipo", "Cube"}}});
    picture_ = Parts().MaterialLibrary->Materials()->NewMaterial();
    picture_->SetName("..\\outside.bmp");
  }
  // What a call could have loaded from outside: the picture, the video, the map.
  std::string Loaded() {
    std::string loaded;
    if (picture_->Material()->Texture()->Image()->ImageWidth() == 4) loaded += "picture ";
    if (Parts().MediaPlayer1->Mode() != mpNotReady) loaded += "video ";
    if (!Session().MapSwitch().PendingMapName.empty() || Parts().GameScene->FindObjectNamed("Escaped")) loaded += "map ";
    return loaded;
  }

  TGLLibMaterial* picture_ = nullptr;
};

TEST_F(HostileArguments, EveryFunctionEndsOrShowsItsBoxAndLoadsNothingFromOutsideTheGame) {
  for (const TArguments& a : kArguments)
    for (const auto& d : BasicClassesUnit().Functions) {
      const std::string call = CallOf(*d, a);
      SCOPED_TRACE(call);
      const size_t boxes = Boxes().size();
      auto program = std::shared_ptr<TProgram>(host_->ScriptForUse.Compile(call));
      host_->ExecuteProgram(program);
      // A call that failed said so in a box.
      if (program->Msgs.HasErrors) {
        EXPECT_GT(Boxes().size(), boxes) << program->Msgs.AllText();
      }
      EXPECT_EQ(Loaded(), "");
    }
  // The host still runs scripts afterwards.
  EXPECT_EQ(Run("PrintLn(1 + 1);"), "2\r\n");
}

}  // namespace
}  // namespace kv

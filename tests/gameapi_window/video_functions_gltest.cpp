// PlayVideo on a shown main window: the panel sized to the video and centred on the view, hidden
// again by the game's notification handler once the video has played.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <filesystem>

#include "gameapi/window_functions.h"
#include "platform/video_fixture.h"
#include "platform/windows_path.h"

namespace kv {
namespace {

using test::PumpUntil;

class VideoFunctions : public GameFolderFunctions {
protected:
  VideoFunctions() { form_->Show(); }
  // The script's name of a file in the game folder: ProjectPath followed by `rest`.
  std::string InGame(const std::string& rest) const { return NativeToWindowsPath(folder_.string() + "/") + rest; }
};

TEST_F(VideoFunctions, TheVideoPlaysInACentredPanelThatTheSecondNotificationHides) {
  std::filesystem::create_directories(folder_ / "Video");
  test::WriteSolidColourVideo(folder_ / "Video" / "intro.avi", 320, 240, 25, {{0x00FF00, 8}});
  TPanel& panel = *Parts().VideoPanel;
  EXPECT_FALSE(panel.Visible());
  // Written as on Windows, in another letter case than on disk.
  EXPECT_EQ(Run("PlayVideo('" + InGame("VIDEO\\Intro.AVI") + "'); PrintLn('on');"), "on\r\n");
  EXPECT_EQ(Boxes(), "");
  EXPECT_TRUE(panel.Visible());
  EXPECT_EQ(panel.Left(), 236);
  EXPECT_EQ(panel.Top(), 164);
  EXPECT_EQ(panel.Width(), 320);
  EXPECT_EQ(panel.Height(), 240);
  EXPECT_EQ(Parts().MediaPlayer1->Mode(), mpPlaying);
  ASSERT_TRUE(PumpUntil([&] { return !panel.Visible(); })) << "the panel stays until the video has played";
  EXPECT_EQ(Parts().MediaPlayer1->Mode(), mpNotReady) << "the handler closed the player";
  EXPECT_GE(Parts().MediaPlayer1->Position(), 0);

  // Again, while it still plays: the new video replaces it and plays to its own end.
  Run("PlayVideo('" + InGame("Video\\intro.avi") + "');");
  Fl::wait(0.05);
  Run("PlayVideo('" + InGame("Video\\intro.avi") + "');");
  Fl::wait(0.05);
  EXPECT_TRUE(panel.Visible());
  EXPECT_EQ(Parts().MediaPlayer1->Mode(), mpPlaying);
  ASSERT_TRUE(PumpUntil([&] { return !panel.Visible(); }));
}

TEST_F(VideoFunctions, AFileThePlayerCannotOpenEndsTheScriptRun) {
  test::WriteBytes(folder_ / "broken.avi", "RIFF1234AVI LIST not really a video");
  // The box names the file (shortened when long) and the reason.
  EXPECT_EQ(Run("PlayVideo('" + InGame("missing.avi") + "'); PrintLn('went on');"), "");
  EXPECT_NE(Boxes().find("ERROR|18|Cannot play \""), std::string::npos) << Boxes();
  EXPECT_NE(Boxes().find("\": no such file"), std::string::npos) << Boxes();
  EXPECT_EQ(Run("PlayVideo('" + InGame("broken.avi") + "'); PrintLn('went on');"), "");
  EXPECT_NE(Boxes().find("\": no video track"), std::string::npos) << Boxes();
  EXPECT_FALSE(Parts().VideoPanel->Visible());
}

// A name that leads out of the game folder is a missing file, whether or not a video is there.
TEST_F(VideoFunctions, NamesLeadingOutOfTheGameFolderAreMissingFiles) {
  test::WriteSolidColourVideo(folder_ / "intro.avi", 32, 32, 25, {{0x00FF00, 2}});
  const std::string video = test::ReadBytes(folder_ / "intro.avi");
  size_t names = 0;
  for (const auto& [how, name] : EscapingNames("intro.avi", video)) {
    EXPECT_EQ(Run("PlayVideo('" + name + "'); PrintLn('went on');"), "") << how;
    ++names;
  }
  // One box for each, naming the file (shortened when long) as missing.
  const std::string boxes = Boxes();
  size_t missing = 0;
  for (size_t at = boxes.find("\": no such file"); at != std::string::npos; at = boxes.find("\": no such file", at + 1))
    ++missing;
  EXPECT_EQ(missing, names) << boxes;
  EXPECT_EQ(boxes.find("ERROR|18|Cannot play \"..\\"), 0u) << boxes;
  EXPECT_FALSE(Parts().VideoPanel->Visible());
}

// A picture far past the largest played is refused from its header, before anything decodes it.
TEST_F(VideoFunctions, AnOversizedVideoIsRefusedFromItsHeaderNamingTheFile) {
  test::WriteBytes(folder_ / "huge.png", test::HugePngHeader(16000, 16000));
  EXPECT_EQ(Run("PlayVideo('huge.png'); PrintLn('went on');"), "");
  EXPECT_NE(Boxes().find("\": its first picture does not decode"), std::string::npos) << Boxes();
  EXPECT_FALSE(Parts().VideoPanel->Visible());
}

}  // namespace
}  // namespace kv

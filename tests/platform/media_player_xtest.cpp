// The media player on small videos made at test time, shown in a panel of a real window: the
// colours read back from the X display, the notifications as the message loop delivers them.
// gtest before FLTK: X11's macros (None, Bool) break gtest's templates.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/media_player.h"
#include "platform/panel.h"
#include "platform/sound_output.h"
#include "platform/video_file.h"
#include "platform/video_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
// Colours are written 0xRRGGBB.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

using test::PumpFor;
using test::PumpUntil;

// Gives each test its own folder, a shown window with a 64 x 48 panel, and a player that draws
// into that panel and records its notifications in notes_. Notifications and frames arrive only
// while the message loop runs, so tests pump it between a command and the checks on its effect.
class MediaPlayer : public testing::Test {
protected:
  MediaPlayer() {
    // Named after the running test, so tests do not share files, and emptied first, so nothing
    // from an earlier run is picked up.
    folder_ = fs::path(KV_BINARY_DIR) / "media_player" / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    window_ = std::make_unique<Fl_Window>(200, 160, "media player");
    // The window's constructor makes it FLTK's current group, so the panel becomes its child until
    // end() is called. The window then deletes the panel, and panel_ is only a borrowed pointer.
    panel_ = new TPanel(nullptr, 10, 10, 64, 48);
    window_->end();
    window_->show();
    panel_->SetVisible(true);
    player_.SetDisplay(panel_);
    player_.SetNotify(true);
    player_.OnNotify = [this](TMediaPlayer* sender) { notes_.push_back(sender->NotifyValue()); };
    // The panel needs its X window before pixels can be read from it.
    PumpUntil([&] { return panel_->shown() != 0; });
  }
  ~MediaPlayer() override {
    // The player is closed while its panel still exists; resetting the window deletes the panel.
    player_.Close();
    window_.reset();
  }
  // A 64 x 48 video at 25 frames a second.
  fs::path Video(const std::vector<test::TSolidFrames>& frames, const char* name = "clip.avi", int soundFrequency = 0) {
    fs::path file = folder_ / name;
    test::WriteSolidColourVideo(file, 64, 48, 25, frames, soundFrequency);
    return file;
  }
  void Open(const fs::path& file) {
    player_.SetFileName(file.string());
    player_.Open();
  }
  // The panel's pixel at (x, y) as the X display shows it.
  std::array<uint8_t, 3> PanelPixel(int x = 32, int y = 24) {
    // Pending redraws are carried out first, or the read would return the previous picture. Making
    // the panel current makes x and y relative to it.
    Fl::flush();
    panel_->make_current();
    std::array<uint8_t, 3> pixel{};
    fl_read_image(pixel.data(), x, y, 1, 1);
    return pixel;
  }
  bool PanelShows(uint32_t rgb, int x = 32, int y = 24) { return test::NearColour(PanelPixel(x, y).data(), rgb); }

  fs::path folder_;
  std::unique_ptr<Fl_Window> window_;
  TPanel* panel_ = nullptr;  // the window's child
  TMediaPlayer player_;
  std::vector<TMPNotifyValues> notes_;
};

TEST_F(MediaPlayer, PlaysEveryColourInTurnIntoThePanelAndNotifiesWhenTheVideoEnds) {
  Open(Video({{kRed, 6}, {kGreen, 6}, {kBlue, 6}}));
  EXPECT_TRUE(notes_.empty()) << "notifications come from the message loop, not from inside the command";
  // This one notification belongs to Open; the one for Play comes as the second.
  ASSERT_TRUE(PumpUntil([&] { return notes_.size() == 1; }));
  EXPECT_EQ(player_.Mode(), mpStopped);
  EXPECT_EQ(player_.DisplayRect().Width(), 64);
  EXPECT_EQ(player_.DisplayRect().Height(), 48);
  // The window of a fresh process may still be on its way to the screen: give it a moment.
  EXPECT_TRUE(PumpUntil([&] { return PanelShows(kRed); })) << "the first frame shows once the file is open";

  player_.Play();
  EXPECT_EQ(player_.Mode(), mpPlaying);
  // Starts with red, which is already on show. A colour is added only when it differs from the
  // last one, so a frame seen many times counts once, while a skipped or misplaced colour breaks
  // the comparison.
  std::vector<uint32_t> seen{kRed};
  ASSERT_TRUE(PumpUntil([&] {
    for (uint32_t colour : {kRed, kGreen, kBlue})
      if (PanelShows(colour) && seen.back() != colour) seen.push_back(colour);
    return notes_.size() == 2;
  }));
  EXPECT_EQ(seen, (std::vector<uint32_t>{kRed, kGreen, kBlue}));
  EXPECT_EQ(notes_, (std::vector<TMPNotifyValues>{nvSuccessful, nvSuccessful}));
  EXPECT_EQ(player_.Mode(), mpStopped);
  // The last frame starts at 17 x 40 = 680 ms and the video ends at 720, so 700 is reached only if
  // the last frame is played as well.
  EXPECT_GE(player_.Position(), 700);  // 18 frames of 40 ms
  EXPECT_TRUE(PanelShows(kBlue));
}

TEST_F(MediaPlayer, EachCommandNotifiesAsAnMciDeviceDoes) {
  const fs::path file = Video({{kRed, 50}});  // two seconds: nothing ends by itself here
  struct TCase {
    const char* name;
    std::function<void()> commands;
    std::vector<TMPNotifyValues> expected;
  };
  // Each list holds the notifications in order of delivery. With a stop, the open succeeds, the
  // play it cuts short is aborted, and the stop itself succeeds. With two plays, the second
  // supersedes the first, and the close aborts the second before reporting its own success.
  const std::vector<TCase> cases = {
      {"open", [&] { Open(file); }, {nvSuccessful}},
      {"stop cuts the play short", [&] { Open(file), player_.Play(), player_.Stop(); }, {nvSuccessful, nvAborted, nvSuccessful}},
      {"a second play supersedes the first",
       [&] { Open(file), player_.Play(), player_.Play(), player_.Close(); },
       {nvSuccessful, nvSuperseded, nvAborted, nvSuccessful}},
      {"without notify", [&] { player_.SetNotify(false), Open(file), player_.Play(), player_.Close(); }, {}},
      {"closing a closed player", [&] { player_.Close(), player_.Stop(); }, {}},
      {"opening again drops the old file's notifications",
       [&] { Open(file), player_.Play(), Open(file); }, {nvSuccessful}},
  };
  for (const TCase& c : cases) {
    player_.Close();
    player_.SetNotify(true);
    // Lets notifications still under way from the previous case and from this Close arrive, so
    // that clearing the list removes them.
    PumpFor(0.02);
    notes_.clear();
    c.commands();
    // Long enough for delivery, yet far short of the clip's two seconds, so no play finishes and
    // adds a notification of its own.
    PumpFor(0.1);
    EXPECT_EQ(notes_, c.expected) << c.name;
  }
}

TEST_F(MediaPlayer, FilesThatCannotBePlayedRaiseAnErrorNamingTheFileAndTheReason) {
  const fs::path good = Video({{kRed, 10}});
  std::string bytes(fs::file_size(good), '\0');
  // The bytes of a valid video are read back so that the truncated case starts with a genuine
  // header and breaks off after 300 bytes.
  std::ifstream(good, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
  const std::vector<std::pair<const char*, std::string>> files = {
      {"empty.avi", ""},
      {"garbage.avi", std::string(4000, '\x5A')},
      {"truncated.avi", bytes.substr(0, 300)},
      {"text.avi", "RIFF this is not a video at all"},
  };
  for (const auto& [name, content] : files) {
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }
  std::vector<fs::path> bad = {folder_ / "missing.avi"};
  for (const auto& entry : files) bad.push_back(folder_ / entry.first);
  for (const fs::path& file : bad) {
    try {
      Open(file);
      ADD_FAILURE() << file << " opened";
    } catch (const EMCIDeviceError& e) {
      // Searching backwards from index 0 can match only at the start, so this is a prefix check.
      EXPECT_EQ(std::string(e.what()).rfind("Cannot play \"" + file.string() + "\": ", 0), 0u) << e.what();
      // The fixed text around the file name is 16 characters long, 13 before it and 3 after, so
      // anything longer contains a reason.
      EXPECT_GT(std::string(e.what()).size(), file.string().size() + 16) << "the reason follows: " << e.what();
    }
    EXPECT_EQ(player_.Mode(), mpNotReady) << file;
    // Play throws when no file is open, unlike Close and Stop, which do nothing on a closed
    // player.
    EXPECT_THROW(player_.Play(), EMCIDeviceError) << file;
  }
  // A failed open leaves the player usable.
  Open(good);
  EXPECT_EQ(player_.Mode(), mpStopped);
}

// Pictures far past the largest played are refused from the header, before a frame is decoded
// (which would take gigabytes): a PNG, which the demuxer sizes only as the decoder reads its
// header, and a QuickTime file, whose sample description gives the size. So is a frame count
// past what the file's bytes can hold.
TEST_F(MediaPlayer, AVideoOfOversizedPicturesOrCountsIsRefusedBeforeAFrameIsDecoded) {
  std::ofstream(folder_ / "huge.png", std::ios::binary) << test::HugePngHeader(16000, 16000);
  test::WriteSolidColourVideo(folder_ / "huge.mov", 64, 48, 25, {{kRed, 3}});
  // Only the size in the header changes; the frames in the file remain 64 x 48.
  test::SetMovHeaderPictureSize(folder_ / "huge.mov", 16000, 16000);
  test::WriteSolidColourVideo(folder_ / "long.avi", 64, 48, 25, {{kRed, 3}});
  test::SetAviHeaderFrameCount(folder_ / "long.avi", 2147483647);
  // Built after the header is altered, from the file's actual size, because the whole message is
  // compared below.
  const std::string longReason = "its header gives 2147483647 frames, more than its " +
                                 std::to_string(fs::file_size(folder_ / "long.avi")) + " bytes can hold";
  const struct {
    const char* Name;
    std::string Reason;
  } cases[] = {{"huge.png", "its first picture does not decode: Invalid argument"},
               {"huge.mov", "its pictures of 16000 x 16000 pixels are too large"},
               {"long.avi", longReason}};
  for (const auto& c : cases) {
    const fs::path file = folder_ / c.Name;
    try {
      // Opens the file without a player, so the error comes from the video reader itself.
      TVideoFile video(file.string());
      ADD_FAILURE() << c.Name << " opened";
    } catch (const EMCIDeviceError& e) {
      EXPECT_EQ(e.what(), "Cannot play \"" + file.string() + "\": " + c.Reason);
    }
  }
}

TEST_F(MediaPlayer, StopHoldsThePictureAndPlayGoesOnThenStartsAgainAfterTheEnd) {
  Open(Video({{kRed, 5}, {kGreen, 5}}));
  player_.Play();
  // Green starts after 5 x 40 = 200 ms, so the stop falls in the second half of the clip.
  ASSERT_TRUE(PumpUntil([&] { return PanelShows(kGreen); }));
  player_.Stop();
  const int held = player_.Position();
  // Longer than the 200 ms that green lasts, so a clip that kept running would have moved its
  // position.
  PumpFor(0.3);
  EXPECT_EQ(player_.Position(), held);
  EXPECT_TRUE(PanelShows(kGreen));
  // Drops the notifications of the open, the cut play and the stop, leaving only the one for the
  // resumed play reaching its end.
  notes_.clear();
  player_.Play();
  ASSERT_TRUE(PumpUntil([&] { return player_.Mode() == mpStopped; }));
  EXPECT_GE(player_.Position(), 400);
  EXPECT_EQ(notes_, std::vector<TMPNotifyValues>{nvSuccessful});

  player_.Play();  // at the end: from the first frame again
  // The position was at least 400 ms a moment ago, so a value under 100 shows that it was set
  // back.
  EXPECT_LT(player_.Position(), 100);
  EXPECT_TRUE(PanelShows(kRed));
  ASSERT_TRUE(PumpUntil([&] { return player_.Mode() == mpStopped; }));
  EXPECT_TRUE(PanelShows(kGreen));
}

TEST_F(MediaPlayer, FramesAreScaledToThePanelsSize) {
  Open(Video({{kBlue, 10}}));
  // The panel shrinks after the file is open, so the scaling has to follow the panel's size during
  // play, not its size at opening.
  panel_->size(32, 24);
  player_.Play();
  ASSERT_TRUE(PumpUntil([&] { return panel_->Picture().Width == 32; }));
  EXPECT_EQ(panel_->Picture().Height, 24);
  // A pixel near the far corner shows that the scaled picture fills the panel.
  EXPECT_TRUE(PanelShows(kBlue, 30, 22));
}

TEST_F(MediaPlayer, ClosingOrFreeingThePlayerMidPlayIsSafe) {
  Open(Video({{kRed, 50}}));
  player_.Play();
  PumpFor(0.1);
  player_.Close();
  EXPECT_EQ(player_.Mode(), mpNotReady);
  EXPECT_EQ(panel_->Picture().Width, 0) << "a closed player leaves no picture behind";
  PumpFor(0.05);

  auto other = std::make_unique<TMediaPlayer>();
  other->SetDisplay(panel_);
  other->SetNotify(true);
  int notified = 0;
  other->OnNotify = [&](TMediaPlayer*) { ++notified; };
  other->SetFileName((folder_ / "clip.avi").string());
  other->Open();
  other->Play();
  PumpFor(0.05);
  // Only the open has notified so far; the two-second clip is still playing.
  ASSERT_EQ(notified, 1);
  // This supersedes the play under way, and the player is freed before the loop runs and can
  // deliver that notification.
  other->Play();  // its notification is on its way when the player goes
  other.reset();
  PumpFor(0.05);
  EXPECT_EQ(notified, 1) << "a freed player notifies no more";
}

TEST_F(MediaPlayer, TheSoundTrackPlaysThroughTheSoundOutputWhileTheVideoPlays) {
  // Set before the output is opened, so the test needs no sound device. The final 0 keeps a value
  // already in the environment.
  setenv("ALSOFT_DRIVERS", "null", 0);
  ASSERT_TRUE(FSOUND_Init(44100, 8, 0)) << "OpenAL could not open its null output (ALSOFT_DRIVERS=" << std::getenv("ALSOFT_DRIVERS") << ")";
  Open(Video({{kRed, 25}}, "sound.avi", 22050));
  player_.Play();
  // The first play is given time for its track to start; the later one is checked without pumping.
  EXPECT_TRUE(PumpUntil([] { return FSOUND_GetChannelsPlaying() == 1; }));
  player_.Stop();
  EXPECT_EQ(FSOUND_GetChannelsPlaying(), 0);
  player_.Play();
  EXPECT_EQ(FSOUND_GetChannelsPlaying(), 1) << "the decoded track starts again at once";
  ASSERT_TRUE(PumpUntil([&] { return player_.Mode() == mpStopped; }));
  EXPECT_EQ(FSOUND_GetChannelsPlaying(), 0);
  FSOUND_Close();
}

TEST_F(MediaPlayer, AFreedPanelIsNoLongerItsDisplay) {
  Open(Video({{kRed, 10}}));
  // FLTK takes a deleted widget out of its parent, so the window does not delete the panel again.
  delete panel_;
  EXPECT_EQ(player_.Display(), nullptr);
  // Without a display the clip still has to run to its end and stop.
  player_.Play();
  EXPECT_TRUE(PumpUntil([&] { return player_.Mode() == mpStopped; }));
}

}  // namespace
}  // namespace kv

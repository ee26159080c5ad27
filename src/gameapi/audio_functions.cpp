// Audio functions: sounds of the audio table (Data\Audio.zrd) loaded into the main window's sound
// library and played, stopped and queried at objects through their sound emitters; and the audio
// property functions, which scripts may call but which change nothing; and PlayVideo, which plays
// a video file in the main window's video panel.
#include <cmath>
#include <optional>

#include "core/view/scene_viewer.h"
#include "game/data_module.h"
#include "game/game_audio.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "platform/content_path.h"
#include "platform/media_player.h"
#include "platform/panel.h"
#include "sound/sound_emitter.h"
#include "sound/sound_library.h"

namespace kv {

namespace {

constexpr const char* kAudioTable = "Data\\Audio.zrd";

void ShowAudioNotFound(TProgramInfo& info, const std::string& name) {
  ShowScriptError(info, "Audio \"" + name + "\" not found.");
}

// Runs `read` on the audio table filtered on `name`; after the missing-file box when the table is missing.
void ReadAudioRow(TGameSession& game, const std::string& name, const std::function<void(TClientDataSet&)>& read) {
  ReadTable(game.Data().CDSAudio, kAudioTable, TextFilter("Nome", name), read);
}

// The sound emitter of the object `param` names, added when it has none; nullptr after the
// not-found box.
TGLBSoundEmitter* EmitterParam(TProgramInfo& info, const char* param) {
  TGLBaseSceneObject* object = FindObjectParam(info, param);
  return object ? FindOrAddSoundEmitter(object->Behaviours()) : nullptr;
}

// The file a script's video name stands for, in the game folder.
std::string VideoFilePath(const TContentPathResolver& paths, const std::string& name) {
  std::optional<std::string> file = GameFile(paths, name);
  if (!file) throw EMCIDeviceError("Cannot play \"" + name + "\": no such file");
  return *file;
}

// Opens the video, sizes the panel to it, centres the panel on the view, shows it and plays.
void PlayVideo(TGameSession& game, const std::string& name) {
  // The player and its panel are the window's: a session without one shows no video.
  if (!game.Parts().MediaPlayer1 || !game.Parts().VideoPanel || !game.Parts().GameViewer) return;
  TMediaPlayer& player = *game.Parts().MediaPlayer1;
  TPanel& panel = *game.Parts().VideoPanel;
  player.SetFileName(VideoFilePath(game.Paths(), name));
  player.Open();
  const TRect video = player.DisplayRect();
  panel.SetWidth(video.Width());
  panel.SetHeight(video.Height());
  // Single precision, rounded half to even.
  const float left = float(game.Parts().GameViewer->w()) / 2 - float(panel.Width()) / 2;
  const float top = float(game.Parts().GameViewer->h()) / 2 - float(panel.Height()) / 2;
  panel.SetLeft(int(std::nearbyint(left)));
  panel.SetTop(int(std::nearbyint(top)));
  panel.SetVisible(true);
  game.View().RestartVideoNotifyCount();
  player.Play();
}

}  // namespace

void DeclareAudioFunctions(TScrUnit& unit) {
  DeclareGameFunction(unit, "LoadAudio", "const AudioName: String", "", [](TProgramInfo& info) {
    TGameSession& game = GameSession(info);
    const std::string name = StringParam(info, "AudioName");
    ReadAudioRow(game, name, [&](TClientDataSet& row) {
      if (row.IsEmpty()) return ShowAudioNotFound(info, name);
      AddGameAudioRowSample(game.Paths(), *game.Parts().SoundLibrary, name, row);
    });
  });
  DeclareGameFunction(unit, "DestroyAudio", "const AudioName: String", "", [](TProgramInfo& info) {
    TGameSession& game = GameSession(info);
    delete game.Parts().SoundLibrary->Samples().FindSampleNamed(StringParam(info, "AudioName"));
  });
  DeclareGameFunction(unit, "PlayAudio", "const EmitterObjectName, AudioName: String", "", [](TProgramInfo& info) {
    TGameSession& game = GameSession(info);
    const std::string name = StringParam(info, "AudioName");
    if (!game.Parts().SoundLibrary->Samples().FindSampleNamed(name)) return ShowAudioNotFound(info, name);
    ReadAudioRow(game, name, [&](TClientDataSet& row) {
      TGLBSoundEmitter* emitter = EmitterParam(info, "EmitterObjectName");
      if (!emitter) return;
      SetEmitterFromAudioRow(*emitter, game.Parts().SoundLibrary, name, row);
      emitter->SetPlaying(true);
    });
  });
  DeclareGameFunction(unit, "StopAudio", "const EmitterObjectName: String", "", [](TProgramInfo& info) {
    RunningGame(info);
    if (TGLBSoundEmitter* emitter = EmitterParam(info, "EmitterObjectName")) emitter->SetPlaying(false);
  });
  DeclareGameFunction(unit, "IsPlaying", "const EmitterObjectName: String", "Boolean", [](TProgramInfo& info) {
    RunningGame(info);
    if (TGLBSoundEmitter* emitter = EmitterParam(info, "EmitterObjectName")) info.WriteResult(emitter->Playing());
  });
  const struct {
    const char *Set, *Get, *Type;
  } properties[] = {{"SetAudioMaxDistance", "GetAudioMaxDistance", "Float"},
                    {"SetAudioMinDistance", "GetAudioMinDistance", "Float"},
                    {"SetAudioNumLoops", "GetAudioNumLoops", "Integer"},
                    {"SetAudioVolume", "GetAudioVolume", "Float"}};
  for (const auto& p : properties) {
    DeclareGameFunction(unit, p.Set, "const ObjectName, AudioName: String; const Value: " + std::string(p.Type), "",
                        [](TProgramInfo&) {});
    DeclareGameFunction(unit, p.Get, "const ObjectName, AudioName: String", p.Type, [](TProgramInfo&) {});
  }
  DeclareGameFunction(unit, "PlayVideo", "const FileName: String", "",
                      [](TProgramInfo& info) { PlayVideo(GameSession(info), StringParam(info, "FileName")); });
}

}  // namespace kv

// The fixture of the audio function tests: a game in the test's folder whose audio table holds a
// WAV ("Door") and an MP3 ("Hum") stored in its Audio folder, and "Box1" below Scene.
// Include after gameapi/game_functions.h or gameapi/window_functions.h: the fixture stands on
// whichever GameFolderFunctions the program's tests use.
#pragma once
#include "sound/sm_fmod.h"
#include "sound/sound_emitter.h"
#include "sound/sound_fixtures.h"

namespace kv {

class AudioFunctions : public GameFolderFunctions {
protected:
  AudioFunctions() {
    box_ = TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(Parts().Scene);
    box_->SetName("Box1");
    test::WriteTable(folder_ / "Data" / "Audio.zrd", "CDSAudio",
                     {{{"Codigo", "1"}, {"Nome", "Door"}, {"FileName", "sfx\\door.wav"}, {"MaxDistance", "50"},
                       {"MinDistance", "1"}, {"NumLoops", "1"}, {"Volume", "1"}},
                      {{"Codigo", "2"}, {"Nome", "Hum"}, {"FileName", "hum.mp3"}, {"MaxDistance", "20"},
                       {"MinDistance", "2"}, {"NumLoops", "2"}, {"Volume", "0.5"}}});
    test::WriteBytes(folder_ / "Audio" / "Door.zra", test::PcmWav(1, 22050, 16, 2205));
    test::WriteBytes(folder_ / "Audio" / "Hum.zra", test::SilentMp3(20));
  }
  // Whether the game's sound manager plays (only a window has one).
  bool SoundActive() { return Parts().GLSMFMOD1 && Parts().GLSMFMOD1->Active(); }
  TGLBSoundEmitter* Emitter() {
    const int i = box_->Behaviours().FindIndexOfClass<TGLBSoundEmitter>();
    return i < 0 ? nullptr : static_cast<TGLBSoundEmitter*>(box_->Behaviours().ItemAt(i));
  }

  TGLSceneObject* box_ = nullptr;
};

}  // namespace kv

// Audio functions: sounds of the audio table (Data\Audio.zrd) loaded into the main window's sound
// library and played, stopped and queried at objects through their sound emitters; and the audio
// property functions, which scripts may call but which change nothing.
#include "game/data_module.h"
#include "game/game_audio.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "sound/sound_emitter.h"
#include "sound/sound_library.h"

namespace kv {

namespace {

constexpr const char* kAudioTable = "Data\\Audio.zrd";

void ShowAudioNotFound(const std::string& name) { TFormEventos::ShowScriptError("Audio \"" + name + "\" not found."); }

// Runs `read` on the audio table filtered on `name`; after the missing-file box when the table is missing.
void ReadAudioRow(TMainForm& form, const std::string& name, const std::function<void(TClientDataSet&)>& read) {
  ReadTable(form.DataModule().CDSAudio, kAudioTable, TextFilter("Nome", name), read);
}

// The sound emitter of the object `param` names, added when it has none; nullptr after the
// not-found box.
TGLBSoundEmitter* EmitterParam(TProgramInfo& info, const char* param) {
  TGLBaseSceneObject* object = FindObjectParam(info, param);
  return object ? FindOrAddSoundEmitter(object->Behaviours()) : nullptr;
}

}  // namespace

void AddAudioHandlers(TBasicClassesHandlers& h) {
  h.emplace_back("LoadAudio", [](TProgramInfo& info) {
    TMainForm& form = GameMainForm(info);
    const std::string name = StringParam(info, "AudioName");
    ReadAudioRow(form, name, [&](TClientDataSet& row) {
      if (row.IsEmpty()) return ShowAudioNotFound(name);
      AddGameAudioSample(*form.SoundLibrary, name, row.FieldByName("FileName").AsString());
    });
  });
  h.emplace_back("DestroyAudio", [](TProgramInfo& info) {
    TMainForm& form = GameMainForm(info);
    delete form.SoundLibrary->Samples().FindSampleNamed(StringParam(info, "AudioName"));
  });
  h.emplace_back("PlayAudio", [](TProgramInfo& info) {
    TMainForm& form = GameMainForm(info);
    const std::string name = StringParam(info, "AudioName");
    if (!form.SoundLibrary->Samples().FindSampleNamed(name)) return ShowAudioNotFound(name);
    ReadAudioRow(form, name, [&](TClientDataSet& row) {
      TGLBSoundEmitter* emitter = EmitterParam(info, "EmitterObjectName");
      if (!emitter) return;
      SetEmitterFromAudioRow(*emitter, form.SoundLibrary, name, row);
      emitter->SetPlaying(true);
    });
  });
  h.emplace_back("StopAudio", [](TProgramInfo& info) {
    RunningGame(info);
    if (TGLBSoundEmitter* emitter = EmitterParam(info, "EmitterObjectName")) emitter->SetPlaying(false);
  });
  h.emplace_back("IsPlaying", [](TProgramInfo& info) {
    RunningGame(info);
    if (TGLBSoundEmitter* emitter = EmitterParam(info, "EmitterObjectName")) info.WriteResult(emitter->Playing());
  });
  for (const char* name : {"SetAudioMaxDistance", "GetAudioMaxDistance", "SetAudioMinDistance", "GetAudioMinDistance",
                           "SetAudioNumLoops", "GetAudioNumLoops", "SetAudioVolume", "GetAudioVolume"})
    h.emplace_back(name, [](TProgramInfo&) {});
}

}  // namespace kv

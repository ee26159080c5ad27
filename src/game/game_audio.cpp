#include "game/game_audio.h"

#include <optional>

#include "game/start_faults.h"
#include "platform/client_dataset.h"
#include "platform/content_path.h"
#include "sound/sound_emitter.h"
#include "sound/sound_library.h"

namespace kv {

std::string SoundExtensionOf(const std::string& fileName) {
  const size_t cut = fileName.find_last_of(".\\/:");
  return cut != std::string::npos && fileName[cut] == '.' ? fileName.substr(cut) : std::string();
}

TGLSoundSample* AddGameAudioSample(const TContentPathResolver& paths, TGLSoundLibrary& library, const std::string& name,
                                   const std::string& fileName) {
  const std::string extension = SoundExtensionOf(fileName);
  const std::string stored = "Audio\\" + name;
  std::optional<std::string> path;
  if (!extension.empty()) path = paths.TryResolve(stored + extension);
  if (!path) path = paths.Resolve(stored + ".zra");
  return library.Samples().AddSampleFromFile(*path, name, extension);
}

TGLSoundSample* AddGameAudioRowSample(const TContentPathResolver& paths, TGLSoundLibrary& library,
                                      const std::string& name, TClientDataSet& row) {
  try {
    return AddGameAudioSample(paths, library, name, row.FieldByName("FileName").AsString());
  } catch (Exception& error) {
    error.SetMessage(CurrentCellText(row, "FileName") + ": the sound \"" + name + "\": " + error.Message());
    throw;
  }
}

void SetEmitterFromAudioRow(TGLBSoundEmitter& emitter, TGLSoundLibrary* library, const std::string& name,
                            TClientDataSet& row) {
  TGLSoundSource& source = emitter.Source();
  source.SetSoundLibrary(library);
  source.SetSoundName(name);
  source.SetMaxDistance(float(row.FieldByName("MaxDistance").AsFloat()));
  source.SetMinDistance(float(row.FieldByName("MinDistance").AsFloat()));
  source.SetNbLoops(row.FieldByName("NumLoops").AsInteger());
  source.SetVolume(float(row.FieldByName("Volume").AsFloat()));
}

}  // namespace kv

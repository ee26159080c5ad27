/*
 * Turns rows of the audio table into samples of a sound library and into emitter settings. The
 * row's file name supplies just an extension, which picks a candidate file and the format to read
 * it as; the sample's own name leads to the stored file. The row variant wraps the plain one: it
 * puts the table cell in front of errors, and names on stderr a sample that loads but stays
 * silent.
 */
#include "game/game_audio.h"

#include <cstdio>
#include <optional>

#include "game/start_faults.h"
#include "platform/client_dataset.h"
#include "platform/content_path.h"
#include "platform/sound_decoding.h"
#include "platform/wav_layout.h"
#include "sound/sound_file.h"
#include "sound/sound_emitter.h"
#include "sound/sound_library.h"

namespace kv {

std::string SoundExtensionOf(const std::string& fileName) {
  // The search ends at the last dot or separator, whichever comes later: in "v1.2\hum" that is the
  // backslash, so the folder's dot is not taken for an extension.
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
  // The extension is passed on its own because a path ending in ".zra" does not tell the format.
  return library.Samples().AddSampleFromFile(*path, name, extension);
}

std::string SilentSampleText(const TGLSoundSample& sample, const std::string& fileName) {
  if (!sample.Data())
    return "'" + SoundExtensionOf(fileName) + "' is no sound format the game plays (.wav, .mp3); it is not played";
  const auto* wav = dynamic_cast<const TGLWAVFile*>(sample.Data());
  if (!wav || !wav->SoundData()) return {};
  const TWavLayout layout = WalkWavChunks(wav->SoundData(), size_t(wav->SoundDataSize()));
  const std::string fault = WavFormatFault(layout.Format);
  return fault.empty() ? fault : fault + "; it is not played";
}

TGLSoundSample* AddGameAudioRowSample(const TContentPathResolver& paths, TGLSoundLibrary& library,
                                      const std::string& name, TClientDataSet& row) {
  try {
    TGLSoundSample* sample = AddGameAudioSample(paths, library, name, row.FieldByName("FileName").AsString());
    if (const std::string silent = SilentSampleText(*sample, row.FieldByName("FileName").AsString()); !silent.empty())
      std::fprintf(stderr, "%s: the sound \"%s\": %s\n", CurrentCellText(row, "FileName").c_str(), name.c_str(),
                   silent.c_str());
    return sample;
  } catch (Exception& error) {
    // The message is changed in the caught object and a bare throw sends it on, so callers still
    // see the original exception type.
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

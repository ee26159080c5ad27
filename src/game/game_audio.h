// The game's sounds: the audio table's rows (Data\Audio.zrd) and their files under Audio\, stored
// with the extension ".zra" and read with the format the row's FileName names, straight from the
// stored file (nothing in the game folder is renamed or written).
#pragma once
#include <string>

namespace kv {

class TClientDataSet;
class TContentPathResolver;
class TGLBaseSceneObject;
class TGLBSoundEmitter;
class TGLSoundLibrary;
class TGLSoundSample;

// The extension of a Windows file name with its dot ("music\hum.wav" gives ".wav"); empty when the
// name after its last '\', '/' or ':' has no dot.
std::string SoundExtensionOf(const std::string& fileName);

// Appends to the library a sample named `name` holding the sound of Audio\<name>.zra of the game
// folder of `paths`, read as the
// format of `fileName`'s extension; when Audio\<name><extension> exists it is read instead (a game
// may ship its sound under the real extension). Raises EContentNotFound when neither exists, and the
// reader's error (naming the file) for a file that is not of that format; the library is unchanged then.
TGLSoundSample* AddGameAudioSample(const TContentPathResolver& paths, TGLSoundLibrary& library, const std::string& name,
                                   const std::string& fileName);

// AddGameAudioSample for the audio table's current row: the sound of its Nome `name`, read as its
// FileName says. An error goes on naming the cell: "FILE: table CDSAudio, row 3, column FileName:
// the sound \"Bell\": " in front of its message.
TGLSoundSample* AddGameAudioRowSample(const TContentPathResolver& paths, TGLSoundLibrary& library,
                                      const std::string& name, TClientDataSet& row);

// Sets the emitter's template from the current row of the audio table: the library, SoundName
// `name`, MaxDistance, MinDistance, NbLoops (NumLoops) and Volume.
void SetEmitterFromAudioRow(TGLBSoundEmitter& emitter, TGLSoundLibrary* library, const std::string& name,
                            TClientDataSet& row);

}  // namespace kv

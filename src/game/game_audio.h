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

// Why a sample the game has read from the audio row's `fileName` will not be heard: the sound layer
// plays WAV files of 8 or 16-bit PCM, mono or stereo ("WAV format tag 3 is not PCM (it holds float
// samples); it is not played"), and MP3 files; a file of another extension is read by none ("'.ogg'
// is no sound format the game plays (.wav, .mp3); it is not played"). Empty when it plays (MP3s are
// checked when they are read).
std::string SilentSampleText(const TGLSoundSample& sample, const std::string& fileName);

// AddGameAudioSample for the audio table's current row: the sound of its Nome `name`, read as its
// FileName says. An error goes on naming the cell: "FILE: table CDSAudio, row 3, column FileName:
// the sound \"Bell\": " in front of its message. A sample that reads but will not be heard
// (SilentSampleText) is added all the same, and the cell and why go to stderr.
TGLSoundSample* AddGameAudioRowSample(const TContentPathResolver& paths, TGLSoundLibrary& library,
                                      const std::string& name, TClientDataSet& row);

// Sets the emitter's template from the current row of the audio table: the library, SoundName
// `name`, MaxDistance, MinDistance, NbLoops (NumLoops) and Volume.
void SetEmitterFromAudioRow(TGLBSoundEmitter& emitter, TGLSoundLibrary* library, const std::string& name,
                            TClientDataSet& row);

}  // namespace kv

// The animation configuration of an MD3 character ("animation.cfg"): lines of first frame, frame
// count, looping frames and frames per second followed by a name, turned into named frame ranges
// of one part (BOTH, TORSO or LEGS) of the character.
#pragma once
#include <string>
#include <vector>

namespace kv {

class TActorAnimations;

// Loads the file's lines and parses them; a missing file raises EFOpenError, UTF-16 text EReadError.
void ReadQ3AnimationConfig(TActorAnimations& animations, const std::string& fileName, const std::string& partName);
// Appends one morph animation for each line naming an animation of `partName` (a field containing
// partName + "_", case-sensitive). Legs animations are shifted back by the torso-only frames that
// precede them, so that they index the legs model's frames. Other lines add nothing.
void ParseQ3AnimationConfig(TActorAnimations& animations, const std::vector<std::string>& lines,
                            const std::string& partName);

}  // namespace kv

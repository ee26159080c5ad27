// The demo's hero as an MD3 character: legs, torso and head, posed frame by frame for its
// animations, with the tags that join the parts, its animation.cfg, skin files and suit picture.
#pragma once
#include <string>

namespace kv::demo {

// Writes into `folder`, which must exist, the character set the runtime reads from a game's
// Data\Actor folder: lower.md3 (pelvis and legs, tag_torso on the pelvis), upper.md3 (chest,
// neck and arms, tag_head on the neck, tag_weapon in the right hand), head.md3, animation.cfg,
// Lower_/Upper_/Head_default.skin and hero.jpg (one picture: shirt, trousers, face and hair,
// boots, hands). Model space: x forward, y left, z up, in the game's units; the feet rest at
// z = -1 and the head reaches z = 0.9. Animations (animation.cfg numbers the torso's frames after
// the shared ones, the legs' after the torso's):
//   BOTH_DEATH1 (a slump to the knees), TORSO_STAND, TORSO_WALK (swinging arms), TORSO_JUMP
//   (arms raised), LEGS_IDLE, LEGS_WALK, LEGS_RUN, LEGS_JUMP (knees drawn up), LEGS_TURN.
// The same bytes every time.
void WriteDemoCharacter(const std::string& folder);

}  // namespace kv::demo

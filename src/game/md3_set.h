// MD3 sets: a Quake-3 style character kept as a folder of files (lower.md3, upper.md3, head.md3,
// animation.cfg, skin files and their images) loaded into four actor parts, and the attachment
// that places torso, head and weapon on their parents' tags every frame. The player's MD3
// character and the maps' MD3 objects share both.
#pragma once
#include <cstdint>
#include <string>

#include "core/math/vector_types.h"
#include "mesh/actor.h"
#include "mesh/formats/md3_file.h"

namespace kv {

// The parts of an MD3 character: legs carry the torso, the torso carries head and weapon.
struct TMD3Parts {
  TGLActor* Legs = nullptr;
  TGLActor* Torso = nullptr;
  TGLActor* Head = nullptr;
  TGLActor* Weapon = nullptr;  // stays empty: no set file fills it
};

// Turns relative to the tag placement, in degrees (an MD3 object's look directions).
struct TMD3Directions {
  int32_t TorsoX = 0, TorsoY = 0, HeadX = 0, HeadY = 0;
};

// The folders of the game's MD3 characters: the player's, and a map's MD3 object's by its name.
inline constexpr const char* kPlayerMD3Folder = "Data\\Actor";
std::string MD3ObjectFolder(const std::string& name);

// Loads the set of the game folder `folder` (a game path such as "Data\Actor", found through the
// legs' content paths): the three models
// into legs, torso and head, the tag lists of lower.md3 and upper.md3, the "default" skins, and
// animation.cfg's BOTH + LEGS animations into the legs, BOTH + TORSO into the torso. A missing or
// damaged model file, tag file or animation.cfg raises an EFOpenError / reader error naming the
// file; the tag lists are replaced only once both have been read.
void LoadMD3Set(const std::string& folder, const TMD3Parts& parts, TMD3TagList& legsTags, TMD3TagList& torsoTags);

// Gives the parts' face groups the textures their skin files name: `folder` is a game path ending
// in a separator (found through the head's content paths), `skinName` the skin ("default": Head_default.skin, Upper_default.skin,
// Lower_default.skin). Missing skin or image files are skipped; a path that would leave the game
// folder counts as missing. Face groups naming one image share the first one's material, so each
// image is read once. Nothing without a library on the head part. `imageExtension` is not used.
void LoadMD3Skins(const std::string& folder, const std::string& skinName, TGLActor* head, TGLActor* torso,
                  TGLActor* legs, const std::string& imageExtension);

// The tag's matrix blended between `actor`'s current and following frames by its frame delta.
TMatrix BlendedTagMatrix(const TMD3TagList& tags, const std::string& tagName, const TGLActor& actor);

// Places the torso on the legs' "tag_torso", then head and weapon on the torso's "tag_head" and
// "tag_weapon"; a tag list without tags leaves its parts where they are. With `directions`, the
// torso and then the head also roll by -X and turn by -Y degrees after their placement (also when
// the tags are empty, so those turns accumulate); without, nothing is placed on an empty torso list.
void AttachMD3Parts(const TMD3Parts& parts, const TMD3TagList& legsTags, const TMD3TagList& torsoTags,
                    const TMD3Directions* directions = nullptr);

}  // namespace kv

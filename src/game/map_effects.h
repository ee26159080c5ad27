// The effect-list pass that follows the map loader: the fire and lightning effects and the sounds
// that a map row's EfectList attaches to its object, and the by-name lookups of effect codes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class TDataModule1;
class TGLCadencer;
struct TMapWorld;

// One entry of an effect list "Torch1&Fire#Hum&Audio#": the name of a row of the kind's table and
// the kind ("Fire", "Ray", "Audio"; other kinds are skipped). The kind is the text after the last
// '&', the name the text before it; an entry without '&' has no kind.
struct TEffectListEntry {
  std::string Name;
  std::string Kind;
};
// The entries of a list, each ended by '#' (text after the last '#' is no entry).
std::vector<TEffectListEntry> ParseEffectList(std::string_view list);

// For every row of the map file `mapFile` (a game path) whose EfectList is not empty and whose
// object exists below Scene, attaches its effects in list order: a TGameFireEfect ("FireEfect") or
// TGameRayEfect ("RayEfect") with a manager of its own, owned by world.Owner, set up from the row of
// Data\FireEfects.zrd or Data\RayEffects.zrd named by the entry and stepped by `cadencer` (a name
// that no row bears gives the null settings). An "Audio" entry adds the sound of its Data\Audio.zrd
// row to world.Sounds (game_audio.h) and plays it from the object's sound emitter with the row's
// settings. A missing map file or effect table shows the missing-file box; a missing effect table
// ends the whole pass there; a missing or unreadable sound file raises its reader's error. Every
// table is unfiltered and closed on every path.
void ApplyEffectLists(const TMapWorld& world, TGLCadencer* cadencer, const std::string& mapFile);

// The Codigo of the first row of Data\FireEfects.zrd (Data\RayEffects.zrd) whose Nome is `name`;
// -1 when none is, or when the file is missing (after the missing-file box).
int32_t FireEffectCodeByName(TDataModule1& data, const std::string& name);
int32_t RayEffectCodeByName(TDataModule1& data, const std::string& name);

}  // namespace kv

// The map switch: the script function LoadMap only records the request and arms a timer; the
// timer's handler stops the frame clock, unloads the current map, loads the new one with its
// passes, places the player and starts the clock again. It never runs inside a script: while a
// script runs (a box it shows pumps the loop) the timer waits for the run to end, a map plays at
// least one tick before a switch leaves it, and a closed game switches no more. While the frame
// clock takes fixed steps (automated runs), the waits are counted in ticks, so that a run
// switches after the same tick every time.
#pragma once
#include <cstdint>
#include <string>

#include "core/math/vector_types.h"

namespace kv {

class TContentPathResolver;
class TGameMovers;
class TGameScripts;
class TTimer;
class TMapLoader;
struct TGameParts;
struct TGameState;

// Whether a map load reads the player character again (the game start) or keeps it (a switch).
enum class TCharacterLoad : uint8_t { Keep, Load };

// What a switch builds with: a loader over the world as it is now (for the unload), and the one
// map load the game start uses too.
class IMapBuilder {
public:
  virtual ~IMapBuilder() = default;
  virtual TMapLoader MapLoader() = 0;
  // Makes `mapFile` the current map and builds it with every pass that follows the map loader.
  virtual void LoadMap(const std::string& mapFile, TCharacterLoad character) = 0;
};

// What a switch works on.
struct TMapSwitchParts {
  IMapBuilder* Maps = nullptr;
  TTimer* Timer = nullptr;  // its OnTimer calls LoadMapTimerTimer
  const TGameParts* Parts = nullptr;  // the cadencer stopped during a switch, the player placed after it
  TGameMovers* Movers = nullptr;
  TGameState* State = nullptr;
  TGameScripts* Scripts = nullptr;
  const TContentPathResolver* Paths = nullptr;  // the game folder's, where the maps are
};

class TMapSwitch {
public:
  explicit TMapSwitch(const TMapSwitchParts& parts) : parts_(parts) {}

  // The script function: a map inside "Mapas\" that exists is requested, with the player's start,
  // after `waitTimer` ms (at least 5); a later call replaces the request. Another name shows the
  // "Script Error" box "File "<MapName>" not found." and changes nothing.
  void LoadMap(const std::string& mapName, float x, float y, float z, int32_t waitTimer);
  // The timer's handler: the switch; a retry in 10 ms while a script runs, or after the next tick
  // when the current map has played none yet; nothing once the game is closing.
  void LoadMapTimerTimer();
  // The end of a tick: a wait counted in ticks that ends here lets the timer switch at the message
  // loop's next pass, before the next tick.
  void TickEnded();
  // A switch is requested and not yet done.
  bool Pending() const;

  std::string PendingMapName;
  TVector4f PendingPlayerStart{0, 0, 0, 1};

private:
  void Arm(int32_t milliseconds);
  void Switch();

  TMapSwitchParts parts_;
  int64_t ticksLeft_ = 0;  // the wait in fixed ticks; 0 while none is counted
  bool mapTicked_ = false;  // the current map (the start map, or the last switch's) has played a tick
};

}  // namespace kv

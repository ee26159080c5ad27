// The hooks of automated runs on the game (docs/test-hooks.md): the end after N ticks, the fixed
// tick length, the screenshot after tick N and the dump of the game state and scene tree at exit.
#pragma once
#include <string>

#include "platform/test_hooks.h"

namespace kv {

class TGLCadencer;
class TGameSession;

class TTestRun {
public:
  // `hooks` with file names as the run should use them (made absolute before the game folder
  // becomes the working folder).
  explicit TTestRun(TTestHooks hooks) : hooks_(std::move(hooks)) {}
  // Stops holding the KV_KEYS keys.
  ~TTestRun();

  // Sets up the game's cadencer for fixed ticks (KV_DT): the ticks then advance an outside clock
  // by exactly one step each, whatever the real time. Holds the KV_KEYS keys for the key polling
  // during their ticks (the tick under way counts: the polling between ticks N and N+1 sees N+1).
  void Attach(TGameSession& game);
  // Called right after the game start enabled the cadencer.
  void CadencerStarted(TGLCadencer& cadencer);
  // Called at the end of every tick: counts it, takes the screenshot, ends the run.
  void AfterTick(TGameSession& game, double deltaTime, double newTime);
  // Writes the dump file (KV_DUMP) when one is asked for.
  void WriteDump(const TGameSession& game) const;
  // The dump's text: the ticks, the time, the game state and one line per scene object.
  std::string DumpText(const TGameSession& game) const;

  long long Ticks() const { return ticks_; }

private:
  void WriteShot(TGameSession& game, const std::string& file) const;
  // Moves the outside clock so that the next tick's step is one fixed step.
  void AdvanceClock(TGLCadencer& cadencer, double scaledTimeNow);

  TTestHooks hooks_;
  long long ticks_ = 0;
  double time_ = 0;           // the sum of the ticks' steps
  double outsideClock_ = 0;   // the cadencer's outside time while ticks are fixed
};

}  // namespace kv

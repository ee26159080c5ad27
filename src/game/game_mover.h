// TGameMoveToThread: moves a scene object towards a target, one step every Interval milliseconds
// of cadencer time. The steps run in the frame loop, after the scene's progress, so they never
// overlap a frame, pause while the cadencer is off (map switches) and follow fixed ticks. Each step
// has the length |target| x Speed, points at the target and never passes it; the mover stops
// there. The object moves through its dynamic collider when it has one with a manager, so that
// collisions stop it; otherwise its position moves.
#pragma once
#include <string>
#include <vector>

#include "platform/component.h"

namespace kv {

class TGLBaseSceneObject;

class TGameMoveToThread : public TComponent {
  KV_CLASS(TGameMoveToThread)
public:
  explicit TGameMoveToThread(TComponent* owner = nullptr);
  ~TGameMoveToThread() override;

  std::string ObjectName;  // the object to move, found below the scene object given to Start
  double TargetX = 0, TargetY = 0, TargetZ = 0;
  double Speed = 0;        // the step is |target| x Speed
  int Interval = 0;        // milliseconds between steps; 0 or less: one step a frame
  // True from Start until the target is reached, the mover is stopped or its object goes.
  bool Running() const { return running_; }

  // Finds ObjectName below `scene` (recursively, any case) and starts moving it; false (and not
  // running) when no object has that name.
  bool Start(TGLBaseSceneObject* scene);
  // Ends the move where it is.
  void Stop();
  // Advances the mover's clock by one frame and takes the steps that fall due.
  void Advance(double deltaTime);

  void Notification(TComponent* component, TOperation operation) override;

private:
  // One step; false when the target is reached.
  bool Step();

  TGLBaseSceneObject* object_ = nullptr;
  bool running_ = false;
  double sinceStep_ = 0;  // seconds of cadencer time since the last step
};

// The movers of a game, advanced once per frame; none runs after StopAll.
class TGameMovers {
public:
  void Add(TGameMoveToThread* mover);
  void Remove(TGameMoveToThread* mover);
  // Advances every running mover.
  void Advance(double deltaTime);
  // Stops every mover (map unload, game close).
  void StopAll();

private:
  std::vector<TGameMoveToThread*> movers_;
};

}  // namespace kv

// TGameWorld: what a game is played in, whether or not a window shows it: the scene graph with its
// fixed tree (shadow volume, player and its actors, main camera, Scene, the HUD texts), the
// material libraries, the collision managers, the navigator, the height source, the sound
// library, the GUI layout and its fonts, and the cadencer. It owns them as a component that owns
// its components, and every map object too; the session makes it, and a window that shows it adds
// its own parts (viewers, input and sound adapters, the video panel) to Parts(). Its material
// libraries, its actors and the GUI skin find their files through the game folder's resolver,
// which the session owns.
#pragma once
#include "game/game_parts.h"
#include "platform/component.h"

namespace kv {

class TContentPathResolver;

class TGameWorld : public TComponent {
  KV_CLASS(TGameWorld)
public:
  // Makes the components and the fixed scene tree; the cadencer is stopped. `paths`, which
  // outlives the world, finds the files its libraries and actors name.
  explicit TGameWorld(const TContentPathResolver& paths);
  ~TGameWorld() override;

  // The world's parts, and the view's once a window shows the world.
  TGameParts& Parts() { return parts_; }
  const TGameParts& Parts() const { return parts_; }

private:
  void CreateFonts();
  void CreateMaterialLibraries();
  void CreateMovementComponents();
  void CreateSceneTree();

  const TContentPathResolver& paths_;
  TGameParts parts_;
};

}  // namespace kv

// The managers' collision handler on a game session without a window: the names, the map's
// collision script, the game object's collision and interaction scripts, objects freed by scripts.
#include <gtest/gtest.h>

#include <map>

#include "core/scene/scene_graph.h"
#include "game/game_classes.h"
#include "session_fixture.h"
#include "script/program.h"
#include "script/script_engine.h"

namespace kv::test {
namespace {

// Calls the session's Collision handler directly with pairs of scene objects and checks which
// scripts it runs, and in what order. Scripts are not really executed: each one compiles to an
// empty program, and the fixture's Runner looks its pointer up in a name table and appends the
// name to a record. A test can also tie an action to a program, which stands for what that script
// would do. Contact empties the record before each call, so its result covers that one contact
// only.
class CollisionScripts : public ::testing::Test {
protected:
  CollisionScripts() : under_(FreshFolder("game")), session_(under_.Session()) {
    session_.Scripts().Runner = [this](const std::shared_ptr<TProgram>& program, const TScriptEvent&) {
      ran_ += names_[program.get()] + " ";
      if (auto action = actions_.find(program.get()); action != actions_.end()) action->second();
    };
    // Binds the action to key code 17, so a test that holds key 17 holds the action key and lets
    // the interaction script run.
    session_.State().KeyCodes[gkAction] = 17;
    player_ = Child<TGLBaseSceneObject>("Player");
    cube_ = Child<TGameCube>("Box");
    // The handler goes by this text as well as by the program: a script whose text is empty is
    // skipped even if its program is still set.
    cube_->Game().OnCollisionSource = cube_->Game().OnInteractSource = "x";
    cube_->Game().OnCollisionProgram = Program("collide");
    cube_->Game().OnInteractProgram = Program("interact");
    session_.State().MapScripts.OnCollision = {"x", Program("map")};
  }
  template <class T>
  T* Child(const char* name) {
    T* object = TGLBaseSceneObject::CreateAsChild<T>(session_.Parts().Scene);
    object->SetName(name);
    return object;
  }
  std::shared_ptr<TProgram> Program(const std::string& name) {
    std::shared_ptr<TProgram> program = engine_.Compile("begin end.");
    names_[program.get()] = name;
    return program;
  }
  std::string Contact(TGLBaseSceneObject* a, TGLBaseSceneObject* b) {
    ran_.clear();
    session_.Collision(a, b);
    return ran_;
  }

  TSessionUnderTest under_;
  TGameSession& session_;
  TScriptEngine engine_;
  std::map<TProgram*, std::string> names_;
  std::map<TProgram*, std::function<void()>> actions_;
  std::string ran_;
  TGLBaseSceneObject* player_ = nullptr;
  TGameCube* cube_ = nullptr;
};

TEST_F(CollisionScripts, PlayerContactRunsMapThenCollisionAndInteractionOnlyWhileTheActionKeyIsHeld) {
  EXPECT_EQ(Contact(player_, cube_), "map collide ");
  EXPECT_EQ(session_.State().CollidedName1, "Player");
  EXPECT_EQ(session_.State().CollidedName2, "Box");
  under_.HoldKeys({17});
  // With the cube passed first the scripts still run in the same order; only the two recorded
  // names follow the order of the arguments.
  EXPECT_EQ(Contact(cube_, player_), "map collide interact ");
  EXPECT_EQ(session_.State().CollidedName1, "Box");
  under_.HoldKeys({});
  EXPECT_EQ(Contact(player_, cube_), "map collide ");
}

TEST_F(CollisionScripts, ContactsWithoutPlayerOrWithEmptySourcesRunOnlyWhatHasText) {
  // Names are unique among siblings whatever their case: this one lives beside the shadow volume.
  auto* lower = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(session_.Parts().GameScene->Objects());
  // The player is matched by exact case, so this object is not taken for the player and the
  // contact runs the map's script alone.
  lower->SetName("player");
  auto* other = Child<TGameSphere>("Ball");
  EXPECT_EQ(Contact(lower, cube_), "map ");
  EXPECT_EQ(Contact(other, cube_), "map ");
  EXPECT_EQ(session_.State().CollidedName1, "Ball");
  EXPECT_EQ(session_.State().CollidedName2, "Box");
  // Only the texts are cleared and both programs stay set, so the result proves that the text
  // decides. The interaction keeps its text and runs even though nothing ran before it.
  session_.State().MapScripts.OnCollision.Text.clear();
  cube_->Game().OnCollisionSource.clear();
  under_.HoldKeys({17});
  EXPECT_EQ(Contact(player_, cube_), "interact ");
}

TEST_F(CollisionScripts, ScriptsThatFreeTheObjectsEndTheHandlerWithoutTouchingThem) {
  under_.HoldKeys({17});
  // The interaction has its text and the key is held, so a handler that went on after this script
  // would read the freed cube and add "interact" to the record.
  actions_[cube_->Game().OnCollisionProgram.get()] = [this] { delete cube_; };
  EXPECT_EQ(Contact(player_, cube_), "map collide ");
  cube_ = Child<TGameCube>("Box2");
  cube_->Game().OnCollisionSource = "x";
  cube_->Game().OnCollisionProgram = Program("collide2");
  // This time the first script of the chain frees the cube, so "collide2" must not appear either.
  // The action deletes whatever cube_ points to when it runs, here Box2.
  actions_[session_.State().MapScripts.OnCollision.Program.get()] = [this] { delete cube_; };
  EXPECT_EQ(Contact(cube_, player_), "map ");
}

}  // namespace
}  // namespace kv::test

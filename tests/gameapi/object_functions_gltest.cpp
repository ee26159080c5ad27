// BasicClasses in a game: animation and MD3 functions, model data and explosions, object creation
// and physics.
#include <gtest/gtest.h>

#include <filesystem>

#include "collision/dce_colliders.h"
#include "collision/inertia.h"
#include "game/game_classes.h"
#include "gameapi/game_functions.h"
#include "gameapi/object_fixture.h"
#include "platform/streams.h"
#include "support/md2_test_writer.h"
#include "world/explosion_fx.h"
#include "world/post_effect.h"

namespace kv {
namespace {

// Runs short scripts against the fixture's objects and checks the text they print, the boxes they
// raise and the state left in the C++ objects. NewBoxes returns only what was added since its last
// call, so leaving out one check pushes its boxes into the next. Boxes headed Script Error let the
// script go on, while those headed ERROR end it, which a 'not reached' print makes visible. The
// last test uses no fixture: it writes a whole game to disk, plays it and reads the box log, the
// print log and the scene dump.
TEST_F(ObjectFunctions, AnimationSwitchesByNameAndMainActorIsTheExactShortcut) {
  // Object and animation names match in any case, and the getter answers in the model's spelling,
  // so 'RUN' reads back as run. The unknown 'fly' leaves run active and raises no box.
  EXPECT_EQ(Run("SetObjectAnimation('Walker', 'RUN'); PrintLn(GetObjectAnimation('walker'));"
                "SetObjectAnimation('Walker', 'fly'); PrintLn(GetObjectAnimation('Walker'));"
                "SetObjectAnimation('MainActor', 'walk'); PrintLn(GetObjectAnimation('MainActor'));"),
            "run\r\nrun\r\nwalk\r\n");
  // The model's frames are stand01, walk01, walk02 and run01, so walk begins at index 1.
  EXPECT_EQ(Parts().MainActor->CurrentFrame(), 1) << "switched at once to the first frame";
  EXPECT_EQ(NewBoxes(), "");
  // The exact name skips the lookup; another spelling finds the player's actor by name.
  Parts().MainActor->SetName("Hero");
  Run("SetObjectAnimationMode('MainActor', 'PlayOnce'); SetObjectAnimation('mainactor', 'run');");
  EXPECT_EQ(Parts().MainActor->AnimationMode(), aamPlayOnce);
  EXPECT_EQ(NewBoxes(), "Script Error|2|Object \"mainactor\" not found.\n");

  // With the animation list emptied, frame 0 lies in no animation. The getter then gives an empty
  // string without a box, and the printed brackets make that empty string visible.
  walker_->SetCurrentFrame(0);
  walker_->Animations().Clear();
  EXPECT_EQ(Run("PrintLn('[' + GetObjectAnimation('Walker') + ']');"), "[]\r\n") << "a frame in no animation";
  EXPECT_EQ(Run("SetObjectAnimation('Crate', 'run'); PrintLn('[' + GetObjectAnimation('Crate') + ']');"
                "PrintLn('[' + GetObjectAnimation('Nope') + ']');"),
            "[]\r\n[]\r\n");
  // The setter and the getter each report the cube, hence two equal boxes. The script runs on
  // after both, or the box for Nope would not follow.
  EXPECT_EQ(NewBoxes(), "Script Error|2|Object \"Crate\" not is compatible.\n"
                        "Script Error|2|Object \"Crate\" not is compatible.\n"
                        "Script Error|2|Object \"Nope\" not found.\n");
}

TEST_F(ObjectFunctions, ModeWordsAreExactAndSpeedRoundsHalvesToEven) {
  struct Case {
    const char* Word;
    TActorAnimationMode Mode;
  } cases[] = {{"None", aamNone},
               {"PlayOnce", aamPlayOnce},
               {"Loop", aamLoop},
               {"BounceForward", aamBounceForward},
               {"BounceBackward", aamBounceBackward},
               {"LoopBackward", aamLoopBackward},
               {"External", aamExternal}};
  for (const Case& c : cases) {
    // Starting each round from aamNone keeps the mode of the previous row from passing for this
    // row's result.
    walker_->SetAnimationMode(aamNone);
    // The second call passes 'loop' in lower case, which must change nothing. The rows other than
    // Loop would show it if the word were accepted.
    EXPECT_EQ(Run(std::string("SetObjectAnimationMode('Walker', '") + c.Word + "');"
                  "SetObjectAnimationMode('Walker', 'loop'); PrintLn(GetObjectAnimationMode('Walker'));"),
              std::string(c.Word) + "\r\n");
    EXPECT_EQ(walker_->AnimationMode(), c.Mode);
  }
  Parts().MainActor->SetAnimationMode(aamBounceForward);
  EXPECT_EQ(Run("PrintLn(GetObjectAnimationMode('MainActor'));"), "BounceForward\r\n");

  // Both inputs lie halfway between whole numbers: 100.5 goes down to the even 100 and 101.5 up to
  // the even 102. Rounding halves up would print 101 for the first.
  EXPECT_EQ(Run("SetObjectAnimationSpeed('Walker', 100.5); PrintLn(GetObjectAnimationSpeed('Walker'));"
                "SetObjectAnimationSpeed('Walker', 101.5); PrintLn(GetObjectAnimationSpeed('Walker'));"),
            "100\r\n102\r\n");
  // The speed has no shortcut: the lookup finds the player's actor by its name.
  EXPECT_EQ(Run("SetObjectAnimationSpeed('MainActor', 5); PrintLn(GetObjectAnimationSpeed('Crate'));"
                "PrintLn('[' + GetObjectAnimationMode('Crate') + ']');"),
            "0\r\n[]\r\n");
  EXPECT_EQ(Parts().MainActor->Interval(), 5);
  // Both boxes come from the getters, which still return a value after reporting: 0 for the speed
  // and an empty string for the mode.
  EXPECT_EQ(NewBoxes(), "Script Error|2|Object \"Crate\" not is compatible.\n"
                        "Script Error|2|Object \"Crate\" not is compatible.\n");
}

TEST_F(ObjectFunctions, MD3AnimationsReachLegsAndTorsoAndDirectionsAreSilentWholeNumbers) {
  // The part word must be spelled exactly, so 'torso' fails where 'Torso' works. Printing both
  // parts in one line shows that legs and torso keep separate animations.
  EXPECT_EQ(Run("SetMD3Animation('Robot', 'Torso', 'run'); SetMD3Animation('Robot', 'Legs', 'walk');"
                "PrintLn(GetMD3Animation('Robot', 'Torso') + GetMD3Animation('Robot', 'Legs'));"
                "SetMD3Animation('Robot', 'Head', 'stand'); PrintLn('[' + GetMD3Animation('Robot', 'torso') + ']');"
                "SetMD3Animation('Crate', 'Torso', 'run');"),
            "runwalk\r\n[]\r\n");
  EXPECT_EQ(robot_->TorsoActor->ActiveAnimationName(), "run");
  // For a wrong part the box quotes the part word, not the object. The cube is turned down for its
  // type even though 'Torso' is a valid part.
  EXPECT_EQ(NewBoxes(), "Script Error|2|Object \"Head\" not found. Try Torso or Legs.\n"
                        "Script Error|2|Object \"torso\" not found. Try Torso or Legs.\n"
                        "Script Error|2|Object \"Crate\" not is compatible.\n");

  // Halves go to the even number here too: 10.5 is kept as 10 and 11.5 as 12. Setting a direction
  // on the cube does nothing, and reading one from a missing object gives 0.
  EXPECT_EQ(Run("SetMD3ActorTorosoDirectionX('Robot', 10.5); SetMD3ActorTorosoDirectionY('Robot', 11.5);"
                "SetMD3ActorHeadDirectionX('Robot', -12); SetMD3ActorHeadDirectionY('robot', 30);"
                "PrintLn(GetMD3ActorTorosoDirectionX('Robot')); PrintLn(GetMD3ActorTorosoDirectionY('Robot'));"
                "PrintLn(GetMD3ActorHeadDirectionX('Robot')); PrintLn(GetMD3ActorHeadDirectionY('Robot'));"
                "SetMD3ActorHeadDirectionY('Crate', 5); PrintLn(GetMD3ActorHeadDirectionY('Nope'));"),
            "10\r\n12\r\n-12\r\n30\r\n0\r\n");
  EXPECT_EQ(robot_->HeadDirectionY, 30);
  EXPECT_EQ(robot_->TorsoDirectionX, 10);
  EXPECT_EQ(NewBoxes(), "") << "the direction functions show nothing";
}

TEST_F(ObjectFunctions, ModelDataAppendsToMapMeshesAndAMissingFileEndsTheRun) {
  // The file is written as Models/tri.obj but asked for as models\TRI.obj and Models/tri.obj
  // below, so the lookup has to ignore case and take either separator.
  test::WriteBytes(folder_ / "Models" / "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  auto* rock = Named<TGameObject>("Rock");
  Run("AddModelDataFromFile('Rock', 'models\\TRI.obj'); AddModelDataFromFile('Rock', 'Models/tri.obj');"
      "AddModelDataFromFile('Crate', 'Models\\tri.obj');");
  // The file holds one triangle and was loaded twice, so replacing the data would leave 1.
  EXPECT_EQ(rock->MeshObjects().TriangleCount(), 2) << "appended, not replaced";
  EXPECT_EQ(NewBoxes(), "Script Error|2|Object \"Crate\" not is compatible.\n");
  // A file that cannot be opened ends the script at that call, so the print after it gives no
  // output and Run returns an empty string.
  EXPECT_EQ(Run("AddModelDataFromFile('Walker', 'Models\\none.obj'); PrintLn('not reached');"), "");
  const std::string box = NewBoxes();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // wording after the prefix is left open except for the file name.
  EXPECT_EQ(box.rfind("ERROR|18|", 0), 0u) << box;
  EXPECT_NE(box.find("none.obj"), std::string::npos) << box;
}

TEST_F(ObjectFunctions, ModelDataNamesLeadingOutOfTheGameFolderAreMissingFiles) {
  auto* rock = Named<TGameObject>("Rock");
  // The bytes handed over form a valid one-triangle mesh, so a load that got through would show in
  // the triangle count after the loop.
  for (const auto& [how, name] : EscapingNames("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")) {
    EXPECT_EQ(Run("AddModelDataFromFile('Rock', '" + name + "'); PrintLn('not reached');"), "") << how;
    // The box names the file (shortened when long) as missing.
    const std::string box = NewBoxes();
    // Only the start and the end of the message are compared, because the name between them may be
    // shortened.
    EXPECT_EQ(box.rfind("ERROR|18|Cannot open file \"", 0), 0u) << how << ": " << box;
    EXPECT_NE(box.find("\". The system cannot find the file specified."), std::string::npos) << how << ": " << box;
  }
  EXPECT_EQ(rock->MeshObjects().TriangleCount(), 0);
  // A full name below the game folder is game content, as ProjectPath + 'Models\...' gives it.
  test::WriteBytes(folder_ / "Models" / "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  // The full path is given in Windows form with the case of its last two parts changed, so the
  // case rule holds for full names as well as relative ones.
  Run("AddModelDataFromFile('Rock', '" + NativeToWindowsPath(folder_.string()) + "\\MODELS\\Tri.obj');");
  EXPECT_EQ(NewBoxes(), "");
  EXPECT_EQ(rock->MeshObjects().TriangleCount(), 1);
}

// An SMD animation is named after the file name its reader is given: the script's own, as a row's
// FileName, not where the game folder happens to be.
TEST_F(ObjectFunctions, AppendedSmdAnimationsAreNamedAsTheScriptNamesTheirFiles) {
  // One bone without a parent and its pose at time 0. The skeleton section is left open on
  // purpose: each file below either closes it with end or first adds another time.
  const std::string bones = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n";
  test::WriteBytes(folder_ / "Models" / "guy.smd", bones + "end\ntriangles\nnull.bmp\n0 0 0 0 0 0 1 0 0\n"
                                                    "0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 0\nend\n");
  // This file has a second pose and no triangles, so it brings only an animation to the actor that
  // guy.smd has given its mesh.
  test::WriteBytes(folder_ / "Models" / "walk.smd", bones + "time 1\n0 0 1 0 0 0 0\nend\n");
  auto* guy = Named<TGameAnimObject>("Guy");
  Run("AddModelDataFromFile('Guy', 'models\\Guy.smd'); AddModelDataFromFile('Guy', 'Models/walk.smd');");
  EXPECT_EQ(NewBoxes(), "");
  ASSERT_EQ(guy->Animations().Count(), 2);
  // The name is the script's text without the extension. Case and separator stay as typed, so one
  // name has a backslash and the other a slash.
  EXPECT_EQ(guy->Animations().AnimationAt(0)->Name(), "models\\Guy");
  EXPECT_EQ(guy->Animations().AnimationAt(1)->Name(), "Models/walk");
  // guy.smd brought a single frame, index 0, so the appended animation starts at 1.
  EXPECT_EQ(guy->Animations().AnimationAt(1)->StartFrame(), 1);
  // The whole path is the animation's name, and a script has to pass it in full to switch to it.
  EXPECT_EQ(Run("SetObjectAnimation('Guy', 'Models/walk'); PrintLn(GetObjectAnimation('Guy'));"), "Models/walk\r\n");
}

// Files named as animations that hold none (text, a picture, a mesh of another format, the bare
// heading of the format) end the run with a box naming the file, and the actor keeps what it had.
TEST_F(ObjectFunctions, AnAnimationFileThatIsNoAnimationIsRefusedNamingIt) {
  const std::string bones = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n";
  test::WriteBytes(folder_ / "Models" / "guy.smd", bones + "end\ntriangles\nnull.bmp\n0 0 0 0 0 0 1 0 0\n"
                                                    "0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 0\nend\n");
  auto* guy = Named<TGameAnimObject>("Guy");
  // A good load comes first so that the actor has a mesh and an animation that the refused files
  // could damage.
  Run("AddModelDataFromFile('Guy', 'Models\\guy.smd');");
  ASSERT_EQ(NewBoxes(), "");
  ASSERT_EQ(guy->Animations().Count(), 1);
  const int meshObjects = guy->MeshObjects().Count();
  // The picture's bytes contain zeros, so its length of 14 is passed explicitly. Built from the
  // literal alone, the string would stop at the first zero, after three bytes.
  const struct {
    const char* Name;
    std::string Bytes;
  } files[] = {{"notes.smd", "these are notes, not bones\n"},
               {"picture.smd", std::string("BM\x3e\0\0\0\0\0\0\0\x36\0\0\0", 14) + std::string(48, '\0')},
               {"mesh.smd", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
               {"heading.smd", "version 1\n"},
               {"notes.md5anim", "these are notes, not frames\n"},
               {"mesh.md5anim", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
               {"heading.md5anim", "MD5Version 10\ncommandline \"\"\n"}};
  for (const auto& file : files) {
    test::WriteBytes(folder_ / "Models" / file.Name, file.Bytes);
    // Each file goes to the same actor, so anything kept from a refused one would still be there
    // when the counts are compared after the loop.
    EXPECT_EQ(Run(std::string("AddModelDataFromFile('Guy', 'Models\\") + file.Name + "'); PrintLn('not reached');"), "")
        << file.Name;
    const std::string box = NewBoxes();
    EXPECT_EQ(box.rfind("ERROR|18|", 0), 0u) << file.Name << ": " << box;
    EXPECT_NE(box.find(file.Name), std::string::npos) << box;
  }
  // Still the one animation from guy.smd: a refused file must not leave even an empty entry
  // behind.
  EXPECT_EQ(guy->Animations().Count(), 1);
  EXPECT_EQ(guy->MeshObjects().Count(), meshObjects);
}

TEST_F(ObjectFunctions, EveryExplodeAddsAnotherStartedEffect) {
  // 'Walker' and 'walker' name the same object, so both effects land on it. The missing object
  // raises a box and adds nothing.
  Run("ExplodeObject('Walker', 0.5, 30); ExplodeObject('walker', 2, 0); ExplodeObject('Nope', 1, 1);");
  // This must stop the test on a wrong count, since the next lines fetch the effects at 0 and 1.
  ASSERT_EQ(walker_->Effects().Count(), 2);
  auto* first = dynamic_cast<TGLBExplosionFX*>(walker_->Effects().EffectAt(0));
  auto* second = dynamic_cast<TGLBExplosionFX*>(walker_->Effects().EffectAt(1));
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->Exploding() && second->Exploding());
  // The script's second argument becomes the speed and the third the step limit. A limit of 0 is
  // stored as given, and that effect is started like the other.
  EXPECT_EQ(first->Speed(), 0.5f);
  EXPECT_EQ(first->MaxSteps(), 30);
  EXPECT_EQ(second->MaxSteps(), 0);
  EXPECT_EQ(NewBoxes(), "Script Error|2|Object \"Nope\" not found.\n");
}

TEST_F(ObjectFunctions, MainActorTakesAnAnimatedObjectDefinition) {
  // The table has not been written yet, so this call covers the missing file, which is reported in
  // a box.
  Run("LoadMainActorFromMD2Actors('Knight');");
  EXPECT_NE(NewBoxes().find("Data/AnimObjects.zrd\" not found!"), std::string::npos);
  Parts().MaterialLibrary->Materials()->NewMaterial()->SetName("Steel");
  // The first row is complete. The second has a mode in the wrong case, the material NULL and no
  // animation. The third has no model but fills its other fields with usable values, so applying
  // any part of it would show.
  test::WriteTable(folder_ / "Data" / "AnimObjects.zrd", "CDSAnimObject",
                   {{{"Cod", "1"}, {"Nome", "Knight"}, {"Modelo", test::WriteMD2({"idle01", "jump01", "jump02"})},
                     {"FileName", "knight.md2"}, {"AnimationMode", "BounceForward"}, {"Material", "Steel"},
                     {"Animation", "jump"}},
                    {{"Cod", "2"}, {"Nome", "O'Neil"}, {"Modelo", WalkerModel()}, {"FileName", "w.md2"},
                     {"AnimationMode", "loop"}, {"Material", "NULL"}, {"Animation", ""}},
                    {{"Cod", "3"}, {"Nome", "Ghost"}, {"Modelo", ""}, {"FileName", "g.md2"}, {"AnimationMode", "Loop"},
                     {"Material", "Steel"}, {"Animation", "walk"}}});
  // The mode is reset so that BounceForward can only have come from the Knight row.
  Parts().MainActor->SetAnimationMode(aamNone);
  Run("LoadMainActorFromMD2Actors('Knight');");
  TGLActor& actor = *Parts().MainActor;
  // The frames idle01, jump01 and jump02 form two animations, idle and jump.
  EXPECT_EQ(actor.Animations().Count(), 2);
  EXPECT_EQ(actor.ActiveAnimationName(), "jump");
  EXPECT_EQ(actor.AnimationMode(), aamBounceForward);
  EXPECT_EQ(actor.Material()->LibMaterialName(), "Steel");
  // The doubled quote is how the script language writes one quote inside a string, so the row
  // looked up is O'Neil. Such a name must not upset the search in the table.
  Run("LoadMainActorFromMD2Actors('O''Neil'); LoadMainActorFromMD2Actors('Ghost'); LoadMainActorFromMD2Actors('Nobody');");
  // The walker model has stand, walk and run. Had Ghost been applied, the mode checked next would
  // be Loop.
  EXPECT_EQ(actor.Animations().Count(), 3) << "the second row's model; the empty and missing rows change nothing";
  EXPECT_EQ(actor.AnimationMode(), aamBounceForward) << "'loop' is not a mode word";
  EXPECT_EQ(actor.Material()->LibMaterialName(), "Steel") << "NULL keeps the material";
  EXPECT_FALSE(dataModule_.CDSAnimObject.Active()) << "the table is closed again";
  EXPECT_EQ(NewBoxes(), "");
}

TEST_F(ObjectFunctions, CreatedSolidsStandWithAStaticColliderOfTheirScale) {
  // The collider shape belongs to the kind of solid and need not look like it: the sphere gets a
  // box, while cone, disk and cylinder get ellipsoids.
  struct Case {
    const char* Function;
    const TClassInfo* Class;
    TDCEShape Shape;
  } cases[] = {{"CreateCube", TGameCube::StaticClass(), csBox},
               {"CreateSphere", TGameSphere::StaticClass(), csBox},
               {"CreateCone", TGameCone::StaticClass(), csEllipsoid},
               {"CreateDisk", TGameDisk::StaticClass(), csEllipsoid},
               {"CreatePlane", TGamePlane::StaticClass(), csBox},
               {"CreateCylinder", TGameCylinder::StaticClass(), csEllipsoid},
               {"CreateTrapezio", TGameTrapezio::StaticClass(), csBox}};
  // The count is taken before anything is created, so the comparison at the end does not depend on
  // how many occluders the game starts with.
  const int occluders = Parts().ShadowVolume->Occluders().Count();
  for (const Case& c : cases) {
    // Adding 6 skips the word Create, so CreateCube makes an object named MadeCube.
    const std::string name = std::string("Made") + (c.Function + 6);
    // The six numbers are the position followed by the scale. No parent is passed, so the default
    // applies.
    EXPECT_EQ(Run(std::string(c.Function) + "('" + name + "', 0, 1, 0, 2, 3, 4); PrintLn(ObjectExists('" + name + "'));"),
              "True\r\n");
    TGLBaseSceneObject* made = Parts().ShadowVolume->FindChildNamed(name);
    ASSERT_TRUE(made) << c.Function;
    EXPECT_EQ(made->ClassType(), c.Class);
    EXPECT_EQ(made->Parent(), Parts().ShadowVolume) << "the default 'Scene' is the search root";
    ExpectVector(*made->Position(), 0, 1, 0);
    ExpectVector(*made->Scale(), 2, 3, 4);
    const TGameObjectBlock& block = AsGameObject(made)->Game();
    EXPECT_EQ(block.CodMaterial, -1);
    EXPECT_EQ(block.CodObjeto, -1);
    // This holds when the loop program is off or its source is empty. Either way a created object
    // has no loop script to run.
    EXPECT_FALSE(block.OnLoopProgram && !block.OnLoopSource.empty());
    const int index = made->Behaviours().FindIndexOfClass<TGLDCEStatic>();
    // The index is negative when no such behaviour exists, so the test must stop here before using
    // it.
    ASSERT_GE(index, 0);
    auto* collider = static_cast<TGLDCEStatic*>(made->Behaviours().BehaviourAt(index));
    EXPECT_EQ(collider->Shape(), c.Shape) << c.Function;
    EXPECT_EQ(collider->Manager(), Parts().GLDCEManager1);
    EXPECT_EQ(collider->Friction(), 15);
    EXPECT_EQ(collider->BounceFactor(), 0);
    // The collider takes the object's scale 2, 3, 4 as its size.
    ExpectVector(*collider->Size(), 2, 3, 4);
  }
  EXPECT_EQ(Parts().ShadowVolume->Occluders().Count(), occluders) << "outside Scene nothing casts";
  EXPECT_EQ(NewBoxes(), "");
}

TEST_F(ObjectFunctions, ForcePushesOnceAlongTheObjectsAxesAndInertiaSpinsObjeto4Once) {
  Run("ApplyForce('Box1', 1, 2, 3); ApplyForce('Box1', 1, 0, 0); ApplyForce('Nope', 1, 1, 1);");
  // The call adds a body if there is none, but a fresh one would carry no push and fail the checks
  // below.
  const TGLDCEDynamic* body = FindOrAddDCEDynamicOfObject(box_);
  // Pushes add up until they are used: 1 from the first call and 1 from the second make 2. The
  // second call has 0 for z, which stays 3.
  EXPECT_EQ(body->RelativePush().x, 2);
  EXPECT_EQ(body->RelativePush().z, 3);
  EXPECT_EQ(NewBoxes(), "Script Error|2|Object \"Nope\" not found.\n");

  EXPECT_EQ(Run("CreateInertia; PrintLn('goes on');"), "goes on\r\n") << "no Objeto4: nothing";
  // The object is named in lower case to show that this lookup ignores case as well.
  TGLBaseSceneObject* spinner = Named<TGameCube>("objeto4");
  Run("CreateInertia;");
  const int index = spinner->Behaviours().FindIndexOfClass<TGLBInertia>();
  ASSERT_GE(index, 0);
  auto* inertia = static_cast<TGLBInertia*>(spinner->Behaviours().BehaviourAt(index));
  EXPECT_EQ(inertia->TurnSpeed(), 50);
  EXPECT_TRUE(inertia->DampingEnabled());
  // Half a second at a turn speed of 50 gives 25 degrees. Damping is on, but must not change that
  // by more than the tolerance.
  inertia->AdvanceTime(0.5, 0.5);
  EXPECT_NEAR(spinner->TurnAngle(), 25, 1e-3);
  EXPECT_EQ(NewBoxes(), "");
  // The behaviour list takes only one inertia, so a second CreateInertia on the same object fails
  // and ends the script.
  EXPECT_EQ(Run("CreateInertia; PrintLn('not reached');"), "");
  EXPECT_NE(NewBoxes().find("Addition of TGLBInertia to TGLBehaviours rejected."), std::string::npos);
}

// A played game: the map's start script makes a cube below a map object, blows a model and an
// animated model apart and reads the picture's size; the frames then run with the explosions.
TEST(ObjectFunctionsInAGame, CreatedObjectsAndExplosionsLiveThroughTheFrames) {
  namespace fs = std::filesystem;
  const fs::path game = test::FreshFolder("game");
  test::WriteMinimalGame(game);
  test::WriteTable(game / "Data" / "Objeto.zrd", "CDSObjeto",
                   {{{"Cod", "1"}, {"Modelo", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}, {"FileName", "tri.obj"}}});
  test::WriteTable(game / "Data" / "AnimObjects.zrd", "CDSAnimObject",
                   {{{"Cod", "1"}, {"Modelo", WalkerModel()}, {"FileName", "w.md2"}, {"AnimationMode", "Loop"},
                     {"Animation", "walk"}}});
  // CodObjeto is 1 in both rows but points to different tables: the FreeForm row takes its model
  // from Objeto.zrd, the AnimObj row from AnimObjects.zrd.
  test::WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa",
                   {{{"Nome", "A"}, {"Tipo", "Cube"}, {"PositionX", "10"}},
                    {{"Nome", "Rock"}, {"Tipo", "FreeForm"}, {"CodObjeto", "1"}, {"ScaleX", "1"}, {"ScaleY", "1"}, {"ScaleZ", "1"}},
                    {{"Nome", "Runner"}, {"Tipo", "AnimObj"}, {"CodObjeto", "1"}, {"ScaleX", "1"}, {"ScaleY", "1"}, {"ScaleZ", "1"}}});
  test::WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList",
                   {{{"Nome", "Start.zrm"},
                     {"ScriptOnCreate", "CreateCube('Made', 1, 2, 3, 2, 2, 2, 'A'); ExplodeObject('Rock', 0.5, 2);"
                                        "ExplodeObject('Runner', 0.5, 0);"
                                        "PrintLn(IntToStr(GetScreenWidth) + 'x' + IntToStr(GetScreenHeight));"
                                        "SetCamera('A'); SetWindowCaption('Quest'); DrawScene;"}}});
  // The log lies beside the game folder, and an old one is removed first so that output of an
  // earlier run cannot be read as this one's.
  const fs::path printLog = game.parent_path() / "print.log";
  fs::remove(printLog);
  const test::TGameRun run = test::PlayCopy(game, "Game", {{"KV_FRAMES", "5"}, {"KV_PRINTLOG", printLog.string()}});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  // The script's pieces join into a single line. The four statements before SetCamera take 43, 30,
  // 32 and 68 characters, 173 together, so the failing call starts at column 174. Editing the
  // script moves that number.
  EXPECT_EQ(run.BoxLog,
            "Script Error|2|The OnCreate script of \"Mapas\\Start.zrm\" (Data\\MapIndex.zri, column ScriptOnCreate), "
            "line 1, column 174:\\nObject \"A\" not is compatible.\n");
  EXPECT_EQ(test::ReadBytes(printLog), "792x568\r\n");
  // The number after the word object is the depth in the tree. Made is at 3, one below the map's
  // own objects at 2, because the script named A as its parent.
  const std::vector<std::string> made = test::DumpLines(run.Dump, "object\t3\tMade\tTGameCube\t1,2,3\t");
  ASSERT_EQ(made.size(), 1u) << run.Dump;
  EXPECT_NE(made[0].find("\t2,2,2\t"), std::string::npos) << made[0];
  // Both exploded objects are still in the scene after the frames, each exactly once.
  EXPECT_EQ(test::DumpLines(run.Dump, "object\t2\tRock\tTGameObject\t").size(), 1u) << run.Dump;
  EXPECT_EQ(test::DumpLines(run.Dump, "object\t2\tRunner\tTGameAnimObject\t").size(), 1u) << run.Dump;
}

}  // namespace
}  // namespace kv

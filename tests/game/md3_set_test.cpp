// MD3 sets read from a game folder: the parts' models, tags and animations, the skin assignment,
// the errors of missing or damaged files, and the tag blend that places the parts.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "game/md3_set.h"
#include "mesh/actor_animation.h"
#include "mesh/face_group.h"
#include "mesh/mesh_object.h"
#include "md3_set_fixture.h"
#include "platform/content_path.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// A game folder of its own for each test, the game's content root while the test runs.
class MD3SetTest : public testing::Test {
protected:
  MD3SetTest() {
    root_ = fs::path(KV_BINARY_DIR) / "md3_tests" / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    fs::create_directories(root_ / "game");
    SetGameFolder((root_ / "game").string() + "/");
    for (TGLActor* part : {&legs_, &torso_, &head_, &weapon_}) part->SetMaterialLibrary(&library_);
  }
  ~MD3SetTest() override { SetGameFolder("."); }
  fs::path Game() const { return root_ / "game"; }
  TMD3Parts Parts() { return {&legs_, &torso_, &head_, &weapon_}; }
  // Width of the image loaded into the library material `name` (0: none loaded).
  int ImageWidth(const std::string& name) {
    TGLLibMaterial* material = library_.FindMaterial(name);
    return material ? material->Material()->Texture()->Image()->ImageWidth() : -1;
  }
  std::string GroupMaterials(TGLActor& actor) {
    std::string names;
    for (int i = 0; i < actor.MeshObjects().Count(); ++i) {
      TFaceGroups& groups = actor.MeshObjects()[i]->FaceGroups();
      for (int g = 0; g < groups.Count(); ++g) names += groups.FaceGroupAt(g)->MaterialName() + " ";
    }
    return names;
  }

  fs::path root_;
  TGLMaterialLibrary library_;
  TGLActor legs_, torso_, head_, weapon_;
  TMD3TagList legsTags_, torsoTags_;
};

std::string Animations(const TGLActor& actor) {
  std::string text;
  const TActorAnimations& list = actor.Animations();
  for (int i = 0; i < list.Count(); ++i) {
    const TActorAnimation& a = *list.AnimationAt(i);
    text += a.Name() + " " + std::to_string(a.StartFrame()) + "-" + std::to_string(a.EndFrame()) + "; ";
  }
  return text;
}

TEST_F(MD3SetTest, LoadsModelsTagsAnimationsAndSkinsOfTheFolderInAnyLetterCase) {
  WriteMD3Set(Game() / "Data" / "Actor");
  LoadMD3Set("DATA\\actor", Parts(), legsTags_, torsoTags_);
  EXPECT_EQ(legs_.MeshObjects().Count(), 1);
  EXPECT_EQ(torso_.MeshObjects().Count(), 2);
  EXPECT_EQ(head_.MeshObjects().Count(), 1);
  EXPECT_EQ(weapon_.MeshObjects().Count(), 0);
  EXPECT_EQ(legsTags_.TagsPerFrame(), 1);
  EXPECT_EQ(torsoTags_.TagsPerFrame(), 2);
  EXPECT_EQ(torsoTags_.TagFrames(), 5);
  EXPECT_EQ(Animations(legs_), "BOTH_DEATH1 0-2; LEGS_IDLE 3-3; LEGS_WALK 4-4; ");
  EXPECT_EQ(Animations(torso_), "BOTH_DEATH1 0-2; TORSO_STAND 3-4; ");
  // H_HEAD matches h_head in upper case and names h_head.bmp behind '/' separators; both torso
  // surfaces name torso.bmp and share u_torso's material; the legs match no line (there is no
  // Lower_default.skin: the torso lines count again) and take the previous group's image.
  EXPECT_EQ(GroupMaterials(head_), "h_head ");
  EXPECT_EQ(GroupMaterials(torso_), "u_torso u_torso ");
  EXPECT_EQ(GroupMaterials(legs_), "u_torso ");
  EXPECT_EQ(ImageWidth("h_head"), 2);
  EXPECT_EQ(ImageWidth("u_torso"), 2);
  EXPECT_EQ(ImageWidth("u_belt"), 0);
  EXPECT_EQ(ImageWidth("l_legs"), 0);
}

TEST_F(MD3SetTest, MissingOrDamagedFilesRaiseNamingTheFileAndKeepTheTagLists) {
  struct TCase {
    const char* File;
    const char* Bytes;  // nullptr: the file is removed
    const char* Message;
  } cases[] = {
      {"upper.md3", nullptr, "upper.md3"},
      {"head.md3", "IDP2 and more", "Incorrect MD3 file ID"},
      {"lower.md3", "", "truncated"},
      {"animation.cfg", nullptr, "animation.cfg"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const fs::path set = Game() / "Set";
    fs::remove_all(set);
    WriteMD3Set(set);
    if (c.Bytes)
      WriteFileBytes(set / c.File, c.Bytes);
    else
      fs::remove(set / c.File);
    TMD3TagList legsTags, torsoTags;
    try {
      LoadMD3Set("Set", Parts(), legsTags, torsoTags);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.File), std::string::npos) << e.Message();
    }
    if (std::string(c.File) != "animation.cfg") {
      EXPECT_EQ(legsTags.TagsPerFrame(), 0);
    }
  }
}

TEST_F(MD3SetTest, SkinImagesLoadFromAGameFolderNamedRelativeToTheWorkingFolder) {
  WriteMD3Set(Game() / "Set");
  SetGameFolder(fs::relative(Game(), fs::current_path()).string());
  LoadMD3Set("Set", Parts(), legsTags_, torsoTags_);
  EXPECT_EQ(ImageWidth("h_head"), 2);
  EXPECT_EQ(ImageWidth("u_torso"), 2);
}

TEST_F(MD3SetTest, SkinsAndImagesOutsideTheGameFolderOrMissingAreSkipped) {
  WriteMD3Set(Game() / "Set");
  WriteMD3Set(root_ / "outside");
  for (auto [part, file] : {std::pair{&legs_, "lower.md3"}, {&torso_, "upper.md3"}, {&head_, "head.md3"}})
    part->LoadModelFile((Game() / "Set" / file).string());
  WriteFileBytes(Game() / "Set" / "Head_default.skin", "h_head,..\r\n");  // the image part is ".."
  fs::remove(Game() / "Set" / "torso.bmp");
  for (const char* folder : {"..\\outside\\", "Set\\..\\..\\outside\\", "Set\\"}) {
    LoadMD3Skins(folder, "default", &head_, &torso_, &legs_, ".tga");
    EXPECT_EQ(ImageWidth("h_head"), 0) << folder;
    EXPECT_EQ(ImageWidth("u_torso"), 0) << folder;
  }
  // A head without a library assigns nothing.
  head_.SetMaterialLibrary(nullptr);
  WriteFileBytes(Game() / "Set" / "Head_default.skin", "h_head,h\\h_head.bmp\r\n");
  LoadMD3Skins("Set\\", "default", &head_, &torso_, &legs_, ".tga");
  EXPECT_EQ(ImageWidth("h_head"), 0);
  head_.SetMaterialLibrary(&library_);
  LoadMD3Skins("Set\\", "default.jpg", &head_, &torso_, &legs_, ".tga");
  EXPECT_EQ(ImageWidth("h_head"), 2);
}

TEST_F(MD3SetTest, PartsSitOnTheirTagsBlendedBetweenTheCurrentAndFollowingFrame) {
  WriteMD3Set(Game() / "Set");
  LoadMD3Set("Set", Parts(), legsTags_, torsoTags_);
  for (TGLActor* part : {&legs_, &torso_}) {
    part->SetAnimationMode(aamLoop);
    part->SetStartFrame(0);
    part->SetEndFrame(4);
  }
  legs_.SetCurrentFrame(1);
  legs_.SetCurrentFrameDelta(0.25f);
  torso_.SetCurrentFrame(4);  // loops: the following frame is 0
  torso_.SetCurrentFrameDelta(0.5f);
  AttachMD3Parts(Parts(), legsTags_, torsoTags_);
  EXPECT_FLOAT_EQ(torso_.Position()->X(), 5);   // 4 + (8 - 4) x 0.25
  EXPECT_FLOAT_EQ(head_.Position()->Y(), 4);    // 8 + (0 - 8) x 0.5
  EXPECT_FLOAT_EQ(weapon_.Position()->Z(), 6);  // 12 + (0 - 12) x 0.5
  EXPECT_EQ(BlendedTagMatrix(legsTags_, "unknown", legs_), IdentityHmgMatrix);

  // Without tags the parts stay; the look directions still turn them, frame after frame.
  TMD3TagList none;
  head_.SetPositionXYZ(9, 9, 9);
  AttachMD3Parts(Parts(), none, none);
  EXPECT_FLOAT_EQ(head_.Position()->X(), 9);
  TGLActor turned;
  turned.SetMatrix(torso_.Matrix());
  turned.Turn(-90);
  const TMD3Directions look{0, 45, 0, 0};
  AttachMD3Parts(Parts(), none, none, &look);
  AttachMD3Parts(Parts(), none, none, &look);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(torso_.Direction()->AsVector()[i], turned.Direction()->AsVector()[i], 1e-5);
}

}  // namespace
}  // namespace kv::test

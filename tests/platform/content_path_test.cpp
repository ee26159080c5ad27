// Game content paths: case, separators, refusal of escaping paths, missing files, creation.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/content_path.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Each test builds its own small game folder on disk, named after the test, so tests can add,
// rename and link files without disturbing each other's tree. The folder named outside is the
// exception: it sits beside root_, is shared by the tests, and gives escaping paths and links a
// real file to reach.
class ContentPath : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = fs::path(KV_BINARY_DIR) / "content_path_test" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // There is no TearDown, so this clears what an earlier run left. Removal deletes links
    // themselves without following them, so files they point to outside root_ stay.
    fs::remove_all(root_);
    fs::create_directories(root_ / "data" / "Sub");
    fs::create_directories(root_ / "Mapas");
    Touch("data/Material.ZRD");
    Touch("data/Sub/Tree.bmp");
    Touch("Mapas/Start.zrm");
    Touch("data/\xc3\x81rvore.bmp");  // "Árvore.bmp" in UTF-8 on disk
    Touch("data/Two..Dots.txt");
    // Must exist before the Touch below, since opening a stream does not create folders and Touch
    // reports no failure.
    fs::create_directories(root_.parent_path() / "outside");
    Touch("../outside/secret.txt");
  }
  void Touch(const std::string& rel) { std::ofstream(root_ / rel) << "x"; }
  // Results are compared as plain strings, so the resolver has to return the root followed by the
  // names exactly as spelled on disk, with no trailing separator: "data\\" gives the same text as
  // At("data").
  std::string At(const std::string& rel) const { return (root_ / rel).string(); }

  fs::path root_;
};

TEST_F(ContentPath, FindsFilesWhateverTheCaseAndSeparators) {
  TContentPathResolver r(root_.string());
  // Left is the path as a game writes it, right the entry on disk. The árvore case needs two
  // steps: byte E1 is converted from Windows-1252, then matched without regard to case to Á,
  // stored as C3 81.
  const std::pair<const char*, const char*> cases[] = {
      {"Data\\material.zrd", "data/Material.ZRD"},
      {"DATA/MATERIAL.ZRD", "data/Material.ZRD"},
      {"Data\\\\Material.zrd", "data/Material.ZRD"},
      {"data//sub\\/tree.BMP", "data/Sub/Tree.bmp"},
      {".\\Data\\.\\Sub\\Tree.bmp", "data/Sub/Tree.bmp"},
      {"Data\\Sub\\..\\Material.zrd", "data/Material.ZRD"},
      {"mapas\\start.ZRM", "Mapas/Start.zrm"},
      {"Data\\\xe1rvore.BMP", "data/\xc3\x81rvore.bmp"},  // Windows-1252 "árvore"
      {"data\\", "data"},
      {"Data\\two..dots.TXT", "data/Two..Dots.txt"},  // two dots inside a name do not step back
  };
  TContentFolderListings listings;  // one for all: each folder is read once, the results are the same
  for (auto [game, disk] : cases) {
    EXPECT_EQ(r.Resolve(game), At(disk)) << game;
    EXPECT_TRUE(r.Exists(game)) << game;
    EXPECT_EQ(r.TryResolve(game, &listings), At(disk)) << game;
  }
}

TEST_F(ContentPath, ListingsReadAFolderOnceSoLaterEntriesNeedTheirExactName) {
  TContentPathResolver r(root_.string());
  TContentFolderListings listings;
  EXPECT_EQ(r.TryResolve("DATA\\material.zrd", &listings), At("data/Material.ZRD"));
  Touch("data/Late.txt");
  // The listing of data was read before Late.txt appeared, so a spelling that needs the listing to
  // find its match misses. The exact name on the next line is found anyway, and the look-up
  // without listings after it sees the folder as it is now.
  EXPECT_EQ(r.TryResolve("data\\LATE.TXT", &listings), std::nullopt);
  EXPECT_EQ(r.TryResolve("data\\Late.txt", &listings), At("data/Late.txt"));
  EXPECT_EQ(r.TryResolve("data\\LATE.TXT"), At("data/Late.txt"));
  // Only a missing entry gives nullopt; a path that leaves the root throws even from TryResolve.
  EXPECT_THROW(r.TryResolve("..\\outside\\secret.txt", &listings), EInvalidContentPath);
}

TEST_F(ContentPath, LookupsWithoutListingsSeeEntriesAddedAndRemovedAtOnce) {
  TContentPathResolver r(root_.string());
  // Each round asks the same question before the file exists, after it is added and after it is
  // renamed away, with no pause, so an answer kept from the step before would show. In round 3,
  // LATE3.TXT is missing, then Late3.txt, then missing again.
  for (int i = 0; i < 20; ++i) {
    const std::string name = "Late" + std::to_string(i) + ".txt", game = "DATA\\LATE" + std::to_string(i) + ".TXT";
    EXPECT_EQ(r.TryResolve(game), std::nullopt) << game;
    Touch("data/" + name);
    EXPECT_EQ(r.TryResolve(game), At("data/" + name)) << game;
    fs::rename(root_ / "data" / name, root_ / "data" / ("Gone" + name));
    EXPECT_EQ(r.TryResolve(game), std::nullopt) << game;
  }
}

TEST_F(ContentPath, RefusesPathsThatLeaveTheRootNamingThePath) {
  TContentPathResolver r(root_.string());
  // The secret.txt targets exist, so a refusal cannot be mistaken for a missing file. In the third
  // case Data goes one level down, the first ".." returns to the root and the second would leave
  // it.
  const std::pair<const char*, const char*> cases[] = {
      {"..\\..\\etc\\passwd", "it leads outside the game folder"},
      {"..\\outside\\secret.txt", "it leads outside the game folder"},
      {"Data\\..\\..\\outside\\secret.txt", "it leads outside the game folder"},
      {"/etc/passwd", "absolute paths are not allowed"},
      {"\\Windows\\win.ini", "absolute paths are not allowed"},
      {"\\\\server\\share\\x", "absolute paths are not allowed"},
      {"C:\\Windows\\win.ini", "drive letters are not allowed"},
      {"c:Data\\Material.zrd", "drive letters are not allowed"},
  };
  for (auto [game, why] : cases) {
    // Round 0 resolves for reading and round 1 for creation; both must refuse with the same
    // message.
    for (int create = 0; create < 2; ++create) {
      try {
        create ? r.PathForCreate(game) : r.Resolve(game);
        ADD_FAILURE() << game << " accepted";
      } catch (const EInvalidContentPath& e) {
        EXPECT_EQ(e.Message(), std::string("Invalid path \"") + game + "\": " + why);
      }
    }
  }
  // The length is passed explicitly because a view made from the literal alone would end at the
  // embedded NUL, after 17 characters, and name a file that exists.
  EXPECT_THROW(r.Resolve(std::string_view("Data\\Material.zrd\0.x", 21)), EInvalidContentPath);
}

// Resolve raises the missing-file error naming `game` as written; TryResolve finds nothing.
void ExpectMissing(const TContentPathResolver& r, const char* game) {
  EXPECT_FALSE(r.TryResolve(game).has_value()) << game;
  try {
    r.Resolve(game);
    ADD_FAILURE() << game << " found";
  } catch (const EContentNotFound& e) {
    EXPECT_EQ(e.Message(), std::string("Cannot open file \"") + game + "\". The system cannot find the file specified.");
  }
}

TEST_F(ContentPath, MissingFileRaisesNamingThePathAsWritten) {
  TContentPathResolver r(root_.string());
  // In order: a missing file, a missing folder, a file used as a folder, and an empty path, which
  // counts as missing rather than invalid.
  for (const char* game : {"Data\\Missing.zrd", "Nowhere\\Material.zrd", "Data\\Material.zrd\\x", ""})
    ExpectMissing(r, game);
}

TEST_F(ContentPath, PathForCreateMatchesExistingFoldersAndKeepsNewPartsAsWritten) {
  TContentPathResolver r(root_.string());
  EXPECT_EQ(r.PathForCreate("DATA\\sub\\New.txt"), At("data/Sub/New.txt"));
  EXPECT_EQ(r.PathForCreate("Data\\MATERIAL.zrd"), At("data/Material.ZRD"));  // replaces, no twin
  EXPECT_EQ(r.PathForCreate("Data\\Saves\\Slot\\One.sav"), At("data/Saves/Slot/One.sav"));
  // New parts keep their spelling but not their bytes: each E9 of Windows-1252 is written to disk
  // as UTF-8 C3 A9.
  EXPECT_EQ(r.PathForCreate("Data\\\xe9t\xe9.txt"), At("data/\xc3\xa9t\xc3\xa9.txt"));
}

TEST_F(ContentPath, LinksLeadingOutOfTheRootCountAsMissingAndLinksInsideAreFollowed) {
  fs::create_symlink(root_.parent_path() / "outside" / "secret.txt", root_ / "data" / "Linked.zrd");
  fs::create_directory_symlink(root_.parent_path() / "outside", root_ / "data" / "Elsewhere");
  fs::create_directory_symlink(root_ / "data" / "Sub", root_ / "Mapas" / "Trees");
  TContentPathResolver r(root_.string());
  TContentFolderListings listings;
  for (const char* game : {"Data\\Linked.zrd", "data\\linked.ZRD", "Data\\Elsewhere\\secret.txt", "data\\elsewhere",
                           "DATA\\ELSEWHERE\\SECRET.TXT"}) {
    ExpectMissing(r, game);
    EXPECT_EQ(r.TryResolve(game, &listings), std::nullopt) << game;
  }
  // The result keeps the link's own name, Mapas/Trees, instead of the folder it points to.
  EXPECT_EQ(r.Resolve("Mapas\\Trees\\TREE.BMP"), At("Mapas/Trees/Tree.bmp"));
  // Creation treats a link out as an invalid path, not a missing one, because writing through it
  // would land outside the root. Deeper does not exist, so the refusal has to come from Elsewhere
  // above it.
  for (const char* game : {"Data\\Elsewhere\\New.txt", "Data\\Linked.zrd", "Data\\Elsewhere\\Deeper\\New.txt"})
    EXPECT_THROW(r.PathForCreate(game), EInvalidContentPath) << game;
  EXPECT_EQ(r.PathForCreate("Mapas\\Trees\\New.txt"), At("Mapas/Trees/New.txt"));
  // A root that is itself reached through a link is still the root.
  fs::create_directory_symlink(root_, root_.parent_path() / "linked_root");
  TContentPathResolver viaLink((root_.parent_path() / "linked_root").string());
  EXPECT_TRUE(viaLink.Exists("Data\\Material.zrd"));
  EXPECT_FALSE(viaLink.Exists("Data\\Linked.zrd"));
  // The link lies beside root_, where SetUp does not clean, and creating it again in the next run
  // would fail if it were still there.
  fs::remove(root_.parent_path() / "linked_root");
}

TEST_F(ContentPath, AnEntryReplacedByALinkOutAfterItsFolderWasListedCountsAsMissing) {
  TContentPathResolver r(root_.string());
  TContentFolderListings listings;
  // Fills the listing while Material.ZRD is still a plain file; the rest of the test means nothing
  // without that, hence ASSERT.
  ASSERT_EQ(r.TryResolve("DATA\\MATERIAL.ZRD", &listings), At("data/Material.ZRD"));
  fs::remove(root_ / "data" / "Material.ZRD");
  fs::create_symlink(root_.parent_path() / "outside" / "secret.txt", root_ / "data" / "Material.ZRD");
  // The listing still holds the name, so the link's target has to be checked at look-up time, both
  // for a match by case and for the exact name below.
  EXPECT_EQ(r.TryResolve("DATA\\MATERIAL.ZRD", &listings), std::nullopt);
  EXPECT_EQ(r.TryResolve("data\\Material.ZRD", &listings), std::nullopt);
}

// Once a folder has settled, its kept listing answers look-ups, found or not, in any case and
// preferring the exact name; links are followed only inside the root, and an entry replaced by a
// link out of it after the listing was kept counts as missing.
TEST_F(ContentPath, SettledFoldersAnswerFromTheirKeptListingAndStillRefuseLinksOut) {
  Touch("data/material.zrd");  // differs from Material.ZRD only in case
  fs::create_symlink(root_.parent_path() / "outside" / "secret.txt", root_ / "data" / "Out.txt");
  fs::create_symlink(root_ / "data" / "Sub" / "Tree.bmp", root_ / "data" / "In.bmp");
  // The entries above are made before the pause so that the folder stays unchanged through both
  // passes.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // past the shared listings' settle time
  TContentPathResolver r(root_.string());
  for (int pass = 0; pass < 2; ++pass) {  // the first reads and keeps the listings, the second uses them
    EXPECT_EQ(r.TryResolve("DATA\\NONE.BMP"), std::nullopt) << pass;
    EXPECT_EQ(r.TryResolve("Data\\material.zrd"), At("data/material.zrd")) << pass;
    EXPECT_EQ(r.TryResolve("Data\\Material.ZRD"), At("data/Material.ZRD")) << pass;
    // Neither file has this exact spelling, so both match; 'M' sorts before 'm', which picks
    // Material.ZRD.
    EXPECT_EQ(r.TryResolve("Data\\MATERIAL.zrd"), At("data/Material.ZRD")) << pass;  // the first in name order
    EXPECT_EQ(r.TryResolve("DATA\\SUB\\tree.BMP"), At("data/Sub/Tree.bmp")) << pass;
    EXPECT_EQ(r.TryResolve("data\\\xc1RVORE.BMP"), At("data/\xc3\x81rvore.bmp")) << pass;
    EXPECT_EQ(r.TryResolve("data\\out.txt"), std::nullopt) << pass;
    EXPECT_EQ(r.TryResolve("data\\in.BMP"), At("data/In.bmp")) << pass;
  }
  fs::remove(root_ / "data" / "Material.ZRD");
  fs::create_symlink(root_.parent_path() / "outside" / "secret.txt", root_ / "data" / "Material.ZRD");
  // The twin material.zrd is still there, yet it does not stand in for the exact name once that is
  // a link out.
  EXPECT_EQ(r.TryResolve("data\\Material.ZRD"), std::nullopt);
  // A run of look-ups asks a settled folder once: what is added to it later is not seen in the run.
  TContentFolderListings run;
  EXPECT_EQ(r.TryResolve("DATA\\SUB\\tree.BMP", &run), At("data/Sub/Tree.bmp"));
  Touch("data/Sub/Late.txt");
  // Even the exact name misses here, unlike in a folder that has not settled, where it is found
  // despite an older listing.
  EXPECT_EQ(r.TryResolve("data\\Sub\\Late.txt", &run), std::nullopt);
  EXPECT_EQ(r.TryResolve("data\\Sub\\Late.txt"), At("data/Sub/Late.txt"));
  TContentFolderListings next;
  EXPECT_EQ(r.TryResolve("data\\Sub\\Late.txt", &next), At("data/Sub/Late.txt"));
}

TEST_F(ContentPath, GameFolderResolver) {
  SetGameFolder(root_.string());
  EXPECT_EQ(GameContentPaths().Resolve("data\\material.zrd"), At("data/Material.ZRD"));
  // The game folder is set for the whole process, so it is pointed away from this test's tree
  // before other tests run.
  SetGameFolder(".");
}

}  // namespace
}  // namespace kv

// Folder listings kept between look-ups: reused while the folder is unchanged, read again after any
// change, never kept while a change could hide within the file system's clock tick.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/folder_listing_cache.h"
#include "platform/text_utils.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Key(std::string_view name) { return LowerCase(name); }

class FolderListingCache : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = fs::path(KV_BINARY_DIR) / "folder_listing_cache_test" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Touch("b.txt");
    Touch("A.txt");
  }
  void Touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }
  // Waits past the file system clock's tick, so that the next change gets newer stamps.
  static void NextTick() { std::this_thread::sleep_for(30ms); }
  std::string Folder() const { return folder_.string(); }

  fs::path folder_;
};

TEST_F(FolderListingCache, ListsSortedNamesWithTheirKeys) {
  TFolderListingCache cache(Key, 0ns);
  auto listing = cache.Listing(Folder());
  EXPECT_EQ(listing->Names, (std::vector<std::string>{"A.txt", "b.txt"}));
  EXPECT_EQ(listing->Keys, (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_TRUE(cache.Listing(Folder() + "/missing")->Names.empty());
  EXPECT_TRUE(cache.Listing(Folder() + "/A.txt")->Names.empty());
}

TEST_F(FolderListingCache, KeepsAListingUntilTheFolderChanges) {
  TFolderListingCache cache(Key, 0ns);
  NextTick();
  auto first = cache.Listing(Folder());
  EXPECT_EQ(cache.Listing(Folder()), first);  // unchanged: the kept listing

  const std::pair<const char*, std::function<void()>> changes[] = {
      {"added", [&] { Touch("c.txt"); }},
      {"removed", [&] { fs::remove(folder_ / "b.txt"); }},
      {"renamed", [&] { fs::rename(folder_ / "A.txt", folder_ / "D.txt"); }},
      {"replaced by another folder", [&] {
         fs::rename(folder_, folder_.string() + ".old");
         fs::create_directories(folder_);
         Touch("E.txt");
         fs::remove_all(folder_.string() + ".old");
       }},
  };
  for (const auto& [what, change] : changes) {
    auto before = cache.Listing(Folder());
    NextTick();
    change();
    std::vector<std::string> now;
    for (const auto& entry : fs::directory_iterator(folder_)) now.push_back(entry.path().filename().string());
    std::sort(now.begin(), now.end());
    EXPECT_EQ(cache.Listing(Folder())->Names, now) << what;
    EXPECT_NE(cache.Listing(Folder()), before) << what;
  }
}

// A kept listing is handed out, with each entry's kind, only while the folder is as it was read.
TEST_F(FolderListingCache, TheCurrentKeptListingTellsKindsUntilTheFolderChanges) {
  TFolderListingCache cache(Key, 0ns);
  fs::create_directories(folder_ / "c");
  fs::create_symlink(folder_ / "b.txt", folder_ / "d.lnk");
  EXPECT_EQ(cache.CurrentKeptListing(Folder()), nullptr);  // never listed
  NextTick();
  auto listed = cache.Listing(Folder());
  auto kept = cache.CurrentKeptListing(Folder());
  ASSERT_EQ(kept, listed);
  EXPECT_EQ(kept->Names, (std::vector<std::string>{"A.txt", "b.txt", "c", "d.lnk"}));
  EXPECT_EQ(kept->Types, (std::vector<unsigned char>{DT_REG, DT_REG, DT_DIR, DT_LNK}));
  Touch("e.txt");
  EXPECT_EQ(cache.CurrentKeptListing(Folder()), nullptr);
  EXPECT_EQ(cache.CurrentKeptListing(Folder() + "/A.txt"), nullptr);  // no folder
}

TEST_F(FolderListingCache, DoesNotKeepTheListingOfAFolderChangedWithinTheSettleTime) {
  // A change in the same clock tick as the one before it leaves the stamps as they were: a listing
  // read so soon after a change could miss it and is read again next time.
  TFolderListingCache cache(Key, 1s);
  auto first = cache.Listing(Folder());
  EXPECT_NE(cache.Listing(Folder()), first);
  for (int i = 0; i < 50; ++i) {
    Touch("new" + std::to_string(i));
    EXPECT_EQ(cache.Listing(Folder())->Names.size(), size_t(i) + 3) << i;
  }
}

TEST_F(FolderListingCache, KeepsAtMostTheGivenNumberOfFolders) {
  TFolderListingCache cache(Key, 0ns, 2);
  for (const char* sub : {"x", "y", "z"}) fs::create_directories(folder_ / sub);
  NextTick();
  auto x = cache.Listing(Folder() + "/x");
  EXPECT_EQ(cache.Listing(Folder() + "/x"), x);
  cache.Listing(Folder() + "/y");
  cache.Listing(Folder() + "/z");  // a third: the kept ones make room
  EXPECT_NE(cache.Listing(Folder() + "/x"), x);
}

}  // namespace
}  // namespace kv

// Test hooks: parsing of every KV_* variable and refusal of malformed values.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "platform/exceptions.h"
#include "platform/test_hooks.h"

namespace kv {
namespace {

// Runs ParseTestHooks on a map instead of the process environment, so a test sees just the
// variables it lists and leaves nothing behind for the next one. The lookup answers null for a
// name the map lacks, which stands for an unset variable, and otherwise a pointer into the map,
// which outlives the parse. The tests compare the returned hooks with expected values, or catch
// the EConvertError that a malformed value raises.
TTestHooks Parse(const std::map<std::string, std::string>& env) {
  return ParseTestHooks([&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

TEST(TestHooks, ParsesAllSevenVariables) {
  TTestHooks h = Parse({{"KV_BOXLOG", "/tmp/boxes"},
                        {"KV_BOXANSWER", "Retry, ignore,ABORT"},
                        {"KV_FRAMES", "120"},
                        {"KV_DT", "0.02"},
                        {"KV_DUMP", "tree.txt"},
                        {"KV_SHOT", "out@home.png@30"},
                        {"KV_PRINTLOG", "print.txt"},
                        {"KV_SCRIPT_SECONDS", "3"}});
  EXPECT_EQ(h.BoxLog, "/tmp/boxes");
  // Answers are split at commas, trimmed and lower-cased, so mixed case and the space before
  // "ignore" leave no trace.
  EXPECT_EQ(h.BoxAnswers, (std::vector<std::string>{"retry", "ignore", "abort"}));
  EXPECT_EQ(h.Frames, 120);
  EXPECT_DOUBLE_EQ(h.FixedDeltaTime, 0.02);
  EXPECT_EQ(h.DumpFile, "tree.txt");
  EXPECT_EQ(h.Shots, (std::vector<TShotHook>{{"out@home.png", 30}}));
  EXPECT_EQ(h.PrintLog, "print.txt");
  EXPECT_EQ(h.ScriptSeconds, 3);
  EXPECT_TRUE(h.BoxesNonInteractive());

  TTestHooks none = Parse({});
  EXPECT_FALSE(none.BoxesNonInteractive());
  EXPECT_EQ(none.Frames, 0);
  EXPECT_TRUE(none.Shots.empty());
  EXPECT_EQ(none.ScriptSeconds, -1);  // unset: the game's default
  EXPECT_EQ(Parse({{"KV_SCRIPT_SECONDS", "0"}}).ScriptSeconds, 0);
  // A number that is too large is cut to the upper limit rather than refused; the pause below is
  // cut to 60,000 in the same way.
  EXPECT_EQ(Parse({{"KV_SCRIPT_SECONDS", "99999999999999"}}).ScriptSeconds, 1'000'000'000);
  EXPECT_TRUE(Parse({{"KV_BOXLOG", "f"}}).BoxesNonInteractive());
  EXPECT_TRUE(none.AntiAliasing);  // unset: smooth edges, as a player sees the game
  EXPECT_FALSE(Parse({{"KV_ANTIALIAS", "0"}}).AntiAliasing);
  EXPECT_TRUE(Parse({{"KV_ANTIALIAS", "1"}}).AntiAliasing);
  EXPECT_EQ(none.StartPauseMilliseconds, 1000);  // unset: the second a player waits
  EXPECT_EQ(Parse({{"KV_START_PAUSE", "0"}}).StartPauseMilliseconds, 0);
  EXPECT_EQ(Parse({{"KV_START_PAUSE", "99999999"}}).StartPauseMilliseconds, 60'000);
}

TEST(TestHooks, ShotsSplitAfterEachTickSoFileNamesMayHoldAtSignsAndCommas) {
  EXPECT_EQ(Parse({{"KV_SHOT", "a.png@3, b,c@d.png@10,e.png@3"}}).Shots,
            (std::vector<TShotHook>{{"a.png", 3}, {"b,c@d.png", 10}, {"e.png", 3}}));
}

TEST(TestHooks, HeldKeysHoldTheirKeyFromTheFirstToTheLastTickIncluded) {
  const TTestHooks h = Parse({{"KV_KEYS", "38@2-4, 32@3-3,38@10-11"}});
  EXPECT_EQ(h.HeldKeys, (std::vector<THeldKey>{{38, 2, 4}, {32, 3, 3}, {38, 10, 11}}));
  const std::tuple<int, long long, bool> cases[] = {
      {38, 1, false}, {38, 2, true}, {38, 4, true}, {38, 5, false}, {38, 10, true},
      {32, 2, false}, {32, 3, true}, {32, 4, false}, {40, 3, false},
  };
  for (auto [key, tick, held] : cases) EXPECT_EQ(h.KeyHeldAtTick(key, tick), held) << key << "@" << tick;
}

TEST(TestHooks, MalformedValuesNameTheVariable) {
  // Zero is refused as a key and as a first tick, 256 is past the last key code, and a range may
  // not run backwards. A trailing comma counts as an empty, malformed entry.
  const std::pair<const char*, const char*> cases[] = {
      {"KV_FRAMES", "ten"}, {"KV_FRAMES", "-1"},      {"KV_FRAMES", "5x"}, {"KV_SCRIPT_SECONDS", "1.5"},
      {"KV_DT", "fast"},    {"KV_DT", "-0.1"},        {"KV_DT", "inf"},
      {"KV_SHOT", "a.png"}, {"KV_SHOT", "a.png@x"},   {"KV_SHOT", "@3"},
      {"KV_SHOT", "a.png@3,"}, {"KV_SHOT", "a.png@3,b.png"},
      {"KV_BOXANSWER", "maybe"}, {"KV_BOXANSWER", "abort,,retry"},
      {"KV_KEYS", "38"},    {"KV_KEYS", "38@5"},      {"KV_KEYS", "38@0-4"},
      {"KV_KEYS", "38@9-4"}, {"KV_KEYS", "256@1-2"},  {"KV_KEYS", "0@1-2"},
      {"KV_KEYS", "x@1-2"}, {"KV_KEYS", "38@1-2,"},   {"KV_KEYS", "38@1--2"},
      {"KV_ANTIALIAS", "yes"}, {"KV_ANTIALIAS", "4"}, {"KV_START_PAUSE", "0.5"}, {"KV_START_PAUSE", "-1"},
  };
  for (auto [name, value] : cases) {
    try {
      Parse({{name, value}});
      ADD_FAILURE() << name << "=" << value << " accepted";
    } catch (const EConvertError& e) {
      // rfind with position 0 matches at the start alone, so the message has to begin with the
      // variable and its value, as in KV_FRAMES="ten": followed by the reason.
      EXPECT_EQ(e.Message().rfind(std::string(name) + "=\"" + value + "\": ", 0), 0u) << e.Message();
    }
  }
}

}  // namespace
}  // namespace kv

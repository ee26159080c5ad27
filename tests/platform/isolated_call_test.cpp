// Forked calls: the answer comes back whole, and a child that crashes, throws or runs too long
// gives a failure that says so while this process goes on.
#include "platform/isolated_call.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/wait_for.h"

namespace kv::process {
namespace {

using namespace std::chrono_literals;

TEST(IsolatedCall, TheAnswerComesBackWholeBeyondThePipesBuffer) {
  const std::string big(3 << 20, 'x');  // more than a pipe holds: the parent must read as it comes
  const TIsolatedAnswer answer = CallIsolated([&] { return big + "end"; }, 30s);
  ASSERT_TRUE(answer.Answered) << answer.Failure;
  EXPECT_EQ(answer.Answer.size(), big.size() + 3);
  EXPECT_EQ(answer.Answer.substr(big.size()), "end");
  EXPECT_TRUE(CallIsolated([] { return std::string(); }, 30s).Answered);
}

TEST(IsolatedCall, AChildThatCrashesThrowsOrRunsTooLongIsAFailureNamingWhy) {
  // The children that end on their own get a limit no busy machine reaches (the sanitizer's report
  // of a crash takes its time); the one that hangs a short one.
  const auto generous = std::chrono::milliseconds(int(test::Scaled(30) * 1000));
  struct TCase {
    const char* Name;
    std::function<std::string()> Work;
    std::chrono::milliseconds Limit;
    const char* Failure;
  } cases[] = {
      {"fault", [] { std::raise(SIGSEGV); return std::string(); }, generous, "stopped by signal 11"},
      {"abort", [] { std::abort(); return std::string(); }, generous, "stopped by signal 6"},
      {"throw", []() -> std::string { throw std::runtime_error("no"); }, generous, "ended with status 3"},
      {"hang", [] { std::this_thread::sleep_for(60s); return std::string("late"); }, 300ms, "did not finish within 0.3 s"},
  };
  for (const TCase& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const TIsolatedAnswer answer = CallIsolated(c.Work, c.Limit);
    EXPECT_FALSE(answer.Answered) << c.Name;
    EXPECT_TRUE(answer.Answer.empty()) << c.Name;
    EXPECT_NE(answer.Failure.find(c.Failure), std::string::npos) << c.Name << ": " << answer.Failure;
    // The child was ended at its limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, c.Limit + std::chrono::seconds(int(test::Scaled(20)))) << c.Name;
  }
}

// The bound holds whether the child's allocator takes fresh address space (a large block) or
// reuses space it reserved before (small blocks, as a sanitizer's allocator does).
TEST(IsolatedCall, AChildPastItsMemoryBoundIsAFailureSayingSoAndOneWithinItAnswers) {
  constexpr size_t kBound = 64 << 20;
  const TIsolatedAnswer within = CallIsolated([] { return std::string(8 << 20, 'x').substr(0, 2); }, 60s, kBound);
  EXPECT_TRUE(within.Answered) << within.Failure;
  EXPECT_EQ(within.Answer, "xx");
  struct TCase {
    const char* Name;
    std::function<std::string()> Work;
  } cases[] = {
      {"one block", [] { std::vector<char> block(size_t(4) << 30, 1); return std::string(1, block.back()); }},
      {"small blocks",
       [] {
         std::vector<std::unique_ptr<char[]>> blocks;
         for (size_t i = 0; i < (size_t(4) << 30) / 4096; ++i) {
           blocks.emplace_back(new char[4096]);
           std::fill_n(blocks.back().get(), 4096, char(i));
         }
         return std::string(1, blocks.back()[0]);
       }},
  };
  for (const TCase& c : cases) {
    const TIsolatedAnswer past = CallIsolated(c.Work, 120s, kBound);
    EXPECT_FALSE(past.Answered) << c.Name;
    // A sanitizer's allocator may end the child itself when memory runs out.
    EXPECT_TRUE(past.Failure.find("needed more than its 64 MB of memory") != std::string::npos ||
                past.Failure.find("ended with status") != std::string::npos)
        << c.Name << ": " << past.Failure;
  }
}

}  // namespace
}  // namespace kv::process

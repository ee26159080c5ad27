// Forked calls: the answer comes back whole, and a child that crashes, throws or runs too long
// gives a failure that says so while this process goes on.
#include "platform/isolated_call.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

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
  struct TCase {
    const char* Name;
    std::function<std::string()> Work;
    const char* Failure;
  } cases[] = {
      {"fault", [] { std::raise(SIGSEGV); return std::string(); }, "stopped by signal 11"},
      {"abort", [] { std::abort(); return std::string(); }, "stopped by signal 6"},
      {"throw", []() -> std::string { throw std::runtime_error("no"); }, "ended with status 3"},
      {"hang", [] { std::this_thread::sleep_for(60s); return std::string("late"); }, "did not finish within 0.3 s"},
  };
  for (const TCase& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const TIsolatedAnswer answer = CallIsolated(c.Work, 300ms);
    EXPECT_FALSE(answer.Answered) << c.Name;
    EXPECT_TRUE(answer.Answer.empty()) << c.Name;
    EXPECT_NE(answer.Failure.find(c.Failure), std::string::npos) << c.Name << ": " << answer.Failure;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << c.Name;  // the hung child was ended
  }
}

}  // namespace
}  // namespace kv::process

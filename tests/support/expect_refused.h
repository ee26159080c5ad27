// Checks for readers of outside input: a refused file gets one of our errors saying what is wrong
// and naming the file; and the edits that make broken files from good ones.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/exceptions.h"

namespace kv::test {

// Runs `load`, which must raise one of our errors whose message holds `message` and `fileName`.
inline void ExpectRefused(const std::function<void()>& load, const std::string& what, const std::string& message,
                          const std::string& fileName) {
  try {
    load();
    ADD_FAILURE() << what << " was accepted";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << what << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find(fileName), std::string::npos) << what << ": " << e.what();
  }
}

// `text` with the first `from` replaced by `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

}  // namespace kv::test

// Test hooks: parsing of the KV_* environment variables.
#include "platform/test_hooks.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// Raises EConvertError quoting the variable, its value and the form wanted. It never returns, so
// code after a call may rely on the check that led to it.
[[noreturn]] void Malformed(const char* name, const std::string& value, const char* expected) {
  throw EConvertError(Format("%s=\"%s\": %s expected", name, value.c_str(), expected));
}

// A longer limit is as good as none (and fits the seconds of a deadline).
constexpr long long kMaxScriptSeconds = 1'000'000'000;
// A start pause of more than a minute is a slip of the finger, not a wish.
constexpr long long kMaxStartPauseMilliseconds = 60'000;

// strtoll clamps a number that is out of range and reports it only through errno, hence the reset
// before and the test after. The test of *end refuses trailing text such as "12x".
long long ParseCount(const char* name, const std::string& value) {
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(value.c_str(), &end, 10);
  if (value.empty() || *end || errno || n < 0) Malformed(name, value, "a whole number >= 0");
  return n;
}

// strtod also accepts "inf" and "nan", and gives infinity on overflow; isfinite turns all three
// away, so errno is not needed here.
double ParseSeconds(const char* name, const std::string& value) {
  char* end = nullptr;
  double d = std::strtod(value.c_str(), &end);
  if (value.empty() || *end || !std::isfinite(d) || d < 0) Malformed(name, value, "seconds >= 0");
  return d;
}

// The comma-separated items of a value, blanks around them trimmed.
std::vector<std::string> CommaItems(const std::string& value) {
  std::vector<std::string> items;
  size_t start = 0;
  // With <=, an empty last item is kept: "a," gives "a" and "". Both callers refuse empty items,
  // so a stray comma is reported instead of ignored.
  while (start <= value.size()) {
    size_t end = value.find(',', start);
    if (end == std::string::npos) end = value.size();
    items.push_back(Trim(value.substr(start, end - start)));
    start = end + 1;
  }
  return items;
}

// Items are lower-cased before the match, so "OK, Cancel" gives "ok" and "cancel". One unknown
// item fails the whole value.
std::vector<std::string> ParseAnswers(const char* name, const std::string& value) {
  std::vector<std::string> answers;
  for (const std::string& item : CommaItems(value)) {
    std::string answer = LowerCase(item);
    bool known = false;
    for (const char* n : kBoxAnswerNames) known = known || answer == n;
    if (!known) Malformed(name, value, "ok, cancel, abort, retry, ignore, yes or no (comma-separated)");
    answers.push_back(answer);
  }
  return answers;
}

// "VK@FROM-TO,...": a virtual key code (1-255) held from tick FROM to tick TO (1 <= FROM <= TO).
std::vector<THeldKey> ParseHeldKeys(const char* name, const std::string& value) {
  constexpr const char* expected = "VK@FROM-TO (a key code 1-255, ticks 1 <= FROM <= TO), comma-separated";
  auto number = [&](const std::string& text) {
    // Digits only, so signs and inner blanks fail; 18 digits always fit a long long, so stoll
    // cannot throw.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18)
      Malformed(name, value, expected);
    return std::stoll(text);
  };
  std::vector<THeldKey> keys;
  for (const std::string& entry : CommaItems(value)) {
    // The dash is searched from the "@" on. "65@10-20" has them at 2 and 5, which gives key 65,
    // from 10 and to 20; a second dash would end up in the last number and fail there.
    const size_t at = entry.find('@'), dash = entry.find('-', at == std::string::npos ? 0 : at);
    if (at == std::string::npos || dash == std::string::npos) Malformed(name, value, expected);
    const long long key = number(entry.substr(0, at)), from = number(entry.substr(at + 1, dash - at - 1)),
                    to = number(entry.substr(dash + 1));
    if (key < 1 || key > 255 || from < 1 || from > to) Malformed(name, value, expected);
    keys.push_back({int(key), from, to});
  }
  return keys;
}

// "file.png@N,other.png@M,...": an item ends at an "@" followed by digits and then a comma or the
// end, so a file name may hold "@" and "," of its own.
std::vector<TShotHook> ParseShots(const char* name, const std::string& value) {
  constexpr const char* expected = "file.png@tick, comma-separated";
  std::vector<TShotHook> shots;
  for (size_t start = 0;;) {
    size_t at = value.find('@', start), end = std::string::npos;
    for (; at != std::string::npos; at = value.find('@', at + 1)) {
      end = value.find_first_not_of("0123456789", at + 1);
      if (end == std::string::npos) end = value.size();
      // At least one digit must follow, so "a@,b.png@3" is a single item whose file name is
      // "a@,b.png".
      if (end > at + 1 && (end == value.size() || value[end] == ',')) break;
    }
    // Also reached after a trailing comma, where nothing is left to search.
    if (at == std::string::npos) Malformed(name, value, expected);
    const std::string file = Trim(value.substr(start, at - start));
    if (file.empty()) Malformed(name, value, expected);
    // The text passed holds only digits, so ParseCount can fail here only on overflow. Tick 0 is
    // accepted.
    shots.push_back({file, ParseCount(name, value.substr(at + 1, end - at - 1))});
    if (end == value.size()) return shots;
    start = end + 1;
  }
}

}  // namespace

// One key may have several ranges, even overlapping ones; a single match is enough.
bool TTestHooks::KeyHeldAtTick(int virtualKey, long long tick) const {
  for (const THeldKey& key : HeldKeys)
    if (key.VirtualKey == virtualKey && key.FromTick <= tick && tick <= key.ToTick) return true;
  return false;
}

TTestHooks ParseTestHooks(const std::function<const char*(const char*)>& lookup) {
  // Turns a null from the lookup into "", so a variable set to nothing counts as unset and the
  // field keeps its default.
  auto get = [&](const char* name) {
    const char* v = lookup(name);
    return std::string(v ? v : "");
  };
  TTestHooks hooks;
  hooks.BoxLog = get("KV_BOXLOG");
  if (std::string v = get("KV_BOXANSWER"); !v.empty()) hooks.BoxAnswers = ParseAnswers("KV_BOXANSWER", v);
  if (std::string v = get("KV_FRAMES"); !v.empty()) hooks.Frames = ParseCount("KV_FRAMES", v);
  if (std::string v = get("KV_DT"); !v.empty()) hooks.FixedDeltaTime = ParseSeconds("KV_DT", v);
  hooks.DumpFile = get("KV_DUMP");
  if (std::string v = get("KV_SHOT"); !v.empty()) hooks.Shots = ParseShots("KV_SHOT", v);
  hooks.PrintLog = get("KV_PRINTLOG");
  if (std::string v = get("KV_KEYS"); !v.empty()) hooks.HeldKeys = ParseHeldKeys("KV_KEYS", v);
  // The limit is applied after parsing. "0" is stored as 0 and stays distinct from the default -1
  // of an unset variable.
  if (std::string v = get("KV_SCRIPT_SECONDS"); !v.empty())
    hooks.ScriptSeconds = std::min(ParseCount("KV_SCRIPT_SECONDS", v), kMaxScriptSeconds);
  if (std::string v = get("KV_START_PAUSE"); !v.empty())
    hooks.StartPauseMilliseconds = std::min(ParseCount("KV_START_PAUSE", v), kMaxStartPauseMilliseconds);
  // The value is compared untrimmed, so " 1" and "true" are both refused.
  if (std::string v = get("KV_ANTIALIAS"); !v.empty()) {
    if (v != "0" && v != "1") Malformed("KV_ANTIALIAS", v, "0 or 1");
    hooks.AntiAliasing = v == "1";
  }
  return hooks;
}

const TTestHooks& TestHooks() {
  // The static is initialised once, even with several threads calling. If parsing throws, it stays
  // uninitialised and the next call parses again.
  static const TTestHooks hooks = [] {
    TTestHooks parsed = ParseTestHooks([](const char* name) { return std::getenv(name); });
    // Empty paths must stay empty, since emptiness marks the hook as unset. Shots need no such
    // test because ParseShots refuses empty names.
    for (std::string* path : {&parsed.BoxLog, &parsed.DumpFile, &parsed.PrintLog})
      if (!path->empty()) *path = std::filesystem::absolute(*path).string();
    for (TShotHook& shot : parsed.Shots) shot.File = std::filesystem::absolute(shot.File).string();
    return parsed;
  }();
  return hooks;
}

// Repeats the names read in ParseTestHooks; a hook added there must be added here too, or this
// function will not recognise it.
bool IsTestHookVariable(std::string_view name) {
  for (const char* hook : {"KV_BOXLOG", "KV_BOXANSWER", "KV_FRAMES", "KV_DT", "KV_DUMP", "KV_SHOT", "KV_PRINTLOG", "KV_KEYS",
                           "KV_SCRIPT_SECONDS", "KV_ANTIALIAS", "KV_START_PAUSE"})
    if (SameText(name, hook)) return true;
  return false;
}

}  // namespace kv

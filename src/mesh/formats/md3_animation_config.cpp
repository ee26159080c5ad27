// Parsing of "animation.cfg" lines.
#include "mesh/formats/md3_animation_config.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

#include "core/persist/application_file_io.h"
#include "mesh/actor_animation.h"
#include "mesh/formats/model_text.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// Runs of spaces become one comma.
std::string SpacesToCommas(const std::string& line) {
  // A run of spaces at the start gives a comma too, so "  0  30" becomes ",0,30"; tabs are left as
  // they are.
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ' ') out += line[i];
    else if (i == 0 || line[i - 1] != ' ') out += ',';
  }
  return out;
}

// A field of decimal digits only, within int range.
std::optional<int> FrameNumber(const std::string& field) {
  // A sign or a decimal point fails here as well, so "-1" and "7.5" are no frame numbers.
  if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  long long value = 0;
  for (char c : field) {
    value = value * 10 + (c - '0');
    // Tested after every digit, so the value is dropped long before a long field could overflow
    // the 64 bits.
    if (value > INT_MAX) return std::nullopt;
  }
  return int(value);
}

// Takes out just the slashes and keeps the text behind them: "//LEGS_RUN" becomes "LEGS_RUN".
std::string WithoutComments(std::string field) {
  for (size_t at; (at = field.find("//")) != std::string::npos;) field.erase(at, 2);
  return field;
}

}  // namespace

void ParseQ3AnimationConfig(TActorAnimations& animations, const std::vector<std::string>& lines,
                            const std::string& partName) {
  // Both starts carry over from line to line, and 0 means not found yet.
  int torsoStart = 0, legsStart = 0;
  const bool legs = UpperCase(partName) == "LEGS";
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = SplitCommaText(SpacesToCommas(line));
    if (fields.size() < 5) continue;
    int numbers[4];
    size_t f = 0;
    for (; f < 4; ++f) {
      const std::optional<int> n = FrameNumber(fields[f]);
      if (!n) break;
      numbers[f] = *n;
    }
    // All four numbers must parse, though only the first two shape the range.
    if (f < 4) continue;
    std::string name;
    for (; f < fields.size(); ++f) {
      const std::string upper = UpperCase(fields[f]);
      // Both tests come before the name test ends the loop, so the first legs line already has its
      // own start to subtract.
      if (torsoStart == 0 && upper.find("TORSO_") != std::string::npos) torsoStart = numbers[0];
      if (legsStart == 0 && upper.find("LEGS_") != std::string::npos) legsStart = numbers[0];
      if (fields[f] != "//" && fields[f].find(partName + "_") != std::string::npos) {
        name = WithoutComments(fields[f]);
        break;
      }
    }
    if (name.empty()) continue;
    long long first = numbers[0];
    // With torso frames from 90 and legs from 153, a legs line "153 30 0 20" gives first 90 and
    // last 119.
    if (legs) first = first - legsStart + torsoStart;
    const long long last = first + numbers[1] - 1;
    TActorAnimation* animation = animations.AddAnimation();
    animation->SetName(name);
    // The shift and the sum are made in 64 bits and may leave the int range.
    animation->SetStartFrame(int(std::clamp<long long>(first, INT_MIN, INT_MAX)));
    animation->SetEndFrame(int(std::clamp<long long>(last, INT_MIN, INT_MAX)));
    animation->SetReference(aarMorph);
  }
}

void ReadQ3AnimationConfig(TActorAnimations& animations, const std::string& fileName, const std::string& partName) {
  std::unique_ptr<TStream> stream = OpenApplicationFileStream(fileName, fmOpenRead | fmShareDenyWrite);
  const std::string text = stream->ReadAll();
  // Errors from opening or parsing the file pass outside this block.
  try {
    model_text::RefuseUtf16Text(text);
  } catch (...) {
    RethrowNamingFile(fileName);
  }
  ParseQ3AnimationConfig(animations, SplitLines(text), partName);
}

}  // namespace kv

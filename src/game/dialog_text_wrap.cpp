// Word wrap of the game dialog's text in one pass over the words, with the widths of the text's
// beginnings summed once: a line's width is the difference of two sums.
#include "game/dialog_text_wrap.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kv {

namespace {

bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The widths of every beginning of a text in a font that measures additively.
class TTextWidths {
public:
  TTextWidths(const std::string& text, const std::function<int(const std::string&)>& pixelWidth) {
    std::array<int64_t, 256> glyph;
    glyph.fill(-1);
    gap_ = pixelWidth("  ") - 2 * int64_t(pixelWidth(" "));
    sums_.reserve(text.size() + 1);
    sums_.push_back(0);
    for (char c : text) {
      int64_t& w = glyph[static_cast<unsigned char>(c)];
      if (w < 0) w = pixelWidth(std::string(1, c));
      sums_.push_back(sums_.back() + w);
    }
  }
  // The pixel width of the text's characters from `first` up to `end`.
  int64_t Width(size_t first, size_t end) const {
    return end > first ? sums_[end] - sums_[first] + int64_t(end - first - 1) * gap_ : 0;
  }

private:
  std::vector<int64_t> sums_;
  int64_t gap_ = 0;
};

// Where the line that starts at `start` ends: the whole rest when it fits; else the end of the
// longest trimmed run of whole words that fits, or of the first word when none does. A rest of
// one word stays whole, but for a blank before it, which makes an empty line (the break drops it).
size_t LineEnd(const std::string& text, size_t start, int width, const TTextWidths& widths) {
  const size_t n = text.size();
  if (widths.Width(start, n) <= width) return n;
  size_t first = start;  // the line's first character that trimming keeps
  while (first < n && IsTrimmed(text[first])) ++first;
  size_t end = 0;  // the end of the last word seen; 0 before the first
  size_t fitting = 0, smallest = 0;
  for (size_t i = first; i < n; ++i) {
    if (text[i] != ' ') {
      if (!IsTrimmed(text[i])) end = i + 1;
      continue;
    }
    // A blank: the line cut here ends at the last kept character before it.
    if (smallest == 0) smallest = end;
    if (widths.Width(first, end) > width) break;
    fitting = end;
  }
  if (fitting > 0) return fitting;
  if (smallest > 0) return smallest;
  return text[start] == ' ' ? start : n;
}

}  // namespace

std::string WrapDialogText(const std::string& text, int width,
                           const std::function<int(const std::string&)>& pixelWidth) {
  const TTextWidths widths(text, pixelWidth);
  std::string wrapped;
  wrapped.reserve(text.size() + text.size() / 8);
  size_t start = 0, end = LineEnd(text, 0, width, widths);
  // No break goes before a single last character.
  while (end + 1 < text.size()) {
    wrapped.append(text, start, end - start);
    wrapped += '\r';
    start = text[end] == ' ' ? end + 1 : end;
    end = LineEnd(text, start, width, widths);
  }
  wrapped.append(text, start, std::string::npos);
  return wrapped;
}

}  // namespace kv

// The source view over FLTK's text display: the shown text is the UTF-8 form of the lines joined
// by LF, so positions go through the line tables kept beside it.
#include "platform/source_view.h"

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include <algorithm>
#include <cstdlib>

#include "platform/pascal_highlighter.h"
#include "platform/text_encoding.h"

namespace kv {

namespace {

constexpr int kFontSize = 13;
constexpr int kGutterWidth = 40;

// Indexed by TPascalStyle - 'A'.
const Fl_Text_Display::Style_Table_Entry kStyleTable[] = {
    {FL_BLACK, FL_COURIER, kFontSize, 0},
    {fl_rgb_color(0, 128, 0), FL_COURIER, kFontSize, 0},  // green comments
    {fl_rgb_color(0, 0, 128), FL_COURIER, kFontSize, 0},  // navy strings
    {FL_BLACK, FL_COURIER_BOLD, kFontSize, 0},
};

// The text and style buffers, in a base of their own so that they outlive the display, whose
// destructor still talks to its buffer. FLTK's read calls are not const.
struct TSourceBuffers {
  mutable Fl_Text_Buffer Buffer, Styles;
};

}  // namespace

class TSourceView::TDisplay : public TSourceBuffers, public Fl_Text_Display {
public:
  TDisplay(int x, int y, int w, int h) : Fl_Text_Display(x, y, w, h) {
    textfont(FL_COURIER);
    textsize(kFontSize);
    buffer(&Buffer);
    highlight_data(&Styles, kStyleTable, int(std::size(kStyleTable)), psPlain, nullptr, nullptr);
    linenumber_width(kGutterWidth);
    linenumber_font(FL_COURIER_BOLD);
    linenumber_size(kFontSize);
  }
};

TSourceView::TSourceView(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
  display_ = new TDisplay(x, y, w, h);
  end();
  resizable(display_);
  SetText({});
}

TSourceView::~TSourceView() = default;

void TSourceView::SetText(std::string_view text) {
  text_.assign(text);
  lineStarts_.clear();
  lineLengths_.clear();
  bufferLineStarts_.clear();
  std::string shown;
  size_t at = 0;
  int index = 0;
  for (;;) {
    const size_t lf = text.find('\n', at);
    std::string_view line = text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lineStarts_.push_back(index);
    lineLengths_.push_back(int(line.size()));
    bufferLineStarts_.push_back(int(shown.size()));
    shown += Cp1252ToUtf8(line);
    if (lf == std::string_view::npos) break;
    shown += '\n';
    index += int(line.size()) + 2;
    at = lf + 1;
  }
  display_->Buffer.unselect();
  display_->Buffer.text(shown.c_str());
  display_->Styles.text(PascalStyles(shown).c_str());
  selStart_ = selLength_ = 0;
  display_->insert_position(0);
}

int TSourceView::CharIndex(int line, int col) const {
  const int l = std::clamp(line, 1, LineCount()) - 1;
  return lineStarts_[l] + std::clamp(col, 1, lineLengths_[l] + 1) - 1;
}

TSourceView::TLinePlace TSourceView::PlaceOf(int index) const {
  const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), std::max(index, 0));
  const int line = int(after - lineStarts_.begin()) - 1;
  return {line, std::min(std::max(index, 0) - lineStarts_[line], lineLengths_[line])};
}

int TSourceView::BufferOffset(TLinePlace place) const {
  // FLTK counts characters of its UTF-8 text; each Windows-1252 character is one of them.
  return display_->Buffer.skip_displayed_characters(bufferLineStarts_[place.Line], place.Col);
}

void TSourceView::SetSelStart(int index) {
  selStart_ = std::max(index, 0);
  selLength_ = 0;
  ShowSelection();
}

void TSourceView::SetSelLength(int length) {
  selLength_ = std::max(length, 0);
  ShowSelection();
}

void TSourceView::ShowSelection() {
  const TLinePlace first = PlaceOf(selStart_);
  int from = BufferOffset(first), to = from;
  if (selLength_ > 0 && LineSelection) {
    const int lastLine = PlaceOf(selStart_ + selLength_ - 1).Line;
    from = bufferLineStarts_[first.Line];
    to = lastLine + 1 < LineCount() ? bufferLineStarts_[lastLine + 1] : display_->Buffer.length();
  } else if (selLength_ > 0) {
    to = BufferOffset(PlaceOf(selStart_ + selLength_));
  }
  if (to > from)
    display_->Buffer.select(from, to);
  else
    display_->Buffer.unselect();
  display_->insert_position(from);
  display_->show_insert_position();
}

int TSourceView::SelectedFirstLine() const {
  int start = 0, end = 0;
  return display_->Buffer.selection_position(&start, &end) ? display_->Buffer.count_lines(0, start) + 1 : 0;
}

int TSourceView::SelectedLastLine() const {
  int start = 0, end = 0;
  return display_->Buffer.selection_position(&start, &end) ? display_->Buffer.count_lines(0, end - 1) + 1 : 0;
}

std::string TSourceView::SelectedText() const {
  char* text = display_->Buffer.selection_text();
  std::string result(text);
  std::free(text);
  return result;
}

}  // namespace kv

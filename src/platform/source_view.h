// TSourceView: a read-only view of a script's text with line numbers in a gutter, Pascal colouring
// (comments green, strings navy, reserved words bold) and a selection set as a character range.
// Positions count as the Windows text editor the games were written with counts: one for each
// character of a line and two for each line break, whatever breaks the text itself uses.
#pragma once
#include <FL/Fl_Group.H>

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// A group holding the text display (whose FLTK header brings in Xlib's macros, kept out of here).
class TSourceView : public Fl_Group {
public:
  TSourceView(int x, int y, int w, int h);
  ~TSourceView() override;

  // Replaces the text (Windows-1252; lines end in LF or CR LF; a lone CR is no line break) and
  // drops the selection.
  void SetText(std::string_view text);
  void Clear() { SetText({}); }
  // The text as last set.
  const std::string& Text() const { return text_; }
  int LineCount() const { return int(lineStarts_.size()); }

  // The position of the 1-based line and column; clamped to the text.
  int CharIndex(int line, int col) const;
  // Selection: start and length in positions. With LineSelection every line the range touches is
  // selected whole (a range that ends inside a line break ends on that line). Setting the start
  // empties the selection; both scroll the selection's first line into view.
  void SetSelStart(int index);
  void SetSelLength(int length);
  int SelStart() const { return selStart_; }
  int SelLength() const { return selLength_; }
  bool LineSelection = true;
  // The 1-based first and last line shown selected; 0 and 0 when nothing is.
  int SelectedFirstLine() const;
  int SelectedLastLine() const;
  // The selected text as shown (UTF-8, LF line breaks).
  std::string SelectedText() const;

private:
  class TDisplay;
  struct TLinePlace {
    int Line;  // 0-based
    int Col;   // 0-based, in characters; the line's length for a place in its line break
  };
  TLinePlace PlaceOf(int index) const;
  int BufferOffset(TLinePlace place) const;  // byte offset in the shown UTF-8 text
  void ShowSelection();

  TDisplay* display_ = nullptr;  // a child of this group
  std::string text_;
  std::vector<int> lineStarts_;        // position of each line's first character
  std::vector<int> lineLengths_;       // characters, without the line break
  std::vector<int> bufferLineStarts_;  // byte offset of each line in the shown text
  int selStart_ = 0, selLength_ = 0;
};

}  // namespace kv

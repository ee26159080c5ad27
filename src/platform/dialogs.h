// The dialog service: Windows-style message boxes, input boxes and open/save file dialogs.
// Shown with FLTK for a person; answered at once, and logged, in the non-interactive mode that
// automated runs use (see docs/dialogs.md). All texts are Windows-1252.
#pragma once
#include <string>
#include <vector>

namespace kv {

// Button sets of MessageBox (the low four bits of its flags).
inline constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2,
                          MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
                          MB_CANCELTRYCONTINUE = 0x6;
// Icons (bits 4-7).
inline constexpr unsigned MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10,
                          MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
                          MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
                          MB_ICONINFORMATION = 0x40;
// Default button (bits 8-11) and modality; modality is accepted and has no further effect.
inline constexpr unsigned MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
                          MB_DEFBUTTON4 = 0x300, MB_APPLMODAL = 0x0000, MB_SYSTEMMODAL = 0x1000,
                          MB_TASKMODAL = 0x2000, MB_SETFOREGROUND = 0x10000,
                          MB_TOPMOST = 0x40000;
// Results of MessageBox: the button chosen.
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6,
                     IDNO = 7, IDTRYAGAIN = 10, IDCONTINUE = 11;

// Shows a message box and returns the ID of the button chosen.
int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
// A message box with an OK button and the application title as caption.
void ShowMessage(const std::string& text);
// Asks for a line of text; `value` holds the default and, on OK, the answer. False on Cancel.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// InputQuery that returns the answer, or `defaultValue` on Cancel.
std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultValue);

// What an open or save dialog shows.
struct TFileDialogOptions {
  std::string Title;
  std::string Filter;       // Windows form: "Text files|*.txt|Pictures|*.bmp;*.jpg"
  int FilterIndex = 1;      // 1-based index of the filter selected at start
  std::string InitialDir;
  std::string FileName;     // preselected file
  std::string DefaultExt;   // appended (after a dot) to a chosen name without extension
  bool OverwritePrompt = false;  // save only: ask before replacing an existing file
};
// Lets the user pick an existing file (OpenFileDialog) or a file name to write (SaveFileDialog);
// `fileName` gets the choice. False when cancelled.
bool OpenFileDialog(const TFileDialogOptions& options, std::string& fileName);
bool SaveFileDialog(const TFileDialogOptions& options, std::string& fileName);
// An open dialog in which several existing files can be picked; `fileNames` gets them. False when
// cancelled.
bool OpenFileDialogMulti(const TFileDialogOptions& options, std::vector<std::string>& fileNames);

// A list of strings to pick one from, with OK and Cancel; `selected` is preselected (the first
// string when out of range). The index chosen with OK, or -1 (Cancel, closing, or no strings,
// in which case nothing is shown).
int SelectStringDialog(const std::string& title, const std::vector<std::string>& strings, int selected);

// The caption of ShowMessage; the executable's name until set.
const std::string& ApplicationTitle();
void SetApplicationTitle(const std::string& title);

// How boxes are answered.
struct TDialogScript {
  bool Interactive = true;           // false: answer at once without showing anything
  std::string LogFile;               // non-interactive: one line per box here ("" = stderr)
  std::vector<std::string> Answers;  // non-interactive: "ok", "abort", ... in order; last repeats
};
// The script in force: from the test hooks (KV_BOXLOG, KV_BOXANSWER) and the display, until set.
TDialogScript DialogScript();
void SetDialogScript(TDialogScript script);

// The button IDs of a MessageBox button set, left to right as Windows shows them.
std::vector<int> MessageBoxButtons(unsigned flags);
// A Windows filter ("Text|*.txt|All|*.*") in FLTK's form ("Text\t*.txt\nAll\t*.*").
std::string FltkFilter(const std::string& windowsFilter);

}  // namespace kv

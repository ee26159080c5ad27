// The dialog service: chooses between showing a box and answering it from the dialog script,
// logs answered boxes, and converts texts to UTF-8 for the interactive side.
#include "platform/dialogs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/dialog_backend.h"
#include "platform/test_hooks.h"
#include "platform/text_encoding.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

struct TDialogState {
  std::mutex lock;
  TDialogScript script;
  size_t nextAnswer = 0;
  std::string applicationTitle;
};

TDialogScript ScriptFromEnvironment() {
  const TTestHooks& hooks = TestHooks();
  const char* display = std::getenv("DISPLAY");
  TDialogScript script;
  script.Interactive = !hooks.BoxesNonInteractive() && display && *display;
  script.LogFile = hooks.BoxLog;
  script.Answers = hooks.BoxAnswers;
  return script;
}

TDialogState& State() {
  static TDialogState state{{}, ScriptFromEnvironment(), 0, program_invocation_short_name};
  return state;
}

// The text with each of its line breaks (CR LF, LF or CR) written as `lineBreak`.
std::string WithLineBreaks(const std::string& text, const char* lineBreak) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r')
      out += lineBreak;
    else
      out += text[i];
  }
  return out;
}

// One log line: caption|kind|text, UTF-8, line breaks of the text written as \n.
std::string LogLine(const std::string& caption, const std::string& kind, const std::string& text) {
  return Cp1252ToUtf8(caption + "|" + kind + "|" + WithLineBreaks(text, "\\n")) + "\n";
}

// The box as a person reads it on stderr: "caption: text" with the text's own lines, and a dialog
// other than a message box (whose kind is its flags' number) named after the caption.
std::string ReadableLines(const std::string& caption, const std::string& kind, const std::string& text) {
  const bool messageBox = !kind.empty() && kind.find_first_not_of("0123456789") == std::string::npos;
  const std::string head = caption + (messageBox ? "" : " (" + kind + ")") + ": ";
  return Cp1252ToUtf8(head + WithLineBreaks(text, "\n")) + "\n";
}

// Writes the box to the KV_BOXLOG file in the log form, or to stderr in readable lines.
void LogBox(const TDialogScript& script, const std::string& caption, const std::string& kind,
            const std::string& text) {
  std::FILE* f = script.LogFile.empty() ? nullptr : std::fopen(script.LogFile.c_str(), "a");
  if (!script.LogFile.empty() && !f) std::fprintf(stderr, "cannot append to KV_BOXLOG file %s\n", script.LogFile.c_str());
  if (!f) {
    std::fputs(ReadableLines(caption, kind, text).c_str(), stderr);
    return;
  }
  std::fputs(LogLine(caption, kind, text).c_str(), f);
  std::fclose(f);
}

// In the non-interactive mode, logs a box and takes the next scripted answer ("" when the script
// has none) and returns true; returns false when the box must be shown to a person.
bool AnswerFromScript(const std::string& caption, const std::string& kind, const std::string& text,
                      std::string& answer) {
  TDialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.script.Interactive) return false;
  LogBox(state.script, caption, kind, text);
  const auto& answers = state.script.Answers;
  answer.clear();
  if (!answers.empty()) answer = answers[std::min(state.nextAnswer++, answers.size() - 1)];
  return true;
}

int ButtonId(const std::string& answer) {
  static const std::pair<const char*, int> kIds[] = {{"ok", IDOK},         {"cancel", IDCANCEL},
                                                     {"abort", IDABORT},   {"retry", IDRETRY},
                                                     {"ignore", IDIGNORE}, {"yes", IDYES},
                                                     {"no", IDNO}};
  for (auto [name, id] : kIds)
    if (answer == name) return id;
  return 0;
}

}  // namespace

std::vector<int> MessageBoxButtons(unsigned flags) {
  switch (flags & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  std::vector<int> buttons = MessageBoxButtons(flags);
  size_t defaultIndex = std::min<size_t>((flags >> 8) & 0xF, buttons.size() - 1);
  std::string answer;
  if (!AnswerFromScript(caption, std::to_string(flags), text, answer))
    return dialog_backend::ShowMessageBox(Cp1252ToUtf8(text), Cp1252ToUtf8(caption), flags, buttons);
  // A scripted answer the box does not offer falls back to the default button.
  int id = ButtonId(answer);
  for (int b : buttons)
    if (b == id) return id;
  return buttons[defaultIndex];
}

void ShowMessage(const std::string& text) { MessageBox(text, ApplicationTitle(), MB_OK); }

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  std::string answer;
  if (AnswerFromScript(caption, "InputBox", prompt, answer)) return answer != "cancel";
  std::string utf8 = Cp1252ToUtf8(value);
  if (!dialog_backend::ShowInputBox(Cp1252ToUtf8(caption), Cp1252ToUtf8(prompt), utf8)) return false;
  value = Utf8ToCp1252(utf8);
  return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultValue) {
  std::string value = defaultValue;
  return InputQuery(caption, prompt, value) ? value : defaultValue;
}

namespace {
using dialog_backend::TFileDialogKind;

bool FileDialog(const TFileDialogOptions& options, TFileDialogKind kind, std::vector<std::string>& fileNames) {
  static constexpr const char* kKinds[] = {"OpenDialog", "OpenDialogMulti", "SaveDialog"};
  std::string answer;
  // Nothing can pick a file without a person: an answered file dialog is always cancelled.
  if (AnswerFromScript(options.Title, kKinds[static_cast<int>(kind)], options.Filter, answer)) return false;
  TFileDialogOptions utf8 = options;
  utf8.Title = Cp1252ToUtf8(options.Title);
  utf8.Filter = FltkFilter(Cp1252ToUtf8(options.Filter));
  utf8.InitialDir = Cp1252ToUtf8(options.InitialDir);
  utf8.FileName = Cp1252ToUtf8(options.FileName);
  utf8.DefaultExt = Cp1252ToUtf8(options.DefaultExt);
  if (!dialog_backend::ShowFileDialog(utf8, kind, fileNames)) return false;
  for (std::string& name : fileNames) name = Utf8ToCp1252(name);
  return true;
}

bool SingleFileDialog(const TFileDialogOptions& options, TFileDialogKind kind, std::string& fileName) {
  std::vector<std::string> chosen;
  if (!FileDialog(options, kind, chosen) || chosen.empty()) return false;
  fileName = chosen.front();
  return true;
}
}  // namespace

bool OpenFileDialog(const TFileDialogOptions& options, std::string& fileName) {
  return SingleFileDialog(options, TFileDialogKind::Open, fileName);
}

bool SaveFileDialog(const TFileDialogOptions& options, std::string& fileName) {
  return SingleFileDialog(options, TFileDialogKind::Save, fileName);
}

bool OpenFileDialogMulti(const TFileDialogOptions& options, std::vector<std::string>& fileNames) {
  return FileDialog(options, TFileDialogKind::OpenMulti, fileNames);
}

int SelectStringDialog(const std::string& title, const std::vector<std::string>& strings, int selected) {
  if (strings.empty()) return -1;
  int preselected = selected >= 0 && selected < static_cast<int>(strings.size()) ? selected : 0;
  std::string answer;
  // Answered: OK (the default button) keeps the preselected string, cancel gives -1.
  if (AnswerFromScript(title, "SelectStringDialog", strings[preselected], answer))
    return answer == "cancel" ? -1 : preselected;
  std::vector<std::string> utf8;
  for (const std::string& s : strings) utf8.push_back(Cp1252ToUtf8(s));
  return dialog_backend::ShowSelectStringDialog(Cp1252ToUtf8(title), utf8, preselected);
}

const std::string& ApplicationTitle() { return State().applicationTitle; }

void SetApplicationTitle(const std::string& title) { State().applicationTitle = title; }

TDialogScript DialogScript() {
  TDialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.script;
}

void SetDialogScript(TDialogScript script) {
  TDialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.script = std::move(script);
  state.nextAnswer = 0;
}

std::string FltkFilter(const std::string& windowsFilter) {
  std::string out;
  size_t pos = 0;
  while (pos < windowsFilter.size()) {
    size_t bar = windowsFilter.find('|', pos);
    if (bar == std::string::npos) break;  // a name without patterns ends the list
    size_t end = windowsFilter.find('|', bar + 1);
    if (end == std::string::npos) end = windowsFilter.size();
    std::string name = windowsFilter.substr(pos, bar - pos);
    std::string patterns = windowsFilter.substr(bar + 1, end - bar - 1);
    // FLTK takes several patterns as {a,b}.
    if (patterns.find(';') != std::string::npos) {
      for (char& c : patterns)
        if (c == ';') c = ',';
      patterns = "{" + patterns + "}";
    }
    if (!out.empty()) out += "\n";
    out += name + "\t" + patterns;
    pos = end + 1;
  }
  return out;
}

}  // namespace kv

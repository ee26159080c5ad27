// Message list: kinds, text forms with positions, and the source-file registry.
#include "script/messages.h"

#include <algorithm>
#include <filesystem>

#include "platform/text_utils.h"

namespace kv {

namespace {
// Collects what a compile or a run reports into one list, in order of arrival, and turns entries
// into text. Error entries also raise a flag for their kind, and the Stop variants then throw to
// unwind. Positions point at source texts owned by the same object, so they must not outlive it. A
// run-time failure's position is noted first through SetLastScriptError, and AddRuntimeError uses
// it later if the same exception object arrives.
std::string WithPosition(const TScrMsg& m) {
  if (m.Pos.Line == -1 && m.Pos.Col == -1) return m.Text;
  if (m.Pos.SourceFile && m.Pos.SourceFile->SourceFile != TMsgs::MainModuleName)
    return Format("%s [line: %d, column: %d, file: %s]", m.Text.c_str(), m.Pos.Line, m.Pos.Col,
                  m.Pos.SourceFile->SourceFile.c_str());
  return Format("%s [line: %d, column: %d]", m.Text.c_str(), m.Pos.Line, m.Pos.Col);
}
}  // namespace

std::string TScrMsg::AsInfo() const {
  switch (Kind) {
    case TMsgKind::Info: return "Info: " + Text;
    case TMsgKind::Error: return "Error: " + Text;
    case TMsgKind::Warning: return "Warning: " + WithPosition(*this);
    case TMsgKind::CompilerError: return "Syntax Error: " + WithPosition(*this);
    case TMsgKind::ExecutionError: return "Runtime Error: " + WithPosition(*this);
  }
  return Text;
}

std::string TMsgs::Normalise(const std::string& name) {
  // The modules that are no files keep their names: no file system lookup (the current folder) at
  // each compilation for them.
  if (name == MainModuleName || name == SystemModuleName) return name;
  std::error_code ec;
  // With an error code, a failed lookup does not throw and the name itself becomes the key.
  // Lower-casing makes names that differ only in case share one entry.
  auto abs = std::filesystem::absolute(name, ec);
  return LowerCase(ec ? name : abs.lexically_normal().string());
}

const TSourceFile* TMsgs::FindSourceFile(const std::string& name) const {
  std::string key = Normalise(name);
  for (auto& s : sources_)
    if (s->SourceFile == key) return s.get();
  return nullptr;
}

const TSourceFile* TMsgs::RegisterSourceFile(const std::string& name, const std::string& text) {
  const TSourceFile* found = FindSourceFile(name);
  // A known name with changed text gets a new entry, and the old one stays, since earlier
  // positions may still point to it.
  if (found && found->SourceCode == text) return found;
  sources_.push_back(std::make_unique<TSourceFile>(TSourceFile{Normalise(name), text}));
  return sources_.back().get();
}

void TMsgs::AddInfo(const std::string& text) { msgs_.push_back({TMsgKind::Info, text, NullPos}); }

void TMsgs::AddError(const std::string& text) {
  msgs_.push_back({TMsgKind::Error, text, NullPos});
  HasErrors = true;
}

void TMsgs::AddErrorStop(const std::string& text) {
  AddError(text);
  throw EScriptError("");
}

std::string CutEchoes(const std::string& text) {
  constexpr size_t kShown = 64;
  if (text.size() <= kShown) return text;
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t open = text.find('"', from);
    // Without an opening quote, close is npos too, so an unquoted or unpaired tail is copied
    // whole.
    size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close == std::string::npos) return out.append(text, from);
    out.append(text, from, open + 1 - from);
    size_t length = close - open - 1;
    out.append(text, open + 1, std::min(length, kShown));
    // A quoted name of 70 characters keeps its first 64, then the dots and its closing quote.
    if (length > kShown) out += "...";
    out += '"';
    from = close + 1;
  }
}

void TMsgs::AddCompilerWarning(const TScriptPos& pos, const std::string& text) {
  msgs_.push_back({TMsgKind::Warning, CutEchoes(text), pos});
}

void TMsgs::AddCompilerError(const TScriptPos& pos, const std::string& text) {
  msgs_.push_back({TMsgKind::CompilerError, CutEchoes(text), pos});
  HasCompilerErrors = true;
}

void TMsgs::AddCompilerErrorStop(const TScriptPos& pos, const std::string& text) {
  AddCompilerError(pos, text);
  throw EScriptError("");
}

void TMsgs::AddExecutionError(const TScriptPos& pos, const std::string& text) {
  msgs_.push_back({TMsgKind::ExecutionError, CutEchoes(text), pos});
  HasExecutionErrors = true;
}

void TMsgs::AddExecutionErrorStop(const TScriptPos& pos, const std::string& text) {
  AddExecutionError(pos, text);
  // The exception carries the uncut text, while the list holds the cut one.
  throw EScriptRunError(pos, text);
}

void TMsgs::Withdraw(const EScriptRunError& error) {
  auto same = [&](const TScrMsg& m) {
    // The error's text is cut again here, or a long echo would never match its entry.
    return m.Kind == TMsgKind::ExecutionError && m.Text == CutEchoes(error.Message()) && m.Pos.Pos == error.Pos.Pos &&
           m.Pos.Line == error.Pos.Line && m.Pos.Col == error.Pos.Col && m.Pos.SourceFile == error.Pos.SourceFile;
  };
  auto it = std::find_if(msgs_.rbegin(), msgs_.rend(), same);
  if (it == msgs_.rend()) return;
  // A reverse iterator's base lies one element further on, hence the step before converting.
  msgs_.erase(std::next(it).base());
  // Other execution errors may remain, so the flag is worked out afresh.
  HasExecutionErrors = std::any_of(msgs_.begin(), msgs_.end(),
                                   [](const TScrMsg& m) { return m.Kind == TMsgKind::ExecutionError; });
}

void TMsgs::AddRuntimeError(const std::string& text, const void* failure) {
  AddExecutionError(failure && failure == lastObject_ ? lastPos_ : NullPos, text);
}

void TMsgs::SetLastScriptError(const TScriptPos& pos, const void* failure) {
  // The first position noted for an object stays while it unwinds through outer code; only another
  // object, or a position still unset, lets a new one in.
  if (failure != lastObject_ || (lastPos_.Pos == -1 && lastObject_ != nullptr)) {
    lastPos_ = pos;
    lastObject_ = failure;
  }
}

std::string TMsgs::AllText() const {
  std::string text;
  for (auto& m : msgs_) text += m.Text + "\r\n";
  return text;
}

}  // namespace kv

// Tokenizer: a shared table-driven state graph turns one source text into tokens.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "script/tokens.h"

namespace kv {

struct TState;

// Scans one source text; keeps the current token and one look-ahead token.
class TTokenizer {
public:
  // Gets the upper-case switch name; true makes it a switch token, false drops it.
  using TSwitchHandler = std::function<bool(const std::string&)>;

  TTokenizer(const std::string& text, TMsgs& msgs, const std::string& sourceName);
  ~TTokenizer();

  bool HasToken();                 // false at the end of the text
  bool Check(TTokenType kind);     // current token is of `kind`; records TestPos
  bool Accept(TTokenType kind);    // Check, and drop the token on success
  bool CheckName();                // a name or a keyword
  bool PeekIs(TTokenType kind);    // the token after the current one is of `kind`
  TToken& Current();               // the current token (scans one when needed); HasToken first
  void Drop();                     // forget the current token
  void Advance();                  // the look-ahead (or a new token) becomes current
  void LookAhead();                // scan the look-ahead token

  const TScriptPos& TestPos() const { return testPos_; }
  const TScriptPos& ScanPos() const { return scanPos_; }
  const TSourceFile* SourceFile() const { return noPos_.SourceFile; }
  void SetSwitchHandler(TSwitchHandler handler) { switchHandler_ = std::move(handler); }

  static TTokenType KeywordKind(const std::string& text);

private:
  std::unique_ptr<TToken> ScanToken();
  void DoAction(int action, TToken& token, std::string& buffer);
  [[noreturn]] void Fail(const std::string& text);

  TScriptPos noPos_;
  TScriptPos testPos_;
  TMsgs& msgs_;
  std::unique_ptr<TToken> next_;
  TScriptPos scanPos_;
  const TState* startState_;
  TSwitchHandler switchHandler_;
  std::string_view text_;  // the source file's text, which the messages keep
  std::unique_ptr<TToken> token_;
};

}  // namespace kv

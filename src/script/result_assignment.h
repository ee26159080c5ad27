// Whether a routine's body stores its Result before anything can read it, so that a call need
// not write the Result's default first.
#pragma once

namespace kv {

class TExpr;
class TDataSymbol;

// True when every run of `body` that ends normally has stored `result` (a routine's Result,
// `level` the routine's own) by an assignment, and nothing read it before: no statement or
// expression on the way names it, and no routine called on the way could (none is nested in the
// routine, none is reached through a value or an object). Any node the walk does not know, a
// break or exit among them, answers false.
bool SetsBeforeReading(const TExpr& body, const TDataSymbol& result, int level);

}  // namespace kv

// Compiler: expressions (precedence levels, factors, names, suffixes, pseudo-functions, casts).
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/compiler.h"
#include "script/connector.h"
#include "script/expr_calls.h"
#include "script/expr_conv.h"
#include "script/expr_data.h"
#include "script/expr_objects.h"
#include "script/expr_statements.h"
#include "script/external_var.h"
#include "script/program_info.h"
#include "script/routine.h"

namespace kv {


namespace {
// Binding strength of a binary operator: 0 relations, 1 additive, 2 multiplicative; -1 none.
int OperatorLevel(TTokenType t) {
  // The range test relies on the relation tokens standing side by side in TTokenType, from ttEQ to
  // ttLESSEQ. A kind added between them would be parsed as a relation.
  if ((t >= ttEQ && t <= ttLESSEQ) || t == ttIS) return 0;
  // AS binds as tightly as multiplication while IS is a relation, so "a = b as C" reads as a = (b
  // as C).
  if (t == ttAS) return 2;
  if (t == ttPLUS || t == ttMINUS || t == ttOR || t == ttXOR) return 1;
  if (t == ttTIMES || t == ttDIVIDE || t == ttDIV || t == ttMOD || t == ttAND) return 2;
  return -1;
}
}  // namespace

// Decides whether the current token may begin a name where a name is optional. A token that
// CheckName takes is still refused when it closes or continues the construct around it, or is a
// binary operator. ReadInherited depends on this: in "inherited end" the END must not be taken for
// a method name, and ReadClassMembers ends its field list the same way.
bool TScrCompiler::CheckNameStart() {
  if (!tok_->CheckName()) return false;
  switch (TTokenType k = tok_->Current().Kind) {
    case ttEND: case ttELSE: case ttUNTIL: case ttEXCEPT: case ttFINALLY:
    case ttTHEN: case ttDO: case ttOF: case ttTO: case ttDOWNTO:
      return false;
    default:
      return OperatorLevel(k) < 0;
  }
}

// Limits the height of the finished tree, which TNestingGuard does not see: a long chain such as a
// + b + c + d grows in a loop without nesting the parser. Code that puts a node over an existing
// expression passes the result through here, and e must not be null.
TExprPtr TScrCompiler::Checked(TExprPtr e) {
  if (e->Depth > kMaxTreeDepth) ErrorAt(e->Pos, "Source nested too deeply");
  return e;
}

// A call node is made first and gets its arguments and its object or code expression afterwards,
// so its depth is counted here, once those are attached. Counting has to come before the limit is
// tested.
TExprPtr TScrCompiler::CheckedCall(std::unique_ptr<TScriptCallExpr> call) {
  call->CountDepth();
  return Checked(std::move(call));
}

// Entry point for a whole expression. It starts at the loosest level, and ReadOperators works down
// through levels 1 and 2 to ReadFactor. Parentheses, indices and arguments come back here, which
// is why the nesting guard stands at this point.
TExprPtr TScrCompiler::ReadExpr(TTypeSymbol* expected, TTypeSymbol* arrayTarget) {
  TNestingGuard guard(*this);
  return ReadOperators(0, expected, arrayTarget);
}

// Left-associative operators of one level over the operands of the next tighter level. Every
// operand is read for `expected`; only the first factor is stored into `arrayTarget`.
TExprPtr TScrCompiler::ReadOperators(int level, TTypeSymbol* expected, TTypeSymbol* arrayTarget) {
  // For 1 + 2 * 3, level 1 gets 1 from level 2, sees the plus and asks level 2 for the right side.
  // Level 2 consumes 2 * 3 as a whole, so the sum is built over the product.
  TExprPtr left = level == 2 ? ReadFactor(expected, arrayTarget) : ReadOperators(level + 1, expected, arrayTarget);
  while (tok_->HasToken() && OperatorLevel(tok_->Current().Kind) == level) {
    TTokenType op = tok_->Current().Kind;
    TScriptPos pos = tok_->Current().Pos;
    tok_->Drop();
    // The right side of IS and AS is a class reference, so ReadTypeTest reads it itself and the
    // general operand code below is skipped.
    if (op == ttIS || op == ttAS) {
      left = Checked(ReadTypeTest(op, pos, std::move(left)));
      continue;
    }
    // Reading the right side one level tighter makes equal operators group to the left: 10 - 3 - 2
    // takes just 3 as the first right operand and gives (10 - 3) - 2 = 5.
    TExprPtr right = level == 2 ? ReadFactor(expected) : ReadOperators(level + 1, expected, nullptr);
    left = Checked(MakeBinary(op, pos, std::move(left), std::move(right)));
  }
  return left;
}

// Reads one operand together with its suffixes, choosing by the kind of the current token. Signs
// go to ReadSigned, which comes back here for the operand behind them, and names go to ReadName.
TExprPtr TScrCompiler::ReadFactor(TTypeSymbol* expected, TTypeSymbol* arrayTarget) {
  TNestingGuard guard(*this);
  if (!tok_->HasToken()) Error("Expression expected");
  // This is a reference to the tokenizer's own token, not a copy. The literal cases below
  // therefore take out the value before they call Drop, and the position is copied at once.
  TToken& t = tok_->Current();
  TScriptPos pos = t.Pos;
  switch (t.Kind) {
    case ttPLUS:
    case ttMINUS:
    case ttNOT: return ReadSigned(expected);
    // The expected type passes through the parentheses, but arrayTarget does not: an array
    // constant in parentheses takes its type from its elements.
    case ttBLEFT: {
      tok_->Drop();
      TExprPtr e = ReadExpr(expected);
      Expect(ttBRIGHT, "\")\" expected.");
      return ReadSuffixes(std::move(e), false);
    }
    case ttTRUE:
    case ttFALSE: {
      bool v = t.Kind == ttTRUE;
      tok_->Drop();
      return std::make_unique<TConstExpr>(pos, prog_->TypBoolean, TVariant(v));
    }
    case ttStrVal: {
      TVariant v(t.Text);
      tok_->Drop();
      return std::make_unique<TConstExpr>(pos, prog_->TypString, std::move(v));
    }
    case ttIntVal: {
      TVariant v(t.IntValue);
      tok_->Drop();
      return std::make_unique<TConstExpr>(pos, prog_->TypInteger, std::move(v));
    }
    case ttFloatVal: {
      TVariant v(t.FloatValue);
      tok_->Drop();
      return std::make_unique<TConstExpr>(pos, prog_->TypFloat, std::move(v));
    }
    case ttALEFT: tok_->Drop(); return ReadSuffixes(ReadArrayConstant(pos, arrayTarget), false);
    case ttNIL: tok_->Drop(); return std::make_unique<TConstExpr>(pos, prog_->TypNil.get(), TVariant());
    default: break;
  }
  if (t.Kind == ttINHERITED) {
    tok_->Drop();
    return ReadSuffixes(ReadInherited(false), false);
  }
  if (CheckNameStart()) return ReadName(false, expected);
  tok_->Check(t.Kind);  // the message points at the token that cannot start an expression
  Error("Expression expected");
}

// Signs and NOT before a factor, read in a loop and applied innermost first: a run of them counts
// towards the tree's height, not the parser's nesting, and costs no native stack while read.
TExprPtr TScrCompiler::ReadSigned(TTypeSymbol* expected) {
  std::vector<std::pair<TTokenType, TScriptPos>> operators;
  while (tok_->HasToken() &&
         (tok_->Current().Kind == ttPLUS || tok_->Current().Kind == ttMINUS || tok_->Current().Kind == ttNOT)) {
    // A plus leaves no node behind, so +x is simply x. For "- + not x" the list holds the minus
    // and the NOT, and the backward walk below builds not x first and puts the minus over it.
    if (tok_->Current().Kind != ttPLUS) operators.emplace_back(tok_->Current().Kind, tok_->Current().Pos);
    tok_->Drop();
  }
  // The operand is a single factor with its suffixes, so signs and NOT bind tighter than the
  // binary operators but looser than an index: -a * b is (-a) * b, -a[1] negates the element, and
  // "not a = b" compares (not a) with b.
  TExprPtr e = ReadFactor(expected);
  for (auto op = operators.rbegin(); op != operators.rend(); ++op) e = Checked(MakeUnary(op->first, op->second, std::move(e)));
  return e;
}

// Resolves a name, builds the node for its symbol through ReadSymbol and then lets ReadSuffixes
// extend it. isInstruction is true when the name starts a statement, which lets the later steps
// treat ":=" as an assignment to what was read.
TExprPtr TScrCompiler::ReadName(bool isInstruction, TTypeSymbol* expected) {
  TNestingGuard guard(*this);  // length(length(...)) recurses through here, not through ReadFactor
  if (!tok_->CheckName()) Error("Name expected");
  std::string name = tok_->Current().Text;
  TScriptPos pos = tok_->TestPos();
  tok_->Drop();
  // The pseudo-functions are matched before the symbol table is asked, so a declared symbol with
  // one of these names is not found by its bare name.
  if (SameText(name, "length") || SameText(name, "low") || SameText(name, "high") || SameText(name, "sizeof"))
    return ReadSuffixes(ReadPseudoFunction(name, pos), isInstruction);
  TSymbol* sym = scope_.Table->Lookup(name);
  // After a unit name the search is limited to that unit's own table, so a name missing there is
  // reported as unknown even if an outer scope has it. From here on, name and pos describe the
  // second name, for the messages and the usage record.
  if (auto* unit = TryAs<TUnitSymbol>(sym)) {
    Record(unit, pos, UsageBit(suReference));
    Expect(ttDOT, "Dot \".\" expected");
    if (!tok_->CheckName()) Error("Name expected");
    name = tok_->Current().Text;
    pos = tok_->TestPos();
    tok_->Drop();
    sym = unit->Table->LookupOwn(name);
  }
  if (!sym) ErrorAt(pos, Format("Unknown name \"%s\"", name.c_str()));
  Record(sym, pos, UsageBit(suReference));
  return ReadSuffixes(ReadSymbol(sym, pos, isInstruction, expected), isInstruction);
}

// Turns a resolved symbol into its expression node. Arguments that belong to the symbol are
// consumed here or in the methods called from here, while member access and indices are left to
// ReadName.
TExprPtr TScrCompiler::ReadSymbol(TSymbol* sym, const TScriptPos& pos, bool isInstruction, TTypeSymbol* expected) {
  switch (sym->KindTag()) {
    case TSymbolKind::Const: {
      auto& c = As<TConstSymbol>(sym);
      return std::make_unique<TConstExpr>(pos, c.Typ, c.Data);
    }
    case TSymbolKind::ExternalVar: return std::make_unique<TExternalVarExpr>(pos, &As<TExternalVarSymbol>(sym));
    case TSymbolKind::Data:
    case TSymbolKind::Param:
    case TSymbolKind::VarParam: return ReadDataSymbol(&As<TDataSymbol>(sym), pos, isInstruction, expected);
    case TSymbolKind::Method:
    case TSymbolKind::Field:
    case TSymbolKind::Property: return ReadSelfMember(sym, pos, isInstruction);
    case TSymbolKind::Func: {
      auto* f = &As<TFuncSymbol>(sym);
      // Where a routine type is expected, the bare name is the routine itself. With "(" behind it
      // the routine is called, and the result has to fit the expected type instead.
      bool asValue = expected && Is<TFuncSymbol>(expected->RootType()) && !tok_->Check(ttBLEFT);
      if (asValue) return RoutineValue(f, pos);
      return ReadScriptCall(f, pos, isInstruction);
    }
    // A record member means nothing without its record, so it leaves the switch for the error at
    // the end.
    case TSymbolKind::Member: break;
    default: {  // a type (a unit too, as a type name)
      auto* typ = &As<TTypeSymbol>(sym);
      // Classes are picked out before the general cast because a class name may also stand alone,
      // as a reference, whereas ReadTypeCast insists on "(".
      if (TClassSymbol* cls = ClassOf(typ)) return ReadClassReference(cls, pos);
      return ReadTypeCast(typ, pos);
    }
  }
  ErrorAt(pos, Format("Unknown type \"%s\"", sym->ShortText().c_str()));
}

// A variable named in an expression: its storage, or a call of the routine a routine-typed
// variable holds when it stands alone.
TExprPtr TScrCompiler::ReadDataSymbol(TDataSymbol* d, const TScriptPos& pos, bool isInstruction, TTypeSymbol* expected) {
  if (d == declaring_) d->Aliased = true;
  auto* routineType = d->Typ ? TryAs<TFuncSymbol>(d->Typ->RootType()) : nullptr;
  // At the start of a statement "v := f" stores into v, so v must come back as storage and not as
  // a call of the routine it holds.
  bool assigned = isInstruction && tok_->Check(ttASSIGN);
  // Here the expected type must have the very same root type as the variable, while ReadSymbol
  // accepts any routine type for a named routine. When routineType is null the value does not
  // matter, since the next line returns on that alone.
  bool asValue = expected && expected->RootType() == routineType && !tok_->Check(ttBLEFT);
  if (!routineType || assigned || asValue) return MakeVarExpr(pos, d, scope_.Level);
  auto call = std::make_unique<TScriptCallExpr>(pos, routineType, scope_.Level, isInstruction);
  call->CodeExpr = MakeVarExpr(pos, d, scope_.Level);
  ReadArguments(call->Args, routineType);
  CheckArguments(routineType, call->Args, pos);
  return CheckedCall(std::move(call));
}

// Each suffix puts a node over the expression before it, which evaluating, simplifying and freeing
// walk by recursion: a chain of suffixes counts towards the tree's height as a chain of operators
// does, and is refused at the same limit.
TExprPtr TScrCompiler::ReadSuffixes(TExprPtr expr, bool isInstruction) {
  expr = Checked(std::move(expr));
  bool ended = false;
  while (!ended && (tok_->Check(ttDOT) || tok_->Check(ttALEFT) || tok_->Check(ttBLEFT))) {
    // The depth is read before expr is moved away. Afterwards the new node is raised to at least
    // one more than that, so a suffix whose node did not count its base still adds to the height:
    // a base of depth 4 gives at least 5.
    const int below = expr->Depth;
    expr = ReadSuffix(std::move(expr), isInstruction, ended);
    expr->Depth = std::max(expr->Depth, below + 1);
    expr = Checked(std::move(expr));
  }
  return expr;
}

// One ".member", "[indices]" or string index after `expr`; `ended` is set when it was a string
// index assigned to, which ends the statement.
TExprPtr TScrCompiler::ReadSuffix(TExprPtr expr, bool isInstruction, bool& ended) {
  if (tok_->Accept(ttDOT)) {
    if (!tok_->CheckName()) Error("Name expected");
    std::string name = tok_->Current().Text;
    if (TClassSymbol* cls = ClassOf(expr->Typ)) {
      TSymbol* member = cls->Members->Lookup(name);
      if (!member) Error(Format("There's no member with name \"%s\"!", name.c_str()));
      TScriptPos pos = tok_->TestPos();
      tok_->Drop();
      Record(member, pos, UsageBit(suReference));
      return ReadMember(std::move(expr), member, pos, isInstruction, false);
    }
    if (TClassSymbol* cls = ClassRefOf(expr->Typ)) return ReadClassRefMember(std::move(expr), cls, isInstruction);
    if (IConnectorType* connectorType = ConnectorOf(expr->Typ))
      return ReadConnectorMember(std::move(expr), *connectorType, isInstruction);
    auto* record = expr->Typ ? TryAs<TRecordSymbol>(expr->Typ->RootType()) : nullptr;
    // A record member is an offset into the record's storage, so a record expression that is not
    // data has nothing to apply the offset to.
    if (!record || !expr->AsData()) Error("Neither a record nor an object!");
    TMemberSymbol* member = record->FindMember(name);
    if (!member) Error(Format("There's no member with name \"%s\"!", name.c_str()));
    TScriptPos pos = tok_->TestPos();
    tok_->Drop();
    Record(member, pos, UsageBit(suReference));
    return std::make_unique<TRecordExpr>(pos, member->Typ, std::move(expr), member->Offset);
  }
  // Argument lists and casts consume their own "(" while the name is read. One that is left over
  // here follows a finished value that cannot be called.
  if (tok_->Check(ttBLEFT)) Error("Not a method!");
  tok_->Drop();  // "["
  if (TClassSymbol* cls = ClassOf(expr->Typ)) {
    TScriptPos pos = tok_->TestPos();
    TPropertySymbol* prop = cls->FindDefaultProperty();
    if (!prop) Error(Format("Class \"%s\" has no default property", cls->Name.c_str()));
    return ReadPropertyAccess(std::move(expr), prop, pos, isInstruction, true);
  }
  if (expr->Typ &&
      (Is<TStaticArraySymbol>(expr->Typ->RootType()) || Is<TDynamicArraySymbol>(expr->Typ->RootType())))
    return ReadIndices(std::move(expr));
  TScriptPos pos = tok_->TestPos();
  if (!IsValueOf(expr->Typ, btString)) Error("String expected");
  TExprPtr index = ReadExpr();
  if (!IsValueOf(index->Typ, btInteger)) ErrorAt(index->Pos, "String expected");
  Expect(ttARIGHT, "\"]\" expected");
  // Assigning to one character is read here as a whole and becomes a single node holding string,
  // index and value. The string must be writable data, because the changed text goes back into it.
  if (isInstruction && tok_->Accept(ttASSIGN)) {
    if (!expr->AsData() || !expr->AsData()->IsWritable) Error("Can't assign a value to the left-side argument!");
    TExprPtr value = ReadExpr();
    if (!IsValueOf(value->Typ, btString)) ErrorContinue(value->Pos, "String expected");
    ended = true;
    return std::make_unique<TStringArraySetExpr>(pos, std::move(expr), std::move(index), std::move(value));
  }
  return std::make_unique<TStringArrayOpExpr>(pos, prog_->TypString, std::move(expr), std::move(index));
}

// The element type is the target's when the constant is stored into a dynamic array, else the
// first element's; every element is checked against it, an Integer widened for a Float array.
TExprPtr TScrCompiler::ReadArrayConstant(const TScriptPos& pos, TTypeSymbol* target) {
  auto* targetArray = target ? TryAs<TDynamicArraySymbol>(target->RootType()) : nullptr;
  TTypeSymbol* elementType = targetArray ? targetArray->Typ : nullptr;
  std::vector<TExprPtr> elements;
  if (!tok_->Check(ttARIGHT)) do {
      // A nested constant takes the element type's own element type.
      TExprPtr e = ReadExpr(nullptr, elementType);
      if (!e->Typ || (e->Typ->Size > 1 && !e->AsData())) ErrorAt(e->Pos, "Invalid Operands");
      // Without a target the order of the elements matters: [1.5, 2] becomes a Float array with
      // the 2 widened, while [2, 1.5] has Integer elements and 1.5 is checked against Integer.
      if (!elementType) elementType = e->Typ;
      // Position and type text are saved before e is moved into the conversion, because the
      // message below is about the element as it was written.
      TScriptPos elementPos = e->Pos;
      std::string elementText = TypeText(e->Typ);
      bool ok;
      e = ConvertForTarget(elementType, std::move(e), elementPos, ok);
      if (!ok)
        ErrorContinue(elementPos, Format("Incompatible types: Cannot assign \"%s\" to \"%s\"", elementText.c_str(),
                                         TypeText(elementType).c_str()));
      elements.push_back(std::move(e));
    } while (tok_->Accept(ttCOMMA));
  Expect(ttARIGHT, "\"]\" expected");
  // This is reached with no type for an empty constant that has no array target, so [] alone is an
  // array of Variant.
  if (!elementType) elementType = prog_->TypVariant;
  TTypeSymbol* typ = targetArray && targetArray->Typ == elementType
                         ? target
                         : scope_.Table->AddToDestructionList(std::make_unique<TDynamicArraySymbol>("", elementType));
  // The product is formed in 64 bits so that a large constant cannot wrap around before the limit
  // is tested. Three elements of size 2 need 3 * 2 + 1 = 7 slots.
  int64_t slots = static_cast<int64_t>(elements.size()) * elementType->Size + 1;
  if (slots > INT32_MAX / 4) Error("Array type too large");
  return std::make_unique<TArrayConstantExpr>(pos, typ, std::move(elements));
}

// a[i, j] is a[i][j]; each index is checked against its array's bounds at run time.
TExprPtr TScrCompiler::ReadIndices(TExprPtr expr) {
  if (tok_->Check(ttARIGHT)) Error("Expression expected");
  do {
    auto* dynamic = expr->Typ ? TryAs<TDynamicArraySymbol>(expr->Typ->RootType()) : nullptr;
    auto* array = expr->Typ ? TryAs<TStaticArraySymbol>(expr->Typ->RootType()) : nullptr;
    // The type is looked up again on each pass, from the node the previous pass built. For a[1, 2]
    // on a one-dimensional array the second pass finds the element type and stops here. A static
    // array must also be data, which is not asked of a dynamic one.
    if (!dynamic && (!array || !expr->AsData())) Error("Too many indices");
    TExprPtr index = ReadExpr();
    if (!IsValueOf(index->Typ, btInteger)) ErrorAt(index->Pos, "Integer expected");
    TScriptPos pos = index->Pos;
    if (dynamic) {
      expr = Checked(std::make_unique<TDynamicArrayExpr>(pos, dynamic->Typ, std::move(expr), std::move(index)));
      continue;
    }
    expr = Checked(std::make_unique<TStaticArrayExpr>(pos, array->Typ, std::move(expr), std::move(index),
                                                      array->LowBound, array->ElementCount));
  } while (tok_->Accept(ttCOMMA));
  Expect(ttARIGHT, "\"]\" expected");
  return expr;
}

// obj is C, obj as C: C is a class reference, a class name or a class-of value. The value of a
// class-of variable decides at run time.
TExprPtr TScrCompiler::ReadTypeTest(TTokenType op, const TScriptPos& pos, TExprPtr object) {
  if (!ClassOf(object->Typ) && !Is<TNilSymbol>(object->Typ))
    ErrorAt(pos, op == ttIS ? "Invalid Operands" : "Object expected");
  // The operand follows the operator's own level. "o is C = b" therefore compares (o is C) with b.
  // After AS a whole factor is read, suffixes included, so a member of the result needs
  // parentheses: (o as C).Name.
  TExprPtr ref = op == ttIS ? ReadOperators(1, nullptr, nullptr) : ReadFactor();
  TClassSymbol* cls = ClassRefOf(ref->Typ);
  if (!cls) ErrorAt(pos, "Class reference expected");
  // A class name arrives as a constant reference and is evaluated at once. The node then gets the
  // class alone, and a null ref marks that nothing is left to evaluate at run time. If the
  // constant yields no class, the class of its class-of type stays in place.
  if (ref->IsConstant()) {  // the class is known now
    if (TClassSymbol* named = ClassOfValue(*prog_, ref->Eval(*prog_), cls)) cls = named;
    ref = nullptr;
  }
  if (op == ttIS) return std::make_unique<TIsOpExpr>(pos, prog_->TypBoolean, std::move(object), cls, std::move(ref));
  return std::make_unique<TAsOpExpr>(pos, cls, std::move(object), std::move(ref));
}

// length, low, high and sizeof: constants where the type tells, run-time nodes for strings.
TExprPtr TScrCompiler::ReadPseudoFunction(const std::string& name, const TScriptPos& pos) {
  Expect(ttBLEFT, "\"(\" expected.");
  TTypeSymbol* typ = nullptr;
  TExprPtr arg;
  // A type name counts as one only when ")" follows directly. Routines are type symbols too and
  // are left out, so that length(f) measures the result of f.
  if (tok_->CheckName() && tok_->PeekIs(ttBRIGHT))
    if (auto* t = TryAs<TTypeSymbol>(scope_.Table->Lookup(tok_->Current().Text)); t && !Is<TFuncSymbol>(t)) {
      typ = t;
      tok_->Drop();
    }
  if (!typ) {
    // The argument is an array constant or a name with suffixes, not a full expression: length(a +
    // b) stops at the plus, where ")" is expected.
    arg = tok_->Check(ttALEFT) ? ReadFactor() : ReadName(false);
    typ = arg->Typ;
    if (!typ) Error("Invalid Operands");
  }
  Expect(ttBRIGHT, "\")\" expected.");
  auto constant = [&](int32_t v) { return std::make_unique<TConstExpr>(pos, prog_->TypInteger, TVariant(v)); };
  // Only the type matters for sizeof, so the argument is discarded here and a function named in it
  // is not run.
  if (SameText(name, "sizeof")) return constant(typ->Size);
  // For an array with bounds 5..7, length is 3, low is 5 and high is 7, all known while compiling,
  // so a type name serves as well as a variable.
  if (auto* array = TryAs<TStaticArraySymbol>(typ->RootType())) {
    if (SameText(name, "length")) return constant(array->ElementCount);
    return constant(SameText(name, "low") ? array->LowBound : array->HighBound);
  }
  if (Is<TDynamicArraySymbol>(typ->RootType())) {
    if (SameText(name, "low")) return constant(0);
    if (!arg) Error("Invalid Operands");
    // High is the length minus one, so an empty dynamic array gives -1, which is below its low of
    // 0.
    int32_t delta = SameText(name, "high") ? -1 : 0;
    return std::make_unique<TArrayLengthExpr>(pos, prog_->TypInteger, std::move(arg), delta);
  }
  TBaseSymbol* base = BaseTypeOf(typ);
  bool isString = base && base->Id == btString;
  bool isInteger = base && base->Id == btInteger;
  if (SameText(name, "low")) {
    if (isString) return constant(1);
    if (isInteger) return constant(INT32_MIN);  // the true lower bound of Integer
    Error("Invalid Operands");
  }
  // Strings count from 1, so high and length are the same number and share this node: both give 3
  // for a string of three characters. A bare type name has no argument to measure and falls
  // through to the error.
  if (isString && arg) return std::make_unique<TStringLengthExpr>(pos, prog_->TypInteger, std::move(arg));
  if (SameText(name, "high") && isInteger) return constant(INT32_MAX);
  Error("Invalid Operands");
}

// Handles casts to base types; class casts are read in ReadClassReference. An operand of the wrong
// type is reported with ErrorContinue and the node is built anyway, so compiling goes on and can
// report further errors. A target type without a case here stops with Error.
TExprPtr TScrCompiler::ReadTypeCast(TTypeSymbol* typ, const TScriptPos& pos) {
  Expect(ttBLEFT, "\"(\" expected.");
  TExprPtr operand = ReadExpr();
  Expect(ttBRIGHT, "\")\" expected.");
  auto* base = TryAs<TBaseSymbol>(typ);
  TTypeSymbol* t = operand->Typ;
  switch (base ? base->Id : 0) {
    case btDateTime:
      if (!IsValueOf(t, btFloat)) ErrorContinue(operand->Pos, "Float expected");
      return std::make_unique<TConvDateTimeExpr>(pos, typ, std::move(operand));
    case btInteger:
      if (!IsValueOf(t, btInteger) && !IsValueOf(t, btFloat) && !IsValueOf(t, btBoolean))
        ErrorContinue(operand->Pos, "Cannot cast this type to \"Integer\"");
      return std::make_unique<TConvIntegerExpr>(pos, typ, std::move(operand));
    case btFloat:
      if (!IsValueOf(t, btInteger)) ErrorContinue(operand->Pos, "Integer expected");
      return std::make_unique<TConvFloatExpr>(pos, typ, std::move(operand));
    case btVariant:
      if (!IsValueOf(t, btVariant)) ErrorContinue(operand->Pos, "Simple type expected");
      return std::make_unique<TConvVariantExpr>(pos, typ, std::move(operand));
    default:
      ErrorAt(pos, "Invalid Operands");
  }
}

// Each argument is read for its parameter's type, so a routine named there is passed, not called.
void TScrCompiler::ReadArguments(TExprList& args, TFuncSymbol* func) {
  // Without "(" the list stays empty, the same as with "()". Whether that is enough is decided in
  // CheckArguments, which also fills in defaults.
  if (tok_->Accept(ttBLEFT)) ReadArgumentList(args, func->Params, ttBRIGHT);
}

void TScrCompiler::ReadArgumentList(TExprList& args, const std::vector<TParamSymbol*>& params, TTokenType close) {
  if (tok_->Accept(close)) return;
  do {
    // An argument beyond the last parameter is read without an expected type, and CheckArguments
    // rejects the surplus afterwards. Connector calls pass no parameters at all, so their
    // arguments are read this way.
    TTypeSymbol* paramType = args.size() < params.size() ? params[args.size()]->Typ : nullptr;
    args.push_back(ReadExprFor(paramType));
  } while (tok_->Accept(ttCOMMA));
  Expect(close, "\")\" expected.");
}

// A routine as a value: only script routines of the main level, whose frame cannot be gone
// when the value is called.
TExprPtr TScrCompiler::RoutineValue(TFuncSymbol* func, const TScriptPos& pos) {
  if (Is<THostRoutine>(func->Executable.get())) ErrorAt(pos, "Built-in routines cannot be used as values");
  if (func->Level > 1) ErrorAt(pos, "A nested routine cannot be used as a value");
  return std::make_unique<TConstExpr>(pos, func, TVariant(static_cast<TRefObject*>(new TRoutineValue(func))));
}

// Argument count, defaults, by-reference rules and types; numbered from 0 in the messages.
void TScrCompiler::CheckArguments(const std::vector<TParamSymbol*>& params, TExprList& args, const TScriptPos& pos) {
  const int n = static_cast<int>(params.size());
  if (static_cast<int>(args.size()) > n) ErrorAt(pos, "Too many arguments!");
  // Defaults are appended in parameter order until both lists have n entries, which the loop below
  // needs to index them together. With parameters a, b = 2, c = 3, a call f(1) becomes f(1, 2, 3).
  while (static_cast<int>(args.size()) < n) {
    TParamSymbol* p = params[args.size()];
    if (p->DefaultValue.empty()) ErrorAt(pos, "More arguments expected!");
    args.push_back(std::make_unique<TConstExpr>(pos, p->Typ, p->DefaultValue));
  }
  for (int i = 0; i < n; ++i) {
    TParamSymbol* p = params[i];
    TExprPtr& a = args[i];
    // The conversion replaces the argument in the list, so the checks below and the call itself
    // see a Float.
    if (p->Typ == prog_->TypFloat && a->Typ == prog_->TypInteger)
      a = std::make_unique<TConvFloatExpr>(a->Pos, prog_->TypFloat, std::move(a));
    auto* byRef = TryAs<TVarParamSymbol>(p);
    // The routine can reach this variable under the parameter's name as well, so it is marked.
    // This covers by-reference parameters that are not writable too, since IsWritable is not
    // tested here.
    if (TDataSymbol* var = byRef ? ReachedSymbolOf(a.get()) : nullptr) var->Aliased = true;
    // A missing type is tested first because the last check needs one. The chain gives at most one
    // message for each argument, and the loop then goes on to the next.
    if (!a->Typ)
      ErrorContinue(a->Pos, Format("Argument %d expects type \"%s\"", i, TypeText(p->Typ).c_str()));
    else if (byRef && byRef->IsWritable && (!a->AsData() || !a->AsData()->IsWritable))
      ErrorContinue(a->Pos, Format("Argument %d cannot be passed as Var-parameter", i));
    else if (!p->Typ->AcceptsType(a->Typ))
      ErrorContinue(a->Pos, Format("Argument %d expects type \"%s\" instead of \"%s\"", i, TypeText(p->Typ).c_str(),
                                   TypeText(a->Typ).c_str()));
  }
}

}  // namespace kv

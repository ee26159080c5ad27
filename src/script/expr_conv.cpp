// Conversion and string-character nodes.
#include "script/expr_conv.h"

#include "script/expr_data.h"

namespace kv {

// The operand is evaluated once and its value converted by Id; a String or DateTime value that
// already fits is handed on as it is, and so is any value when Id is none of the five listed
// types.
TVariant TConvToBaseExpr::Eval(TProgram& r) {
  TVariant v = Operand->Eval(r);
  switch (Id) {
    case btInteger: return v.AsInteger();
    case btFloat: return v.AsFloat();
    case btString: return v.IsString() ? v : TVariant(v.AsString());
    case btBoolean: return v.AsBoolean();
    case btDateTime: return v.Type() == TVarType::DateTime ? v : TVariant::DateTime(v.AsFloat());
    default: return v;
  }
}

// Valid indices run from 1 to length: with length 3, index 3 passes and 4 fails, and an empty
// string accepts none.
void CheckStringIndex(TProgram& r, const TExpr& indexExpr, int32_t index, size_t length) {
  if (index < 1) r.Msgs.AddExecutionErrorStop(indexExpr.Pos, "Lower bound exceeded!");
  if (static_cast<size_t>(index) > length) r.Msgs.AddExecutionErrorStop(indexExpr.Pos, "Upper bound exceeded!");
}

TVariant TStringArrayOpExpr::Eval(TProgram& r) {
  // Evaluated before the string's slot is taken, because an index may call a routine that grows
  // the stack and so moves the slot.
  int32_t index = Right->EvalInt(r);
  // Reading through the slot avoids copying the string for one character.
  if (auto* data = Left->AsData()) {
    const TVariant& s = *data->Ref(r);
    if (s.IsString()) {
      CheckStringIndex(r, *Right, index, s.RawStr().size());
      return TVariant(std::string(1, s.RawStr()[index - 1]));
    }
  }
  std::string s = Left->Eval(r).AsString();
  CheckStringIndex(r, *Right, index, s.size());
  return TVariant(std::string(1, s[index - 1]));
}

int32_t TStringLengthExpr::EvalInt(TProgram& r) {
  if (auto* data = Operand->AsData()) {
    const TVariant& s = *data->Ref(r);
    if (s.IsString()) return static_cast<int32_t>(s.RawStr().size());
  }
  return static_cast<int32_t>(Operand->Eval(r).AsString().size());
}

}  // namespace kv

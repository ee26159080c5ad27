// Declared units: the captions a declarations editor shows for each item, and the setters that keep
// the items' settings consistent.
#include "platform/text_utils.h"
#include "script/script_unit.h"

namespace kv {

namespace {
// A value as a declaration writes it.
std::string ValueText(const TVariant& v) {
  // Dates go through their float value, so 1.5 shows as DateTime(1.500000). Strings get quotes to
  // set them apart from names and numbers, and other types use the variant's own text.
  switch (v.Type()) {
    case TVarType::Empty: return "Unassigned";
    case TVarType::Null: return "Null";
    case TVarType::DateTime: return Format("DateTime(%f)", v.AsFloat());
    case TVarType::String: return "'" + v.AsString() + "'";
    default: return v.AsString();
  }
}

std::string Joined(const TScrParams& params) {
  std::string text;
  // The separator is written before a parameter unless the text is still empty, so two parameters
  // give "A : Integer; B : Integer" with nothing trailing.
  for (const TScrParam& p : params) text += (text.empty() ? "" : "; ") + DisplayText(p);
  return text;
}

// "(parameters)", or nothing without any.
std::string ParamList(const TScrParams& params) { return params.empty() ? "" : "(" + Joined(params) + ")"; }

std::string Typed(const std::string& name, const std::string& dataType) { return name + " : " + dataType; }
}  // namespace

std::string DisplayText(const TScrParam& param) {
  const char* prefix = param.Mode == TParamMode::Var ? "var " : param.Mode == TParamMode::Const ? "const " : "";
  std::string text = prefix + Typed(param.Name, param.DataType);
  // The flag decides, not the value: a default that is an empty variant still shows, as "=
  // Unassigned".
  if (param.HasDefaultValue) text += " = " + ValueText(param.DefaultValue);
  return text;
}

std::string TScrFunction::DisplayText() const {
  if (ResultType.empty()) return Format("procedure %s%s;", Name.c_str(), ParamList(Parameters).c_str());
  return Format("function %s%s : %s;", Name.c_str(), ParamList(Parameters).c_str(), ResultType.c_str());
}

std::string TScrMethod::DisplayText() const {
  // Indexed by the numeric value of Kind, so the entries must stay in the order of TMethodKind,
  // and a new kind needs its own entry or the lookup runs past the end.
  static const char* const kForms[] = {"procedure %s%s;",   "function %s%s : %s;",       "constructor %s%s;",
                                       "destructor %s%s;",  "class procedure %s%s;",     "class function %s%s : %s;"};
  // The forms without a result ignore the third argument.
  return Format(kForms[static_cast<int>(Kind)], Name.c_str(), ParamList(Parameters).c_str(), ResultType.c_str());
}

void TScrMethod::SetResultType(std::string resultType) {
  // Taken before the move below, after which the content of resultType is unspecified.
  const bool isFunction = !resultType.empty();
  ResultType = std::move(resultType);
  // Plain and class kinds switch within their own pair: a class procedure given "Integer" becomes
  // a class function, never a plain one. A constructor or destructor stores the result type but
  // keeps its kind.
  if (Kind == TMethodKind::mkProcedure || Kind == TMethodKind::mkFunction)
    Kind = isFunction ? TMethodKind::mkFunction : TMethodKind::mkProcedure;
  else if (Kind == TMethodKind::mkClassProcedure || Kind == TMethodKind::mkClassFunction)
    Kind = isFunction ? TMethodKind::mkClassFunction : TMethodKind::mkClassProcedure;
}

std::string TScrField::DisplayText() const { return Typed(Name, DataType); }

std::string TScrProperty::DisplayText() const {
  std::string params = Parameters.empty() ? "" : "[" + Joined(Parameters) + "]";
  std::string access;
  // IndexType tells whether there is an INDEX constant; IndexValue alone shows nothing. The parts
  // come out as index, read, write, for example "property Size: Integer index 2 read GetSize write
  // SetSize;".
  if (!IndexType.empty()) access += " index " + ValueText(IndexValue);
  if (!ReadAccess.empty()) access += " read " + ReadAccess;
  if (!WriteAccess.empty()) access += " write " + WriteAccess;
  std::string text = Format("property %s%s: %s%s;", Name.c_str(), params.c_str(), DataType.c_str(), access.c_str());
  return IsDefaultProperty() ? text + " default;" : text;
}

std::string TScrClass::DisplayText() const { return Name + " (" + (Ancestor.empty() ? "TObject" : Ancestor) + ")"; }

void TScrClass::SetDefaultProperty(TScrProperty& prop, bool isDefault) {
  // Asking for the flag on a property without index parameters clears it instead, and the early
  // return then leaves the present default property alone.
  prop.IsDefault = isDefault && !prop.Parameters.empty();
  if (!prop.IsDefault) return;
  // Only a property that really became the default takes the flag from the others, which keeps at
  // most one flagged.
  for (auto& other : Properties)
    if (other.get() != &prop) other->IsDefault = false;
}

std::string TScrForward::DisplayText() const { return Format("type %s = class;", Name.c_str()); }

std::string TScrRecord::DisplayText() const { return "Record " + Name; }

std::string TScrArray::DisplayText() const {
  if (IsDynamic()) return Format("%s = array of %s", Name.c_str(), DataType.c_str());
  return Format("%s = array [%d .. %d] of %s", Name.c_str(), LowBound, HighBound, DataType.c_str());
}

void TScrArray::SetIsDynamic(bool dynamic) {
  // Clearing on an array that is already static changes nothing, so bounds 1..5 survive.
  if (dynamic) {
    LowBound = 0;
    HighBound = -1;
  } else if (IsDynamic()) {
    // LowBound is already 0 here, because IsDynamic requires it; raising the upper bound from -1
    // to 0 gives one element.
    HighBound = 0;
  }
}

std::string TScrElement::DisplayText() const {
  // Only a value of its own is shown. An element following "B = 5" counts as 6 but appears as its
  // bare name.
  return IsUserDef ? Name + " = " + std::to_string(UserDefValue) : Name;
}

std::string TScrEnumeration::DisplayText() const {
  std::string elements;
  for (const TScrElement& e : Elements) elements += (elements.empty() ? "" : ", ") + e.DisplayText();
  return Name + " = (" + elements + ")";
}

std::string TScrSynonym::DisplayText() const { return Typed(Name, DataType); }

std::string TScrConstant::DisplayText() const {
  return Format("const %s: %s = %s", Name.c_str(), DataType.c_str(), ValueText(Value).c_str());
}

std::string TScrGlobal::DisplayText() const { return Typed(Name, DataType); }

std::string TScrInstance::DisplayText() const { return Typed(Name, DataType); }

}  // namespace kv

// Families of one shape: Set functions that write a property of the targets a call names and Get
// functions that read it back. Each family brings its own lookup (the effects of an object, a
// library material or one of its parts, a map light); a call whose lookup finds nothing does
// nothing, and a getter's result then keeps its type's default.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/material/gl_color.h"
#include "core/persist/coordinates.h"
#include "game/material_columns.h"
#include "gameapi/basic_classes.h"
#include "script/program_info.h"

namespace kv {

// A parameter as the engine stores it: Floats in single precision, Integers rounded from a Float
// (halves to even), Booleans as they are.
template <class T>
T ParamAs(TProgramInfo& info, const char* param) {
  const TVariant value = info.ReadVarValue(param);
  if constexpr (std::is_same_v<T, float>) return float(value.AsFloat());
  else if constexpr (std::is_same_v<T, bool>) return value.AsBoolean();
  else return value.AsInteger();
}

// The script type of a parameter or result read as T.
template <class T>
constexpr const char* ScriptTypeOf() {
  if constexpr (std::is_same_v<T, float>) return "Float";
  else if constexpr (std::is_same_v<T, bool>) return "Boolean";
  else return "Integer";
}

inline TVariant ResultOf(float value) { return TVariant(double(value)); }
inline TVariant ResultOf(int32_t value) { return TVariant(value); }
inline TVariant ResultOf(bool value) { return TVariant(value); }

// How a Set function writes several components: all at once (one signal), or one component at a
// time through the component setter (a signal for each component that differs).
enum class TComponentWrite { AtOnce, OneByOne };

template <class Target>
class TPropertyHandlers {
public:
  // Serves one call on one target.
  using TServe = std::function<void(Target& target, TProgramInfo& info)>;
  // Makes the handler that runs `serve` on each target a call names.
  using TOnTargets = TFuncEvalEvent (*)(TServe serve);

  // Every function of the family takes `targetParams` first ("const ObjectName: String"), the
  // parameters its lookup reads.
  TPropertyHandlers(TScrUnit& unit, std::string targetParams, TOnTargets onTargets)
      : unit_(unit), targetParams_(std::move(targetParams)), on_(onTargets) {}

  // Declares `name`, whose parameters are the target's and then `moreParams` ("" for none).
  void Handler(const char* name, std::string_view moreParams, const char* result, TServe serve) {
    const std::string params = moreParams.empty() ? targetParams_ : targetParams_ + "; " + std::string(moreParams);
    DeclareGameFunction(unit_, name, params, result, on_(std::move(serve)));
  }

  // `setName` stores the parameter `param` through `set`; `getName` returns `get`. Get and Set
  // are member functions of Target or callables taking a Target&; the value's type names the
  // parameter's and the result's script type.
  template <class Get, class Set>
  void Property(const char* setName, const char* getName, Get get, Set set, const char* param = "Value") {
    using T = std::decay_t<std::invoke_result_t<Get, Target&>>;
    Handler(setName, "const " + std::string(param) + ": " + ScriptTypeOf<T>(), "",
            [set, param](Target& t, TProgramInfo& info) { std::invoke(set, t, ParamAs<T>(info, param)); });
    Handler(getName, "", ScriptTypeOf<T>(),
            [get](Target& t, TProgramInfo& info) { info.WriteResult(ResultOf(std::invoke(get, t))); });
  }

  // `setName` sets the value of the first word in `words` (in table order) equal to the String
  // parameter `param`, compared whole and case-sensitively; no equal word changes nothing.
  // `getName` returns the word of the current value, and nothing for a value without a word.
  template <class E, class Get, class Set>
  void Words(const char* setName, const char* getName, std::span<const std::pair<std::string_view, E>> words, Get get,
             Set set, const char* param) {
    const std::string wordParam = "const " + std::string(param) + ": String";
    Handler(setName, wordParam, "", [words, set, param](Target& t, TProgramInfo& info) {
      const std::string word = info.ReadVarValue(param).AsString();
      for (const auto& [known, value] : words)
        if (word == known) return std::invoke(set, t, value);
    });
    Handler(getName, "", "String", [words, get](Target& t, TProgramInfo& info) {
      const E value = std::invoke(get, t);
      for (const auto& [known, v] : words)
        if (value == v) return info.WriteResult(TVariant(std::string(known)));
    });
  }

  // `setName` stores Red, Green, Blue and Alpha; the getters return one component each.
  template <class Access>
  void Colour(const char* setName, const std::array<const char*, 4>& getNames, Access colour, TComponentWrite write) {
    Handler(setName, "const Red, Green, Blue, Alpha: Float", "", [colour, write](Target& t, TProgramInfo& info) {
      TGLColor& c = *std::invoke(colour, t);
      const float rgba[4] = {ParamAs<float>(info, "Red"), ParamAs<float>(info, "Green"), ParamAs<float>(info, "Blue"),
                             ParamAs<float>(info, "Alpha")};
      if (write == TComponentWrite::AtOnce) return c.SetRGBA(rgba[0], rgba[1], rgba[2], rgba[3]);
      for (int i = 0; i < 4; ++i) c.SetComponent(i, rgba[i]);
    });
    for (int i = 0; i < 4; ++i)
      Handler(getNames[size_t(i)], "", "Float", [colour, i](Target& t, TProgramInfo& info) {
        info.WriteResult(ResultOf(std::invoke(colour, t)->Color()[i]));
      });
  }

  // `setName` stores X, Y and Z: at once as the vector (X, Y, Z, 0), or one by one leaving the
  // fourth component; the getters return one component each.
  template <class Access>
  void Vector(const char* setName, const std::array<const char*, 3>& getNames, Access vector, TComponentWrite write) {
    Handler(setName, "const X, Y, Z: Float", "", [vector, write](Target& t, TProgramInfo& info) {
      TGLCoordinates& v = *std::invoke(vector, t);
      const float xyz[3] = {ParamAs<float>(info, "X"), ParamAs<float>(info, "Y"), ParamAs<float>(info, "Z")};
      if (write == TComponentWrite::AtOnce) return v.SetVectorXYZ(xyz[0], xyz[1], xyz[2]);
      for (int i = 0; i < 3; ++i) v.SetCoordinate(i, xyz[i]);
    });
    for (int i = 0; i < 3; ++i)
      Handler(getNames[size_t(i)], "", "Float", [vector, i](Target& t, TProgramInfo& info) {
        info.WriteResult(ResultOf(std::invoke(vector, t)->AsVector()[i]));
      });
  }

private:
  TScrUnit& unit_;
  std::string targetParams_;
  TOnTargets on_;
};

}  // namespace kv

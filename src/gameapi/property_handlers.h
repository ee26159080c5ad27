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
#include <type_traits>
#include <utility>

#include "core/material/gl_color.h"
#include "core/persist/coordinates.h"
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

inline TVariant ResultOf(float value) { return TVariant(double(value)); }
inline TVariant ResultOf(int32_t value) { return TVariant(value); }
inline TVariant ResultOf(bool value) { return TVariant(value); }

// One fixed English word of an enumerated engine value.
template <class E>
struct TValueWord {
  const char* Word;
  E Value;
};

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

  TPropertyHandlers(TBasicClassesHandlers& handlers, TOnTargets onTargets) : h_(handlers), on_(onTargets) {}

  void Handler(const char* name, TServe serve) { h_.emplace_back(name, on_(std::move(serve))); }

  // `setName` stores the parameter `param` through `set`; `getName` returns `get`. Get and Set
  // are member functions of Target or callables taking a Target&.
  template <class Get, class Set>
  void Property(const char* setName, const char* getName, Get get, Set set, const char* param = "Value") {
    using T = std::decay_t<std::invoke_result_t<Get, Target&>>;
    Handler(setName, [set, param](Target& t, TProgramInfo& info) { std::invoke(set, t, ParamAs<T>(info, param)); });
    Handler(getName, [get](Target& t, TProgramInfo& info) { info.WriteResult(ResultOf(std::invoke(get, t))); });
  }

  // `setName` sets the value of the first word in `words` (in table order) equal to the String
  // parameter `param`, compared whole and case-sensitively; no equal word changes nothing.
  // `getName` returns the word of the current value, and nothing for a value without a word.
  template <class E, class Get, class Set>
  void Words(const char* setName, const char* getName, std::span<const TValueWord<E>> words, Get get, Set set,
             const char* param) {
    Handler(setName, [words, set, param](Target& t, TProgramInfo& info) {
      const std::string word = info.ReadVarValue(param).AsString();
      for (const TValueWord<E>& w : words)
        if (word == w.Word) return std::invoke(set, t, w.Value);
    });
    Handler(getName, [words, get](Target& t, TProgramInfo& info) {
      const E value = std::invoke(get, t);
      for (const TValueWord<E>& w : words)
        if (value == w.Value) return info.WriteResult(TVariant(std::string(w.Word)));
    });
  }

  // `setName` stores Red, Green, Blue and Alpha; the getters return one component each.
  template <class Access>
  void Colour(const char* setName, const std::array<const char*, 4>& getNames, Access colour, TComponentWrite write) {
    Handler(setName, [colour, write](Target& t, TProgramInfo& info) {
      TGLColor& c = *std::invoke(colour, t);
      const float rgba[4] = {ParamAs<float>(info, "Red"), ParamAs<float>(info, "Green"), ParamAs<float>(info, "Blue"),
                             ParamAs<float>(info, "Alpha")};
      if (write == TComponentWrite::AtOnce) return c.SetRGBA(rgba[0], rgba[1], rgba[2], rgba[3]);
      for (int i = 0; i < 4; ++i) c.SetComponent(i, rgba[i]);
    });
    for (int i = 0; i < 4; ++i)
      Handler(getNames[size_t(i)], [colour, i](Target& t, TProgramInfo& info) {
        info.WriteResult(ResultOf(std::invoke(colour, t)->Color()[i]));
      });
  }

  // `setName` stores X, Y and Z: at once as the vector (X, Y, Z, 0), or one by one leaving the
  // fourth component; the getters return one component each.
  template <class Access>
  void Vector(const char* setName, const std::array<const char*, 3>& getNames, Access vector, TComponentWrite write) {
    Handler(setName, [vector, write](Target& t, TProgramInfo& info) {
      TGLCoordinates& v = *std::invoke(vector, t);
      const float xyz[3] = {ParamAs<float>(info, "X"), ParamAs<float>(info, "Y"), ParamAs<float>(info, "Z")};
      if (write == TComponentWrite::AtOnce) return v.SetVectorXYZ(xyz[0], xyz[1], xyz[2]);
      for (int i = 0; i < 3; ++i) v.SetCoordinate(i, xyz[i]);
    });
    for (int i = 0; i < 3; ++i)
      Handler(getNames[size_t(i)], [vector, i](Target& t, TProgramInfo& info) {
        info.WriteResult(ResultOf(std::invoke(vector, t)->AsVector()[i]));
      });
  }

private:
  TBasicClassesHandlers& h_;
  TOnTargets on_;
};

}  // namespace kv

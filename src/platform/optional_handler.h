// TOptionalHandler: an event handler slot the size of one pointer. The handler, once set, is held
// in a std::function of its own on the heap; objects that are many and seldom given a handler
// (colours, coordinates, face properties, textures) pay 8 bytes each instead of a whole
// std::function.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace kv {

template <class TSignature>
class TOptionalHandler;

template <class TResult, class... TArgs>
class TOptionalHandler<TResult(TArgs...)> {
public:
  using TFunction = std::function<TResult(TArgs...)>;

  TOptionalHandler() = default;
  TOptionalHandler(std::nullptr_t) {}
  // Any callable a std::function takes; an empty std::function leaves the slot empty.
  template <class TCallable, class = std::enable_if_t<!std::is_same_v<std::decay_t<TCallable>, TOptionalHandler>>>
  TOptionalHandler(TCallable&& callable) : TOptionalHandler(TFunction(std::forward<TCallable>(callable)), 0) {}
  TOptionalHandler(const TOptionalHandler& other)
      : function_(other.function_ ? std::make_unique<TFunction>(*other.function_) : nullptr) {}
  TOptionalHandler(TOptionalHandler&&) noexcept = default;
  TOptionalHandler& operator=(TOptionalHandler other) noexcept {
    function_ = std::move(other.function_);
    return *this;
  }

  explicit operator bool() const { return function_ != nullptr; }
  // Calls the handler, which must be set.
  TResult operator()(TArgs... args) const { return (*function_)(std::forward<TArgs>(args)...); }

private:
  TOptionalHandler(TFunction function, int)
      : function_(function ? std::make_unique<TFunction>(std::move(function)) : nullptr) {}

  std::unique_ptr<TFunction> function_;
};

}  // namespace kv

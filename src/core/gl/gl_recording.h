// A dispatch table that records every call instead of drawing, for tests of call sequences without a
// context. Creating a TGLCallRecorder installs its table as `GL`; destroying it puts the previous one
// back. Each call is kept as text: the name and its arguments in parentheses, integers in decimal,
// floats with %g, float arrays of known length as [a b c], other pointers as "p".
#pragma once
#include <deque>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "core/gl/gl_binding.h"

namespace kv {

class TGLCallRecorder {
public:
  TGLCallRecorder();
  ~TGLCallRecorder();
  TGLCallRecorder(const TGLCallRecorder&) = delete;
  TGLCallRecorder& operator=(const TGLCallRecorder&) = delete;

  // The calls since construction or the last Clear/Take.
  const std::vector<std::string>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }
  // The calls so far, clearing them.
  std::vector<std::string> Take();
  // The recording table (tests may replace single entries).
  TGLDispatch& Table() { return table_; }

  // Answers of glGetString by name.
  std::string Vendor = "Recorder", Renderer = "Recorder", Version = "1.5", Extensions;
  // Errors glGetError answers, first to last, then 0.
  std::deque<GLenum> PendingErrors;

  // The text a call with these arguments is recorded as.
  template <class... A>
  static std::string Text(const char* name, A... args) {
    std::ostringstream out;
    out << name << '(';
    const char* separator = "";
    ((out << separator << ArgumentText(name, args), separator = ", "), ...);
    (void)separator;
    out << ')';
    return out.str();
  }

  // Used by the stubs.
  static TGLCallRecorder* Current();
  void Record(std::string text) { calls_.push_back(std::move(text)); }
  GLuint NextName() { return ++lastName_; }

private:
  template <class T>
  static std::string ArgumentText(const char* name, T value) {
    if constexpr (std::is_floating_point_v<T>) {
      char text[32];
      std::snprintf(text, sizeof text, "%g", double(value));
      return text;
    } else if constexpr (std::is_same_v<T, const GLfloat*> || std::is_same_v<T, GLfloat*>) {
      return FloatArrayText(name, value);
    } else if constexpr (std::is_pointer_v<T>) {
      return "p";
    } else {
      return std::to_string(value);
    }
  }
  static std::string FloatArrayText(const char* name, const GLfloat* values);

  TGLDispatch table_;
  TGLDispatch* previous_;
  TGLCallRecorder* previousRecorder_;
  std::vector<std::string> calls_;
  GLuint lastName_ = 0;
};

}  // namespace kv

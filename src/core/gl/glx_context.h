// The program's rendering context: a GLX context on an X window (an FLTK TGLWindow) or on a pbuffer.
// Frame-buffer configurations are chosen from the context's settings, relaxing depth, then colour,
// then acceleration until one is found. Every context is created against the process-wide share
// root, so GL objects are shared from creation on and ShareObjectsWith only keeps the books.
#pragma once
#include <string>
#include <vector>

#include "core/gl/gl_context.h"

namespace kv {

class TGLXContext : public TGLContext {
  KV_CLASS(TGLXContext)
public:
  TGLXContext() = default;
  ~TGLXContext() override;

  bool IsCreated() const override { return context_ != nullptr; }
  // Shows the back buffer of a double-buffered window context; nothing for pbuffers.
  void SwapFrameBuffers() override;
  // The drawable rendered to (window or pbuffer); 0 when not created.
  TGLDevice OutputDevice() const override { return drawable_; }
  // The GLX id of the configuration in use; 0 when not created.
  int ConfigID() const { return configID_; }

  // The GLX attribute list, (attribute, value) pairs and a terminating 0.
  const std::vector<int>& IntAttribs() const { return intAttribs_; }
  void ResetIntAttribs();
  // Appends the pair before the terminator.
  void AddIntAttrib(int attribute, int value);
  // Replaces the value of the first pair of that attribute, or appends the pair.
  void ChangeIntAttrib(int attribute, int value);
  // Removes the first pair of that attribute.
  void DropIntAttrib(int attribute);
  // Appends the settings to the attribute list and queries, relaxing depth, colour and acceleration
  // until some configuration matches; the matches, best first.
  std::vector<TGLXConfig> ChooseFormats(int bufferCount);

protected:
  // The configurations matching the attribute list (tests override it to watch the relaxation).
  virtual std::vector<TGLXConfig> QueryFormats();

  void PlatformActivate() override;
  void PlatformDeactivate() override;
  void PlatformCreateOnDevice(TGLDevice device) override;
  void PlatformCreateOffscreen(TGLDevice outputDevice, int width, int height,
                               int bufferCount) override;
  void PlatformShareObjects(TGLContext* other) override;
  void PlatformDiscard() override;

private:
  static void DiscardOnWindowDestroyed(void* context);
  TGLXConfig PickWindowFormat(const std::vector<TGLXConfig>& formats) const;
  void CreateContextOn(TGLDevice drawable, TGLXConfig config);

  std::vector<int> intAttribs_{0};
  TGLXContextHandle context_ = nullptr;
  TGLDevice drawable_ = 0;
  TGLDevice pbuffer_ = 0;
  TGLDevice trackedWindow_ = 0;
  int configID_ = 0;
  int requiredVisualID_ = 0;  // while choosing for a window: its visual; 0 for any
};

// Registers TGLXContext as the class GLContextManager().NewContext() makes.
void RegisterPlatformContextClass();

}  // namespace kv

// TRecordingContext: a rendering context without a platform side, for tests and benchmarks that
// send the engine's GL calls to a recording table (TGLCallRecorder) yet need a context to be
// current: it is created off-screen at once and made current by Activate.
#pragma once
#include "core/gl/gl_context.h"

namespace kv::test {

class TRecordingContext : public TGLContext {
public:
  explicit TRecordingContext(int width = 1, int height = 1) { CreateOffscreen(0, width, height, 1); }
  ~TRecordingContext() override { Discard(); }
  bool IsCreated() const override { return created_; }
  void SwapFrameBuffers() override {}
  TGLDevice OutputDevice() const override { return 0; }

protected:
  void PlatformActivate() override {}
  void PlatformDeactivate() override {}
  void PlatformCreateOnDevice(TGLDevice) override { created_ = true; }
  void PlatformCreateOffscreen(TGLDevice, int, int, int) override { created_ = true; }
  void PlatformShareObjects(TGLContext*) override {}
  void PlatformDiscard() override { created_ = false; }

private:
  bool created_ = false;
};

}  // namespace kv::test

// kvdemo: opens a window on a small scene (a camera, a light and a lit, textured cube) and turns the
// cube with the cadencer in its as-soon-as-possible mode. KV_FRAMES=N ends it after N ticks and
// KV_DT=seconds makes the ticks fixed, for unattended runs.
#include <FL/Fl.H>

#include <cstdio>
#include <memory>

#include "core/view/cadencer.h"
#include "core/gl/gl_binding.h"
#include "core/gl/gl_context_handles.h"
#include "core/scene/light_source.h"
#include "core/gl/render_context_info.h"
#include "core/scene/scene_graph.h"
#include "core/view/scene_viewer.h"
#include "core/gl/state_cache.h"
#include "platform/application.h"
#include "platform/test_hooks.h"

namespace {

using namespace kv;

// A unit cube with normals, textured on every face with a checkerboard made on first use.
class TexturedCube : public TGLBaseSceneObject {
public:
  // Drawn directly: the texture is uploaded once, outside any display list.
  explicit TexturedCube(TComponent* owner) : TGLBaseSceneObject(owner) { SetObjectStyle(osDirectDraw); }

  void EmitGeometry(TRenderContextInfo& rci) override {
    if (texture_.Handle() == 0) Upload();
    rci.glStates->EnableCached(stTexture2D);
    rci.glStates->BindTextureCached(0, GL_TEXTURE_2D, texture_.Handle());
    GL->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Per face: the normal, then four corners counter-clockwise seen from outside.
    struct Face {
      float normal[3];
      float corners[4][3];
    };
    static const Face faces[6] = {
        {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
        {{0, 0, -1}, {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}},
        {{1, 0, 0}, {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}},
        {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
        {{0, 1, 0}, {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},
        {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
    };
    static const float texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GL->glBegin(GL_QUADS);
    for (const Face& face : faces) {
      GL->glNormal3fv(face.normal);
      for (int i = 0; i < 4; ++i) {
        GL->glTexCoord2fv(texCoords[i]);
        GL->glVertex3f(0.5f * face.corners[i][0], 0.5f * face.corners[i][1], 0.5f * face.corners[i][2]);
      }
    }
    GL->glEnd();
    rci.glStates->DisableCached(stTexture2D);
  }

private:
  void Upload() {
    constexpr int kSize = 64;
    static unsigned char pixels[kSize][kSize][3];
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const bool light = ((x / 8) + (y / 8)) % 2 == 0;
        pixels[y][x][0] = light ? 240 : 200;
        pixels[y][x][1] = light ? 200 : 60;
        pixels[y][x][2] = light ? 60 : 40;
      }
    texture_.ObtainHandle();
    GL->glBindTexture(GL_TEXTURE_2D, texture_.Handle());
    GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GL->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kSize, kSize, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
  }

  TGLTextureHandle texture_;
};

}  // namespace

int main() {
  try {
    const TTestHooks& hooks = TestHooks();
    TComponent owner;
    auto* scene = new TGLSceneGraph(&owner);
    auto* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
    camera->SetPositionXYZ(0, 1.5f, 4);
    auto* cube = TGLBaseSceneObject::CreateAsChild<TexturedCube>(scene->Objects());
    camera->SetTargetObject(cube);
    auto* light = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(scene->Objects());
    light->SetLightStyle(lsOmni);
    light->SetPositionXYZ(3, 4, 5);

    auto* viewer = new TGLSceneViewer(&owner, 0, 0, 640, 480);
    viewer->label("Korvanta demo");
    viewer->SetCamera(camera);
    viewer->Buffer().SetBackgroundColor(0x402010);

    auto* cadencer = new TGLCadencer(&owner);
    if (hooks.FixedDeltaTime > 0) cadencer->SetFixedDeltaTime(hooks.FixedDeltaTime);
    long long ticks = 0;
    cadencer->OnProgress = [&](TObject*, double deltaTime, double) {
      cube->Turn(float(deltaTime * 60));
      cube->Pitch(float(deltaTime * 25));
      if (hooks.Frames > 0 && ++ticks >= hooks.Frames) {
        cadencer->SetEnabled(false);
        viewer->hide();
      }
    };
    viewer->show();
    cadencer->SetScene(scene);
    Fl::run();
    std::printf("%lld ticks, %.1f frames per second\n", ticks, double(viewer->CurrentFrameRate()));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvdemo: %s\n", e.what());
    return 1;
  }
}

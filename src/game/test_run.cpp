// Test hooks of the game: tick count, fixed ticks, screenshot and dump.
#include "game/test_run.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "collision/user_interface.h"
#include "core/gl/gl_binding.h"
#include "core/gl/resolved_frame.h"
#include "collision/dce_colliders.h"
#include "core/image/platform_helpers.h"
#include "core/scene/scene_graph.h"
#include "core/scene/scene_object_kinds.h"
#include "core/view/cadencer.h"
#include "core/view/full_screen_viewer.h"
#include "core/view/keyboard.h"
#include "core/view/scene_viewer.h"
#include "game/game_session.h"
#include "gui/windows_bitmap_font.h"
#include "mesh/actor.h"
#include "platform/memory_peak.h"
#include "platform/text_utils.h"
#include "world/dummy_cube.h"

namespace kv {

// Drives a game run for automated tests by counting ticks, feeding the cadencer an artificial
// clock, and writing screenshots and a text dump. Attach comes first and sets up held keys and
// fixed ticks; CadencerStarted then gives the clock its first push, and each AfterTick pushes it
// again. The tick count and summed time link these steps: they decide which keys are held, when a
// shot is due, when the view closes and what the dump reports.
TTestRun::~TTestRun() {
  // The key callback set in Attach captures `this`, so it has to be replaced before the object is
  // gone.
  if (!hooks_.HeldKeys.empty()) SetExtraHeldKeys({});
}

void TTestRun::Attach(TGameSession& game) {
  TGameParts& form = game.Parts();
  if (!hooks_.HeldKeys.empty())
    SetExtraHeldKeys([this](int virtualKey) { return hooks_.KeyHeldAtTick(virtualKey, ticks_ + 1); });
  // Without a fixed step the cadencer keeps its own time reference, and AdvanceClock is never
  // called.
  if (hooks_.FixedDeltaTime <= 0) return;
  form.GLCadencer1->SetTimeReference(cmExternal);
  form.GLCadencer1->SetFixedDeltaTime(hooks_.FixedDeltaTime);
}

// AfterTick moves the clock only once a tick has run, so the first tick needs this push.
void TTestRun::CadencerStarted(TGLCadencer& cadencer) {
  if (hooks_.FixedDeltaTime > 0) AdvanceClock(cadencer, cadencer.ScaledTime());
}

// Adds the distance to the target instead of setting the target, so a constant offset between
// outside and scaled time does no harm. With a step of 0.02, time_ 0.04 and scaledTimeNow 0.05,
// the target is 0.07 and the clock moves by 0.02.
void TTestRun::AdvanceClock(TGLCadencer& cadencer, double scaledTimeNow) {
  // One and a half steps ahead of the steps taken: the next tick takes exactly one step, and
  // rounding can never leave it short of one.
  outsideClock_ += time_ + 1.5 * hooks_.FixedDeltaTime - scaledTimeNow;
  cadencer.SetCurrentTime(outsideClock_);
}

void TTestRun::AfterTick(TGameSession& game, double deltaTime, double newTime) {
  TGameParts& form = game.Parts();
  // Counted before the comparisons below, so a shot with Tick 1 is taken at the end of the first
  // tick. time_ must likewise be updated before AdvanceClock reads it.
  ++ticks_;
  time_ += deltaTime;
  if (hooks_.FixedDeltaTime > 0) AdvanceClock(*form.GLCadencer1, newTime);
  for (const TShotHook& shot : hooks_.Shots)
    if (ticks_ == shot.Tick) WriteShot(game, shot.File);
  // Comes after the shots, so one due on the last tick is still written. Frames of 0 sets no
  // limit.
  if (hooks_.Frames > 0 && ticks_ >= hooks_.Frames) game.View().Close();
}

void TTestRun::WriteShot(TGameSession& game, const std::string& file) const {
  TGLSceneBuffer& buffer = game.Parts().GameViewer->Buffer();
  const int width = buffer.Width(), height = buffer.Height();
  std::vector<uint8_t> pixels;
  // Read inside a pass, before the buffers swap.
  auto postRender = buffer.PostRender;
  // The wrapper runs the existing handler first, so the picture includes what that draws. It
  // captures locals by reference and must not stay installed after this method returns.
  buffer.PostRender = [&](TObject* sender) {
    if (postRender) postRender(sender);
    pixels.resize(size_t(width) * size_t(height) * 3);
    // GL pads rows to 4 bytes by default: a row 801 pixels wide takes 2403 bytes but would be
    // stored as 2404, overrunning the buffer and skewing the picture.
    GL->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const TResolvedFrame frame(0, 0, width, height);
    GL->glReadPixels(frame.X(), frame.Y(), width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  };
  // Catching here lets the handler be restored below even when the pass throws.
  try {
    buffer.Render();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "KV_SHOT: %s\n", error.what());
  }
  buffer.PostRender = postRender;
  // Still empty when the pass ended before PostRender ran, or when the viewer has no area.
  if (pixels.empty()) {
    std::fprintf(stderr, "KV_SHOT: the game viewer has no picture to write\n");
    return;
  }
  // GL rows run bottom-up.
  stbi_flip_vertically_on_write(1);
  if (!stbi_write_png(file.c_str(), width, height, 3, pixels.data(), width * 3))
    std::fprintf(stderr, "KV_SHOT: cannot write \"%s\"\n", file.c_str());
}

namespace {

std::string Triple(float a, float b, float c) { return Format("%g,%g,%g", double(a), double(b), double(c)); }

std::string FontText(const TFont& font) {
  std::string style;
  // Names are joined in this fixed order, so bold plus underline reads "bold,underline" whatever
  // order the flags were set in.
  for (auto [flag, name] : {std::pair{fsBold, "bold"}, {fsItalic, "italic"}, {fsUnderline, "underline"}})
    if (font.Style() & flag) style += (style.empty() ? "" : ",") + std::string(name);
  return Format("%s\t%d\t$%08X\t%s", font.Name().c_str(), font.Size(), font.Color(),
                style.empty() ? "regular" : style.c_str());
}

// The object's collision body as "static,<shape>" or "dynamic,<slide|bounce>", with ",passable" for
// one that is not solid; empty without one.
std::string ColliderText(TGLBaseSceneObject& object) {
  if (!object.HasBehaviours()) return {};
  // Indexed by Shape(), so the order here must follow the values of that enumeration.
  static const char* const kShapes[] = {"ellipsoid", "box", "freeform", "terrain"};
  for (int i = 0; i < object.Behaviours().Count(); ++i) {
    TGLBaseBehaviour* behaviour = object.Behaviours().BehaviourAt(i);
    std::string text;
    if (auto* body = dynamic_cast<TGLDCEStatic*>(behaviour))
      text = std::string("static,") + kShapes[body->Shape()];
    else if (auto* dynamicBody = dynamic_cast<TGLDCEDynamic*>(behaviour))
      text = dynamicBody->SlideOrBounce() == csbSlide ? "dynamic,slide" : "dynamic,bounce";
    else
      continue;
    // Only the two collider classes reach this cast; other behaviours were skipped. The first
    // collider found decides the text.
    return static_cast<TGLDCECollider*>(behaviour)->Solid() ? text : text + ",passable";
  }
  return {};
}

// The heading of `axis`, the object's absolute axis that the Up key walks it against: the degrees
// from +Z towards +X in the ground plane, then that axis whole.
std::string HeadingText(const TVector4f& axis) {
  // With x as the first argument, +Z gives 0 and +X gives 90. An axis along -X gives -90, which
  // the next line turns into 270.
  const double degrees = std::atan2(double(axis.x), double(axis.z)) * 180 / 3.14159265358979323846;
  return Format("%g\t%s", degrees < 0 ? degrees + 360 : degrees, Triple(axis.x, axis.y, axis.z).c_str());
}

// An actor's playing animation and its frame.
std::string AnimationText(const TGLActor& actor) {
  return Format("%s\t%d", actor.ActiveAnimationName().c_str(), actor.CurrentFrame());
}

// Writes an object before its children, so the depth column is enough to rebuild the tree. The
// material column stays empty for objects that are not TGLCustomSceneObject.
void DumpObject(std::string& out, TGLBaseSceneObject& object, int depth) {
  std::string material;
  if (auto* custom = dynamic_cast<TGLCustomSceneObject*>(&object)) material = custom->Material()->LibMaterialName();
  out += Format("object\t%d\t%s\t%s\t%s\t%s\t%s\t%d\t%lld\t%s\t%s\n", depth, object.Name().c_str(),
                object.ClassName(), Triple(object.Position()->X(), object.Position()->Y(), object.Position()->Z()).c_str(),
                Triple(object.PitchAngle(), object.TurnAngle(), object.RollAngle()).c_str(),
                Triple(object.Scale()->X(), object.Scale()->Y(), object.Scale()->Z()).c_str(), object.Visible() ? 1 : 0,
                object.Tag(), material.c_str(), ColliderText(object).c_str());
  for (int i = 0; i < object.ChildCount(); ++i) DumpObject(out, *object.ChildAt(i), depth + 1);
}

}  // namespace

std::string TTestRun::DumpText(const TGameSession& session) const {
  const TGameState& s = session.State();
  const TGameParts& form = session.Parts();
  const TMemoryPeak memory = MemoryPeak();
  std::string out = Format("ticks\t%lld\ntime\t%.6g\nmemory\t%lld\t%s\n", ticks_, time_, (long long)memory.Bytes, memory.Kind);
  // Each state line is "game", the key and the value, separated by tabs; a value may itself hold
  // tabs and so span several columns.
  auto game = [&](const char* key, const std::string& value) { out += Format("game\t%s\t%s\n", key, value.c_str()); };
  game("ExecutableName", s.ExecutableName);
  game("CurrentMapPath", s.CurrentMapPath);
  game("ProjectType", s.CurrentProjectType);
  game("ActorFormat", s.ProjectActorFormat);
  game("KeyCodes", Format("%d,%d,%d,%d,%d,%d", s.KeyCodes[0], s.KeyCodes[1], s.KeyCodes[2], s.KeyCodes[3],
                          s.KeyCodes[4], s.KeyCodes[5]));
  game("Clipping", Format("%d\t%d", s.ProjectClipping ? 1 : 0, s.ProjectClippingDistance));
  game("DebugAllowed", s.ProjectDebugAllowed ? "1" : "0");
  game("FullScreenSize", Format("%dx%d", form.GLFullScreenViewer1->Width(), form.GLFullScreenViewer1->Height()));
  game("Font", FontText(form.GLWindowsBitmapFont1->Font()));
  game("FPSFont", FontText(form.GLWindowsBitmapFont2->Font()));
  game("MouseSpeed", Format("%g", double(form.GLUserInterface1->MouseSpeed())));
  game("MouseLook", form.GLUserInterface1->Steering() ? "1" : "0");
  game("CursorCount", std::to_string(MouseCursorCount()));
  game("CustomCursor", s.CustomCursor ? "1" : "0");
  game("Started", s.GameStarted ? "1" : "0");
  // The MD3 character walks along its y axis, the single mesh along its direction (z).
  const bool md3 = s.ProjectActorFormat == "MD3";
  if (form.Player)
    game("PlayerHeading", HeadingText(md3 ? form.Player->AbsoluteUp() : form.Player->AbsoluteDirection()));
  // Both forms give four columns: legs animation and frame, then torso animation and frame. A
  // single mesh fills the first two, and its two trailing tabs keep the others as empty columns.
  if (md3 && form.Legs && form.Torso)
    game("PlayerAnimation", AnimationText(*form.Legs) + "\t" + AnimationText(*form.Torso));
  else if (form.MainActor)
    game("PlayerAnimation", AnimationText(*form.MainActor) + "\t\t");
  // The root itself is not listed; its direct children start at depth 0.
  TGLBaseSceneObject* root = form.GameScene->Objects();
  for (int i = 0; i < root->ChildCount(); ++i) DumpObject(out, *root->ChildAt(i), 0);
  return out;
}

void TTestRun::WriteDump(const TGameSession& game) const {
  if (hooks_.DumpFile.empty()) return;
  // Binary mode keeps "\n" as written on every platform, and an earlier dump is replaced.
  std::ofstream file(hooks_.DumpFile, std::ios::binary | std::ios::trunc);
  file << DumpText(game);
  // A failed open leaves the stream in a failed state, so this one check covers opening as well as
  // writing.
  if (!file.flush()) std::fprintf(stderr, "KV_DUMP: cannot write \"%s\"\n", hooks_.DumpFile.c_str());
}

}  // namespace kv

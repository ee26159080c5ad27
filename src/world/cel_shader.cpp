// The cel shader: its shade texture, its vertex program and its two passes.
#include "world/cel_shader.h"

#include "core/gl/gl_context_handles.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/image/graphics.h"
#include "core/material/texture.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TGLCelShader, TGLShader)

void LoadARBProgram(GLenum target, const std::string& text, GLuint& name) {
  // Extension checks come before any GL call, so a throw here leaves the name untouched and no
  // program created.
  if (target == GL_VERTEX_PROGRAM_ARB && !GLCaps.ARB_vertex_program)
    throw Exception("GL_ARB_vertex_program required!");
  if (target == GL_FRAGMENT_PROGRAM_ARB && !GLCaps.ARB_fragment_program)
    throw Exception("GL_ARB_fragment_program required!");
  DrainGLErrors();  // an error left by others is not this program's
  GL->glGenProgramsARB(1, &name);
  GL->glBindProgramARB(target, name);
  GL->glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.data());
  // GL reports -1 for a program it accepted and otherwise the offset where it failed, so 0 is
  // already an error.
  GLint errorPosition = -1;
  GL->glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
  if (errorPosition > -1) {
    const auto* error = reinterpret_cast<const char*>(GL->glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    // The message is built first because it uses both the program name and the driver's error
    // string, and the steps after it clear the name.
    const std::string message = Format("ARB Program Error - [Handle: %u][Pos: %d][Error %s]", name, errorPosition,
                                       error ? error : "");
    // A refused program is not kept: its name would be bound again at the next use.
    GL->glDeleteProgramsARB(1, &name);
    name = 0;
    // A refused program also raises a GL error; clearing it keeps a later check from blaming
    // unrelated code.
    DrainGLErrors();
    throw Exception(message);
  }
  RaiseOnGLError();
}

TGLCelShader::TGLCelShader(TComponent* owner)
    : TGLShader(owner),
      outlineColor_(std::make_unique<TGLColor>(nullptr, TVector4f{0, 0, 0, 1}, [this](TObject*) { SignalChange(this); })),
      shadeTexture_(std::make_unique<TGLTexture>(nullptr)) {
  SetShaderStyle(ssLowLevel);
  // Nearest filtering keeps the edges between shades hard, where linear filtering would blend
  // neighbouring texels. Without wrapping, the negative coordinates of surfaces turned away from
  // the light do not come round to the bright end. Modulate multiplies the shade with the diffuse
  // colour the vertex program outputs.
  shadeTexture_->SetMinFilter(miNearest);
  shadeTexture_->SetMagFilter(maNearest);
  shadeTexture_->SetTextureWrap(twNone);
  shadeTexture_->SetTextureMode(tmModulate);
  shadeTexture_->SetDisabled(false);
}

TGLCelShader::~TGLCelShader() {
  ReleaseShader();  // deletes the program in its context while this class's DoRelease still runs
  DestroyVertexProgram();
}

void TGLCelShader::Loaded() {
  TGLShader::Loaded();
  BuildShadeTexture();
}

void TGLCelShader::SetCelShaderOptions(TGLCelShaderOptions options) {
  if (options == options_) return;
  options_ = options;
  BuildShadeTexture();
  SignalChange(this);  // the release deletes the program in its own context
  // The program text depends on csoTextured, so one compiled for the old options cannot be kept.
  // When the release has already deleted it, this call finds the name 0 and returns.
  DestroyVertexProgram();
}

void TGLCelShader::SetOutlineWidth(float width) {
  if (width == outlineWidth_) return;
  outlineWidth_ = width;
  SignalChange(this);
}

void TGLCelShader::SetOutlineColor(const TGLColor* color) {
  // Passing the shader's own colour object changes nothing. Any other pointer is read at once, so
  // it must not be null.
  if (color == outlineColor_.get()) return;
  outlineColor_->SetColorVector(color->Color());
}

void TGLCelShader::BuildShadeTexture() {
  // The built flag stays false here, so each use asks again and the texture is built once the
  // option is taken away. Until then the content of ShadeTexture is left to the caller.
  if (options_ & csoNoBuildShadeTexture) return;
  constexpr int kWidth = 128;
  TBitmap steps(kWidth, 1, TPixelFormat::pf32bit);
  uint8_t* pixel = steps.ScanLine(0);
  for (int i = 0; i < kWidth; ++i, pixel += 4) {
    // Each texel stands for an intensity of 2 * i, from 0 to 254. Without a handler, texel 40 (80)
    // becomes 150, texel 60 (120) becomes 170, texel 100 (200) becomes 230 and texel 120 (240)
    // becomes 255.
    auto intensity = uint8_t((256 / kWidth) * i);
    if (OnGetIntensity) {
      OnGetIntensity(this, intensity);
    } else {
      intensity = intensity > 230 ? 255 : intensity > 150 ? 230 : intensity > 100 ? uint8_t(intensity + 50) : 150;
    }
    pixel[0] = pixel[1] = pixel[2] = intensity;
    pixel[3] = 1;
  }
  // A picture image keeps its pixels for every later upload of the texture.
  shadeTexture_->SetImage(nullptr);
  // The cast is unchecked: it relies on Image() giving a picture image after the image was set to
  // null.
  static_cast<TGLPictureImage*>(shadeTexture_->Image())->AssignObject(&steps);
  shadeTextureBuilt_ = true;
}

std::string TGLCelShader::GenerateVertexProgram() const {
  // The light is brought into object space with the inverse modelview matrix, so vertices and
  // normals can be used as they come. The dot product of the two unit vectors is the shade
  // coordinate: 0.8 falls in texel 102 of 128, whose intensity 204 is drawn as 230. The
  // position-invariant option gives the same depths as fixed-function drawing, which the outline
  // pass needs because it runs without this program.
  std::string text =
      "!!ARBvp1.0\r\n"
      "OPTION ARB_position_invariant;\r\n"
      "PARAM mvinv[4] = { state.matrix.modelview.inverse };\r\n"
      "PARAM lightPos = program.local[0];\r\n"
      "TEMP temp, light, normal;\r\n"
      "   DP4 light.x, mvinv[0], lightPos;\r\n"
      "   DP4 light.y, mvinv[1], lightPos;\r\n"
      "   DP4 light.z, mvinv[2], lightPos;\r\n"
      "   ADD light, light, -vertex.position;\r\n"
      "   DP3 temp.x, light, light;\r\n"
      "   RSQ temp.x, temp.x;\r\n"
      "   MUL light, temp.x, light;\r\n"
      "   DP3 temp, vertex.normal, vertex.normal;\r\n"
      "   RSQ temp.x, temp.x;\r\n"
      "   MUL normal, temp.x, vertex.normal;\r\n"
      "   MOV result.color, state.material.diffuse;\r\n";
  // The shade coordinate's other components are set too: left unwritten they are undefined, and a
  // driver that leaves q at 0 divides the coordinate away.
  text += options_ & csoTextured ? "   MOV result.texcoord[0], vertex.texcoord[0];\r\n"
                                   "   MOV result.texcoord[1].yzw, {0, 0, 0, 1};\r\n"
                                   "   DP3 result.texcoord[1].x, normal, light;\r\n"
                                 : "   MOV result.texcoord[0].yzw, {0, 0, 0, 1};\r\n"
                                   "   DP3 result.texcoord[0].x, normal, light;\r\n";
  return text + "END";
}

void TGLCelShader::DestroyVertexProgram() {
  if (programName_ == 0) return;
  // GL can be called only with a current context; the name is zeroed either way, so the next use
  // compiles again.
  if (ActiveRenderingContext()) GL->glDeleteProgramsARB(1, &programName_);
  programName_ = 0;  // without a context the name went with it
}

void TGLCelShader::DoBeginUse(TRenderContextInfo& rci, TObject*) {
  if (!shadeTextureBuilt_) BuildShadeTexture();
  // Compiling comes before PushAttrib, so a failure leaves no pushed state behind. Disabling the
  // shader keeps a program that cannot compile from being tried again at every use.
  if (programName_ == 0) {
    try {
      LoadARBProgram(GL_VERTEX_PROGRAM_ARB, GenerateVertexProgram(), programName_);
    } catch (...) {
      SetEnabled(false);
      throw;
    }
  }
  TGLStateCache& states = *rci.glStates;
  // The saved groups also cover what the outline pass changes, such as line width, polygon mode,
  // culling, depth function and blending. They are restored once, when the last pass ends.
  states.PushAttrib(GL_CURRENT_BIT | GL_LINE_BIT | GL_POLYGON_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT |
                    GL_COLOR_BUFFER_BIT | GL_HINT_BIT);
  states.ForceState(stLighting, false);
  states.ForceState(stVertexProgram, true);
  TVector4f light;
  // GL returns the light's position in eye space, which is why the vertex program applies the
  // inverse modelview matrix to it.
  GL->glGetLightfv(GL_LIGHT0, GL_POSITION, &light.x);
  GL->glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, 0, &light.x);
  GL->glBindProgramARB(GL_VERTEX_PROGRAM_ARB, programName_);
  if (options_ & csoTextured)
    shadeTexture_->PrepareRenderSecondUnit(rci, nullptr);
  else
    shadeTexture_->PrepareRender(rci);
  // Both flags are set up for DoEndUse, which runs once per pass and uses them to tell the shaded
  // pass from the outline pass.
  outlinePassPending_ = (options_ & csoOutlines) != 0;
  textureToUnbind_ = true;
}

bool TGLCelShader::DoEndUse(TRenderContextInfo& rci) {
  TGLStateCache& states = *rci.glStates;
  states.ForceState(stVertexProgram, false);
  // With outlines DoEndUse runs twice, but the texture was prepared only once, so the flag keeps
  // the second call from finishing it again.
  if (textureToUnbind_) {
    if (options_ & csoTextured)
      shadeTexture_->FinishRenderSecondUnit(rci, nullptr);
    else
      shadeTexture_->FinishRender(rci);
    textureToUnbind_ = false;
  }
  // With csoOutlines the first call goes on to set up the outline and returns true to have the
  // object drawn again; the second finds nothing pending, restores the state and returns false.
  // Without outlines the first call already ends here.
  if (!outlinePassPending_) {
    states.PopAttrib();  // what DoBeginUse pushed
    return false;
  }
  BeginOutlinePass(states);
  return true;
}

// Back faces as smooth lines in the outline colour over the shaded front faces.
void TGLCelShader::BeginOutlinePass(TGLStateCache& states) {
  states.ForceState(stTexture2D, false);
  // Smooth lines put their edge coverage into alpha, so they need blending with the blend function
  // set below.
  states.ForceState(stBlend, true);
  states.ForceState(stLineSmooth, true);
  states.ForceState(stCullFace, true);
  GL->glPolygonMode(GL_BACK, GL_LINE);
  // Front faces are culled and back faces drawn as lines. Lines behind the shaded surface fail the
  // depth test, which leaves the rim.
  GL->glCullFace(GL_FRONT);
  GL->glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Edges shared by front and back faces have the depth already stored by the shaded pass, so
  // equal depths must pass.
  GL->glDepthFunc(GL_LEQUAL);
  // Lighting is still off from DoBeginUse and 2D texturing was turned off above, so the lines take
  // this colour directly.
  GL->glColor4fv(outlineColor_->ColorAddress());
  GL->glLineWidth(outlineWidth_);
  // Cleared so that the next DoEndUse ends the use instead of asking for another outline pass.
  outlinePassPending_ = false;
}

}  // namespace kv

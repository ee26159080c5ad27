// "OpenGL1x": the OpenGL enumerants as Cardinal constants, and fixed-function calls that go to the
// GL dispatch table with their converted arguments. The calls act on whatever context is current;
// OpenGL's own error state is left for the caller, and the engine's state cache is not told.
#include "core/gl/gl_binding.h"
#include "platform/text_utils.h"
#include "scriptbind/binding_helpers.h"
#include "scriptbind/binding_units.h"

namespace kv {

namespace {

struct TGLConstant {
  const char* Name;
  uint32_t Value;
};

// The OpenGL registry's values of the enumerants scripts may name.
constexpr TGLConstant kGLConstants[] = {
#include "scriptbind/gl_constants.inc"
};

// The entry point, or a run-time error when the driver lacks it (an extension's).
template <class F>
F Entry(F entry, const char* name) {
  // The check runs when a script makes the call, not when the unit is declared. A script that
  // names an extension's function still compiles on a driver without it and fails only on reaching
  // that call.
  if (!entry) throw Exception(Format("OpenGL function %s is not available", name));
  return entry;
}
// KV_GL(glEnd)() becomes Entry(GL->glEnd, "glEnd")(). The table is read again at each call, so a
// handler does not hold on to an entry point from an earlier moment. The entry is also checked
// before the arguments in the second parentheses are read, so a missing function is reported
// first.
#define KV_GL(name) Entry(GL->name, #name)

// Arguments are found by name, so the string given here must be spelled as in the Params list of
// the same row. The order in which a handler reads them does not matter.
float F(TProgramInfo& i, const char* name) { return FloatArg(i, name); }
// Takes both forms a Cardinal can have. The Float 4294967295 gives 0xFFFFFFFF, and the Integer -1
// gives the same bits.
uint32_t C(TProgramInfo& i, const char* name) { return CardinalArg(i, name); }

// One row of the procedure list: the name scripts call, the declared parameters, and the handler
// that converts them and makes the GL call.
struct TGLProcedure {
  const char* Name;
  TScrParams Params;
  TFuncEvalEvent Run;
};

// Turns name and type pairs into by-value parameters, so a row can list them in the order scripts
// pass them. The type names are plain text here and have to be known in the table when the row is
// declared.
TScrParams Params(std::initializer_list<std::pair<const char*, const char*>> list) {
  TScrParams params;
  for (auto [name, type] : list) params.push_back(Param(name, type));
  return params;
}

// Each row ties a script name to a handler with no captures, so nothing is shared between
// programs. A row has no place for a result type, and DeclareSymbols declares every one without a
// result, so a GL function that returns a value does not fit this list. A new row needs the same
// spelling in three places: the script name, the KV_GL entry and the parameter names read by the
// handler.
std::vector<TGLProcedure> Procedures() {
  const char* const Card = "Cardinal";
  const char* const Flt = "Float";
  return {
      {"glPushAttrib", Params({{"mask", Card}}), [](TProgramInfo& i) { KV_GL(glPushAttrib)(C(i, "mask")); }},
      {"glPopAttrib", {}, [](TProgramInfo&) { KV_GL(glPopAttrib)(); }},
      {"glPushClientAttrib", Params({{"mask", Card}}),
       [](TProgramInfo& i) { KV_GL(glPushClientAttrib)(C(i, "mask")); }},
      {"glPopClientAttrib", {}, [](TProgramInfo&) { KV_GL(glPopClientAttrib)(); }},
      {"glEnable", Params({{"cap", Card}}), [](TProgramInfo& i) { KV_GL(glEnable)(C(i, "cap")); }},
      {"glDisable", Params({{"cap", Card}}), [](TProgramInfo& i) { KV_GL(glDisable)(C(i, "cap")); }},
      {"glEnableClientState", Params({{"aarray", Card}}),
       [](TProgramInfo& i) { KV_GL(glEnableClientState)(C(i, "aarray")); }},
      {"glDisableClientState", Params({{"aarray", Card}}),
       [](TProgramInfo& i) { KV_GL(glDisableClientState)(C(i, "aarray")); }},
      {"glMatrixMode", Params({{"mode", Card}}), [](TProgramInfo& i) { KV_GL(glMatrixMode)(C(i, "mode")); }},
      {"glPushMatrix", {}, [](TProgramInfo&) { KV_GL(glPushMatrix)(); }},
      {"glPopMatrix", {}, [](TProgramInfo&) { KV_GL(glPopMatrix)(); }},
      {"glLoadIdentity", {}, [](TProgramInfo&) { KV_GL(glLoadIdentity)(); }},
      {"glLoadMatrixf", Params({{"m", "TMatrix"}}),
       [](TProgramInfo& i) {
         // The matrix is a named local so that Data() points to storage that lives through the
         // call. OpenGL copies the sixteen floats before it returns, so nothing has to outlive the
         // handler.
         const TMatrix m = MatrixArg(i, "m");
         KV_GL(glLoadMatrixf)(m.Data());
       }},
      {"glTranslatef", Params({{"x", Flt}, {"y", Flt}, {"z", Flt}}),
       [](TProgramInfo& i) { KV_GL(glTranslatef)(F(i, "x"), F(i, "y"), F(i, "z")); }},
      {"glRotatef", Params({{"angle", Flt}, {"x", Flt}, {"y", Flt}, {"z", Flt}}),
       [](TProgramInfo& i) { KV_GL(glRotatef)(F(i, "angle"), F(i, "x"), F(i, "y"), F(i, "z")); }},
      {"glScalef", Params({{"x", Flt}, {"y", Flt}, {"z", Flt}}),
       [](TProgramInfo& i) { KV_GL(glScalef)(F(i, "x"), F(i, "y"), F(i, "z")); }},
      {"glShadeModel", Params({{"mode", Card}}), [](TProgramInfo& i) { KV_GL(glShadeModel)(C(i, "mode")); }},
      {"glCullFace", Params({{"mode", Card}}), [](TProgramInfo& i) { KV_GL(glCullFace)(C(i, "mode")); }},
      {"glFrontFace", Params({{"mode", Card}}), [](TProgramInfo& i) { KV_GL(glFrontFace)(C(i, "mode")); }},
      {"glPolygonMode", Params({{"face", Card}, {"mode", Card}}),
       [](TProgramInfo& i) { KV_GL(glPolygonMode)(C(i, "face"), C(i, "mode")); }},
      {"glBegin", Params({{"mode", Card}}), [](TProgramInfo& i) { KV_GL(glBegin)(C(i, "mode")); }},
      {"glEnd", {}, [](TProgramInfo&) { KV_GL(glEnd)(); }},
      {"glColor3f", Params({{"red", Flt}, {"green", Flt}, {"blue", Flt}}),
       [](TProgramInfo& i) { KV_GL(glColor3f)(F(i, "red"), F(i, "green"), F(i, "blue")); }},
      {"glColor4f", Params({{"red", Flt}, {"green", Flt}, {"blue", Flt}, {"alpha", Flt}}),
       [](TProgramInfo& i) { KV_GL(glColor4f)(F(i, "red"), F(i, "green"), F(i, "blue"), F(i, "alpha")); }},
      {"glNormal3f", Params({{"x", Flt}, {"y", Flt}, {"z", Flt}}),
       [](TProgramInfo& i) { KV_GL(glNormal3f)(F(i, "x"), F(i, "y"), F(i, "z")); }},
      {"glVertex3f", Params({{"x", Flt}, {"y", Flt}, {"z", Flt}}),
       [](TProgramInfo& i) { KV_GL(glVertex3f)(F(i, "x"), F(i, "y"), F(i, "z")); }},
      {"glTexCoord1f", Params({{"s", Flt}}), [](TProgramInfo& i) { KV_GL(glTexCoord1f)(F(i, "s")); }},
      {"glTexCoord2f", Params({{"s", Flt}, {"t", Flt}}),
       [](TProgramInfo& i) { KV_GL(glTexCoord2f)(F(i, "s"), F(i, "t")); }},
      {"glTexCoord3f", Params({{"s", Flt}, {"t", Flt}, {"r", Flt}}),
       [](TProgramInfo& i) { KV_GL(glTexCoord3f)(F(i, "s"), F(i, "t"), F(i, "r")); }},
      {"glTexCoord4f", Params({{"s", Flt}, {"t", Flt}, {"r", Flt}, {"q", Flt}}),
       [](TProgramInfo& i) { KV_GL(glTexCoord4f)(F(i, "s"), F(i, "t"), F(i, "r"), F(i, "q")); }},
      {"glLineWidth", Params({{"width", Flt}}), [](TProgramInfo& i) { KV_GL(glLineWidth)(F(i, "width")); }},
      {"glMultiTexCoord1fARB", Params({{"target", Card}, {"s", Flt}}),
       [](TProgramInfo& i) { KV_GL(glMultiTexCoord1fARB)(C(i, "target"), F(i, "s")); }},
      {"glMultiTexCoord2fARB", Params({{"target", Card}, {"s", Flt}, {"t", Flt}}),
       [](TProgramInfo& i) { KV_GL(glMultiTexCoord2fARB)(C(i, "target"), F(i, "s"), F(i, "t")); }},
      {"glMultiTexCoord3fARB", Params({{"target", Card}, {"s", Flt}, {"t", Flt}, {"r", Flt}}),
       [](TProgramInfo& i) { KV_GL(glMultiTexCoord3fARB)(C(i, "target"), F(i, "s"), F(i, "t"), F(i, "r")); }},
      {"glMultiTexCoord4fARB", Params({{"target", Card}, {"s", Flt}, {"t", Flt}, {"r", Flt}, {"q", Flt}}),
       [](TProgramInfo& i) {
         // The ARB entry points belong to an extension, so this is where a null entry is most to
         // be expected. The script then gets an error that names the function instead of a jump
         // through a null pointer.
         KV_GL(glMultiTexCoord4fARB)(C(i, "target"), F(i, "s"), F(i, "t"), F(i, "r"), F(i, "q"));
       }},
      {"glActiveTextureARB", Params({{"target", Card}}),
       [](TProgramInfo& i) { KV_GL(glActiveTextureARB)(C(i, "target")); }},
      {"glClientActiveTextureARB", Params({{"target", Card}}),
       [](TProgramInfo& i) { KV_GL(glClientActiveTextureARB)(C(i, "target")); }},
      {"glTexEnvf", Params({{"target", Card}, {"pname", Card}, {"param", Flt}}),
       [](TProgramInfo& i) { KV_GL(glTexEnvf)(C(i, "target"), C(i, "pname"), F(i, "param")); }},
      {"glTexEnvi", Params({{"target", Card}, {"pname", Card}, {"param", "Integer"}}),
       [](TProgramInfo& i) { KV_GL(glTexEnvi)(C(i, "target"), C(i, "pname"), IntArg(i, "param")); }},
      {"glBlendFunc", Params({{"sfactor", Card}, {"dfactor", Card}}),
       [](TProgramInfo& i) { KV_GL(glBlendFunc)(C(i, "sfactor"), C(i, "dfactor")); }},
      {"glDepthFunc", Params({{"func", Card}}), [](TProgramInfo& i) { KV_GL(glDepthFunc)(C(i, "func")); }},
      // Only the low 8 bits are OpenGL's boolean.
      {"glDepthMask", Params({{"flag", "Byte"}}),
       [](TProgramInfo& i) { KV_GL(glDepthMask)(static_cast<GLboolean>(IntArg(i, "flag") & 0xFF)); }},
      {"glDepthRange", Params({{"znear", Flt}, {"zfar", Flt}}),
       [](TProgramInfo& i) {
         // glDepthRange takes doubles, so the values bypass F, which would round them to single
         // precision: 0.1 would arrive as about 0.1000000015.
         KV_GL(glDepthRange)(i.ReadVarValue("znear").AsFloat(), i.ReadVarValue("zfar").AsFloat());
       }},
      {"glStencilFunc", Params({{"func", Card}, {"ref", "Integer"}, {"mask", Card}}),
       [](TProgramInfo& i) { KV_GL(glStencilFunc)(C(i, "func"), IntArg(i, "ref"), C(i, "mask")); }},
      {"glStencilMask", Params({{"mask", Card}}), [](TProgramInfo& i) { KV_GL(glStencilMask)(C(i, "mask")); }},
      {"glStencilOp", Params({{"fail", Card}, {"zfail", Card}, {"zpass", Card}}),
       [](TProgramInfo& i) { KV_GL(glStencilOp)(C(i, "fail"), C(i, "zfail"), C(i, "zpass")); }},
      {"glLogicOp", Params({{"opcode", Card}}), [](TProgramInfo& i) { KV_GL(glLogicOp)(C(i, "opcode")); }},
  };
}

// An unsigned integer base type, unless the name is visible already. The engine's integers are
// 32-bit signed, so these types take their values as variants do: integers, and past 2^31 - 1 the
// Float of the unsigned number; they convert from and to the other base types as Variant does.
void DeclareUnsignedType(TSymbolTable& table, const char* name) {
  // The lookup lets a type of that name from elsewhere stand instead of adding a second one. The
  // new type is a variant underneath and starts as the integer 0.
  if (!table.Lookup(name)) table.Add(std::make_unique<TBaseSymbol>(name, btVariant, TVariant(0)));
}

// Values past the signed range are held as Floats, so that they read as the unsigned number.
TVariant CardinalValue(uint32_t value) {
  // 0x7FFFFFFF stays the Integer 2147483647, while 0x80000000 becomes the Float 2147483648 rather
  // than the Integer -2147483648. A double holds every 32-bit unsigned number exactly, so
  // CardinalArg gets back the same bits.
  return value <= 0x7FFFFFFFu ? TVariant(static_cast<int32_t>(value)) : TVariant(static_cast<double>(value));
}

}  // namespace

// The order matters: the constants hold a pointer to the Cardinal type and the procedures name
// Cardinal and Byte in their parameters, so both types are declared first. TMatrix, which
// glLoadMatrixf takes, comes from the VectorGeometry dependency.
void TScrOpenGL1xUnit::DeclareSymbols(TSymbolTable& table) {
  DeclareUnsignedType(table, "Cardinal");
  DeclareUnsignedType(table, "Byte");
  // The lookup finds either the type just added or one that was visible before. The cast relies on
  // the name standing for a type.
  auto* cardinal = static_cast<TTypeSymbol*>(table.Lookup("Cardinal"));
  for (const TGLConstant& c : kGLConstants)
    table.Add(std::make_unique<TConstSymbol>(c.Name, cardinal, TData{CardinalValue(c.Value)}));
  // The loop keeps the returned list alive until its end and moves each handler out of it. The
  // empty result type makes each entry a procedure.
  for (TGLProcedure& p : Procedures()) DeclareHostFunction(table, p.Name, p.Params, "", std::move(p.Run));
}

}  // namespace kv

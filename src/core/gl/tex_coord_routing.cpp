// Texture-coordinate routing: one set of procedures per mode, made from three templates.
#include "core/gl/tex_coord_routing.h"

#include <type_traits>
#include <utility>

#include "platform/assertion.h"

namespace kv {

namespace {

// Builds one table of fifteen procedures per routing mode at compile time and switches mode by
// copying a table into XGL. The routing functions check the ban on unit 1 and the multitexture
// extension, then hand the mode to SetMode. Inside an update SetMode only notes the mode in
// pendingMode, and the outermost End routes it again. The variables here are shared by the whole
// program, not kept per context.
TMapTexCoordMode currentMode = mtcmUndefined;
// Meaningful only while updateCount is above 0; the outermost Begin fills it.
TMapTexCoordMode pendingMode = mtcmUndefined;
int updateCount = 0;
// Read by the mtcmArbitrary procedures at every call, so a new list works at once even when the
// mode stays the same and XGL is not copied.
std::vector<GLenum> arbitraryUnits;
std::vector<TMapTexCoordMode> modeStack;
bool secondUnitForbidden = false;

// The bare function pointer type of a dispatch member, without reference or const, so that the
// specialisations below can match it and deduce the argument list.
template <auto Member>
using TMemberType = std::remove_cvref_t<decltype(std::declval<TGLDispatch&>().*Member)>;

// Coordinates: the plain call for unit 0, the multitexture call with its unit for the others.
template <TMapTexCoordMode M, auto Plain, auto Multi, class F = TMemberType<Plain>>
struct TCoordRoute;
template <TMapTexCoordMode M, auto Plain, auto Multi, class... A>
struct TCoordRoute<M, Plain, Multi, void (*)(A...)> {
  // The tests are decided at compile time, so each mode keeps just its own calls; for mtcmNull the
  // body is empty.
  static void Call(A... a) {
    if constexpr (M == mtcmMain || M == mtcmDual) (GL->*Plain)(a...);
    if constexpr (M == mtcmSecond || M == mtcmDual) (GL->*Multi)(GL_TEXTURE1_ARB, a...);
    if constexpr (M == mtcmArbitrary)
      for (GLenum unit : arbitraryUnits) (GL->*Multi)(unit, a...);
  }
};

// Unit state: the plain call with the unit selected by `Select`, then unit 0 selected again.
template <TMapTexCoordMode M, auto Select, auto Plain, class F = TMemberType<Plain>>
struct TUnitRoute;
template <TMapTexCoordMode M, auto Select, auto Plain, class... A>
struct TUnitRoute<M, Select, Plain, void (*)(A...)> {
  static void Call(A... a) {
    if constexpr (M == mtcmMain || M == mtcmDual) (GL->*Plain)(a...);
    // Unit 0 is selected again because the state cache and plain calls count on it being active.
    if constexpr (M == mtcmSecond || M == mtcmDual) {
      (GL->*Select)(GL_TEXTURE1_ARB);
      (GL->*Plain)(a...);
      (GL->*Select)(GL_TEXTURE0_ARB);
    }
    if constexpr (M == mtcmArbitrary) {
      for (GLenum unit : arbitraryUnits) {
        (GL->*Select)(unit);
        (GL->*Plain)(a...);
      }
      (GL->*Select)(GL_TEXTURE0_ARB);
    }
  }
};

// OpenGL has two unit selectors: texture generation and enables follow the active unit, coordinate
// arrays and client states the client active one.
template <TMapTexCoordMode M, auto Plain>
using TServerRoute = TUnitRoute<M, &TGLDispatch::glActiveTextureARB, Plain>;
template <TMapTexCoordMode M, auto Plain>
using TClientRoute = TUnitRoute<M, &TGLDispatch::glClientActiveTextureARB, Plain>;

template <TMapTexCoordMode M>
constexpr TXGLRoutes RoutesOf() {
  using D = TGLDispatch;
  // Positional, so the order must be that of the fields in TXGLRoutes. Exchanging two entries of
  // one signature, such as glEnable and glDisable, would still compile.
  return {
      &TCoordRoute<M, &D::glTexCoord2f, &D::glMultiTexCoord2fARB>::Call,
      &TCoordRoute<M, &D::glTexCoord2fv, &D::glMultiTexCoord2fvARB>::Call,
      &TCoordRoute<M, &D::glTexCoord3f, &D::glMultiTexCoord3fARB>::Call,
      &TCoordRoute<M, &D::glTexCoord3fv, &D::glMultiTexCoord3fvARB>::Call,
      &TCoordRoute<M, &D::glTexCoord4f, &D::glMultiTexCoord4fARB>::Call,
      &TCoordRoute<M, &D::glTexCoord4fv, &D::glMultiTexCoord4fvARB>::Call,
      &TServerRoute<M, &D::glTexGenf>::Call,
      &TServerRoute<M, &D::glTexGenfv>::Call,
      &TServerRoute<M, &D::glTexGeni>::Call,
      &TServerRoute<M, &D::glTexGeniv>::Call,
      &TClientRoute<M, &D::glTexCoordPointer>::Call,
      &TClientRoute<M, &D::glEnableClientState>::Call,
      &TClientRoute<M, &D::glDisableClientState>::Call,
      &TServerRoute<M, &D::glEnable>::Call,
      &TServerRoute<M, &D::glDisable>::Call,
  };
}

// Indexed by TMapTexCoordMode; the undefined mode drops calls like the null mode.
constexpr TXGLRoutes routesByMode[] = {RoutesOf<mtcmNull>(), RoutesOf<mtcmNull>(),
                                       RoutesOf<mtcmMain>(), RoutesOf<mtcmDual>(),
                                       RoutesOf<mtcmSecond>(), RoutesOf<mtcmArbitrary>()};

// Makes the mode current, or only records it inside an update.
void SetMode(TMapTexCoordMode mode) {
  // XGL stays untouched during an update, so geometry sent meanwhile still uses the old set of
  // procedures.
  if (updateCount > 0) {
    pendingMode = mode;
    return;
  }
  if (mode == currentMode) return;
  currentMode = mode;
  XGL = routesByMode[mode];
}

void RequireMultitexture() {
  KV_ASSERT_MSG(GLCaps.ARB_multitexture, "GL_ARB_multitexture is needed to route to other units");
}

// Applies a mode through its own routing operation.
void RouteByMode(TMapTexCoordMode mode) {
  // Going through the public functions applies the ban on unit 1 anew: mtcmDual becomes the main
  // unit while it is in force.
  switch (mode) {
    case mtcmNull: RouteTexCoordsToNull(); break;
    case mtcmMain: RouteTexCoordsToMainUnit(); break;
    case mtcmDual: RouteTexCoordsToBothUnits(); break;
    case mtcmSecond: RouteTexCoordsToSecondUnit(); break;
    // A copy, because RouteTexCoordsToUnits clears arbitraryUnits before it reads its argument.
    case mtcmArbitrary: RouteTexCoordsToUnits(std::vector<GLenum>(arbitraryUnits)); break;
    default: KV_ASSERT_MSG(false, "Unknown texture-coordinate mode");
  }
}

}  // namespace

// The initialiser also sets currentMode, so that mode and table agree from the start and SetMode's
// early return holds.
TXGLRoutes XGL = [] {
  currentMode = mtcmNull;
  return routesByMode[mtcmNull];
}();

TMapTexCoordMode CurrentTexCoordMode() { return currentMode; }

void RouteTexCoordsToNull() { SetMode(mtcmNull); }

void RouteTexCoordsToMainUnit() { SetMode(mtcmMain); }

void RouteTexCoordsToSecondUnit() {
  if (secondUnitForbidden) return RouteTexCoordsToNull();
  RequireMultitexture();
  SetMode(mtcmSecond);
}

void RouteTexCoordsToBothUnits() {
  if (secondUnitForbidden) return RouteTexCoordsToMainUnit();
  RequireMultitexture();
  SetMode(mtcmDual);
}

void RouteTexCoordsToUnits(const std::vector<GLenum>& units) {
  arbitraryUnits.clear();
  for (GLenum unit : units)
    if (!(secondUnitForbidden && unit == GL_TEXTURE1_ARB)) arbitraryUnits.push_back(unit);
  // Needed even for a list with unit 0 alone, since this mode sends coordinates through the
  // multitexture calls.
  RequireMultitexture();
  SetMode(mtcmArbitrary);
}

void RouteTexCoordsToUnitMask(int mask) {
  std::vector<GLenum> units;
  // Mask 5 has bits 0 and 2 and yields GL_TEXTURE0_ARB and GL_TEXTURE0_ARB + 2.
  for (int k = 0; k < 8; ++k)
    if (mask & (1 << k)) units.push_back(GL_TEXTURE0_ARB + GLenum(k));
  RouteTexCoordsToUnits(units);
}

// With the main unit in force (1) and mask 4 the result is 5, units 0 and 2. The mode becomes
// mtcmArbitrary whatever it was, and there must be a mode that feeds units.
void AddTexCoordUnitsToRouting(int mask) { RouteTexCoordsToUnitMask(mask | TexCoordUnitMask()); }

int TexCoordUnitMask() {
  switch (updateCount > 0 ? pendingMode : currentMode) {
    case mtcmMain: return 1;
    case mtcmDual: return 3;
    case mtcmSecond: return 2;
    case mtcmArbitrary: {
      int mask = 0;
      for (GLenum unit : arbitraryUnits) mask |= 1 << (unit - GL_TEXTURE0_ARB);
      return mask;
    }
    default: KV_ASSERT_MSG(false, "No texture units in this texture-coordinate mode"); return 0;
  }
}

void DisableSecondTextureUnitMapping() { secondUnitForbidden = true; }

void EnableSecondTextureUnitMapping() { secondUnitForbidden = false; }

bool SecondTextureUnitMappingDisabled() { return secondUnitForbidden; }

void BeginTexCoordRoutingUpdate() {
  // Only the outermost Begin copies the mode, so nested ones keep what was already recorded, and
  // an update that routes nothing ends without a change.
  if (updateCount++ == 0) pendingMode = currentMode;
}

void EndTexCoordRoutingUpdate() {
  KV_ASSERT_MSG(updateCount > 0, "Unbalanced texture-coordinate routing update");
  // The count drops before routing; were it still above 0, SetMode would record the mode again
  // instead of applying it.
  if (--updateCount > 0 || pendingMode == currentMode) return;
  KV_ASSERT_MSG(pendingMode != mtcmUndefined, "Undefined texture-coordinate mode");
  RouteByMode(pendingMode);
}

void PushTexCoordMapping() {
  KV_ASSERT_MSG(updateCount == 0, "Texture-coordinate routing update open");
  modeStack.push_back(currentMode);
}

void PopTexCoordMapping() {
  KV_ASSERT_MSG(updateCount == 0, "Texture-coordinate routing update open");
  KV_ASSERT_MSG(!modeStack.empty(), "Texture-coordinate mapping stack is empty");
  // The ban on unit 1 counts as it stands now, not at the push, and mtcmArbitrary comes back with
  // the present unit list.
  RouteByMode(modeStack.back());
  modeStack.pop_back();
}

}  // namespace kv

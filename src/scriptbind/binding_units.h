// The code-built units that give game scripts the engine: "VectorGeometry" (TVector, TMatrix and
// the vector maths), "Classes" (TPersistent, TComponent over the platform's components),
// "SceneGraph" (TGLCoordinates, TGLBaseSceneObject over the scene graph) and "OpenGL1x" (GL
// constants and fixed-function calls through the GL dispatch table). None keeps engine objects of
// its own. The two without classes build their tables once and share them (their handlers keep no
// per-program state, and OpenGL1x's 1,376 constants would otherwise be declared again for every
// object script); the two with classes declare theirs anew for every compilation.
#pragma once
#include "script/script_engine.h"

namespace kv {

class TScrVectorGeometryUnit : public TScrUnitComponent {
public:
  TScrVectorGeometryUnit() : TScrUnitComponent("VectorGeometry") { StaticSymbols = true; }
  void DeclareSymbols(TSymbolTable& table) override;
};

class TScrClassesUnit : public TScrUnitComponent {
public:
  TScrClassesUnit() : TScrUnitComponent("Classes") {}
  void DeclareSymbols(TSymbolTable& table) override;
};

class TScrSceneGraphUnit : public TScrUnitComponent {
public:
  TScrSceneGraphUnit() : TScrUnitComponent("SceneGraph") { DependencyNames = {"Classes", "VectorGeometry"}; }
  void DeclareSymbols(TSymbolTable& table) override;
};

class TScrOpenGL1xUnit : public TScrUnitComponent {
public:
  TScrOpenGL1xUnit() : TScrUnitComponent("OpenGL1x") {
    DependencyNames = {"VectorGeometry"};
    StaticSymbols = true;
  }
  void DeclareSymbols(TSymbolTable& table) override;
};

}  // namespace kv

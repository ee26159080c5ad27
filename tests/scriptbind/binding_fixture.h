// An engine with the four engine units attached and a unit "TestObjects" whose function Root hands
// the test's component (or scene object) to the script, wrapped as the game wraps engine objects,
// and whose FreeRoot deletes it.
#pragma once
#include <string>

#include "platform/component.h"
#include "script/program.h"
#include "script/script_unit.h"
#include "scriptbind/binding_units.h"
#include "scriptbind/engine_object_link.h"
#include "scriptlib/script_libraries.h"

namespace kv::testing {

class TBindingEngine {
public:
  TBindingEngine() {
    RegisterScriptLibraries();
    for (TScrUnitComponent* unit : std::initializer_list<TScrUnitComponent*>{&GL, &Scene, &Vectors, &Classes})
      unit->Script.Set(&Engine);
    Objects.DependencyNames = {"Classes"};
    Objects.AddFunction("Root", {}, "TComponent", [this](TProgramInfo& info) {
      info.WriteResult(info.WrapExternalObject(TEngineObjectLink::For(Root), false, false));
    });
    Objects.AddProcedure("FreeRoot", {}, [this](TProgramInfo&) {
      delete Root;
      Root = nullptr;
    });
    Objects.Script.Set(&Engine);
  }

  // What the script printed, then its messages ("|" before each).
  std::string Run(const std::string& text) {
    std::unique_ptr<TProgram> prog = Engine.Compile(text);
    prog->Execute();
    std::string out = prog->Result() ? prog->Result()->Text : "";
    for (int i = 0; i < prog->Msgs.Count(); ++i) out += "|" + prog->Msgs.Msgs(i).Text;
    return out;
  }

  TComponent* Root = nullptr;
  TScriptEngine Engine;
  TScrOpenGL1xUnit GL;
  TScrSceneGraphUnit Scene;
  TScrVectorGeometryUnit Vectors;
  TScrClassesUnit Classes;
  TScrUnit Objects{"TestObjects"};
};

// Script helpers that print vectors as "x y z w" (R: rounded), matrices as rows joined by "/" and
// booleans as True or False.
inline const char* const kHelpers = R"(
  function V(v: TVector): String;
  begin
    Result := FloatToStr(v[0]) + ' ' + FloatToStr(v[1]) + ' ' + FloatToStr(v[2]) + ' ' + FloatToStr(v[3]);
  end;
  function R(v: TVector): String;
  begin
    Result := IntToStr(Round(v[0])) + ' ' + IntToStr(Round(v[1])) + ' ' + IntToStr(Round(v[2])) + ' ' +
      IntToStr(Round(v[3]));
  end;
  function B(b: Boolean): String;
  begin
    if b then Result := 'True' else Result := 'False';
  end;
  function M(m: TMatrix): String;
  begin
    Result := V(m[0]) + '/' + V(m[1]) + '/' + V(m[2]) + '/' + V(m[3]);
  end;
)";

}  // namespace kv::testing

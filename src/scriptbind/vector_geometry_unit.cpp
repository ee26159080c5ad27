// "VectorGeometry": TVector and TMatrix, and the engine's vector maths over them. Arguments are
// rounded to single precision on the way in, as the engine computes in singles.
#include "core/math/matrix_geometry.h"
#include "core/math/vector_geometry.h"
#include "scriptbind/binding_helpers.h"
#include "scriptbind/binding_units.h"

namespace kv {

namespace {

// The Float arguments as given, without rounding (VectorMake, SetVector).
void WriteExact(TProgramInfo& info, const IInfo& target) {
  // A name's place in this list is the index it is written to, so x goes to element 0 and w to
  // element 3. A routine that uses this function must declare Float parameters under these four
  // names.
  const char* names[] = {"x", "y", "z", "w"};
  for (int i = 0; i < 4; ++i) target->Element({i})->SetValue(TVariant(info.ReadVarValue(names[i]).AsFloat()));
}

// One row of the table that DeclareSymbols registers: script name, parameter list, result type
// name and the code to run.
struct TRoutine {
  const char* Name;
  TScrParams Params;
  // Empty for a routine that returns nothing and hands its values back through a var parameter,
  // such as SetVector or InvertMatrix.
  const char* Result;
  TFuncEvalEvent Run;
};

// Builds a new table on each call, so the caller may move parts out of the rows. The names a Run
// body reads are plain strings that must match the parameters declared in the same row; the
// compiler does not check this.
std::vector<TRoutine> Routines() {
  const TScrParam xyzw[] = {Param("x", "Float"), Param("y", "Float"), Param("z", "Float"), Param("w", "Float")};
  auto v = [](const char* n) { return Param(n, "TVector"); };
  auto f = [](const char* n) { return Param(n, "Float"); };
  auto m = [](const char* n) { return Param(n, "TMatrix"); };
  // Makes the body shared by the three single-axis rotations. The function pointer is captured by
  // value, so the body stays valid after Routines returns; a row that uses it must call its
  // parameter "angle".
  auto rotation = [](TMatrix (*create)(float)) {
    return [create](TProgramInfo& i) { WriteMatrixResult(i, create(FloatArg(i, "angle"))); };
  };
  return {
      {"VectorMake", {xyzw[0], xyzw[1], xyzw[2], xyzw[3]}, "TVector",
       [](TProgramInfo& i) { WriteExact(i, i.Vars("Result")); }},
      {"SetVector", {VarParam("v", "TVector"), xyzw[0], xyzw[1], xyzw[2], xyzw[3]}, "",
       [](TProgramInfo& i) { WriteExact(i, i.Vars("v")); }},
      {"VectorAdd", {v("v1"), v("v2")}, "TVector",
       [](TProgramInfo& i) { WriteVectorResult(i, VectorAdd(VectorArg(i, "v1"), VectorArg(i, "v2"))); }},
      {"VectorSubtract", {v("v1"), v("v2")}, "TVector",
       [](TProgramInfo& i) { WriteVectorResult(i, VectorSubtract(VectorArg(i, "v1"), VectorArg(i, "v2"))); }},
      {"VectorScale", {v("v"), f("f")}, "TVector",
       [](TProgramInfo& i) { WriteVectorResult(i, VectorScale(VectorArg(i, "v"), FloatArg(i, "f"))); }},
      {"CombineVector", {VarParam("vr", "TVector"), v("v"), VarParam("f", "Float")}, "",
       [](TProgramInfo& i) {
         // The work is done on local copies, and the script's variables are written only at the
         // end. Both vr and v are therefore read before anything changes, even if a script passes
         // one variable for both.
         TVector4f vr = VectorArg(i, "vr");
         float factor = FloatArg(i, "f");
         CombineVector(vr, VectorArg(i, "v"), factor);
         WriteScriptVector(i.Vars("vr"), vr);
         // The value comes back from a single, so the script's variable may change even where
         // CombineVector leaves factor alone: 0.1 returns as about 0.10000000149.
         i.WriteVarValue("f", static_cast<double>(factor));
       }},
      {"VectorCombine", {v("v1"), v("v2"), f("f1"), f("f2")}, "TVector",
       [](TProgramInfo& i) {
         WriteVectorResult(i, VectorCombine(VectorArg(i, "v1"), VectorArg(i, "v2"), FloatArg(i, "f1"), FloatArg(i, "f2")));
       }},
      {"VectorCombine3", {v("v1"), v("v2"), v("v3"), f("f1"), f("f2"), f("f3")}, "TVector",
       [](TProgramInfo& i) {
         WriteVectorResult(i, VectorCombine3(VectorArg(i, "v1"), VectorArg(i, "v2"), VectorArg(i, "v3"), FloatArg(i, "f1"), FloatArg(i, "f2"),
                                     FloatArg(i, "f3")));
       }},
      {"VectorDotProduct", {v("v1"), v("v2")}, "Float",
       [](TProgramInfo& i) {
         i.WriteResult(static_cast<double>(VectorDotProduct(VectorArg(i, "v1"), VectorArg(i, "v2"))));
       }},
      {"VectorCrossProduct", {v("v1"), v("v2")}, "TVector",
       [](TProgramInfo& i) { WriteVectorResult(i, VectorCrossProduct(VectorArg(i, "v1"), VectorArg(i, "v2"))); }},
      {"VectorNormalize", {v("v")}, "TVector", [](TProgramInfo& i) { WriteVectorResult(i, VectorNormalize(VectorArg(i, "v"))); }},
      {"VectorTransform", {v("v"), m("m")}, "TVector",
       [](TProgramInfo& i) { WriteVectorResult(i, VectorTransform(VectorArg(i, "v"), MatrixArg(i, "m"))); }},
      {"InvertMatrix", {VarParam("mat", "TMatrix")}, "",
       [](TProgramInfo& i) {
         // The matrix is read into a local, changed in place and written back whole. What
         // InvertMatrix leaves in mat is what the script's variable receives.
         TMatrix mat = MatrixArg(i, "mat");
         InvertMatrix(mat);
         WriteScriptMatrix(i.Vars("mat"), mat);
       }},
      {"TransposeMatrix", {VarParam("mat", "TMatrix")}, "",
       [](TProgramInfo& i) {
         TMatrix mat = MatrixArg(i, "mat");
         TransposeMatrix(mat);
         WriteScriptMatrix(i.Vars("mat"), mat);
       }},
      {"MatrixMultiply", {m("m1"), m("m2")}, "TMatrix",
       [](TProgramInfo& i) { WriteMatrixResult(i, MatrixMultiply(MatrixArg(i, "m1"), MatrixArg(i, "m2"))); }},
      {"CreateScaleMatrix", {v("v")}, "TMatrix", [](TProgramInfo& i) { WriteMatrixResult(i, CreateScaleMatrix(VectorArg(i, "v"))); }},
      {"CreateTranslationMatrix", {v("v")}, "TMatrix",
       [](TProgramInfo& i) { WriteMatrixResult(i, CreateTranslationMatrix(VectorArg(i, "v"))); }},
      {"CreateScaleAndTranslationMatrix", {v("scale"), v("offset")}, "TMatrix",
       [](TProgramInfo& i) { WriteMatrixResult(i, CreateScaleAndTranslationMatrix(VectorArg(i, "scale"), VectorArg(i, "offset"))); }},
      {"CreateRotationMatrixX", {f("angle")}, "TMatrix", rotation(&CreateRotationMatrixX)},
      {"CreateRotationMatrixY", {f("angle")}, "TMatrix", rotation(&CreateRotationMatrixY)},
      {"CreateRotationMatrixZ", {f("angle")}, "TMatrix", rotation(&CreateRotationMatrixZ)},
      {"CreateRotationMatrix", {v("anAxis"), f("angle")}, "TMatrix",
       [](TProgramInfo& i) { WriteMatrixResult(i, CreateRotationMatrix(VectorArg(i, "anAxis"), FloatArg(i, "angle"))); }},
  };
}

}  // namespace

// The order matters: TVector is built on Float and TMatrix on the TVector symbol, and the routines
// name both types in their parameter lists, so the types are added first. The bounds 0 and 3 give
// four elements, matching the indices WriteExact uses; a TMatrix is four such vectors.
void TScrVectorGeometryUnit::DeclareSymbols(TSymbolTable& table) {
  auto* floatType = static_cast<TTypeSymbol*>(table.Lookup("Float"));
  auto* vector = table.Add(std::make_unique<TStaticArraySymbol>("TVector", floatType, 0, 3));
  table.Add(std::make_unique<TStaticArraySymbol>("TMatrix", vector, 0, 3));
  // The loop keeps the temporary table alive until it ends, and the rows are not used again, so
  // moving Run out of them is fine.
  for (TRoutine& r : Routines()) DeclareHostFunction(table, r.Name, r.Params, r.Result, std::move(r.Run));
}

}  // namespace kv

// The unit VectorGeometry from scripts: each routine's result, single-precision rounding on the way
// through the engine, and var parameters written back.
#include <gtest/gtest.h>

#include "binding_fixture.h"

namespace kv {
namespace {

// Expression is script source that yields a string. It is pasted into a Print call, so it must not
// end with a semicolon.
struct TCase {
  const char* Expression;
  const char* Printed;
};

// Vectors are multiplied from the left, with the translation in the fourth row: 1 2 3 moved by 10
// 20 30 gives 11 22 33. In MatrixMultiply the first factor acts first, so the translation of 1 is
// not doubled by the scale. The dot product counts the fourth component (1 + 1 = 2), while the
// cross product and normalizing return 0 there. 3 0 4 has length 5, giving 0.6 and 0.8 in single
// precision.
TEST(VectorGeometry, RoutinesGiveTheEngineResults) {
  const TCase cases[] = {
      {"V(VectorMake(1, 2, 3, 4))", "1 2 3 4"},
      {"V(VectorMake(0.1, 0, 0, 0))", "0.1 0 0 0"},  // kept exactly: no engine call
      {"V(VectorAdd(VectorMake(0.1, 1, 2, 3), VectorMake(0, 1, 1, 1)))", "0.100000001490116 2 3 4"},
      {"V(VectorSubtract(VectorMake(5, 5, 5, 5), VectorMake(1, 2, 3, 4)))", "4 3 2 1"},
      {"V(VectorScale(VectorMake(1, 2, 3, 4), 2))", "2 4 6 8"},
      {"V(VectorCombine(VectorMake(1, 0, 0, 0), VectorMake(0, 1, 0, 0), 2, 3))", "2 3 0 0"},
      {"V(VectorCombine3(VectorMake(1, 0, 0, 0), VectorMake(0, 1, 0, 0), VectorMake(0, 0, 1, 1), 2, 3, 4))",
       "2 3 4 4"},
      {"FloatToStr(VectorDotProduct(VectorMake(1, 0, 0, 1), VectorMake(1, 0, 0, 1)))", "2"},
      {"V(VectorCrossProduct(VectorMake(1, 0, 0, 7), VectorMake(0, 1, 0, 7)))", "0 0 1 0"},
      {"V(VectorNormalize(VectorMake(3, 0, 4, 9)))", "0.600000023841858 0 0.800000011920929 0"},
      {"V(VectorTransform(VectorMake(1, 2, 3, 1), CreateTranslationMatrix(VectorMake(10, 20, 30, 0))))",
       "11 22 33 1"},
      {"M(CreateScaleMatrix(VectorMake(2, 3, 4, 9)))", "2 0 0 0/0 3 0 0/0 0 4 0/0 0 0 1"},
      {"M(CreateTranslationMatrix(VectorMake(5, 6, 7, 0)))", "1 0 0 0/0 1 0 0/0 0 1 0/5 6 7 1"},
      {"M(CreateScaleAndTranslationMatrix(VectorMake(2, 2, 2, 0), VectorMake(1, 2, 3, 0)))",
       "2 0 0 0/0 2 0 0/0 0 2 0/1 2 3 1"},
      {"M(MatrixMultiply(CreateScaleMatrix(VectorMake(2, 2, 2, 0)), CreateTranslationMatrix(VectorMake(1, 0, 0, 0))))",
       "2 0 0 0/0 2 0 0/0 0 2 0/1 0 0 1"},
      // Half turns, in radians, whatever the sense of rotation.
      {"R(VectorTransform(VectorMake(1, 0, 0, 0), CreateRotationMatrixZ(Pi)))", "-1 0 0 0"},
      {"R(VectorTransform(VectorMake(0, 1, 0, 0), CreateRotationMatrixX(Pi)))", "0 -1 0 0"},
      {"R(VectorTransform(VectorMake(0, 0, 1, 0), CreateRotationMatrixY(Pi)))", "0 0 -1 0"},
      {"R(VectorTransform(VectorMake(1, 0, 0, 0), CreateRotationMatrix(VectorMake(0, 0, 1, 0), Pi)))", "-1 0 0 0"},
  };
  // One engine serves the whole table; Run compiles a fresh program for each expression, so no
  // script variables carry over.
  testing::TBindingEngine bind;
  for (const TCase& c : cases) {
    std::string out = bind.Run(std::string(testing::kHelpers) + "Print(" + c.Expression + ");");
    EXPECT_EQ(out, c.Printed) << c.Expression;
  }
}

// SetVector keeps 0.1 as it is, but CombineVector goes through single precision: 1 + 2 * 0.5 is 2,
// and 0.1 + 1 prints as 1.10000002384186. The factor f comes back unchanged. A matrix that cannot
// be inverted, here with a zero scale on x, turns into the identity. Transposing twice restores
// the layout, though 0.1 stays rounded from the first pass. Inverting the scales 2, 4 and 8 gives
// 0.5, 0.25 and 0.125, which are exact in binary.
TEST(VectorGeometry, VarParametersAreWrittenBack) {
  testing::TBindingEngine bind;
  EXPECT_EQ(bind.Run(std::string(testing::kHelpers) + R"(
    var a: TVector; SetVector(a, 1, 2, 3, 0.1); Print(V(a) + ';');
    var f: Float; f := 0.5; CombineVector(a, VectorMake(2, 2, 2, 2), f); Print(V(a) + ';' + FloatToStr(f) + ';');
    var singular: TMatrix; singular := CreateScaleMatrix(VectorMake(0, 1, 1, 0)); InvertMatrix(singular); Print(M(singular) + ';');
    var t: TMatrix; t := CreateTranslationMatrix(VectorMake(0.1, 2, 3, 0)); TransposeMatrix(t); Print(M(t) + ';');
    TransposeMatrix(t); Print(M(t) + ';');
    var s: TMatrix; s := CreateScaleMatrix(VectorMake(2, 4, 8, 0)); InvertMatrix(s); Print(M(s));
  )"),
            "1 2 3 0.1;"
            "2 3 4 1.10000002384186;0.5;"
            "1 0 0 0/0 1 0 0/0 0 1 0/0 0 0 1;"
            "1 0 0 0.100000001490116/0 1 0 2/0 0 1 3/0 0 0 1;"
            "1 0 0 0/0 1 0 0/0 0 1 0/0.100000001490116 2 3 1;"
            "0.5 0 0 0/0 0.25 0 0/0 0 0.125 0/0 0 0 1");
}

}  // namespace
}  // namespace kv

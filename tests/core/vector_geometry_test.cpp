// Scalar helpers, vectors, matrices and quaternions: fixed values and identities between them.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/math/quaternion.h"
#include "platform/assertion.h"

namespace kv {
namespace {

// The tolerance is absolute, not relative, and a mismatch does not stop the loop, so one failure
// lists every element that is off. Callers may write one argument as a brace list, since the type
// of the other selects the overload.
void ExpectNear(const TMatrix& a, const TMatrix& b, float tolerance = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[i][j], b[i][j], tolerance) << "element [" << i << "][" << j << "]";
}

void ExpectNear(const TAffineVector3f& a, const TAffineVector3f& b, float tolerance = 1e-5f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

// q equals r or -r (both are the same rotation).
void ExpectSameRotation(const TQuaternion4f& q, const TQuaternion4f& r, float tolerance = 1e-5f) {
  // A negative dot product means the two lie in opposite halves, so r is compared with its signs
  // turned. For q = (0, 0, 0, 1) and r = (0, 0, 0, -1) the product is -1, and w compares 1 with -1
  // * -1 = 1.
  const float sign = (q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(q.x, sign * r.x, tolerance);
  EXPECT_NEAR(q.y, sign * r.y, tolerance);
  EXPECT_NEAR(q.z, sign * r.z, tolerance);
  EXPECT_NEAR(q.w, sign * r.w, tolerance);
}

// A spread of axes, none degenerate, and angles in degrees over more than a full turn.
const std::vector<TAffineVector3f> kAxes = {XVector, YVector, ZVector, {1, 1, 0}, {-1, 2, 3}, {0.3f, -0.2f, -0.9f}};
// Steps of 23 from -370 give 33 values up to 366, which miss the round angles; the six added ones
// bring in the quarter and half turns, where signs and traces are most delicate.
std::vector<float> Angles() {
  std::vector<float> angles;
  for (float a = -370; a <= 370; a += 23) angles.push_back(a);
  for (float a : {0.0f, 90.0f, 180.0f, -180.0f, 179.9f, 270.0f}) angles.push_back(a);
  return angles;
}

TEST(ScalarMath, RoundingFloorTruncation) {
  // The columns are in the order floor, round, trunc. Halves round to the even neighbour: 2.5 and
  // -2.5 go to 2 and -2, 3.5 and -3.5 to 4 and -4. Floor and truncation differ for negative
  // fractions: -0.2 gives -1 and 0.
  struct Case { double x; int floor, round, trunc; };
  const Case cases[] = {{-2.0, -2, -2, -2}, {-2.5, -3, -2, -2}, {2.5, 2, 2, 2},   {3.5, 3, 4, 3},
                        {-3.5, -4, -4, -3}, {0.49, 0, 0, 0},    {-0.2, -1, 0, 0}, {7.9999, 7, 8, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(FloorToInt(c.x), c.floor) << c.x;
    EXPECT_EQ(RoundToInt(c.x), c.round) << c.x;
    EXPECT_EQ(TruncToInt(c.x), c.trunc) << c.x;
  }
  EXPECT_EQ(RoundToIntegral(2.5), 2.0);
  EXPECT_EQ(IntegralPartExt(-2.75), -2.0);
  // The fraction keeps the sign of its argument, so the two parts add up to it: -2 + -0.75 =
  // -2.75.
  EXPECT_EQ(FractionalPart(-2.75), -0.75);
  const float factor = 1.5f;
  EXPECT_EQ(ScaleIntAndRound(3, factor), 4);  // 4.5 rounds to even
}

TEST(ScalarMath, AngleWrappingAndInterpolation) {
  // 540 - 360 = 180, and a half turn stays +180 and does not become -180.
  EXPECT_FLOAT_EQ(WrapAngleDegrees(540), 180);
  EXPECT_FLOAT_EQ(WrapAngleDegrees(-190), 170);
  EXPECT_FLOAT_EQ(WrapAngleDegrees(270), -90);
  // 7 lies beyond pi, so one full turn is taken off, leaving about 0.717.
  EXPECT_NEAR(WrapAngleRadians(7.0f), 7.0f - c2PI, 1e-6);
  EXPECT_NEAR(WrapAngleRadians(-4.0f), -4.0f + c2PI, 1e-6);
  // The short way through pi: d = -6 + 2 pi.
  EXPECT_NEAR(InterpolateAngle(3.0f, -3.0f, 0.5f), 3.0f + 0.5f * (-6.0f + c2PI), 1e-6);
  // The same path backwards: the difference of 6 becomes 6 - 2 pi, about -0.283, and half of it
  // takes -3 to about -3.142.
  EXPECT_NEAR(InterpolateAngle(-3.0f, 3.0f, 0.5f), -3.0f - 0.5f * (-6.0f + c2PI), 1e-6);
  EXPECT_FLOAT_EQ(LinearInterpolate(2, 4, 0.25f), 2.5f);
  EXPECT_NEAR(DegreesToRadians(180), 3.14159265f, 1e-6);
  EXPECT_NEAR(RadiansToDegreesExt(cPIExt / 2), 90.0, 1e-12);
}

TEST(ScalarMath, PowersMinMaxClampAndTrigonometry) {
  EXPECT_EQ(PowerInt(2, 10), 1024);
  // A negative exponent gives the reciprocal: 1 / 4.
  EXPECT_EQ(PowerInt(2, -2), 0.25f);
  EXPECT_EQ(PowerInt(5, 0), 1);
  EXPECT_EQ(PowerFloat(0, 2.5f), 0);
  // A zero exponent wins over a zero base.
  EXPECT_EQ(PowerFloat(0, 0), 1);
  EXPECT_EQ(PowerFloat(-2, 3), -8);  // whole exponent: valid for a negative base
  EXPECT_NEAR(PowerFloat(4, 0.5f), 2, 1e-6);
  // 2^31 is whole but beyond an int: it must not wrap to a negative exponent. (Read at run time,
  // as a folded constant hides what the processor's conversion does.)
  volatile float twoTo31 = 2147483648.0f;
  EXPECT_EQ(PowerFloat(2, twoTo31), std::numeric_limits<float>::infinity());
  EXPECT_EQ(PowerFloat(0.5f, twoTo31), 0);
  // 2^31 is even, so the sign of the base drops out, also for the negative exponent.
  EXPECT_EQ(PowerFloat(-1, -twoTo31), 1);
  // With a count of 0 the pointer is not read and the result is 0, so null is allowed.
  EXPECT_EQ(MinOfFloats(nullptr, 0), 0);
  EXPECT_EQ(MaxOfFloats(nullptr, 0), 0);
  const float values[] = {3, -1, 7, 2};
  EXPECT_EQ(MinOfFloats(values, 4), -1);
  EXPECT_EQ(MaxOfFloats(values, 4), 7);
  EXPECT_EQ(MaxOf3Floats(1, 5, 3), 5);
  EXPECT_EQ(ClampFloat(-1, 0, 1), 0);
  EXPECT_EQ(ClampFloat(2, 0, 1), 1);
  EXPECT_EQ(ClampFloat(0.5f, 0, 1), 0.5f);
  EXPECT_EQ(ClampFloatMin(-1, 0), 0);
  EXPECT_NEAR(ArcCosine(0.5f), 1.0471976f, 1e-6);
  EXPECT_NEAR(ArcSineExt(0.5), 0.5235987755982988, 1e-12);
  EXPECT_NEAR(ReciprocalSqrt(4), 0.5f, 1e-7);
  EXPECT_EQ(LogBase2(8), 3);
  float s, c;
  // The second argument multiplies both results: sin(pi/2) * 2 = 2 and cos(pi/2) * 2 = 0.
  SineCosineScaled(cPIdiv2, 2, s, c);
  EXPECT_NEAR(s, 2, 1e-6);
  EXPECT_NEAR(c, 0, 1e-6);
}

TEST(Vectors, ProductsLengthsAndCombinations) {
  const TVector4f a{1, 2, 3, 4}, b{-2, 0, 5, 1};
  // The product takes in w: -2 + 0 + 15 + 4 = 17.
  EXPECT_EQ(VectorDotProduct(a, b), 1 * -2 + 3 * 5 + 4 * 1);
  EXPECT_EQ(VectorCrossProduct(VectorMakeFromAffine(XVector), VectorMakeFromAffine(YVector)), VectorMake(0, 0, 1, 0));
  EXPECT_EQ(VectorCrossProductAffine(YVector, ZVector), XVector);
  EXPECT_EQ(VectorCrossProductAffine(ZVector, XVector), YVector);
  EXPECT_EQ(VectorAdd(a, b), VectorMake(-1, 2, 8, 5));
  EXPECT_EQ(VectorSubtract(a, b), VectorMake(3, 2, -2, 3));
  // The weights 1 and -1 cancel a, leaving 2 * b.
  EXPECT_EQ(VectorCombine3(a, b, a, 1, 2, -1), VectorMake(-4, 0, 10, 2));
  // Just x, y and z are reduced; w keeps its 4.
  EXPECT_EQ(VectorSubtractAffineFromVector(a, {1, 1, 1}), VectorMake(0, 1, 2, 4));
  TVector4f r = a;
  const float f = 2;
  CombineVector(r, b, f);
  // r becomes r + f * b: x is 1 + 2 * -2 = -3, and w is 4 + 2 * 1 = 6.
  EXPECT_EQ(r, VectorMake(-3, 2, 13, 6));
  EXPECT_FLOAT_EQ(VectorMagnitudeAffine({3, 4, 12}), 13);
  // The 100 in w does not count: the root of 9 + 16 + 144 is 13.
  EXPECT_FLOAT_EQ(VectorMagnitudeXYZ({3, 4, 12, 100}), 13);
  EXPECT_FLOAT_EQ(MagnitudeXY(3, 4), 5);
  EXPECT_FLOAT_EQ(VectorDistanceAffine({1, 1, 1}, {4, 5, 1}), 5);
  // The sum of the absolute differences: 3 + 6 + 0.
  EXPECT_FLOAT_EQ(VectorManhattanDistanceAffine({1, 1, 1}, {4, -5, 1}), 9);
  ExpectNear(VectorNormalizeAffine({0, 3, 4}), {0, 0.6f, 0.8f});
  const TVector4f n = VectorNormalize({0, 3, 4, 7});
  EXPECT_NEAR(n.z, 0.8f, 1e-6);
  // Normalizing a four-component vector clears w; the 7 is neither kept nor scaled.
  EXPECT_EQ(n.w, 0);
  EXPECT_TRUE(std::isnan(VectorNormalizeAffine(NullVector).x));  // not guarded, by design
  EXPECT_NEAR(VectorCosineBetweenAffine({1, 0, 0}, {1, 1, 0}), 0.70710678f, 1e-6);
  // Computes d - 2 (d . n) n: here d . n = -1, so 2 is added to y. The normal is expected to have
  // unit length.
  ExpectNear(VectorReflectAffine({1, -1, 0}, YVector), {1, 1, 0});
  // Removes the part along the normal and does not scale the rest to unit length.
  ExpectNear(VectorPerpendicularAffine({1, -1, 0}, YVector), {1, 0, 0});
  EXPECT_FLOAT_EQ(TriangleAreaAffine({0, 0, 0}, {2, 0, 0}, {0, 3, 0}), 3);
  // Distance along the axis from the origin point: (5 - 1) * 1 = 4; the offset in y does not
  // count.
  EXPECT_FLOAT_EQ(ProjectPointOnAxis({5, 2, 0}, {1, 0, 0}, XVector), 4);
  EXPECT_EQ(VectorInterpolate(a, b, 0.5f), VectorMake(-0.5f, 1, 4, 2.5f));
  // The 99 in w is left out.
  EXPECT_EQ(VectorMaxComponentXYZ({1, 9, 3, 99}), 9);
}

TEST(Vectors, EqualityIsBitwiseWhileZeroTestIsNumeric) {
  const TVector4f zero{0, 0, 0, 0}, negativeZero{-0.0f, 0, 0, 0};
  // -0.0 and 0.0 are equal as numbers but differ in the sign bit. Code that skips work on equal
  // vectors may therefore see a change where there is none by value.
  EXPECT_FALSE(VectorIsEqual(zero, negativeZero));
  EXPECT_TRUE(VectorIsZeroXYZ(zero));
  EXPECT_TRUE(VectorIsZeroXYZ(negativeZero));
  EXPECT_TRUE(VectorIsZeroAffine({-0.0f, -0.0f, 0}));
  EXPECT_TRUE(VectorIsEqualXYZ({1, 2, 3, 4}, {1, 2, 3, 5}));
  EXPECT_FALSE(VectorIsEqualAffine({0, 0, 0}, {0, -0.0f, 0}));
  TMatrix m = IdentityHmgMatrix;
  EXPECT_TRUE(MatrixIsEqual(m, IdentityHmgMatrix));
  // Turns a 0 of the identity into -0, enough to make the bitwise matrix comparison fail.
  m[3].x = -0.0f;
  EXPECT_FALSE(MatrixIsEqual(m, IdentityHmgMatrix));
}

TEST(Vectors, ArrayForms) {
  std::vector<TAffineVector3f> points = {{1, 2, 3}, {0, 0, 5}, {-1, 0, 0}};
  // Source and destination are the same array, which these functions allow.
  AffineArrayTranslate(points.data(), {1, 1, 1}, points.data(), 3);
  EXPECT_EQ(points[1], VectorMakeAffine(1, 1, 6));
  AffineArrayNormalizeInPlace(points.data(), 3);
  // The third point was moved from (-1, 0, 0) to (0, 1, 1) before it was normalized.
  ExpectNear(points[2], {0, 0.70710678f, 0.70710678f});
  std::vector<TAffineVector3f> ends = {{3, 3, 3}, {1, 1, 6}, {0, 0, 0}}, mid(3);
  AffineArrayInterpolate(points.data(), ends.data(), 1.0f, mid.data(), 3);
  // A factor of 1 must give the end points exactly, not just nearly.
  EXPECT_EQ(mid, ends);
  TTexPoint tex[2] = {{1, 2}, {3, 4}};
  TexPointArrayScaleThenOffset(tex, {2, 3}, {1, -1}, tex, 2);
  // Scale comes first: 3 * 2 + 1 = 7 and 4 * 3 - 1 = 11. Offset first would give 8 and 9.
  EXPECT_EQ(tex[1], (TTexPoint{7, 11}));
  float values[5] = {1, 2, 3, 4, 5};
  FloatArrayScaleInPlace(values, -2, 5);
  EXPECT_EQ(values[4], -10);
  AffineArrayTranslate(nullptr, {1, 1, 1}, nullptr, 0);  // n = 0 touches nothing
}

TEST(Matrices, BuildersFollowTheRowVectorConvention) {
  const float a = 0.3f;
  // Counter-clockwise: Y turns towards +Z under X, Z towards +X under Y, X towards +Y under Z.
  const TAffineVector3f y = VectorTransformAffine(YVector, CreateRotationMatrixX(a));
  EXPECT_GT(y.z, 0);
  EXPECT_GT(VectorTransformAffine(ZVector, CreateRotationMatrixY(a)).x, 0);
  EXPECT_GT(VectorTransformAffine(XVector, CreateRotationMatrixZ(a)).y, 0);
  const TMatrix t = CreateTranslationMatrixAffine({1, 2, 3});
  EXPECT_EQ(VectorTransformAffine({1, 1, 1}, t), VectorMakeAffine(2, 3, 4));
  EXPECT_EQ(VectorTransform({1, 1, 1, 0}, t), VectorMake(1, 1, 1, 0));  // directions ignore translation
  const TMatrix st = CreateScaleAndTranslationMatrix({2, 3, 4, 0}, {1, 1, 1, 0});
  // The point is scaled to (2, 3, 4) and then moved by 1; the next check builds the same matrix as
  // a product with the scale on the left.
  EXPECT_EQ(VectorTransformAffine({1, 1, 1}, st), VectorMakeAffine(3, 4, 5));
  EXPECT_EQ(MatrixMultiply(CreateScaleMatrixAffine({2, 3, 4}), CreateTranslationMatrixAffine({1, 1, 1})), st);
  // M1 x M2 applies M1 first, and the result may be an operand.
  TMatrix m = CreateTranslationMatrixAffine({1, 0, 0});
  m = MatrixMultiply(m, CreateRotationMatrixZ(cPIdiv2));
  // The origin moves to (1, 0, 0) first, and the quarter turn then takes it to (0, 1, 0). In the
  // other order it would end at (1, 0, 0).
  ExpectNear(VectorTransformAffine(NullVector, m), {0, 1, 0});
  TAffineMatrix3f affine;
  SetAffineMatrixFromMatrix(affine, CreateRotationMatrixZ(a));
  ExpectNear(VectorTransformAffineByAffineMatrix(XVector, affine), VectorTransformAffine(XVector, CreateRotationMatrixZ(a)));
  EXPECT_NEAR(MatrixDeterminantAffine(affine), 1, 1e-6);
}

TEST(Matrices, ArbitraryAxisTurnsClockwise) {
  for (float degrees : Angles()) {
    const float a = DegreesToRadians(degrees);
    ExpectNear(CreateRotationMatrix({1, 0, 0, 0}, a), CreateRotationMatrixX(-a));
    // The axis has length 5 and gives the same matrix as a unit one, so the builder normalizes it.
    ExpectNear(CreateRotationMatrixAffine({0, 5, 0}, a), CreateRotationMatrixY(-a));
    ExpectNear(CreateRotationMatrixAffine(ZVector, a), CreateRotationMatrixZ(-a));
  }
  TAffineVector3f v = XVector;
  VectorRotateAroundAxisInPlace(v, ZVector, cPIdiv2);
  // A clockwise quarter turn about Z takes X to -Y, where CreateRotationMatrixZ would take it to
  // +Y.
  ExpectNear(v, {0, -1, 0});
  TVector4f p{1, 0, 0, 1};
  VectorRotateAroundVectorAxisInPlace(p, {0, 0, 1, 0}, cPIdiv2);
  EXPECT_NEAR(p.y, -1, 1e-6);
  EXPECT_EQ(p.w, 1);
  v = XVector;
  VectorRotateAroundYAffineInPlace(v, cPIdiv2);
  // This helper turns the other way from the axis forms above: X goes to -Z, as under
  // CreateRotationMatrixY with a positive angle, which takes Z towards +X.
  ExpectNear(v, {0, 0, -1});
}

TEST(Matrices, InverseDeterminantAndAnglePreservingInverse) {
  // A rigid motion, a skewed matrix with an affine last column, and one whose last column is not
  // (0, 0, 0, 1), so that the general inverse cannot rely on an affine shape.
  const TMatrix samples[] = {
      MatrixMultiply(CreateRotationMatrixAffine({1, 2, 3}, 0.7f), CreateTranslationMatrixAffine({4, -5, 6})),
      {{{2, 0, 1, 0}, {1, 3, 0, 0}, {0, 1, 4, 0}, {1, 2, 3, 1}}},
      {{{1, 2, 0, 1}, {0, 1, 3, 0}, {2, 0, 1, 1}, {1, 1, 1, 2}}},
  };
  for (const TMatrix& m : samples) {
    TMatrix inverse = m;
    InvertMatrix(inverse);
    ExpectNear(MatrixMultiply(m, inverse), IdentityHmgMatrix);
    TMatrix adjoint = m;
    MatrixAdjointInPlace(adjoint);
    TMatrix scaled = IdentityHmgMatrix;
    MatrixScaleInPlace(scaled, MatrixDeterminant4(m));
    // A matrix times its adjoint is the determinant times the identity. The products grow with the
    // determinant, hence the wider tolerance.
    ExpectNear(MatrixMultiply(m, adjoint), scaled, 1e-4f);
  }
  // Expanding the upper 3x3 along its first row: 2 * (12 - 0) - 0 + 1 * (1 - 0) = 25.
  EXPECT_NEAR(MatrixDeterminant4(samples[1]), 25, 1e-5);
  // A determinant of 1e-41 counts as singular.
  TMatrix tiny = CreateScaleMatrixAffine({1e-41f, 1, 1});
  InvertMatrix(tiny);
  // A singular matrix is replaced by the identity and raises no error, so a caller that must know
  // has to test the determinant itself.
  EXPECT_EQ(tiny, IdentityHmgMatrix);

  // The scale is the same on the three axes, so angles are preserved, which the fast inverse
  // requires. Within that limit it must agree with the general one.
  const TMatrix rts = MatrixMultiply(MatrixMultiply(CreateScaleMatrixAffine({2, 2, 2}),
                                                    CreateRotationMatrixAffine({-1, 2, 3}, 1.1f)),
                                     CreateTranslationMatrixAffine({3, -4, 5}));
  TMatrix fast, general = rts;
  MatrixInvertAnglePreserving(rts, fast);
  InvertMatrix(general);
  ExpectNear(fast, general);
  // With no scale to divide by, the fast inverse falls back to the identity too.
  MatrixInvertAnglePreserving(EmptyHmgMatrix, fast);
  EXPECT_EQ(fast, IdentityHmgMatrix);
}

// The cofactor of m at (row, col) as the textbook writes it: the 3x3 left when the row and column
// are struck out, in order, through Determinant3x3.
float ReferenceCofactor(const TMatrix& m, int row, int col) {
  float e[9];
  int n = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (i != row && j != col) e[n++] = m[i][j];
  // The sign follows a checkerboard: (0, 0) is plus, (0, 1) minus, (1, 1) plus again.
  return ((row + col) % 2 ? -1.0f : 1.0f) * Determinant3x3(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
}

TEST(Matrices, AdjointDeterminantAndInverseAreTheCofactorsBitForBit) {
  // Uneven values, so that any other order of the products rounds differently.
  TMatrix m;
  // Element [0][1], for example, is 0.1 * (13 % 11) + 0.013 = 0.213, and [1][1] is 0.1 * (20 % 11)
  // - 0.37 + 0.013 = 0.543.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      m[i][j] = 0.1f * float((i * 7 + j * 13) % 11) - 0.37f * float(i == j) + 0.013f * float(j);
  TMatrix expected;
  // The indices are swapped on the left because the adjoint is the transpose of the matrix of
  // cofactors.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) expected[j][i] = ReferenceCofactor(m, i, j);
  TMatrix adjoint = m;
  MatrixAdjointInPlace(adjoint);
  // Comparing bytes admits no tolerance and also tells 0 from -0. Regrouping the arithmetic in the
  // adjoint, even in a way that is equal on paper, can fail here.
  EXPECT_EQ(0, std::memcmp(&adjoint, &expected, sizeof expected));
  // Expansion along the first row, summed from left to right; the cofactors carry their own signs,
  // so the terms are added.
  const float det = m[0].x * ReferenceCofactor(m, 0, 0) + m[0].y * ReferenceCofactor(m, 0, 1) +
                    m[0].z * ReferenceCofactor(m, 0, 2) + m[0].w * ReferenceCofactor(m, 0, 3);
  EXPECT_EQ(std::bit_cast<uint32_t>(MatrixDeterminant4(m)), std::bit_cast<uint32_t>(det));
  TMatrix inverse = m;
  InvertMatrix(inverse);
  // The inverse takes one reciprocal of the determinant and multiplies by it. Dividing element by
  // element would round some results differently.
  MatrixScaleInPlace(expected, 1.0f / det);
  EXPECT_EQ(0, std::memcmp(&inverse, &expected, sizeof expected));
}

TEST(Matrices, TransposeOrthonormalizeAndRoll) {
  TMatrix m{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  TransposeMatrix(m);
  // The first column, 1, 5, 9, 13, has become the first row.
  EXPECT_EQ(m[0], VectorMake(1, 5, 9, 13));
  EXPECT_EQ(m[3], VectorMake(4, 8, 12, 16));

  TMatrix skewed{{{2, 0.1f, 0, 5}, {0.2f, 3, 0, 5}, {0, 0, 9, 9}, {7, 7, 7, 7}}};
  MatrixOrthonormalizeInPlace(skewed);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(VectorMagnitudeXYZ(skewed[i]), 1, 1e-6) << i;
    // Pairs row 0 with 1, 1 with 2 and 2 with 0. This dot product takes in w, so the 5, 5 and 9
    // the rows started with there would show up if they were left in place.
    EXPECT_NEAR(VectorDotProduct(skewed[i], skewed[(i + 1) % 3]), 0, 1e-6) << i;
  }
  // Row 1 keeps its direction and the others are fitted to it, so the choice of the leading row is
  // part of the result.
  ExpectNear(VectorToAffine(skewed[1]), VectorNormalizeAffine({0.2f, 3, 0}));
  // The last row is reset to the origin point; any translation is lost.
  EXPECT_EQ(skewed[3], NullHmgPoint);

  TMatrix roll = IdentityHmgMatrix;
  RollMatrix(roll, 0.4f);
  // A positive roll turns clockwise, the opposite of CreateRotationMatrixZ.
  ExpectNear(roll, CreateRotationMatrixZ(-0.4f));
}

TEST(Matrices, DecomposeRecoversTranslationScaleAndSingleAxisRotations) {
  for (float degrees : {-170.0f, -45.0f, 0.0f, 30.0f, 89.0f, 150.0f}) {
    const float a = DegreesToRadians(degrees);
    const TAffineVector3f scale{2, 3, 4}, offset{-1, 5, 7};
    // The expected vector holds the angles about X, Y and Z in radians.
    struct AxisCase { TMatrix rotation; TAffineVector3f expected; };
    const AxisCase cases[] = {{CreateRotationMatrixX(a), {a, 0, 0}},
                              {CreateRotationMatrixZ(a), {0, 0, a}}};
    for (const AxisCase& c : cases) {
      // Scale, then rotation, then translation: the order in which the decomposition takes the
      // matrix apart. With unequal scales, rotating first would bring in shear.
      const TMatrix m = MatrixMultiply(MatrixMultiply(CreateScaleMatrixAffine(scale), c.rotation),
                                       CreateTranslationMatrixAffine(offset));
      TMatrixDecomposition d;
      ASSERT_TRUE(DecomposeMatrix(m, d));
      ExpectNear({d.translateX, d.translateY, d.translateZ}, offset);
      ExpectNear({d.scaleX, d.scaleY, d.scaleZ}, scale, 1e-4f);
      ExpectNear({d.rotateX, d.rotateY, d.rotateZ}, c.expected, 1e-4f);
      EXPECT_NEAR(d.shearXY, 0, 1e-5);
    }
  }
  TMatrixDecomposition d;
  TMatrix projective = IdentityHmgMatrix;
  // A zero in the bottom right corner cannot be divided out, so the matrix is refused.
  projective[3].w = 0;
  EXPECT_FALSE(DecomposeMatrix(projective, d));
  // A scale of 0 on one axis makes the matrix singular, and no rotation can be recovered from it.
  EXPECT_FALSE(DecomposeMatrix(CreateScaleMatrixAffine({1, 0, 1}), d));
  // The determinant of the 3x3 part is -8. A mirrored matrix is reported through negative scales,
  // since a rotation cannot express it.
  TMatrix mirrored = CreateScaleMatrixAffine({-2, -2, -2});
  ASSERT_TRUE(DecomposeMatrix(mirrored, d));
  EXPECT_NEAR(d.scaleX, -2, 1e-6);
  TMatrix perspective = IdentityHmgMatrix;
  perspective[2].w = 0.5f;
  ASSERT_TRUE(DecomposeMatrix(perspective, d));
  EXPECT_NEAR(d.perspectiveZ, 0.5f, 1e-6);
  EXPECT_NEAR(d.perspectiveW, 1, 1e-6);
}

TEST(Quaternions, MatchRotationMatricesForManyAxesAndAngles) {
  for (const TAffineVector3f& axis : kAxes) {
    for (float degrees : Angles()) {
      SCOPED_TRACE(testing::Message() << "axis " << axis.x << "," << axis.y << "," << axis.z << " angle " << degrees);
      // The angle is in degrees here, while the matrix builders take radians; the axis need not
      // have unit length.
      const TQuaternion4f q = AxisAngleToQuaternion(axis, degrees);
      EXPECT_NEAR(QuaternionLength(q), 1, 1e-6);
      // The quaternion turns counter-clockwise, the arbitrary-axis builder clockwise.
      const TMatrix m = QuaternionToRotationMatrix(q);
      ExpectNear(m, CreateRotationMatrixAffine(axis, -DegreesToRadians(degrees)));
      // Near a half turn the trace is tiny and single-precision elements limit the accuracy.
      ExpectSameRotation(MatrixToQuaternion(m), q, 3e-4f);
    }
  }
}

TEST(Quaternions, ProductComposesRotations) {
  const TQuaternion4f a = AxisAngleToQuaternion({1, 2, 3}, 40), b = AxisAngleToQuaternion({0, -1, 1}, 110);
  // Row vectors: the matrix of a x b applies b first, then a.
  ExpectNear(QuaternionToRotationMatrix(QuaternionProduct(a, b)),
             MatrixMultiply(QuaternionToRotationMatrix(b), QuaternionToRotationMatrix(a)));
  const TQuaternion4f i = QuaternionProduct(a, IdentityQuaternion);
  // With tolerance 0, multiplying by the identity must return the components exactly, up to the
  // common sign.
  ExpectSameRotation(i, a, 0);
  TQuaternion4f zero{0, 0, 0, 0};
  QuaternionNormalizeInPlace(zero);
  // Unlike the vector form, which gives NaN, normalizing a zero quaternion gives the identity.
  EXPECT_EQ(zero, IdentityQuaternion);
  EXPECT_EQ(MakeQuaternion(1, 2, 3, 4), (TQuaternion4f{1, 2, 3, 4}));
}

TEST(Quaternions, SphericalInterpolation) {
  const TQuaternion4f q1 = AxisAngleToQuaternion(ZVector, 10), q2 = AxisAngleToQuaternion(ZVector, 90);
  ExpectSameRotation(QuaternionInterpolateSpherical(q1, q2, 0), q1);
  ExpectSameRotation(QuaternionInterpolateSpherical(q1, q2, 1), q2);
  // A quarter of the way from 10 to 90 degrees: 10 + 0.25 * 80 = 30.
  ExpectSameRotation(QuaternionInterpolateSpherical(q1, q2, 0.25f), AxisAngleToQuaternion(ZVector, 30));
  // The shortest arc: -q2 is the same rotation and gives the same path.
  const TQuaternion4f negated{-q2.x, -q2.y, -q2.z, -q2.w};
  ExpectSameRotation(QuaternionInterpolateSpherical(q1, negated, 0.5f), AxisAngleToQuaternion(ZVector, 50));
  // Equal ends take the linear path.
  ExpectSameRotation(QuaternionInterpolateSpherical(q1, q1, 0.7f), q1);
  // Ends of other lengths give a unit result on the same arc.
  const TQuaternion4f long1{2 * q1.x, 2 * q1.y, 2 * q1.z, 2 * q1.w}, long2{3 * q2.x, 3 * q2.y, 3 * q2.z, 3 * q2.w};
  const TQuaternion4f r = QuaternionInterpolateSpherical(long1, long2, 0.25f);
  // The ends have lengths 2 and 3, so without normalization the result would not have length 1.
  EXPECT_NEAR(QuaternionLength(r), 1, 1e-6);
  // Between unit ends the result stays unit to within rounding over the whole range.
  for (float t = 0; t <= 1; t += 0.125f) {
    // 0.125 is exact in binary, so the loop reaches t = 1 itself and tests nine values.
    EXPECT_NEAR(QuaternionLength(QuaternionInterpolateSpherical(q1, AxisAngleToQuaternion({1, 2, 3}, 170), t)), 1, 1e-6);
  }
}

TEST(Quaternions, EulerOrdersAndGimbalLock) {
  const float x = 20, y = -35, z = 60;
  const TQuaternion4f qx = AxisAngleToQuaternion(XVector, x), qy = AxisAngleToQuaternion(YVector, y),
                      qz = AxisAngleToQuaternion(ZVector, z);
  // The product is a x (b x c), and the right factor acts first, so for eulXYZ the turn about Z
  // comes first and the one about X last.
  auto product = [](TQuaternion4f a, TQuaternion4f b, TQuaternion4f c) {
    return QuaternionProduct(a, QuaternionProduct(b, c));
  };
  struct Case { TEulerOrder order; TQuaternion4f expected; };
  const Case cases[] = {{eulXYZ, product(qx, qy, qz)}, {eulXZY, product(qx, qz, qy)}, {eulYXZ, product(qy, qx, qz)},
                        {eulYZX, product(qy, qz, qx)}, {eulZXY, product(qz, qx, qy)}, {eulZYX, product(qz, qy, qx)}};
  for (const Case& c : cases) {
    ExpectSameRotation(EulerAnglesToQuaternionDirect(x, y, z, c.order), c.expected);
    // Whole turns on the outer angles must not matter: 20 + 360 and 60 - 720 stand for 20 and 60.
    // The quaternion's sign may flip, which ExpectSameRotation allows.
    ExpectSameRotation(EulerAnglesToQuaternion(x + 360, y, z - 720, c.order), c.expected);
  }
  // Middle angle at 90 (and 270, which wraps to -90): the midpoint of the two nearby rotations,
  // which is (nearly) the locked rotation itself.
  for (float middle : {90.0f, 270.0f, -90.0f}) {
    const TQuaternion4f locked = EulerAnglesToQuaternion(10, middle, 30, eulXYZ);
    // An average of two rotations is in general shorter than 1, so the length is checked on its
    // own.
    EXPECT_NEAR(QuaternionLength(locked), 1, 1e-6);
    ExpectSameRotation(locked, EulerAnglesToQuaternionDirect(10, WrapAngleDegrees(middle), 30, eulXYZ), 1e-4f);
  }
  // The value 6 names none of the orders, and the function asserts on it.
  EXPECT_THROW(EulerAnglesToQuaternion(0, 0, 0, static_cast<TEulerOrder>(6)), EAssertionFailed);
}

TEST(Quaternions, InterpolateRotationAnglesEndsAndMidpoint) {
  const TAffineVector3f a1{0.1f, 0.2f, 0.3f}, a2{0.5f, -0.3f, 0.9f};
  // Equal ends come back unchanged to the bit, with no trip through quaternions to round them.
  EXPECT_EQ(InterpolateRotationAngles(a1, a1, 0.5f), a1);
  // Single-axis rotations interpolate linearly.
  ExpectNear(InterpolateRotationAngles({0, 0, 0.2f}, {0, 0, 0.8f}, 0.5f), {0, 0, 0.5f}, 1e-4f);
  // 0.2 + 0.25 * (0.8 - 0.2) = 0.35.
  ExpectNear(InterpolateRotationAngles({0.2f, 0, 0}, {0.8f, 0, 0}, 0.25f), {0.35f, 0, 0}, 1e-4f);
  // The end points come back as rotations equal to the inputs.
  const TAffineVector3f start = InterpolateRotationAngles(a1, a2, 0);
  // Different angle triples can describe one rotation, so the comparison is made on matrices. The
  // interpolation works in radians and the Euler function in degrees, hence the conversions;
  // eulZYX is the order in which the angles are read.
  auto matrixOf = [](const TAffineVector3f& r) {
    return QuaternionToRotationMatrix(EulerAnglesToQuaternion(RadiansToDegrees(r.x), RadiansToDegrees(r.y),
                                                              RadiansToDegrees(r.z), eulZYX));
  };
  ExpectNear(matrixOf(start), matrixOf(a1), 1e-4f);
}

}  // namespace
}  // namespace kv

// Coordinates: styles, change signals to the owner, and the value operations.
#include "core/persist/coordinates.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Counts CoordinateVectorChanged calls.
class CountingOwner : public TGLCoordinatesUpdateAbleComponent {
public:
  void CoordinateVectorChanged(TGLCoordinates*) override { ++changes; }
  int changes = 0;
};

// The csPoint style pins w at 1. SetAsVector quietly ignores the 0 it is given, while SetVector
// with an explicit w of 0 asserts.
TEST(Coordinates, PointSetterSignalsOwnerOnceAndKeepsW) {
  CountingOwner owner;
  TGLCoordinates position(&owner, {0, 0, 0, 1}, csPoint);
  position.SetX(5);
  EXPECT_EQ(owner.changes, 1);
  EXPECT_EQ(position.AsVector(), (TVector4f{5, 0, 0, 1}));
  position.SetAsVector({1, 2, 3, 0});
  EXPECT_EQ(position.W(), 1);
  EXPECT_THROW(position.SetVector(1, 2, 3, 0), EAssertionFailed);
}

TEST(Coordinates, ZeroInvertAndText) {
  TGLCoordinates direction(nullptr, {1, 2, 3, 0}, csVector);
  // The style picks the w that zeroing leaves behind: 0 for a vector, 1 for a point.
  direction.SetToZero();
  EXPECT_EQ(direction.AsVector(), (TVector4f{0, 0, 0, 0}));
  TGLCoordinates point(nullptr, {1, 2, 3, 1}, csPoint);
  point.SetToZero();
  EXPECT_EQ(point.AsVector(), (TVector4f{0, 0, 0, 1}));
  TGLCoordinates free(nullptr, {1, 2, 3, 1}, csUnknown);
  // With csUnknown, w is an ordinary fourth component, so it is negated too and appears in the
  // text; a point prints only three.
  free.Invert();
  EXPECT_EQ(free.AsVector(), (TVector4f{-1, -2, -3, -1}));
  EXPECT_EQ(free.GetAsString(), "(-1; -2; -3; -1)");
  EXPECT_EQ(point.GetAsString(), "(0; 0; 0)");
}

TEST(Coordinates, PlainOwnerHearsSignalChangeThroughUpdateAbleObject) {
  TGLUpdateAbleObject owner(nullptr);
  int heard = 0;
  owner.OnNotifyChange = [&](TObject*) { ++heard; };
  TGLCoordinates scale(&owner, {1, 1, 1, 0}, csVector);
  scale.Scale(2);  // tells the owner, whose own signal has no owner and stops there
  EXPECT_EQ(scale.AsVector(), (TVector4f{2, 2, 2, 0}));
  // Both handlers share this counter, so it must still be 0 here for the later counts to belong to
  // the handler of scale itself.
  EXPECT_EQ(heard, 0);
  scale.OnNotifyChange = [&](TObject*) { ++heard; };
  // Changes inside the BeginUpdate and EndUpdate pair stay silent.
  scale.BeginUpdate();
  scale.Normalize();
  EXPECT_EQ(heard, 0);
  scale.EndUpdate();
  scale.Translate(TAffineVector3f{1, 0, 0});
  // One call in total for EndUpdate and Translate together; the check does not tell which of them
  // made it.
  EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace kv

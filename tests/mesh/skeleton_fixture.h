// Small skeletons for tests: bones by number and name, Euler frames from (position, angles) pairs,
// and a close comparison of points.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "mesh/skeleton.h"

namespace kv {

inline void ExpectNear(const TAffineVector3f& a, const TAffineVector3f& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

inline TSkeletonBone* AddBone(TSkeletonBoneList& parent, int number, const std::string& name) {
  auto* bone = new TSkeletonBone(&parent);
  bone->SetBoneNumber(number);
  bone->SetName(name);
  return bone;
}

// An Euler frame with one (position, angles) pair per bone.
inline TSkeletonFrame* AddEulerFrame(TSkeleton& skeleton,
                                     std::initializer_list<std::pair<TAffineVector3f, TAffineVector3f>> bones) {
  auto* frame = new TSkeletonFrame(&skeleton.Frames());
  for (const auto& [position, angles] : bones) {
    frame->Position().AppendVector(position);
    frame->Rotation().AppendVector(angles);
  }
  return frame;
}

}  // namespace kv

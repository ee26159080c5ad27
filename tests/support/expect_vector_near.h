// Compares a vector with the expected one component by component, naming what was compared.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/math/vector_types.h"

namespace kv::test {

inline void ExpectNear(const TAffineVector3f& got, const TAffineVector3f& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-5) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5) << what;
}

}  // namespace kv::test

/*
 * Lets gtest cases compare vectors that differ by rounding.
 */
#pragma once

#include <gtest/gtest.h>

#include "MatVector3.h"

// Component-wise comparison within a tolerance.
inline void EdExpectNear(const CMatVector3& a, const CMatVector3& b, float tolerance) {
    // A failure here is non-fatal, so y and z are still checked.
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

/*
 * Checks that each Set moves the current matrix into previous, and that previous starts as a
 * default-constructed matrix.
 */
#include <gtest/gtest.h>

#include "DrwMatrixHistory.h"

TEST(DrwMatrixHistory, SetKeepsThePreviousValue) {
    CMatMatrix44 a, b;
    a.m[3][0] = 1.0f;
    b.m[0][1] = 2.0f;
    SDrwMatrixHistory history;
    history.Set(a);
    EXPECT_EQ(history.previous, CMatMatrix44());
    EXPECT_EQ(history.current, a);
    history.Set(b);
    EXPECT_EQ(history.previous, a);
    EXPECT_EQ(history.current, b);
}

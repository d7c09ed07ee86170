/*
 * Checks that the process-wide clock counts nanoseconds without running backwards and that its
 * source can be swapped.
 */
#include <gtest/gtest.h>

#include "OsClock.h"

namespace {

class FixedClock : public os::ClockSource {
public:
    int64_t GetTicks() override { return 42; }
    int64_t GetFrequency() override { return 7; }
};

TEST(OsClock, SteadyByDefaultAndReplaceable) {
    EXPECT_EQ(os::GetClockFrequency(), 1'000'000'000);
    const int64_t a = os::GetClockTicks();
    const int64_t b = os::GetClockTicks();
    EXPECT_LE(a, b);

    FixedClock fixed;
    EXPECT_EQ(os::SetClockSource(&fixed), nullptr);
    EXPECT_EQ(os::GetClockTicks(), 42);
    EXPECT_EQ(os::GetClockFrequency(), 7);
    // Setting null restores the default clock; this must happen before fixed goes out of scope.
    EXPECT_EQ(os::SetClockSource(nullptr), &fixed);
    EXPECT_GE(os::GetClockTicks(), b);
}

}  // namespace

/*
 * Drives the frame timer with a hand-moved clock, so that its smoothing, clamping, scaling and
 * fixed step can be checked exactly. A test advances the clock and then calls Update; the frame
 * time is the mean of the last three steps, and total time is the sum of those means. The timer is
 * a single shared instance and the clock a global hook, so both are set up and removed around each
 * test.
 */
#include <gtest/gtest.h>

#include "BaseTimer.h"
#include "OsClock.h"

namespace {

// A counter of 1000 ticks per second, advanced by hand.
class ManualClock : public os::ClockSource {
public:
    // Installs itself as the global clock source and remembers the one before. Clocks therefore
    // have to be destroyed in reverse order of creation.
    explicit ManualClock(int64_t frequency = 1000) : m_Frequency(frequency) { m_Previous = os::SetClockSource(this); }
    ~ManualClock() override { os::SetClockSource(m_Previous); }
    int64_t GetTicks() override { return m_Ticks; }
    int64_t GetFrequency() override { return m_Frequency; }
    // Adding 0.5 rounds to the nearest tick; plain truncation could lose one when the product
    // lands just below a whole number. At frequency 0 the counter does not move.
    void AdvanceSeconds(double seconds) { m_Ticks += int64_t(seconds * double(m_Frequency) + 0.5); }

private:
    int64_t m_Ticks = 123456;
    int64_t m_Frequency;
    os::ClockSource* m_Previous;
};

class BaseTimerTest : public testing::Test {
protected:
    // The clock member is built before SetUp and destroyed after TearDown, so a timer created
    // during the test never outlives it.
    void SetUp() override { CBaseTimer::DestroyTheInstance(); }
    void TearDown() override { CBaseTimer::DestroyTheInstance(); }

    // Feeds updates after the given intervals; returns the timer.
    CBaseTimer& Run(std::initializer_list<double> intervals) {
        // Does not reset the timer: a second Run in the same test continues with the steps already
        // remembered.
        CBaseTimer& timer = CBaseTimer::GetInstance();
        for (double seconds : intervals) {
            clock.AdvanceSeconds(seconds);
            timer.Update();
        }
        return timer;
    }

    ManualClock clock;
};

// The three remembered steps start at 1 s; the first update measures 0.
TEST_F(BaseTimerTest, FirstUpdatesAverageWithTheStartSteps) {
    CBaseTimer& timer = CBaseTimer::GetInstance();
    clock.AdvanceSeconds(5.0);  // ignored: the first update measures nothing
    timer.Update();
    // Remembered steps are now 1, 1 and 0. The next updates give (1, 0, 0.1), then (0, 0.1, 0.1),
    // and the start values are gone.
    EXPECT_FLOAT_EQ(timer.GetFrameTime(), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(timer.GetTotalTime(), 2.0f / 3.0f);

    clock.AdvanceSeconds(0.1);
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetFrameTime(), float((1.0 + 0.0 + 0.1) / 3.0));
    clock.AdvanceSeconds(0.1);
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetFrameTime(), float(0.2 / 3.0));
    clock.AdvanceSeconds(0.1);
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetFrameTime(), 0.1f);
    clock.AdvanceSeconds(0.04);
    timer.Update();
    EXPECT_NEAR(timer.GetFrameTime(), float((0.1 + 0.1 + 0.04) / 3.0), 1e-6);
}

TEST_F(BaseTimerTest, TotalTimeSumsTheFrameTimesInFloat) {
    CBaseTimer& timer = Run({0.0, 0.04, 0.04, 0.04, 0.04});
    float expected = 0.0f;
    // The first three entries are the start steps and the 0 is the first update. The means are
    // 2/3, 1.04/3, 0.08/3, 0.04 and 0.04, about 1.12 in all. Each is rounded to float before it is
    // added, as the test name says.
    const double steps[] = {1, 1, 1, 0, 0.04, 0.04, 0.04, 0.04};
    for (int i = 3; i < 8; ++i) expected += float((steps[i - 2] + steps[i - 1] + steps[i]) * (1.0 / 3.0));
    EXPECT_FLOAT_EQ(timer.GetTotalTime(), expected);
}

TEST_F(BaseTimerTest, StepsAreClampedToAQuarterSecond) {
    struct Case {
        const char* what;
        double interval;
        double step;
    } cases[] = {
        {"a long pause", 7.0, 0.25},
        {"just above the bound", 0.251, 0.25},
        {"exactly the bound", 0.25, 0.25},
        {"below the bound", 0.2, 0.2},
    };
    for (const Case& c : cases) {
        CBaseTimer::DestroyTheInstance();
        // Three equal steps after the first update leave the mean at the step itself.
        CBaseTimer& timer = Run({0.0, c.interval, c.interval, c.interval});
        EXPECT_NEAR(timer.GetFrameTime(), c.step, 1e-6) << c.what;
    }
}

TEST_F(BaseTimerTest, TimeScaleAppliesToMeasuredStepsOnly) {
    CBaseTimer& timer = CBaseTimer::GetInstance();
    EXPECT_EQ(timer.GetTimeScale(), 1.0f);
    timer.SetTimeScale(0.0f);
    // Four updates are needed: the last three steps are then 0.1 × 0 each, with no start step left
    // in the mean.
    Run({0.0, 0.1, 0.1, 0.1});
    EXPECT_EQ(timer.GetFrameTime(), 0.0f);  // time stands still
    const float total = timer.GetTotalTime();
    Run({0.1});
    EXPECT_EQ(timer.GetTotalTime(), total);

    // The scale is still 0 here, so a frame time of 0.02 proves that a fixed step bypasses it.
    timer.SetFixedDelta(0.02f);  // the scale does not apply
    Run({0.1, 0.1, 0.1});
    EXPECT_NEAR(timer.GetFrameTime(), 0.02f, 1e-7);

    timer.SetTimeScale(2.0f);
    timer.ClearFixedDelta();
    // Each 0.05 s interval counts double again now that steps are measured.
    Run({0.05, 0.05, 0.05});
    EXPECT_NEAR(timer.GetFrameTime(), 0.1f, 1e-6);
}

TEST_F(BaseTimerTest, FixedStepIsClampedAndIgnoresTheClock) {
    CBaseTimer& timer = CBaseTimer::GetInstance();
    timer.SetFixedDelta(1.0f);
    // Three updates already give 0.25, so the fixed step applies from the first update on; a zero
    // there would bring the mean down to about 0.167.
    Run({0.0, 0.001, 3.0});
    EXPECT_NEAR(timer.GetFrameTime(), 0.25f, 1e-7);
}

TEST_F(BaseTimerTest, GetTicksReadsTheCounterWithoutUpdating) {
    CBaseTimer& timer = Run({0.0});
    const float frame = timer.GetFrameTime();
    clock.AdvanceSeconds(1.0);
    EXPECT_EQ(CBaseTimer::GetTicks(), 123456 + 1000);
    EXPECT_EQ(timer.GetFrameTime(), frame);
}

TEST(BaseTimerZeroFrequency, MeasuredStepsAreZero) {
    ManualClock clock(0);
    // There is no fixture here, so the test drops any earlier timer itself, and at the end removes
    // its own while the local clock still exists.
    CBaseTimer::DestroyTheInstance();
    CBaseTimer& timer = CBaseTimer::GetInstance();
    for (int i = 0; i < 4; ++i) {
        clock.AdvanceSeconds(1.0);
        timer.Update();
    }
    // An unguarded division of 0 ticks by frequency 0 would give NaN, which compares unequal to 0.
    EXPECT_EQ(timer.GetFrameTime(), 0.0f);
    CBaseTimer::DestroyTheInstance();
}

}  // namespace

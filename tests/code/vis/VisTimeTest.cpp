#include <gtest/gtest.h>

#include "BaseTimer.h"
#include "GdTriggerManager.h"
#include "MatVector3.h"
#include "VisTestClock.h"
#include "VisTime.h"

namespace {

class VisTimeTest : public ::testing::Test {
protected:
    void SetUp() override { time = CVisTime::CreateInstance(false); }
    void TearDown() override {
        CVisCameraShake::Stop();
        CVisTime::DestroyInstance();
        CGdTriggerManager::DestroyTheInstance();
    }
    // The trigger manager's step that gives the wanted day time.
    static void SetDayStep(uint32_t stepOfDay) {
        CGdTriggerManager::GetInstance().SetStep((stepOfDay + CGdTriggerManager::kStepsPerDay - 6000) %
                                                 CGdTriggerManager::kStepsPerDay);
    }
    CVisTime* time = nullptr;
};

TEST_F(VisTimeTest, ClockStopsAtTheEndOfTheStepAndNeverRunsBack) {
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(CVisTime::GetInstance(), time);
    time->Update(2.0, 4, 0.0, 10.0f);
    EXPECT_FLOAT_EQ(time->GetClock(), 0.5f);
    EXPECT_FLOAT_EQ(time->GetStepFraction(), 1.0f);
    EXPECT_EQ(time->GetLastDelta(), 0.0f);  // the first update reports no delta
    EXPECT_FLOAT_EQ(time->GetStepRate(), 10.0f);
    EXPECT_FLOAT_EQ(time->GetStepTime(), 5.0f);

    time->Update(3.0, 4, 0.0, 10.0f);
    EXPECT_FLOAT_EQ(time->GetClock(), 0.5f);
    EXPECT_EQ(time->GetLastDelta(), 0.0f);

    // The step counter went back: no negative delta.
    time->Update(3.0, 1, 0.0, 10.0f);
    EXPECT_FLOAT_EQ(time->GetClock(), 0.5f);
    EXPECT_EQ(time->GetLastDelta(), 0.0f);
    EXPECT_FLOAT_EQ(time->GetStepFraction(), 1.0f);

    // Inside a step the clock follows the frame time and the fraction says where it is.
    time->Update(0.58, 5, 0.0, 10.0f);
    EXPECT_NEAR(time->GetClock(), 0.58f, 1e-6f);
    EXPECT_NEAR(time->GetLastDelta(), 0.08f, 1e-6f);
    EXPECT_NEAR(time->GetStepFraction(), 0.8f, 1e-5f);
    EXPECT_EQ(time->GetFrameCount(), 4u);

    time->Init();
    EXPECT_EQ(time->GetClock(), 0.0f);
    EXPECT_EQ(time->GetFrameCount(), 0u);
    EXPECT_FLOAT_EQ(time->GetStepRate(), 10.0f);
    time->Update(0.05, 0, 0.0, 10.0f);
    EXPECT_EQ(time->GetLastDelta(), 0.0f);  // first update again
}

TEST_F(VisTimeTest, RealTimeReadsTheFrameTimer) {
    CVisTestClock clock;
    CBaseTimer::DestroyTheInstance();
    CBaseTimer& timer = CBaseTimer::GetInstance();
    timer.SetFixedDelta(0.125f);
    timer.Update();
    timer.Update();
    CVisTime* real = CVisTime::CreateInstance(true);
    real->Update(0.0, 0, 0.0, 10.0f);
    EXPECT_FLOAT_EQ(real->GetSeconds(), timer.GetTotalTime());
    EXPECT_GT(real->GetSeconds(), 0.0f);
    EXPECT_FLOAT_EQ(real->GetStepTime(), timer.GetTotalTime() * 10.0f);
    EXPECT_TRUE(real->IsRealTime());
    CBaseTimer::DestroyTheInstance();
}

TEST_F(VisTimeTest, TimeOfDayFollowsTheWorldWithOffsetAndSpeed) {
    // Without a trigger manager the day time is that of step 0.
    EXPECT_NEAR(time->GetTime(), 6000.0f / 14400.0f, 1e-6f);

    SetDayStep(12960);  // 0.9 of the day
    ASSERT_NEAR(CVisTime::GetWorldDayTime(), 0.9f, 1e-6f);
    time->SetTime(0.15f);
    EXPECT_NEAR(time->GetTimeOfDayOffset(), -0.75f, 1e-5f);
    time->Init();
    time->SetTime(1.15f);  // offset 0.25
    EXPECT_NEAR(time->GetTimeOfDayOffset(), 0.25f, 1e-5f);
    EXPECT_NEAR(time->GetTime(), 0.15f, 1e-5f);

    SetDayStep(10080);  // 0.7 of the day
    time->SetTime(0.2f);
    EXPECT_NEAR(time->GetTimeOfDayOffset(), -0.5f, 1e-5f);
    EXPECT_NEAR(time->GetTime(), 0.2f, 1e-5f);

    // A negative sum still lands inside the day.
    SetDayStep(1440);  // 0.1
    EXPECT_NEAR(time->GetTime(), 0.6f, 1e-5f);

    time->SetTimeOfDaySpeed(2.0f);
    SetDayStep(4320);  // 0.3: (0.3 − 0.5) × 2 = −0.4
    EXPECT_NEAR(time->GetTime(), 0.6f, 1e-5f);
}

TEST_F(VisTimeTest, CameraShakeSwingsOncePerFrameAndEnds) {
    time->Update(0.0, 0, 0.0, 10.0f);
    CVisCameraShake::Start(1.0);
    ASSERT_TRUE(CVisCameraShake::IsRunning());

    CMatVector3 offset{0.0f, 0.0f, 7.0f};
    CVisCameraShake::Apply(offset);  // same frame as the start: nothing
    EXPECT_EQ(offset.x, 0.0f);

    time->Update(0.05, 0, 0.0, 10.0f);  // clock 0.05
    CVisCameraShake::Apply(offset);
    const double swing = (1.0 - 0.05) / 1.0 * 5.0 + 2.0;
    EXPECT_NEAR(offset.x, swing * std::sin(0.05), 1e-5);
    EXPECT_EQ(offset.x, offset.y);
    EXPECT_EQ(offset.z, 7.0f);
    CMatVector3 again;
    CVisCameraShake::Apply(again);  // second call in the frame
    EXPECT_EQ(again.x, 0.0f);

    // A second start restarts with the new duration.
    CVisCameraShake::Start(0.06);
    time->Update(0.1, 0, 0.0, 10.0f);  // +0.05
    CMatVector3 restarted;
    CVisCameraShake::Apply(restarted);
    EXPECT_NEAR(restarted.x, ((0.06 - 0.05) / 0.06 * 5.0 + 2.0) * std::sin(0.05), 1e-4);

    time->Update(0.2, 1, 0.0, 10.0f);  // +0.1: elapsed 0.15 exceeds 0.06
    CMatVector3 over{3.0f, 4.0f, 5.0f};
    CVisCameraShake::Apply(over);
    EXPECT_FALSE(CVisCameraShake::IsRunning());
    EXPECT_EQ(over.x, 3.0f);
    EXPECT_EQ(over.y, 4.0f);
}

}  // namespace

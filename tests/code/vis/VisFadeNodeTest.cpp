#include <gtest/gtest.h>

#include "VisFadeNode.h"
#include "VisTime.h"

namespace {

class CCountingFade : public CVisFadeNode {
public:
    using CVisFadeNode::CVisFadeNode;
    int fadedOut = 0;

protected:
    void OnFadedOut() override { ++fadedOut; }
};

// Step-time fades over a clock at 10 steps per second: the step time is the clock × 10.
class VisFadeNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        time = CVisTime::CreateInstance(false);
        time->Update(0.0, 0, 0.0, 10.0f);  // frame 1 at step time 0
    }
    void TearDown() override { CVisTime::DestroyInstance(); }
    // The next frame with the clock at `seconds` (inside the step).
    void Frame(double seconds) { time->Update(seconds, static_cast<std::uint32_t>(seconds * 10.0), 0.0, 10.0f); }

    CVisTime* time = nullptr;
};

TEST_F(VisFadeNodeTest, RampsOncePerFrameAndEndsAFadeOut) {
    CCountingFade fade(0u, 10u);
    EXPECT_TRUE(fade.IsStepTime());
    EXPECT_FLOAT_EQ(fade.GetDuration(), 10.0f);
    EXPECT_TRUE(fade.Update());
    EXPECT_EQ(fade.GetValue(), 0.0f);

    Frame(0.5);  // step time 5
    EXPECT_TRUE(fade.Update());
    EXPECT_NEAR(fade.GetValue(), 0.5f, 1e-6f);
    EXPECT_EQ(fade.GetState(), CVisFadeNode::StateFadingIn);
    Frame(0.5);  // no time passes in this frame
    EXPECT_TRUE(fade.Update());
    EXPECT_TRUE(fade.Update());  // same frame: nothing
    EXPECT_NEAR(fade.GetValue(), 0.5f, 1e-6f);

    fade.FadeOut();  // from 0.5 over 10 steps
    EXPECT_EQ(fade.GetState(), CVisFadeNode::StateFadingOut);
    EXPECT_EQ(fade.GetTargetValue(), 0.0f);
    Frame(1.0);
    EXPECT_TRUE(fade.Update());
    EXPECT_NEAR(fade.GetValue(), 0.25f, 1e-6f);
    Frame(2.0);  // past the end: the ramp stops at 0
    EXPECT_FALSE(fade.Update());
    EXPECT_EQ(fade.GetValue(), 0.0f);
    EXPECT_EQ(fade.fadedOut, 1);

    fade.FadeIn();
    Frame(3.5);
    EXPECT_TRUE(fade.Update());
    EXPECT_EQ(fade.GetValue(), 1.0f);  // never past the target
    EXPECT_EQ(fade.GetState(), CVisFadeNode::StateSteady);
}

TEST_F(VisFadeNodeTest, ZeroDurationAndNeverFadedIn) {
    // A zero duration is complete at once.
    CCountingFade instant(0.0f);
    Frame(0.05);
    EXPECT_TRUE(instant.Update());
    EXPECT_EQ(instant.GetValue(), 1.0f);
    EXPECT_EQ(instant.GetState(), CVisFadeNode::StateSteady);
    instant.FadeOut();  // still zero: at 0 at once
    Frame(0.06);
    EXPECT_FALSE(instant.Update());
    EXPECT_EQ(instant.fadedOut, 1);

    // A fade-out of a node never faded in ends at its first update.
    CCountingFade never(5u, 15u);
    never.FadeOut();
    Frame(0.07);
    EXPECT_FALSE(never.Update());
    EXPECT_EQ(never.fadedOut, 1);
}

TEST_F(VisFadeNodeTest, FadeToAndRetiming) {
    CCountingFade fade(0u, 4u);
    Frame(0.4);  // step time 4: at 1
    fade.Update();
    ASSERT_EQ(fade.GetValue(), 1.0f);

    fade.FadeTo(0.5f);
    EXPECT_EQ(fade.GetState(), CVisFadeNode::StateSteady);
    EXPECT_EQ(fade.GetTargetValue(), 0.5f);
    Frame(0.6);  // two steps of four: halfway
    fade.Update();
    EXPECT_NEAR(fade.GetValue(), 0.75f, 1e-6f);

    // A longer window from the present value: 0.25 left over 10 steps.
    fade.SetFadeWindow(0, 10);
    EXPECT_FLOAT_EQ(fade.GetDuration(), 10.0f);
    Frame(0.7);
    fade.Update();
    EXPECT_NEAR(fade.GetValue(), 0.725f, 1e-6f);

    // A zero duration jumps to the target value.
    fade.SetFadeDuration(0.0f);
    Frame(0.8);
    fade.Update();
    EXPECT_EQ(fade.GetValue(), 0.5f);
}

}  // namespace

#include <gtest/gtest.h>

#include "GdAspectCombat.h"
#include "GdHoldChainTestKit.h"
#include "GdJobsFreeze.h"

namespace {
using Types = std::vector<uint32_t>;

class ScriptTalkTest : public HoldChainTest {
protected:
    uint32_t SwitchedOff(CGdFigure* of) { return Combat(of).GetSwitchOffCount(); }
};
}  // namespace

TEST_F(ScriptTalkTest, TalksUntilStoppedAndAgainWhenResumedInARunningGame) {
    CGdFigure* figure = IdleWarrior();
    CGdJobManager& manager = figure->GetJobManager();
    const uint32_t off = SwitchedOff(figure);
    // Scripts queue the talk behind a soft stop of the running chain.
    manager.AddJobChain(std::make_unique<CGdJobChainScriptTalk>(*figure, 1), 0);
    ASSERT_EQ(ChainTypes(*figure), Types{CGdJobChain::CHAIN_SCRIPT_TALK});
    auto& talk = static_cast<CGdJobChainScriptTalk&>(*manager.GetCurrentJobChain());
    EXPECT_FALSE(talk.IsCancelable());
    const auto* job = dynamic_cast<const CGdJobTalk*>(talk.GetCurrentJob());
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetHideWeapon(), 1u);
    EXPECT_EQ(SwitchedOff(figure), off + 1);
    RunTo(600);  // no end of its own
    ASSERT_EQ(talk.GetCurrentJob(), job);

    // Interrupted, it waits without its job; resumed while the game runs, it talks again.
    manager.SetJobChain(std::make_unique<WaitChain>(CGdJobChain::CHAIN_GOTO, *figure, 605));
    EXPECT_EQ(ChainTypes(*figure), (Types{CGdJobChain::CHAIN_GOTO, CGdJobChain::CHAIN_SCRIPT_TALK}));
    EXPECT_EQ(talk.GetCurrentJob(), nullptr);
    EXPECT_EQ(SwitchedOff(figure), off);
    RunTo(605);
    EXPECT_EQ(ChainTypes(*figure), Types{CGdJobChain::CHAIN_SCRIPT_TALK});
    EXPECT_NE(talk.GetCurrentJob(), nullptr);
    EXPECT_EQ(SwitchedOff(figure), off + 1);

    // Resumed outside a running game, it finishes instead.
    manager.SetJobChain(std::make_unique<WaitChain>(CGdJobChain::CHAIN_GOTO, *figure, 610));
    Admin().SetState(CGdIdAdministration::STATE_EDITOR);
    RunTo(610);
    EXPECT_EQ(ChainTypes(*figure), Types{CGdJobChain::CHAIN_IDLE});
    EXPECT_EQ(SwitchedOff(figure), off);
    Admin().SetState(CGdIdAdministration::STATE_READY);

    // A soft stop ends it at once, combat back on exactly once.
    manager.AddJobChain(std::make_unique<CGdJobChainScriptTalk>(*figure, 0), 0);
    manager.AddJobChain(std::make_unique<WaitChain>(CGdJobChain::CHAIN_GOTO, *figure, 700), 0);
    EXPECT_EQ(ChainTypes(*figure), Types{CGdJobChain::CHAIN_GOTO});
    EXPECT_EQ(SwitchedOff(figure), off);
}

TEST_F(ScriptTalkTest, AFreezeOfNoStepsEndsOneStepOn) {
    CGdFigure* figure = IdleWarrior();
    figure->GetJobManager().SetJobChain(std::make_unique<CGdJobChainFreeze>(*figure, 0));
    auto& freeze = static_cast<CGdJobChainFreeze&>(*figure->GetJobManager().GetCurrentJobChain());
    EXPECT_EQ(freeze.GetEndStep(), 500u);
    EXPECT_EQ(freeze.GetCurrentJob()->GetEndStep(), 501u);
    RunTo(501);
    EXPECT_EQ(ChainTypes(*figure), Types{CGdJobChain::CHAIN_IDLE});
}

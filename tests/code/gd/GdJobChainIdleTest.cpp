/*
 * Steps figures through the idle chain and checks what follows an idle job: the figure stands on,
 * or walks or flies back once it is more than 3 away from its base point. The way home is a job
 * inside the idle chain, so no second chain appears for it. Further tests read the chain back from
 * a map record and from a save game record, and end a running walk through the jobs service.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GdJobChainIdle.h"
#include "GdJobsBasic.h"
#include "GdWalkTestKit.h"

class IdleChainTest : public WalkWorldTest {
protected:
    // The figure's first idle job ends 10 steps after its set-up.
    void StepIdleJob() {
        for (int i = 0; i < 10; ++i) Step();
    }
};

TEST_F(IdleChainTest, AFigureMovedFromItsBasePointGoesBackOnlyBeyondThree) {
    // FLYTO is the one scripted follower kind here, so a flyer's follower shows up in
    // g_Script.made, while a walker gets a real CGdPathFollowerGoto.
    Script({CGdPathFollowerBase::FLYTO});
    const CMatVector2 at(40.0f, 40.0f);
    struct SCase {
        const char* what;
        float away;
        bool flying;
        uint32_t task;
        int32_t job;  // the job after the first idle job
    };
    const SCase cases[] = {
        {"a walker 2.9 away stays", 2.9f, false, 4, CGdJob::JOB_IDLE},
        {"a walker 3.1 away walks back", 3.1f, false, 4, CGdJob::JOB_GOTO},
        {"a flyer 2.9 away stays", 2.9f, true, 4, CGdJob::JOB_IDLE},
        {"a flyer 3.1 away flies back", 3.1f, true, 4, CGdJob::JOB_GOTO},
        {"a pet forgets its base point", 10.0f, false, CGdFigure::TASK_PET, CGdJob::JOB_IDLE},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The flying case expects exactly one recorded follower, so the records of earlier cases
        // must go.
        g_Script.made.clear();
        CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(at.x, 0.0f, at.y), 0, Unit(kWarriorUnit, 2),
                                                         c.task, 1, 0);
        if (c.flying) figure->AddFlags(CGdPathFollowerBase::FIGURE_FLYING);
        EXPECT_NE(figure->GetFigureFlags() & CGdJobIdle::kFlagIdle, 0u);
        // The base point moves and the figure stays, so the distance lies along x alone: 43.1
        // against 40 gives 3.1, just over the limit.
        figure->SetBasePoint(at.x + c.away, at.y);
        StepIdleJob();
        const CGdJobChain* chain = figure->GetJobManager().GetCurrentJobChain();
        ASSERT_EQ(chain->GetType(), CGdJobChain::CHAIN_IDLE);
        ASSERT_NE(chain->GetCurrentJob(), nullptr);
        EXPECT_EQ(chain->GetCurrentJob()->GetType(), c.job);
        // The pet's base point was 10 away, well over 3, yet it idles on because the point is
        // reset to the origin instead of being walked to.
        if (c.task == CGdFigure::TASK_PET) ExpectPoint(figure->GetBasePoint(), CMatVector2(0.0f, 0.0f));
        if (c.job == CGdJob::JOB_GOTO) {
            const auto* walk = static_cast<const CGdJobGoto*>(chain->GetCurrentJob());
            EXPECT_EQ(walk->GetRunMode(), 1);
            EXPECT_EQ(walk->GetWalkMode(), 2);
            EXPECT_NE(figure->GetFigureFlags() & CGdJobGoto::kFlagGoto, 0u);
            // The two flags take turns: the idle flag seen at creation must be gone once the walk
            // runs.
            EXPECT_EQ(figure->GetFigureFlags() & CGdJobIdle::kFlagIdle, 0u);
            if (c.flying) {
                ASSERT_EQ(g_Script.made.size(), 1u);
                ExpectPoint(g_Script.made[0].second, figure->GetBasePoint());
            } else {
                EXPECT_NE(dynamic_cast<const CGdPathFollowerGoto*>(chain->GetPathFollower()), nullptr);
            }
        }
        delete figure;
    }
}

TEST_F(IdleChainTest, AWalkerWalksHomeAndStandsIdleThere) {
    CGdFigure* figure = Walker(CMatVector2(40.0f, 40.0f));
    figure->SetBasePoint(20.0f, 30.0f);
    StepIdleJob();
    ASSERT_NE(GotoJob(*figure), nullptr);
    int steps = 0;
    // The start is about 22.4 from the base point (20 in x, 10 in y), so a walk is due. The step
    // limit keeps a figure that fails to arrive from hanging the test.
    while (!figure->GetJobManager().IsCurrentJobIdle() && steps < 500) {
        Step();
        ++steps;
    }
    EXPECT_LT(steps, 500);
    EXPECT_LE(Distance(Ground(figure->GetWorldPosition()), CMatVector2(20.0f, 30.0f)), 3.0f);
    EXPECT_EQ(figure->GetJobManager().GetJobChainCount(), 1u);
}

TEST_F(IdleChainTest, AFigureReadFromAMapGetsOneStartedIdleChainAndNoJobBytes) {
    CGdFigure* figure = Walker(CMatVector2(40.0f, 40.0f));
    Send(*figure, {CMatVector2(60.0f, 60.0f)});
    Step();
    ASSERT_EQ(FrontType(*figure), CGdJobChain::CHAIN_GOTO);
    CBaseMemoryStreamOutput walking;
    figure->Save(walking, 1, nullptr);
    CGdFigure* idle = Walker(CMatVector2(40.0f, 40.0f));
    CBaseMemoryStreamOutput standing;
    idle->Save(standing, 1, nullptr);
    delete idle;
    // The map record of a walking figure is as long as that of an idle one: no chain, job or follower in it.
    EXPECT_EQ(BytesOf(walking).size(), BytesOf(standing).size());

    // The saved figure was walking, so its idle chain must come from the set-up on reading, not
    // from the record.
    CGdFigure* read = Reread(figure, 1);
    ASSERT_NE(read, nullptr);
    const CGdJobManager& manager = read->GetJobManager();
    ASSERT_EQ(manager.GetJobChainCount(), 1u);
    EXPECT_EQ(manager.GetCurrentJobChain()->GetType(), CGdJobChain::CHAIN_IDLE);
    EXPECT_TRUE(manager.GetCurrentJobChain()->IsFlagSet(CGdJobChain::FLAG_STARTED));
    EXPECT_TRUE(manager.IsCurrentJobIdle());
}

TEST_F(IdleChainTest, TheSaveGameRecordIsTheBaseAndAVersionByte) {
    CGdFigure* figure = Walker(CMatVector2(40.0f, 40.0f));
    const CGdJobChain& chain = *figure->GetJobManager().GetCurrentJobChain();
    CBaseMemoryStreamOutput out;
    chain.Save(out, 2, nullptr);
    std::string bytes = BytesOf(out);
    // The chain's own version byte follows the base record, hence it is the last one.
    EXPECT_EQ(uint8_t(bytes.back()), CGdJobChainIdle::kVersion);
    // Any version byte is read.
    bytes.back() = 9;
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    std::unique_ptr<CGdJobChain> loaded = CGdJobChain::CreateFromStream(*figure, in, 2, nullptr);
    ASSERT_NE(dynamic_cast<CGdJobChainIdle*>(loaded.get()), nullptr);
    // If the stream can't tell how much is left, value_or(1) makes the check fail.
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
    EXPECT_EQ(loaded->GetFlags(), chain.GetFlags());
    ASSERT_NE(loaded->GetCurrentJob(), nullptr);
    EXPECT_TRUE(loaded->GetCurrentJob()->IsIdle());
}

TEST_F(IdleChainTest, ClearingJobsEndsAWalkAtOnceAndLeavesOneIdleChain) {
    CGdFigure* figure = Walker(CMatVector2(40.0f, 40.0f));
    Send(*figure, {CMatVector2(60.0f, 60.0f), CMatVector2(10.0f, 60.0f)});
    figure->GetJobManager().AppendJobChain(std::make_unique<CGdJobChainGoto>(
        *figure, std::vector<CMatVector2>{CMatVector2(5.0f, 5.0f)}, nullptr, 0, 0, 0u));
    Step();
    // The second chain waits behind the walk, so clearing has to remove both a running and a
    // waiting chain.
    ASSERT_EQ(figure->GetJobManager().GetJobChainCount(), 2u);
    IGdJobs::Get().ClearJobs(*figure);
    ASSERT_EQ(figure->GetJobManager().GetJobChainCount(), 1u);
    EXPECT_TRUE(figure->GetJobManager().IsCurrentJobIdle());
    EXPECT_EQ(figure->GetFigureFlags() & CGdJobGoto::kFlagGoto, 0u);
}

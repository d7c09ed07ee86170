/*
 * Sends a melee attacker at a unit of a special number and checks how far away it stops. The
 * fixture adds that unit to the tables, the test steps the world while the attacker's current job
 * is walking, and the distance is measured once the job has changed to hitting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "GdJobsAttackChains.h"
#include "GdWalkTestKit.h"

namespace {
// Melee attackers walking on the real path maps with the built range followers.
class AttackWalkTest : public WalkWorldTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = WalkWorldTest::Tables();
        for (FmtResChunk& chunk : tables) {
            if (chunk.id == 9006) chunk.entries.push_back(RtsUnit(CGdJobChainAttackMelee::kRangedApproachUnit, 2, true));
        }
        return tables;
    }
    static CGtAttack Sword() {
        CGtAttack attack;
        attack.SetFightDuration(1000);
        attack.SetWeaponType(1);
        attack.SetRange(1, 2.0f);
        attack.GetDamage().push_back({1, 5.0f, 6.0f});
        return attack;
    }
    static int32_t JobType(const CGdFigure& figure) {
        const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
        // Having no chain or no current job gives 0, which ends the walking loop and fails the
        // assertion after it.
        return chain && chain->GetCurrentJob() ? chain->GetCurrentJob()->GetType() : 0;
    }
};
}  // namespace

TEST_F(AttackWalkTest, AMeleeAttackOnTheKeptAtBayUnitStopsBetweenSixAndSixAndAHalf) {
    CGdFigure* attacker = FigureAt(CMatVector2(10.0f, 20.0f));
    // The two start 20 apart on x, so the attacker has to walk before it can hit.
    CGdFigure* victim = FigureAt(CMatVector2(30.0f, 20.0f), false, CGdJobChainAttackMelee::kRangedApproachUnit, 2, 2);
    ASSERT_EQ(victim->GetUnitID().GetNumber(), CGdJobChainAttackMelee::kRangedApproachUnit);
    CGdTarget target;
    victim->FillTarget(target);
    attacker->GetJobManager().SetJobChain(std::make_unique<CGdJobChainAttackMelee>(*attacker, target, Sword(), 0));
    ASSERT_EQ(JobType(*attacker), CGdJob::JOB_GOTO);
    int steps = 0;
    // The cap of 400 steps ends the test even if the attacker never arrives.
    while (JobType(*attacker) == CGdJob::JOB_GOTO && steps < 400) {
        Step();
        ++steps;
    }
    ASSERT_EQ(JobType(*attacker), CGdJob::JOB_HIT_TARGET_MELEE) << "after " << steps << " steps";
    const CMatVector3& a = attacker->GetWorldPosition();
    const CMatVector3& b = victim->GetWorldPosition();
    // Height is left out: only the distance on the ground plane counts.
    const float distance = std::hypot(a.x - b.x, a.z - b.z);
    EXPECT_GE(distance, 6.0f);
    EXPECT_LE(distance, 6.5f);
}

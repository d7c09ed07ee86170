#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "GdAspectCombat.h"
#include "GdCombatChains.h"
#include "GdCombatOption.h"
#include "GdEntityPositionList.h"
#include "GdHoldChainTestKit.h"
#include "GdJobsAttack.h"
#include "GdJobsAttackChains.h"
#include "GdJobsGoto.h"
#include "GdPathFollowerBase.h"
#include "GdTestErrors.h"

namespace {
using Types = std::vector<uint32_t>;
using F = CGdPathFollowerBase;

// What the stand-in followers were made for and how they answer.
struct SFollow {
    // Read once, in the follower's constructor, so a change affects just the followers made
    // afterwards.
    bool arrived = false;           // a new follower starts out at its goal
    // Shared by the followers: whichever is updated next takes the front answer. Tests queue a
    // single 1 to let the running walk arrive.
    std::deque<int32_t> results;    // Update's answers in turn; 0 (still walking) once used up
    struct SMade {
        uint8_t kind;
        CMatVector2 goal;
        // Both bounds are -1 when the chain passed no range, which keeps a missing range apart
        // from a range of 0 to 0.
        float min;
        float max;
    };
    // One entry per constructed follower, in order, so the size also shows whether a chain asked
    // for a path again.
    std::vector<SMade> made;
};
// Outlives the fixtures. Each SetUp assigns a fresh value, and tests that loop over cases do so
// again for each case.
SFollow g_Follow;

class StandInFollower : public CGdPathFollowerBase {
public:
    StandInFollower(CGdFigure& figure, const CGdTarget& target, uint8_t kind, const float* range)
        : CGdPathFollowerBase(figure, target) {
        // The goal is taken from a copy of the target at construction, so an entry keeps the
        // position the target had when the chain asked.
        g_Follow.made.push_back(
            {kind, CGdTarget(target).GetPosition(false), range ? range[0] : -1.0f, range ? range[1] : -1.0f});
        // Finished before the first Update: the chain sees the figure already in reach and goes on
        // without a walk.
        if (g_Follow.arrived) m_Finished = 1;
    }
    int32_t Update() override {
        // With an empty queue a walk goes on without end, until the test queues an answer or the
        // chain is stopped.
        if (g_Follow.results.empty()) return 0;
        const int32_t result = g_Follow.results.front();
        g_Follow.results.pop_front();
        return result;
    }
    float GetRemainingDistance() const override { return 0.0f; }
};

// SetUp and TearDown in both fixtures loop over this one list, so what is replaced is also
// restored. A kind left out would keep whatever is registered for it.
constexpr uint8_t kStandInKinds[] = {F::GOTO, F::GOTO_RANGE_MELEE, F::GOTO_RANGE_RANGE, F::GOTO_RANGE_OTHER,
                                     F::FLYTO, F::FLYTO_RANGE_MELEE, F::FLYTO_RANGE_RANGE, F::FLYTO_RANGE_OTHER};

class AttackChainTest : public HoldChainTest {
protected:
    // The kit's tables and the unit that melee attackers keep their distance from.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = HoldChainTest::Tables();
        for (FmtResChunk& chunk : tables) {
            // The extra unit joins the entries the kit already has in chunk 9006.
            // MeleeApproachKindAndRange creates its victims from it.
            if (chunk.id == 9006) chunk.entries.push_back(RtsUnit(CGdJobChainAttackMelee::kRangedApproachUnit, 2, true));
        }
        return tables;
    }
    void SetUp() override {
        HoldChainTest::SetUp();
        // Answers and entries left by an earlier test would otherwise spoil the counts on made.
        g_Follow = SFollow{};
        for (uint8_t kind : kStandInKinds) {
            // The kind is captured by value, because the registered factory is called long after
            // the loop variable is gone.
            F::Register(
                kind,
                [kind](CGdFigure& owner, const CGdTarget& target, const float* range) {
                    return std::make_unique<StandInFollower>(owner, target, kind, range);
                },
                {});
        }
    }
    void TearDown() override {
        // The registrations are made through static functions and would outlast the test, so they
        // are undone here.
        for (uint8_t kind : kStandInKinds) F::RestoreBuiltKind(kind);
        HoldChainTest::TearDown();
    }
    // A counter rather than a flag, so tests note it beforehand and expect that value plus one
    // during an attack and the same value after it.
    uint32_t SwitchedOff(CGdFigure* of) { return Combat(of).GetSwitchOffCount(); }
    // Gives 0 both without a chain and for a chain between jobs, so callers can compare without
    // null checks.
    static int32_t JobType(const CGdFigure& figure) {
        const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
        return chain && chain->GetCurrentJob() ? chain->GetCurrentJob()->GetType() : 0;
    }
    static uint32_t FrontType(const CGdFigure& figure) {
        const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
        return chain ? chain->GetType() : 0;
    }
    // Steps on until the figure is idle again, noting every job type it ran (in order, no repeats).
    std::vector<int32_t> JobsUntilIdle(const CGdFigure& figure, uint32_t limit = 200) {
        // Just neighbouring repeats are dropped; a job that comes back after a different one is
        // noted again.
        std::vector<int32_t> seen;
        // The limit bounds the loop: a chain that does not end yields the jobs seen so far, and
        // the comparison fails instead of the test hanging.
        const uint32_t end = Clock().GetStep() + limit;
        while (Clock().GetStep() < end) {
            // The idle chain may run a job of its own, so its jobs count as 0 and stay out of the
            // list.
            const int32_t job = FrontType(figure) == CGdJobChain::CHAIN_IDLE ? 0 : JobType(figure);
            if (job != 0 && (seen.empty() || seen.back() != job)) seen.push_back(job);
            // Tested before the step, so a figure that is already idle does not move the clock.
            if (FrontType(figure) == CGdJobChain::CHAIN_IDLE) break;
            RunTo(Clock().GetStep() + 1);
        }
        return seen;
    }
    CGdFigure* Enemy(float x, float z) { return Warrior(x, z, 2); }
    static void Kill(CGdFigure& figure) {
        // The flag goes on before the notification, so whatever reacts to NotifyDied already finds
        // the figure dead.
        figure.AddFlags(CGdFigure::FLAG_DEAD);
        figure.NotifyDied(0);
    }
};
}  // namespace

// A follower that is finished at birth stands for a victim in reach. The chain makes it, sees that
// no walk is needed and starts the blow, all inside SetJobChain and without a step of the clock.
TEST_F(AttackChainTest, MeleeInReachStrikesWithoutWalking) {
    CGdFigure* figure = IdleWarrior();
    CGdFigure* victim = Enemy(10.0f, 11.0f);
    const uint32_t off = SwitchedOff(figure);
    g_Follow.arrived = true;
    figure->GetJobManager().SetJobChain(
        std::make_unique<CGdJobChainAttackMelee>(*figure, TargetOf(*victim), Attack(1000), 0));
    ASSERT_EQ(FrontType(*figure), CGdJobChain::CHAIN_ATTACK_MELEE);
    EXPECT_EQ(JobType(*figure), CGdJob::JOB_HIT_TARGET_MELEE);
    ASSERT_EQ(g_Follow.made.size(), 1u);
    // A follower is made even though nobody walks: it is how the chain finds out about the reach.
    EXPECT_EQ(g_Follow.made[0].kind, F::GOTO_RANGE_MELEE);
    EXPECT_EQ(SwitchedOff(figure), off + 1);
    // The victim holds the chain as a CGdFigureListener. The pointer goes through the concrete
    // class first, because the addresses of two bases of one object can differ.
    EXPECT_TRUE(victim->HasListener(static_cast<const CGdFigureListener*>(
        static_cast<const CGdJobChainAttackMelee*>(figure->GetJobManager().GetCurrentJobChain()))));
    // Facing the victim straight north: heading π − atan2(0, 1).
    EXPECT_NEAR(figure->GetAngle().y, 3.1415927f, 1e-5f);

    EXPECT_EQ(JobsUntilIdle(*figure), std::vector<int32_t>{CGdJob::JOB_HIT_TARGET_MELEE});
    EXPECT_EQ(SwitchedOff(figure), off);
    // A listener left on the victim would point at a chain that has already ended.
    EXPECT_EQ(victim->GetFigureListeners().Size(), 0u);
}

// Shows what decides the approach. The attacker's flying flag picks the FLYTO kind, and the
// special unit widens the range to 6.0 to 6.5, but just for a walking attacker: a flyer gets 0 to
// 0 against the same unit.
TEST_F(AttackChainTest, MeleeApproachKindAndRange) {
    struct SCase {
        uint32_t unit;
        bool flying;
        uint8_t kind;
        float min, max;
    };
    const SCase cases[] = {
        {kWarriorUnit, false, F::GOTO_RANGE_MELEE, 0.0f, 0.0f},
        {CGdJobChainAttackMelee::kRangedApproachUnit, false, F::GOTO_RANGE_MELEE, 6.0f, 6.5f},
        {CGdJobChainAttackMelee::kRangedApproachUnit, true, F::FLYTO_RANGE_MELEE, 0.0f, 0.0f},
    };
    for (const SCase& c : cases) {
        // Folds both inputs into one number: the last digit is the flying flag and the rest the
        // unit, so unit 12 with a flyer shows as 121.
        SCOPED_TRACE(c.unit * 10 + c.flying);
        g_Follow = SFollow{};
        CGdFigure* figure = IdleWarrior();
        // Has to be set before the chain starts, since the kind of follower is chosen within
        // SetJobChain.
        if (c.flying) figure->AddFlags(F::FIGURE_FLYING);
        CGdFigure* victim = NewFigure(c.unit, 2, 0, 4, 2);
        victim->SetPosition(CMatVector3(20.0f, 0.0f, 20.0f));
        // Makes sure the victim really is the unit added in Tables(); with another unit the range
        // checks would prove nothing.
        ASSERT_EQ(victim->GetUnitID().GetNumber(), c.unit);
        figure->GetJobManager().SetJobChain(
            std::make_unique<CGdJobChainAttackMelee>(*figure, TargetOf(*victim), Attack(1000), 0));
        ASSERT_EQ(g_Follow.made.size(), 1u);
        EXPECT_EQ(g_Follow.made[0].kind, c.kind);
        // The expected bounds have exact binary forms, so plain equality is enough.
        EXPECT_EQ(g_Follow.made[0].min, c.min);
        EXPECT_EQ(g_Follow.made[0].max, c.max);
        EXPECT_EQ(JobType(*figure), CGdJob::JOB_GOTO);
        // The attacker goes first, so its unfinished chain does not see the target vanish.
        delete figure;
        delete victim;
    }
}

// The force flag changes the walk mode alone: 1 gives mode 2, 0 gives mode 6, and the run mode is
// 1 either way.
TEST_F(AttackChainTest, WalksWithTheForceFlagsWalkModeThenStrikes) {
    for (const int32_t force : {0, 1}) {
        SCOPED_TRACE(force);
        g_Follow = SFollow{};
        CGdFigure* figure = IdleWarrior();
        CGdFigure* victim = Enemy(20.0f, 20.0f);
        figure->GetJobManager().SetJobChain(
            std::make_unique<CGdJobChainAttackMelee>(*figure, TargetOf(*victim), Attack(1000), force));
        // The cast gives null if the current job is not a goto, and the assert below then stops
        // before walk is used.
        const auto* walk = dynamic_cast<const CGdJobGoto*>(
            figure->GetJobManager().GetCurrentJobChain()->GetCurrentJob());
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(walk->GetWalkMode(), force ? 2 : 6);
        EXPECT_EQ(walk->GetRunMode(), 1);
        // The walk arrives; the next follower finds the figure in reach.
        g_Follow.results = {1};
        // Set after the walk has begun. The running follower was built as not arrived and needs
        // the queued 1 to end, while the one made next is finished at birth and leads to the blow.
        g_Follow.arrived = true;
        EXPECT_EQ(JobsUntilIdle(*figure), (std::vector<int32_t>{CGdJob::JOB_GOTO, CGdJob::JOB_HIT_TARGET_MELEE}));
        delete figure;
        delete victim;
    }
}

// The same death has two outcomes, depending on the running job: a blow is played out, a walk is
// broken off.
TEST_F(AttackChainTest, TargetDeathIsIgnoredMidStrikeAndStopsAWalk) {
    // Mid-strike: the blow runs to its end.
    {
        CGdFigure* figure = IdleWarrior();
        CGdFigure* victim = Enemy(10.0f, 11.0f);
        g_Follow.arrived = true;
        figure->GetJobManager().SetJobChain(
            std::make_unique<CGdJobChainAttackMelee>(*figure, TargetOf(*victim), Attack(1000), 0));
        const uint32_t start = Clock().GetStep();
        Kill(*victim);
        EXPECT_EQ(JobType(*figure), CGdJob::JOB_HIT_TARGET_MELEE);
        JobsUntilIdle(*figure);
        // A chain broken off by the death would leave the figure idle at the start step, so ten
        // steps or more show that the blow was played out.
        EXPECT_GE(Clock().GetStep(), start + 10);
        delete figure;
        delete victim;
    }
    // Mid-walk: the walk stops at once and the chain ends.
    {
        // Clears arrived from the first half; otherwise this attack would strike at once and there
        // would be no walk to stop.
        g_Follow = SFollow{};
        CGdFigure* figure = IdleWarrior();
        CGdFigure* victim = Enemy(30.0f, 30.0f);
        const uint32_t off = SwitchedOff(figure);
        figure->GetJobManager().SetJobChain(
            std::make_unique<CGdJobChainAttackMelee>(*figure, TargetOf(*victim), Attack(1000), 1));
        ASSERT_EQ(JobType(*figure), CGdJob::JOB_GOTO);
        Kill(*victim);
        // No step is run after the kill, so the chain must end inside the notification itself.
        EXPECT_EQ(FrontType(*figure), CGdJobChain::CHAIN_IDLE);
        // A walk that ends without a blow has to leave combat as it found it, too.
        EXPECT_EQ(SwitchedOff(figure), off);
        delete figure;
        delete victim;
    }
}

// The chain finishes twice here, once when it is interrupted and once when it is resumed. The
// count has to go from off to off + 1 and back to off, and the second finish must not lower it
// again.
TEST_F(AttackChainTest, InterruptedAttackEndsWhenResumedWithCombatBalanced) {
    CGdFigure* figure = IdleWarrior();
    CGdFigure* victim = Enemy(10.0f, 11.0f);
    CGdJobManager& manager = figure->GetJobManager();
    const uint32_t off = SwitchedOff(figure);
    g_Follow.arrived = true;
    manager.SetJobChain(std::make_unique<CGdJobChainAttackMelee>(*figure, TargetOf(*victim), Attack(1000), 0));
    ASSERT_EQ(SwitchedOff(figure), off + 1);
    // Interrupt → Finish: combat on again, the target released; the chain waits behind.
    manager.SetJobChain(std::make_unique<WaitChain>(CGdJobChain::CHAIN_GOTO, *figure, Clock().GetStep() + 3));
    // The front chain comes first in the list: the waiting one, then the interrupted attack, then
    // idle.
    EXPECT_EQ(ChainTypes(*figure), (Types{CGdJobChain::CHAIN_GOTO, CGdJobChain::CHAIN_ATTACK_MELEE, CGdJobChain::CHAIN_IDLE}));
    EXPECT_EQ(SwitchedOff(figure), off);
    EXPECT_EQ(victim->GetFigureListeners().Size(), 0u);
    // Resume → Finish: the chain ends without switching combat on a second time.
    RunTo(Clock().GetStep() + 3);
    // Three steps on is the very step in which the waiting chain ends, so the attack is resumed
    // and finished in this same step.
    EXPECT_EQ(ChainTypes(*figure), Types{CGdJobChain::CHAIN_IDLE});
    EXPECT_EQ(SwitchedOff(figure), off);
}

// With the victim in range the chain shoots without a walk, then runs a second job for the
// recovery before it ends.
TEST_F(AttackChainTest, RangedShootsRecoversAndFinishes) {
    CGdFigure* figure = IdleWarrior();
    CGdFigure* victim = Enemy(10.0f, 20.0f);
    CGtAttack bow = Attack(1000);
    bow.SetWeaponType(3);
    // Index 0 is the lower bound and index 1 the upper one; both reach the follower unchanged as
    // min 2 and max 25.
    bow.SetRange(0, 2.0f);
    bow.SetRange(1, 25.0f);
    const uint32_t off = SwitchedOff(figure);
    g_Follow.arrived = true;
    figure->GetJobManager().SetJobChain(std::make_unique<CGdJobChainAttackRanged>(*figure, TargetOf(*victim), bow, 0));
    ASSERT_EQ(g_Follow.made.size(), 1u);
    EXPECT_EQ(g_Follow.made[0].kind, F::GOTO_RANGE_RANGE);
    EXPECT_EQ(g_Follow.made[0].min, 2.0f);
    EXPECT_EQ(g_Follow.made[0].max, 25.0f);
    EXPECT_EQ(SwitchedOff(figure), off + 1);
    EXPECT_EQ(JobsUntilIdle(*figure),
              (std::vector<int32_t>{CGdJob::JOB_HIT_TARGET_RANGED1, CGdJob::JOB_HIT_TARGET_RANGED2}));
    EXPECT_EQ(SwitchedOff(figure), off);
    EXPECT_EQ(victim->GetFigureListeners().Size(), 0u);
}

// Tries a dead figure, an empty target and a target that names the world on the three chain
// classes. Each chain must be over when SetJobChain returns, which is why one figure serves for
// all nine attempts.
TEST_F(AttackChainTest, InvalidTargetsFinishAtOnce) {
    CGdFigure* figure = IdleWarrior();
    CGdFigure* victim = Enemy(20.0f, 20.0f);
    // Filled while the victim is alive, so it names a real figure that dies afterwards.
    CGdTarget dead = TargetOf(*victim);
    Kill(*victim);
    CGdTarget other;
    // A filled reference whose category is neither figure nor building.
    other.Ref.SetAll(CGdEntity::CATEGORY_WORLD, 0, 0);
    for (const CGdTarget& target : {dead, CGdTarget(), other}) {
        figure->GetJobManager().SetJobChain(std::make_unique<CGdJobChainAttackMelee>(*figure, target, Attack(1000), 0));
        EXPECT_EQ(FrontType(*figure), CGdJobChain::CHAIN_IDLE);
        figure->GetJobManager().SetJobChain(std::make_unique<CGdJobChainAttackRanged>(*figure, target, Attack(1000), 0));
        EXPECT_EQ(FrontType(*figure), CGdJobChain::CHAIN_IDLE);
        figure->GetJobManager().SetJobChain(std::make_unique<CGdJobChainRod>(*figure, target, Attack(1000), 0));
        EXPECT_EQ(FrontType(*figure), CGdJobChain::CHAIN_IDLE);
    }
    // The targets are turned down before a path is asked for, so not even a follower is made.
    EXPECT_TRUE(g_Follow.made.empty());
}

// For a rod the distance comes from the spell's parameters instead of the weapon's range, and the
// victim is told about the spell while the attacker is still walking.
TEST_F(AttackChainTest, RodWalksIntoTheSpellsRangeAndMarksTheIncomingSpell) {
    CGdFigure* figure = IdleWarrior();
    CGdFigure* victim = Enemy(10.0f, 30.0f);
    CGtAttack rod = Attack(1000);
    rod.SetWeaponType(9);
    rod.SetRodSpell(kBolt);
    rod.SetRodSpellPower(3.0f);
    // Parameter 4 becomes the follower's min and parameter 5 its max. They must be in place before
    // SetJobChain, which builds the follower.
    records.parameters[{kBolt, 4}] = 1.5f;
    records.parameters[{kBolt, 5}] = 12.0f;
    figure->GetJobManager().SetJobChain(std::make_unique<CGdJobChainRod>(*figure, TargetOf(*victim), rod, 0));
    ASSERT_EQ(g_Follow.made.size(), 1u);
    EXPECT_EQ(g_Follow.made[0].kind, F::GOTO_RANGE_RANGE);
    EXPECT_EQ(g_Follow.made[0].min, 1.5f);
    EXPECT_EQ(g_Follow.made[0].max, 12.0f);
    EXPECT_EQ(JobType(*figure), CGdJob::JOB_GOTO);
    // The mark pairs the attacker's id with the spell, so it can be found again when the attack is
    // given up.
    EXPECT_EQ(victim->GetIncomingSpells(), (std::vector<CGdFigure::SIncomingSpell>{{figure->GetID(), kBolt}}));
    // A stop takes the mark back.
    figure->GetJobManager().GetCurrentJobChain()->RequestStop();
    // The stop takes effect in the call, with no step between: chain, mark and listener are gone
    // together.
    EXPECT_EQ(FrontType(*figure), CGdJobChain::CHAIN_IDLE);
    EXPECT_TRUE(victim->GetIncomingSpells().empty());
    EXPECT_EQ(victim->GetFigureListeners().Size(), 0u);
}

// Saves and loads the three chain classes, then patches the saved bytes into an older and an
// unknown version.
TEST_F(AttackChainTest, RecordsRoundTripAndVersionOneHasNoForceFlag) {
    CGdFigure* figure = IdleWarrior();
    CGdFigure* victim = Enemy(20.0f, 20.0f);
    CGtAttack attack = Attack(1200);
    attack.SetRodSpell(kBolt);
    std::vector<std::unique_ptr<CGdJobChain>> chains;
    chains.push_back(std::make_unique<CGdJobChainAttackMelee>(*figure, TargetOf(*victim), attack, 1));
    chains.push_back(std::make_unique<CGdJobChainAttackRanged>(*figure, TargetOf(*victim), attack, 1));
    chains.push_back(std::make_unique<CGdJobChainRod>(*figure, TargetOf(*victim), attack, 1));
    // In the same order as chains, so errors[i] belongs to chains[i].
    const char* errors[] = {"CGdJobChainAttackMelee::CGdJobChainAttackMelee: savefile: wrong version!",
                            "CGdJobChainAttackRanged::CGdJobChainAttackRanged: savefile: wrong version!",
                            "CGdJobChainRod::CGdJobChainRod: savefile: wrong version!"};
    for (size_t i = 0; i < chains.size(); ++i) {
        const CGdJobChain& chain = *chains[i];
        SCOPED_TRACE(chain.GetType());
        const std::string bytes = SaveGame(chain);
        std::unique_ptr<CGdJobChain> loaded = Load(*figure, bytes);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(Dump(*loaded), Dump(chain));
        // Saving the loaded chain again must give the same bytes, which also covers fields that a
        // dump might not show.
        EXPECT_EQ(SaveGame(*loaded), bytes);

        // The version byte follows the base chain's record; version 1 stops before the force flag.
        CBaseMemoryStreamOutput base;
        // The qualified call bypasses the override and writes the base part alone; its length is
        // the offset of the version byte.
        chain.CGdJobChain::Save(base, 2, nullptr);
        const size_t at = Bytes(base).size();
        // Confirms the offset before it is patched, since a wrong one would damage some other
        // field.
        ASSERT_EQ(uint8_t(bytes[at]), 2u);
        // The flag takes the last four bytes. The chains were made with a flag of 1, so the 0
        // after loading is the default for version 1 and not a value carried over.
        std::string older = bytes.substr(0, bytes.size() - 4);
        older[at] = 1;
        std::unique_ptr<CGdJobChain> old = Load(*figure, older);
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(static_cast<const CGdJobChainAttack&>(*old).GetUseForceGoto(), 0);
        std::string wrong = bytes;
        // One past the current version, with the rest of the record intact, so the refusal can
        // come from the version check alone.
        wrong[at] = 3;
        EXPECT_EQ(ErrorOf([&] { Load(*figure, wrong); }), errors[i]);
    }
    const std::string dump = Dump(*chains[0]);
    // With a start position of 0, rfind can match nowhere but at the beginning, so this is a
    // prefix test. The checksum itself is not compared.
    EXPECT_EQ(dump.rfind("# CGdJobChainAttackMelee #\nCrc: ", 0), 0u);
    // This chain was never started, so the first three fields show their initial values, 255 being
    // the index without a place. The flag of 1 comes from the constructor.
    EXPECT_NE(dump.find("\nBuildingAttackPositionIndex: 255\nCombatTriggerSwitchedOff: 0\nRangeWalk: 0\n"
                        "UseForceGoto: 1\n# \\CGdJobChainAttackMelee #\n"),
              std::string::npos);
}

TEST_F(AttackChainTest, TheCombatServiceMakesAndReadsTheAttackChains) {
    // Get() must still return a working service after the pointer is cleared, and that service is
    // the one tested here.
    IGdCombatChains::Set(nullptr);
    CGdFigure* figure = IdleWarrior();
    CGdFigure* victim = Enemy(20.0f, 20.0f);
    const CGtAttack attack = Attack(900);
    IGdCombatChains& service = IGdCombatChains::Get();
    for (const uint32_t type : {CGdJobChain::CHAIN_ATTACK_MELEE, CGdJobChain::CHAIN_ATTACK_RANGED,
                                CGdJobChain::CHAIN_ROD}) {
        SCOPED_TRACE(type);
        std::unique_ptr<CGdJobChain> chain = service.CreateChain(type, *figure, TargetOf(*victim), attack, 0, 1);
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->GetType(), type);
        EXPECT_EQ(static_cast<const CGdJobChainAttack&>(*chain).GetUseForceGoto(), 1);
        CGdCombatOption option;
        // Set to 7 so that the 0 expected below proves the field was overwritten.
        option.Spell = 7;
        ASSERT_TRUE(service.GetChainOption(*chain, option));
        EXPECT_EQ(option.Target, TargetOf(*victim));
        EXPECT_EQ(option.Attack, attack);
        EXPECT_EQ(option.Spell, 0u);
    }
    CGdCombatOption untouched;
    // The figure is running its idle chain, which is no attack, so there is no option to read.
    EXPECT_FALSE(service.GetChainOption(*figure->GetJobManager().GetCurrentJobChain(), untouched));
}

namespace {
// Melee attacks on the keep of the combat kit (one work place in front, outer places for the larger
// radius types) by figures with real job managers; walks go through the stand-in followers.
class AttackAtBuildingTest : public CombatAtBuildingsTest {
protected:
    void SetUp() override {
        CombatAtBuildingsTest::SetUp();
        g_Follow = SFollow{};
        // Comes after the base set-up, so that this object is the one in use. It is a member of
        // the fixture and so still exists during TearDown.
        IGdJobs::Set(&chainJobs);
        // A WaitChain without an end step takes the idle chain's place, so a figure stays idle
        // until it is given something else.
        CGdJobChain::Register(CGdJobChain::CHAIN_IDLE, {}, [](CGdFigure& owner) {
            return std::make_unique<WaitChain>(CGdJobChain::CHAIN_IDLE, owner);
        });
        for (uint8_t kind : kStandInKinds) {
            F::Register(
                kind,
                [kind](CGdFigure& owner, const CGdTarget& target, const float* range) {
                    return std::make_unique<StandInFollower>(owner, target, kind, range);
                },
                {});
        }
    }
    void TearDown() override {
        for (uint8_t kind : kStandInKinds) F::RestoreBuiltKind(kind);
        CombatAtBuildingsTest::TearDown();
        CGdJobChain::Register(CGdJobChain::CHAIN_IDLE, {}, {});
        // Comes last, so that clearing the idle entry cannot wipe what is registered here.
        GdRegisterJobChainClasses();
    }
    CGdFigure* IdleWarrior(float x, float z) {
        CGdFigure* figure = Warrior(x, z, 1);
        figure->GetJobManager().StartIdleChain();
        return figure;
    }
    static CGdTarget TargetOf(const CGdEntity& entity) {
        CGdTarget target;
        return entity.FillTarget(target);
    }
    static CGtAttack Sword() {
        CGtAttack attack;
        attack.SetFightDuration(1000);
        attack.SetWeaponType(1);
        attack.GetDamage().push_back({1, 10.0f, 14.0f});
        return attack;
    }
    // A position has a locator for each radius kind, so one place can mean different spots for
    // figures of different size. The y of the result holds the world's z.
    static CMatVector2 Place(const CGdEntityPosition& position, uint8_t kind) {
        const CMatVector3 at = position.GetLocatorOfKind(kind).t;
        return CMatVector2(at.x, at.z);
    }
    // Null when the front chain is not a melee attack, so tests assert on it before use.
    static CGdJobChainAttackMelee* Melee(const CGdFigure& figure) {
        return dynamic_cast<CGdJobChainAttackMelee*>(figure.GetJobManager().GetCurrentJobChain());
    }
    // Ends the running walk as arrived at `at`.
    void Arrive(CGdFigure& figure, const CMatVector2& at) {
        figure.SetPosition(CMatVector3(at.x, 0.0f, at.y));
        g_Follow.results = {1};
        RunTo(CGdTriggerManager::GetInstance().GetStep() + 1);
    }
    static int32_t JobType(const CGdFigure& figure) {
        const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
        return chain && chain->GetCurrentJob() ? chain->GetCurrentJob()->GetType() : 0;
    }

    ChainJobs chainJobs;
};
}  // namespace

// An attack on a building walks in two stages, first to within 5 of a place and then onto it.
// IncomingEnemy counts the attacker from the start, while Entity names it once it has taken the
// place.
TEST_F(AttackAtBuildingTest, WalksNearThenOntoThePlaceAndStrikesFacingIt) {
    CGdBuilding* keep = Building(kKeep, 20.0f, 40.0f, 2);
    CGdEntityPositionList& list = keep->GetPositionList();
    CGdFigure* figure = IdleWarrior(20.0f, 10.0f);
    const uint8_t kind = figure->GetRadiusType();
    const CMatVector2 place = Place(list.GetPosition(0), kind);
    // Makes sure the figure starts far outside the 5 units, so that the first walk is the approach
    // and not the last stretch.
    ASSERT_GT(std::hypot(place.x - 20.0f, place.y - 10.0f), 19.0f);
    const uint32_t off = Combat(figure).GetSwitchOffCount();

    figure->GetJobManager().SetJobChain(std::make_unique<CGdJobChainAttackMelee>(*figure, TargetOf(*keep),
                                                                                Sword(), 0));
    CGdJobChainAttackMelee* chain = Melee(*figure);
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(g_Follow.made.size(), 1u);
    EXPECT_EQ(g_Follow.made[0].kind, F::GOTO_RANGE_OTHER);
    EXPECT_EQ(g_Follow.made[0].goal, place);
    EXPECT_EQ(g_Follow.made[0].max, 5.0f);
    // The flag is 1 on the walk to the neighbourhood and 0 on the walk onto the place.
    EXPECT_EQ(chain->GetRangeWalk(), 1);
    EXPECT_EQ(chain->GetBuildingAttackPositionIndex(), 0u);
    EXPECT_EQ(list.GetPosition(0).IncomingEnemy, 1u);
    // Heading for a place does not claim it, so another figure can still take it in the meantime.
    EXPECT_EQ(list.GetPosition(0).Entity, 0u);

    // Near the place: it takes it and walks onto it.
    Arrive(*figure, CMatVector2(place.x, place.y - 4.0f));
    // The figure was put 4 units short of the place, inside the 5 of the first walk, which brings
    // on the second follower.
    ASSERT_EQ(g_Follow.made.size(), 2u);
    EXPECT_EQ(g_Follow.made[1].kind, F::GOTO);
    EXPECT_EQ(g_Follow.made[1].goal, place);
    EXPECT_EQ(chain->GetRangeWalk(), 0);
    EXPECT_EQ(list.GetPosition(0).Entity, figure->GetID());
    // Taking the place does not count the attacker a second time.
    EXPECT_EQ(list.GetPosition(0).IncomingEnemy, 1u);

    // On the place: it strikes, facing along the place's locator.
    Arrive(*figure, place);
    // No further follower: standing on the place is enough to strike, whereas a walk to a figure
    // is followed by a new reach test.
    EXPECT_EQ(g_Follow.made.size(), 2u);
    ASSERT_EQ(JobType(*figure), CGdJob::JOB_HIT_TARGET_MELEE);
    const CMatMatrix43 locator = list.GetPosition(0).GetLocatorOfKind(kind);
    // The formula used against a figure, π − atan2(x, z), fed with x and z of the locator's third
    // row. A row of (0, 0, 1) would give a heading of π.
    EXPECT_NEAR(figure->GetAngle().y, float(3.1415927 - std::atan2(double(locator.m[2][0]), double(locator.m[2][2]))),
                1e-5f);
    EXPECT_EQ(Combat(figure).GetSwitchOffCount(), off + 1);

    // The blow ends the attack and gives the place back.
    RunTo(CGdTriggerManager::GetInstance().GetStep() + 20);
    EXPECT_EQ(figure->GetJobManager().GetCurrentJobChain()->GetType(), uint32_t(CGdJobChain::CHAIN_IDLE));
    EXPECT_EQ(list.GetPosition(0).IncomingEnemy, 0u);
    EXPECT_EQ(list.GetPosition(0).Entity, 0u);
    EXPECT_EQ(Combat(figure).GetSwitchOffCount(), off);
    EXPECT_FALSE(keep->HasListener(static_cast<const CGdBuildingListener*>(chain)));
}

TEST_F(AttackAtBuildingTest, ATakenPlaceIsChosenAgainNearTheBuilding) {
    CGdBuilding* keep = Building(kKeep, 20.0f, 40.0f, 2);
    CGdEntityPositionList& list = keep->GetPositionList();
    // A second place 2 units along x.
    CGdEntityPosition second = list.GetPosition(0);
    // The copy differs from the first place by 2 in x alone. Transforms with both x and z at 0 are
    // left as they are.
    for (CMatMatrix43& transform : second.Transforms)
        if (transform.t.x != 0.0f || transform.t.z != 0.0f) transform.t.x += 2.0f;
    list.GetPositions().push_back(second);
    CGdFigure* figure = IdleWarrior(20.0f, 10.0f);
    CGdFigure* other = Warrior(40.0f, 10.0f, 1);
    const uint8_t kind = figure->GetRadiusType();

    figure->GetJobManager().SetJobChain(std::make_unique<CGdJobChainAttackMelee>(*figure, TargetOf(*keep),
                                                                                Sword(), 0));
    CGdJobChainAttackMelee* chain = Melee(*figure);
    ASSERT_NE(chain, nullptr);
    const uint8_t chosen = chain->GetBuildingAttackPositionIndex();
    // Either place may be chosen first, so the test derives the other as 1 − chosen. The assert
    // keeps the subtraction within 0 and 1.
    ASSERT_LT(chosen, 2u);
    const uint8_t free = uint8_t(1 - chosen);
    // Another attacker stands on the chosen place meanwhile.
    ASSERT_TRUE(list.ReservePosition(chosen, *other));
    const CMatVector2 near = Place(list.GetPosition(chosen), kind);
    Arrive(*figure, CMatVector2(near.x, near.y - 3.0f));
    // Near the building the chain finds its place held by someone else, switches to the free one
    // and takes it in the same step.
    EXPECT_EQ(chain->GetBuildingAttackPositionIndex(), free);
    EXPECT_EQ(list.GetPosition(free).Entity, figure->GetID());
    EXPECT_EQ(list.GetPosition(chosen).Entity, other->GetID());
    EXPECT_EQ(list.GetPosition(free).IncomingEnemy, 1u);
    // The count moves along with the choice, so the lost place is no longer marked as approached.
    EXPECT_EQ(list.GetPosition(chosen).IncomingEnemy, 0u);
    EXPECT_EQ(g_Follow.made.back().goal, Place(list.GetPosition(free), kind));
    delete other;
}

// Runs the attack twice, once with the building out of range and once in range, because its
// destruction stops a walk but not a shot.
TEST_F(AttackAtBuildingTest, RangedAtABuildingAimsAtItsAimPointAndShootsThroughItsDestruction) {
    CGtAttack bow = Sword();
    bow.SetWeaponType(3);
    bow.SetRange(1, 30.0f);
    for (const bool inRange : {false, true}) {
        SCOPED_TRACE(inRange);
        g_Follow = SFollow{};
        // Decides the run: false leaves the figure walking, true makes it shoot at once.
        g_Follow.arrived = inRange;
        CGdBuilding* keep = Building(kKeep, 20.0f, 40.0f, 2);
        CGdFigure* figure = IdleWarrior(20.0f, 10.0f);
        figure->GetJobManager().SetJobChain(
            std::make_unique<CGdJobChainAttackRanged>(*figure, TargetOf(*keep), bow, 0));
        auto* chain = dynamic_cast<CGdJobChainAttackRanged*>(figure->GetJobManager().GetCurrentJobChain());
        ASSERT_NE(chain, nullptr);
        ASSERT_EQ(g_Follow.made.size(), 1u);
        EXPECT_EQ(g_Follow.made[0].kind, F::GOTO_RANGE_RANGE);
        // The aim depends on the attacker, so the building is asked with the same figure; x and z
        // of the answer are the expected goal.
        const CMatVector3 aim = keep->GetRangedPositionList().FindPosition(*figure).first.t;
        // An aim well off height 0 would expose a goal that took y instead of z.
        EXPECT_GT(std::fabs(aim.y), 1.0f);
        EXPECT_EQ(g_Follow.made[0].goal, CMatVector2(aim.x, aim.z));
        EXPECT_EQ(chain->GetAttackPositionBuilding(), 0u);
        EXPECT_EQ(JobType(*figure), inRange ? CGdJob::JOB_HIT_TARGET_RANGED1 : CGdJob::JOB_GOTO);

        // Just the notification is sent and the object still exists. The chain must react inside
        // this call.
        keep->NotifyDestruction();
        if (inRange) {
            // The shot goes on; the chain ends after its recovery.
            EXPECT_EQ(JobType(*figure), CGdJob::JOB_HIT_TARGET_RANGED1);
            int32_t last = 0;
            // Ends when the front chain is a different one, or after 40 steps. What is left in
            // last is the job seen in the chain's final step.
            for (int i = 0; i < 40 && figure->GetJobManager().GetCurrentJobChain() == chain; ++i) {
                last = JobType(*figure);
                RunTo(CGdTriggerManager::GetInstance().GetStep() + 1);
            }
            EXPECT_EQ(last, CGdJob::JOB_HIT_TARGET_RANGED2);
        }
        EXPECT_EQ(figure->GetJobManager().GetCurrentJobChain()->GetType(), uint32_t(CGdJobChain::CHAIN_IDLE));
        EXPECT_FALSE(keep->HasListener(static_cast<const CGdBuildingListener*>(chain)));
        delete figure;
        delete keep;
    }
}

// The target vanishes altogether here, so the chain has to let go of it during the delete, before
// the next step.
TEST_F(AttackAtBuildingTest, ADeletedBuildingStopsTheChainOutright) {
    CGdBuilding* keep = Building(kKeep, 20.0f, 40.0f, 2);
    CGdFigure* figure = IdleWarrior(20.0f, 10.0f);
    figure->GetJobManager().SetJobChain(std::make_unique<CGdJobChainAttackMelee>(*figure, TargetOf(*keep), Sword(), 0));
    ASSERT_EQ(JobType(*figure), CGdJob::JOB_GOTO);
    delete keep;
    EXPECT_EQ(figure->GetJobManager().GetCurrentJobChain()->GetType(), uint32_t(CGdJobChain::CHAIN_IDLE));
}

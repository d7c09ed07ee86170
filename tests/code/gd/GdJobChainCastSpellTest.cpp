/*
 * Exercises the chain of jobs with which a figure casts a spell: the approach, the cast and its
 * resolution, or a melee blow, a salvo or an instant cast instead. The fixture puts its own path
 * followers and two spell classes into the game's registries, and these note what the chain asks
 * for in file-level variables. A test sets spell parameters and range first, because Cast starts
 * the chain at once, then steps the clock. Most tests also check that the target's list of
 * incoming spells is emptied and that the count of combat switch-offs returns to its earlier
 * value.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "GdCombatChains.h"
#include "GdAbilityShadowCreature.h"
#include "GdAspectSpellMemory.h"
#include "GdBuilding.h"
#include "GdCombatOption.h"
#include "GdFigureAttackManager.h"
#include "GdHoldChainTestKit.h"
#include "GdJobChainCastSpell.h"
#include "GdJobsAttack.h"
#include "GdJobsGoto.h"
#include "GdPathFollowerBase.h"
#include "GdSpellFactory.h"
#include "GdTestErrors.h"
#include "GdWorld.h"
#include "ResMeshCache.h"
#include "TestBuildingModel.h"

namespace {
using Types = std::vector<uint32_t>;
using Jobs = std::vector<int32_t>;

constexpr uint32_t kCast = 13;        // plain cast, made by the simple-damage class
constexpr uint32_t kCastHere = 601;   // cast from where the caster stands
constexpr uint32_t kSpecial = 602;    // special handling without an entry of its own: a plain cast job
constexpr uint32_t kInstant = 603;    // special handling and no cast time: cast at once
constexpr uint32_t kBash = 68;        // melee blow with bonus damage, charged
constexpr uint32_t kFlurry = 291;     // melee blow with maximum damage
constexpr uint32_t kVolley = 298;     // salvo, effect spell 299
constexpr uint32_t kBarrage = 136;    // salvo, effect spell 139
constexpr uint32_t kAmbush = 115;     // melee blow with a made attack, for hidden shadow creatures

// The range followers the chain makes: each one is noted; none is made when the caster is in range.
struct SFollowers {
    // When set, the factories return null, which tells the chain that no walk is needed, and the
    // first job is the cast itself.
    bool inRange = false;
    std::vector<uint8_t> kinds;
    std::vector<std::vector<float>> ranges;
    std::vector<CMatVector2> goals;
    std::deque<int32_t> results;  // Update's answers in turn; 0 once used up
};
// Lives outside the fixture and so outlasts a single test; SetUp resets it along with the two
// lists below.
SFollowers g_Followers;

class NotedFollower : public CGdPathFollowerBase {
public:
    NotedFollower(CGdFigure& figure, const CGdTarget& target) : CGdPathFollowerBase(figure, target) {}
    int32_t Update() override {
        // Answer 0 means still on the way and 1 means arrived. With no answers left the walk goes
        // on for ever, which suits tests that want to interrupt it.
        if (g_Followers.results.empty()) return 0;
        const int32_t result = g_Followers.results.front();
        g_Followers.results.pop_front();
        return result;
    }
    float GetRemainingDistance() const override { return 1.0f; }
};

// The four ways to approach: walking or flying, each to melee range or to a given range.
constexpr uint8_t kRangeKinds[] = {CGdPathFollowerBase::GOTO_RANGE_MELEE, CGdPathFollowerBase::GOTO_RANGE_RANGE,
                                   CGdPathFollowerBase::FLYTO_RANGE_MELEE, CGdPathFollowerBase::FLYTO_RANGE_RANGE};

// Salvo effect spells made through the spell factory: their ids; and the plain casts (spell and target).
std::vector<uint32_t> g_Effects;
std::vector<std::pair<uint32_t, uint32_t>> g_Casts;

class CastChainTest : public HoldChainTest {
protected:
    // The timed-job tables with the spells below and the keep, whose model has one aim point 5 units up.
    std::vector<FmtResChunk> Tables() override {
        Write("keep.drs", BuildingModelDrs({ModelLocator(4, 0, 0, -3), ModelLocator(7, 0, 5, 0)}));
        FmtBuildingBase keep = RaceBuilding(kKeep, 100);
        keep.models = {{0, 1, 0, (dir.Path() / "keep").string(), ""}};
        std::vector<FmtResChunk> tables = TimedJobTest::Tables();
        tables.push_back(ResChunk(9008, 4, {FmtBlob(keep, FmtBuildingRTSPart{})}));
        for (FmtResChunk& chunk : tables) {
            // The spells belong in table 9002 only; the other tables stay as the base fixture made
            // them.
            if (chunk.id != 9002) continue;
            for (uint32_t id : {kCast, kCastHere, kSpecial, kInstant, kBash, kFlurry, kVolley, kBarrage, kAmbush}) {
                // The one spell cast in place differs from the others by the bit 0x80.
                FmtSpellRecord spell = SpellRecord(id, 1, id == kCastHere ? 0x81 : 0x1);
                // 0 marks the two plain casts and 1 sends a spell through the special handling,
                // where its id decides which jobs it gets.
                spell.word2 = id == kCast || id == kCastHere ? 0 : 1;
                chunk.entries.push_back(FmtBlob(spell));
            }
        }
        return tables;
    }
    void SetUp() override {
        HoldChainTest::SetUp();
        g_Followers = SFollowers{};
        g_Effects.clear();
        g_Casts.clear();
        for (uint8_t kind : kRangeKinds) {
            CGdPathFollowerBase::Register(
                kind,
                [kind](CGdFigure& owner, const CGdTarget& goal,
                       const float* range) -> std::unique_ptr<CGdPathFollowerBase> {
                    // Noted before the range is looked at, so a test sees which follower was asked
                    // for even when none is made.
                    g_Followers.kinds.push_back(kind);
                    g_Followers.ranges.push_back({range[0], range[1]});
                    g_Followers.goals.push_back(CGdTarget(goal).GetPosition(false));
                    if (g_Followers.inRange) return nullptr;
                    return std::make_unique<NotedFollower>(owner, goal);
                },
                {});
        }
        CGdSpellFactory::GetInstance().Register(
            "CGdSpellSalvoEffect",
            [](uint32_t, uint8_t, float, const CGdTarget&, uint32_t spellId, uint32_t) -> CGdEntity* {
                // Notes the effect spell and returns a bare spell entity, so no real projectile or
                // damage takes part in the tests.
                g_Effects.push_back(spellId);
                return new TestEntity(CGdEntity::CATEGORY_SPELL);
            },
            [](CBaseStreamInput&, int, CGdListenerLoadSaveLoad*, uint32_t) -> CGdEntity* { return nullptr; });
        CGdSpellFactory::GetInstance().Register(
            "CGdSpellSimpleDamage",
            [](uint32_t, uint8_t, float, const CGdTarget& at, uint32_t spellId, uint32_t) -> CGdEntity* {
                // The target's id is noted with the spell, so a test can tell a cast at the right
                // target from one that never went off.
                g_Casts.emplace_back(spellId, at.Ref.ID);
                return new TestEntity(CGdEntity::CATEGORY_SPELL);
            },
            [](CBaseStreamInput&, int, CGdListenerLoadSaveLoad*, uint32_t) -> CGdEntity* { return nullptr; });
        // kInstant gets no entry here and so has no cast time, which is what makes it an instant
        // cast.
        for (uint32_t spell : {kCast, kCastHere, kSpecial}) records.parameters[{spell, 6}] = 300.0f;  // 3 steps
        // By the measure of the line above, where 300 is 3 steps, the resolution takes 2 steps and
        // the instant cast 1.
        data.durations[CGdJob::JOB_CAST_RESOLVE] = 200;
        data.durations[CGdJob::JOB_INSTANT_CAST] = 100;
        caster = IdleWarrior();
        // The reference cast throws if the aspect is missing, so a wrong setup fails here and not
        // later in a test.
        dynamic_cast<CGdAspectSpellMemory&>(*caster->GetAspect(CGdAspect::TYPE_SPELL_MEMORY)).AddSpell(kCast, 1.0f, 0);
        target = Warrior(40.0f, 40.0f, 2);
        target->GetJobManager().StartIdleChain();
    }
    void TearDown() override {
        // These registries are shared by the whole test program, so the built-in followers are put
        // back and the spell classes taken out for the tests that follow.
        for (uint8_t kind : kRangeKinds) CGdPathFollowerBase::RestoreBuiltKind(kind);
        CGdSpellFactory::GetInstance().Unregister("CGdSpellSalvoEffect");
        CGdSpellFactory::GetInstance().Unregister("CGdSpellSimpleDamage");
        HoldChainTest::TearDown();
        CResMeshCache::DestroyTheInstance();
    }

    // The running chain; null when it ended in its start.
    CGdJobChainCastSpell* Cast(uint32_t spell, const CGdTarget& at, uint32_t useForceGoto = 0) {
        // The job manager takes ownership and starts the chain at once, so parameters and range
        // have to be set before this call.
        caster->GetJobManager().SetJobChain(std::make_unique<CGdJobChainCastSpell>(*caster, at, spell, useForceGoto));
        // A chain that ended in its start has already made way for the idle chain, and the cast
        // then gives null. The pointer is good only while the chain exists.
        return dynamic_cast<CGdJobChainCastSpell*>(caster->GetJobManager().GetJobChain(0));
    }
    CGdJobChain* Front() const { return caster->GetJobManager().GetCurrentJobChain(); }
    bool Casting() const { return Front() && Front()->GetType() == CGdJobChain::CHAIN_CAST_SPELL; }
    // Gives 0 when another chain is in front or the cast chain has no job, so callers need not
    // check first.
    int32_t CurrentJob() const {
        const CGdJob* job = Casting() ? Front()->GetCurrentJob() : nullptr;
        return job ? job->GetType() : 0;
    }
    // Steps until the cast chain is gone (at most `limit` steps); the job types it ran, in turn.
    Jobs RunCast(uint32_t limit = 100) {
        Jobs seen;
        for (uint32_t i = 0; i <= limit && Casting(); ++i) {
            const int32_t job = CurrentJob();
            // A job that lasts several steps is noted once: a cast of three steps and a resolution
            // of two give just two entries.
            if (seen.empty() || seen.back() != job) seen.push_back(job);
            RunTo(Clock().GetStep() + 1);
        }
        EXPECT_FALSE(Casting()) << "the cast did not end";
        return seen;
    }
    // The count may already be above 0 through other causes, so the tests compare it with an
    // earlier reading and not with 0.
    uint32_t SwitchedOff() { return Combat(caster).GetSwitchOffCount(); }
    size_t Incoming() const { return target->GetIncomingSpells().size(); }

    CGdFigure* caster = nullptr;
    CGdFigure* target = nullptr;
};
}  // namespace

TEST_F(CastChainTest, TheApproachDependsOnTargetSpellRangeAndFlight) {
    const uint8_t none = 0;
    const struct {
        const char* what;
        uint32_t spell;
        float rangeMin, rangeMax;
        bool flying, inRange;
        uint8_t kind;  // follower asked for; 0: none
        int32_t job;   // first job
    } cases[] = {
        {"melee range walks", kCast, 0.0f, 0.0f, false, false, CGdPathFollowerBase::GOTO_RANGE_MELEE, CGdJob::JOB_GOTO},
        {"melee range flies", kCast, 0.0f, 0.0f, true, false, CGdPathFollowerBase::FLYTO_RANGE_MELEE, CGdJob::JOB_GOTO},
        {"range walks", kCast, 0.0f, 12.0f, false, false, CGdPathFollowerBase::GOTO_RANGE_RANGE, CGdJob::JOB_GOTO},
        {"range flies", kCast, 2.0f, 0.0f, true, false, CGdPathFollowerBase::FLYTO_RANGE_RANGE, CGdJob::JOB_GOTO},
        {"in range casts", kCast, 0.0f, 12.0f, false, true, CGdPathFollowerBase::GOTO_RANGE_RANGE, CGdJob::JOB_CAST},
        {"cast in place never walks", kCastHere, 0.0f, 0.0f, false, false, none, CGdJob::JOB_CAST},
    };
    for (const auto& c : cases) {
        g_Followers = SFollowers{};
        g_Followers.inRange = c.inRange;
        // Parameters 4 and 5 are the least and greatest range. Both at 0 mean melee range; one of
        // them above 0 is enough for a ranged approach, as the case with 2 and 0 shows.
        records.parameters[{c.spell, 4}] = c.rangeMin;
        records.parameters[{c.spell, 5}] = c.rangeMax;
        // A figure on the second height field counts as flying and gets the FLYTO followers.
        if (c.flying) caster->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
        const uint32_t off = SwitchedOff();
        CGdJobChainCastSpell* chain = Cast(c.spell, TargetOf(*target));
        ASSERT_NE(chain, nullptr) << c.what;
        EXPECT_EQ(CurrentJob(), c.job) << c.what;
        if (c.kind == none) {
            EXPECT_TRUE(g_Followers.kinds.empty()) << c.what;
        } else {
            EXPECT_EQ(g_Followers.kinds, std::vector<uint8_t>{c.kind}) << c.what;
            EXPECT_EQ(g_Followers.ranges.front(), (std::vector<float>{c.rangeMin, c.rangeMax})) << c.what;
        }
        // The target learns of the spell when the chain starts, even if the caster still has to
        // walk.
        EXPECT_EQ(target->GetIncomingSpells(), (std::vector<CGdFigure::SIncomingSpell>{{caster->GetID(), c.spell}}))
            << c.what;
        // Combat is held off for the cast only, not for the approach.
        EXPECT_EQ(SwitchedOff(), off + (c.job == CGdJob::JOB_CAST ? 1u : 0u)) << c.what;
        EXPECT_EQ(chain->GetSpell(), c.spell);
        // Stopping must undo both effects of the start, whether the chain was still walking or
        // already casting.
        Front()->Stop();
        EXPECT_FALSE(Casting()) << c.what;
        EXPECT_EQ(Incoming(), 0u) << c.what;
        EXPECT_EQ(SwitchedOff(), off) << c.what;
        caster->ClearFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    }
}

TEST_F(CastChainTest, AnInvalidTargetFinishesAtOnceWithoutAJob) {
    // Counts job chain events, so that a cast job which starts and ends at once would still show.
    struct SListener : CGdFigureListener {
        void OnJobChainEvent(CGdFigure*) override { ++events; }
        int events = 0;
    } listener;
    caster->AddListener(&listener, "test");
    const uint32_t off = SwitchedOff();
    CGdTarget outside(CMatVector2(-5.0f, 10.0f));
    // With a reference to the world the target is a bare position, and its negative x lies outside
    // the map.
    outside.Ref.Set(CGdEntity::CATEGORY_WORLD, world->GetID());
    CGdTarget gone = TargetOf(*target);
    gone.Ref.ID = 99999;
    // A real entity, but of a category this spell cannot be cast at.
    CGdTarget object = TargetOf(*NewEntity(CGdEntity::CATEGORY_OBJECT));
    for (const CGdTarget& at : {outside, gone, object}) {
        const int before = listener.events;
        Cast(kCast, at);
        EXPECT_EQ(ChainTypes(*caster), Types{CGdJobChain::CHAIN_IDLE});
        // The idle chain's start is the only job change.
        EXPECT_EQ(listener.events, before + 1);
    }
    // The target is checked before the approach, so no follower was even asked for.
    EXPECT_TRUE(g_Followers.kinds.empty());
    EXPECT_EQ(SwitchedOff(), off);
    // The listener is local to this test while the figure lives until TearDown, so it has to be
    // removed.
    caster->RemoveListener(&listener);
}

TEST_F(CastChainTest, AWalkLeadsIntoTheCastItsResolutionAndOneReturnOfCombat) {
    records.parameters[{kCast, 5}] = 10.0f;
    // Three answers for the three steps taken below: two still walking, the third arrived.
    g_Followers.results = {0, 0, 1};
    const uint32_t off = SwitchedOff();
    CGdJobChainCastSpell* chain = Cast(kCast, TargetOf(*target), 1);
    ASSERT_NE(chain, nullptr);
    auto* walk = dynamic_cast<CGdJobGoto*>(chain->GetCurrentJob());
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetWalkMode(), 2);  // forced: combat off while walking
    EXPECT_EQ(walk->GetRunMode(), 1);
    RunTo(Clock().GetStep() + 3);
    ASSERT_EQ(CurrentJob(), CGdJob::JOB_CAST);
    EXPECT_EQ(chain->GetPathFollower(), nullptr);
    // Combat is held from here on and not during the walk.
    EXPECT_EQ(chain->GetCombatTriggerSwitchedOff(), 1u);
    EXPECT_EQ(Incoming(), 1u);
    // The target dies during the cast: the cast goes on.
    target->NotifyDied(0);
    EXPECT_EQ(CurrentJob(), CGdJob::JOB_CAST);
    while (CurrentJob() == CGdJob::JOB_CAST) RunTo(Clock().GetStep() + 1);
    // The spell goes off as the cast job ends.
    EXPECT_EQ(g_Casts, (std::vector<std::pair<uint32_t, uint32_t>>{{kCast, target->GetID()}}));
    // The cast job is already over, so only the resolution is left to run.
    EXPECT_EQ(RunCast(), (Jobs{CGdJob::JOB_CAST_RESOLVE}));
    // The resolution must not set the spell off a second time.
    EXPECT_EQ(g_Casts.size(), 1u);
    EXPECT_EQ(Incoming(), 0u);
    // Equal to the earlier reading: combat is given back exactly once, neither left held nor
    // released twice.
    EXPECT_EQ(SwitchedOff(), off);
    EXPECT_EQ(ChainTypes(*caster), Types{CGdJobChain::CHAIN_IDLE});
}

TEST_F(CastChainTest, TheTargetsDeathStopsTheWalkAndEveryEndDropsTheIncomingSpell) {
    // The walk, stopped softly by the death.
    records.parameters[{kCast, 5}] = 10.0f;
    const uint32_t off = SwitchedOff();
    ASSERT_NE(Cast(kCast, TargetOf(*target)), nullptr);
    // Without the forced walk the mode is 6, against 2 in the test above.
    EXPECT_EQ(dynamic_cast<CGdJobGoto*>(Front()->GetCurrentJob())->GetWalkMode(), 6);
    // During the walk the target's death ends the whole chain, while in the cast job it is
    // ignored.
    target->NotifyDied(0);
    EXPECT_FALSE(Casting());
    EXPECT_EQ(Incoming(), 0u);
    EXPECT_EQ(SwitchedOff(), off);

    // Ends that reach the finish straight from the cast: the blow of spell 68 at a living flyer, a salvo
    // without a ranged attack and the instant cast.
    g_Followers.inRange = true;
    // The flying target is out of reach for the melee blow, which makes kBash take its early way
    // out.
    target->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    for (uint32_t spell : {kBash, kVolley, kInstant}) {
        // No cast is running here, so this takes no step and only confirms that the round before
        // has ended.
        RunCast(0);
        Cast(spell, TargetOf(*target));
        RunCast();
        EXPECT_EQ(Incoming(), 0u) << spell;
        EXPECT_EQ(SwitchedOff(), off) << spell;
    }
}

TEST_F(CastChainTest, ABuildingIsApproachedAtItsAimPointAndItsDestructionStopsTheCast) {
    CGdBuilding* keep = CreateBuilding(CMatVector3(30.0f, 0.0f, 20.0f), 0.0f, kKeep, false, 1, 0, true, 2);
    ASSERT_NE(keep, nullptr);
    records.parameters[{kCast, 5}] = 10.0f;
    CGdJobChainCastSpell* chain = Cast(kCast, TargetOf(*keep));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(CurrentJob(), CGdJob::JOB_GOTO);
    // The aim point lies straight above the keep's origin, so on the ground the goal is the keep's
    // own position, x 30 and z 20.
    EXPECT_EQ(g_Followers.goals, std::vector<CMatVector2>{CMatVector2(30.0f, 20.0f)});
    EXPECT_TRUE(keep->HasListener(chain));
    // The handler is called directly; the building itself stays and serves the second half of the
    // test.
    chain->OnDestruction(keep, 0);
    EXPECT_FALSE(Casting());
    EXPECT_EQ(ChainTypes(*caster), Types{CGdJobChain::CHAIN_IDLE});

    // Without an aim point there is nowhere to cast from.
    keep->GetRangedPositionList().Clear();
    auto* lost = new CGdJobChainCastSpell(*caster, TargetOf(*keep), kCast, 0);
    caster->GetJobManager().SetJobChain(std::unique_ptr<CGdJobChain>(lost));
    EXPECT_FALSE(Casting());
    // Still the one goal from before: the second chain ended before it asked for a follower.
    EXPECT_EQ(g_Followers.goals.size(), 1u);
}

TEST_F(CastChainTest, ATargetDeletedDuringTheWalkStopsItButNotTheCast) {
    records.parameters[{kCast, 5}] = 10.0f;
    const uint32_t off = SwitchedOff();
    ASSERT_NE(Cast(kCast, TargetOf(*target)), nullptr);
    ASSERT_EQ(CurrentJob(), CGdJob::JOB_GOTO);
    // The pointer dangles from here until a new figure is made below.
    delete target;
    EXPECT_FALSE(Casting());
    EXPECT_EQ(SwitchedOff(), off);

    target = Warrior(40.0f, 40.0f, 2);
    g_Followers.inRange = true;
    ASSERT_NE(Cast(kCast, TargetOf(*target)), nullptr);
    delete target;
    // Set to null because the figure is gone; Incoming must not be called any more in this test.
    target = nullptr;
    EXPECT_EQ(CurrentJob(), CGdJob::JOB_CAST);
    EXPECT_EQ(RunCast(), (Jobs{CGdJob::JOB_CAST, CGdJob::JOB_CAST_RESOLVE}));
    // The jobs run to their end, but the target is looked up when the spell goes off and no longer
    // found.
    EXPECT_TRUE(g_Casts.empty()) << "cast at a gone target";
    EXPECT_EQ(SwitchedOff(), off);
}

TEST_F(CastChainTest, ResumingAnInterruptedCastFinishesItWithCombatBackOnce) {
    g_Followers.inRange = true;
    const uint32_t off = SwitchedOff();
    Cast(kCast, TargetOf(*target));
    ASSERT_EQ(CurrentJob(), CGdJob::JOB_CAST);
    EXPECT_TRUE(Front()->IsInterruptible());
    // The new chain goes in front and the cast chain stays below it, waiting to be resumed when
    // step 505 ends the wait.
    caster->GetJobManager().SetJobChain(std::make_unique<WaitChain>(CGdJobChain::CHAIN_GOTO, *caster, 505));
    EXPECT_EQ(ChainTypes(*caster),
              (Types{CGdJobChain::CHAIN_GOTO, CGdJobChain::CHAIN_CAST_SPELL, CGdJobChain::CHAIN_IDLE}));
    // Combat is given back on the interruption itself, not on the resume; a suspended cast must
    // not keep the caster from fighting.
    EXPECT_EQ(SwitchedOff(), off);
    EXPECT_EQ(Incoming(), 0u);
    RunTo(505);
    EXPECT_EQ(ChainTypes(*caster), Types{CGdJobChain::CHAIN_IDLE});
    // The resumed chain ends without casting again and must not give combat back a second time,
    // which would bring the count below the earlier reading.
    EXPECT_EQ(SwitchedOff(), off);
}

TEST_F(CastChainTest, SpecialCastsRunTheirJobSequence) {
    g_Followers.inRange = true;
    // A ranged attack with a reach of 20, which a salvo needs; the caster's usual attack is melee.
    CGtAttack bow = Attack(400, {{1, 10.0f, 20.0f}});
    bow.SetWeaponType(3);
    bow.SetRange(1, 20.0f);
    const struct {
        uint32_t spell;
        bool ranged;
        Jobs jobs;
        std::vector<uint32_t> effects;
    } cases[] = {
        {kVolley, true, {CGdJob::JOB_HIT_TARGET_RANGED1, CGdJob::JOB_HIT_TARGET_RANGED2}, {299}},
        {kBarrage, true, {CGdJob::JOB_HIT_TARGET_RANGED1, CGdJob::JOB_HIT_TARGET_RANGED2}, {139}},
        {kBarrage, false, {}, {}},  // no ranged attack
        {kBash, false, {CGdJob::JOB_HIT_TARGET_MELEE_SPELL}, {}},
        {kSpecial, false, {CGdJob::JOB_CAST, CGdJob::JOB_CAST_RESOLVE}, {}},
        {kInstant, false, {CGdJob::JOB_INSTANT_CAST}, {}},
    };
    for (const auto& c : cases) {
        // Emptied for each case, since only a salvo should leave an effect behind.
        g_Effects.clear();
        if (c.ranged) caster->GetAttackManager().SetAttacks({bow});
        const uint32_t off = SwitchedOff();
        Cast(c.spell, TargetOf(*target));
        // An empty list means the chain ended in its start, as for the salvo without a ranged
        // attack.
        EXPECT_EQ(RunCast(), c.jobs) << c.spell;
        EXPECT_EQ(g_Effects, c.effects) << c.spell;
        EXPECT_EQ(SwitchedOff(), off) << c.spell;
        EXPECT_EQ(Incoming(), 0u) << c.spell;
        // Puts the melee attack back, so that the bow does not reach the next case.
        caster->GetAttackManager().Clear();
        caster->GetAttackManager().SetAttacks({Attack(500)});
    }
}

TEST_F(CastChainTest, MeleeSpecialsChangeTheAttackOfTheBlow) {
    g_Followers.inRange = true;
    caster->GetAttackManager().Clear();
    // Two kinds of damage, to show that only the first is changed; 5 to 6 comes out as it went in.
    caster->GetAttackManager().SetAttacks({Attack(500, {{1, 10.0f, 40.0f}, {2, 5.0f, 6.0f}})});
    // Share 50 %, caps 3 and 100: 10 grows by 3 (capped), 40 by 20.
    records.parameters[{kBash, 31}] = 50.0f;
    records.parameters[{kBash, 9}] = 3.0f;
    records.parameters[{kBash, 23}] = 100.0f;
    // kBash turns 10 to 40 into 13 to 60. kFlurry lifts the lower bound to the upper, 40 to 40,
    // and also passes its own id on as the spell to cancel.
    const struct {
        uint32_t spell;
        std::vector<CGtAttack::SDamage> damage;
        uint32_t cancelSpellToo;
    } cases[] = {
        {kBash, {{1, 13.0f, 60.0f}, {2, 5.0f, 6.0f}}, 0},
        {kFlurry, {{1, 40.0f, 40.0f}, {2, 5.0f, 6.0f}}, kFlurry},
    };
    for (const auto& c : cases) {
        Cast(c.spell, TargetOf(*target));
        // Read before any step is taken, so the attack is seen as the chain made it and no blow
        // has landed yet.
        auto* blow = dynamic_cast<CGdJobHitTargetMelee*>(Front()->GetCurrentJob());
        ASSERT_NE(blow, nullptr) << c.spell;
        EXPECT_EQ(blow->GetAttack().GetDamage(), c.damage) << c.spell;
        EXPECT_EQ(blow->GetCancelSpellToo(), c.cancelSpellToo) << c.spell;
        EXPECT_EQ(blow->GetType(), CGdJob::JOB_HIT_TARGET_MELEE_SPELL);
        Front()->Stop();
    }
}

TEST_F(CastChainTest, OnlyAHiddenShadowCreatureStrikesWithTheMadeAttack) {
    g_Followers.inRange = true;
    // The duration is cut to whole numbers, so 750.9 becomes the 750 expected below.
    records.parameters[{kAmbush, 6}] = 750.9f;
    records.parameters[{kAmbush, 9}] = 4.0f;
    records.parameters[{kAmbush, 23}] = 8.0f;
    EXPECT_EQ(Cast(kAmbush, TargetOf(*target)), nullptr) << "no shadow ability";
    new CGdAbilityShadowCreature(*caster);
    // Makes sure the ability is there and the hidden state is not, so the second refusal can only
    // come from the flag.
    caster->ClearFlags(CGdFigure::FLAG_SHADOW_CREATURE);
    EXPECT_EQ(Cast(kAmbush, TargetOf(*target)), nullptr) << "not hidden";
    caster->AddFlags(CGdFigure::FLAG_SHADOW_CREATURE);
    ASSERT_NE(Cast(kAmbush, TargetOf(*target)), nullptr);
    auto* blow = dynamic_cast<CGdJobHitTargetMelee*>(Front()->GetCurrentJob());
    ASSERT_NE(blow, nullptr);
    EXPECT_EQ(blow->GetAttack().GetFightDuration(), 750u);
    // The made attack does not build on the caster's own: its one damage entry comes from the
    // parameters, 4 to 8.
    EXPECT_EQ(blow->GetAttack().GetDamage(), (std::vector<CGtAttack::SDamage>{{3, 4.0f, 8.0f}}));
    EXPECT_EQ(blow->GetCancelSpellToo(), kAmbush);
}

TEST_F(CastChainTest, TheCombatLogicMakesAndReadsTheCastChain) {
    IGdCombatChains::Set(nullptr);  // the system's service, not the kit's chainless one
    CGtAttack none;
    // The chain is only made and not handed to the job manager, so it has not started and the
    // pointer owns it.
    std::unique_ptr<CGdJobChain> chain =
        IGdCombatChains::Get().CreateChain(CGdJobChain::CHAIN_CAST_SPELL, *caster, TargetOf(*target), none, kCast, 1);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(static_cast<CGdJobChainCastSpell&>(*chain).GetUseForceGoto(), 1u);
    // Reads back from the chain what was put in, the target and the spell, so the combat logic can
    // tell what a running chain is doing.
    CGdCombatOption option;
    ASSERT_TRUE(IGdCombatChains::Get().GetChainOption(*chain, option));
    EXPECT_EQ(option.Target, TargetOf(*target));
    EXPECT_EQ(option.Spell, kCast);
}

TEST_F(CastChainTest, SavedChainsRoundTripAndRefuseOtherVersions) {
    g_Followers.inRange = true;
    CGdJobChainCastSpell& chain = *Cast(kCast, TargetOf(*target), 1);
    const std::string saved = SaveGame(chain);
    // Behind the base record: version, target, spell, combat held, force goto.
    CBaseMemoryStreamOutput own;
    own << uint8_t(2);
    chain.GetTarget().Save(own);
    // Combat is held, as the chain is in range and so already casting; the last value is the 1
    // given to Cast.
    own << kCast << uint32_t(1) << uint32_t(1);
    const std::string tail = Bytes(own);
    // Without this check a record shorter than the tail would make the subtraction below wrap
    // round.
    ASSERT_GE(saved.size(), tail.size());
    EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail);

    std::unique_ptr<CGdJobChain> loaded = Load(*caster, saved);
    ASSERT_NE(loaded, nullptr);
    // Saving the loaded chain must give the same bytes, which also covers the part of the record
    // written by the base class.
    EXPECT_EQ(SaveGame(*loaded), saved);
    EXPECT_EQ(Dump(*loaded), Dump(chain));
    const std::string dump = Dump(chain);
    for (const char* line : {"# CGdJobChainCastSpell #", "Spell: 13\n", "CombatTriggerSwitchedOff: 1\n",
                             "UseForceGoto: 1\n", "# \\CGdJobChainCastSpell #"}) {
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    }

    // Version 1 has no UseForceGoto; other versions throw.
    const std::string base = saved.substr(0, saved.size() - tail.size());
    // Leaves out the version byte at the front and the four bytes of UseForceGoto at the end, five
    // in all, which is why the length is the tail's size less 5.
    const std::string version1 = base + char(1) + tail.substr(1, tail.size() - 5);
    std::unique_ptr<CGdJobChain> old = Load(*caster, version1);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(static_cast<CGdJobChainCastSpell&>(*old).GetUseForceGoto(), 0u);
    EXPECT_EQ(static_cast<CGdJobChainCastSpell&>(*old).GetSpell(), kCast);
    // The numbers right below and right above the two that can be read.
    for (char version : {char(0), char(3)}) {
        const std::string bytes = base + version + tail.substr(1);
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        EXPECT_EQ(ErrorOf([&] { CGdJobChain::CreateFromStream(*caster, in, 2, nullptr); }),
                  "CGdJobChainCastSpell::CGdJobChainCastSpell: savefile: wrong version!")
            << int(version);
    }
}

// What projectiles do on arrival: rock bullets, fireballs, arrows, tower arrows, uncovering shadows, and the
// spell damage they share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GdAbilityShadowCreature.h"
#include "GdAspectHate.h"
#include "GdJobsAttack.h"
#include "GdProjectileArrow.h"
#include "GdProjectileEffects.h"
#include "GdProjectileFireBall.h"
#include "GdProjectileRockBullet.h"
#include "GdProjectileTestKit.h"

namespace {
// Land reads the ID before it steps, because the projectile is deleted on arrival. A pointer
// passed to it must not be used afterwards.
class ProjectileImpactTest : public ProjectileWorldTest {
protected:
    // Flies the projectile home.
    void Land(const CGdProjectileBase* projectile) { ASSERT_TRUE(StepUntilGone(projectile->GetID())); }
    CGdAspectHate& ImpactHateOf(CGdEntity& entity) {
        // The cast result is dereferenced unchecked, so the entity must have a hate aspect.
        return *dynamic_cast<CGdAspectHate*>(entity.GetAspect(CGdAspect::TYPE_HATE));
    }
};
}  // namespace

TEST_F(ProjectileImpactTest, ARockOnTheGroundHitsTheEntityWithinAMetreThreefoldAndTheOthersWithTheSplash) {
    // Direct 10, splash 8; the warriors' armour 3 comes off before the direct part is tripled.
    SpellHitLog& near = SpellHitLog::On(*Figure(30.5f, 30.0f, 2));
    // Four metres from the impact: too far for the direct part, near enough for the splash.
    SpellHitLog& far = SpellHitLog::On(*Figure(34.0f, 30.0f, 2));
    // On the caster's own team and only a metre away, so it is the team that spares it, not the
    // distance.
    SpellHitLog& own = SpellHitLog::On(*Figure(31.0f, 30.0f, 1));
    auto* rock = Launch<CGdProjectileRockBullet>(5u, caster->GetID(), uint8_t(1), Ground(30.0f, 30.0f), 30.0f,
                                                 kProjRock, 1.0f, 0u);
    // Drops what the launch itself noted, leaving the arrival's notes.
    notes.lines.clear();
    Land(rock);
    // (10 − 3) × 3 = 21. Tripling before the armour comes off would give 27.
    EXPECT_EQ(near.hits, std::vector<std::string>{Hit(4, 1, "21")});
    // 8 − 3 = 5, not tripled.
    EXPECT_EQ(far.hits, std::vector<std::string>{Hit(4, 1, "5")});
    EXPECT_TRUE(own.hits.empty());
    EXPECT_EQ(notes.Of("position"), std::vector<std::string>{"position 192 30 0 30"});
}

TEST_F(ProjectileImpactTest, ARockAtAUnitHitsThatUnitAloneThreefold) {
    CGdFigure* target = Figure(30.0f, 30.0f, 2);
    SpellHitLog& aimed = SpellHitLog::On(*target);
    // Stands where the nearest figure of the ground shot stood, half a metre off. There it took
    // the direct hit; here a unit is the aim and nothing spreads.
    SpellHitLog& beside = SpellHitLog::On(*Figure(30.5f, 30.0f, 2));
    Land(Launch<CGdProjectileRockBullet>(5u, caster->GetID(), uint8_t(1), TargetOf(*target), 30.0f, kProjRock, 1.0f,
                                         0u));
    EXPECT_EQ(aimed.hits, std::vector<std::string>{Hit(4, 1, "21")});
    EXPECT_TRUE(beside.hits.empty());
}

// The candidates are the target and the enemies in reach. With more candidates than the count, the
// total is divided by the count and the nearest ones burn; otherwise it is divided by the
// candidates and the cap applies. The shares arrive whole: the armour of 3 that lowers rock and
// arrow hits takes nothing off here.
TEST_F(ProjectileImpactTest, AFireballSharesItsTotalByTheCountOrTheCandidatesAndCapsOnlyWithinTheCount) {
    struct SCase {
        uint32_t spell;
        std::vector<CMatVector2> enemies;  // offsets from the target
        std::vector<std::string> damage;   // per figure, the target first; "" for none
    };
    const SCase cases[] = {
        // Above the count of 2: 30 / 2, the cap of 5 ignored; the farthest takes nothing.
        {kProjOverCount, {{2.0f, 0.0f}, {3.0f, 0.0f}}, {"15", "15", ""}},
        // Within the count of 5: 30 / 3, capped at 10.
        {kProjWithinCount, {{2.0f, 0.0f}, {3.0f, 0.0f}}, {"10", "10", "10"}},
        // A cap of 0 is no cap.
        {kProjNoCap, {{2.0f, 0.0f}}, {"15", "15"}},
        // Two at the same distance both burn.
        {kProjNoCap, {{2.0f, 0.0f}, {0.0f, 2.0f}}, {"10", "10", "10"}},
    };
    float z = 10.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.spell);
        // The figures of earlier cases stay in the world, so each case moves 12 metres on, out of
        // their reach. Otherwise they would count as candidates and shrink the shares.
        z += 12.0f;
        CGdFigure* target = Figure(30.0f, z, 2);
        // The target goes in first, so the index of a log matches the index in `damage`.
        std::vector<SpellHitLog*> logs{&SpellHitLog::On(*target)};
        for (const CMatVector2& offset : c.enemies) {
            logs.push_back(&SpellHitLog::On(*Figure(30.0f + offset.x, z + offset.y, 2)));
        }
        Land(Launch<CGdProjectileFireBall>(3u, caster->GetID(), uint8_t(1), TargetOf(*target), 30.0f, c.spell, 1.0f,
                                           0u, 0u));
        for (size_t i = 0; i < logs.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.damage[i].empty()) {
                EXPECT_TRUE(logs[i]->hits.empty());
            } else {
                EXPECT_EQ(logs[i]->hits, std::vector<std::string>{Hit(3, 4, c.damage[i])});
            }
        }
    }
}

TEST_F(ProjectileImpactTest, AFireballForFlyersSkipsBuildingsAndWalkersButBurnsItsTarget) {
    // A walker itself, without the flyer flag, yet it burns because it is the one aimed at.
    CGdFigure* target = Figure(30.0f, 30.0f, 2);
    SpellHitLog& aimed = SpellHitLog::On(*target);
    SpellHitLog& walker = SpellHitLog::On(*Figure(32.0f, 30.0f, 2));
    CGdFigure* flyer = Figure(30.0f, 32.0f, 2);
    flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    SpellHitLog& flying = SpellHitLog::On(*flyer);
    SpellHitLog& keep = SpellHitLog::On(*Keep(36.0f, 30.0f, 2));
    Land(Launch<CGdProjectileFireBall>(3u, caster->GetID(), uint8_t(1), TargetOf(*target), 30.0f, kProjNoCap, 1.0f,
                                       1u, 0u));
    // 30 / 2 = 15: the target and the flyer share the total. Had the walker or the keep counted as
    // candidates without being hit, the shares would be smaller.
    EXPECT_EQ(aimed.hits, std::vector<std::string>{Hit(3, 4, "15")});
    EXPECT_EQ(flying.hits, std::vector<std::string>{Hit(3, 4, "15")});
    EXPECT_TRUE(walker.hits.empty());
    EXPECT_TRUE(keep.hits.empty());
}

TEST_F(ProjectileImpactTest, SpellDamageSkipsImmuneOrDeadTargetsButTheirHateStillTurnsToTheSource) {
    CGdFigure* target = Figure(30.0f, 30.0f, 2);
    SpellHitLog& aimed = SpellHitLog::On(*target);
    // Stays at its launch point, as no step is run; the test calls its damage method directly.
    auto* ball = Launch<CGdProjectileFireBall>(3u, caster->GetID(), uint8_t(1), TargetOf(*target), 30.0f, kProjNoCap,
                                               1.0f, 0u, 0u);
    // Level 50 against 1: a chance of 0 never resists.
    for (int i = 0; i < 20; ++i) {
        // Repeated because resistance is a matter of chance; a single pass would prove little.
        EXPECT_TRUE(ball->DealSpellDamage(target, 3, CGdDamageList{{4, 1.0f}}, caster));
    }
    EXPECT_EQ(aimed.hits.size(), 20u);
    aimed.hits.clear();
    notes.lines.clear();
    target->AddFlags(CGdFigure::FLAG_DEAD);
    // The call reports that no damage was dealt, yet the hate entry and the link effect below
    // still come about. The 603 in that note is the ball's own spell.
    EXPECT_FALSE(ball->DealSpellDamage(target, 3, CGdDamageList{{4, 1.0f}}, caster));
    EXPECT_TRUE(aimed.hits.empty());
    EXPECT_EQ(ImpactHateOf(*target).GetLastAttacker(), caster->GetRef());
    EXPECT_EQ(notes.Of("link"), std::vector<std::string>{"link " + std::to_string(caster->GetID()) + " " +
                                                          std::to_string(target->GetID()) + " 603"});
    // A missing source is accepted as well and gives the same answer.
    EXPECT_FALSE(ball->DealSpellDamage(target, 3, CGdDamageList{{4, 1.0f}}, nullptr));
}

TEST_F(ProjectileImpactTest, AnArrowCastsItsProcBeforeItsDamageAndSparesATargetTheProcKilled) {
    struct SCase {
        uint32_t proc;
        std::vector<std::string> hits;
    };
    CGtAttack attack;
    attack.SetWeaponType(3);
    // Equal lower and upper bounds pin the damage roll to 10, and the chance of 100 below makes
    // the proc certain.
    attack.GetDamage().push_back({1, 10.0f, 10.0f});
    attack.SetProcChance(100);
    attack.SetProcSpellPowerFactor(1.0f);
    // 10 less the armour of 3; the storm's 12 fire comes first.
    const SCase cases[] = {{kProjStorm, {Hit(3, 4, "12"), Hit(2, 1, "7")}}, {kProjStormKill, {Hit(3, 4, "500")}}};
    float z = 10.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.proc);
        z += 15.0f;
        CGdFigure* target = Figure(30.0f, z, 2);
        SpellHitLog& aimed = SpellHitLog::On(*target);
        // One attack object serves both cases. The arrow has landed before the next case changes
        // the spell.
        attack.SetProcSpell(c.proc);
        Land(Launch<CGdProjectileArrow>(1u, caster->GetID(), uint8_t(1), TargetOf(*target), 40.0f, attack));
        EXPECT_EQ(aimed.hits, c.hits);
    }
}

TEST_F(ProjectileImpactTest, ATowerArrowDealsItsSpellDamageLessTheArmourAsARangedHit) {
    CGdFigure* target = Figure(30.0f, 30.0f, 2);
    SpellHitLog& aimed = SpellHitLog::On(*target);
    notes.lines.clear();
    Land(Launch<CGdProjectileTowerArrow>(caster->GetID(), uint8_t(1), TargetOf(*target), 30.0f, kProjTower, 1.0f));
    // 10 − 3 = 7, with the same hit kind of 2 as an arrow has, whereas spell damage from a
    // fireball comes in as 3.
    EXPECT_EQ(aimed.hits, std::vector<std::string>{Hit(2, 1, "7")});
    EXPECT_EQ(notes.Of("effect"), std::vector<std::string>{"effect " + std::to_string(caster->GetID()) + " " +
                                                            std::to_string(target->GetID()) + " 148"});
}

TEST_F(ProjectileImpactTest, UncoveringShadowsStopsAtTheLevelLimit) {
    struct SCase {
        uint32_t spell;
        bool uncovered;
    };
    for (const SCase c : {SCase{kProjUncover3, false}, SCase{kProjUncover5, true}}) {
        SCOPED_TRACE(c.spell);
        // Level 5 against limits of 3 and 5: the first is too low, and the second shows that a
        // level equal to the limit is still uncovered.
        CGdFigure* creature = Figure(30.0f, 30.0f, 2, 5);
        auto* shadow = new CGdAbilityShadowCreature(*creature);
        creature->AddFlags(CGdFigure::FLAG_SHADOW_CREATURE);
        Land(Launch<CGdProjectileUncoverShadow>(caster->GetID(), uint8_t(1), TargetOf(*creature), 30.0f, c.spell,
                                                1.0f));
        EXPECT_EQ(shadow->IsHidden(), !c.uncovered);
        // Hate turns to the caster only if the uncovering worked; a failed attempt leaves no
        // attacker behind.
        EXPECT_EQ(ImpactHateOf(*creature).GetLastAttacker() == caster->GetRef(), c.uncovered);
        // Clears the spot, since the next case puts its creature in the same place.
        delete creature;
    }
}

TEST_F(ProjectileImpactTest, ARangedStrikeLaunchesARealArrowThatHitsOnArrival) {
    CGdFigure* target = Figure(30.0f, 30.0f, 2);
    SpellHitLog& aimed = SpellHitLog::On(*target);
    CGtAttack attack;
    attack.SetWeaponType(3);
    attack.GetDamage().push_back({1, 10.0f, 10.0f});
    // Calls the strike's own launch function instead of the kit's, to show that it makes a
    // projectile and leaves the damage to the arrival.
    CGdJobHitTargetRanged1::CreateArrowProjectile(1, caster->GetID(), 1, TargetOf(*target), 20.0f, attack);
    const std::vector<CGdProjectileBase*> flying = InFlight();
    // Must hold before front() is used below.
    ASSERT_EQ(flying.size(), 1u);
    ASSERT_NE(dynamic_cast<CGdProjectileArrow*>(flying.front()), nullptr);
    Land(flying.front());
    // No proc spell is set, so the arrow's 10 − 3 = 7 stands alone.
    EXPECT_EQ(aimed.hits, std::vector<std::string>{Hit(2, 1, "7")});
}

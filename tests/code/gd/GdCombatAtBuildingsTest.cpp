/*
 * Checks when figures and towers may attack buildings or attack from them, and what an evaluation
 * makes of it. Figures get an exact set of attacks and spells, and keeps lose their melee places
 * or aim points as a case demands. The tests then ask CanAttack or CanAttackNow, or trigger an
 * evaluation and look at the chosen target and state. Casts are caught by a replacement function
 * that writes them to a global list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GdAspectAttackable.h"
#include "GdAspectAttributes.h"
#include "GdAspectSpellMemory.h"
#include "GdCombatTestKit.h"
#include "GdFigureAttackManager.h"
#include "GdSpellFactory.h"

namespace {
using A = CGdAspectCombat;

// Global because the spell factory takes a plain function, which cannot carry a reference to the
// fixture. It is emptied before each test and each tower case.
std::vector<std::string> g_Casts;

// Takes the place of a real cast: it notes spell, source, power and target and returns a bare
// spell entity, so no spell effect interferes. to_string writes the power with six decimals, such
// as 6.000000, and the expected text is built the same way.
CGdEntity* RecordCast(uint32_t source, uint8_t, float power, const CGdTarget& target, uint32_t spellId,
                      uint32_t) {
    g_Casts.push_back(std::to_string(spellId) + " by " + std::to_string(source) + " power " +
                      std::to_string(power) + " at " + std::to_string(target.Ref.ID));
    return new TestEntity(CGdEntity::CATEGORY_SPELL);
}

// Builds an attack that reaches from 0 to the given distance, with one damage entry so that it can
// do harm.
CGtAttack Weapon(uint8_t type, float reach) {
    CGtAttack attack;
    attack.SetWeaponType(type);
    attack.SetRange(0, 0.0f);
    attack.SetRange(1, reach);
    attack.GetDamage().push_back({1, 5.0f, 6.0f});
    return attack;
}
// Sword and rod need a place beside the building, while the bow needs an aim point. The reaches of
// 2 and 30 keep them apart at the distances used below.
const CGtAttack kSword = Weapon(1, 2.0f);
const CGtAttack kBow = Weapon(3, 30.0f);
const CGtAttack kRod = Weapon(9, 2.0f);

// Adds armed figures and targets to the base fixture and protects the spell factory, which
// outlives a single test.
class CombatAtBuildings : public CombatAtBuildingsTest {
protected:
    void SetUp() override {
        CombatAtBuildingsTest::SetUp();
        g_Casts.clear();
    }
    void TearDown() override {
        // Puts back the copy taken when the fixture was constructed. Without this RecordCast would
        // stay registered for the tests that follow.
        CGdSpellFactory::GetInstance() = m_Spells;
        CombatAtBuildingsTest::TearDown();
    }
    // A team-1 warrior unit with exactly these attacks and memorised spells.
    CGdFigure* Armed(float x, float z, const std::vector<CGtAttack>& attacks,
                     const std::vector<uint32_t>& memorised = {}, uint32_t task = CGdFigure::TASK_WARRIOR) {
        CGdFigure* figure = NewFigure(kWarriorUnit, 2, 0, task, 1);
        figure->SetPosition(CMatVector3(x, 0.0f, z));
        // Removes the attacks the unit was created with, so that the outcome depends on the given
        // list alone.
        figure->GetAttackManager().Clear();
        figure->GetAttackManager().SetAttacks(attacks);
        // The pointer is used just when spells are passed, in which case the unit must have a
        // spell memory.
        auto* memory = dynamic_cast<CGdAspectSpellMemory*>(figure->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
        for (uint32_t spell : memorised) memory->AddSpell(spell, 1.0f, 0);
        return figure;
    }
    // Returns the target by value, so it can be kept and used after the entity has been deleted.
    static CGdTarget TargetOf(const CGdEntity& entity) {
        CGdTarget target;
        return entity.FillTarget(target);
    }

private:
    // The spell classes as they stood, put back after a test registered its own.
    CGdSpellFactory m_Spells = CGdSpellFactory::GetInstance();
};
}  // namespace

// Establishes what the other tests start from: one place with a locator for each of the three
// radius types, and one aim point. Those tests then take away what a case must lack.
TEST_F(CombatAtBuildings, TheKeepOffersAPlaceForEveryRadiusTypeAndAnAimPoint) {
    CGdBuilding* keep = Building(kKeep, 20.0f, 20.0f, 2);
    ASSERT_EQ(keep->GetPositionList().GetPositions().size(), 1u);
    for (uint8_t kind = 1; kind <= 3; ++kind)
        EXPECT_TRUE(keep->GetPositionList().GetPositions()[0].HasLocatorOfKind(kind));
    EXPECT_EQ(keep->GetRangedPositionList().GetPositions().size(), 1u);
}

// A single usable attack or spell is enough, and each kind has its own need: melee a place of the
// figure's size, bows and spells at buildings an aim point. A figure without attacks but with a
// spell memory passes even with neither.
TEST_F(CombatAtBuildings, AttackingABuildingNeedsAPlaceThatFitsTheAttack) {
    // Warriors are of radius type 2.
    const struct {
        const char* name;
        std::vector<CGtAttack> attacks;
        std::vector<uint32_t> spells;
        // False for place drops the locators of radius type 2, leaving those of other sizes; false
        // for aim empties the ranged list.
        bool place, aim;
        bool expected;
    } cases[] = {
        {"sword at a place of its size", {kSword}, {}, true, false, true},
        {"sword, places only for other sizes", {kSword}, {}, false, true, false},
        {"rod at a place of its size", {kRod}, {}, true, false, true},
        {"rod without a place of its size", {kRod}, {}, false, true, false},
        {"bow at an aim point", {kBow}, {}, true, true, true},
        {"bow without aim point", {kBow}, {}, true, false, false},
        {"the second attack decides", {kSword, kBow}, {}, false, true, true},
        {"spell at buildings from the aim point", {kSword}, {kBolt}, false, true, true},
        {"spell at buildings without aim point", {kSword}, {kBolt}, false, false, false},
        {"spell only at figures", {kSword}, {kHarm}, false, true, false},
        {"no attacks, only a spell memory", {}, {}, false, false, true},
    };
    // The keeps and figures of earlier cases stay on the map, so each case moves 2 further along
    // x.
    float x = 10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGdBuilding* keep = Building(kKeep, x, 30.0f, 2);
        if (!c.place) DropPlacesOfKind(*keep, 2);
        if (!c.aim) keep->GetRangedPositionList().Clear();
        // The figure stands 10 away from the keep, well beyond the sword's reach of 2. CanAttack
        // asks whether an attack is possible at all, not whether it could be struck from here.
        CGdFigure* figure = Armed(x, 20.0f, c.attacks, c.spells);
        EXPECT_EQ(Combat(figure).CanAttack(TargetOf(*keep)), c.expected);
        x += 2.0f;
    }

    // Whatever the figure could do, the building must be a living enemy.
    CGdFigure* figure = Armed(40.0f, 20.0f, {kSword, kBow}, {kBolt});
    CGdBuilding* own = Building(kKeep, 40.0f, 30.0f, 1);
    EXPECT_FALSE(Combat(figure).CanAttack(TargetOf(*own)));
    CGdBuilding* ruin = Building(kKeep, 44.0f, 30.0f, 2);
    auto* health = dynamic_cast<CGdAspectAttributesBase*>(ruin->GetAspect(CGdAspect::TYPE_HEALTH));
    // Taking away all current health leaves the ruin on the map as an entity without life, which
    // must be refused as a target.
    health->ModifyCurrent(-health->GetCurrent());
    EXPECT_FALSE(Combat(figure).CanAttack(TargetOf(*ruin)));
    // Taken before the deletion, so the target afterwards refers to an entity that no longer
    // exists.
    const CGdTarget gone = TargetOf(*ruin);
    delete ruin;
    EXPECT_FALSE(Combat(figure).CanAttack(gone));
}

// CanAttackNow also considers where the figure stands: a melee place must lie in the same path
// rectangle, while the bow may shoot across the border. Force lifts the refusal for workers but
// makes up for neither a missing nor an unreachable place.
TEST_F(CombatAtBuildings, MeleeNowNeedsAReachablePlaceOfItsSize) {
    // Path rectangle A ends at x = 100: the keep's place lies in it, so does a figure west of the border.
    const struct {
        const char* name;
        CGtAttack attack;
        float figureX;
        bool place;
        uint32_t task;
        int32_t force;
        bool expected;
    } cases[] = {
        {"sword beside the keep", kSword, 96.0f, true, CGdFigure::TASK_WARRIOR, 0, true},
        {"sword across the rectangle border", kSword, 101.0f, true, CGdFigure::TASK_WARRIOR, 1, false},
        {"sword, no place of its size", kSword, 96.0f, false, CGdFigure::TASK_WARRIOR, 1, false},
        {"bow across the border", kBow, 101.0f, false, CGdFigure::TASK_WARRIOR, 0, true},
        {"worker's sword, unforced", kSword, 96.0f, true, CGdFigure::TASK_WORKER, 0, false},
        {"worker's sword, forced", kSword, 96.0f, true, CGdFigure::TASK_WORKER, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGdBuilding* keep = Building(kKeep, 97.0f, 30.0f, 2);
        if (!c.place) DropPlacesOfKind(*keep, 2);
        CGdFigure* figure = Armed(c.figureX, 26.0f, {c.attack}, {}, c.task);
        EXPECT_EQ(Combat(figure).CanAttackNow(*keep, c.force), c.expected);
        // Each case uses the same spot again, so figure and keep must be gone before the next one.
        delete figure;
        delete keep;
    }
}

// A tower's level multiplies both reach and power. At level 3 the bolt reaches 5 × 2 × 3 = 30 and
// hits at 18 with power 6; at level 1 it reaches 10, which misses at 18 and hits at 8 with power
// 2.
TEST_F(CombatAtBuildings, TowersCastAtOnceWithLevelTimesPower) {
    CGdSpellFactory::GetInstance().Register(CGdSpellFactory::CastClass(kBolt), &RecordCast, nullptr);
    // The bolt reaches 5 × its power; the tower memorises it with power 2.
    const struct {
        uint16_t level;
        float distance;
        bool casts;
        float power;
    } cases[] = {{3, 18.0f, true, 6.0f}, {1, 18.0f, false, 0.0f}, {1, 8.0f, true, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        g_Casts.clear();
        CGdBuilding* tower = Building(kBoltTower, 20.0f, 20.0f, 1, c.level);
        CGdFigure* enemy = Warrior(20.0f + c.distance, 20.0f, 2);
        A* combat = tower->GetAspectCombat();
        ASSERT_NE(combat, nullptr);
        EXPECT_FLOAT_EQ(combat->GetAttackRange(), 5.0f * 2.0f * float(c.level));
        // Runs the evaluation directly, so the cast must have happened by the time this call
        // returns.
        combat->Trigger(A::kEvaluationKey);
        if (c.casts) {
            EXPECT_EQ(g_Casts, std::vector<std::string>{std::to_string(kBolt) + " by " +
                                                        std::to_string(tower->GetID()) + " power " +
                                                        std::to_string(c.power) + " at " +
                                                        std::to_string(enemy->GetID())});
            EXPECT_EQ(combat->GetBestCombat().Target.Ref, enemy->GetRef());
            const auto* attackable =
                dynamic_cast<CGdAspectAttackable*>(enemy->GetAspect(CGdAspect::TYPE_ATTACKABLE));
            EXPECT_EQ(attackable->GetAttackers(), 1u) << "the enemy counts the tower among its attackers";
        } else {
            EXPECT_TRUE(g_Casts.empty());
        }
        // An enemy or tower left standing could become a target or cast in the next case.
        delete enemy;
        delete tower;
    }
}

TEST_F(CombatAtBuildings, CommandedMeleeAtABuilding) {
    // The figure was ordered to strike the keep; its bow still reaches the aim point. With a place of its
    // size a fresh evaluation takes over (no longer a manual attack); without one the evaluation repeats,
    // finds the keep again and holds, so the order is carried out directly and stays a manual attack.
    for (const bool place : {true, false}) {
        SCOPED_TRACE(place);
        CGdBuilding* keep = Building(kKeep, 20.0f, 30.0f, 2);
        if (!place) DropPlacesOfKind(*keep, 2);
        // The keep is 10 away, inside the bow's reach of 30 but outside the sword's 2.
        CGdFigure* figure = Armed(20.0f, 20.0f, {kSword, kBow});
        A& combat = Combat(figure);
        // These lines set up by hand the state of a figure under orders: the ordered target, the
        // manual mark and a best combat that still names the sword.
        combat.GetUserTarget() = TargetOf(*keep);
        combat.SetManualAttack(1);
        combat.GetBestCombat().Target = TargetOf(*keep);
        combat.GetBestCombat().Attack = kSword;
        combat.Trigger(A::kEvaluationKey);
        // State and target end up the same on both paths, so the manual mark is what tells them
        // apart.
        EXPECT_EQ(combat.GetManualAttack(), place ? 0 : 1);
        EXPECT_EQ(combat.GetState(), uint32_t(A::STATE_FIGHT));
        EXPECT_EQ(combat.GetBestCombat().Target.Ref, keep->GetRef());
        delete figure;
        delete keep;
    }
}

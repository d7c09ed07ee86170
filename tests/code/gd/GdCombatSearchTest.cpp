/*
 * Checks how a figure's combat aspect collects candidates and narrows them to one current option.
 * The cases place warriors of two hostile teams, then either drive one stage directly
 * (ConsiderEnemy, ChooseTarget, CanSense, CollectCorpse) or run a whole search, and read the
 * outcome from the evaluation record and the current option. Loops over cases call ResetEvaluation
 * before each row, because the lists and counters belong to the aspect and outlive a single call.
 * EvalStep is the clock for remembered sensings and blocks, and cases set it by hand to age them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "GdAspectCollision.h"
#include "GdAspectHate.h"
#include "GdCombatTestKit.h"

namespace {
using A = CGdAspectCombat;

class CombatSearch : public CombatTest {
protected:
    // The current option's rank after the enemy list `list` was chosen from in one pass.
    float Choose(CGdAspectCombat& combat, std::vector<A::SCandidate> list, int32_t firstPass) {
        // Emptying the option first makes a rank of 0 mean that nothing was chosen; otherwise the
        // result of an earlier call could be read as this one's.
        combat.GetCurrentOption().Reset();
        // A firstPass of 1 rates candidates that are not blocked, 0 the blocked ones.
        combat.ChooseTarget(list, 0, 0, 0, firstPass);
        return combat.GetCurrentOption().Rank;
    }
};

// Sorted, so a comparison does not depend on the order in which the search met the figures.
// Duplicates stay in, so an entity entered twice shows up as a mismatch.
std::vector<uint32_t> CandidateIds(const std::vector<A::SCandidate>& list) {
    std::vector<uint32_t> ids;
    for (const A::SCandidate& candidate : list) ids.push_back(candidate.Entity.ID);
    std::sort(ids.begin(), ids.end());
    return ids;
}
}  // namespace

TEST_F(CombatSearch, EnemiesBeyondBasePointOrSensingDistanceAreIgnored) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    A& combat = Combat(owner);
    // A computer player's figure: base-point distance 60; out of a fight it senses as far as it sees (20).
    combat.SetAttributeFlags(A::ATTRIBUTE_FIGURE | A::ATTRIBUTE_AI_OWNED);
    // The rows sit one unit either side of each limit. In a fight the base-point distance of 60
    // decides: 59 enters, 61 does not and is not counted as far either. When idle the sensing
    // distance of 20 decides: 19 enters, 21 is counted as far only.
    const struct {
        uint32_t state;
        float distance;
        uint32_t entered, far;
    } cases[] = {{A::STATE_FIGHT, 59.0f, 1, 0}, {A::STATE_FIGHT, 61.0f, 0, 0},
                 {A::STATE_IDLE, 19.0f, 1, 0},  {A::STATE_IDLE, 21.0f, 0, 1}};
    for (const auto& c : cases) {
        combat.ResetEvaluation();
        combat.SetState(c.state);
        // Enemies of earlier rows remain in the world, but ConsiderEnemy judges just the figure it
        // is handed.
        CGdFigure* enemy = Warrior(10.0f + c.distance, 10.0f, 2);
        combat.ConsiderEnemy(enemy, 5.0f);
        EXPECT_EQ(combat.GetEvaluation().Enemies.size(), c.entered) << c.state << " at " << c.distance;
        EXPECT_EQ(combat.GetEvaluation().EnemyCount, c.entered);
        EXPECT_EQ(combat.GetEvaluation().FarEnemyCount, c.far);
        // The weight passed in joins the hate sum only when the enemy enters, so a rejected one
        // adds nothing.
        EXPECT_FLOAT_EQ(combat.GetEvaluation().HateSum, c.entered ? 5.0f : 0.0f);
    }
}

TEST_F(CombatSearch, PlayerFiguresStayNearTheirBasePoint) {
    CGdFigure* owner = Warrior(60.0f, 10.0f, 1);
    A& combat = Combat(owner);
    combat.SetAttributeFlags(A::ATTRIBUTE_FIGURE | A::ATTRIBUTE_HUMAN_OWNED);  // base-point distance 35
    CGdFigure* enemy = Warrior(80.0f, 10.0f, 2);
    // With the base point at x = 10 the enemy at x = 80 is 70 units away, more than 35, and is
    // turned down as beyond it; with 50 it is 30 away and enters. A base point at the origin would
    // be about 80 units off, yet the enemy enters: the origin stands for having no base point.
    const struct {
        float baseX;
        int32_t beyond;
        size_t entered;
    } cases[] = {{10.0f, 1, 0}, {50.0f, 0, 1}, {0.0f, 0, 1}};
    for (const auto& c : cases) {
        combat.ResetEvaluation();
        // z drops to 0 together with x, so that the last row gives exactly the origin.
        owner->SetBasePoint(c.baseX, c.baseX == 0.0f ? 0.0f : 10.0f);
        combat.ConsiderEnemy(enemy, 0.0f);
        EXPECT_EQ(combat.GetEvaluation().BeyondBasePoint, c.beyond) << c.baseX;
        EXPECT_EQ(combat.GetEvaluation().Enemies.size(), c.entered) << c.baseX;
    }
}

TEST_F(CombatSearch, BlockedTargetsWaitForTheSecondPassAndAreForgotten) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
    A& combat = Combat(owner);
    const std::vector<A::SCandidate> list = {{enemy->GetRef(), 1.0f, 1}};
    combat.GetEvaluation().EvalStep = 1000;
    // The rank of the target while nothing blocks it, kept as the yardstick for the blocked rank
    // below.
    const float free = Choose(combat, list, 1);
    ASSERT_GT(free, 0.0f);

    // At step 1000 this block is 99 steps old and still holds. The second pass then gives 99 times
    // the free rank, the same number as the block's age.
    combat.GetBlocked().push_back({enemy->GetRef(), 901});
    combat.ResetEvaluation();
    combat.GetEvaluation().EvalStep = 1000;
    EXPECT_TRUE(combat.NoteBlocked(*enemy));
    EXPECT_EQ(Choose(combat, list, 1), 0.0f) << "passed over in the first pass";
    EXPECT_FLOAT_EQ(Choose(combat, list, 0), free * 99.0f);
    EXPECT_EQ(combat.GetCurrentOption().Target.Ref, enemy->GetRef());

    // One step older than the entry that held above, the block has run out: NoteBlocked answers
    // false and also takes it off the list, so the target is no longer one for the second pass.
    combat.GetBlocked().front().Step = 900;
    combat.ResetEvaluation();
    EXPECT_FALSE(combat.NoteBlocked(*enemy));
    EXPECT_TRUE(combat.GetBlocked().empty());
    EXPECT_EQ(Choose(combat, list, 0), 0.0f) << "the second pass takes only blocked targets";
}

TEST_F(CombatSearch, CandidatesOfOneEntityAreRatedOnceWithTheirSummedWeight) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    CGdFigure* first = Warrior(11.5f, 10.0f, 2);
    // Stands 1.5 units away like the first figure, on the opposite side, so that distance cannot
    // decide between them in the tie below.
    CGdFigure* second = Warrior(8.5f, 10.0f, 2);
    A& combat = Combat(owner);
    // Three entries of one entity weigh 2 + 3 + 4 = 9 and must rank like a single entry of 9. The
    // rank grows in proportion to the weight, so it is also 9 / 2 = 4.5 times that of a lone entry
    // of 2.
    const float summed = Choose(combat, {{first->GetRef(), 2.0f, 1}, {first->GetRef(), 3.0f, 1}, {first->GetRef(), 4.0f, 1}}, 1);
    EXPECT_FLOAT_EQ(summed, Choose(combat, {{first->GetRef(), 9.0f, 1}}, 1));
    EXPECT_FLOAT_EQ(summed, Choose(combat, {{first->GetRef(), 2.0f, 1}}, 1) * 4.5f);

    // Equal ranks: the higher id wins, whatever the list order.
    ASSERT_GT(second->GetID(), first->GetID());
    Choose(combat, {{first->GetRef(), 1.0f, 1}, {second->GetRef(), 1.0f, 1}}, 1);
    EXPECT_EQ(combat.GetCurrentOption().Target.Ref, second->GetRef());
}

TEST_F(CombatSearch, UnderAmokEveryoneAroundIsAnEnemy) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    // A member of the owner's own team, which would be no enemy without the amok style.
    CGdFigure* friendly = Warrior(14.0f, 10.0f, 1);
    CGdFigure* hostile = Warrior(10.0f, 14.0f, 2);
    Warrior(50.0f, 50.0f, 2);  // out of sight
    A& combat = Combat(owner);
    combat.SetStyleFlags(A::STYLE_AMOK);
    combat.SearchTargets(0);
    const auto& enemies = combat.GetEvaluation().Enemies;
    // Both figures within sight are listed, and the owner itself is not. The ids are put in order
    // to match the sorted list.
    EXPECT_EQ(CandidateIds(enemies), (std::vector<uint32_t>{std::min(friendly->GetID(), hostile->GetID()),
                                                            std::max(friendly->GetID(), hostile->GetID())}));
    // Each gets the same weight of -1 in place of a hate value, and the search still settles on a
    // target despite the negative weight.
    for (const A::SCandidate& candidate : enemies) EXPECT_EQ(candidate.Weight, -1.0f);
    EXPECT_TRUE(combat.GetCurrentOption().Target.Ref.IsValid()) << "one of them is chosen";
}

TEST_F(CombatSearch, WithoutBodyOnlyHatedEnemiesAreFought) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    CGdFigure* hated = Warrior(13.0f, 10.0f, 2);
    // Hostile and 3 units away, just like the hated figure, so only the entry in the hate list
    // tells the two apart.
    Warrior(10.0f, 13.0f, 2);
    // Without the collision aspect the search finds nobody around, so Found stays empty and the
    // candidates come from the hate list, weighted by the hate itself.
    owner->RemoveAspect(CGdAspect::TYPE_COLLISION);
    A& combat = Combat(owner);
    auto* hate = dynamic_cast<CGdAspectHate*>(owner->GetAspect(CGdAspect::TYPE_HATE));
    hate->ChangeHate(hated->GetRef(), 30.0f);
    combat.SearchTargets(0);
    EXPECT_TRUE(combat.GetEvaluation().Found.empty());
    ASSERT_EQ(combat.GetEvaluation().Enemies.size(), 1u);
    EXPECT_EQ(combat.GetEvaluation().Enemies[0].Entity, hated->GetRef());
    EXPECT_FLOAT_EQ(combat.GetEvaluation().Enemies[0].Weight, hate->GetHate(hated->GetRef()));
    EXPECT_EQ(combat.GetCurrentOption().Target.Ref, hated->GetRef());
}

TEST_F(CombatSearch, SensingIsRememberedOnBothSidesFor20Steps) {
    CGdFigure* a = Warrior(10.0f, 10.0f, 1);
    CGdFigure* b = Warrior(12.0f, 10.0f, 2);
    A& combatA = Combat(a);
    A& combatB = Combat(b);
    combatA.GetEvaluation().EvalStep = 1000;
    // At 2 units the target is within the hearing range of 5. One success writes the step into
    // both figures' memories, each under the other's id.
    ASSERT_TRUE(combatA.CanSense(*a, *b, 20.0f, 5.0f, 44, 0)) << "heard";
    EXPECT_EQ(combatA.GetSensed().at(b->GetID()), 1000u);
    EXPECT_EQ(combatB.GetSensed().at(a->GetID()), 1000u);

    b->SetPosition(CMatVector3(70.0f, 0.0f, 70.0f));  // neither heard nor seen from here on
    // 15 steps after the contact the memory alone answers yes. Such an answer does not renew the
    // entry, or the check at step 1021 below would still succeed.
    combatA.GetEvaluation().EvalStep = 1015;
    EXPECT_TRUE(combatA.CanSense(*a, *b, 20.0f, 5.0f, 44, 0));
    // An age of exactly 20 steps still counts.
    combatB.GetEvaluation().EvalStep = 1020;
    EXPECT_TRUE(combatB.CanSense(*b, *a, 20.0f, 5.0f, 44, 0)) << "the other side's memory counts";

    // With its own entry gone, the first figure falls back on the target's memory and copies the
    // old step 1000, not the current 1020, so borrowing does not prolong the contact.
    combatA.GetSensed().erase(b->GetID());
    combatA.GetEvaluation().EvalStep = 1020;
    EXPECT_TRUE(combatA.CanSense(*a, *b, 20.0f, 5.0f, 44, 0));
    EXPECT_EQ(combatA.GetSensed().at(b->GetID()), 1000u) << "taken over from the target";

    // At 21 steps the memory is too old. The failed check clears the entries on both sides, so
    // neither figure can revive the contact from the other.
    combatA.GetEvaluation().EvalStep = 1021;
    EXPECT_FALSE(combatA.CanSense(*a, *b, 20.0f, 5.0f, 44, 0));
    EXPECT_FALSE(combatA.GetSensed().count(b->GetID()));
    EXPECT_FALSE(combatB.GetSensed().count(a->GetID()));
    // A figure does not sense itself, although its distance is zero.
    EXPECT_FALSE(combatA.CanSense(*a, *a, 20.0f, 5.0f, 44, 0));
}

namespace {
// Counts the two notifications separately, since a fight can begin through an ally's hate before
// any hostile is in sight. The counts add up over several searches.
class HostileRecorder : public CGdAspectCombatStateChangeListener {
public:
    void OnHostilesSighted(CGdAspectCombat*) override { ++sighted; }
    void OnCombatStateFight(CGdAspectCombat*) override { ++fight; }
    int sighted = 0;
    int fight = 0;
};
}  // namespace

TEST_F(CombatSearch, AlliesInAFightShareTheirHate) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    CGdFigure* ally = Warrior(12.0f, 10.0f, 1);
    CGdFigure* enemy = Warrior(40.0f, 10.0f, 2);  // out of the owner's sight
    A& combat = Combat(owner);
    HostileRecorder recorder;
    combat.AddStateChangeListener(&recorder, "test");
    combat.SetAttributeFlags(A::ATTRIBUTE_FIGURE | A::ATTRIBUTE_AI_OWNED);
    combat.GetEvaluation().EvalStep = 1000;
    auto* hate = dynamic_cast<CGdAspectHate*>(ally->GetAspect(CGdAspect::TYPE_HATE));
    // The race adopts 50 percent of an ally's hate, so these 100 points reach the owner as a
    // weight of 50. The enemy is 30 units away, beyond the sensing distance of 20, and is known
    // only through the ally 2 units off.
    hate->ChangeHate(enemy->GetRef(), 100.0f);  // the ally fights
    combat.SearchTargets(0);
    ASSERT_EQ(combat.GetEvaluation().Enemies.size(), 1u);
    EXPECT_FLOAT_EQ(combat.GetEvaluation().Enemies[0].Weight, 50.0f) << "half, as the race says";
    EXPECT_EQ(combat.GetState(), uint32_t(A::STATE_FIGHT));
    EXPECT_EQ(recorder.fight, 1);
    EXPECT_EQ(recorder.sighted, 0) << "no hostile in sight";

    // Only 4 units away, this one is seen. The next search therefore reports hostiles and lists it
    // beside the enemy known from the ally.
    Warrior(14.0f, 10.0f, 2);
    combat.ResetEvaluation();
    combat.GetEvaluation().EvalStep = 1010;
    combat.SearchTargets(0);
    EXPECT_EQ(recorder.sighted, 1);
    EXPECT_EQ(combat.GetEvaluation().Enemies.size(), 2u);
    // The recorder lives in this function while the figures last until TearDown, so it must be
    // taken off the list before it goes out of scope.
    combat.RemoveStateChangeListener(&recorder);
}

TEST_F(CombatSearch, CorpsesForRaiseSpells) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    A& combat = Combat(owner);
    // Makes a fresh corpse for each row: the dead flag is set and the job manager reports job 11
    // as running. The cast relies on the kit giving its figures recording job managers.
    const auto corpse = [&](uint32_t task) {
        CGdFigure* figure = task == CGdFigure::TASK_HERO ? NewFigure(kHeroUnit, 3, 0, task, 2)
                                                         : NewFigure(kWarriorUnit, 2, 0, task, 2);
        auto& chain = static_cast<RecordingJobManager&>(figure->GetJobManager());
        chain.running = true;
        chain.current.HasJob = true;
        chain.current.JobType = 11;  // lying dead
        figure->AddFlags(CGdFigure::FLAG_DEAD);
        return figure;
    };
    // Spell 424 accepts heroes and warriors, 106 accepts warriors but no heroes, and without the
    // raising style even a warrior's corpse is passed over.
    const struct {
        uint32_t style, spell, task;
        bool entered;
    } cases[] = {{A::STYLE_RAISES, 424, CGdFigure::TASK_HERO, true},
                 {A::STYLE_RAISES, 424, CGdFigure::TASK_WARRIOR, true},
                 {A::STYLE_RAISES, 106, CGdFigure::TASK_HERO, false},
                 {A::STYLE_RAISES, 106, CGdFigure::TASK_WARRIOR, true},
                 {0, 106, CGdFigure::TASK_WARRIOR, false}};
    for (const auto& c : cases) {
        combat.ResetEvaluation();
        combat.SetStyleFlags(c.style);
        combat.GetEvaluation().SpecialSpell = c.spell;
        EXPECT_EQ(combat.CollectCorpse(*corpse(c.task)), c.entered) << c.spell << " task " << c.task;
        EXPECT_EQ(combat.GetEvaluation().Corpses.size(), c.entered ? 1u : 0u);
    }
    // The last row cleared the style but left spell 106 in place, which took a dead warrior in the
    // fourth row. With the style back, being alive is what rules out the next figure.
    combat.SetStyleFlags(A::STYLE_RAISES);
    EXPECT_FALSE(combat.CollectCorpse(*Warrior(12.0f, 10.0f, 2))) << "alive";
}

TEST_F(CombatSearch, CountAroundByRelation) {
    // About 56 units from the centre, so the owner is well outside the radius of 5 and does not
    // enter the counts.
    CGdFigure* owner = Warrior(50.0f, 50.0f, 1);
    CGdFigure* centre = Warrior(10.0f, 10.0f, 2);
    Warrior(12.0f, 10.0f, 1);
    Warrior(10.0f, 12.0f, 1);
    Warrior(8.0f, 10.0f, 2);
    Warrior(20.0f, 10.0f, 1);  // outside
    Warrior(11.0f, 11.0f, 1)->AddFlags(CGdFigure::FLAG_DEAD);
    const A& combat = Combat(owner);
    EXPECT_EQ(combat.CountAround(*centre, 5.0f, 2, true), A::FriendsAndEnemies(2, 1));
    EXPECT_EQ(combat.CountAround(*centre, 5.0f, 2, false), A::FriendsAndEnemies(1, 0));
}

TEST_F(CombatSearch, HateOnlyOwnersPreferTheirLastAttacker) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    CGdFigure* hated = Warrior(11.5f, 10.0f, 2);
    CGdFigure* attacker = Warrior(8.5f, 10.0f, 2);
    A& combat = Combat(owner);
    auto* hate = dynamic_cast<CGdAspectHate*>(owner->GetAspect(CGdAspect::TYPE_HATE));
    // Both figures stand 1.5 units away. The melee hate is added after this large amount, which
    // makes its source the latest attacker, and that figure is chosen despite the 500 points held
    // against the other.
    hate->ChangeHate(hated->GetRef(), 500.0f);
    hate->AddHateMelee(attacker->GetRef());
    combat.SearchHatedTargets(0);
    EXPECT_EQ(combat.GetCurrentOption().Target.Ref, attacker->GetRef());
}

TEST_F(CombatSearch, ShadowCreaturesGoToTheShadowList) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    A& combat = Combat(owner);
    // Gives the target both ability 101 and the shadow flag. The ability attaches itself to the
    // figure, so its pointer is not kept.
    const auto shadow = [&] {
        CGdFigure* figure = Warrior(12.0f, 10.0f, 2);
        new TestAbility(*figure, 101);
        figure->AddFlags(CGdFigure::FLAG_SHADOW_CREATURE);
        return figure;
    };
    // Like meets like as an ordinary enemy: plain against plain, shadow against shadow. Across the
    // divide the target goes to the shadow list if the owner has the means, which is the revealing
    // style together with ability 102, or the ground attack for a shadow owner. Otherwise it
    // enters neither list.
    const struct {
        const char* name;
        uint32_t style;
        bool ownerAbility102, targetShadow;
        size_t shadows, enemies;
    } cases[] = {
        {"plain against plain", 0, false, false, 0, 1},
        {"plain against a shadow", 0, false, true, 0, 0},
        {"revealer against a shadow", A::STYLE_REVEALS_SHADOWS, true, true, 1, 0},
        {"revealer flag without ability 102", A::STYLE_REVEALS_SHADOWS, false, true, 0, 0},
        {"shadow with its ground attack against plain", A::STYLE_SHADOW_CREATURE | A::STYLE_SHADOW_ATTACK_115, false,
         false, 1, 0},
        {"shadow without attack against plain", A::STYLE_SHADOW_CREATURE, false, false, 0, 0},
        {"shadow against a shadow", A::STYLE_SHADOW_CREATURE, false, true, 0, 1},
    };
    for (const auto& c : cases) {
        combat.ResetEvaluation();
        combat.SetStyleFlags(c.style);
        // All rows share one owner, so ability 102 is added or removed to suit each row. The
        // removal also runs when the owner has no such ability, as in the first row.
        if (c.ownerAbility102 && !owner->HasAbility(102)) new TestAbility(*owner, 102);
        if (!c.ownerAbility102) owner->DeleteAbility(102);
        combat.ConsiderEnemy(c.targetShadow ? shadow() : Warrior(12.0f, 10.0f, 2), 1.0f);
        EXPECT_EQ(combat.GetEvaluation().ShadowTargets.size(), c.shadows) << c.name;
        EXPECT_EQ(combat.GetEvaluation().Enemies.size(), c.enemies) << c.name;
    }
}

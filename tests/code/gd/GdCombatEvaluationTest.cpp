/*
 * Places a few figures in a small world, drives their combat aspect through evaluations, commands,
 * chain endings and spell effects, and checks what it decides. The fixture registers its own chain
 * factory, spell entities and path manager, so a decision shows up as a line in chains.log, an
 * ended spell or a path answer the test chose. Tests mostly call the aspect directly instead of
 * running the clock, so the step stays put and scheduled evaluations can be compared with the step
 * read at the start. State, best option, blocked list and hate stay on the figure between calls,
 * which is why loops clear them before each case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GdAspectAttackable.h"
#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdAspectSpellMemory.h"
#include "BaseStreamTextOutput.h"
#include "GdCombatChains.h"
#include "GdCombatTestKit.h"
#include "GdFigureAttackManager.h"
#include "GdJobChain.h"
#include "GdJobManager.h"

namespace {
using A = CGdAspectCombat;

// A combat chain that only carries its option; it notes when it is asked to stop.
class TestChain : public CGdJobChain {
public:
    // The log is held by reference and belongs to the factory, so starts and stops land in one
    // list in the order they happen; the factory has to outlive its chains.
    TestChain(uint32_t type, CGdFigure& owner, const CGdCombatOption& carried, std::vector<std::string>& log)
        : CGdJobChain(type, owner), option(carried), m_Log(log) {}
    void OnJobEnd(int reason) override { m_Log.push_back("stop " + std::to_string(reason)); }
    CGdCombatOption option;

private:
    std::vector<std::string>& m_Log;
};

class RecordingChains : public IGdCombatChains {
public:
    // Nothing is started here: the request is logged and its target, attack and spell are packed
    // into the chain for GetChainOption to hand back. A type 5 request on entity 17 with a
    // non-zero change logs "chain 5 at 17 appended"; with change 0 the suffix is missing.
    std::unique_ptr<CGdJobChain> CreateChain(uint32_t type, CGdFigure& figure, const CGdTarget& target,
                                             const CGtAttack& attack, uint32_t spell, int32_t change) override {
        log.push_back("chain " + std::to_string(type) + " at " + std::to_string(target.Ref.ID) +
                      (change ? " appended" : ""));
        CGdCombatOption option;
        option.Target = target;
        option.Attack = attack;
        option.Spell = spell;
        return std::make_unique<TestChain>(type, figure, option, log);
    }
    // The cast yields null for a chain of another class; the answer is then false and out is left
    // untouched.
    bool GetChainOption(const CGdJobChain& chain, CGdCombatOption& out) const override {
        const auto* test = dynamic_cast<const TestChain*>(&chain);
        if (!test) return false;
        out = test->option;
        return true;
    }
    std::vector<std::string> log;
};

// Spells that tell their target and, as attack-this effects, their kind; ending one is noted.
class RedirectSpells : public CasterSpells {
public:
    struct SRedirect {
        CGdTarget Target;
        int32_t Type = 0;
        bool OneShot = false;
    };
    void End(CGdEntity& spell) override { ended.push_back(spell.GetID()); }
    // False for a spell without an entry in redirects, such as the evades below, which are cast
    // without one.
    bool GetTarget(const CGdEntity& spell, CGdTarget& out) const override {
        const auto it = redirects.find(spell.GetID());
        if (it == redirects.end()) return false;
        out = it->second.Target;
        return true;
    }
    // Unlike GetTarget, the two lookups by kind use at(), which throws for an unknown id. A test
    // must fill redirects for a spell before its kind is asked for.
    int32_t GetAttackThisType(const CGdEntity& spell) const override { return redirects.at(spell.GetID()).Type; }
    bool IsAttackThisOneShot(const CGdEntity& spell) const override { return redirects.at(spell.GetID()).OneShot; }
    std::map<uint32_t, SRedirect> redirects;
    std::vector<uint32_t> ended;
};

// Answers whether two points share a path rectangle as told.
class RectPaths : public RecordingPathManager {
public:
    // The coordinates are ignored, so one flag answers for every pair of points until a test
    // changes it.
    bool IsSameRect(float, float, float, float) const override { return sameRect; }
    bool sameRect = true;
};

class CombatEvaluation : public CombatTest {
protected:
    // The base set-up runs first, so the registrations made here are the last ones before the test
    // body.
    void SetUp() override {
        CombatTest::SetUp();
        IGdSpellEntities::Set(&redirectSpells);
        IGdCombatChains::Set(&chains);
        IGdPathManager::Set(&rectPaths);
    }
    // The base goes first, while the chain factory is still registered. The pointer is then
    // cleared because chains is a member and dies with the fixture.
    void TearDown() override {
        CombatTest::TearDown();
        IGdCombatChains::Set(nullptr);
    }
    // Armed units come with an empty spell memory.
    void Memorise(CGdFigure* figure, const std::vector<uint32_t>& memorised) {
        auto* memory = dynamic_cast<CGdAspectSpellMemory*>(figure->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
        // A fatal assertion in a helper returns from the helper only; the calling test goes on,
        // but is marked as failed.
        ASSERT_NE(memory, nullptr);
        for (uint32_t spell : memorised) memory->AddSpell(spell, 1.0f, 0);
    }
    static CGdTarget TargetOf(const CGdEntity& entity) {
        CGdTarget target;
        entity.FillTarget(target);
        return target;
    }
    // The cast is not checked for null, so the entity must carry an attackable aspect; HateOf asks
    // the same for the hate aspect.
    uint32_t AttackersOf(CGdEntity& entity) {
        return dynamic_cast<CGdAspectAttackable*>(entity.GetAspect(CGdAspect::TYPE_ATTACKABLE))->GetAttackers();
    }
    CGdAspectHate& HateOf(CGdEntity& entity) {
        return *dynamic_cast<CGdAspectHate*>(entity.GetAspect(CGdAspect::TYPE_HATE));
    }
    // Gives one entry per pending evaluation event of this aspect, not one per step. Two events
    // due at step 10 come back as {10, 10}, which is how the tests see double scheduling.
    std::vector<uint32_t> EvaluationSteps(const A& combat) {
        std::vector<uint32_t> steps;
        for (const auto& [step, events] : CGdTriggerManager::GetInstance().GetSchedule())
            for (const auto& event : events)
                if (event.trigger == &combat && event.key == A::kEvaluationKey) steps.push_back(step);
        return steps;
    }

    // A spell of `type` on `target` cast by `source`; returns the spell's id.
    uint32_t CastOn(CGdEntity& target, uint32_t type, uint32_t source) {
        // The spell is an entity of its own, tied to the target by a link that carries the type,
        // while the caster is kept in redirectSpells.sources. No redirect is entered here; callers
        // add one under the returned id.
        TestEntity* spell = NewEntity(CGdEntity::CATEGORY_SPELL);
        redirectSpells.sources[spell->GetID()] = source;
        target.AddSpellLink(spell->GetID(), type);
        return spell->GetID();
    }
    // Two armies meet; the text dumps of every combat aspect after 60 steps.
    std::string Skirmish() {
        chains.log.clear();
        // The fixed seed gives both runs the same draws; without it the second fight would
        // continue the generator where the first left it.
        CGdRandomGenerator::GetInstance().GetRandom().Seed(7);
        std::vector<CGdFigure*> army;
        for (int i = 0; i < 3; ++i) {
            // The two teams form rows 4 apart, with x at 10, 11.5 and 13. Figures are created
            // alternately by team, and the dumps follow that same order.
            army.push_back(Warrior(10.0f + 1.5f * float(i), 10.0f, 1));
            army.push_back(Warrior(10.0f + 1.5f * float(i), 14.0f, 2));
        }
        // One figure knows spells, so the drawn spell order takes part in the replay as well.
        Memorise(army[0], {kHarm, kHelp, kHarmSilent});
        RunTo(CGdTriggerManager::GetInstance().GetStep() + 60);
        CBaseStringTextOutput dump;
        for (CGdFigure* figure : army) Combat(figure).DebugDump(dump);
        // The number of logged chain starts and stops is added to the text, so runs that end in
        // equal dumps but took a different number of actions still differ.
        return dump.GetText() + std::to_string(chains.log.size());
    }

    // These are registered by address in SetUp, and chains.log is also written by each TestChain
    // that ends, so they are members and not locals of a test.
    RecordingChains chains;
    RectPaths rectPaths;
    RedirectSpells redirectSpells;
};

// Switches combat off and on again while it is told of a state change.
class Toggler : public CGdAspectCombatStateChangeListener {
public:
    void OnCombatStateFight(CGdAspectCombat* combat) override {
        combat->SwitchCombat(0);
        combat->SwitchCombat(1);
    }
};
}  // namespace

TEST_F(CombatEvaluation, EvaluationTakesTheBestOptionAndKeepsItsRhythm) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
    A& combat = Combat(owner);
    const uint32_t now = CGdTriggerManager::GetInstance().GetStep();

    // Switched on from inside the evaluation, nothing is scheduled twice: the evaluation re-arms itself.
    Toggler toggler;
    // The listener acts when the state turns to fight, which happens inside the Trigger call
    // below. Switching on at that moment could arm a second evaluation beside the one the running
    // evaluation arms for itself.
    combat.AddStateChangeListener(&toggler, "test");
    combat.Trigger(A::kEvaluationKey);
    combat.RemoveStateChangeListener(&toggler);
    EXPECT_EQ(combat.GetState(), uint32_t(A::STATE_FIGHT));
    EXPECT_EQ(combat.GetBestCombat().Target.Ref, enemy->GetRef());
    // Exactly one entry is expected, 10 steps ahead; an extra one from the toggling would show up
    // as a second element.
    EXPECT_EQ(EvaluationSteps(combat), std::vector<uint32_t>{now + 10});
    EXPECT_EQ(chains.log, std::vector<std::string>{"chain 5 at " + std::to_string(enemy->GetID())});
    EXPECT_EQ(AttackersOf(*enemy), 1u);
    EXPECT_GT(HateOf(*owner).GetHate(enemy->GetRef()), 0.0f) << "a creep hates what it attacks";

    // The running melee chain already does the same: no new chain.
    combat.Trigger(A::kEvaluationKey);
    EXPECT_EQ(chains.log.size(), 1u);

    // Combat turned off everywhere: key 5 keeps its rhythm, nothing is taken, the state stays.
    A::SetTurnOffAll(1);
    // State and best option are set to values that an evaluation with an enemy in reach would
    // change, so finding them as they were shows that nothing was decided.
    combat.SetState(A::STATE_ALERT);
    combat.GetBestCombat().Reset();
    combat.Trigger(A::kEvaluationKey);
    // The switch is static and covers every figure, so it is put back before the checks; left on,
    // it would carry over into later tests.
    A::SetTurnOffAll(0);
    EXPECT_EQ(combat.GetState(), uint32_t(A::STATE_ALERT));
    EXPECT_FALSE(combat.GetBestCombat().Target.Ref.IsValid());
    // Trigger was called three times by hand and the step never advanced, so each call armed its
    // own event for the same step.
    EXPECT_EQ(EvaluationSteps(combat), std::vector<uint32_t>(3, now + 10));
}

TEST_F(CombatEvaluation, MeleeTargetBeyondTheLongestPathIsBlocked) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
    A& combat = Combat(owner);
    const uint32_t now = CGdTriggerManager::GetInstance().GetStep();
    // A length of 81 is over the limit and blocks the target, 79 is not. In the third case the
    // points do not share a rectangle, and even a length of 500 does not block.
    const struct {
        bool sameRect;
        float length;  // a creep walks 80 at most
        uint32_t state;
        bool blocked;
    } cases[] = {{true, 81.0f, A::STATE_HOLD, true}, {true, 79.0f, A::STATE_FIGHT, false},
                 {false, 500.0f, A::STATE_FIGHT, false}};
    for (const auto& c : cases) {
        rectPaths.sameRect = c.sameRect;
        rectPaths.pathLength = [&](float, float, float, float) { return c.length; };
        // The first case leaves the enemy blocked, and a freshly blocked target is passed over, so
        // without clearing the list the second case could not choose it.
        combat.GetBlocked().clear();
        combat.GetBestCombat().Reset();
        combat.SetState(A::STATE_IDLE);
        combat.Trigger(A::kEvaluationKey);
        EXPECT_EQ(combat.GetState(), c.state) << c.length;
        if (c.blocked) {
            // The entry carries the step at which the target was blocked, here the unchanged
            // current step.
            EXPECT_EQ(combat.GetBlocked(), (std::vector<A::SBlocked>{{enemy->GetRef(), now}}));
            EXPECT_FALSE(combat.GetBestCombat().Target.Ref.IsValid());
        } else {
            EXPECT_TRUE(combat.GetBlocked().empty());
            EXPECT_EQ(combat.GetBestCombat().Target.Ref, enemy->GetRef());
        }
    }
}

TEST_F(CombatEvaluation, ManaShareAndSpellList) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    A& combat = Combat(owner);
    Memorise(owner, {kHarm, kHelp, kHarmSilent});
    auto& mana = *dynamic_cast<CGdAspectAttributesBase*>(owner->GetAspect(CGdAspect::TYPE_MANA));
    // Equipment and buff are brought to zero so that the base value set in the loop is the whole
    // maximum.
    mana.SetEquipValue(0.0f);
    mana.ModifyBuff(-mana.GetBuff());

    // 1 of 3 gives 33, the whole part of 33.3. A maximum of 0 has to give 0 and must not end in a
    // division by zero.
    const struct {
        float maximum, current;
        uint8_t percent;
    } shares[] = {{3.0f, 1.0f, 33}, {0.0f, 0.0f, 0}, {40.0f, 40.0f, 100}};
    for (const auto& s : shares) {
        mana.SetBaseValue(s.maximum);
        // ModifyCurrent takes a difference, so the wanted amount is reached by adding what is
        // missing from the present one.
        mana.ModifyCurrent(s.current - mana.GetCurrent());
        combat.PrepareEvaluation(1);
        EXPECT_EQ(combat.GetEvaluation().ManaPercent, s.percent) << s.current << " of " << s.maximum;
        EXPECT_FLOAT_EQ(combat.GetEvaluation().Mana, s.current);
    }
    // Only these three flags are compared, so other style flags may be set without failing the
    // check. Both kinds of spell are ready because the list holds harmful and helpful ones.
    EXPECT_EQ(combat.GetStyleFlags() & (A::STYLE_HAS_SPELLS | A::STYLE_HARMFUL_READY | A::STYLE_HELPFUL_READY),
              uint32_t(A::STYLE_HAS_SPELLS | A::STYLE_HARMFUL_READY | A::STYLE_HELPFUL_READY));

    // The same generator state draws the same order; other states draw other orders of the same spells.
    CGtRandom& random = CGdRandomGenerator::GetInstance().GetRandom();
    std::set<std::vector<uint32_t>> orders;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        std::vector<uint32_t> first, second;
        random.Seed(seed);
        combat.PrepareEvaluation(1);
        for (const auto& [spell, weight] : combat.GetEvaluation().Spells) first.push_back(spell);
        random.Seed(seed);
        combat.PrepareEvaluation(1);
        for (const auto& [spell, weight] : combat.GetEvaluation().Spells) second.push_back(spell);
        EXPECT_EQ(first, second);
        // Compared as multisets, the order does not matter but a lost or doubled spell does.
        EXPECT_EQ(std::multiset<uint32_t>(first.begin(), first.end()),
                  (std::multiset<uint32_t>{kHarm, kHelp, kHarmSilent}));
        orders.insert(first);
    }
    // Three spells have at most 6 orders, so among 8 seeds some must repeat; the check asks only
    // that more than one order turns up.
    EXPECT_GT(orders.size(), 1u);

    // Berserk empties the list for this evaluation.
    Cast(*owner, kBerserk);
    // The list has to be filled first: it is CheckSpellEffects that finds the berserk effect and
    // empties it, while its result still lets the fight go on.
    combat.PrepareEvaluation(1);
    EXPECT_TRUE(combat.CheckSpellEffects(1));
    EXPECT_TRUE(combat.GetEvaluation().Spells.empty());
    EXPECT_TRUE(combat.GetStyleFlags() & A::STYLE_BERSERK);
}

TEST_F(CombatEvaluation, AttributeFlagsByOwnerAndTask) {
    CGdPlayer* human = NewPlayer(1);
    // Flags are compared whole, so a surplus bit fails too. Of the two human-owned figures, the
    // hero differs from the warrior by 0x80 alone: 0x90 against 0x10.
    const struct {
        uint32_t owner;
        uint32_t task;
        uint32_t expected;
    } cases[] = {
        {0, CGdFigure::TASK_WARRIOR, A::ATTRIBUTE_FIGURE},
        {0, CGdFigure::TASK_WORKER, A::ATTRIBUTE_FIGURE | 0x130},
        {human->GetID(), CGdFigure::TASK_WARRIOR, A::ATTRIBUTE_FIGURE | A::ATTRIBUTE_HUMAN_OWNED | 0x10},
        {human->GetID(), CGdFigure::TASK_HERO, A::ATTRIBUTE_FIGURE | A::ATTRIBUTE_HUMAN_OWNED | 0x90},
    };
    for (const auto& c : cases) {
        CGdFigure* figure = NewFigure(kWarriorUnit, 2, c.owner, c.task, 1);
        A& combat = Combat(figure);
        combat.UpdateAttributeFlags();
        EXPECT_EQ(combat.GetAttributeFlags(), c.expected) << c.owner << " task " << c.task;
    }
}

TEST_F(CombatEvaluation, ChainEndReasons) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
    CGdFigure* other = Warrior(9.0f, 10.0f, 2);
    A& combat = Combat(owner);
    const uint32_t now = CGdTriggerManager::GetInstance().GetStep();

    // Reason 5: the target is blocked and forgotten; nothing starts from here.
    combat.GetBestCombat().Target = TargetOf(*enemy);
    combat.GetUserTarget() = TargetOf(*enemy);
    HateOf(*owner).ChangeHate(enemy->GetRef(), 50.0f);
    combat.LeaveCombat(5);
    EXPECT_EQ(combat.GetBlocked(), (std::vector<A::SBlocked>{{enemy->GetRef(), now}}));
    EXPECT_EQ(HateOf(*owner).GetHate(enemy->GetRef()), 0.0f);
    EXPECT_FALSE(combat.GetUserTarget().Ref.IsValid());
    EXPECT_FALSE(combat.GetBestCombat().Target.Ref.IsValid());
    EXPECT_EQ(combat.GetState(), uint32_t(A::STATE_FIGHT));
    EXPECT_TRUE(chains.log.empty());

    // Reason 3: another usable commanded target is attacked at once (a manual attack); the same one is
    // evaluated again, which passes over the freshly blocked enemy for the other one.
    const struct {
        CGdFigure* user;
        int32_t manual;
    } cases[] = {{other, 1}, {enemy, 0}};
    for (const auto& c : cases) {
        chains.log.clear();
        // Reason 5 above has already blocked the enemy; the list is emptied so that the entry
        // checked below comes from this call.
        combat.GetBlocked().clear();
        combat.GetBestCombat().Target = TargetOf(*enemy);
        combat.GetUserTarget() = TargetOf(*c.user);
        combat.LeaveCombat(3);
        EXPECT_EQ(combat.GetManualAttack(), c.manual) << c.user->GetID();
        EXPECT_EQ(chains.log, std::vector<std::string>{"chain 5 at " + std::to_string(other->GetID())});
        EXPECT_EQ(combat.GetBlocked().front(), (A::SBlocked{enemy->GetRef(), now}));
    }
}

TEST_F(CombatEvaluation, CommandedAttacks) {
    // Team 2 sees invisible figures.
    CGdFigure* owner = Warrior(10.0f, 10.0f, 2);
    CGdFigure* enemy = Warrior(11.5f, 10.0f, 1);
    CGdFigure* ghost = Warrior(9.0f, 10.0f, 1);
    CGdFigure* friendly = Warrior(10.0f, 11.5f, 2);
    A& combat = Combat(owner);

    // Refused: a friend and a hidden shadow creature.
    EXPECT_FALSE(combat.CanAttack(TargetOf(*friendly)));
    // The flag is set before the order; a refused order leaves the state idle and asks for no
    // chain.
    ghost->AddFlags(CGdFigure::FLAG_SHADOW_CREATURE);
    combat.AttackTarget(TargetOf(*ghost), 0);
    EXPECT_EQ(combat.GetState(), uint32_t(A::STATE_IDLE));
    EXPECT_TRUE(chains.log.empty());

    // An invisible enemy is attacked without counting the attacker.
    Cast(*enemy, 449);
    ASSERT_TRUE(combat.CanAttack(TargetOf(*enemy)));
    combat.CommandAttack(TargetOf(*enemy), 1);
    EXPECT_EQ(chains.log, std::vector<std::string>{"chain 5 at " + std::to_string(enemy->GetID()) + " appended"});
    EXPECT_EQ(combat.GetState(), uint32_t(A::STATE_FIGHT));
    EXPECT_EQ(combat.GetUserTarget().Ref, enemy->GetRef());
    EXPECT_EQ(combat.GetUserForceAttack(), 1);
    EXPECT_EQ(combat.GetChangeJobChain(), 0);
    // The first test counts 1 attacker after a like attack on a visible enemy.
    EXPECT_EQ(AttackersOf(*enemy), 0u);
    EXPECT_TRUE(combat.CanAttackNow(*enemy, 1));
    EXPECT_FALSE(combat.CanAttackNow(*friendly, 1));

    // An enemy beyond its base point makes the figure give up its running fight.
    owner->GetJobManager().SetJobChain(chains.CreateChain(5, *owner, TargetOf(*enemy), CGtAttack(), 0, 0));
    chains.log.clear();
    combat.GetEvaluation().BeyondBasePoint = 1;
    combat.Engage();
    // A single stop with reason 2 and no new chain: the enemy is given up, not replaced.
    EXPECT_EQ(chains.log, std::vector<std::string>{"stop 2"});
}

TEST_F(CombatEvaluation, AttackRange) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    A& combat = Combat(owner);
    CGtAttack bow;
    bow.SetWeaponType(3);
    bow.SetRange(0, 2.0f);
    bow.SetRange(1, 30.0f);
    bow.GetDamage().push_back({1, 1.0f, 2.0f});
    owner->GetAttackManager().SetAttacks({bow});
    EXPECT_FLOAT_EQ(combat.GetAttackRange(), 30.0f);
    // With neither an attack nor a spell, the range falls back to 20. Once a spell is known its
    // own maximum counts instead, and for one without a maximum the result drops to 0.
    owner->GetAttackManager().Clear();
    EXPECT_FLOAT_EQ(combat.GetAttackRange(), 20.0f);
    Memorise(owner, {kHarm});  // no maximum range
    EXPECT_FLOAT_EQ(combat.GetAttackRange(), 0.0f);
}

TEST_F(CombatEvaluation, SpellEffectsOnTheOwnerRedirectTheFight) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
    A& combat = Combat(owner);

    // The owner's own evade ends and keeps it out of the fight; another's evade does not.
    const uint32_t own = CastOn(*owner, kEvade, owner->GetID());
    combat.PrepareEvaluation(1);
    EXPECT_FALSE(combat.CheckSpellEffects(1));
    EXPECT_EQ(redirectSpells.ended, std::vector<uint32_t>{own});
    // End only notes the id here and leaves the link in place, so the links are cleared by hand
    // before the next effect is tried.
    owner->GetSpellLinks().clear();
    CastOn(*owner, kEvade, enemy->GetID());
    EXPECT_TRUE(combat.CheckSpellEffects(1));
    owner->GetSpellLinks().clear();

    // Attack-this: types 0 to 2 turn hate on the target; any other type attacks it at once.
    const struct {
        int32_t type;
        bool oneShot;
        bool fights;
        float hate;
        size_t chainsMade;
    } cases[] = {{0, false, true, 3000.0f, 0}, {2, false, true, 300.0f, 0}, {5, true, false, 0.0f, 1}};
    for (const auto& c : cases) {
        owner->GetSpellLinks().clear();
        // Hate is compared with exact amounts, so what the previous case left must be gone.
        HateOf(*owner).ClearHate();
        chains.log.clear();
        combat.GetBestCombat().Reset();
        combat.GetUserTarget() = TargetOf(*enemy);
        const uint32_t spell = CastOn(*owner, 95, enemy->GetID());
        redirectSpells.redirects[spell] = {TargetOf(*enemy), c.type, c.oneShot};
        combat.PrepareEvaluation(1);
        EXPECT_EQ(combat.CheckSpellEffects(1), c.fights) << c.type;
        // This call comes before the chains are counted, so the count also shows that it started
        // none of its own, even for type 5.
        EXPECT_EQ(combat.CheckSpellEffects(0), true) << "only an evaluation is redirected";
        EXPECT_EQ(chains.log.size(), c.chainsMade) << c.type;
        if (c.fights) {
            EXPECT_FLOAT_EQ(HateOf(*owner).GetHate(enemy->GetRef()), c.hate) << c.type;
            EXPECT_EQ(combat.GetBestCombat().Target.Ref, enemy->GetRef());
        } else {
            EXPECT_FALSE(combat.GetUserTarget().Ref.IsValid()) << "a one-shot order is dropped";
        }
    }
}

TEST_F(CombatEvaluation, SkirmishesReplayAlike) {
    const std::string first = Skirmish();
    // The world is rebuilt by hand so that the second fight does not start among the figures of
    // the first. The framework's own TearDown later pairs with this second SetUp.
    TearDown();
    SetUp();
    const std::string second = Skirmish();
    EXPECT_EQ(first, second);
    // Two armies that stood idle would also give equal dumps, so the text must show a fight for
    // the comparison to mean something.
    EXPECT_NE(first.find("StateFlags: 4"), std::string::npos) << "the armies fought";
}

TEST_F(CombatEvaluation, EvaluationsFollowTheCommandedTarget) {
    CGdFigure* owner = Warrior(10.0f, 10.0f, 1);
    // A second enemy at half the distance, 1.5 against 3, gives the evaluation a nearer choice
    // that it has to leave alone.
    Warrior(11.5f, 10.0f, 2);
    CGdFigure* commanded = Warrior(13.0f, 10.0f, 2);
    A& combat = Combat(owner);
    combat.CommandAttack(TargetOf(*commanded), 0);
    ASSERT_EQ(combat.GetManualAttack(), 1);
    // Without the reset the target checked below could be left over from the command itself.
    combat.GetBestCombat().Reset();
    combat.Trigger(A::kEvaluationKey);
    EXPECT_EQ(combat.GetManualAttack(), 1);
    EXPECT_EQ(combat.GetBestCombat().Target.Ref, commanded->GetRef());

    // Once the commanded target is gone, the evaluation searches again.
    delete commanded;
    combat.Trigger(A::kEvaluationKey);
    EXPECT_EQ(combat.GetManualAttack(), 0);
    EXPECT_FALSE(combat.GetUserTarget().Ref.IsValid());
}

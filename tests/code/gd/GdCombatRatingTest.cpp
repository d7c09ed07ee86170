/*
 * Checks how the combat aspect rates single targets, attacks, spells and corpses, one rule at a
 * time. The fixture fills in the evaluation data by hand and skips the preparing step, then a test
 * calls one rating method and reads the rank left in the aspect's current option, where 0 means
 * nothing was taken. Many factors are measured by dividing by the rank of a plain case, which
 * cancels whatever the two ratings share. Flags, evaluation data and the current option persist on
 * the one owner, so the order of statements within a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GdAspectAttributes.h"
#include "GdAspectSpellMemory.h"
#include "GdCombatTestKit.h"
#include "GdFigureAttackManager.h"
#include "GdRandomGenerator.h"

namespace {
using A = CGdAspectCombat;

// Range index 0 is the near limit and index 1 the far one. A single damage entry is enough for the
// attack to be rated, and a rodSpell of 0 stands for no rod spell.
CGtAttack Attack(uint8_t weapon, float from, float to, uint32_t rodSpell = 0) {
    CGtAttack attack;
    attack.SetWeaponType(weapon);
    attack.SetRange(0, from);
    attack.SetRange(1, to);
    attack.SetRodSpell(rodSpell);
    attack.SetRodSpellPower(1.0f);
    attack.GetDamage().push_back({1, 10.0f, 12.0f});
    return attack;
}

class CombatRating : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        owner = Warrior(10.0f, 10.0f, 1);
        combat = &Combat(owner);
        // These values are set directly because no evaluation is prepared. Level is the side
        // against which a target's level is compared; one test raises it to 20.
        combat->GetEvaluation().EvalStep = 1000;
        combat->GetEvaluation().Level = 1;
    }
    CGdCombatOption Fresh(float rank = 100.0f) {
        // Ratings compete with the option already held, so an earlier and higher rank would hide
        // the next result. The returned option carries the starting rank, 100 unless told
        // otherwise, which the rating scales.
        combat->GetCurrentOption().Reset();
        CGdCombatOption option;
        option.Reset(rank);
        return option;
    }
    // The current option's rank after the spell was rated against `target`.
    float RankOfSpell(CGdEntity& target, uint32_t spell, int32_t intent = A::INTENT_HARM) {
        // The option is a local working copy; the verdict is read from the aspect. As that was
        // just reset, 0 means the spell was refused.
        CGdCombatOption option = Fresh();
        combat->RateSpell(target, option, intent, 1, 0, 0, spell, 1.0f);
        return combat->GetCurrentOption().Rank;
    }
    float RankOfAttacks(CGdEntity& target) {
        CGdCombatOption option = Fresh();
        combat->RateAttacks(target, option, 1, 0, 1, 0);
        return combat->GetCurrentOption().Rank;
    }
    // Harmful spells need an enemy candidate in automatic fights.
    void SomeEnemy(CGdEntity& enemy) { combat->GetEvaluation().Enemies.push_back({enemy.GetRef(), 0.0f, 1}); }

    CGdFigure* owner = nullptr;
    A* combat = nullptr;
};
}  // namespace

TEST_F(CombatRating, LevelFactorOfTheTarget) {
    combat->GetEvaluation().Level = 20;
    // Every call makes a new enemy on the same spot, so the level is the only thing that changes
    // between ratings. Earlier enemies stay in the world, but EvaluateTarget is handed just the
    // one.
    const auto rankAgainst = [&](uint16_t level) {
        CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
        enemy->SetLevel(level);
        CGdCombatOption option = Fresh();
        combat->EvaluateTarget(*enemy, option, 1, 0, 0);
        return combat->GetCurrentOption().Rank;
    };
    const float even = rankAgainst(20);
    // The even rank is the divisor below, so it must not be zero.
    ASSERT_GT(even, 0.0f);
    // The rows sit on both sides of each bound for an owner of level 20. Upwards, 5 levels more
    // still give 1, 6 to 15 give 0.8, 16 to 20 give 0.5, 21 to 25 give 0.1 and 26 gives 0.01.
    // Downwards, 9 levels less give 1 and 10 give 0.8.
    const struct {
        uint16_t level;
        float factor;
    } cases[] = {{46, 0.01f}, {45, 0.1f}, {41, 0.1f}, {40, 0.5f}, {36, 0.5f}, {35, 0.8f},
                 {26, 0.8f},  {25, 1.0f}, {11, 1.0f}, {10, 0.8f}, {1, 0.8f}};
    for (const auto& c : cases) EXPECT_NEAR(rankAgainst(c.level) / even, c.factor, 1e-5) << c.level;
}

TEST_F(CombatRating, TargetPriority) {
    CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
    CGdFigure* other = Warrior(8.5f, 10.0f, 2);
    EXPECT_FLOAT_EQ(combat->TargetPriority(*enemy, 0), 1.0f);
    // From here on each setting stays in force for the checks after it.
    combat->GetBestCombat().Target.Ref = other->GetRef();
    EXPECT_FLOAT_EQ(combat->TargetPriority(*enemy, 0), 0.1f) << "stickiness to the target carried out";
    EXPECT_FLOAT_EQ(combat->TargetPriority(*other, 1), 0.0001f) << "a repeated evaluation looks for another";
    // A commanded target weighs more than the one carried out: the enemy falls from 0.1 to 0.0001.
    combat->GetUserTarget().Ref = other->GetRef();
    EXPECT_FLOAT_EQ(combat->TargetPriority(*enemy, 0), 0.0001f);
    // For a healer neither the commanded nor the carried-out target lowers the others. The flag
    // stays set, so the 0.01 below comes from the computer unit rule alone.
    combat->SetStyleFlags(A::STYLE_HEALER);
    EXPECT_FLOAT_EQ(combat->TargetPriority(*enemy, 0), 1.0f);
    combat->SetAttributeFlags(A::ATTRIBUTE_COMPUTER_UNIT);
    CGdFigure* worker = NewFigure(kWorkerUnit, 2, 0, CGdFigure::TASK_WORKER, 2);
    EXPECT_FLOAT_EQ(combat->TargetPriority(*enemy, 0), 0.01f) << "computer units spare player figures";
    EXPECT_FLOAT_EQ(combat->TargetPriority(*worker, 0), 1.0f);
}

TEST_F(CombatRating, MeditationOnlyWhenManaRunsLow) {
    // The full 100 is kept at 30 percent with 10 mana, while 50 percent or 20 mana cuts it to 1. A
    // share of 0 counts as low only if the mana is 0 too; with 10 mana it gives 1.
    const struct {
        uint8_t percent;
        float mana;
        float rank;
    } cases[] = {{50, 10.0f, 1.0f}, {30, 10.0f, 100.0f}, {20, 20.0f, 1.0f}, {0, 10.0f, 1.0f}, {0, 0.0f, 100.0f}};
    for (const auto& c : cases) {
        combat->GetEvaluation().ManaPercent = c.percent;
        combat->GetEvaluation().Mana = c.mana;
        EXPECT_FLOAT_EQ(RankOfSpell(*owner, kMeditate), c.rank) << int(c.percent) << " % with " << c.mana;
        // Even with its rank cut to 1 the spell remains the option held, as nothing else competes.
        EXPECT_EQ(combat->GetCurrentOption().Spell, kMeditate);
        EXPECT_EQ(combat->GetCurrentOption().Target.Ref, owner->GetRef());
    }
    CGdFigure* ally = Warrior(11.5f, 10.0f, 1);
    EXPECT_EQ(RankOfSpell(*ally, kMeditate), 0.0f) << "cast on the caster only";
}

TEST_F(CombatRating, HealsNeedWoundedAllies) {
    CGdFigure* ally = Warrior(11.5f, 10.0f, 1);
    CGdFigure* enemy = Warrior(8.5f, 10.0f, 2);
    CGdAspectHealth& health = *ally->GetAspectHealth();
    const float maximum = health.GetMaximum();
    // At 91 percent the wound is too small and the value is 0, not 0.09.
    health.SetCurrentPercent(91);
    EXPECT_EQ(combat->SpellValue(*ally, kHeal, 1.0f), 0.0f);
    health.SetCurrentPercent(50);
    // The value is the missing share of health, so half health gives 0.5.
    EXPECT_FLOAT_EQ(combat->SpellValue(*ally, kHeal, 1.0f), 0.5f);
    ally->AddIncomingSpell(owner->GetID(), kHeal);  // a heal of 10 already on its way
    // Healing already under way counts as if received. With a maximum of 100 the ally would stand
    // at 60, which leaves a value of 0.4.
    EXPECT_NEAR(combat->SpellValue(*ally, kHeal, 1.0f), 1.0f - (maximum * 0.5f + 10.0f) / maximum, 1e-6);
    // The enemy is wounded as badly as the ally was, so only its side can explain the 0.
    enemy->GetAspectHealth()->SetCurrentPercent(50);
    EXPECT_EQ(combat->SpellValue(*enemy, kHeal, 1.0f), 0.0f) << "never an enemy";
}

TEST_F(CombatRating, BerserkNeverShoots) {
    // The distance is 5, inside the band of 2 to 10 and beyond the melee reach of 2 used further
    // down.
    CGdFigure* enemy = Warrior(15.0f, 10.0f, 2);
    owner->GetAttackManager().SetAttacks({Attack(3, 2.0f, 10.0f)});
    EXPECT_GT(RankOfAttacks(*enemy), 0.0f);
    EXPECT_EQ(combat->GetCurrentOption().Attack.GetWeaponType(), 3);
    combat->SetStyleFlags(A::STYLE_BERSERK);
    EXPECT_EQ(RankOfAttacks(*enemy), 0.0f);
    // With both weapons at hand the melee one is taken although the enemy stands out of its reach;
    // the shooting one is left out, not merely ranked lower.
    owner->GetAttackManager().SetAttacks({Attack(3, 2.0f, 10.0f), Attack(1, 0.0f, 2.0f)});
    EXPECT_GT(RankOfAttacks(*enemy), 0.0f);
    EXPECT_EQ(combat->GetCurrentOption().Attack.GetWeaponType(), 1);
}

TEST_F(CombatRating, SilencedOwnersCastOnlySilentSpells) {
    CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
    // Without a candidate harmful spells are refused anyway, and the 0 below would say nothing
    // about silence.
    SomeEnemy(*enemy);
    combat->SetStyleFlags(A::STYLE_SILENCED);
    EXPECT_EQ(RankOfSpell(*enemy, kHarm), 0.0f);
    EXPECT_GT(RankOfSpell(*enemy, kHarmSilent), 0.0f);
    EXPECT_EQ(combat->GetCurrentOption().Spell, kHarmSilent);
    EXPECT_GT(RankOfAttacks(*enemy), 0.0f) << "attacks are not silenced";
}

TEST_F(CombatRating, HarmfulSpellsNeedEnemyCandidatesAndTheRightSide) {
    CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
    CGdFigure* ally = Warrior(8.5f, 10.0f, 1);
    EXPECT_EQ(RankOfSpell(*enemy, kHarm), 0.0f) << "no enemy candidates";
    SomeEnemy(*enemy);
    EXPECT_GT(RankOfSpell(*enemy, kHarm), 0.0f);
    // Helpful intent does not make a harmful spell fit for an ally; the helpful spell passes with
    // the same target and intent.
    EXPECT_EQ(RankOfSpell(*ally, kHarm, A::INTENT_HELP), 0.0f);
    EXPECT_GT(RankOfSpell(*ally, kHelp, A::INTENT_HELP), 0.0f);
}

TEST_F(CombatRating, ElementsAgainstTheTargetsAbilities) {
    // Factors are relative to kHarm on the same enemy. Without abilities kHarmBit1 is halved and
    // kHarmBits12 quartered, 0.5 times 0.5; ability 80 brings both back to 1. Adding 70 or 85 to
    // 80 cuts kHarmBit1 to 0.01 or 0.001.
    const struct {
        uint32_t spell;
        std::vector<int32_t> abilities;
        float factor;
    } cases[] = {
        {kHarmBit0, {}, 0.5f},           {kHarmBit1, {}, 0.5f},       {kHarmBit1, {80}, 1.0f},
        {kHarmBit1, {80, 70}, 0.01f},   {kHarmBit1, {80, 85}, 0.001f}, {kHarmBits12, {80}, 1.0f},
        {kHarmBits12, {}, 0.25f},
    };
    for (const auto& c : cases) {
        CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
        // The pointer is not kept: building the ability with the figure is what gives it to the
        // figure.
        for (int32_t ability : c.abilities) new TestAbility(*enemy, ability);
        // The reset drops the candidate that referred to the deleted enemy of the previous case,
        // so the step and a new candidate have to be entered again.
        combat->ResetEvaluation();
        combat->GetEvaluation().EvalStep = 1000;
        SomeEnemy(*enemy);
        // Measured on the enemy that already has the abilities, so their effect on kHarm itself
        // cancels out.
        const float plain = RankOfSpell(*enemy, kHarm);
        ASSERT_GT(plain, 0.0f);
        EXPECT_NEAR(RankOfSpell(*enemy, c.spell) / plain, c.factor, 1e-6) << c.spell << " " << c.abilities.size();
        delete enemy;
    }
}

TEST_F(CombatRating, ReachOfOwnersThatMayNotWalk) {
    CGdFigure* near = Warrior(11.5f, 10.0f, 2);
    CGdFigure* far = Warrior(30.0f, 10.0f, 2);
    // The near enemy is 1.5 away. Within the band the factor is 1 divided by the distance.
    const float inRange = combat->ReachFactor(*near, 0.0f, 2.0f, 1, A::REACH_MELEE);
    EXPECT_FLOAT_EQ(inRange, 1.0f / 1.5f);
    // Outside the band it is 0.01 divided by the squared distance, and 1.5 squared is 2.25. Here
    // the enemy is nearer than the lower limit of 1.6.
    EXPECT_FLOAT_EQ(combat->ReachFactor(*near, 1.6f, 5.0f, 1, A::REACH_RANGED), 0.0f + 0.01f / 2.25f)
        << "too close for the band: outside it";
    // The far enemy is 20 away, so the divisor is 400 and the factor 0.000025: small, but not
    // ruled out.
    EXPECT_FLOAT_EQ(combat->ReachFactor(*far, 0.0f, 2.0f, 1, A::REACH_MELEE), 0.01f / 400.0f);
    combat->SetAttributeFlags(A::ATTRIBUTE_STATIONARY);
    // An owner that cannot walk gets 0 instead of the small factor, since it would never reach the
    // target. Targets within the band are rated as before.
    EXPECT_EQ(combat->ReachFactor(*far, 0.0f, 2.0f, 1, A::REACH_MELEE), 0.0f);
    EXPECT_FLOAT_EQ(combat->ReachFactor(*near, 0.0f, 2.0f, 1, A::REACH_MELEE), inRange);
    combat->SetAttributeFlags(A::ATTRIBUTE_GUARDING);
    EXPECT_EQ(combat->ReachFactor(*far, 0.0f, 2.0f, 0, A::REACH_MELEE), 0.0f) << "a guard out of a fight";
    // A manual attack lifts the ban, and the far target gets the small factor of a walking owner
    // again.
    combat->SetManualAttack(1);
    combat->SetAttributeFlags(A::ATTRIBUTE_STATIONARY);
    EXPECT_FLOAT_EQ(combat->ReachFactor(*far, 0.0f, 2.0f, 1, A::REACH_MELEE), 0.01f / 400.0f) << "commanded";
}

TEST_F(CombatRating, RodsOfOrdinaryFiguresStrikeAsMeleeWeapons) {
    CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
    SomeEnemy(*enemy);
    owner->GetAttackManager().SetAttacks({Attack(9, 0.0f, 2.0f, kFireBall)});
    EXPECT_GT(RankOfAttacks(*enemy), 0.0f);
    // The attack in the option has been changed from rod, type 9, to type 5 and its spell is
    // dropped, so the fire ball is not cast.
    EXPECT_EQ(combat->GetCurrentOption().Attack.GetWeaponType(), 5);
    EXPECT_EQ(combat->GetCurrentOption().Spell, 0u);
}

TEST_F(CombatRating, HeroRodFireBallAtArmsLengthIsDrawn) {
    CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
    SomeEnemy(*enemy);
    // This flag is the difference from the ordinary figure above, whose rod is turned into a melee
    // weapon.
    combat->SetAttributeFlags(A::ATTRIBUTE_PLAYER_HERO);
    owner->GetAttackManager().SetAttacks({Attack(9, 0.0f, 2.0f, kFireBall)});
    CGtRandom& random = CGdRandomGenerator::GetInstance().GetRandom();
    std::vector<uint8_t> weapons;
    // Steps of 4099 below 65536 give 16 seeds spread over the range. Each is used twice, as the
    // rating itself draws from the generator and must draw alike from the same state.
    for (uint32_t seed = 0; seed < 65536; seed += 4099) {
        random.Seed(seed);
        RankOfAttacks(*enemy);
        const uint8_t first = combat->GetCurrentOption().Attack.GetWeaponType();
        random.Seed(seed);
        RankOfAttacks(*enemy);
        EXPECT_EQ(combat->GetCurrentOption().Attack.GetWeaponType(), first) << "same generator state, same option";
        weapons.push_back(first);
    }
    // Rod kept (the fire ball) on one draw, struck as a melee weapon on the other.
    EXPECT_NE(std::count(weapons.begin(), weapons.end(), 9), 0);
    EXPECT_NE(std::count(weapons.begin(), weapons.end(), 5), 0);
}

TEST_F(CombatRating, SpellReadiness) {
    // The memory attaches itself to the owner given to it and is not deleted here.
    auto* memory = new CGdAspectSpellMemory(*owner, {{kCostly, 1.0f}});
    combat->GetEvaluation().Mana = 40.0f;
    EXPECT_TRUE(combat->IsSpellReady(kCostly, *memory));
    // The price lies above 20 and not above 40. Each refusal that follows first restores what the
    // previous one spoiled, so that one cause at a time explains it.
    combat->GetEvaluation().Mana = 20.0f;
    EXPECT_FALSE(combat->IsSpellReady(kCostly, *memory)) << "too dear";
    combat->GetEvaluation().Mana = 40.0f;
    combat->SetStyleFlags(A::STYLE_SILENCED);
    EXPECT_FALSE(combat->IsSpellReady(kCostly, *memory));
    combat->SetStyleFlags(0);
    memory->SetSpellBlocked(kCostly, true);
    EXPECT_FALSE(combat->IsSpellReady(kCostly, *memory));
}

TEST_F(CombatRating, EffectsOnOwnerAndTarget) {
    // The reference rank is taken from an enemy without effects, which is deleted so that the
    // cases start with none; the rank itself lives in the owner's option and outlasts it.
    const float plain = [&] {
        CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
        CGdCombatOption option = Fresh();
        combat->EvaluateTarget(*enemy, option, 1, 0, 0);
        delete enemy;
        return combat->GetCurrentOption().Rank;
    }();
    ASSERT_GT(plain, 0.0f);
    const struct {
        const char* name;
        bool onOwner;
        uint32_t spell;
        bool castByTarget;
        float factor;
    } cases[] = {
        {"evade the target cast on the owner", true, kEvade, true, 0.00001f},
        {"evade someone else cast on the owner", true, kEvade, false, 1.0f},
        {"peace on the target", false, kPeace, false, 0.0000001f},
        {"quake on the target", false, kQuake, false, 0.1f},
    };
    for (const auto& c : cases) {
        combat->ResetEvaluation();
        CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
        // The last argument is the caster's id, or 0 for nobody in particular. It separates the
        // two evade rows: the same spell on the owner matters only if the rated target cast it.
        Cast(c.onOwner ? *static_cast<CGdEntity*>(owner) : *enemy, c.spell, c.castByTarget ? enemy->GetID() : 0);
        CGdCombatOption option = Fresh();
        combat->EvaluateTarget(*enemy, option, 1, 0, 0);
        // The tolerance shrinks with the factor. A fixed one of 1e-4 would accept 0 in place of
        // the smallest factors.
        EXPECT_NEAR(combat->GetCurrentOption().Rank / plain, c.factor, c.factor * 1e-4) << c.name;
        // The owner lives through all the cases, so its links are removed by hand; the enemy's
        // effects go with the enemy.
        owner->GetSpellLinks().clear();
        delete enemy;
    }
}

TEST_F(CombatRating, AlliesAreFoughtOnlyUnderAmok) {
    CGdFigure* ally = Warrior(11.5f, 10.0f, 1);
    CGdCombatOption option = Fresh();
    combat->EvaluateTarget(*ally, option, 1, 0, 0);
    EXPECT_EQ(combat->GetCurrentOption().Rank, 0.0f);
    // The same ally at the same place is rated again, so the effect alone turns 0 into a real
    // rank.
    Cast(*ally, kAmok);
    // Fresh also clears the current option of the aspect, not just the local one.
    option = Fresh();
    combat->EvaluateTarget(*ally, option, 1, 0, 0);
    EXPECT_GT(combat->GetCurrentOption().Rank, 0.0f);
    EXPECT_EQ(combat->GetCurrentOption().Target.Ref, ally->GetRef());
}

TEST_F(CombatRating, SpellValueRules) {
    CGdFigure* enemy = Warrior(11.5f, 10.0f, 2);
    enemy->GetAspectHealth()->SetCurrentPercent(40);
    // The value is the share of health the enemy still has: 40 percent gives 0.4.
    EXPECT_FLOAT_EQ(combat->SpellValue(*enemy, kLifeTap, 1.0f), 0.4f);
    EXPECT_FLOAT_EQ(combat->SpellValue(*enemy, kHallow, 1.0f), 0.5f) << "without ability 54";
    new TestAbility(*enemy, 54);
    EXPECT_FLOAT_EQ(combat->SpellValue(*enemy, kHallow, 1.0f), 1.0f);
    // A plain harmful spell keeps 1 despite the lowered health and the added ability.
    EXPECT_FLOAT_EQ(combat->SpellValue(*enemy, kHarm, 1.0f), 1.0f);

    // Amok on a worker: only while it fights or is busy with a running job.
    CGdFigure* worker = NewFigure(kWarriorUnit, 2, 0, CGdFigure::TASK_WORKER, 2);
    auto& chain = static_cast<RecordingJobManager&>(worker->GetJobManager());
    EXPECT_EQ(combat->SpellValue(*worker, kAmokSpell, 1.0f), 0.0f);
    chain.running = true;
    chain.current.HasJob = true;
    chain.current.JobState = 1;
    EXPECT_EQ(combat->SpellValue(*worker, kAmokSpell, 1.0f), 1.0f);
    // The job is stopped again so that the fight state alone accounts for the second 1.
    chain.running = false;
    Combat(worker).SetState(A::STATE_FIGHT);
    EXPECT_EQ(combat->SpellValue(*worker, kAmokSpell, 1.0f), 1.0f);
}

// The corpse walk of a raising owner: which sides' corpses each raise spell takes, a hero without a rod
// taking none, and the first corpse taken ending the walk though a later one would rank higher.
TEST_F(CombatRating, RaiseSpellsTakeTheFirstCorpseOfTheSidesTheyServe) {
    // A corpse is a figure with the dead flag whose running job is of type 11, so both are set up
    // by hand. Only its reference is returned.
    const auto corpse = [&](uint8_t team, float x) {
        CGdFigure* figure = NewFigure(kWarriorUnit, 2, 0, CGdFigure::TASK_WARRIOR, team);
        figure->SetPosition(CMatVector3(x, 0.0f, 10.0f));
        auto& chain = static_cast<RecordingJobManager&>(figure->GetJobManager());
        chain.running = true;
        chain.current.HasJob = true;
        chain.current.JobType = 11;  // lying dead
        figure->AddFlags(CGdFigure::FLAG_DEAD);
        return figure->GetRef();
    };
    // The first three lie on one spot, 4 from the owner, so that side and not distance decides
    // between them; nearFriend lies 1.5 away.
    const CGdEntityRef hostile = corpse(2, 14.0f), friendly = corpse(1, 14.0f), neutral = corpse(3, 14.0f);
    const CGdEntityRef nearFriend = corpse(1, 11.5f);
    const CGdEntityRef none;
    // The teams are 1 for the owner, 2 for hostile and 3 for neutral. kRaiseOwn skips the hostile
    // corpse and goes on to the friendly one, and kRaiseNeutral refuses both and takes only team
    // 3. With friendly listed before nearFriend the walk stops at friendly.
    const struct {
        uint32_t spell;
        std::vector<CGdEntityRef> corpses;
        uint32_t attributes;
        CGdEntityRef taken;
    } cases[] = {
        {kRaiseAny, {hostile}, 0, hostile},
        {kRaiseOwn, {hostile}, 0, none},
        {kRaiseOwn, {hostile, friendly}, 0, friendly},
        {kRaiseNeutral, {friendly, hostile}, 0, none},
        {kRaiseNeutral, {friendly, neutral}, 0, neutral},
        {kRaiseAny, {friendly, nearFriend}, 0, friendly},
        {kRaiseAny, {nearFriend}, 0, nearFriend},
        {kRaiseAny, {friendly}, A::ATTRIBUTE_PLAYER_HERO, none},
    };
    // Filled by the cases that take the friendly corpse and used by the one that takes nearFriend,
    // which must therefore come later in the table. The last to fill it uses the same spell, so
    // only the distance differs.
    float farRank = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "spell " << c.spell << ", " << c.corpses.size() << " corpses");
        // Without this the option won in the previous case would remain, and a case that takes
        // nothing would not show 0.
        combat->GetCurrentOption().Reset();
        combat->SetAttributeFlags(A::ATTRIBUTE_FIGURE | c.attributes);
        combat->SetStyleFlags(A::STYLE_RAISES);
        // The raise spell is entered both as the special spell and in the list of castable ones,
        // as the preparing step that would fill them is not run.
        combat->GetEvaluation().SpecialSpell = c.spell;
        combat->GetEvaluation().Spells = {{c.spell, 1.0f}};
        combat->GetEvaluation().Corpses = c.corpses;
        combat->RateCorpses();
        const CGdCombatOption& current = combat->GetCurrentOption();
        if (c.taken == none) {
            EXPECT_EQ(current.Rank, 0.0f);
            continue;
        }
        EXPECT_EQ(current.Target.Ref, c.taken);
        EXPECT_EQ(current.Spell, c.spell);
        EXPECT_GT(current.Rank, 0.0f);
        if (c.taken == friendly) farRank = current.Rank;
        if (c.taken == nearFriend) {
            EXPECT_GT(current.Rank, farRank) << "the nearer corpse ranks higher alone";
        }
    }
}

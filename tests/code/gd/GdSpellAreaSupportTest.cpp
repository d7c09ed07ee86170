// The area support spells in the stepped spell world: who gets the war cry and its bonus, how the heals
// share out, and whom evade calms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GdAspectAttributes.h"
#include "GdAspectCombat.h"
#include "GdAspectHate.h"
#include "GdSpellAreaSupport.h"
#include "GdSpellControl.h"
#include "GdSpellFactory.h"
#include "GdSpellTestKit.h"

namespace {
// Keys of the records built in SpellRecords, from which the numbers expected below follow.
// Parameter 19 of a cry names the effect spell it links, parameter 17 says how many friends it may
// reach, and parameter 20 of an effect is its duration in milliseconds.
enum : uint32_t {
    kSupCry = 46,         // two friends, effect 47
    kSupCryLesser = 255,  // two friends, effect 403
    kSupCryEffect = 47,   // +5 for 3000 ms
    kSupCryLesserEffect = 403,
    kSupCryGreaterEffect = 408,
    kSupAreaHealId = 53,   // 90 shared
    kSupBenefaction = 23,  // 20 each to two friends
    kSupEvadeId = 80,      // up to level 5
    kSupEvadeEffectId = 161,
};

class AreaSupportTest : public SpellWorldTest {
protected:
    std::vector<FmtSpellRecord> SpellRecords() override {
        return {SpellTestRecord(kSupCry, 0, {{10, 10}, {17, 2}, {19, kSupCryEffect}}),
                SpellTestRecord(kSupCryLesser, 0, {{10, 10}, {17, 2}, {19, kSupCryLesserEffect}}),
                SpellTestRecord(kSupCryEffect, 0, {{9, 5}, {20, 3000}}),
                SpellTestRecord(kSupCryLesserEffect, 0, {{9, 2}, {20, 3000}}),
                SpellTestRecord(kSupCryGreaterEffect, 0, {{9, 8}, {20, 3000}}),
                SpellTestRecord(kSupAreaHealId, 0, {{10, 10}, {8, 90}}),
                SpellTestRecord(kSupBenefaction, 0, {{10, 10}, {9, 20}, {17, 2}}),
                SpellTestRecord(kSupEvadeId, 0, {{10, 10}, {22, 5}}),
                SpellTestRecord(kSupEvadeEffectId, 0)};
    }
    // Casts through the factory with the caster's id and team at power 1. A spell may already have
    // ended when this returns but can still be read until the world steps, so the tests ask for
    // IsEnded straight away. A product that is no CGdSpellBase comes back as null.
    CGdSpellBase* Cast(uint32_t spellId, const CGdEntity& target, const CGdEntity& caster) {
        return dynamic_cast<CGdSpellBase*>(CGdSpellFactory::GetInstance().Create(
            caster.GetID(), caster.GetTeam(), 1.0f, spellId, TargetOf(target)));
    }
    // The combat state alone sets these figures apart from those made with Figure, and the war cry
    // serves fighters before idle friends.
    CGdFigure* Fighting(float x, float z, uint8_t team) {
        CGdFigure* figure = Figure(x, z, team);
        Combat(figure).SetState(CGdAspectCombat::STATE_FIGHT);
        return figure;
    }
    static CGdAspectHealth& Health(CGdEntity& entity) { return *entity.GetAspectHealth(); }
    // The cast is unchecked: it relies on the fixture giving its figures a RecordingJobManager.
    static RecordingJobManager& Jobs(CGdFigure& figure) {
        return static_cast<RecordingJobManager&>(figure.GetJobManager());
    }
    // Makes the figure look busy without starting a real job. The evade test uses chain type 7 for
    // casting and 5 for another job. The value is narrowed to 16 bits.
    static void Running(CGdFigure& figure, uint32_t chainType) {
        Jobs(figure).running = true;
        Jobs(figure).current.ChainType = uint16_t(chainType);
    }
    // Dereferences the cast result, so the figure must have a hate aspect.
    static CGdAspectHate& Hate(CGdEntity& figure) {
        return *dynamic_cast<CGdAspectHate*>(figure.GetAspect(CGdAspect::TYPE_HATE));
    }
    // Which of the figures carry a link of the spell id.
    static std::vector<bool> Carrying(const std::vector<CGdFigure*>& figures, uint32_t spellId) {
        // One flag per figure in the order given, so an expected list is read by position.
        std::vector<bool> out;
        for (const CGdFigure* figure : figures) out.push_back(figure->HasSpellLink(spellId));
        return out;
    }
    WorldLog abilities;
};
}  // namespace

TEST_F(AreaSupportTest, WarCryGoesToFightersFirstThenTheCasterThenTheIdle) {
    using Flags = std::vector<bool>;
    {
        CGdFigure* caster = Figure(20.0f, 20.0f, 1);
        const std::vector<CGdFigure*> fighters = {Fighting(22.0f, 20.0f, 1), Fighting(23.0f, 20.0f, 1),
                                                  Fighting(24.0f, 20.0f, 1), Fighting(25.0f, 20.0f, 1)};
        // This foe is fighting and stands nearer than the friends, at distance 1, so its team is
        // what keeps it from the bonus.
        CGdFigure* foe = Fighting(21.0f, 20.0f, 2);
        // The cry does its whole work while it is being created, so the links can be checked
        // without a step.
        EXPECT_TRUE(Cast(kSupCry, *caster, *caster)->IsEnded());
        EXPECT_EQ(Carrying(fighters, kSupCryEffect), (Flags{true, true, false, false}));
        EXPECT_FALSE(caster->HasSpellLink(kSupCryEffect));
        EXPECT_FALSE(foe->HasSpellLink(kSupCryEffect));
    }
    // The second scene needs its own place: the fighters of the first are still in the world and
    // would be served before anyone idle.
    CGdFigure* caster = Figure(50.0f, 50.0f, 1);
    // Made at distances 5, 2 and 3, so the expected false, true, true shows that nearness decides
    // and not the order of creation. The caster gets the bonus as well as the two friends.
    const std::vector<CGdFigure*> idle = {Figure(55.0f, 50.0f, 1), Figure(52.0f, 50.0f, 1),
                                          Figure(53.0f, 50.0f, 1)};
    Cast(kSupCry, *caster, *caster);
    EXPECT_TRUE(caster->HasSpellLink(kSupCryEffect));
    EXPECT_EQ(Carrying(idle, kSupCryEffect), (Flags{false, true, true}));
}

TEST_F(AreaSupportTest, ALesserWarCryGivesWayToTheOthersWhichReplaceIt) {
    CGdFigure* caster = Figure(20.0f, 20.0f, 1);
    CGdFigure* cried = Fighting(22.0f, 20.0f, 1);
    CGdFigure* greater = Fighting(23.0f, 20.0f, 1);
    CGdSpellFactory& factory = CGdSpellFactory::GetInstance();
    // The effects are linked directly, without a cry, so each fighter starts with a chosen one: +5
    // on the first and +8 on the second.
    factory.Create(caster->GetID(), 1, 1.0f, kSupCryEffect, TargetOf(*cried));
    factory.Create(caster->GetID(), 1, 1.0f, kSupCryGreaterEffect, TargetOf(*greater));
    // A link is found by spell id but yields the id of the spell entity, or 0 if there is none.
    // Comparing entity ids later tells a kept effect from a fresh one of the same spell.
    const uint32_t first = cried->FindSpellLink(kSupCryEffect);
    ASSERT_NE(first, 0u);
    Cast(kSupCryLesser, *caster, *caster);
    EXPECT_EQ(cried->FindSpellLink(kSupCryEffect), first);
    EXPECT_FALSE(cried->HasSpellLink(kSupCryLesserEffect));
    EXPECT_FALSE(greater->HasSpellLink(kSupCryLesserEffect));
    EXPECT_TRUE(greater->HasSpellLink(kSupCryGreaterEffect));
    // The caster (the idle place) had none and gets the lesser one; the full cry then replaces it.
    ASSERT_TRUE(caster->HasSpellLink(kSupCryLesserEffect));
    // The full cry replaces whatever cry effect it finds, whichever is larger: the caster's +2,
    // the second fighter's +8, and the first fighter's own +5, which comes back under a new entity
    // id.
    Cast(kSupCry, *caster, *caster);
    EXPECT_FALSE(caster->HasSpellLink(kSupCryLesserEffect));
    EXPECT_TRUE(caster->HasSpellLink(kSupCryEffect));
    EXPECT_FALSE(greater->HasSpellLink(kSupCryGreaterEffect));
    EXPECT_TRUE(greater->HasSpellLink(kSupCryEffect));
    EXPECT_NE(cried->FindSpellLink(kSupCryEffect), first);
}

TEST_F(AreaSupportTest, TheWarCryEffectRaisesPhysicalMeleeDamageUntilItEnds) {
    CGdFigure* warrior = Figure(20.0f, 20.0f, 1);
    const uint32_t start = Now();
    auto* effect = dynamic_cast<CGdSpellBase*>(
        CGdSpellFactory::GetInstance().Create(warrior->GetID(), 1, 1.0f, kSupCryEffect, TargetOf(*warrior)));
    ASSERT_NE(effect, nullptr);
    // The 3000 ms of the record become 30 steps, so one step stands for 100 ms.
    EXPECT_EQ(EventsOf(*effect), (std::vector<std::pair<uint32_t, uint8_t>>{{start + 30, 29}}));
    // Kind 1 adds 5 to each entry of damage type 1, even the one at zero (10 to 15, 0 to 5), and
    // leaves type 4 at 10. Kinds 2 and 3 change nothing.
    const struct {
        uint32_t kind;
        CGdDamageList after;
    } cases[] = {{1, {{1, 15.0f}, {4, 10.0f}, {1, 5.0f}}},
                 {2, {{1, 10.0f}, {4, 10.0f}, {1, 0.0f}}},
                 {3, {{1, 10.0f}, {4, 10.0f}, {1, 0.0f}}}};
    for (const auto& c : cases) {
        // Built anew for each case because OnHitDealt changes the list in place.
        CGdDamageList damage{{1, 10.0f}, {4, 10.0f}, {1, 0.0f}};
        effect->OnHitDealt(nullptr, c.kind, damage);
        EXPECT_EQ(damage, c.after) << c.kind;
    }
    // The id is copied first, since the effect no longer exists after the last step and must not
    // be asked for it.
    const uint32_t id = effect->GetID();
    StepTo(start + 30);
    EXPECT_FALSE(Exists(id));
    // A second effect is ended by hand. It stays in memory until the world steps, so a hit can
    // still reach it, and the ended effect must leave the 10 as it is.
    auto* ended = new CGdSpellWarCryEffect(warrior->GetID(), 1, 1.0f, TargetOf(*warrior), kSupCryEffect);
    Admin().AddEntity(ended);
    ended->End();
    CGdDamageList damage{{1, 10.0f}};
    ended->OnHitDealt(nullptr, 1, damage);
    EXPECT_EQ(damage, (CGdDamageList{{1, 10.0f}}));
}

TEST_F(AreaSupportTest, AreaHealSharesAmongFriendsButNotCarriersOf442) {
    // About 35 away from the friends, because the heal works around its target and not around its
    // caster.
    CGdFigure* caster = Figure(5.0f, 5.0f, 1);
    std::vector<CGdFigure*> friends = {Figure(30.0f, 30.0f, 1), Figure(31.0f, 30.0f, 1),
                                       Figure(30.0f, 31.0f, 1)};
    CGdFigure* carrier = Figure(31.0f, 31.0f, 1);
    CGdFigure* foe = Figure(29.0f, 30.0f, 2);
    new RecordingAbility(*carrier, 442, abilities);
    // All five start at 10, so a carrier or foe still at 10 got nothing. The 90 is split by three,
    // 30 each, giving 40. Counting the carrier too would give 22.5 each.
    for (CGdFigure* figure : {friends[0], friends[1], friends[2], carrier, foe})
        Health(*figure).SetCurrent(10.0f);
    Cast(kSupAreaHealId, *friends[0], *caster);
    for (CGdFigure* figure : friends) EXPECT_EQ(Health(*figure).GetCurrent(), 40.0f);
    EXPECT_EQ(Health(*carrier).GetCurrent(), 10.0f);
    EXPECT_EQ(Health(*foe).GetCurrent(), 10.0f);
}

TEST_F(AreaSupportTest, BenefactionHealsTheCasterAndTheNearestWoundedFriends) {
    CGdFigure* caster = Figure(20.0f, 20.0f, 1);
    // From 50 the two heals of 20 reach 90, which is below full health, so the cap can't hide a
    // missing or an extra one.
    Health(*caster).SetCurrent(50.0f);
    // 99.5 % counts as full. The wounded caster is its own nearest friend and gains twice.
    CGdFigure* almost = Figure(22.0f, 20.0f, 1);
    Health(*almost).SetCurrent(99.5f);
    Cast(kSupBenefaction, *caster, *caster);
    EXPECT_EQ(Health(*caster).GetCurrent(), 90.0f);
    EXPECT_EQ(Health(*almost).GetCurrent(), 99.5f);
    // Two at the same distance both count; the third is one too many.
    Health(*caster).SetCurrent(100.0f);
    // At distances 4, 4 and 6. With two places the first two rise from 10 to 30 and the third
    // stays at 10. The caster was set to full health, so it takes no place itself.
    std::vector<CGdFigure*> wounded = {Figure(24.0f, 20.0f, 1), Figure(16.0f, 20.0f, 1),
                                       Figure(20.0f, 26.0f, 1)};
    for (CGdFigure* figure : wounded) Health(*figure).SetCurrent(10.0f);
    Cast(kSupBenefaction, *caster, *caster);
    EXPECT_EQ(Health(*wounded[0]).GetCurrent(), 30.0f);
    EXPECT_EQ(Health(*wounded[1]).GetCurrent(), 30.0f);
    EXPECT_EQ(Health(*wounded[2]).GetCurrent(), 10.0f);
    EXPECT_EQ(Health(*almost).GetCurrent(), 99.5f);
    // Just below: wounded, and the nearest.
    Health(*almost).SetCurrent(99.4f);
    // The friend at distance 2 now takes one of the two places, and its 99.4 + 20 stops at 100.
    // The other place goes to one of the pair at distance 4, so the one at 6 is left out again.
    Cast(kSupBenefaction, *caster, *caster);
    EXPECT_EQ(Health(*almost).GetCurrent(), 100.0f);
    EXPECT_EQ(Health(*wounded[2]).GetCurrent(), 10.0f);
}

TEST_F(AreaSupportTest, EvadeCalmsWeakEnemiesAndStopsTheCastersCasting) {
    // The last argument is the level. With a limit of 5, the enemy of level 5 is still calmed and
    // the one of level 6 is not, while the caster's own level of 50 doesn't matter.
    CGdFigure* caster = Figure(20.0f, 20.0f, 1, 50);
    CGdFigure* attacker = Figure(22.0f, 20.0f, 2, 5);
    CGdFigure* strong = Figure(23.0f, 20.0f, 2, 6);
    CGdFigure* casting = Figure(20.0f, 23.0f, 2, 1);
    Running(*caster, 7);
    Running(*attacker, 5);
    Running(*strong, 5);
    Running(*casting, 7);
    for (CGdFigure* enemy : {attacker, strong, casting}) Hate(*enemy).AddHateLow(caster->GetRef());
    Hate(*caster).AddHateLow(attacker->GetRef());
    // The setup may have written to both logs, and the counts below are meant for the cast alone.
    jobs.log.clear();
    notes.lines.clear();
    EXPECT_TRUE(Cast(kSupEvadeId, *caster, *caster)->IsEnded());
    EXPECT_EQ(Hate(*attacker).GetHate(caster->GetRef()), 0.0f);
    EXPECT_EQ(Hate(*casting).GetHate(caster->GetRef()), 0.0f);
    EXPECT_EQ(Hate(*strong).GetHate(caster->GetRef()), 10.0f);
    EXPECT_FALSE(Hate(*caster).HasHate());
    // The casting enemy gets the effect and loses its hate although its job goes on, so being
    // calmed and being stopped are separate outcomes.
    EXPECT_EQ(Carrying({caster, attacker, strong, casting}, kSupEvadeEffectId),
              (std::vector<bool>{true, true, false, true}));
    // The attacker and the caster are stopped; the casting enemy goes on.
    EXPECT_EQ(std::count(jobs.log.begin(), jobs.log.end(), "add idle"), 2);
    EXPECT_EQ(notes.Of("effect").size(), 2u);
    const uint32_t effect = caster->FindSpellLink(kSupEvadeEffectId);
    ASSERT_NE(effect, 0u);
    // The effect's record has no parameters, so its 20 steps don't come from there.
    EXPECT_EQ(EventsOf(*Admin().GetEntity(effect)),
              (std::vector<std::pair<uint32_t, uint8_t>>{{Now() + 20, CGdSpellEvadeEffect::kEndKey}}));
}

// The instant area spells in the stepped spell world: armour, shock and quake shares, silence lengths, taunts,
// stuns, the uncovering projectile and the teleport with its friends; each acts at once and ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GdAbilityFactory.h"
#include "GdAspectAttributes.h"
#include "GdBitGrid.h"
#include "GdJobChainIdle.h"
#include "GdJobManager.h"
#include "GdJobsFreeze.h"
#include "GdPathManager.h"
#include "GdPlayer.h"
#include "GdSpellACEffect.h"
#include "GdSpellFactory.h"
#include "GdSpellInstantArea.h"
#include "GdSpellTestKit.h"

namespace {
// The tests cast all but the last three. Those are the effects that area spells link to the
// figures they reach, so the tests look for these ids on the figures. Decay and shield share
// effect 98, while ravage and the will area have one each.
enum : uint32_t {
    kIaDecay = 97,        // radius 10, 5 figures, 3000 ms, 50 % of the armour, at most 3, effect 98
    kIaShield = 19,       // 1 + 1 figures, +25 armour
    kIaShock = 92,        // 90 shared, at most 20 each
    kIaShockUncapped = 317,
    kIaQuake = 138,       // figures 30, buildings 50
    kIaSilence = 93,      // strength 100000 × 1
    kIaRavage = 169,      // effect 170
    kIaWillArea = 350,    // 1 + 1 figures, spell 349
    kIaTaunt = 96,
    kIaFierceTaunt = 164,
    kIaStun = 174,        // 2000 ms, up to level 5
    kIaUncover = 118,
    kIaTeleport = 451,    // friends within 8
    kIaArmorEffect = 98,
    kIaRavageEffect = 170,
    kIaWillPower = 349,
};

// The id administration's shake events as "x height z strength".
class ShakeNotes : public CGdIdAdministrationListener {
public:
    // With %g a whole number loses its decimals, so a shake at (30.5, 0, 30) with strength 1.0 is
    // noted as "30.5 0 30 1". Expected lines must be written in that form.
    void OnSpellEvent20(float x, float height, float z, double strength) override {
        char text[96];
        std::snprintf(text, sizeof text, "%g %g %g %g", x, height, z, strength);
        lines.emplace_back(text);
    }
    std::vector<std::string> lines;
};

// The figures a player hears were teleported.
class TeleportNotes : public CGdPlayerBaseListener {
public:
    // Notes the id rather than the pointer, so the list can be compared without touching the
    // figure again.
    void OnFigureTeleported(CGdPlayerBase*, CGdEntity* figure) override { moved.push_back(figure->GetID()); }
    std::vector<uint32_t> moved;
};

// The fixture gives every test a player, a caster of level 10 at (20, 20) that belongs to this
// player, and path maps with nothing blocked. A test that needs other terrain calls Block again.
class InstantAreaSpellTest : public SpellWorldTest {
protected:
    std::vector<FmtSpellRecord> SpellRecords() override {
        // Parameter 8 is the total to share, 10 the radius, 17 the number of figures and 2 the cap
        // of one share. The two shock records differ in the cap alone, so a difference in damage
        // can only come from it.
        const std::vector<SSpellTestParameter> uncapped = {{8, 90}, {10, 10}, {17, 5}};
        std::vector<SSpellTestParameter> capped = uncapped;
        capped.push_back({2, 20});
        // Each pair is a parameter number and its value. For decay, 21 is the duration in ms, 31
        // the percentage, 32 its cap and 19 the effect to link; the quake reads 44 for figures and
        // 45 for buildings, the stun 16 for its duration and 22 for the highest level it affects.
        return {SpellTestRecord(kIaDecay, 0, {{10, 10}, {17, 5}, {21, 3000}, {31, 50}, {32, 3}, {19, kIaArmorEffect}}),
                SpellTestRecord(kIaShield, 0, {{10, 10}, {17, 1}, {21, 3000}, {9, 25}, {19, kIaArmorEffect}}),
                SpellTestRecord(kIaShock, 0, capped),
                SpellTestRecord(kIaShockUncapped, 0, uncapped),
                SpellTestRecord(kIaQuake, 0, {{10, 10}, {17, 5}, {44, 30}, {45, 50}}),
                SpellTestRecord(kIaSilence, 0, {{10, 10}, {17, 5}, {21, 100000}, {27, 1}}),
                SpellTestRecord(kIaRavage, 0, {{10, 10}, {19, kIaRavageEffect}}),
                SpellTestRecord(kIaWillArea, 0, {{10, 10}, {17, 1}, {19, kIaWillPower}}),
                SpellTestRecord(kIaTaunt, 0, {{17, 5}}),
                SpellTestRecord(kIaFierceTaunt, 0, {{17, 5}}),
                SpellTestRecord(kIaStun, 0, {{16, 2000}, {22, 5}}),
                SpellTestRecord(kIaUncover, 0),
                SpellTestRecord(kIaTeleport, 0, {{10, 8}, {17, 5}}),
                SpellTestRecord(kIaArmorEffect, 0),
                SpellTestRecord(kIaRavageEffect, 0, {{12, 1000}, {7, 1000}}),
                SpellTestRecord(kIaWillPower, 0, {{9, 25}, {21, 3000}}),
                SpellTestRecord(94, 0),
                SpellTestRecord(95, 0),
                SpellTestRecord(CGdSpellSimpleStun::kStunSpellId, 0)};
    }
    void SetUp() override {
        SpellWorldTest::SetUp();
        // Path maps must exist before a test casts the teleport, which depends on free ground; an
        // empty list leaves every tile open.
        Block({});
        player = NewPlayer(1);
        caster = NewFigure(kCasterUnit, 2, player->GetID(), CGdFigure::TASK_WARRIOR, 1);
        caster->SetPosition(CMatVector3(20.0f, 0.0f, 20.0f));
        caster->SetLevel(10);
        Admin().AddListener(&shakes, "InstantAreaSpellTest");
    }
    // The listener is a member of the fixture, so it has to leave the administration before the
    // fixture goes. The path manager is destroyed after the base teardown and therefore still
    // exists while the kit takes its world down.
    void TearDown() override {
        Admin().RemoveListener(&shakes);
        SpellWorldTest::TearDown();
        CGdPathManager::Destroy();
    }
    // The path maps anew with these tiles (1.4 units square) blocked.
    void Block(const std::vector<std::pair<int, int>>& tiles) {
        // Starting from a fresh grid forgets the tiles of an earlier call. The 64 tiles of 1.4
        // units put the far edge of the world at 89.6, a number the test with outside points uses.
        block = CGdBitGrid(64, 64);
        for (auto [x, z] : tiles) block.Set(uint32_t(x), uint32_t(z), true);
        // The blocking is applied at once, so the very next cast already sees the new tiles.
        CGdPathManager::Create(64, 64, block).ApplyPendingBlocking(0);
    }
    // Casts for team 1 through the factory. The result is null when nothing was created or the
    // entity is no CGdSpellBase, so a test's null check covers both. The spell has already acted
    // when this returns, and no test here steps the world to see its result.
    CGdSpellBase* Cast(uint32_t spellId, const CGdTarget& target) {
        return dynamic_cast<CGdSpellBase*>(
            CGdSpellFactory::GetInstance().Create(caster->GetID(), 1, 1.0f, spellId, target));
    }
    static CGdTarget Point(float x, float z) { return CGdTarget(CMatVector2(x, z)); }
    // Writes the base value and the current one, so a spell finds the same number whichever of the
    // two it reads. A failed assertion leaves only this helper; the calling test runs on.
    static void SetAttribute(CGdAspectAttributesBase* attribute, float value) {
        ASSERT_NE(attribute, nullptr);
        attribute->SetBaseValue(value);
        attribute->SetCurrent(value);
    }
    static void SetArmor(CGdEntity& entity, float value) { SetAttribute(CGdSpellBase::GetArmor(&entity), value); }

    CGdBitGrid block;
    CGdPlayer* player = nullptr;
    CGdFigure* caster = nullptr;
    ShakeNotes shakes;
};
}  // namespace

// Half of 100 would be 50, but the cap of 3 leaves heavy at 97; half of 4 is 2, below the cap, so
// light ends at 2. The figure of the caster's own team stands inside the radius as well and must
// stay without the effect.
TEST_F(InstantAreaSpellTest, AreaDecayTakesAShareOfTheArmourUpToItsCap) {
    CGdFigure* heavy = Figure(30.0f, 30.0f, 2);
    CGdFigure* light = Figure(31.0f, 30.0f, 2);
    CGdFigure* own = Figure(30.0f, 31.0f, 1);
    SetArmor(*heavy, 100.0f);
    SetArmor(*light, 4.0f);
    CGdSpellBase* spell = Cast(kIaDecay, Point(30.0f, 30.0f));
    ASSERT_NE(spell, nullptr);
    EXPECT_TRUE(spell->IsEnded());
    // The spell has ended, yet a further Trigger must still be answered, with 1.
    EXPECT_EQ(spell->Trigger(1), 1);
    const struct {
        CGdFigure* figure;
        float modifier;
        float armor;
    } cases[] = {{heavy, -3.0f, 97.0f}, {light, -2.0f, 2.0f}};
    for (const auto& c : cases) {
        auto* effect = LinkOf<CGdSpellACEffect>(*c.figure, kIaArmorEffect);
        ASSERT_NE(effect, nullptr) << c.modifier;
        EXPECT_EQ(effect->GetACModifier(), c.modifier);
        // The 3000 ms of the record become 30 steps, so one step is 100 ms. The effect waits for
        // this single event.
        EXPECT_EQ(EventsOf(*effect), (std::vector<std::pair<uint32_t, uint8_t>>{{Now() + 30, 52}}));
        EXPECT_EQ(CGdSpellBase::GetArmor(c.figure)->GetCurrent(), c.armor);
    }
    EXPECT_FALSE(own->HasSpellLink(kIaArmorEffect));
}

// Parameter 17 is 1 in both records, yet two figures get the effect. All four friends stand within
// 3 units of the point, so the radius of 10 excludes none of them and the count alone decides.
TEST_F(InstantAreaSpellTest, AreaShieldAndWillPowerAreaTakeOneFigureMoreThanTheirCount) {
    std::vector<CGdFigure*> friends;
    for (int i = 0; i < 4; ++i) friends.push_back(Figure(30.0f + float(i), 30.0f, 1));
    const struct {
        uint32_t spellId;
        uint32_t effectId;
    } cases[] = {{kIaShield, kIaArmorEffect}, {kIaWillArea, kIaWillPower}};
    for (const auto& c : cases) {
        ASSERT_NE(Cast(c.spellId, Point(30.0f, 30.0f)), nullptr);
        int linked = 0;
        for (CGdFigure* figure : friends) linked += figure->HasSpellLink(c.effectId) ? 1 : 0;
        EXPECT_EQ(linked, 2) << c.spellId;
        // The nearest first.
        EXPECT_TRUE(friends[0]->HasSpellLink(c.effectId)) << c.spellId;
    }
    // Read after the second spell was cast as well, so this also shows that the will power effect
    // left the armour effect in place.
    EXPECT_EQ(LinkOf<CGdSpellACEffect>(*friends[0], kIaArmorEffect)->GetACModifier(), 25.0f);
}

// Three figures share 90, so 30 each. The weight is mana over health, kept between 0.4 and 3:
// 50/100 gives 0.5, 500/100 is cut to 3 and 10/100 is raised to 0.4. Uncapped that makes 15, 90
// and 12. The cap of 20 applies to the share before the weight, hence 10, 60 and even 8.
TEST_F(InstantAreaSpellTest, AreaShockSharesItsDamageWeightedByManaAgainstHealth) {
    const struct {
        uint32_t spellId;
        // The centres lie 30 units apart, so the figures of the first round are beyond the radius
        // of 10 in the second and cannot take a part of its total.
        float centre;
        std::vector<std::string> hits;  // of the figures with mana 50, 500 and 10 to health 100
    } cases[] = {{kIaShock, 30.0f, {"3 2:10", "3 2:60", "3 2:8"}}, {kIaShockUncapped, 60.0f, {"3 2:15", "3 2:90", "3 2:12"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spellId);
        std::vector<SpellHitLog*> logs;
        for (float mana : {50.0f, 500.0f, 10.0f}) {
            CGdFigure* figure = Figure(c.centre + float(logs.size()), 30.0f, 2);
            SetAttribute(figure->GetAspectHealth(), 100.0f);
            SetAttribute(figure->GetAspectMana(), mana);
            logs.push_back(&SpellHitLog::On(*figure));
        }
        // Without mana there is no weight: left out, and not counted in the share.
        CGdFigure* manaless = Figure(c.centre, 31.0f, 2);
        // The uncapped round would expose a wrong count: with four sharers the share would be 22.5
        // and the first hit 11.25 instead of 15. In the capped round both shares are cut to 20, so
        // it could not tell.
        manaless->RemoveAspect(CGdAspect::TYPE_MANA);
        SpellHitLog& untouched = SpellHitLog::On(*manaless);
        ASSERT_NE(Cast(c.spellId, Point(c.centre, 30.0f)), nullptr);
        for (size_t i = 0; i < logs.size(); ++i)
            EXPECT_EQ(logs[i]->hits, (std::vector<std::string>{std::to_string(caster->GetID()) + " " + c.hits[i]}));
        EXPECT_TRUE(untouched.hits.empty());
    }
}

// The damage is not shared out: every walking figure starts from the full 30 and loses its armour,
// so 10 leaves 20, while 40 would give -10 and must stop at 0. The hit of 0 is still delivered and
// logged.
TEST_F(InstantAreaSpellTest, ShakingEarthSparesFlyersNeverHealsAndShakesTheGround) {
    CGdFigure* walker = Figure(30.0f, 30.0f, 2);
    CGdFigure* armoured = Figure(31.0f, 30.0f, 2);
    CGdFigure* flyer = Figure(30.0f, 31.0f, 2);
    // This flag is what makes a figure count as a flyer; it must be set before the cast.
    flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    CGdBuilding* keep = Keep(34.0f, 30.0f, 2);
    SetArmor(*walker, 10.0f);
    SetArmor(*armoured, 40.0f);
    SpellHitLog& walkerHits = SpellHitLog::On(*walker);
    SpellHitLog& armouredHits = SpellHitLog::On(*armoured);
    SpellHitLog& flyerHits = SpellHitLog::On(*flyer);
    SpellHitLog& keepHits = SpellHitLog::On(*keep);
    ASSERT_NE(Cast(kIaQuake, Point(30.5f, 30.0f)), nullptr);
    const std::string by = std::to_string(caster->GetID()) + " 3 1:";
    EXPECT_EQ(walkerHits.hits, std::vector<std::string>{by + "20"});
    EXPECT_EQ(armouredHits.hits, std::vector<std::string>{by + "0"});
    EXPECT_TRUE(flyerHits.hits.empty());
    // The keep starts from the 50 for buildings; from the 30 for figures it could not have reached
    // 49.
    EXPECT_EQ(keepHits.hits, std::vector<std::string>{by + "49"});
    // The ground shakes once, at the target point and not at the caster, who stands at (20, 20).
    EXPECT_EQ(shakes.lines, std::vector<std::string>{"30.5 0 30 1"});
}

// One point has a negative x, the other lies exactly on the far edge, 64 times 1.4 = 89.6, which
// already counts as outside. The spells are still created and end normally, but must show no
// effect.
TEST_F(InstantAreaSpellTest, APointOutsideTheWorldMakesTheAreaSpellsDoNothing) {
    // Both teams stand 1.5 units from the first point, well within the radius of 10, so spells for
    // friends and for enemies would find somebody if the point were accepted.
    for (uint8_t team : {1, 2}) Figure(1.0f, 1.0f, team);
    // Ravage picks only figures of the caster's own player, so it needs a candidate of its own.
    NewFigure(kWarriorUnit, 2, player->GetID(), CGdFigure::TASK_WARRIOR, 1)->SetPosition(CMatVector3(1, 0, 2));
    for (uint32_t spellId : {kIaDecay, kIaShield, kIaShock, kIaQuake, kIaRavage, kIaWillArea}) {
        for (const CGdTarget& point : {Point(-0.5f, 1.0f), Point(1.0f, 89.6f)}) {
            // Cleared before each cast, so the check below speaks for this spell and this point
            // alone. The shakes are gathered over all casts and checked once at the end.
            notes.lines.clear();
            CGdSpellBase* spell = Cast(spellId, point);
            ASSERT_NE(spell, nullptr) << spellId;
            EXPECT_TRUE(spell->IsEnded());
            EXPECT_TRUE(notes.Of("effect").empty()) << spellId;
        }
    }
    EXPECT_TRUE(shakes.lines.empty());
}

// The time in ms is the strength divided by the target's level: 100000 / 100 is 1000 ms, or 10
// steps. Level 1 would give 1000 steps and is cut to 300; level 0 must reach the same limit
// without a division by zero.
TEST_F(InstantAreaSpellTest, SilenceLastsByStrengthOverLevelAtMostThreeHundredSteps) {
    // Well above the highest target level of 100, so that resistance by level does not decide who
    // is silenced.
    caster->SetLevel(250);
    const struct {
        uint16_t level;
        uint32_t steps;
    } cases[] = {{100, 10}, {1, 300}, {0, 300}};
    std::vector<CGdFigure*> figures;
    for (const auto& c : cases) figures.push_back(Figure(22.0f + float(figures.size()), 20.0f, 2, c.level));
    ASSERT_NE(Cast(kIaSilence, TargetOf(*caster)), nullptr);
    for (size_t i = 0; i < figures.size(); ++i) {
        auto* silence = LinkOf<CGdSpellBase>(*figures[i], 94);
        ASSERT_NE(silence, nullptr) << cases[i].level;
        // A wait of 300 steps is 30 seconds at 100 ms a step.
        EXPECT_EQ(EventsOf(*silence), (std::vector<std::pair<uint32_t, uint8_t>>{{Now() + cases[i].steps, 49}}));
    }
    // Far beyond what an integer holds, still the limit.
    EXPECT_EQ(CGdSpellSilence::SilenceSteps(1.0e12f, 1), 300);
}

// The spell picks by player, not by team: the stranger is of team 1 too and stands nearer than
// own, but gets nothing. The point is the caster's own place, so the caster is left out despite a
// distance of 0.
TEST_F(InstantAreaSpellTest, RavageTouchesTheCastersOwnFiguresButNotTheCaster) {
    CGdFigure* own = NewFigure(kWarriorUnit, 2, player->GetID(), CGdFigure::TASK_WARRIOR, 1);
    own->SetPosition(CMatVector3(22.0f, 0.0f, 20.0f));
    CGdFigure* refusing = NewFigure(kWarriorUnit, 2, player->GetID(), CGdFigure::TASK_WARRIOR, 1);
    refusing->SetPosition(CMatVector3(23.0f, 0.0f, 20.0f));
    // Here 93 is the number of an ability, not the silence spell of the same number. It keeps the
    // ravage effect off its figure.
    CGdAbilityFactory::GetInstance().Create(refusing, 93);
    CGdFigure* stranger = Figure(21.0f, 20.0f, 1);
    ASSERT_NE(Cast(kIaRavage, Point(20.0f, 20.0f)), nullptr);
    EXPECT_TRUE(own->HasSpellLink(kIaRavageEffect));
    EXPECT_FALSE(refusing->HasSpellLink(kIaRavageEffect));
    EXPECT_FALSE(stranger->HasSpellLink(kIaRavageEffect));
    EXPECT_FALSE(caster->HasSpellLink(kIaRavageEffect));
}

// The aimed figure and the one behind it lie on the line from the caster. The third stands 4 units
// aside at a distance of 10, about 22 degrees off, which is already outside the arc.
TEST_F(InstantAreaSpellTest, TauntMakesTheFiguresInItsArcAttackTheCasterOnce) {
    const struct {
        uint32_t spellId;
        int32_t type;
    } cases[] = {{kIaTaunt, 0}, {kIaFierceTaunt, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spellId);
        // Each round has its own row, 40 units apart, so figures already taunted do not stand in
        // the second arc.
        const float z = c.spellId == kIaTaunt ? 20.0f : 60.0f;
        caster->SetPosition(CMatVector3(20.0f, 0.0f, z));
        CGdFigure* aimed = Figure(30.0f, z, 2);
        CGdFigure* behind = Figure(33.0f, z, 2);
        CGdFigure* aside = Figure(30.0f, z + 4.0f, 2);
        // A figure busy in a job first stands idle, then attacks.
        aimed->GetJobManager().SetJobChain(std::make_unique<CGdJobChainFreeze>(*aimed, 50));
        ASSERT_NE(Cast(c.spellId, TargetOf(*aimed)), nullptr);
        for (CGdFigure* figure : {aimed, behind}) {
            auto* attack = LinkOf<CGdSpellBase>(*figure, 95);
            ASSERT_NE(attack, nullptr);
            // Both spells link the same attack spell 95; only this type, 0 or 1, tells which taunt
            // caused it.
            EXPECT_EQ(attack->GetAttackThisType(), c.type);
            EXPECT_TRUE(attack->IsAttackThisOneShot());
        }
        EXPECT_FALSE(aside->HasSpellLink(95));
        // The whole list is searched because the idle chain need not be the current one.
        bool idle = false;
        const CGdJobManager& chains = aimed->GetJobManager();
        for (size_t i = 0; i < chains.GetJobChainCount(); ++i)
            idle = idle || dynamic_cast<const CGdJobChainIdle*>(chains.GetJobChain(i)) != nullptr;
        EXPECT_TRUE(idle);
    }
}

// The limit in parameter 22 is inclusive: level 5 is stunned, level 6 is not. Both casts create a
// spell all the same, so a null check alone would not show the refusal.
TEST_F(InstantAreaSpellTest, SimpleStunStunsAndFreezesUpToItsLevel) {
    CGdFigure* weak = Figure(25.0f, 20.0f, 2, 5);
    CGdFigure* strong = Figure(26.0f, 20.0f, 2, 6);
    ASSERT_NE(Cast(kIaStun, TargetOf(*weak)), nullptr);
    ASSERT_NE(Cast(kIaStun, TargetOf(*strong)), nullptr);
    auto* stun = LinkOf<CGdSpellBase>(*weak, CGdSpellSimpleStun::kStunSpellId);
    ASSERT_NE(stun, nullptr);
    EXPECT_EQ(stun->GetPower(), 1.0f);
    EXPECT_EQ(EventsOf(*stun), (std::vector<std::pair<uint32_t, uint8_t>>{{Now() + 20, 64}}));
    auto* freeze = dynamic_cast<const CGdJobChainFreeze*>(weak->GetJobManager().GetCurrentJobChain());
    ASSERT_NE(freeze, nullptr);
    // Link and freeze both last 20 steps, from 2000 ms, so the figure is held for as long as the
    // stun is on it.
    EXPECT_EQ(freeze->GetDuration(), 20u);
    EXPECT_FALSE(strong->HasSpellLink(CGdSpellSimpleStun::kStunSpellId));
    EXPECT_EQ(strong->GetJobManager().GetCurrentJobChain(), nullptr);
}

// The point is exactly where the enemy stands, and still no projectile starts: the spell wants the
// figure itself as its target and does not search the ground for one.
TEST_F(InstantAreaSpellTest, UncoverShadowLaunchesItsProjectileOnlyAtAnAttackableTarget) {
    CGdFigure* enemy = Figure(30.0f, 20.0f, 2);
    ASSERT_NE(Cast(kIaUncover, Point(30.0f, 20.0f)), nullptr);
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_PROJECTILE), 0u);
    ASSERT_NE(Cast(kIaUncover, TargetOf(*enemy)), nullptr);
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_PROJECTILE), 1u);
}

// With a radius of 8 around the caster's old place, the mate at 4 goes along and the friend at 15
// stays. The avatar at 3 and the enemy at 2 are near enough, so they stay for what they are, not
// for their distance.
TEST_F(InstantAreaSpellTest, TeleportTakesTheCasterAndItsFriendsButNotTheAvatarOrEnemies) {
    CGdFigure* mate = Figure(24.0f, 20.0f, 1);
    CGdFigure* far = Figure(20.0f, 35.0f, 1);
    CGdFigure* avatar = NewFigure(kAvatarUnit, 4, player->GetID(), CGdFigure::TASK_AVATAR, 1);
    avatar->SetPosition(CMatVector3(20.0f, 0.0f, 23.0f));
    CGdFigure* enemy = Figure(22.0f, 20.0f, 2);
    TeleportNotes moves;
    player->AddListener(&moves, "InstantAreaSpellTest");
    ASSERT_NE(Cast(kIaTeleport, Point(60.0f, 60.0f)), nullptr);
    player->RemoveListener(&moves);
    // The mate moves too, but this player hears only of the caster.
    EXPECT_EQ(moves.moved, std::vector<uint32_t>{caster->GetID()});
    EXPECT_EQ(Ground(*caster).x, 60.0f);
    EXPECT_EQ(Ground(*caster).y, 60.0f);
    // Ground returns a flat position whose y is the world's z. The mate has to land near the
    // caster, but not on the same spot.
    EXPECT_LT(Distance(Ground(*mate), Ground(*caster)), 10.5f);
    EXPECT_GT(Distance(Ground(*mate), Ground(*caster)), 0.5f);
    EXPECT_EQ(Ground(*far).y, 35.0f);
    EXPECT_EQ(Ground(*avatar).y, 23.0f);
    EXPECT_EQ(Ground(*enemy).x, 22.0f);
    EXPECT_EQ(notes.Of("effect").size(), 2u);
}

// Tiles 36 to 50 cover 50.4 to 71.4 units on both axes, so the point (60, 60) has no free ground
// within 9 units. The caster then stays put, but its friends are still drawn to it.
TEST_F(InstantAreaSpellTest, ABlockedOrOutsidePointLeavesTheCasterAndGathersItsFriends) {
    std::vector<std::pair<int, int>> tiles;
    for (int x = 36; x <= 50; ++x)
        for (int z = 36; z <= 50; ++z) tiles.emplace_back(x, z);
    Block(tiles);
    for (const CGdTarget& point : {Point(60.0f, 60.0f), Point(-3.0f, 20.0f)}) {
        CGdFigure* mate = Figure(27.0f, 20.0f, 1);
        ASSERT_NE(Cast(kIaTeleport, point), nullptr);
        EXPECT_EQ(Ground(*caster).x, 20.0f);
        EXPECT_EQ(Ground(*caster).y, 20.0f);
        // The mate started 7 units away, inside the radius of 8, so a distance below 3 proves that
        // it was moved.
        EXPECT_LT(Distance(Ground(*mate), Ground(*caster)), 3.0f);
        // Sent out of reach, so the next round gathers only its own new mate.
        mate->SetPosition(CMatVector3(80.0f, 0.0f, 80.0f));
    }
}

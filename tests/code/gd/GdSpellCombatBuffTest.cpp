// The combat buffs and the counter shields in the stepped spell world: how they change the hits their figure
// takes and deals, what they strike back with, when they end, and their records.
#include <gtest/gtest.h>

#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityFactory.h"
#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdFigureAttackManager.h"
#include "GdSpellCombatBuffs.h"
#include "GdSpellCounterShields.h"
#include "GdSpellFactory.h"
#include "GdSpellTestKit.h"
#include "GtAttack.h"

namespace {
enum : uint32_t {
    kBuffEndure = 126,       // pool 30
    kBuffEndureSmall = 282,  // pool 20
    kBuffDeathblows = 89,
    kBuffShooting = 124,
    kBuffTrueshot = 90,
    kBuffRage = 99,
    kBuffBerserk = 127,
    kBuffEdgedArmor = 120,
    kBuffRedCloud = 351,
    kBuffRapidFire = 123,
    kBuffRapidFireNow = 297,  // lasts 0 ms
    kBuffDodge = 215,
    kBuffPenetrate = 91,
    kShieldVoodoo = 58,
    kShieldElemental = 56,
    kShieldRiposte = 63,
    kShieldHoly = 57,
    kShieldChannel = 81,
};

class CombatBuffTest : public SpellWorldTest {
protected:
    std::vector<FmtSpellRecord> SpellRecords() override {
        const std::vector<SSpellTestParameter> timed = {{9, 5}, {21, 3000}};
        return {SpellTestRecord(kBuffEndure, 0, {{9, 30}, {10, 10}, {21, 1000}, {26, 4}, {31, 25}}),
                SpellTestRecord(kBuffEndureSmall, 0, {{9, 20}, {10, 10}, {21, 1000}, {26, 4}, {31, 25}}),
                SpellTestRecord(kBuffDeathblows, 0, {{9, 20}, {21, 3000}}),
                SpellTestRecord(kBuffShooting, 0, timed),
                SpellTestRecord(kBuffTrueshot, 0, {{9, 2}, {21, 3000}, {23, 3}}),
                SpellTestRecord(kBuffRage, 0, {{9, 4}, {21, 3000}}),
                SpellTestRecord(kBuffBerserk, 0, {{6, 1000}, {9, 20}, {21, 3000}}),
                SpellTestRecord(kBuffEdgedArmor, 0, {{9, 7}, {21, 3000}}),
                SpellTestRecord(kBuffRedCloud, 0, {{8, 15}, {9, 10}, {21, 3000}}),
                SpellTestRecord(kBuffRapidFire, 0, timed),
                SpellTestRecord(kBuffRapidFireNow, 0),
                SpellTestRecord(kBuffDodge, 0, timed),
                SpellTestRecord(kBuffPenetrate, 0, timed),
                SpellTestRecord(kShieldVoodoo, 0, {{9, 50}, {21, 3000}, {31, 50}}),
                SpellTestRecord(kShieldElemental, 0, {{9, 50}, {21, 3000}}),
                SpellTestRecord(kShieldRiposte, 0, {{9, 50}, {21, 3000}}),
                SpellTestRecord(kShieldHoly, 0, {{9, 5}, {21, 3000}, {23, 12}}),
                SpellTestRecord(kShieldChannel, 0, {{9, 100}, {10, 10}, {17, 5}, {21, 3000}, {31, 30}})};
    }
    CGdSpellBase* CastBuff(uint32_t spellId, const CGdTarget& target, uint32_t source) {
        auto* spell = dynamic_cast<CGdSpellBase*>(
            CGdSpellFactory::GetInstance().Create(source, 1, 1.0f, spellId, target));
        if (spell) Watch(*spell);
        return spell;
    }
    // A figure of team 1, strong enough that nobody resists what it sends.
    CGdFigure* Protected(float x = 20.0f, float z = 20.0f) { return Figure(x, z, 1, 50); }
    static std::string BuffHit(const CGdEntity& from, uint32_t kind, const std::string& parts) {
        return std::to_string(from.GetID()) + " " + std::to_string(kind) + " " + parts;
    }
};

std::string BuffRecordOf(const CGdEntity& spell) {
    CBaseMemoryStreamOutput out;
    spell.Save(out, 2, nullptr);
    return BytesOf(out);
}
}  // namespace

TEST_F(CombatBuffTest, SpellsThatNothingWouldEndEndAtOnce) {
    const CGdTarget nowhere(CMatVector2(5.0f, 5.0f));
    CGdFigure* figure = Protected();
    for (uint32_t spellId : {kBuffDeathblows, kBuffRedCloud, kBuffDodge, kShieldVoodoo, kShieldElemental,
                             kShieldRiposte, kShieldHoly, kShieldChannel}) {
        CGdSpellBase* spell = CastBuff(spellId, nowhere, figure->GetID());
        ASSERT_NE(spell, nullptr) << spellId;
        EXPECT_TRUE(spell->IsEnded()) << spellId;
    }
    // Endure acts around its caster.
    CGdSpellBase* endure = CastBuff(kBuffEndure, TargetOf(*figure), 0);
    ASSERT_NE(endure, nullptr);
    EXPECT_TRUE(endure->IsEnded());
    EXPECT_TRUE(EventsOf(*endure).empty());
    // A buff of no duration still ends: one step on, not in the running step.
    CGdSpellBase* rapid = CastBuff(kBuffRapidFireNow, TargetOf(*figure), figure->GetID());
    ASSERT_NE(rapid, nullptr);
    EXPECT_EQ(EventsOf(*rapid),
              (std::vector<std::pair<uint32_t, uint8_t>>{{Now() + 1, CGdSpellRapidFire::kEndKey}}));
}

TEST_F(CombatBuffTest, EndureChecksUntilItsEndAndDrawsTheEnemiesHate) {
    CGdFigure* guard = Protected();
    CGdFigure* near = Figure(25.0f, 20.0f, 2);
    CGdFigure* far = Figure(45.0f, 20.0f, 2);
    const uint32_t start = Now();
    auto* endure = dynamic_cast<CGdSpellEndure*>(CastBuff(kBuffEndure, TargetOf(*guard), guard->GetID()));
    ASSERT_NE(endure, nullptr);
    const uint32_t id = endure->GetID();
    EXPECT_EQ(endure->GetEndTime(), start + 10);
    auto hateOf = [&](CGdFigure* figure) {
        return dynamic_cast<CGdAspectHate*>(figure->GetAspect(CGdAspect::TYPE_HATE))
            ->GetHate(guard->GetRef());
    };
    EXPECT_EQ(hateOf(near), 20.0f);
    EXPECT_EQ(hateOf(far), 0.0f);
    StepTo(start + 12);
    std::vector<uint32_t> steps;
    for (const SWake& wake : wakes) {
        if (wake.spell == id) steps.push_back(wake.step - start);
    }
    EXPECT_EQ(steps, (std::vector<uint32_t>{4, 8, 10}));
    EXPECT_FALSE(Exists(id));

    // A check that wakes after the end (late, or after a load) still ends it.
    auto* late = dynamic_cast<CGdSpellEndure*>(CastBuff(kBuffEndure, TargetOf(*guard), guard->GetID()));
    ASSERT_NE(late, nullptr);
    CGdTriggerManager::GetInstance().SetStep(late->GetEndTime() + 3);
    late->Trigger(CGdSpellEndure::kCheckKey);
    EXPECT_TRUE(late->IsEnded());
}

TEST_F(CombatBuffTest, EndureLetsAShareThroughWhileItsPoolLasts) {
    CGdFigure* guard = Protected();
    CGdFigure* attacker = Figure(22.0f, 20.0f, 2);
    const struct {
        uint32_t spellId;
        float passes;
    } cases[] = {{kBuffEndure, 10.0f}, {kBuffEndureSmall, 40.0f}};
    for (const auto& c : cases) {
        auto* endure = dynamic_cast<CGdSpellEndure*>(CastBuff(c.spellId, TargetOf(*guard), guard->GetID()));
        ASSERT_NE(endure, nullptr);
        CGdDamageList hit{{1, 40.0f}};
        endure->OnHitReceived(attacker, 1, hit);
        EXPECT_EQ(hit, (CGdDamageList{{1, c.passes}})) << c.spellId;
        EXPECT_EQ(endure->GetAbsorb(), 0.0f);
        EXPECT_FALSE(endure->IsEnded());
        CGdDamageList next{{1, 40.0f}};
        endure->OnHitReceived(attacker, 1, next);
        EXPECT_EQ(next, (CGdDamageList{{1, 40.0f}}));
        EXPECT_TRUE(endure->IsEnded());
    }
}

TEST_F(CombatBuffTest, DamageBuffsChangeTheHitsTheirFigureDeals) {
    CGdFigure* figure = Protected();
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    // A melee weapon that adds nothing to the limit.
    std::vector<CGtAttack> fists(1);
    fists[0].SetWeaponType(1);
    figure->GetAttackManager().SetAttacks(fists);
    CGdSpellBase* shooting = CastBuff(kBuffShooting, TargetOf(*figure), figure->GetID());
    CGdSpellBase* rage = CastBuff(kBuffRage, TargetOf(*figure), figure->GetID());
    CGdSpellBase* berserk = CastBuff(kBuffBerserk, TargetOf(*figure), figure->GetID());
    ASSERT_TRUE(shooting && rage && berserk);
    const struct {
        CGdSpellBase* spell;
        uint32_t kind;
        CGdDamageList hit;
        CGdDamageList dealt;
    } cases[] = {
        {shooting, 2, {{1, 10.0f}, {4, 3.0f}}, {{1, 15.0f}, {4, 3.0f}}},
        {shooting, 4, {{4, 1.0f}}, {{4, 6.0f}}},
        {shooting, 1, {{1, 10.0f}}, {{1, 10.0f}}},
        {shooting, 2, {}, {}},
        {rage, 1, {{1, 10.0f}, {4, 3.0f}}, {{1, 14.0f}, {4, 3.0f}}},
        {rage, 2, {{1, 10.0f}}, {{1, 10.0f}}},
        // Doubled, the gain limited to 20 (the weapon adds nothing).
        {berserk, 1, {{1, 15.0f}}, {{1, 30.0f}}},
        {berserk, 1, {{1, 20.0f}, {4, 10.0f}}, {{1, 80.0f / 3.0f}, {4, 40.0f / 3.0f}}},
        {berserk, 2, {{1, 30.0f}}, {{1, 30.0f}}},
    };
    for (const auto& c : cases) {
        CGdDamageList hit = c.hit;
        c.spell->OnHitDealt(victim, c.kind, hit);
        ASSERT_EQ(hit.size(), c.dealt.size());
        for (size_t i = 0; i < hit.size(); ++i) {
            EXPECT_EQ(hit[i].kind, c.dealt[i].kind);
            EXPECT_FLOAT_EQ(hit[i].amount, c.dealt[i].amount) << c.spell->GetSpellID() << " " << c.kind;
        }
    }
    // Berserk halves what the figure takes and holds it (ability 91) until it ends.
    CGdDamageList taken{{1, 10.0f}, {4, 6.0f}};
    berserk->OnHitReceived(victim, 1, taken);
    EXPECT_EQ(taken, (CGdDamageList{{1, 5.0f}, {4, 3.0f}}));
    EXPECT_TRUE(berserk->BlocksCommands());
    EXPECT_TRUE(figure->HasAbility(91));
    const uint32_t berserkId = berserk->GetID();
    StepTo(Now() + 40);
    EXPECT_FALSE(Exists(berserkId));
    EXPECT_FALSE(figure->HasAbility(91));
}

TEST_F(CombatBuffTest, AttackBuffsChangeRangedAttacksOnly) {
    CGdFigure* figure = Protected();
    CGdSpellBase* shooting = CastBuff(kBuffShooting, TargetOf(*figure), figure->GetID());
    CGdSpellBase* trueshot = CastBuff(kBuffTrueshot, TargetOf(*figure), figure->GetID());
    ASSERT_TRUE(shooting && trueshot);
    EXPECT_TRUE(shooting->ModifiesAttacks());
    EXPECT_TRUE(trueshot->ModifiesAttacks());
    const uint8_t types[] = {1, 3, 4, 10, 2};
    std::vector<CGtAttack> attacks(std::size(types));
    for (size_t i = 0; i < attacks.size(); ++i) {
        attacks[i].SetWeaponType(types[i]);
        attacks[i].SetRange(0, 1.0f);
        attacks[i].SetRange(1, 20.0f);
        attacks[i].GetDamage() = {{1, 2.0f, 4.0f}};
    }
    shooting->ModifyAttacks(attacks);
    trueshot->ModifyAttacks(attacks);
    for (size_t i = 0; i < attacks.size(); ++i) {
        const bool ranged = CGdFigureAttackManager::IsRanged(types[i]);
        EXPECT_EQ(attacks[i].GetRange(0), 1.0f);
        EXPECT_EQ(attacks[i].GetRange(1), ranged ? 30.0f : 20.0f) << int(types[i]);
        EXPECT_EQ(attacks[i].GetDamage(),
                  (std::vector<CGtAttack::SDamage>{{1, ranged ? 4.0f : 2.0f, ranged ? 7.0f : 4.0f}}))
            << int(types[i]);
    }
}

TEST_F(CombatBuffTest, DeathblowsAndRapidFireEndAndUndoTheirMark) {
    CGdFigure* figure = Protected();
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    CGdSpellBase* blows = CastBuff(kBuffDeathblows, TargetOf(*figure), figure->GetID());
    ASSERT_NE(blows, nullptr);
    for (float dealt : {10.0f, 9.0f}) {
        CGdDamageList hit{{1, dealt}};
        blows->OnHitDealt(victim, 1, hit);
        EXPECT_FALSE(blows->IsEnded()) << dealt;
    }
    CGdDamageList last{{1, 0.5f}};
    blows->OnHitDealt(victim, 1, last);
    EXPECT_TRUE(blows->IsEnded());

    CGdSpellBase* rapid = CastBuff(kBuffRapidFire, TargetOf(*figure), figure->GetID());
    ASSERT_NE(rapid, nullptr);
    EXPECT_NE(figure->GetFigureFlags() & CGdFigure::FLAG_TIME_FACTORS, 0u);
    rapid->End();
    EXPECT_EQ(figure->GetFigureFlags() & CGdFigure::FLAG_TIME_FACTORS, 0u);
}

TEST_F(CombatBuffTest, RedCloudAndEdgedArmorReturnMeleeHitsOnly) {
    CGdFigure* figure = Protected();
    CGdFigure* attacker = Figure(22.0f, 20.0f, 2, 50);
    SpellHitLog& log = SpellHitLog::On(*attacker);
    CGdAspectHealth* health = figure->GetAspectHealth();
    health->SetCurrent(health->GetMaximum() - 50.0f);
    const float wounded = health->GetCurrent();
    auto* cloud =
        dynamic_cast<CGdSpellRedCloud*>(CastBuff(kBuffRedCloud, TargetOf(*figure), figure->GetID()));
    CGdSpellBase* armor = CastBuff(kBuffEdgedArmor, TargetOf(*figure), figure->GetID());
    ASSERT_TRUE(cloud && armor);
    CGdDamageList ranged{{1, 10.0f}};
    cloud->OnHitReceived(attacker, 2, ranged);
    armor->OnHitReceived(attacker, 2, ranged);
    EXPECT_TRUE(log.hits.empty());
    CGdDamageList melee{{1, 10.0f}};
    cloud->OnHitReceived(attacker, 1, melee);
    EXPECT_FALSE(cloud->IsEnded());
    cloud->OnHitReceived(attacker, 1, melee);
    EXPECT_TRUE(cloud->IsEnded());
    armor->OnHitReceived(attacker, 1, melee);
    EXPECT_EQ(melee, (CGdDamageList{{1, 10.0f}}));
    EXPECT_EQ(log.hits, (std::vector<std::string>{BuffHit(*figure, 3, "8:10"), BuffHit(*figure, 3, "8:5"),
                                                  BuffHit(*figure, 3, "3:7")}));
    EXPECT_EQ(health->GetCurrent(), wounded + 15.0f);
}

TEST_F(CombatBuffTest, VoodooTakesItsShareOfSpellHitsAndReturnsItAsMental) {
    CGdFigure* figure = Protected();
    CGdFigure* attacker = Figure(22.0f, 20.0f, 2);
    SpellHitLog& log = SpellHitLog::On(*attacker);
    auto* voodoo = dynamic_cast<CGdSpellVoodoo*>(CastBuff(kShieldVoodoo, TargetOf(*figure), figure->GetID()));
    ASSERT_NE(voodoo, nullptr);
    CGdDamageList melee{{4, 60.0f}};
    voodoo->OnHitReceived(attacker, 1, melee);
    EXPECT_EQ(melee, (CGdDamageList{{4, 60.0f}}));
    CGdDamageList spell{{4, 60.0f}};
    voodoo->OnHitReceived(attacker, 3, spell);
    EXPECT_EQ(spell, (CGdDamageList{{4, 30.0f}}));
    EXPECT_EQ(voodoo->GetCurrentShieldStrength(), 20.0f);
    EXPECT_EQ(log.hits, (std::vector<std::string>{BuffHit(*figure, 3, "2:30")}));
    // One absorbed is not enough to strike back.
    CGdDamageList small{{4, 2.0f}};
    voodoo->OnHitReceived(attacker, 3, small);
    EXPECT_EQ(small, (CGdDamageList{{4, 1.0f}}));
    EXPECT_EQ(log.hits.size(), 1u);
    // The rest of the shield runs out in the middle of a hit.
    CGdDamageList big{{4, 60.0f}, {1, 10.0f}};
    voodoo->OnHitReceived(attacker, 3, big);
    EXPECT_EQ(big, (CGdDamageList{{4, 41.0f}, {1, 10.0f}}));
    EXPECT_TRUE(voodoo->IsEnded());
}

TEST_F(CombatBuffTest, ElementalShieldAndRiposteTakeHitsWhole) {
    CGdFigure* figure = Protected();
    CGdFigure* attacker = Figure(22.0f, 20.0f, 2);
    SpellHitLog& log = SpellHitLog::On(*attacker);
    CGdSpellBase* shield = CastBuff(kShieldElemental, TargetOf(*figure), figure->GetID());
    ASSERT_NE(shield, nullptr);
    CGdDamageList hit{{1, 30.0f}, {4, 40.0f}};
    shield->OnHitReceived(attacker, 3, hit);
    EXPECT_EQ(hit, (CGdDamageList{{1, 0.0f}, {4, 20.0f}}));
    EXPECT_FALSE(shield->IsEnded());
    CGdDamageList next{{1, 10.0f}};
    shield->OnHitReceived(attacker, 1, next);
    EXPECT_EQ(next, (CGdDamageList{{1, 10.0f}}));
    EXPECT_TRUE(shield->IsEnded());

    CGdSpellBase* riposte = CastBuff(kShieldRiposte, TargetOf(*figure), figure->GetID());
    ASSERT_NE(riposte, nullptr);
    CGdDamageList spellHit{{1, 80.0f}};
    riposte->OnHitReceived(attacker, 3, spellHit);
    EXPECT_EQ(spellHit, (CGdDamageList{{1, 80.0f}}));
    CGdDamageList melee{{1, 80.0f}};
    riposte->OnHitReceived(attacker, 1, melee);
    EXPECT_EQ(melee, (CGdDamageList{{1, 30.0f}}));
    EXPECT_EQ(log.hits, (std::vector<std::string>{BuffHit(*figure, 1, "3:50")}));
    // Spent, it takes nothing and strikes back with nothing, but lives on.
    CGdDamageList again{{1, 80.0f}};
    riposte->OnHitReceived(attacker, 1, again);
    EXPECT_EQ(again, (CGdDamageList{{1, 80.0f}}));
    EXPECT_EQ(log.hits.size(), 1u);
    EXPECT_FALSE(riposte->IsEnded());
}

TEST_F(CombatBuffTest, HolyRevengeAndChannelDamageStrikeBack) {
    CGdFigure* figure = Protected();
    CGdFigure* undead = Figure(22.0f, 20.0f, 2);
    ASSERT_NE(CGdAbilityFactory::GetInstance().Create(undead, 54), nullptr);
    CGdFigure* living = Figure(20.0f, 22.0f, 2);
    CGdFigure* third = Figure(18.0f, 20.0f, 2);
    SpellHitLog& undeadLog = SpellHitLog::On(*undead);
    SpellHitLog& livingLog = SpellHitLog::On(*living);
    SpellHitLog& thirdLog = SpellHitLog::On(*third);
    CGdSpellBase* revenge = CastBuff(kShieldHoly, TargetOf(*figure), figure->GetID());
    ASSERT_NE(revenge, nullptr);
    CGdDamageList hit{{1, 10.0f}};
    revenge->OnHitReceived(undead, 3, hit);
    revenge->OnHitReceived(undead, 1, hit);
    revenge->OnHitReceived(living, 1, hit);
    EXPECT_EQ(hit, (CGdDamageList{{1, 10.0f}}));
    EXPECT_EQ(undeadLog.hits, (std::vector<std::string>{BuffHit(*figure, 3, "3:12")}));
    EXPECT_EQ(livingLog.hits, (std::vector<std::string>{BuffHit(*figure, 3, "3:5")}));
    revenge->End();

    CGdSpellBase* channel = CastBuff(kShieldChannel, TargetOf(*figure), figure->GetID());
    ASSERT_NE(channel, nullptr);
    CGdDamageList blow{{4, 100.0f}, {1, 0.0f}};
    channel->OnHitReceived(living, 1, blow);
    EXPECT_EQ(blow, (CGdDamageList{{4, 70.0f}, {1, 0.0f}}));
    const std::vector<std::string> share{BuffHit(*figure, 3, "4:10")};
    EXPECT_EQ(thirdLog.hits, share);
    EXPECT_EQ(std::vector<std::string>(livingLog.hits.begin() + 1, livingLog.hits.end()), share);
    EXPECT_EQ(std::vector<std::string>(undeadLog.hits.begin() + 1, undeadLog.hits.end()), share);
}

TEST_F(CombatBuffTest, RecordsRoundTripAndRefuseOtherVersions) {
    CGdFigure* figure = Protected();
    struct SCase {
        uint32_t spellId;
        const char* text;  // null: no part of its own
        size_t partSize;
    };
    const SCase cases[] = {
        {kBuffEndure, "CGdSpellEndure::CGdSpellEndure: savefile: wrong version!", 13},
        {kBuffDeathblows, "CGdSpellDeathblows::CGdSpellDeathblows: savefile: wrong version!", 5},
        {kBuffRedCloud, "CGdSpellRedCloud::CGdSpellRedCloud: savefile: wrong version!", 5},
        {kShieldVoodoo, "CGdSpellVoodoo::CGdSpellVoodoo: savefile: wrong version!", 5},
        {kShieldElemental, "CGdSpellElementalShield::CGdSpellElementalShield: savefile: wrong version!", 5},
        {kShieldRiposte, "CGdSpellRiposte::CGdSpellRiposte: savefile: wrong version!", 5},
        {kShieldHoly, "CGdSpellHolyRevenge::CGdSpellHolyRevenge: savefile: wrong version!", 9},
        {kShieldChannel, "CGdSpellChannelDamage::CGdSpellChannelDamage: savefile: wrong version!", 13},
        {kBuffShooting, nullptr, 0},
        {kBuffBerserk, nullptr, 0},
        {kBuffPenetrate, nullptr, 0},
    };
    for (const SCase& c : cases) {
        CGdSpellBase* spell = CastBuff(c.spellId, TargetOf(*figure), figure->GetID());
        ASSERT_NE(spell, nullptr) << c.spellId;
        const std::string bytes = BuffRecordOf(*spell);
        CBaseChecksum32 before;
        spell->Crc(before);
        CBaseStringTextOutput dump;
        spell->DebugDump(dump);
        spell->End();
        delete spell;
        {
            CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
            CGdEntity* read = CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
            EXPECT_TRUE(in.IsEof()) << c.spellId;
            EXPECT_EQ(BuffRecordOf(*read), bytes) << c.spellId;
            CBaseChecksum32 after;
            read->Crc(after);
            EXPECT_EQ(after.GetRegister(), before.GetRegister()) << c.spellId;
            CBaseStringTextOutput again;
            read->DebugDump(again);
            EXPECT_EQ(again.GetText(), dump.GetText()) << c.spellId;
            delete read;
        }
        if (!c.text) continue;
        std::string wrong = bytes;
        wrong[wrong.size() - c.partSize] = 2;
        CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
        try {
            delete CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
            ADD_FAILURE() << c.spellId << " was not thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST_F(CombatBuffTest, DumpsCarryTheirOwnFields) {
    CGdFigure* figure = Protected();
    const struct {
        uint32_t spellId;
        std::string tail;
    } cases[] = {
        {kBuffEndure,
         "EndTime: " + std::to_string(Now() + 10) + "\nCheckSteps: 4\nRange: 10\n# \\CGdSpellEndure #\n"},
        {kShieldHoly, "NormalDamage: 5\nUndeadDamage: 12\n# \\CGdSpellHolyRevenge #\n"},
        {kShieldChannel,
         "CurrentShieldStrength: 100\nMaxTargets: 5\nRange: 10\n# \\CGdSpellChannelDamage #\n"},
    };
    for (const auto& c : cases) {
        CGdSpellBase* spell = CastBuff(c.spellId, TargetOf(*figure), figure->GetID());
        ASSERT_NE(spell, nullptr);
        CBaseStringTextOutput text;
        spell->DebugDump(text);
        const std::string dump = text.GetText();
        ASSERT_GE(dump.size(), c.tail.size());
        EXPECT_EQ(dump.substr(dump.size() - c.tail.size()), c.tail) << c.spellId;
        spell->End();
    }
}

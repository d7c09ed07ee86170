// The hit-modifying spells in the stepped spell world: how they change the hits of their figure, when they
// end, and their records.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdSpellBitingWrath.h"
#include "GdSpellBloodCurse.h"
#include "GdSpellBloodOfAncestors.h"
#include "GdSpellFactory.h"
#include "GdSpellFrailty.h"
#include "GdSpellFrenzy.h"
#include "GdSpellMarkOfZirazod.h"
#include "GdSpellPetDamageContingent.h"
#include "GdSpellSalvoEffect.h"
#include "GdSpellTestKit.h"
#include "GtAttack.h"

namespace {
// All of these but kSalvoEffect are cast through CastHitSpell; the salvo effect is made by class
// name and takes its id as an extra argument. Each id needs its record in SpellRecords.
enum : uint32_t {
    kFrenzy = 360,
    kBitingWrath = 358,
    kFrailty = 355,
    kMark = 356,
    kBloodCurse = 346,
    kAncestors = 359,
    kPetContingent = 409,
    kSalvoEffect = 139,
};

// The fixture supplies the records and the helpers. Most tests do not stage a fight: they cast a
// spell on a figure, hand a damage list straight to OnHitDealt or OnHitReceived, and then compare
// the list, the figure's health and what is left of the spell. Amounts in the records are small so
// that pools run out within a few blows.
class HitModifierTest : public SpellWorldTest {
protected:
    // Pairs of parameter number and value, whose meaning depends on the spell. For Frenzy 51 is
    // the cap, 52 the growth per blow, 50 the pool and 31 the speed percent. 9 is a shield for
    // Biting Wrath and Blood Curse but the added damage for the salvo effect. 22 is the level
    // limit of Frailty.
    std::vector<FmtSpellRecord> SpellRecords() override {
        return {SpellTestRecord(kFrenzy, 0, {{51, 10}, {52, 4}, {50, 9}, {31, 20}, {21, 3000}}),
                SpellTestRecord(kBitingWrath, 0, {{9, 100}, {31, 50}, {21, 3000}}),
                SpellTestRecord(kFrailty, 0, {{9, 100}, {31, 50}, {21, 3000}, {22, 3}}),
                SpellTestRecord(kMark, 0, {{9, 100}, {31, 50}, {21, 3000}, {22, 3}}),
                SpellTestRecord(kBloodCurse, 0, {{9, 4}, {21, 3000}}),
                SpellTestRecord(kAncestors, 0, {{50, 100}, {21, 3000}}),
                SpellTestRecord(kPetContingent, 0, {{50, 50}}),
                SpellTestRecord(kSalvoEffect, 0, {{9, 3}})};
    }
    // The default source 0 means no caster, and the tests here leave it so. The result is null if
    // the factory makes nothing or something that is not a spell, so callers assert it first.
    CGdSpellBase* CastHitSpell(uint32_t spellId, const CGdTarget& target, uint32_t source = 0) {
        auto* spell = dynamic_cast<CGdSpellBase*>(
            CGdSpellFactory::GetInstance().Create(source, 1, 1.0f, spellId, target));
        if (spell) Watch(*spell);
        return spell;
    }
    static float HealthOf(CGdEntity& entity) { return entity.GetAspectHealth()->GetCurrent(); }
    // Counts down from the maximum, not from the current value, so a second call does not add up
    // with the first. Tests of healing need this room, because a figure at full health could not
    // show the gain.
    static void Wound(CGdEntity& entity, float by) {
        CGdAspectHealth* health = entity.GetAspectHealth();
        health->SetCurrent(health->GetMaximum() - by);
    }
};

// Saves with the same arguments that the tests later pass to CreateFromStream, so that records can
// be compared byte by byte.
std::string HitModifierRecordOf(const CGdEntity& spell) {
    CBaseMemoryStreamOutput out;
    spell.Save(out, 2, nullptr);
    return BytesOf(out);
}
}  // namespace

TEST_F(HitModifierTest, FrenzyBonusGrowsPerBlowAndItsPoolEndsItMidList) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    auto* frenzy = dynamic_cast<CGdSpellFrenzy*>(CastHitSpell(kFrenzy, TargetOf(*figure)));
    ASSERT_NE(frenzy, nullptr);
    // The 20 percent speed bonus shortens the figure's times to 1 - 0.2 = 0.8.
    EXPECT_EQ(figure->GetTimeFactor(), 0.8f);

    // The first blow passes unchanged because the bonus starts at 0. It is raised by 4 only
    // afterwards, for the next blow.
    CGdDamageList first{{1, 10.0f}, {2, 5.0f}};
    frenzy->OnHitDealt(victim, 1, first);
    EXPECT_EQ(first, (CGdDamageList{{1, 10.0f}, {2, 5.0f}}));
    // A blow at the buffed figure itself neither gets nor raises the bonus.
    CGdDamageList self{{1, 10.0f}};
    frenzy->OnHitDealt(figure, 1, self);
    EXPECT_EQ(self, (CGdDamageList{{1, 10.0f}}));
    // This blow gets the 4 earned by the first one, giving 14. The bonus then rises to 8 and the
    // pool falls from 9 to 5.
    CGdDamageList second{{1, 10.0f}};
    frenzy->OnHitDealt(victim, 2, second);
    EXPECT_EQ(second, (CGdDamageList{{1, 14.0f}}));
    EXPECT_EQ(frenzy->GetDamageAdditionalCurrent(), 8.0f);
    EXPECT_EQ(frenzy->GetDamageContingent(), 5.0f);

    // The pool (5) runs out on the first entry; the bonus still grows once, up to the cap.
    CGdDamageList third{{1, 10.0f}, {1, 10.0f}};
    frenzy->OnHitDealt(victim, 1, third);
    // The bonus is 8 but the pool holds only 5, so the first entry becomes 15 and the second gets
    // nothing. The bonus would grow to 12 and is held at the cap of 10.
    EXPECT_EQ(third, (CGdDamageList{{1, 15.0f}, {1, 10.0f}}));
    EXPECT_EQ(frenzy->GetDamageAdditionalCurrent(), 10.0f);
    EXPECT_TRUE(frenzy->IsEnded());
    // When the spell ends it must also take back its speed bonus, or the figure would stay fast
    // for good.
    EXPECT_EQ(frenzy->GetFightSpeedBonusPercent(), 0.0f);
    EXPECT_EQ(figure->GetFigureFlags() & CGdFigure::FLAG_TIME_FACTORS, 0u);
    EXPECT_EQ(notes.Of("effect").size(), 3u);
}

TEST_F(HitModifierTest, SpellsWithoutAFigureToActOnEndAtOnce) {
    CGdBuilding* keep = Keep(30.0f, 30.0f, 2);
    const CGdTarget nowhere(CMatVector2(5.0f, 5.0f));
    // Both ways of having no figure are covered: a bare position, and a building, which is an
    // entity but not a figure.
    const struct {
        uint32_t spell;
        CGdTarget target;
    } cases[] = {{kFrenzy, nowhere},     {kFrailty, nowhere},      {kFrailty, TargetOf(*keep)},
                 {kBloodCurse, nowhere}, {kMark, TargetOf(*keep)}, {kBitingWrath, nowhere},
                 {kAncestors, nowhere},  {kPetContingent, nowhere}};
    for (const auto& c : cases) {
        CGdSpellBase* spell = CastHitSpell(c.spell, c.target);
        ASSERT_NE(spell, nullptr) << c.spell;
        EXPECT_TRUE(spell->IsEnded()) << c.spell;
        // An ended spell must leave no event behind that would wake it later. The object itself
        // still exists, as no step has passed since the cast.
        EXPECT_TRUE(EventsOf(*spell).empty()) << c.spell;
    }
}

TEST_F(HitModifierTest, BitingWrathKeepsItsShareOfPhysicalBlowsAndHealsTheRest) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    // Leaves room for the healing checked below, which a full health bar would hide.
    Wound(*figure, 50.0f);
    const float before = HealthOf(*figure);
    auto* wrath = dynamic_cast<CGdSpellBitingWrath*>(CastHitSpell(kBitingWrath, TargetOf(*figure)));
    ASSERT_NE(wrath, nullptr);
    CGdDamageList blow{{1, 10.0f}, {2, 6.0f}};
    wrath->OnHitDealt(victim, 1, blow);
    // Half of the type 1 damage, 5 of 10, stays in the blow and the other 5 heals the figure. The
    // type 2 entry is left alone.
    EXPECT_EQ(blow, (CGdDamageList{{1, 5.0f}, {2, 6.0f}}));
    EXPECT_EQ(HealthOf(*figure), before + 5.0f);
    // Spell hits pass unchanged.
    CGdDamageList spellHit{{1, 10.0f}};
    wrath->OnHitDealt(victim, 3, spellHit);
    EXPECT_EQ(spellHit, (CGdDamageList{{1, 10.0f}}));
    // Only the 5 points turned into healing were taken from the shield of 100. The spell hit, kind
    // 3, took nothing.
    EXPECT_EQ(wrath->GetDamageShield(), 95.0f);
}

TEST_F(HitModifierTest, FrailtyRaisesEveryPartAndMarkOfZirazodOnlyBlood) {
    CGdFigure* attacker = Figure(22.0f, 20.0f, 2);
    // The same hit goes through both spells, so the difference in the result comes from the spell
    // alone. Each round uses a figure of its own, which keeps the two effects apart.
    for (uint32_t spellId : {kFrailty, kMark}) {
        CGdFigure* figure = Figure(20.0f, 20.0f, 1);
        CGdSpellBase* spell = CastHitSpell(spellId, TargetOf(*figure));
        ASSERT_NE(spell, nullptr);
        CGdDamageList hit{{1, 10.0f}, {8, 4.0f}};
        spell->OnHitReceived(attacker, 2, hit);
        // At 50 percent 10 becomes 15 and 4 becomes 6. Frailty raises both entries, the Mark only
        // the one of type 8.
        const CGdDamageList expected =
            spellId == kFrailty ? CGdDamageList{{1, 15.0f}, {8, 6.0f}} : CGdDamageList{{1, 10.0f}, {8, 6.0f}};
        EXPECT_EQ(hit, expected) << spellId;
        // The figure striking itself changes nothing.
        CGdDamageList self{{8, 4.0f}};
        spell->OnHitReceived(figure, 2, self);
        EXPECT_EQ(self, (CGdDamageList{{8, 4.0f}})) << spellId;
    }
    // Above the level limit (3) the figure shrugs Frailty off.
    CGdSpellBase* resisted = CastHitSpell(kFrailty, TargetOf(*Figure(20.0f, 24.0f, 1, 4)));
    ASSERT_NE(resisted, nullptr);
    // The figure's level is 4. The spell object is still made and returned, but it has already
    // ended.
    EXPECT_TRUE(resisted->IsEnded());
    EXPECT_EQ(notes.Of("link").size(), 1u);
}

TEST_F(HitModifierTest, BloodCurseHitsTheCursedFigureUpToItsShield) {
    CGdFigure* cursed = Figure(20.0f, 20.0f, 1);
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    const float before = HealthOf(*cursed);
    CGdSpellBase* curse = CastHitSpell(kBloodCurse, TargetOf(*cursed));
    ASSERT_NE(curse, nullptr);
    CGdDamageList blow{{1, 6.0f}, {4, 4.0f}};
    curse->OnHitDealt(victim, 1, blow);
    // The curse reads the blow without altering it, so the victim's damage stays the same.
    EXPECT_EQ(blow, (CGdDamageList{{1, 6.0f}, {4, 4.0f}}));
    // The blow totals 10 but the shield holds 4, so the cursed figure loses 4. That empties the
    // shield and ends the spell.
    EXPECT_FLOAT_EQ(HealthOf(*cursed), before - 4.0f);
    EXPECT_TRUE(curse->IsEnded());
}

TEST_F(HitModifierTest, BloodOfAncestorsSwallowsAMeleeHitAndHealsTwice) {
    // Far above its attacker's level the figure's effect is never shrugged off.
    CGdFigure* figure = Figure(20.0f, 20.0f, 1, 4);
    CGdFigure* attacker = Figure(22.0f, 20.0f, 2);
    // Room for 100 points, so that the healing of 60 below is not cut off at the maximum.
    Wound(*figure, 100.0f);
    const float before = HealthOf(*figure);
    auto* spell = dynamic_cast<CGdSpellBloodOfAncestors*>(CastHitSpell(kAncestors, TargetOf(*figure)));
    ASSERT_NE(spell, nullptr);
    CGdDamageList ranged{{1, 30.0f}};
    // Hit kind 2 is ranged and passes untouched. It takes nothing from the pool either, as the sum
    // below shows.
    spell->OnHitReceived(attacker, 2, ranged);
    EXPECT_EQ(ranged, (CGdDamageList{{1, 30.0f}}));
    CGdDamageList hit{{1, 20.0f}, {4, 10.0f}};
    spell->OnHitReceived(attacker, 1, hit);
    EXPECT_TRUE(hit.empty());
    // The hit of 20 + 10 = 30 is swallowed whole and healed twice over, which gives 60. The pool
    // pays the plain 30, going from 100 to 70.
    EXPECT_EQ(HealthOf(*figure), before + 60.0f);
    EXPECT_EQ(spell->GetDamageContingent(), 70.0f);
    // A hit beyond the pool (70 of 90) loses the difference (20), taken from the front, as the game does.
    CGdDamageList big{{1, 50.0f}, {4, 40.0f}};
    spell->OnHitReceived(attacker, 1, big);
    EXPECT_EQ(big, (CGdDamageList{{1, 30.0f}, {4, 40.0f}}));
    EXPECT_TRUE(spell->IsEnded());
}

TEST_F(HitModifierTest, PetContingentLetsTheLastHitThroughAndThenDestroysThePet) {
    CGdFigure* pet = Figure(20.0f, 20.0f, 1);
    CGdFigure* victim = Figure(22.0f, 20.0f, 2);
    CGdSpellBase* spell = CastHitSpell(kPetContingent, TargetOf(*pet));
    ASSERT_NE(spell, nullptr);
    // The record has no duration, so nothing is scheduled. The spell waits for its figure's hits
    // and ends through them.
    EXPECT_TRUE(EventsOf(*spell).empty());
    CGdDamageList first{{1, 30.0f}};
    spell->OnHitDealt(victim, 1, first);
    // 30 of the pool's 50 are used, so 20 remain and the pet lives on.
    EXPECT_TRUE(pet->IsAlive());
    CGdDamageList last{{1, 30.0f}};
    spell->OnHitDealt(victim, 1, last);
    // The hit is not cut down to the 20 left in the pool: all 30 go through before the pet is
    // destroyed.
    EXPECT_EQ(last, (CGdDamageList{{1, 30.0f}}));
    EXPECT_TRUE(spell->IsEnded());
    EXPECT_EQ(HealthOf(*pet), 0.0f);
}

TEST_F(HitModifierTest, SalvoEffectIsMadeByClassAndRaisesRangedAttacksOnly) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    // The record id comes last here, after the target, while Create takes it before the target.
    // The result is a plain entity and has to be cast to the spell class.
    CGdEntity* made = CGdSpellFactory::GetInstance().CreateOfClass("CGdSpellSalvoEffect", figure->GetID(), 1,
                                                                   1.0f, TargetOf(*figure), kSalvoEffect);
    auto* salvo = dynamic_cast<CGdSpellSalvoEffect*>(made);
    ASSERT_NE(salvo, nullptr);
    EXPECT_TRUE(salvo->ModifiesAttacks());
    std::vector<CGtAttack> attacks(5);
    // Types 3, 4 and 10 are the ranged ones that must be raised. 1 and 2 are there to show that
    // other weapons stay as they are.
    const uint8_t types[] = {1, 3, 4, 10, 2};
    for (size_t i = 0; i < attacks.size(); ++i) {
        attacks[i].SetWeaponType(types[i]);
        // Each entry is a damage type with its lowest and highest amount. The second has equal
        // ends, so it must stay a fixed amount after the raise.
        attacks[i].GetDamage() = {{1, 2.0f, 4.0f}, {4, 1.0f, 1.0f}};
    }
    salvo->ModifyAttacks(attacks);
    for (size_t i = 0; i < attacks.size(); ++i) {
        const bool raised = types[i] == 3 || types[i] == 4 || types[i] == 10;
        const float add = raised ? 3.0f : 0.0f;
        // The 3 is added to both ends of every entry, not shared between them: 2 to 4 becomes 5 to
        // 7, and 1 becomes 4.
        EXPECT_EQ(attacks[i].GetDamage(),
                  (std::vector<CGtAttack::SDamage>{{1, 2.0f + add, 4.0f + add}, {4, 1.0f + add, 1.0f + add}}))
            << int(types[i]);
    }
}

TEST_F(HitModifierTest, RecordsRoundTripAndRefuseOtherVersions) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    auto* frenzy = dynamic_cast<CGdSpellFrenzy*>(CastHitSpell(kFrenzy, TargetOf(*figure)));
    ASSERT_NE(frenzy, nullptr);
    CGdDamageList blow{{1, 1.0f}};
    // One blow raises the bonus from 0 to 4 first, so the record has to carry changed state and
    // not just the values a fresh spell would have.
    frenzy->OnHitDealt(Figure(22.0f, 20.0f, 2), 1, blow);
    // partSize is the length of the class's own part, which closes the record and starts with its
    // version byte. For Frenzy 21 fits that byte and the five 4-byte values its dump lists: 1 + 5
    // * 4. A new saved field therefore changes the number here.
    struct SCase {
        CGdEntity* spell;
        const char* text;  // null: no part of its own
        size_t partSize;
    };
    // All the spells are alive before the first is checked. Each sits on a figure of its own, so
    // that they do not affect one another.
    const SCase cases[] = {
        {frenzy, "CGdSpellFrenzy::CGdSpellFrenzy: savefile: wrong version!", 21},
        {CastHitSpell(kBitingWrath, TargetOf(*Figure(20.0f, 21.0f, 1))),
         "CGdSpellBitingWrath::CGdSpellBitingWrath: savefile: wrong version!", 9},
        {CastHitSpell(kFrailty, TargetOf(*Figure(20.0f, 22.0f, 1))),
         "CGdSpellFrailty::CGdSpellFrailty: savefile: wrong version!", 9},
        {CastHitSpell(kMark, TargetOf(*Figure(20.0f, 23.0f, 1))),
         "CGdSpellMarkOfZirazod::CGdSpellMarkOfZirazod: savefile: wrong version!", 9},
        {CastHitSpell(kBloodCurse, TargetOf(*Figure(20.0f, 24.0f, 1))),
         "CGdSpellBloodCurse::CGdSpellBloodCurse: savefile: wrong version!", 5},
        {CastHitSpell(kAncestors, TargetOf(*Figure(20.0f, 25.0f, 1))),
         "CGdSpellBloodOfAncestors::CGdSpellBloodOfAncestors: savefile: wrong version!", 5},
        {CastHitSpell(kPetContingent, TargetOf(*Figure(20.0f, 26.0f, 1))),
         "CGdSpellPetDamageContingent::CGdSpellPetDamageContingent: savefile: wrong version!", 5},
        {CGdSpellFactory::GetInstance().CreateOfClass("CGdSpellSalvoEffect", 0, 1, 1.0f,
                                                      TargetOf(*Figure(20.0f, 27.0f, 1)), kSalvoEffect),
         nullptr, 0},
    };
    for (const SCase& c : cases) {
        const std::string name = c.text ? c.text : "CGdSpellSalvoEffect";
        ASSERT_NE(c.spell, nullptr) << name;
        const std::string bytes = HitModifierRecordOf(*c.spell);
        CBaseChecksum32 before;
        c.spell->Crc(before);
        // The record and the checksum have been taken, so the copy read below can stand in for the
        // original. The pointer in the case must not be used after this.
        delete c.spell;
        {
            CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
            CGdEntity* read = CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
            EXPECT_TRUE(in.IsEof()) << name;
            // Saving the copy again must give the same bytes, which also covers fields that have
            // no getter to compare. The checksum is compared separately because it need not cover
            // everything in the record.
            EXPECT_EQ(HitModifierRecordOf(*read), bytes) << name;
            CBaseChecksum32 after;
            read->Crc(after);
            EXPECT_EQ(after.GetRegister(), before.GetRegister()) << name;
            delete read;
        }
        // Without a part of its own the class has no version byte to spoil.
        if (!c.text) continue;
        std::string wrong = bytes;
        // Counts back from the end to the version byte of the class's own part. The base part
        // before it stays intact, so the error must come from the class named in the text.
        wrong[wrong.size() - c.partSize] = 2;
        CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
        try {
            delete CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
            // Reached only if the bad record was accepted. The failure is noted without stopping,
            // so the remaining classes are still tried.
            ADD_FAILURE() << name << " was not thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST_F(HitModifierTest, FrenzyDumpsItsCapWithoutAColon) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    CGdSpellBase* frenzy = CastHitSpell(kFrenzy, TargetOf(*figure));
    ASSERT_NE(frenzy, nullptr);
    CBaseStringTextOutput text;
    frenzy->DebugDump(text);
    const std::string dump = text.GetText();
    // The checksum is worked out here, not written as a fixed number, so the expected text follows
    // whatever the spell's state gives.
    CBaseChecksum32 crc;
    frenzy->Crc(crc);
    // rfind with start 0 can match only at the very beginning, so a result of 0 means that the
    // dump starts with this text.
    EXPECT_EQ(
        dump.rfind("# CGdSpellFrenzy #\nCrc: " + std::to_string(crc.GetRegister()) + "\n# CGdSpellBase #\n",
                   0),
        0u);
    // The figures are those of the record, with the current bonus still 0 since no blow has been
    // dealt. The text in between, from the base class, is left unchecked.
    const std::string tail =
        "# \\CGdSpellBase #\nDamageAdditionalCap 10\nDamageAdditionalCurrent: 0\nDamageAdditionalIncrement: "
        "4\n"
        "DamageContingent: 9\nFightSpeedBonusPercent: 20\n# \\CGdSpellFrenzy #\n";
    // Must be fatal, since the subtraction in the next line would wrap around for a dump shorter
    // than the tail.
    ASSERT_GE(dump.size(), tail.size());
    EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
}

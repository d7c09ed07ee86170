/*
 * Checks how AbilityParameters.xml files turn into one table per ability kind, read through
 * CResMain. A test writes its files below the root folders first and calls Db() afterwards, then
 * looks abilities up by id. Expected values are spelled as a type and two 32-bit words, so floats
 * are compared by their bits and packed fields by their position. The second test covers several
 * roots and what happens when they share ids or cannot be read.
 */
#include "ResAbilityParameterTables.h"
#include "ResDatabaseFixture.h"

namespace {
class ResAbilityParameterTest : public ResDatabaseTest {
protected:
    // Takes a pointer to the getter, so one helper serves the various kinds. A missing ability is
    // reported with its id, and the default parameter is returned so the test can go on.
    CResAbilityParameter Get(bool (CResMain::*get)(int32_t, CResAbilityParameter&) const, int32_t ability) {
        CResAbilityParameter out;
        EXPECT_TRUE((Db().*get)(ability, out)) << ability;
        return out;
    }
};

CResAbilityParameter Float1(uint8_t type, float value) {
    // The float goes into the first word as its bit pattern, which makes later comparisons exact
    // to the last bit.
    return {type, std::bit_cast<uint32_t>(value), 0};
}

// An ability id appears once in this text, so a value found under an id can come from one element
// only. The irregular parts are deliberate: the empty on-figure-die element, the commented-out
// entry, the element called Other, the missing or empty spell ids, and the mixed spelling of type
// names.
const char* const kBaseFile = R"(<?xml version="1.0"?>
<AbilityParameters>
 <parameters>
  <AbilityLifestealer>
   <LifestealerParameter abilityid="10" value="25"/>
   <LifestealerParameter abilityid="40" value="5"/>
  </AbilityLifestealer>
  <AbilityRegeneration><RegenerationParameter abilityid="11" ManaValue="50" HealthValue="19"/></AbilityRegeneration>
  <AbilityDamagegain>
   <DamagegainParameter abilityid="12" value="25" DamagegainType="DEMONIC"/>
   <DamagegainParameter abilityid="13" value="25" DamagegainType="undead"/>
   <DamagegainParameter abilityid="14" value="19" DamagegainType="BUILDING"/>
  </AbilityDamagegain>
  <AbilityHitback><HitbackParameter abilityid="15" spellid="70000"/></AbilityHitback>
  <AbilityOnFigureDie></AbilityOnFigureDie>
  <AbilityOnBuildingCrush><Parameter abilityid="16" spellid="501"/></AbilityOnBuildingCrush>
  <AbilitySalvoSpell><SalvoSpellParameter abilityid="17" targets="65541"/></AbilitySalvoSpell>
  <AbilityAuraSpell>
   <AuraSpellParameter abilityid="18" recasttime="2000" range="15" spellid="700"/>
   <!-- <AuraSpellParameter abilityid="99" recasttime="1" range="1" spellid="1"/> -->
   <AuraSpellParameter abilityid="19" recasttime="2000" range="15"/>
   <AuraSpellParameter abilityid="20" recasttime="1" range="2" spellid=""/>
   <Other abilityid="21" recasttime="3" range="4" spellid="5"/>
  </AbilityAuraSpell>
  <AbilityPermaSpell><PermaSpellParameter abilityid="22" spellid="800"/></AbilityPermaSpell>
  <AbilityKillResult>
   <KillresultParameter abilityid="23" ManaValue="5" HealthValue="7.5" type="PERMANENT"/>
   <KillresultParameter abilityid="24" ManaValue="1" HealthValue="2" type="CURRENT"/>
   <KillresultParameter abilityid="25" ManaValue="1" HealthValue="2" type="permanent"/>
  </AbilityKillResult>
  <AbilityHateModifier><HateModfierParameter abilityid="26" value="-50"/></AbilityHateModifier>
  <AbilityDeathSummoning><DeathSummoningParameter abilityid="27" npc_unit_id="1234" count="3"/></AbilityDeathSummoning>
  <AbilitySalvoProjectiles><SalvoProjectilesParameter abilityid="28" targets="4"/></AbilitySalvoProjectiles>
  <AbilityEffectbonus>
   <Effectbonus abilityid="29" value="10" BonusType="armorPierce"/>
   <Effectbonus abilityid="30" value="10" BonusType="nonsense"/>
  </AbilityEffectbonus>
  <AbilityResistance><ResistanceParameter abilityid="31" value="30" ResistanceType="projectile"/></AbilityResistance>
  <BindAbilityToSkill><BindAbilityToSkillParameter abilityid="32" skillid="9"/></BindAbilityToSkill>
 </parameters>
</AbilityParameters>
)";
}  // namespace

TEST_F(ResAbilityParameterTest, EveryKindKeepsItsNumbersAsTheFileGivesThem) {
    Write("base/data/AbilityParameters.xml", kBaseFile);
    const CResMain& db = Db();
    using P = CResAbilityParameter;
    using M = CResMain;
    // The file gives percentages: 25 is stored as 0.25.
    EXPECT_EQ(Get(&M::GetLifestealer, 10), Float1(0, 0.25f));
    // Mana fills the first word and health the second, both scaled by a hundredth.
    EXPECT_EQ(Get(&M::GetRegeneration, 11),
              (P{0, std::bit_cast<uint32_t>(0.5f), std::bit_cast<uint32_t>(0.19f)}));
    // Damage gain becomes a factor around 1: 25 gives 1 + 0.25 = 1.25. The type number stands for
    // the target class text.
    EXPECT_EQ(Get(&M::GetDamageGain, 12), Float1(19, 1.25f));
    // 1 + 19 × 0.01 evaluated in double and rounded once (single-precision steps give 1.19000006).
    EXPECT_EQ(Get(&M::GetDamageGain, 14), Float1(0, 1.1899999380111694f));
    // A spell id takes the whole second word, so 70000 fits although it is beyond 16 bits.
    EXPECT_EQ(Get(&M::GetHitback, 15), (P{0, 0, 70000}));
    EXPECT_EQ(Get(&M::GetSalvoSpell, 17), (P{0, 5, 0}));  // the low 16 bits of 65541
    // Two 16-bit values share the first word, the recast time low and the range high: 15 * 65536 +
    // 2000 = 985040. GetHigh1 takes the upper half out again.
    EXPECT_EQ(Get(&M::GetAuraSpell, 18), (P{0, 2000u | 15u << 16, 700}));
    EXPECT_EQ(Get(&M::GetAuraSpell, 18).GetHigh1(), 15);
    EXPECT_EQ(Get(&M::GetPermaSpell, 22), (P{0, 0, 800}));
    // Unlike the percentages above, these amounts are stored unscaled. PERMANENT maps to type 1
    // and CURRENT to 0.
    EXPECT_EQ(Get(&M::GetKillResult, 23),
              (P{1, std::bit_cast<uint32_t>(5.0f), std::bit_cast<uint32_t>(7.5f)}));
    EXPECT_EQ(Get(&M::GetKillResult, 24).type, 0);
    EXPECT_EQ(Get(&M::GetKillResult, 25).type, 2);  // any other text, lower case included
    // Also a factor around 1: -50 gives 1 - 0.5 = 0.5.
    EXPECT_EQ(Get(&M::GetHateModifier, 26), Float1(0, 0.5f));
    // Unit id low, count high: 3 * 65536 + 1234 = 197842.
    EXPECT_EQ(Get(&M::GetDeathSummoning, 27), (P{0, 1234u | 3u << 16, 0}));
    EXPECT_EQ(Get(&M::GetSalvoProjectiles, 28), (P{0, 4, 0}));
    // The factor is the single-precision 0.01: 10 of them round to 0.099999994, not 0.1.
    EXPECT_EQ(Get(&M::GetEffectBonus, 29), Float1(9, 0.09999999403953552f));
    // A lower-case name is accepted for this kind, while damage gain rejects the lower-case
    // "undead" of id 13.
    EXPECT_EQ(Get(&M::GetResistance, 31), Float1(5, 0.29999998211860657f));
    EXPECT_EQ(db.GetBoundSkill(32), 9u);
    // Ability 10 has no binding, and 0 is the answer for that.
    EXPECT_EQ(db.GetBoundSkill(10), 0u);

    // An empty kind element lends the next kind's elements: on-building-crush parameters read twice.
    EXPECT_EQ(Get(&M::GetOnFigureDie, 16), (P{0, 0, 501}));
    EXPECT_EQ(Get(&M::GetOnBuildingCrush, 16), (P{0, 0, 501}));
    // An element of another name among them is read as the same kind; the comment is not.
    EXPECT_EQ(Get(&M::GetAuraSpell, 21), (P{0, 3u | 4u << 16, 5}));

    struct Absent {
        const char* why;
        bool present;
    };
    // An entry that lacks a usable type or spell id is dropped as a whole. Kill results differ: id
    // 25 above keeps its unknown text as type 2. Id 10 exists as a lifestealer but not as
    // regeneration, since the kinds do not share a table.
    const Absent absent[] = {
        {"lower-case target class", db.HasDamageGain(13)},   {"aura without spellid", db.HasAuraSpell(19)},
        {"aura with an empty spellid", db.HasAuraSpell(20)}, {"commented out", db.HasAuraSpell(99)},
        {"unknown bonus type", db.HasEffectBonus(30)},       {"other kind", db.HasRegeneration(10)},
    };
    for (const Absent& a : absent) EXPECT_FALSE(a.present) << a.why;
    struct Present {
        const char* kind;
        bool present;
    };
    const Present present[] = {
        {"regeneration", db.HasRegeneration(11)},
        {"effect bonus", db.HasEffectBonus(29)},
        {"resistance", db.HasResistance(31)},
        {"damage gain", db.HasDamageGain(12)},
        {"lifestealer", db.HasLifestealer(10)},
        {"hitback", db.HasHitback(15)},
        {"salvo spell", db.HasSalvoSpell(17)},
        {"aura spell", db.HasAuraSpell(18)},
        {"perma spell", db.HasPermaSpell(22)},
        {"kill result", db.HasKillResult(23)},
        {"hate modifier", db.HasHateModifier(26)},
        {"death summoning", db.HasDeathSummoning(27)},
        {"salvo projectiles", db.HasSalvoProjectiles(28)},
        {"on figure die", db.HasOnFigureDie(16)},
        {"on building crush", db.HasOnBuildingCrush(16)},
    };
    for (const Present& p : present) EXPECT_TRUE(p.present) << p.kind;

    // Preset with values other than zero, so a failed lookup that wrote to its output would be
    // noticed. Callers can rely on their own default surviving.
    CResAbilityParameter untouched{7, 8, 9};
    EXPECT_FALSE(db.GetAuraSpell(19, untouched));
    EXPECT_EQ(untouched, (P{7, 8, 9}));
    // Unusable entries are skipped without raising an assertion box.
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(ResAbilityParameterTest, LaterRootsReplaceTheirIdsAndUnreadableFilesAddNothing) {
    Write("base/data/AbilityParameters.xml", kBaseFile);
    // Breaks off inside a tag, so the file cannot be parsed and id 41 must not appear.
    Write("addon1/data/AbilityParameters.xml",
          "<parameters><AbilityLifestealer><LifestealerParameter abilityid=\"41\"");
    Write("addon2/data/AbilityParameters.xml",
          "<other><AbilityLifestealer><LifestealerParameter abilityid=\"42\" "
          "value=\"1\"/></AbilityLifestealer></other>");
    // Here "parameters" is the root element itself, while the base file nests it inside
    // AbilityParameters; both forms are read.
    Write("mod/data/AbilityParameters.xml",
          "<parameters><AbilityLifestealer><LifestealerParameter abilityid=\"10\" value=\"50\"/>"
          "<LifestealerParameter abilityid=\"43\" value=\"30\"/></AbilityLifestealer></parameters>");
    const CResMain& db = Db();
    CResAbilityParameter p;
    // The base file gives 25 for id 10 and the mod file 50, so 0.5 shows that the later root won.
    ASSERT_TRUE(db.GetLifestealer(10, p));
    EXPECT_EQ(p.GetFloat1(), 0.5f);
    ASSERT_TRUE(db.GetLifestealer(40, p));
    // Id 40 is in the base file alone and survives. Its 5 percent lands one float step below
    // 0.05f, so the literal is written out in full.
    EXPECT_EQ(p.GetFloat1(), 0.04999999701976776f);
    EXPECT_TRUE(db.HasLifestealer(43));
    EXPECT_FALSE(db.HasLifestealer(41));
    EXPECT_FALSE(db.HasLifestealer(42));  // no "parameters" element
    // Ids 10, 40 and 43: replacing id 10 adds no second entry, and the two unusable files
    // contribute none.
    EXPECT_EQ(db.GetAbilityParameters().GetTable(CResAbilityParameterTables::KIND_LIFESTEALER).size(), 3u);
    EXPECT_TRUE(boxes.Requests().empty());
}

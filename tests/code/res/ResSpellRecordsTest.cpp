/*
 * Checks how attacks, spells, skills, abilities and heads are read from their binary records, and
 * what is computed from them afterwards. The Fmt structs hold the field values, FmtBlob turns them
 * into bytes, and the Res types read these through a ResTestStream. The version byte decides which
 * fields are present and, for some, how a value is treated, so several tests read the same data
 * under two versions. The last test fixes the error texts for unknown versions and for a truncated
 * record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "BaseStreamException.h"
#include "FmtResRecords.h"
#include "ResAbility.h"
#include "ResAttackManager.h"
#include "ResHead.h"
#include "ResSkill.h"
#include "ResSpell.h"
#include "ResSpellManager.h"
#include "ResTestStream.h"

namespace {
// Loads one attack and checks that the blob is used up. A field read with the wrong length is thus
// noticed even if the getters a test looks at still agree.
CGtAttack ReadAttack(const FmtAttack& a) {
    auto in = ResTestStream(FmtBlob(a));
    CGtAttack attack;
    attack.Load(in);
    EXPECT_TRUE(in.IsEof());
    return attack;
}

// Fills the fields with nonzero values, so that one which is skipped or reset shows up as 0 in the
// getters. Only the version differs between calls.
FmtAttack FullAttack(uint8_t version) {
    FmtAttack a;
    a.version = version;
    a.fightDuration = 1234;
    a.weaponType = 3;
    a.byte2 = 4;
    a.range0 = 1.5f;
    a.range1 = 8.25f;
    a.procSpell = 77;
    a.procChance = 15;
    a.procFactor = 0.75f;
    a.rodSpell = 88;
    a.rodPower = 2.5f;
    a.rightHanded = 1;
    a.damage = {{2, 10.0f, 20.0f}, {5, 1.0f, 3.0f}};
    return a;
}
}  // namespace

TEST(GtAttack, ReadsBothVersionsFieldByField) {
    const CGtAttack v2 = ReadAttack(FullAttack(2));
    // Version 2 rounds the stored 1234 to the nearest hundred; version 1 below returns it
    // unchanged.
    EXPECT_EQ(v2.GetFightDuration(), 1200u);
    EXPECT_EQ(v2.GetWeaponType(), 3);
    EXPECT_EQ(v2.GetSubType(), 4);
    EXPECT_EQ(v2.GetRange(0), 1.5f);
    EXPECT_EQ(v2.GetRange(1), 8.25f);
    EXPECT_EQ(v2.GetProcSpell(), 77u);
    EXPECT_EQ(v2.GetProcChance(), 15);
    EXPECT_EQ(v2.GetProcSpellPowerFactor(), 0.75f);
    EXPECT_EQ(v2.GetRodSpell(), 88u);
    EXPECT_EQ(v2.GetRodSpellPower(), 2.5f);
    EXPECT_EQ(v2.GetRightHanded(), 1u);
    EXPECT_EQ(v2.GetDamage(), (std::vector<CGtAttack::SDamage>{{2, 10.0f, 20.0f}, {5, 1.0f, 3.0f}}));

    const CGtAttack v1 = ReadAttack(FullAttack(1));  // the writer leaves out the rod fields
    EXPECT_EQ(v1.GetFightDuration(), 1234u);
    // The struct held 88 and 2.5, but version 1 has no place for them, so both getters must give
    // 0. The right hand value and the damage list must still be read from their correct places.
    EXPECT_EQ(v1.GetRodSpell(), 0u);
    EXPECT_EQ(v1.GetRodSpellPower(), 0.0f);
    EXPECT_EQ(v1.GetRightHanded(), 1u);
    EXPECT_EQ(v1.GetDamage().size(), 2u);
}

TEST(GtAttack, Version2RoundsFightDurationToTheNearestHundred) {
    const struct {
        uint8_t version;
        // Halves round up: 1449 gives 1400 and 1450 gives 1500. Below 50 the result is 0, so a
        // version 2 attack can report no duration although its record stored one.
        uint32_t stored, expected;
    } cases[] = {{2, 1449, 1400}, {2, 1450, 1500}, {2, 49, 0}, {2, 0, 0}, {1, 1449, 1449}};
    for (const auto& c : cases) {
        FmtAttack a;
        a.version = c.version;
        a.fightDuration = c.stored;
        EXPECT_EQ(ReadAttack(a).GetFightDuration(), c.expected) << int(c.version) << " " << c.stored;
    }
}

TEST(GtAttack, LoadReplacesAllAndClearEmpties) {
    // The object starts out with rod values and two damage entries. The second record is of
    // version 1 and names no rod spell, so the old 88 would survive if Load did not reset it, and
    // appending would leave three damage entries instead of one.
    CGtAttack attack = ReadAttack(FullAttack(2));
    FmtAttack other;
    other.version = 1;
    other.damage = {{9, 1.0f, 1.0f}};
    auto in = ResTestStream(FmtBlob(other));
    attack.Load(in);
    EXPECT_EQ(attack.GetRodSpell(), 0u);
    EXPECT_EQ(attack.GetDamage().size(), 1u);
    attack.Clear();
    EXPECT_EQ(attack.GetFightDuration(), 0u);
    EXPECT_TRUE(attack.GetDamage().empty());
}

TEST(ResAttackManager, AppendsAttacksInOrder) {
    FmtAttackList list;
    // The list has a version of its own, apart from that of each attack, so attacks of versions 1
    // and 2 can stand side by side in a version 1 list.
    list.attacks = {FullAttack(1), FullAttack(2)};
    list.attacks[1].procSpell = 5;
    auto in = ResTestStream(FmtBlob(list));
    CResAttackManager manager;
    manager.Load(in);
    EXPECT_EQ(manager.GetVersion(), 1);
    ASSERT_EQ(manager.GetAttacks().size(), 2u);
    EXPECT_EQ(manager.GetAttacks()[0].GetRodSpell(), 0u);
    EXPECT_EQ(manager.GetAttacks()[1].GetProcSpell(), 5u);
    EXPECT_TRUE(in.IsEof());
}

TEST(ResSpellManager, ReadsEntriesAndTellsTaughtSpells) {
    FmtSpellList list;
    // The third number decides whether HasSpell accepts an entry: 0 does not count. Entries are
    // kept as read, with spell 10 twice, and one entry with a nonzero third number is enough.
    list.entries = {{10, 1, 0}, {11, 2, 1}, {10, 3, 5}};
    auto in = ResTestStream(FmtBlob(list));
    const CResSpellManager spells(in);
    ASSERT_EQ(spells.GetEntries().size(), 3u);
    EXPECT_EQ(spells.GetEntries()[2], (CResSpellManager::SEntry{10, 3, 5}));
    EXPECT_TRUE(spells.HasSpell(11));
    EXPECT_TRUE(spells.HasSpell(10));  // the second entry of 10 has a third word
    EXPECT_FALSE(spells.HasSpell(12));

    FmtSpellList zero;
    zero.entries = {{10, 1, 0}};
    auto in2 = ResTestStream(FmtBlob(zero));
    EXPECT_FALSE(CResSpellManager(in2).HasSpell(10));
}

namespace {
CResSpell ReadSpell(const FmtSpellRecord& r) {
    auto in = ResTestStream(FmtBlob(r));
    CResSpell spell(in);
    EXPECT_TRUE(in.IsEof());
    return spell;
}
}  // namespace

TEST(ResSpell, ReadsEveryField) {
    FmtSpellRecord r;
    r.id = 4711;
    r.targetSide = 2;
    r.flags1 = 0x06;
    r.flags2 = 0x83;
    r.byte2 = 9;
    r.orderValue = 300;
    // This value and the 0x80 below have the top bit set. Read as signed bytes they would turn
    // into large numbers when widened, and the comparisons with 0xFEu and 0x80u would fail.
    r.byte3 = 0xFE;
    r.word2 = 12;
    r.byte4 = 0x80;
    r.string = "spell_x";
    // A parameter is kind, value and mode. Kind 9 appears twice, so three entries leave two in the
    // map, and the second one replaces value 5 by 6.
    r.parameters = {{9, 5, 3}, {1, 7, 1}, {9, 6, 3}};
    // The first number is the slot, given out of order on purpose, so storing the names by their
    // position in the list would fail.
    r.effects = {{5, "impact"}, {7, "missile"}, {8, "nowhere"}, {255, "far"}, {0, "zero"}};
    r.ids = {3, 1};
    const CResSpell s = ReadSpell(r);
    EXPECT_EQ(s.GetID(), 4711u);
    EXPECT_EQ(s.GetTargetSide(), 2u);
    EXPECT_EQ(s.GetFlags1(), 0x06);
    EXPECT_EQ(s.GetFlags2(), 0x83);
    EXPECT_EQ(s.GetByte2(), 9);
    EXPECT_EQ(s.GetOrderValue(), 300u);
    EXPECT_EQ(s.GetByte3(), 0xFEu);
    EXPECT_EQ(s.GetWord2(), 12u);
    EXPECT_EQ(s.GetByte4(), 0x80u);
    EXPECT_EQ(s.GetString(), "spell_x");
    ASSERT_EQ(s.GetParameters().size(), 2u);
    EXPECT_EQ(s.GetParameters().at(9), (CResSpell::SParameter{6, 3}));  // the later entry of a kind counts
    EXPECT_EQ(s.GetParameterValue(9, 1.0f, 1), 6.0f);
    // Effect slots 0 to 7; indices of 8 and above name no slot and are dropped.
    EXPECT_EQ(s.GetEffectName(0), "zero");
    EXPECT_EQ(s.GetEffectName(5), "impact");
    EXPECT_EQ(s.GetEffectName(7), "missile");
    EXPECT_EQ(s.GetEffectName(6), "");
    // Asking for a slot past the last one is allowed and gives an empty name, the same answer as
    // for the unfilled slot 6.
    EXPECT_EQ(s.GetEffectName(8), "");
    EXPECT_EQ(s.GetIds().GetIds(), (std::vector<uint32_t>{3, 1}));
    // Reading the record sets no display name, so the placeholder remains.
    EXPECT_EQ(s.GetName(), u"no string");
}

TEST(ResSpell, ParameterValuesByMode) {
    FmtSpellRecord r;
    // Again kind, value and mode. Kinds 1 to 5 use the mode of the same number; kinds 9 and 23 are
    // there because the mode 6 entries of kinds 44 and 45 build on them.
    r.parameters = {
        {1, 7, 1},      {2, 3, 2},      {3, 42, 3},    {4, 6, 4},   {5, 1000, 5}, {6, 1250, 5}, {7, 125, 5},
        {9, 4, 1},      {23, 10, 3},    {44, 3, 6},    {45, 2, 6},  {46, 5, 6},   {8, 9, 77},
    };
    const CResSpell s = ReadSpell(r);
    // Mode 5 treats a value up to 1000 as a percentage of the level: 3 × 1000 × 0.01 + 0.5 = 30.5,
    // cut to 30. The larger 1250 gives a fixed 250. For kind 7, 2.8f lies slightly below 2.8, so
    // in double the sum stays just under 4 and the floor is 3. Mode 6 multiplies another kind's
    // result: kind 44 at level 2 takes 2 × 4 = 8 from kind 9, times 3 is 24.
    const struct {
        uint8_t kind;
        float level;
        uint16_t argument;
        float expected;
    } cases[] = {
        {1, 2.5f, 0, 17.5f},       // level × v
        {2, 4.0f, 0, 6.0f},        // √level × v
        {3, 9.0f, 0, 42.0f},       // v
        {4, 9.0f, 3, 18.0f},       // v × argument
        {5, 3.0f, 0, 30.0f},       // floor(30.5)
        {6, 1.0f, 0, 250.0f},      // v − 1000, whatever the level
        {6, 17.0f, 0, 250.0f},
        {7, 2.8f, 0, 3.0f},        // 2.8f × 125 × 0.01 + 0.5 in double is 3.4999999…; float evaluation gives 4
        {44, 2.0f, 0, 24.0f},      // kind 9 at the same level (8) × 3
        {45, 2.0f, 0, 20.0f},      // kind 23 (10) × 2
        {46, 2.0f, 0, 0.0f},       // mode 6 only for 44 and 45
        {8, 2.0f, 0, 0.0f},        // unknown mode
        {99, 2.0f, 0, 0.0f},       // kind not present
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.GetParameterValue(c.kind, c.level, c.argument), c.expected) << int(c.kind) << " " << c.level;
    // GetParameterValue gives 0 both for a missing kind and for a value that works out to 0, so
    // presence has to be asked for separately.
    EXPECT_TRUE(s.HasParameter(44));
    EXPECT_FALSE(s.HasParameter(99));
}

TEST(ResSpell, HasZeroParameter5) {
    // The answer is true only if kind 5 is present and its computed value is 0. An empty list
    // gives false, although GetParameterValue would return 0 there too. The rounding examples use
    // level 1: 49 gives 0.99, which is cut to 0.
    const struct {
        std::vector<FmtSpellRecord::Parameter> parameters;
        bool expected;
    } cases[] = {
        {{}, false},
        {{{5, 0, 1}}, true},
        {{{5, 49, 5}}, true},   // floor(0.49 + 0.5) = 0
        {{{5, 50, 5}}, false},  // floor(1.0) = 1
        {{{5, 3, 3}}, false},
    };
    for (const auto& c : cases) {
        FmtSpellRecord r;
        r.parameters = c.parameters;
        EXPECT_EQ(ReadSpell(r).HasZeroParameter5(), c.expected);
    }
}

TEST(ResSkillAbilityHead, ReadEveryField) {
    FmtSkillRecord sk;
    sk.id = 31;
    sk.requiredSkill = 30;
    sk.bonus1 = 1;
    sk.bonus2 = 2;
    sk.bonus3 = 3;
    sk.skillsRequired = 4;
    sk.string1 = "s1";
    sk.string2 = "s2";
    // The ability keeps its 5 and drops the 6. In the spell entry below, the final 1 is what makes
    // HasSpell(100) true.
    sk.abilities = {{5, 6}};
    sk.spells.entries = {{100, 0, 1}};
    auto in = ResTestStream(FmtBlob(sk));
    const CResSkill skill(in);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(skill.GetID(), 31u);
    EXPECT_EQ(skill.GetRequiredSkill(), 30u);
    EXPECT_EQ(skill.GetBonus1(), 1);
    EXPECT_EQ(skill.GetBonus2(), 2);
    EXPECT_EQ(skill.GetBonus3(), 3);
    EXPECT_EQ(skill.GetSkillsRequired(), 4);
    EXPECT_EQ(skill.GetString1(), "s1");
    EXPECT_EQ(skill.GetString2(), "s2");
    EXPECT_EQ(skill.GetAbilities().GetIds(), (std::vector<uint32_t>{5}));
    EXPECT_TRUE(skill.GetSpellManager().HasSpell(100));

    // Both versions get the same values, but version 1 reports 0 for the byte. The strings must
    // match in both, which shows that the version decides correctly whether a byte is read before
    // them.
    for (uint8_t version : {1, 2}) {
        FmtAbilityRecord ab;
        ab.version = version;
        ab.id = 66;
        ab.byte = 9;
        ab.string1 = "first";
        ab.string2 = "second";
        auto ain = ResTestStream(FmtBlob(ab));
        const CResAbility ability(ain);
        EXPECT_TRUE(ain.IsEof());
        EXPECT_EQ(ability.GetID(), 66u);
        EXPECT_EQ(ability.GetByte(), version == 2 ? 9 : 0);
        EXPECT_EQ(ability.GetString1(), "first");
        EXPECT_EQ(ability.GetString2(), "second");
    }

    FmtHeadRecord hd;
    hd.id = 8;
    hd.kind = 3;
    hd.word1 = 11;
    hd.word2 = 12;
    hd.string = "head";
    hd.models = {{0, 1, 0, "heads/h8", ""}};
    auto hin = ResTestStream(FmtBlob(hd));
    const CResHead head(hin);
    EXPECT_TRUE(hin.IsEof());
    EXPECT_EQ(head.GetID(), 8u);
    EXPECT_EQ(head.GetWord1(), 11u);
    EXPECT_EQ(head.GetWord2(), 12u);
    EXPECT_EQ(head.GetString(), "head");
    EXPECT_EQ(head.GetModelList().GetModelName(1), "heads/h8");
}

TEST(ResHead, MaskFromKind) {
    const struct {
        uint8_t version, kind, mask;
    } cases[] = {{2, 3, 5}, {2, 9, 1}, {2, 0, 1}, {2, 1, 1}, {2, 4, 9}, {2, 2, 3}, {1, 4, 1}};
    for (const auto& c : cases) {
        FmtHeadRecord hd;
        hd.version = c.version;
        hd.kind = c.kind;
        auto in = ResTestStream(FmtBlob(hd));
        EXPECT_EQ(CResHead(in).GetMask(), c.mask) << int(c.version) << " " << int(c.kind);
    }
    EXPECT_EQ(CResHead().GetMask(), 1);
}

TEST(ResSpellRecords, VersionErrorTextsAreExact) {
    // Runs a read and turns its outcome into text. Stream errors get a prefix, so a failed read
    // cannot be mistaken for a refused version.
    auto text = [](const std::function<void()>& read) -> std::string {
        try {
            read();
        } catch (const CBaseStreamException& e) {
            return "stream error: " + e.GetMessage();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    };
    // Takes the record by value, so the version is changed in a copy. It works for any Fmt struct
    // with a version field.
    auto with = [](auto record, uint8_t version) {
        record.version = version;
        return FmtBlob(record);
    };
    FmtAttack attackV3;
    attackV3.version = 3;
    FmtAttackList managerV2;
    managerV2.version = 2;
    FmtAttackList badAttack;
    // The list itself has a valid version and only the attack inside is unknown. The expected text
    // therefore names CGtAttack: the manager passes the error on unchanged.
    badAttack.attacks = {attackV3};

    // The wording differs between types: the spell manager and the skill say "wrong file version!"
    // and end with a line break, the others do neither. Version 255 must appear as a number, so
    // the byte has to be widened before it is formatted.
    const struct {
        std::string blob;
        std::function<void(CBaseMemoryStreamInput&)> read;
        std::string expected;
    } cases[] = {
        {with(FmtSpellList{}, 2), [](auto& in) { CResSpellManager m(in); },
         "CResSpellManager::CResSpellManager: wrong file version! (Version: 2)\n"},
        {FmtBlob(attackV3), [](auto& in) { CGtAttack().Load(in); }, "CGtAttack::Load: unhandled version (Version: 3)"},
        {FmtBlob(managerV2), [](auto& in) { CResAttackManager().Load(in); },
         "CResAttackManager::Load: unhandled version (Version: 2)"},
        {FmtBlob(badAttack), [](auto& in) { CResAttackManager().Load(in); },
         "CGtAttack::Load: unhandled version (Version: 3)"},
        {with(FmtSpellRecord{}, 4), [](auto& in) { CResSpell s(in); }, "CResSpell::CResSpell: unhandled version (Version: 4)"},
        {with(FmtSkillRecord{}, 2), [](auto& in) { CResSkill s(in); },
         "CResSkill::CResSkill: wrong file version! (Version: 2)\n"},
        {with(FmtAbilityRecord{}, 3), [](auto& in) { CResAbility a(in); },
         "CResAbility::CResAbility: unhandled version (Version: 3)"},
        {with(FmtHeadRecord{}, 0), [](auto& in) { CResHead h(in); }, "CResHead::CResHead: unhandled version (Version: 0)"},
        {with(FmtSpellRecord{}, 255), [](auto& in) { CResSpell s(in); },
         "CResSpell::CResSpell: unhandled version (Version: 255)"},
    };
    for (const auto& c : cases) {
        auto in = ResTestStream(c.blob);
        EXPECT_EQ(text([&] { c.read(in); }), c.expected);
    }

    // Truncated records fail with the stream's error.
    const std::string spell = FmtBlob(FmtSpellRecord{});
    // One missing byte is enough: the version is known and the fields before the end read well, so
    // the failure comes from the last read.
    auto in = ResTestStream(spell.substr(0, spell.size() - 1));
    EXPECT_EQ(text([&] { CResSpell s(in); }), "stream error: Could not read all data!");
}

/*
 * Writes single item records with the Fmt structs, reads them back through the record constructors
 * and compares the getters with what was put in. Each test also checks that the stream is at its
 * end, which catches a reader that takes too few bytes even when the fields before that point are
 * right. Records with more than one version are read in both forms. No database is loaded, so
 * texts and set membership, which do not come from the record, show their defaults.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BaseStreamException.h"
#include "FmtResTableRecords.h"
#include "ResItemEquipment.h"
#include "ResItemGenericBase.h"
#include "ResItemGenericPrefix.h"
#include "ResItemGenericSuffix.h"
#include "ResItemMisc.h"
#include "ResItemSet.h"
#include "ResTestStream.h"

namespace {
// Fills the same fields for both versions, the flags too, so that any difference after reading
// comes from the version alone. The three stats differ from one another, which exposes swapped
// fields.
FmtItemEquipment FullEquipment(uint8_t version) {
    FmtItemEquipment e;
    e.version = version;
    e.id = 405;
    e.itemType = 4;
    e.stat1 = 11;
    e.stat2 = 12;
    e.stat3 = 13;
    e.word1 = 0xA1A2A3A4u;
    e.level = 17;
    e.word2 = 1;
    e.value1 = 300;
    e.value2 = 450;
    e.flags = 0x81;
    e.string1 = "s1";
    e.editorName = "Sword";
    e.editorGroup = "Weapons";
    e.editorSubgroup = "Blades";
    e.abilities = {{60, 9}, {61, 9}};
    FmtAttack attack;
    attack.fightDuration = 1500;
    attack.damage = {{1, 2.0f, 3.0f}};
    e.attacks.attacks = {attack};
    e.models = {{0, 1, 0, "items/sword", ""}};
    e.ids = {3, 8};
    return e;
}
}  // namespace

// The flags byte stands in the middle of the record. A reader that expected it in version 2 would
// take a byte of the next field and misread the strings after it, so the later checks guard the
// version test as well.
TEST(ResItemEquipment, ReadsEveryFieldAndVersionTwoHasNoFlagsByte) {
    for (uint8_t version : {uint8_t(2), uint8_t(3)}) {
        SCOPED_TRACE(int(version));
        auto in = ResTestStream(FmtBlob(FullEquipment(version)));
        CResItemEquipment item(in);
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(item.GetID(), 405u);
        EXPECT_EQ(item.GetItemType(), 4u);
        EXPECT_EQ(item.GetStat1(), 11);
        EXPECT_EQ(item.GetStat2(), 12);
        EXPECT_EQ(item.GetStat3(), 13);
        EXPECT_EQ(item.GetWord1(), 0xA1A2A3A4u);
        EXPECT_EQ(item.GetLevel(), 17);
        EXPECT_EQ(item.GetWord2(), 1u);
        EXPECT_EQ(item.GetValue1(), 300u);
        EXPECT_EQ(item.GetValue2(), 450u);
        // 0x81 sets the highest and the lowest bit of the byte; without a stored byte the getter
        // answers 0.
        EXPECT_EQ(item.GetFlags(), version == 3 ? 0x81 : 0);
        EXPECT_EQ(item.GetString1(), "s1");
        EXPECT_EQ(item.GetEditorName(), "Sword");
        EXPECT_EQ(item.GetEditorGroup(), "Weapons");
        EXPECT_EQ(item.GetEditorSubgroup(), "Blades");
        // Only the first number of each ability pair comes back as an id; the 9 is not part of the
        // list.
        EXPECT_EQ(item.GetAbilities().GetIds(), (std::vector<uint32_t>{60, 61}));
        ASSERT_EQ(item.GetAttacks().GetAttacks().size(), 1u);
        EXPECT_EQ(item.GetAttacks().GetAttacks()[0].GetDamage().size(), 1u);
        // The model is looked up by number, here the 1 in its entry, and not by its position in
        // the list, which would be 0.
        EXPECT_EQ(item.GetModelList().GetModelName(1), "items/sword");
        EXPECT_EQ(item.GetIds().GetIds(), (std::vector<uint32_t>{3, 8}));
        // Membership in a set is filled in from the set table, so a record read alone has none.
        EXPECT_EQ(item.GetItemSet(), 0u);
        // The placeholder for a name that no text has been assigned to.
        EXPECT_EQ(item.GetName(), u"no string");
    }
}

TEST(ResItemMisc, ReadsEveryField) {
    // Filled by position, so this line depends on the field order of FmtItemMisc.
    FmtItemMisc m{1, 77, 2, 10, 20, "s", "Potion", "Misc", "Drinks"};
    auto in = ResTestStream(FmtBlob(m));
    CResItemMisc item(in);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(item.GetID(), 77u);
    EXPECT_EQ(item.GetMiscKind(), 2u);
    EXPECT_EQ(item.GetValue1(), 10u);
    EXPECT_EQ(item.GetValue2(), 20u);
    EXPECT_EQ(item.GetString1(), "s");
    EXPECT_EQ(item.GetEditorName(), "Potion");
    EXPECT_EQ(item.GetEditorGroup(), "Misc");
    EXPECT_EQ(item.GetEditorSubgroup(), "Drinks");
}

// The record stores the flags byte from version 7 on in this pair of versions; the fields after it
// show that the reader stays in step without it.
TEST(ResItemGenericBase, ReadsEveryFieldAndVersionSixHasNoFlagsByte) {
    for (uint8_t version : {uint8_t(6), uint8_t(7)}) {
        SCOPED_TRACE(int(version));
        FmtItemGenericBase b;
        b.version = version;
        b.id = 9;
        b.itemClass = 5;
        b.kind = 13;
        // The three stats have different values so that a mix-up in their order is noticed by the
        // getters below.
        b.stat2PerLevel = 2.5f;
        b.stat3PerLevel = 3.5f;
        b.stat1PerLevel = 1.5f;
        b.startLevel = 4;
        b.word2 = 6;
        b.value1Base = 7;
        b.value2Base = 8;
        b.percent = 40;
        b.minLevel = 3;
        b.weight = 25;
        b.flags = 1;
        b.string1 = "s1";
        b.editorName = "Axe";
        b.editorGroup = "G";
        b.editorSubgroup = "S";
        b.attacks.attacks = {FmtAttack{}};
        b.models = {{0, 1, 0, "items/axe", ""}};
        b.ids = {3};
        auto in = ResTestStream(FmtBlob(b));
        // The 4 does not come from the stream: the caller hands it over and GetRootBit returns it
        // unchanged.
        CResItemGenericBase base(in, 4);
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(base.GetID(), 9u);
        EXPECT_EQ(base.GetItemClass(), 5u);
        EXPECT_EQ(base.GetKind(), 13u);
        EXPECT_EQ(base.GetStat1PerLevel(), 1.5f);
        EXPECT_EQ(base.GetStat2PerLevel(), 2.5f);
        EXPECT_EQ(base.GetStat3PerLevel(), 3.5f);
        EXPECT_EQ(base.GetStartLevel(), 4);
        EXPECT_EQ(base.GetWord2(), 6u);
        EXPECT_EQ(base.GetValue1Base(), 7u);
        EXPECT_EQ(base.GetValue2Base(), 8u);
        EXPECT_EQ(base.GetPercent(), 40);
        EXPECT_EQ(base.GetMinLevel(), 3);
        EXPECT_EQ(base.GetWeight(), 25);
        EXPECT_EQ(base.GetFlags(), version == 7 ? 1 : 0);
        EXPECT_EQ(base.GetEditorName(), "Axe");
        EXPECT_EQ(base.GetEditorSubgroup(), "S");
        EXPECT_EQ(base.GetAttacks().GetAttacks().size(), 1u);
        EXPECT_EQ(base.GetModelList().GetModelName(1), "items/axe");
        EXPECT_TRUE(base.GetIds().Has(3));
        EXPECT_EQ(base.GetRootBit(), 4);
    }
}

TEST(ResItemGenericPrefix, KeepsKindsAsASetAndTextsBySelectorPair) {
    FmtItemGenericPrefix p;
    p.id = 31;
    p.stat1Bonus = 1.0f;
    p.stat2Bonus = 2.0f;
    p.stat3Bonus = 3.0f;
    p.damageBonus = 4.0f;
    p.speedBonus = 5.0f;
    p.quality = 150.0f;
    p.weight = 12;
    p.flags = 3;
    p.editorName = "Sharp";
    // The repeated 7 and the falling order show that the reader drops duplicates and sorts: {7, 2,
    // 7} becomes {2, 7}.
    p.kinds = {7, 2, 7};
    auto in = ResTestStream(FmtBlob(p));
    CResItemGenericPrefix prefix(in, 2);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(prefix.GetID(), 31u);
    EXPECT_EQ(prefix.GetStat1Bonus(), 1.0f);
    EXPECT_EQ(prefix.GetStat3Bonus(), 3.0f);
    EXPECT_EQ(prefix.GetDamageBonus(), 4.0f);
    EXPECT_EQ(prefix.GetSpeedBonus(), 5.0f);
    EXPECT_EQ(prefix.GetQuality(), 150.0f);
    EXPECT_EQ(prefix.GetWeight(), 12);
    EXPECT_EQ(prefix.GetFlags(), 3);
    EXPECT_EQ(prefix.GetEditorName(), "Sharp");
    EXPECT_EQ(prefix.GetKinds(), (std::set<uint32_t>{2, 7}));
    EXPECT_TRUE(prefix.HasKind(7));
    EXPECT_FALSE(prefix.HasKind(3));
    EXPECT_EQ(prefix.GetRootBit(), 2);

    // Texts are keyed by the pair of selectors in its given order, so (1, 2) and (2, 1) are
    // separate entries. Setting (1, 2) again replaces both the text and the number beside it,
    // which leaves two entries and "keen" with 9.
    prefix.SetText(1, 2, u"sharp", 0);
    prefix.SetText(2, 1, u"other", 5);
    prefix.SetText(1, 2, u"keen", 9);
    ASSERT_EQ(prefix.GetTexts().size(), 2u);
    EXPECT_EQ(prefix.GetTexts().at({1, 2}), std::make_pair(std::u16string(u"keen"), 9u));
    // The entries are ordered by key, so (1, 2) comes first although (1, 2) was also the last to
    // be set.
    EXPECT_EQ(prefix.GetTexts().begin()->first, std::make_pair(1u, 2u));
}

TEST(ResItemGenericSuffix, ReadsProcsDamageAndAbilities) {
    FmtItemGenericSuffix s;
    s.id = 44;
    s.quality = 20.0f;
    s.procSpell = 700;
    s.procChance = 15;
    s.procPowerPerLevel = 0.5f;
    s.rodSpell = 701;
    s.rodPowerPerLevel = 0.25f;
    s.weight = 3;
    s.flags = 1;
    s.editorName = "of Fire";
    s.kinds = {4};
    // Two entries, to show that the damage list keeps its stored order and all three numbers of
    // each entry.
    s.damage = {{2, 1.0f, 2.0f}, {5, 3.0f, 4.0f}};
    s.abilities = {{90, 0}};
    auto in = ResTestStream(FmtBlob(s));
    CResItemGenericSuffix suffix(in, 8);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(suffix.GetID(), 44u);
    EXPECT_EQ(suffix.GetQuality(), 20.0f);
    EXPECT_EQ(suffix.GetProcSpell(), 700u);
    EXPECT_EQ(suffix.GetProcChance(), 15);
    EXPECT_EQ(suffix.GetProcPowerPerLevel(), 0.5f);
    EXPECT_EQ(suffix.GetRodSpell(), 701u);
    EXPECT_EQ(suffix.GetRodPowerPerLevel(), 0.25f);
    EXPECT_EQ(suffix.GetWeight(), 3);
    EXPECT_EQ(suffix.GetFlags(), 1);
    EXPECT_EQ(suffix.GetEditorName(), "of Fire");
    EXPECT_TRUE(suffix.HasKind(4));
    EXPECT_EQ(suffix.GetDamage(),
              (std::vector<CGtAttack::SDamage>{{2, 1.0f, 2.0f}, {5, 3.0f, 4.0f}}));
    EXPECT_EQ(suffix.GetAbilities().GetIds(), (std::vector<uint32_t>{90}));
    EXPECT_EQ(suffix.GetRootBit(), 8);
    // A suffix whose texts have not been set answers with this placeholder, not with an empty
    // string.
    EXPECT_EQ(suffix.GetDescription(), u"no description");
}

TEST(ResItemGenericClass, ReadsClassByteAndWeight) {
    // The numbers are chosen for their width: 70000 needs more than 16 bits, and 200 would turn
    // negative if the byte were read as signed.
    auto in = ResTestStream(FmtBlob(FmtItemGenericClass{70000, 200, 9}));
    CResItemGenericClass record(in);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(record.itemClass, 70000u);
    EXPECT_EQ(record.byte1, 200u);
    EXPECT_EQ(record.weight, 9);
}

TEST(ResItemSet, PacksBonusesAndReadsTheProcOnlyInVersionTwo) {
    for (uint8_t version : {uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE(int(version));
        FmtItemSet s;
        s.version = version;
        s.id = 5;
        // Each pair gives the number of pieces and then the amount. The getters count the three
        // bonuses from 0.
        s.bonuses = {{{2, 10}, {3, 0xABCD}, {4, 30}}};
        // The proc fields are set for both versions; in version 1 they are not part of the record,
        // and the getters must answer 0.
        s.procPieces = 4;
        s.procSpell = 800;
        s.procChance = 25;
        s.procPower = 1.5f;
        s.abilities = {{70, 2}, {71, 3}, {70, 5}};
        s.items = {12, 10, 12};
        auto in = ResTestStream(FmtBlob(s));
        CResItemSet set(in);
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(set.GetID(), 5u);
        // Piece count and amount share one word, with the amount in the upper 16 bits: (0xABCD <<
        // 16) | 3 is 0xABCD0003.
        EXPECT_EQ(set.GetBonus(1), 0xABCD0003u);
        EXPECT_EQ(set.GetBonusPieces(0), 2);
        EXPECT_EQ(set.GetBonusAmount(2), 30);
        EXPECT_EQ(set.GetProcPieces(), version == 2 ? 4 : 0);
        EXPECT_EQ(set.GetProcSpell(), version == 2 ? 800u : 0u);
        EXPECT_EQ(set.GetProcChance(), version == 2 ? 25 : 0);
        EXPECT_EQ(set.GetProcPower(), version == 2 ? 1.5f : 0.0f);
        // The first entry of an ability stays.
        EXPECT_EQ(set.GetAbilities(), (std::map<uint32_t, uint8_t>{{70, 2}, {71, 3}}));
        // Items form a set as well, so the second 12 has no effect and the order in the record is
        // lost.
        EXPECT_EQ(set.GetItems(), (std::set<uint32_t>{10, 12}));
    }
}

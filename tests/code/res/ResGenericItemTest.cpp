/*
 * Checks how a generic item, made of a base, a prefix, a suffix and a level, gets its stats,
 * values, attacks, abilities and ids, and how an item slot answers the same questions for
 * equipment, generic and misc items. Small builders turn definitions into record bytes; SetUp
 * packs these into table chunks and loads them, so that the ids used in the fixture tests name
 * records. The expected numbers follow from those records, so changing one in SetUp can move the
 * results of several tests. The two tests without the fixture cover the dump and the stream form,
 * which need no database.
 */
#include <algorithm>
#include <set>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "GtAttack.h"
#include "ResDatabaseFixture.h"
#include "ResItemSlot.h"
#include "ResTestStream.h"

namespace {
// The fields by which the kind and sort tests tell equipment apart. The constructor supplies the
// defaults, so a short list such as {101, 1} means flags 0, level 1 and value 10.
struct EquipmentDef {
    EquipmentDef(uint32_t id_, uint8_t itemType_, uint8_t flags_ = 0, uint16_t level_ = 1,
                  uint32_t value1_ = 10)
        : id(id_), itemType(itemType_), flags(flags_), level(level_), value1(value1_) {}
    uint32_t id;
    uint8_t itemType, flags;
    uint16_t level;
    uint32_t value1;
};

// Fields not set here keep the defaults of FmtItemEquipment.
std::string Equipment(const EquipmentDef& def) {
    FmtItemEquipment item;
    item.id = def.id;
    item.itemType = def.itemType;
    item.flags = def.flags;
    item.level = def.level;
    item.value1 = def.value1;
    return FmtBlob(item);
}

FmtAttack Attack(uint32_t fightDuration, std::vector<FmtDamage> damage) {
    FmtAttack attack;
    attack.fightDuration = fightDuration;
    attack.damage = std::move(damage);
    return attack;
}

std::string Misc(uint32_t id, uint8_t kind, uint32_t value1, uint32_t value2) {
    FmtItemMisc misc;
    misc.id = id;
    misc.miscKind = kind;
    misc.value1 = value1;
    misc.value2 = value2;
    return FmtBlob(misc);
}

// Asks for each number from 0 to 14 and gathers those answered with yes, so a comparison also
// catches a kind that is reported by mistake. No case below expects 0 or 14; they probe both ends.
std::set<int> KindsOf(const CResItemSlot& slot) {
    std::set<int> kinds;
    for (int test = 0; test <= 14; ++test)
        if (slot.IsKind(test)) kinds.insert(test);
    return kinds;
}

// The first constructor argument selects what the slot holds: 1 for equipment, 2 for a generic
// item, 3 for a misc item. Equipment is named by the item id and leaves the generic id at its
// default.
CResItemSlot EquipmentSlot(uint32_t id, uint16_t count = 1) {
    return CResItemSlot(1, id, CResGenericItemID(), count);
}
// The item id stays 0 here, as the generic id names the records.
CResItemSlot GenericSlot(const CResGenericItemID& id) {
    return CResItemSlot(2, 0, id, 1);
}

// Base 1 and its affixes carry the numbers of the formula tests; bases 201 to 216 have the kinds 1 to 16;
// equipment 101 to 111 the item types 1 to 11.
class ResGenericItemTest : public ResDatabaseTest {
protected:
    // The base class is set up first; then the records are gathered as byte strings, written by
    // GameData and loaded by Db, which must come last.
    void SetUp() override {
        ResDatabaseTest::SetUp();
        FmtItemGenericBase base;
        base.id = 1;
        base.kind = 3;
        base.stat1PerLevel = 10.0f;
        base.stat2PerLevel = 2.5f;
        base.stat3PerLevel = 4.0f;
        base.value1Base = 7;
        base.value2Base = 3;
        base.percent = 40;
        base.startLevel = 5;
        // Two attacks, so that the tests can show which affix effects reach only the first one.
        base.attacks.attacks = {Attack(1400, {{1, 10.0f, 20.0f}}), Attack(900, {{3, 5.0f, 5.0f}})};
        base.ids = {55};
        // Its start level of 30 serves the case in which the damage per cent no longer depends on
        // the level.
        FmtItemGenericBase late;
        late.id = 6;
        late.startLevel = 30;
        late.percent = 50;
        late.attacks.attacks = {Attack(1000, {{1, 10.0f, 10.0f}})};
        std::vector<std::string> bases = {FmtBlob(base), FmtBlob(late)};
        for (uint8_t kind = 1; kind <= 16; ++kind) {
            FmtItemGenericBase b;
            b.id = 200u + kind;
            b.kind = kind;
            bases.push_back(FmtBlob(b));
        }

        FmtItemGenericPrefix prefix;
        prefix.id = 2;
        prefix.stat1Bonus = 50.0f;
        prefix.stat2Bonus = 20.0f;
        prefix.stat3Bonus = -25.0f;
        prefix.damageBonus = 50.0f;
        prefix.speedBonus = 20.0f;
        prefix.quality = 150.0f;
        // A prefix with default bonuses and quality. Together with the bare suffix it gives the
        // tests the unaltered numbers of the base.
        FmtItemGenericPrefix plain;
        plain.id = 3;

        FmtItemGenericSuffix suffix;
        suffix.id = 4;
        suffix.quality = 100.0f;
        suffix.procSpell = 900;
        suffix.procChance = 15;
        suffix.procPowerPerLevel = 1.5f;
        suffix.rodSpell = 901;
        suffix.rodPowerPerLevel = 0.25f;
        suffix.damage = {{2, 3.0f, 4.0f}};
        suffix.abilities = {{600, 0}};
        FmtItemGenericSuffix bare;
        bare.id = 5;

        std::vector<std::string> equipment;
        // Ids and types run in step: item 105 has type 5.
        for (uint8_t type = 1; type <= 11; ++type) equipment.push_back(Equipment({100u + type, type}));
        FmtItemEquipment full;
        full.id = 100;
        full.itemType = 1;
        full.stat1 = 5;
        full.stat2 = 6;
        full.stat3 = 7;
        full.level = 8;
        full.value1 = 90;
        full.value2 = 91;
        full.abilities = {{601, 0}};
        full.ids = {56};
        full.attacks.attacks = {Attack(700, {})};
        equipment.push_back(FmtBlob(full));
        // The type is spelled out on each element because a range-for cannot deduce it from bare
        // braces. Items 120 to 122 share type 5 and differ in level and value for the sort test;
        // 112 differs from 104 only in its id and its flag.
        for (const EquipmentDef& def :
             {EquipmentDef{112, 4, 1}, EquipmentDef{120, 5, 0, 3, 10}, EquipmentDef{121, 5, 0, 9, 10},
              EquipmentDef{122, 5, 0, 9, 20}, EquipmentDef{123, 1, 0, 50, 10}})
            equipment.push_back(Equipment(def));
        // Makes equipment 100 a member of set 9, which the slot test reads back through the item.
        FmtItemSet set;
        set.id = 9;
        set.items = {100};

        GameData("base", {ResChunk(9001, 4, equipment), ResChunk(9030, 4, bases),
                          ResChunk(9031, 1, {FmtBlob(prefix), FmtBlob(plain)}),
                          ResChunk(9032, 1, {FmtBlob(suffix), FmtBlob(bare)}),
                          ResChunk(9034, 1, {Misc(200, 1, 40, 41), Misc(201, 0, 1, 1)}),
                          ResChunk(9056, 1, {FmtBlob(set)})});
        Db();
    }
};
}  // namespace

TEST_F(ResGenericItemTest, StatsAndValuesFollowTheLevelAndTheAffixes) {
    struct Case {
        CResGenericItemID id;
        uint16_t stat1, stat2, stat3;
        uint32_t value1, value2;
    };
    // At level 20 the stat1 numbers fit a per cent of 79: 10 * 20 * 0.79 is 158, and the prefix's
    // 50 per cent make it 237. Stat2 and stat3 do not use the per cent: 2.5 * 20 is 50, or 60 with
    // 20 per cent more, and 4 * 20 is 80, or 60 with 25 per cent less. At level 31 stat2 is 77.5
    // and is expected as 78.
    const Case cases[] = {
        {{1, 2, 4, 1}, 6, 3, 3, 19, 8},             // per cent 40 at level 1
        {{1, 2, 4, 30}, 450, 90, 90, 5775, 10312},  // per cent 100 at level 30
        {{1, 2, 4, 20}, 237, 60, 60, 385, 305},     // prefix quality 150 counts as 100
        {{1, 3, 5, 20}, 158, 50, 80, 35, 27},       // qualities 0: factor 0.25
        {{1, 3, 5, 31}, 316, 78, 124, 0, 0},        // the level tables end with 0 at level 31
        {{1, 3, 5, 40}, 484, 100, 160, 0, 0},       // beyond them: the entry of level 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id.GetPrefix() << " level " << c.id.GetLevel());
        EXPECT_EQ(c.id.GetStat1(), c.stat1);
        EXPECT_EQ(c.id.GetStat2(), c.stat2);
        EXPECT_EQ(c.id.GetStat3(), c.stat3);
        EXPECT_EQ(c.id.GetValue1(), c.value1);
        EXPECT_EQ(c.id.GetValue2(), c.value2);
    }
    EXPECT_TRUE(boxes.Requests().empty());
}

// The suffix damage joins the first attack only and stands before the base's own. The order of the
// entries matters, as whole vectors are compared.
TEST_F(ResGenericItemTest, AGenericWeaponTakesTheSuffixDamageAndProcsAndScalesByLevel) {
    using D = CGtAttack::SDamage;
    const std::vector<CGtAttack> full = CResGenericItemID(1, 2, 4, 10).GetAttacks();
    ASSERT_EQ(full.size(), 2u);
    // Damage factor 0.88 at level 10 (start level 5, per cent 40), then the prefix's 50 per cent.
    EXPECT_EQ(full[0].GetDamage(), (std::vector<D>{{2, 39.0f, 52.5f}, {1, 132.0f, 264.0f}}));
    // The prefix's damage bonus reaches the second attack as well: 5 * 10 * 0.88 is 44, and half
    // as much again is 66.
    EXPECT_EQ(full[1].GetDamage(), (std::vector<D>{{3, 66.0f, 66.0f}}));
    EXPECT_EQ(full[0].GetFightDuration(), 1100u);  // 1400 less 20 per cent is 1119.99..., to the nearest 100
    // The speed bonus stops at the first attack; otherwise 900 would shrink too.
    EXPECT_EQ(full[1].GetFightDuration(), 900u);
    EXPECT_EQ(full[0].GetProcSpell(), 900u);
    EXPECT_EQ(full[0].GetProcChance(), 15);
    // Powers grow with the level: 1.5 * 10 is 15 here, and 0.25 * 10 is 2.5 for the rod spell
    // below.
    EXPECT_EQ(full[0].GetProcSpellPowerFactor(), 15.0f);
    EXPECT_EQ(full[0].GetRodSpell(), 901u);
    EXPECT_EQ(full[0].GetRodSpellPower(), 2.5f);
    // Like the suffix damage, the proc belongs to the first attack only.
    EXPECT_EQ(full[1].GetProcSpell(), 0u);

    // Without a prefix: no speed and no damage bonus, and the prefix is not looked up.
    const std::vector<CGtAttack> plain = CResGenericItemID(1, 0, 4, 10).GetAttacks();
    ASSERT_EQ(plain.size(), 2u);
    // The suffix damage 3 to 4 gives 26.4 and 35.2 at level 10 and is expected as the whole
    // numbers 26 and 35. The prefix bonus comes after that step, which is why the case above has
    // 39 and 52.5, not 39.6 and 52.8.
    EXPECT_EQ(plain[0].GetDamage(), (std::vector<D>{{2, 26.0f, 35.0f}, {1, 88.0f, 176.0f}}));
    EXPECT_EQ(plain[0].GetFightDuration(), 1400u);
    EXPECT_EQ(plain[0].GetProcSpell(), 900u);
    EXPECT_TRUE(boxes.Requests().empty());

    // A start level of 30 or more: the per cent at every level.
    for (const auto& [level, amount] : {std::pair{uint16_t(4), 20.0f}, std::pair{uint16_t(20), 100.0f}})
        EXPECT_EQ(CResGenericItemID(6, 3, 5, level).GetAttacks()[0].GetDamage(),
                  (std::vector<D>{{1, amount, amount}}));
}

TEST_F(ResGenericItemTest, AbilitiesAndIdsAreEmptyForIdsThatNameNoRecordButOtherQueriesReport) {
    // The abilities come from suffix 4 and the ids in the next line from base 1.
    EXPECT_EQ(CResGenericItemID(1, 2, 4, 1).GetAbilities().GetIds(), std::vector<uint32_t>{600});
    EXPECT_EQ(CResGenericItemID(1, 2, 4, 1).GetIds().GetIds(), std::vector<uint32_t>{55});
    EXPECT_TRUE(CResGenericItemID(99, 2, 98, 1).GetAbilities().GetIds().empty());
    EXPECT_TRUE(CResGenericItemID(99, 2, 98, 1).GetIds().GetIds().empty());
    EXPECT_TRUE(boxes.Requests().empty());

    // Prefix and suffix exist here, so the missing base is the one cause of the message. The stat
    // itself falls back to 0.
    EXPECT_EQ(CResGenericItemID(99, 2, 4, 1).GetStat1(), 0);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"CResMain::ItemGenericBaseGet: illegal request (Item: 99)"});
}

TEST(ResGenericItemIDTest, TheDumpShowsTheFieldsAndTheChecksumOfTheStreamForm) {
    FmtBlobWriter form;
    // The checksum covers three 32-bit ids and a 16-bit level, 14 bytes in all. 70000 does not fit
    // into 16 bits, so a shortened id would show.
    form.U32(70000).U32(2).U32(3).U16(30);
    const CBaseChecksum32 crc(form.Data().data(), uint32_t(form.Data().size()), 0);
    CBaseStringTextOutput out;
    CResGenericItemID(70000, 2, 3, 30).DebugDump(out);
    EXPECT_EQ(out.GetText(), "# CResGenericItemID #\nCrc: " + std::to_string(crc.GetRegister()) +
                                 "\nID: 70000\nPrefix: 2\nSuffix: 3\nLevel: 30\n# \\CResGenericItemID #\n");
}

TEST(ResItemSlotTest, TheStreamFormIsTwentyTwoBytesBehindVersionOne) {
    FmtBlobWriter w;
    // The version byte and 21 bytes of fields make 22: one for the type, four for the item, twelve
    // for the three generic ids and two each for level and count.
    w.U8(1).U8(2).U32(77).U32(1).U32(2).U32(4).U16(10).U16(3);
    CBaseMemoryStreamInput in = ResTestStream(w.Data());
    const CResItemSlot slot(in);
    EXPECT_EQ(slot, CResItemSlot(2, 77, CResGenericItemID(1, 2, 4, 10), 3));
    EXPECT_EQ(in.BytesLeft(), 0u);

    CBaseMemoryStreamOutput out;
    slot.Save(out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize()), w.Data());

    FmtBlobWriter feed;
    // The checksum form differs from the stream form: it has no version, and the type takes four
    // bytes in place of one.
    feed.U32(2).U32(77).U32(1).U32(2).U32(4).U16(10).U16(3);
    CBaseChecksum32 crc;
    slot.Crc(crc);
    EXPECT_EQ(crc.GetRegister(),
              CBaseChecksum32(feed.Data().data(), uint32_t(feed.Data().size()), 0).GetRegister());

    FmtBlobWriter v2;
    // As long as a valid record, so that the version alone can cause the error and not a stream
    // that ends too soon.
    v2.U8(2).Zeros(21);
    CBaseMemoryStreamInput bad = ResTestStream(v2.Data());
    CResItemSlot kept = slot;
    try {
        kept.Load(bad);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CResItemSlot::Load: unhandled version! (Version: 2)");
    }
    // A load that fails on the version must leave the slot as it was.
    EXPECT_EQ(kept, slot);

    struct Empty {
        CResItemSlot slot;
        bool empty;
    };
    // A slot is empty when its type is 0 or its count is 0, whatever the other fields say; type 3
    // with one item left is not.
    for (const Empty& c : {Empty{CResItemSlot(), true}, Empty{CResItemSlot(1, 5, {}, 0), true},
                           Empty{CResItemSlot(0, 5, {}, 4), true}, Empty{CResItemSlot(3, 5, {}, 1), false}})
        EXPECT_EQ(c.slot.IsEmpty(), c.empty);
}

TEST_F(ResGenericItemTest, SlotQueriesAnswerForWhatTheSlotHolds) {
    const CResItemSlot equipment = EquipmentSlot(100), generic = GenericSlot({1, 2, 4, 20});
    const CResItemSlot misc(3, 200, {}, 2), empty;
    struct Case {
        const char* what;
        // A reference, so the slots above must outlive the table; as locals of the same test they
        // do.
        const CResItemSlot& slot;
        uint16_t stat1, stat2, stat3, level;
        uint32_t value1, value2, set;
        std::vector<uint32_t> abilities, ids;
        size_t attacks;
    };
    // The misc slot holds two items yet answers 40 and 41, so values are per item and not
    // multiplied by the count. The generic row repeats the level 20 numbers of the formula test.
    const Case cases[] = {
        {"equipment", equipment, 5, 6, 7, 8, 90, 91, 9, {601}, {56}, 1},
        {"generic", generic, 237, 60, 60, 20, 385, 305, 0, {600}, {55}, 2},
        {"misc", misc, 0, 0, 0, 0, 40, 41, 0, {}, {}, 0},
        {"empty", empty, 0, 0, 0, 0, 0, 0, 0, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.slot.GetStat1(), c.stat1);
        EXPECT_EQ(c.slot.GetStat2(), c.stat2);
        EXPECT_EQ(c.slot.GetStat3(), c.stat3);
        EXPECT_EQ(c.slot.GetLevel(), c.level);
        EXPECT_EQ(c.slot.GetValue1(), c.value1);
        EXPECT_EQ(c.slot.GetValue2(), c.value2);
        EXPECT_EQ(c.slot.GetItemSet(), c.set);
        EXPECT_EQ(c.slot.GetAbilities().GetIds(), c.abilities);
        EXPECT_EQ(c.slot.GetIds().GetIds(), c.ids);
        EXPECT_EQ(c.slot.GetAttacks().size(), c.attacks);
    }
    EXPECT_EQ(equipment.GetAttacks()[0].GetFightDuration(), 700u);
    EXPECT_TRUE(boxes.Requests().empty());
}

// One item can have several kinds but has just one sort group. Kinds 12 and 13 never serve as the
// group, and when type 10 loses kind 8 because none are left, its group drops from 8 to 6. A
// generic item without a prefix matches no kind and still sorts into group 11.
TEST_F(ResGenericItemTest, KindTestsAndSortGroupsClassifyEquipmentAndCompleteGenericItems) {
    struct Case {
        std::string what;
        CResItemSlot slot;
        std::set<int> kinds;
        uint32_t group;
    };
    std::vector<Case> cases = {
        {"type 1", EquipmentSlot(101), {2}, 2},
        {"type 2", EquipmentSlot(102), {9}, 9},
        {"type 3", EquipmentSlot(103), {10}, 10},
        {"type 4", EquipmentSlot(104), {1}, 1},
        {"type 5", EquipmentSlot(105), {4, 13}, 4},
        {"type 6", EquipmentSlot(106), {6, 13}, 6},
        {"type 7", EquipmentSlot(107), {7}, 7},
        {"type 8", EquipmentSlot(108), {3}, 3},
        {"type 9", EquipmentSlot(109), {5, 13}, 5},
        {"type 10", EquipmentSlot(110), {6, 8}, 8},
        {"type 11", EquipmentSlot(111), {11}, 11},
        {"flags bit 0", EquipmentSlot(112), {1, 12}, 1},
        {"type 10 none left", EquipmentSlot(110, 0), {6}, 6},
        {"type 5 none left", EquipmentSlot(105, 0), {4}, 4},
        {"incomplete generic", GenericSlot({203, 0, 4, 1}), {}, 11},
        {"misc kind 1", CResItemSlot(3, 200, {}, 1), {}, 100},
        {"misc kind 0", CResItemSlot(3, 201, {}, 1), {}, 101},
        {"empty", CResItemSlot(), {}, 0xFFFFFFFFu},
    };
    // Indexed by base kind minus one: kinds 3 and 4 share an entry, as do 5 and 6, and 12 to 16
    // are all alike. Each set contains 12, which plain equipment gets only through its flag.
    const std::vector<std::pair<std::set<int>, uint32_t>> byKind = {
        {{4, 12, 13}, 4}, {{7, 12}, 7},     {{1, 12}, 1},     {{1, 12}, 1},
        {{2, 12}, 2},     {{2, 12}, 2},     {{10, 12}, 10},   {{9, 12}, 9},
        {{3, 12}, 3},     {{6, 12, 13}, 6}, {{5, 12, 13}, 5}, {{6, 8, 12}, 8},
        {{6, 8, 12}, 8},  {{6, 8, 12}, 8},  {{6, 8, 12}, 8},  {{6, 8, 12}, 8},
    };
    for (uint32_t kind = 1; kind <= 16; ++kind)
        cases.push_back({"generic kind " + std::to_string(kind), GenericSlot({200 + kind, 2, 4, 1}),
                         byKind[kind - 1].first, byKind[kind - 1].second});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KindsOf(c.slot), c.kinds);
        EXPECT_EQ(c.slot.GetSortGroup(), c.group);
    }
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(ResGenericItemTest, InventoriesSortByGroupThenHigherLevelThenHigherValue) {
    // The input is mixed on purpose: the empty slot comes first and has to end up last, as its
    // group is the highest 32-bit number.
    std::vector<CResItemSlot> slots = {
        CResItemSlot(),     CResItemSlot(3, 201, {}, 1), EquipmentSlot(120), EquipmentSlot(123),
        EquipmentSlot(121), EquipmentSlot(104),          EquipmentSlot(122), CResItemSlot(3, 200, {}, 1),
    };
    std::stable_sort(slots.begin(), slots.end());
    std::vector<uint32_t> order;
    for (const CResItemSlot& slot : slots) order.push_back(slot.GetItem());
    // Group 1 (104) before group 2 (123, level 50); group 4 by level, then value: 122, 121, 120.
    EXPECT_EQ(order, (std::vector<uint32_t>{104, 123, 122, 121, 120, 200, 201, 0}));
    // Sorting requires a strict order, in which nothing comes before its equal; a comparison with
    // "less or equal" would break std::stable_sort.
    EXPECT_FALSE(EquipmentSlot(121) < EquipmentSlot(121));
}

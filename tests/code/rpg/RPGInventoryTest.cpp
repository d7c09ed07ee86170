/*
 * Checks how the item containers stack, search, sort and store their items. The base container
 * maps slot numbers to items and holds at most 20 of an item per slot; the mouse adds a source and
 * a spell, and the equipment adds rules on what each slot takes. Tests fill slots directly, run
 * operations and compare the slots, the returned leftovers or the bytes. The record tests write
 * the expected bytes by hand, which pins the stored layout, the differing checksum feed and the
 * dump text. The holder's test joins plans, upgrades, backpack and mouse.
 */
#include <gtest/gtest.h>

#include "BaseStreamTextOutput.h"
#include "RPGDatabaseTestKit.h"
#include "RPGInventory.h"
#include "RPGRecordTestKit.h"

namespace {
// Sorting, placement and skill searches depend on item data such as category and class, so those
// tests run on the database fixture. The stacking and mouse tests need only ids, counts and slots
// and use plain TEST.
class RPGInventoryTest : public RPGDatabaseTest {};
using Slots = CRPGInventoryBase::SlotMap;

// Sets each slot directly instead of going through AddItem, so a test can have gaps or two open
// stacks of the same item, which stacking would have merged.
CRPGInventoryBase BackpackWith(const Slots& slots) {
    CRPGInventoryBase backpack(2);
    for (const auto& [slot, item] : slots) backpack.SetItem(slot, item);
    return backpack;
}

// An item slot as stored: version 1, type, item, generic id, count.
void WriteInventoryItemRecord(FmtBlobWriter& w, const CResItemSlot& item) {
    // The generic id's fields are written for equipment items too, with the values of a default
    // id. Leaving them out would shift the count and every slot that follows.
    const CResGenericItemID& g = item.GetGenericItem();
    w.U8(1).U8(uint8_t(item.GetType())).U32(item.GetItem());
    w.U32(g.GetID()).U32(g.GetPrefix()).U32(g.GetSuffix()).U16(g.GetLevel()).U16(item.GetCount());
}
}  // namespace

TEST(RPGInventoryBaseTest, AddItemFillsTheStackThenTheNextFreeSlot) {
    CRPGInventoryBase backpack = BackpackWith({{0, RpgMiscItem(300, 10)}});
    // Slot 0 has room for 10 of the 15, and the other 5 open slot 1. The result lists the slots
    // that were touched.
    EXPECT_EQ(backpack.AddItem(RpgMiscItem(300, 15)), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(backpack.GetItem(0).GetCount(), 20);
    EXPECT_EQ(backpack.GetItem(1).GetCount(), 5);
    // A count of zero touches nothing: no slot is returned and none is created, so the backpack
    // still has two.
    EXPECT_TRUE(backpack.AddItem(RpgMiscItem(300, 0)).empty());
    EXPECT_EQ(backpack.GetSlots().size(), 2u);
}

TEST(RPGInventoryBaseTest, FindSlotForPrefersAnOpenStackOfTheSameItem) {
    const CResItemSlot potion = RpgMiscItem(300, 1);
    const CResItemSlot other = RpgMiscItem(301, 1);
    const CResItemSlot generic(CResItemSlot::TYPE_GENERIC, 0, CResGenericItemID(201, 1, 1, 3), 1);
    // Differs from the item above only in the suffix, 2 instead of 1, which is enough to keep the
    // two from sharing a stack.
    const CResItemSlot genericOther(CResItemSlot::TYPE_GENERIC, 0, CResGenericItemID(201, 1, 2, 3), 1);
    struct Case {
        const char* what;
        Slots slots;
        CResItemSlot item;
        uint16_t expected;
    };
    // An open stack wins over a lower free slot: with 19 of item 300 in slot 4 the answer is 4,
    // although slot 1 is free. A stack of 20 is full, so the search falls back to the lowest free
    // slot, be it a gap or the one after the last item.
    const Case cases[] = {
        {"empty", {}, potion, 0},
        {"gap", {{0, other}, {1, other}, {3, other}}, potion, 2},
        {"no gap", {{0, other}, {1, other}, {2, other}}, potion, 3},
        {"open stack", {{0, other}, {4, RpgMiscItem(300, 19)}}, potion, 4},
        {"full stack", {{0, RpgMiscItem(300, 20)}}, potion, 1},
        {"other generic id", {{0, genericOther}}, generic, 1},
        {"same generic id", {{1, genericOther}, {2, generic}}, generic, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BackpackWith(c.slots).FindSlotFor(c.item), c.expected);
    }
}

TEST(RPGInventoryBaseTest, CountsAreTakenAddedAndFound) {
    CRPGInventoryBase backpack = BackpackWith({{0, RpgMiscItem(300, 8)}, {2, RpgMiscItem(301, 4)},
                                               {5, RpgMiscItem(300, 6)}});
    uint16_t remaining = 0;
    // The search only reports and takes nothing, so both calls see the same 8 + 6 = 14 items. A
    // wish for 10 is covered and leaves 0; a wish for 30 leaves 30 - 14 = 16.
    EXPECT_EQ(backpack.FindItemSlots(RpgMiscItem(300, 10), remaining), (std::vector<uint16_t>{0, 5}));
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(backpack.FindItemSlots(RpgMiscItem(300, 30), remaining), (std::vector<uint16_t>{0, 5}));
    EXPECT_EQ(remaining, 16);

    uint16_t overflow = 99;
    // 6 + 17 = 23, so the stack stops at 20 and 3 overflow. The start value of 99 shows that the
    // call writes the overflow itself.
    EXPECT_EQ(backpack.AddToStack(5, 17, overflow), 20);
    EXPECT_EQ(overflow, 3);
    // Slot 9 is empty, so there is no stack to add to. The overflow is set to 0 and not to 1, so a
    // caller has to look at the returned count to notice that nothing was added.
    EXPECT_EQ(backpack.AddToStack(9, 1, overflow), 0);
    EXPECT_EQ(overflow, 0);
    // PutItem returns what did not fit: slot 0 holds 8 of item 300, and 8 + 15 = 23 leaves 3 over.
    // The slot now has 20, which the removal cases below rely on.
    EXPECT_EQ(backpack.PutItem(0, RpgMiscItem(301, 15)), 3);  // identity is the caller's business
    EXPECT_EQ(backpack.PutItem(7, RpgMiscItem(301, 15)), 0);
    // No stack grows past 20, an empty slot's neither.
    EXPECT_EQ(backpack.PutItem(8, RpgMiscItem(301, 25)), 5);
    EXPECT_EQ(backpack.GetItem(8).GetCount(), 20);
    CRPGInventoryBase fresh(2);
    EXPECT_EQ(fresh.AddItem(RpgMiscItem(300, 25)), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(fresh.GetItem(1).GetCount(), 5);

    struct Case {
        uint16_t slot, n, result;
        bool kept;
    };
    // The cases run in order on one backpack. The result is the distance between held and taken: 4
    // - 1 = 3 are left in slot 2, while taking 25 from the 20 in slot 0 returns the 5 that were
    // lacking. Only the slot's presence tells the two apart. An empty slot returns 0, not the 4
    // asked for.
    const Case cases[] = {{2, 1, 3, true}, {2, 3, 0, false}, {0, 25, 5, false}, {1, 4, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot * 100 + c.n);
        EXPECT_EQ(backpack.RemoveCount(c.slot, c.n), c.result);
        EXPECT_EQ(backpack.GetSlots().count(c.slot) == 1, c.kept);
    }
    // The arguments are a first slot and a number of slots: 5, 6 and 7 are looked at. Slot 6 is
    // empty and slot 8 lies just outside, which gives two items.
    EXPECT_EQ(backpack.GetItemsInRange(5, 3).size(), 2u);
}

TEST_F(RPGInventoryTest, SortOrdersByGroupLevelAndNumbersFromZero) {
    CRPGInventoryBase backpack = BackpackWith({{3, RpgMiscItem(301, 2)}, {7, RpgEquipmentItem(3)},
                                               {9, CResItemSlot(1, kRpgHighRing, {}, 1)},
                                               {12, RpgMiscItem(300, 4)}, {20, CResItemSlot(1, kRpgLowRing, {}, 1)}});
    // The input slots are out of the expected order on purpose: misc item 301 starts in the lowest
    // slot, 3, and must end up last, behind 300. Gaps close and each stack keeps its count.
    backpack.Sort();
    EXPECT_EQ(backpack.GetSlots(), (Slots{{0, CResItemSlot(1, kRpgHighRing, {}, 1)},
                                          {1, CResItemSlot(1, kRpgLowRing, {}, 1)},
                                          {2, RpgEquipmentItem(3)},
                                          {3, RpgMiscItem(300, 4)},
                                          {4, RpgMiscItem(301, 2)}}));
    CRPGInventoryBase single = BackpackWith({{6, RpgMiscItem(300, 1)}});
    single.Sort();
    // A lone item is not renumbered: it stays in slot 6 instead of moving to 0.
    EXPECT_EQ(single.GetSlots().begin()->first, 6);
}

// The mouse forgets where its content came from whenever its slot goes, also when more is taken than held.
TEST(RPGInventoryMouseTest, TakingEverythingClearsTheMouse) {
    struct Case {
        uint16_t take;
        bool cleared;
    };
    // The mouse holds 3. Taking 5 or 3 removes the slot and with it the source; taking 2 leaves
    // one item, whose source must survive.
    const Case cases[] = {{5, true}, {3, true}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.take);
        CRPGInventoryMouse mouse;
        mouse.SetItem(0, RpgMiscItem(300, 3));
        mouse.SetSource(2, 14);
        mouse.RemoveCount(0, c.take);
        EXPECT_EQ(mouse.IsEmpty(), c.cleared);
        // A cleared source reads as kind 0 and slot 0. Since 0 is also a usable slot number, the
        // kind has to be checked before the slot means anything.
        EXPECT_EQ(mouse.GetSourceKind(), c.cleared ? 0u : 2u);
        EXPECT_EQ(mouse.GetSourceSlot(), c.cleared ? 0 : 14);
    }
}

TEST(RPGInventoryMouseTest, ReplacingTheHeldContentForbidsReturning) {
    CRPGInventoryMouse mouse;
    EXPECT_TRUE(mouse.IsEmpty());
    EXPECT_TRUE(mouse.AcceptsType(CResItemSlot(7, 0, {}, 1)));
    mouse.SetItem(0, RpgMiscItem(300, 1));
    EXPECT_EQ(mouse.GetReturnToSource(), 1u);
    mouse.SetItem(0, RpgMiscItem(301, 1));
    // The first item may go back to its source, but setting a second one over it without a Clear
    // turns the flag to 0.
    EXPECT_EQ(mouse.GetReturnToSource(), 0u);
    // Without this Clear the spell would count as a replacement too. A spell follows the same rule
    // as an item: the first one sets the flag to 1, the next one sets it to 0.
    mouse.Clear();
    mouse.SetSpell(5);
    EXPECT_FALSE(mouse.IsEmpty());
    EXPECT_TRUE(mouse.HoldsSpell());
    EXPECT_EQ(mouse.GetReturnToSource(), 1u);
    mouse.SetSpell(6);
    EXPECT_EQ(mouse.GetReturnToSource(), 0u);
}

TEST_F(RPGInventoryTest, EquipmentSlotsTakeTheirCategoriesAndClasses) {
    CRPGEquipment equipment(11);
    // Per slot 0 to 9: the equipment categories and generic classes it takes.
    const std::vector<std::vector<uint32_t>> categories = {
        {}, {1}, {2}, {3}, {3}, {7, 8, 9}, {5, 6, 9, 10}, {4}, {11}, {}};
    const std::vector<std::vector<uint32_t>> classes = {
        {}, {5, 6}, {8}, {7}, {7}, {2, 9, 11}, {1, 10, 11, 12, 13, 14, 15, 16}, {3, 4}, {}, {}};
    for (uint16_t slot = 0; slot <= 9; ++slot) {
        Slots displaced;
        for (uint32_t category = 1; category <= 11; ++category) {
            const bool expected = std::count(categories[slot].begin(), categories[slot].end(), category) != 0;
            EXPECT_EQ(equipment.CanPlace(slot, RpgEquipmentItem(category), displaced), expected)
                << "slot " << slot << " category " << category;
        }
        for (uint32_t itemClass = 1; itemClass <= 16; ++itemClass) {
            const bool expected = std::count(classes[slot].begin(), classes[slot].end(), itemClass) != 0;
            EXPECT_EQ(equipment.CanPlace(slot, RpgGenericItem(itemClass), displaced), expected)
                << "slot " << slot << " class " << itemClass;
        }
        EXPECT_FALSE(equipment.CanPlace(slot, RpgMiscItem(300, 1), displaced));
        // An empty item can be placed in any of the ten slots, even 0 and 9, which take no real
        // item.
        EXPECT_TRUE(equipment.CanPlace(slot, CResItemSlot(), displaced));
    }
    // The container's general entry points refuse even an item that slot 1 takes. Worn items get
    // their slot from ChooseSlot and CanPlace instead.
    EXPECT_FALSE(equipment.AcceptsType(RpgEquipmentItem(1)));
    EXPECT_EQ(equipment.FindSlotFor(RpgEquipmentItem(1)), CRPGInventoryBase::kNoSlot);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(RPGInventoryTest, PlacingInAHandReportsTheConflictingWornItem) {
    struct Case {
        const char* what;
        uint16_t slot;
        CResItemSlot item;
        Slots worn;
        std::vector<uint16_t> displaced;
    };
    // Slots 5 and 6 are the two hands. Categories 6 and 10 need both, so they conflict with
    // whatever is in the other hand. Category 9 goes with another 9 or with an 8, but not with the
    // main weapon 5, whichever of the two was worn first. In the two-hander case slot 6 is itself
    // occupied, yet only slot 5 is reported: the target slot's own item is not listed.
    const Case cases[] = {
        {"one-hander over a two-hander", 5, RpgEquipmentItem(7), {{6, RpgEquipmentItem(6)}}, {6}},
        {"generic one-hander over a generic two-hander", 5, RpgGenericItem(9), {{6, RpgGenericItem(13)}}, {6}},
        {"one-hander beside a main weapon", 5, RpgEquipmentItem(8), {{6, RpgEquipmentItem(5)}}, {}},
        {"either hand beside either hand", 5, RpgEquipmentItem(9), {{6, RpgEquipmentItem(9)}}, {}},
        {"either hand beside a main weapon", 5, RpgEquipmentItem(9), {{6, RpgEquipmentItem(5)}}, {6}},
        {"either hand, other hand empty", 5, RpgGenericItem(11), {}, {}},
        {"main weapon beside either hand", 6, RpgEquipmentItem(5), {{5, RpgGenericItem(11)}}, {5}},
        {"main weapon beside a one-hander", 6, RpgEquipmentItem(5), {{5, RpgEquipmentItem(7)}}, {}},
        {"two-hander", 6, RpgEquipmentItem(10), {{5, RpgEquipmentItem(7)}, {6, RpgEquipmentItem(5)}}, {5}},
        {"either hand in slot 6", 6, RpgEquipmentItem(9), {{5, RpgEquipmentItem(8)}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRPGEquipment equipment(12);
        for (const auto& [slot, item] : c.worn) equipment.SetItem(slot, item);
        // The stray entry for slot 99 proves that CanPlace empties the map first; otherwise it
        // would show up in the compared slots.
        Slots displaced{{99, RpgMiscItem(300, 1)}};
        // A conflict is no refusal: the call returns true and leaves the conflict to the map.
        ASSERT_TRUE(equipment.CanPlace(c.slot, c.item, displaced));
        std::vector<uint16_t> slots;
        for (const auto& [slot, item] : displaced) {
            slots.push_back(slot);
            // The reported item is still worn after the call. CanPlace changes nothing, so taking
            // the item off is left to the caller.
            EXPECT_EQ(item, equipment.GetItem(slot));
        }
        EXPECT_EQ(slots, c.displaced);
    }
}

TEST_F(RPGInventoryTest, ChooseSlotAndRequiredSkills) {
    CRPGEquipment equipment(11);
    struct Case {
        CResItemSlot item;
        Slots worn;
        uint16_t expected;
    };
    // Items with two possible slots have a preferred one: category 9 takes 6, then 5, and 6 again
    // when both are full; category 3 does the same with 4 and 3. Only occupancy counts here. With
    // a category 5 in slot 6, a 9 gets slot 5, although CanPlace then names slot 6 as displaced.
    const Case cases[] = {
        {RpgEquipmentItem(5), {}, 6},   {RpgGenericItem(14), {}, 6},  {RpgEquipmentItem(8), {}, 5},
        {RpgGenericItem(2), {}, 5},     {RpgGenericItem(6), {}, 1},   {RpgEquipmentItem(4), {}, 7},
        {RpgEquipmentItem(11), {}, 8},  {RpgGenericItem(8), {}, 2},   {RpgEquipmentItem(9), {}, 6},
        {RpgEquipmentItem(9), {{6, RpgEquipmentItem(5)}}, 5},
        {RpgEquipmentItem(9), {{5, RpgEquipmentItem(9)}, {6, RpgEquipmentItem(5)}}, 6},
        {RpgEquipmentItem(3), {}, 4},   {RpgEquipmentItem(3), {{4, RpgEquipmentItem(3)}}, 3},
        {RpgEquipmentItem(3), {{3, RpgEquipmentItem(3)}, {4, RpgEquipmentItem(3)}}, 4},
        {RpgMiscItem(300, 1), {}, CRPGInventoryBase::kNoSlot},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CRPGEquipment worn(11);
        for (const auto& [slot, item] : cases[i].worn) worn.SetItem(slot, item);
        EXPECT_EQ(worn.ChooseSlot(cases[i].item), cases[i].expected);
    }

    equipment.SetItem(2, RpgEquipmentItem(2));
    equipment.SetItem(6, CResItemSlot(1, kRpgSkilledItem, {}, 1));
    EXPECT_EQ(equipment.FindSlotRequiringSkill(42), 6);
    EXPECT_EQ(equipment.FindSlotRequiringSkill(43), CRPGInventoryBase::kNoSlot);
    // The item in slot 6 must go first, or the search would still find it. The same item in slot
    // 999 is not found, so the search covers only real equipment slots and not the whole map.
    equipment.RemoveSlot(6);
    equipment.SetItem(999, CResItemSlot(1, kRpgSkilledItem, {}, 1));
    EXPECT_EQ(equipment.FindSlotRequiringSkill(42), CRPGInventoryBase::kNoSlot);
}

TEST(RPGInventoryRecordTest, ContainerRecordsRoundTripAndDump) {
    const CResItemSlot sword(1, 106, {}, 1);
    const CResItemSlot blade(2, 0, CResGenericItemID(213, 4, 5, 12), 1);
    FmtBlobWriter backpackBytes;
    // The header is version 1, type 2 and a count of 2 entries; the last word is already the first
    // entry's slot number. Each entry is a slot number followed by an item record.
    backpackBytes.U8(1).U8(2).U16(2).U16(0);
    WriteInventoryItemRecord(backpackBytes, sword);
    backpackBytes.U16(7);
    WriteInventoryItemRecord(backpackBytes, blade);
    CRPGInventoryBase backpack(2);
    EXPECT_EQ(RpgLoadBytes(backpack, backpackBytes.Data()), 0u);
    EXPECT_EQ(backpack.GetSlots(), (Slots{{0, sword}, {7, blade}}));
    EXPECT_EQ(RpgSavedBytes(backpack), backpackBytes.Data());

    // An equipment record is a complete container record followed by a version byte of its own.
    const std::string equipmentBytes = backpackBytes.Data() + std::string(1, '\1');
    CRPGEquipment equipment(14);
    EXPECT_EQ(RpgLoadBytes(equipment, equipmentBytes), 0u);
    // The equipment was made with type 14 but saves type 2 again, so loading replaces the type
    // given to the constructor.
    EXPECT_EQ(RpgSavedBytes(equipment), equipmentBytes);

    FmtBlobWriter feed, genericFeed;
    // The checksum feed is not the stored record: it has no version bytes and no entry count, and
    // the item type takes 32 bits instead of 8. Changing the record layout therefore need not
    // change the checksum.
    feed.U8(2).U16(7).U32(2).U32(0).U32(213).U32(4).U32(5).U16(12).U16(1);
    genericFeed.U32(213).U32(4).U32(5).U16(12);
    CRPGInventoryBase single = BackpackWith({{7, blade}});
    EXPECT_EQ(RpgCrcOf(single), RpgCrcOfBytes(feed.Data()));
    const std::string block = "# CRPGInventoryBase #\nCrc: " + std::to_string(RpgCrcOfBytes(feed.Data())) +
                              "\nType: 2\nSlots: 1\nSlotID: 7\nItemType: 2\nItem: 0\n# CResGenericItemID #\nCrc: " +
                              std::to_string(RpgCrcOfBytes(genericFeed.Data())) +
                              "\nID: 213\nPrefix: 4\nSuffix: 5\nLevel: 12\n# \\CResGenericItemID #\nCount: 1\n"
                              "# \\CRPGInventoryBase #\n";
    CBaseStringTextOutput dump;
    single.Dump(dump);
    EXPECT_EQ(dump.GetText(), block);

    // Type 2 makes the feed equal to the backpack's. The equipment adds nothing to it, so the
    // outer and the inner block print the same checksum.
    CRPGEquipment worn(2);
    worn.SetItem(7, blade);
    CBaseStringTextOutput wornDump;
    worn.Dump(wornDump);
    EXPECT_EQ(wornDump.GetText(), "# CRPGEquipment #\nCrc: " + std::to_string(RpgCrcOfBytes(feed.Data())) + "\n" +
                                      block + "# \\CRPGEquipment #\n");
}

TEST(RPGInventoryRecordTest, ContainerVersionErrorsNameTheirRecord) {
    struct Case {
        bool equipment;
        std::string bytes;
        const char* message;
    };
    // The base part is read first, so an equipment record with a bad first byte reports the base
    // class. In the last case that part is valid, with type 11 (octal 13) and no entries, and the
    // 7 is the equipment's own version.
    const Case cases[] = {
        {false, std::string("\2\2\0\0", 4), "CRPGInventoryBase::Load: wrong file version! (Version: 2)\n"},
        {true, std::string("\0", 1), "CRPGInventoryBase::Load: wrong file version! (Version: 0)\n"},
        {true, std::string("\1\13\0\0\7", 5), "CRPGEquipment::Load: wrong file version! (Version: 7)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CRPGInventoryBase backpack(2);
        CRPGEquipment equipment(11);
        // Loading through a base reference shows that the call reaches the equipment's own Load.
        CRPGInventoryBase& target = c.equipment ? equipment : backpack;
        try {
            RpgLoadBytes(target, c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(target.GetType(), c.equipment ? 11u : 2u);
    }
}

TEST_F(RPGInventoryTest, HolderRecordCarriesPlansUpgradesAndBackpack) {
    CRPGInventory holder;
    holder.GetBuildingPlan().AddPlan(51, 0);
    holder.GetUnitUpgrade().AddUpgrade(12);
    holder.GetBackpack().AddItem(RpgMiscItem(300, 3));
    holder.GetMouse().SetItem(0, RpgMiscItem(301, 1));  // never stored
    const std::string bytes = RpgSavedBytes(holder);
    // The stored order is version 2, building plan, unit upgrades, backpack. The mouse is filled
    // above so that its absence from the record shows.
    EXPECT_EQ(bytes, std::string(1, '\2') + RpgSavedBytes(holder.GetBuildingPlan()) +
                         RpgSavedBytes(holder.GetUnitUpgrade()) + RpgSavedBytes(holder.GetBackpack()));
    CRPGInventory loaded;
    EXPECT_EQ(RpgLoadBytes(loaded, bytes), 0u);
    EXPECT_EQ(RpgSavedBytes(loaded), bytes);
    EXPECT_TRUE(loaded.GetMouse().IsEmpty());

    // Version 1 has no unit upgrades.
    const std::string older =
        std::string(1, '\1') + RpgSavedBytes(holder.GetBuildingPlan()) + RpgSavedBytes(holder.GetBackpack());
    CRPGInventory fromOlder;
    EXPECT_EQ(RpgLoadBytes(fromOlder, older), 0u);
    EXPECT_EQ(fromOlder.GetBuildingPlan(), holder.GetBuildingPlan());
    // Upgrades missing from the record leave the default object, while the backpack behind them
    // must still be read from the right position.
    EXPECT_EQ(fromOlder.GetUnitUpgrade(), CRPGUnitUpgrade());
    EXPECT_EQ(fromOlder.GetBackpack().GetSlots(), holder.GetBackpack().GetSlots());

    CBaseMemoryStreamOutput expectedFeed;
    holder.GetBuildingPlan().Crc(expectedFeed);
    holder.GetUnitUpgrade().Crc(expectedFeed);
    holder.GetBackpack().Crc(expectedFeed);
    // The mouse is part of the checksum although it is not stored. A holder with something on the
    // mouse and its reloaded copy therefore feed different data.
    holder.GetMouse().Crc(expectedFeed);
    EXPECT_EQ(RpgCrcOf(holder), CBaseChecksum32::Update(0, expectedFeed.GetData(), expectedFeed.GetSize()));
    CBaseStringTextOutput dump;
    holder.Dump(dump);
    const std::string& text = dump.GetText();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("# CRPGInventory #\nCrc: " + std::to_string(RpgCrcOf(holder)) + "\n# CRPGBuildingPlan #", 0), 0u);
    // The mouse prints the container block and nothing of its own.
    EXPECT_TRUE(text.ends_with("Count: 1\n# \\CRPGInventoryBase #\n# \\CRPGInventory #\n")) << text;
}

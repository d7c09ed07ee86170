/*
 * Checks the loot aspect, which holds a list of possible drops and a map of numbered slots with
 * the items actually rolled. Rolling turns entries into slots using the game's random generator,
 * and for generic items the resource database as well. Maps store just the entries, save games
 * store entries and slots, and the current looter and the chest flag are stored in neither. The
 * tests also cover list editing, the limit of 255, an older map format and a checksum that leaves
 * the loot out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectFactory.h"
#include "GdAspectLoot.h"
#include "GdFactoryTestKit.h"
#include "GdRandomGenerator.h"
#include "GtRandom.h"
#include "ResRand.h"
#include "TestResDatabaseFixture.h"

namespace {
// A constant in place of the resource code's random function, so results do not depend on its
// state.
int RandZero() {
    return 0;
}

// The fields are filled by position, so this order must match the order in CGdLootEntry. It is
// also the order in which an entry is saved.
CGdLootEntry Entry(uint8_t chance, int32_t type, uint32_t item, uint16_t level = 0, uint32_t skill = 0) {
    return CGdLootEntry{chance, type, item, level, skill};
}

// A loot owner in a game with the real aspect factory and an empty game database.
class LootTest : public ResDatabaseTest {
protected:
    void SetUp() override {
        ResDatabaseTest::SetUp();
        GameData("base", {});
        Db();
        m_OldRand = ResSetRandFunction(&RandZero);
    }
    // The old random function goes back first. Destroying the generator drops the seed a test has
    // set, so the next test does not inherit it.
    void TearDown() override {
        ResSetRandFunction(m_OldRand);
        CGdRandomGenerator::DestroyTheInstance();
        ResDatabaseTest::TearDown();
    }
    CGtRandom& Random() { return CGdRandomGenerator::GetInstance().GetRandom(); }

    // The game is declared before the owner and is therefore destroyed after it.
    FactoryGameData game;
    TestEntity owner{CGdEntity::CATEGORY_OBJECT};

private:
    ResRandFunction m_OldRand = nullptr;
};
}  // namespace

TEST_F(LootTest, RollDrawsOncePerEntryAndNumbersTheSlotsInListOrder) {
    CGdAspectLoot loot(owner);
    // A generic item the empty database cannot compose yields nothing; its entry draws before the database.
    loot.AddLootEntry(Entry(100, 1, 7));
    loot.AddLootEntry(Entry(100, 2, 0, 5, 0));
    loot.AddLootEntry(Entry(100, 4, 9));
    loot.AddLootEntry(Entry(100, 3, 8));
    Random().Seed(42);
    // A second generator with the same seed repeats the draws by hand. If RollLoot drew once more,
    // once less or in another order, the two states compared below would differ.
    CGtRandom expected(42);
    expected.Next(100);
    expected.Next(100);
    // The call runs on the expected generator, so whatever it draws for the generic entry is
    // counted too.
    EXPECT_FALSE(Db().CreateRandomGenericItem(0, 5, 0, expected, 0).IsComplete());
    expected.Next(100);
    expected.Next(100);
    loot.RollLoot(0);
    EXPECT_EQ(Random().GetRandom1(), expected.GetRandom1());
    EXPECT_EQ(Random().GetRandom2(), expected.GetRandom2());
    // Four entries give two slots: the generic item fails and type 4 yields nothing. Numbers go to
    // yielded items alone, so the last entry gets slot 1 and not 3.
    ASSERT_EQ(loot.GetLootSlots().size(), 2u);
    EXPECT_EQ(loot.GetLootSlot(0), CResItemSlot(1, 7, CResGenericItemID(), 1));
    EXPECT_EQ(loot.GetLootSlot(1), CResItemSlot(3, 8, CResGenericItemID(), 1));

    // Drop chance 0 yields exactly when the draw is 0.
    CGdAspectLoot rare(owner);
    rare.AddLootEntry(Entry(0, 1, 7));
    int zeros = 0;
    for (uint32_t seed = 0; seed < 600; ++seed) {
        // The comparison is draw <= chance, not draw < chance, which is why a chance of 0 can
        // still drop. Each roll also replaces the slots of the one before, or an earlier drop
        // would remain and fail the check.
        const bool drawsZero = CGtRandom(seed).Next(100) == 0;
        zeros += drawsZero;
        Random().Seed(seed);
        rare.RollLoot(0);
        EXPECT_EQ(rare.HasNoLootSlots(), !drawsZero) << seed;
    }
    // Guards against an empty proof: at least one seed must have produced the draw of 0.
    EXPECT_GT(zeros, 0);
}

TEST_F(LootTest, RemovalsAndRenumbering) {
    CGdAspectLoot loot(owner);
    const CResItemSlot a(1, 10, CResGenericItemID(), 1), b(2, 0, CResGenericItemID(1, 2, 3, 4), 1),
        c(3, 10, CResGenericItemID(), 2);
    loot.AddLootSlot(0, a);
    loot.AddLootSlot(1, b);
    loot.AddLootSlot(2, c);
    loot.AddLootSlot(3, CResItemSlot());
    // Removing a slot leaves a gap at 1. Renumbering closes it by moving c from 2 to 1, and the
    // empty item added at 3 is not in the result.
    loot.RemoveLootSlot(1);
    loot.RenumberLootSlots();
    EXPECT_EQ(loot.GetLootSlots(), (std::map<uint16_t, CResItemSlot>{{0, a}, {1, c}}));
    // Matches on the item number alone: a and c have different types but both hold item 10.
    loot.RemoveSlotsOfItem(10);
    EXPECT_TRUE(loot.HasNoLootSlots());

    loot.AddLootEntry(Entry(50, 1, 10));
    loot.AddLootEntry(Entry(50, 2, 0, 3, 4));
    // Inserted entries go to the front and keep their own order.
    loot.InsertLootEntries({Entry(1, 3, 11), Entry(2, 3, 12)});
    EXPECT_EQ(loot.GetLootList(),
              (std::vector<CGdLootEntry>{Entry(1, 3, 11), Entry(2, 3, 12), Entry(50, 1, 10), Entry(50, 2, 0, 3, 4)}));
    loot.RemoveGenericEntries();
    loot.RemoveEntriesOfItem(12);
    // At this point the list is item 11, then item 10, so index 0 removes 11.
    loot.RemoveLootEntry(0);
    EXPECT_EQ(loot.GetLootList(), (std::vector<CGdLootEntry>{Entry(50, 1, 10)}));
    loot.AddLootSlot(0, b);
    loot.RemoveGenericSlots();
    EXPECT_TRUE(loot.HasNoLootSlots());
    loot.Clear();
    EXPECT_TRUE(loot.IsEmpty());

    // The counts are saved as bytes: a 256th entry or slot is refused, inserts stop at 255.
    for (int i = 0; i < 255; ++i) EXPECT_TRUE(loot.AddLootEntry(Entry(1, 1, uint32_t(i))));
    EXPECT_FALSE(loot.AddLootEntry(Entry(1, 1, 999)));
    // With 255 entries present the insert adds nothing, so the front is still item 0.
    loot.InsertLootEntries({Entry(1, 1, 998)});
    EXPECT_EQ(loot.GetLootList().size(), 255u);
    EXPECT_EQ(loot.GetLootList().front().ItemID, 0u);
    for (uint16_t i = 0; i < 255; ++i) EXPECT_TRUE(loot.AddLootSlot(i, a));
    // It is the number of slots that is limited here, not the slot number.
    EXPECT_FALSE(loot.AddLootSlot(300, a));
}

TEST_F(LootTest, MissingSlotIsReportedAndReadsAsEmpty) {
    CGdAspectLoot loot(owner);
    // Asking with HasLootSlot reports nothing. Only GetLootSlot raises the message, so there is
    // exactly one box.
    EXPECT_FALSE(loot.HasLootSlot(4));
    EXPECT_TRUE(loot.GetLootSlot(4).IsEmpty());
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("GdAspectLoot\n[296]CGdAspectLoot::GetLootSlot"), std::string::npos);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"CGdAspectLoot::GetLootSlot: illegal slot (Slot: 4)"}));
}

TEST_F(LootTest, SaveFormsTravelThroughTheFactory) {
    CGdAspectLoot loot(owner);
    loot.AddLootEntry(Entry(40, 2, 0, 12, 6));
    loot.AddLootEntry(Entry(100, 1, 7));
    loot.AddLootSlot(3, CResItemSlot(2, 0, CResGenericItemID(1, 2, 3, 12), 1));
    loot.SetCurrentLooter(77);
    loot.SetShowChest(false);

    CBaseMemoryStreamOutput map;
    loot.Save(map, 1, nullptr);
    const std::string entries =
        FmtBlobWriter().U8(2).U8(40).U8(2).U32(0).U16(12).U32(6).U8(100).U8(1).U32(7).U16(0).U32(0).Data();
    // The map record has no base head and no slots, and its version is 2 while the save record's
    // is 1. The two forms are versioned separately.
    EXPECT_EQ(Bytes(map), FmtBlobWriter().U16(6).U8(2).Data() + entries);
    auto mapIn = InputOf(Bytes(map));
    CGdAspect* fromMap = IGdAspectFactory::Get().CreateFromStream(owner, mapIn, 1, nullptr);
    ASSERT_NE(fromMap, nullptr);
    EXPECT_TRUE(mapIn.IsEof());
    EXPECT_EQ(static_cast<CGdAspectLoot*>(fromMap)->GetLootList(), loot.GetLootList());
    EXPECT_TRUE(static_cast<CGdAspectLoot*>(fromMap)->HasNoLootSlots());
    delete fromMap;

    CBaseMemoryStreamOutput save;
    loot.Save(save, 2, nullptr);
    const std::string slot = FmtBlobWriter().U8(1).U16(3).U8(2).U32(0).U32(1).U32(2).U32(3).U16(12).U16(1).Data();
    // Slots follow the entries with a byte count and their 16-bit number, so slot 3 comes back as
    // 3 and is not renumbered.
    EXPECT_EQ(Bytes(save), FmtBlobWriter().U16(6).U8(1).U8(1).U16(0).U8(1).Data() + entries + slot);
    TestEntity other(CGdEntity::CATEGORY_OBJECT);
    auto saveIn = InputOf(Bytes(save));
    auto* loaded = static_cast<CGdAspectLoot*>(IGdAspectFactory::Get().CreateFromStream(other, saveIn, 2, nullptr));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(saveIn.IsEof());
    EXPECT_EQ(loaded->GetLootList(), loot.GetLootList());
    EXPECT_EQ(loaded->GetLootSlots(), loot.GetLootSlots());
    // Looter 77 and the hidden chest are not in the record, so the loaded aspect has the defaults.
    EXPECT_EQ(loaded->GetCurrentLooter(), 0u);
    EXPECT_TRUE(loaded->GetShowChest());

    auto wrongSave = InputOf(FmtBlobWriter().U8(1).U8(1).U16(0).U8(2).U8(0).U8(0).Data());
    EXPECT_EQ(RuntimeErrorOf([&] { CGdAspectLoot(other, wrongSave, 2, nullptr); }),
              "CGdAspectLoot::CGdAspectLoot: save, unhandled version! (Version: 2 / Current: 1)");
    auto wrongMap = InputOf(FmtBlobWriter().U8(3).U8(0).Data());
    EXPECT_EQ(RuntimeErrorOf([&] { CGdAspectLoot(other, wrongMap, 1, nullptr); }),
              "CGdAspectLoot::CGdAspectLoot: map, unhandled version! (Version: 3 / Current: 2)");
}

TEST_F(LootTest, OldMapRecordGetsFullChanceAndDropsItsSlots) {
    // Version 1 entries lack the chance byte and take 11 bytes instead of 12. They are followed by
    // slot records of 23 bytes, which must be read to get past them. The final 0xAB shows that
    // reading stops in time, at position 48.
    const std::string record = FmtBlobWriter()
                                   .U8(1)
                                   .U8(2)
                                   .U8(1).U32(7).U16(0).U32(0)
                                   .U8(2).U32(0).U16(9).U32(4)
                                   .U8(1)
                                   .U16(0).U8(1).U32(7).U32(0).U32(0).U32(0).U16(0).U16(1)
                                   .U8(0xAB)
                                   .Data();
    auto in = InputOf(record);
    CGdAspectLoot loot(owner, in, 1, nullptr);
    EXPECT_EQ(loot.GetLootList(), (std::vector<CGdLootEntry>{Entry(100, 1, 7), Entry(100, 2, 0, 9, 4)}));
    EXPECT_TRUE(loot.HasNoLootSlots());
    EXPECT_EQ(in.Tell(), 1u + 1u + 2u * 11u + 1u + 23u);
}

TEST_F(LootTest, ChecksumFeedsOnlyTheLooterAndDump) {
    // One aspect has only an entry and the other only a slot. Their checksums still agree because
    // the looter is the same, so a difference in loot alone cannot be detected through them.
    CGdAspectLoot a(owner), b(owner);
    a.AddLootEntry(Entry(100, 1, 7));
    b.AddLootSlot(0, CResItemSlot(1, 8, CResGenericItemID(), 1));
    a.SetCurrentLooter(5);
    b.SetCurrentLooter(5);
    CBaseChecksum32 crcA, crcB, expected;
    a.Crc(crcA);
    b.Crc(crcB);
    a.CGdAspect::Crc(expected);
    expected << uint32_t(5);
    EXPECT_EQ(crcA.GetRegister(), crcB.GetRegister());
    EXPECT_EQ(crcA.GetRegister(), expected.GetRegister());

    CBaseStringTextOutput base, dump;
    a.CGdAspect::DebugDump(base);
    a.DebugDump(dump);
    EXPECT_EQ(dump.GetText(), "# AspectLoot #\n" + base.GetText() + "CurrentLooter : 5\n# \\AspectLoot #\n");
}

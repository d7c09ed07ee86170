/*
 * Covers the slot-to-spell map shared by CRPGSpellBook and CRPGSpellMemory, and the recast steps
 * that the memory adds to it. Slot handling comes first, then checksums, records and dumps against
 * hand-written bytes, and last the rejection of unknown versions. The memory writes its own part
 * behind the base's part in the record, the checksum feed and the dump, so a change to the base
 * layout shifts both classes.
 */
#include <gtest/gtest.h>

#include "BaseStreamTextOutput.h"
#include "RPGRecordTestKit.h"
#include "RPGSpellBase.h"

namespace {
// Writes the slots directly instead of through AddSpell, so a test can leave gaps between them.
CRPGSpellBook SpellBookWith(const std::map<uint16_t, uint32_t>& slots) {
    CRPGSpellBook book;
    for (const auto& [slot, spell] : slots) book.SetSlot(slot, spell);
    return book;
}
}  // namespace

TEST(RPGSpellBaseTest, FindFreeSlotTakesTheFirstGapElseTheNextSlot) {
    struct Case {
        std::map<uint16_t, uint32_t> slots;
        uint16_t expected;
    };
    // The search starts at slot 0: with 0 and 2 taken it returns 1, and with 0 to 2 taken it
    // returns 3, one past the last. An empty book gives 0.
    const Case cases[] = {
        {{{1, 5}, {2, 6}}, 0},
        {{{0, 5}, {1, 6}, {2, 7}}, 3},
        {{}, 0},
        {{{0, 5}, {2, 7}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots.size());
        EXPECT_EQ(SpellBookWith(c.slots).FindFreeSlot(), c.expected);
    }
}

TEST(RPGSpellBaseTest, BookHoldsDuplicatesAndActsOnTheLowerSlot) {
    CRPGSpellBook book = SpellBookWith({{1, 8}});
    // Slot 1 is taken, so the first 30 fills the gap at 0 and the second goes to 2. Finding and
    // removing then act on slot 0 and leave the copy in slot 2.
    EXPECT_EQ(book.AddSpell(30), 0);
    EXPECT_EQ(book.AddSpell(30), 2);
    EXPECT_EQ(book.FindSpell(30), 0);
    EXPECT_TRUE(book.RemoveSpell(30));
    EXPECT_EQ(book.GetSpells(), (CRPGSpellBase::SpellMap{{1, 8}, {2, 30}}));
    EXPECT_FALSE(book.RemoveSpell(99));
    // ClearSlot returns the spell it took out, and 0 when the slot was already empty.
    EXPECT_EQ(book.ClearSlot(1), 8u);
    EXPECT_EQ(book.ClearSlot(1), 0u);
    EXPECT_EQ(book.GetSpellsInRange(0, 3), (CRPGSpellBase::SpellMap{{2, 30}}));
}

TEST(RPGSpellMemoryTest, MemoryRefusesAddSpellAndKeepsStepsBySlot) {
    CRPGSpellMemory memory;
    memory.SetSlot(0, 11);
    memory.SetSlot(1, 12);
    EXPECT_EQ(memory.AddSpell(13), CRPGSpellBase::kNoSlot);
    EXPECT_EQ(memory.GetSpells().size(), 2u);

    // The caller names a spell, but the step is stored under the slot that holds it, here slot 1.
    memory.SetReCastStep(12, 400);
    memory.SetReCastStep(99, 500);  // not memorised
    // The result is keyed by spell again, and a memorised spell without a step is listed with 0.
    EXPECT_EQ(memory.GetReCastSteps(), (std::map<uint32_t, uint32_t>{{11, 0}, {12, 400}}));
    // The step stays with slot 1 when another spell takes it.
    memory.ClearSlot(1);
    memory.SetSlot(1, 14);
    EXPECT_EQ(memory.GetReCastSteps(), (std::map<uint32_t, uint32_t>{{11, 0}, {14, 400}}));
}

TEST(RPGSpellBaseTest, ChecksumFeedsSlotsButNotSpells) {
    FmtBlobWriter feed;
    // The count is fed with 32 bits although the record stores it with 16. Only slot numbers
    // follow, so replacing spells 1 and 2 by 77 and 88 leaves the checksum unchanged, while moving
    // a spell from slot 4 to 5 alters it.
    feed.U32(2).U16(0).U16(4);
    EXPECT_EQ(RpgCrcOf(SpellBookWith({{0, 1}, {4, 2}})), RpgCrcOfBytes(feed.Data()));
    EXPECT_EQ(RpgCrcOf(SpellBookWith({{0, 1}, {4, 2}})), RpgCrcOf(SpellBookWith({{0, 77}, {4, 88}})));
    EXPECT_NE(RpgCrcOf(SpellBookWith({{0, 1}, {4, 2}})), RpgCrcOf(SpellBookWith({{0, 1}, {5, 2}})));
}

TEST(RPGSpellMemoryTest, RecordRoundTripsAndDumps) {
    FmtBlobWriter stored;
    stored.U8(1).U16(2).U16(0).U32(33).U16(2).U32(40);
    // The memory's own part has a separate version and count, then pairs of slot and step. Slot 0
    // has no step and is simply absent.
    stored.U8(1).U16(1).U16(2).U32(500);
    CRPGSpellMemory memory;
    EXPECT_EQ(RpgLoadBytes(memory, stored.Data()), 0u);
    EXPECT_EQ(RpgSavedBytes(memory), stored.Data());

    FmtBlobWriter baseFeed, fullFeed;
    baseFeed.U32(2).U16(0).U16(2);
    // The full feed continues the base feed, so the base block inside the dump shows a different
    // checksum from the outer one.
    fullFeed.Bytes(baseFeed.Data()).U16(1).U16(2).U32(500);
    EXPECT_EQ(RpgCrcOf(memory), RpgCrcOfBytes(fullFeed.Data()));
    CBaseStringTextOutput dump;
    memory.Dump(dump);
    EXPECT_EQ(dump.GetText(), "# CRPGSpellMemory #\nCrc: " + std::to_string(RpgCrcOfBytes(fullFeed.Data())) +
                                  "\n# CRPGSpellBase #\nCrc: " + std::to_string(RpgCrcOfBytes(baseFeed.Data())) +
                                  "\nSize: 2\nSlot, Spell : 0, 33\nSlot, Spell : 2, 40\n# CRPGSpellBase #\n"
                                  "Size: 1\nSlot, ReCastStep: 2, 500\n# CRPGSpellMemory #\n");

    CRPGSpellBook book = SpellBookWith({{3, 9}});
    FmtBlobWriter bookBytes;
    bookBytes.U8(1).U16(1).U16(3).U32(9);
    EXPECT_EQ(RpgSavedBytes(book), bookBytes.Data());
    CBaseStringTextOutput bookDump;
    book.Dump(bookDump);
    EXPECT_EQ(bookDump.GetText().substr(0, 19), "# CRPGSpellBook #\nC");
    EXPECT_NE(bookDump.GetText().find("Slot, Spell : 3, 9\n# CRPGSpellBase #\n# CRPGSpellBook #\n"), std::string::npos);
}

// An unknown version stops the load with the record's text instead of leaving the stream out of step; every
// version the records define still loads.
TEST(RPGSpellMemoryTest, UnknownVersionsThrow) {
    struct Case {
        const char* what;
        bool memory;
        std::string bytes;
        const char* message;
    };
    FmtBlobWriter bookTwo, bookZero, memoryTwo;
    // Apart from its version this is a valid one-slot record, so nothing else can cause the error.
    bookTwo.U8(2).U16(1).U16(0).U32(5);
    bookZero.U8(0);
    // The base part is valid and empty, which lets the load get as far as the version of the
    // steps.
    memoryTwo.U8(1).U16(0).U8(2).U16(0);
    const Case cases[] = {
        {"book v2", false, bookTwo.Data(), "CRPGSpellBase::Load: wrong version!"},
        {"book v0", false, bookZero.Data(), "CRPGSpellBase::Load: wrong version!"},
        {"memory list v2", true, bookTwo.Data(), "CRPGSpellBase::Load: wrong version!"},
        {"memory steps v2", true, memoryTwo.Data(), "CRPGSpellMemory::Load: wrong version!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRPGSpellBook book;
        CRPGSpellMemory memory;
        // Loading through a base reference also shows that Load is dispatched virtually, since the
        // steps message comes from the memory's own Load.
        CRPGSpellBase& target = c.memory ? static_cast<CRPGSpellBase&>(memory) : book;
        try {
            RpgLoadBytes(target, c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(target.GetSpells().empty());
    }
}

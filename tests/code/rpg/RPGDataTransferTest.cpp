/*
 * Moves items and spells between the mouse, the backpack, worn equipment, the spell book and the
 * spell memory, and checks both the resulting contents and the events sent. A test fills the
 * containers directly, drives the data object with clicks, equip calls or a mouse return, then
 * compares slot maps and recorded strings. Containers go by number: 1 is the mouse, 2 the
 * backpack, 3 the spell book, 11 the avatar's equipment, 13 that of the hero at position 1, 19 the
 * avatar's spell memory. An event "16 k s" names container k and slot s, and the order of events
 * is part of the expectation. The recorder keeps collecting until it is cleared, so later steps
 * empty it first.
 */
#include <gtest/gtest.h>

#include "RPGPartyTestKit.h"

namespace {
// The accessors go through data on each call, so they stay valid after a test assigns a new party
// to it. A reference taken from the old party would not.
class RPGDataTransferTest : public RPGPartyTest {
protected:
    void SetUp() override {
        RPGPartyTest::SetUp();
        // This registers the recorder with the current data object only. A test that replaces data
        // and still wants events has to add the listener again, as the first test does.
        data->AddListener(&recorder, "test");
    }
    CRPGInventoryBase& Backpack() { return data->GetInventory().GetBackpack(); }
    CRPGInventoryMouse& Mouse() { return data->GetInventory().GetMouse(); }
    CRPGEquipment& Worn() { return data->GetAvatar().GetEquipment(); }
    RpgPartyRecorder recorder;
};
}  // namespace

TEST_F(RPGDataTransferTest, BackpackClicksPickUpDropStackAndSwap) {
    struct Case {
        const char* name;
        uint16_t mouseCount;  // of item 301 (300 when sameItem), 0 for an empty mouse
        bool sameItem;
        uint16_t lying;  // 300 in backpack slot 0
        uint16_t amount;
        uint32_t takeFromStack;
        CRPGInventoryBase::SlotMap backpack;
        CResItemSlot mouse;
        uint32_t sourceKind, returnToSource;
    };
    const auto potions = [](uint16_t n) { return RpgPartyMisc(300, n); };
    const auto keys = [](uint16_t n) { return RpgPartyMisc(301, n); };
    // A stack holds 20. Taking 5 of 3 onto a mouse with 18 therefore moves 2 and leaves 1, and
    // dropping 12 onto 15 moves 5 and leaves 7 on the mouse. A swap of the whole stack puts the
    // keys into slot 0. A swap of 1 out of 3 leaves 2 potions there, so the keys need a free slot
    // and land in slot 1. Both swaps clear returnToSource.
    const Case cases[] = {
        {"pick up 5 of 3", 0, false, 3, 5, 0, {}, potions(3), 2, 1},
        {"take 5 of 3 onto the same item", 2, true, 3, 5, 1, {}, potions(5), 2, 1},
        {"take onto a full mouse", 18, true, 3, 5, 1, {{0, potions(1)}}, potions(20), 2, 1},
        {"drop 12 onto 15", 12, true, 15, 5, 0, {{0, potions(20)}}, potions(7), 0, 1},
        {"swap all", 2, false, 3, 5, 0, {{0, keys(2)}}, potions(3), 2, 0},
        {"swap part", 2, false, 3, 1, 0, {{0, potions(2)}, {1, keys(2)}}, potions(1), 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new party for each case, so that no item, mouse source or return flag carries over
        // from the case before.
        data = MakeRpgPartyData();
        Backpack().SetItem(0, RpgPartyMisc(300, c.lying));
        // Setting the item directly records no source, which is why the drop case expects source
        // kind 0, while the cases that take from the backpack expect 2.
        if (c.mouseCount) Mouse().SetItem(0, RpgPartyMisc(c.sameItem ? 300 : 301, c.mouseCount));
        data->ClickContainerSlot(2, 0, c.amount, c.takeFromStack);
        EXPECT_EQ(Backpack().GetSlots(), c.backpack);
        EXPECT_EQ(Mouse().GetItem(0), c.mouse);
        EXPECT_EQ(Mouse().GetSourceKind(), c.sourceKind);
        EXPECT_EQ(Mouse().GetReturnToSource(), c.returnToSource);
    }
    // Dropping part of a stack into an empty slot; the events.
    data = MakeRpgPartyData();
    Backpack().SetItem(0, RpgPartyMisc(300, 4));
    // This pick-up happens before the listener is added, so its events stay out of the list
    // compared below.
    data->ClickContainerSlot(2, 0, 4, 0);
    Mouse().SetSource(0, 0);
    data->AddListener(&recorder, "test");
    // Dropping 3 of the 4 held potions leaves 1 on the mouse. The event for the target slot comes
    // before the one for the mouse.
    data->ClickContainerSlot(2, 5, 3, 0);
    EXPECT_EQ(Backpack().GetSlots(), (CRPGInventoryBase::SlotMap{{5, RpgPartyMisc(300, 3)}}));
    EXPECT_EQ(Mouse().GetItem(0), RpgPartyMisc(300, 1));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 2 5", "16 1 0"}));
}

TEST_F(RPGDataTransferTest, WearingMovesTheItemsInTheWayToTheBackpack) {
    Worn().SetItem(6, RpgPartyItem(106));
    Mouse().SetItem(0, RpgPartyItem(107));
    // Item 107 in slot 5 cannot be worn together with what is in slot 6, so 106 leaves a slot that
    // was not clicked. Its move is reported first, backpack and then equipment, and only
    // afterwards the mouse and slot 5.
    data->ClickContainerSlot(11, 5, 1, 0);
    EXPECT_EQ(Worn().GetSlots(), (CRPGInventoryBase::SlotMap{{5, RpgPartyItem(107)}}));
    EXPECT_EQ(Backpack().GetSlots(), (CRPGInventoryBase::SlotMap{{0, RpgPartyItem(106)}}));
    EXPECT_TRUE(Mouse().IsEmpty());
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"16 2 0", "16 11 6", "4 6", "16 1 0", "16 11 5", "4 5"}));

    // Into an occupied slot from a stack of three: two go to the backpack, the worn one onto the mouse.
    recorder.events.clear();
    Worn().SetItem(1, RpgPartyItem(101));
    Mouse().SetItem(0, RpgPartyItem(1233, 3));
    // Slot 0 of the backpack still holds 106, so the two surplus items go to slot 1. The helmet on
    // the mouse records container 11, slot 1 as its source.
    data->ClickContainerSlot(11, 1, 1, 0);
    EXPECT_EQ(Worn().GetItem(1), RpgPartyItem(1233));
    EXPECT_EQ(Backpack().GetItem(1), RpgPartyItem(1233, 2));
    EXPECT_EQ(Mouse().GetItem(0), RpgPartyItem(101));
    EXPECT_EQ(Mouse().GetSourceKind(), 11u);
    EXPECT_EQ(Mouse().GetSourceSlot(), 1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 2 1", "16 1 0", "16 11 1", "4 1"}));

    // A hero's equipment sends event 5 with the hero's position.
    PlaceRpgPartyHero(1, 1, 0);
    recorder.events.clear();
    data->ClickContainerSlot(13, 1, 1, 0);
    EXPECT_EQ(data->GetHero(1).GetEquipment().GetItem(1), RpgPartyItem(101));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 1 0", "16 13 1", "5 1"}));
}

TEST_F(RPGDataTransferTest, EquippingWearsOneItemOfTheSource) {
    Mouse().SetItem(0, RpgPartyItem(105, 3));
    IGdRPGData& world = *data;
    // The arguments are the figure (0 is the avatar), the slot to wear in, the source container
    // and the source slot. 0xFFFF leaves the choice of slot to the call, which picks 6 for item
    // 105.
    world.EquipItem(0, 0xFFFF, 1, 0);
    EXPECT_EQ(Worn().GetItem(6), RpgPartyItem(105));
    EXPECT_EQ(Mouse().GetItem(0), RpgPartyItem(105, 2));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 1 0", "16 11 6", "4 6"}));

    // The last item of a backpack stack changes places with the worn one.
    recorder.events.clear();
    Worn().SetItem(1, RpgPartyItem(1233));
    Backpack().SetItem(3, RpgPartyItem(101));
    // The source slot empties when its single item is taken, so the worn item can go straight into
    // backpack slot 3 and no other slot is touched.
    world.EquipItem(0, 1, 2, 3);
    EXPECT_EQ(Worn().GetItem(1), RpgPartyItem(101));
    EXPECT_EQ(Backpack().GetSlots(), (CRPGInventoryBase::SlotMap{{3, RpgPartyItem(1233)}}));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 2 3", "16 11 1", "4 1"}));

    // From the mouse into an occupied slot: the worn item goes to the backpack.
    recorder.events.clear();
    // Both items have id 105, so the exchange shows in the counts and events: the mouse goes from
    // 2 to 1 and the backpack gains one in slot 0. The mouse still holds an item and cannot take
    // the worn one.
    world.EquipItem(0, 6, 1, 0);
    EXPECT_EQ(Mouse().GetItem(0), RpgPartyItem(105));
    EXPECT_EQ(Backpack().GetItem(0), RpgPartyItem(105));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 2 0", "16 1 0", "16 11 6", "4 6"}));
}

TEST_F(RPGDataTransferTest, MemorisingAddsToTheBookAndMovesBetweenSlots) {
    CRPGSpellBook& book = data->GetAvatar().GetSpellBook();
    CRPGSpellMemory& memory = data->GetAvatar().GetSpellMemory();
    book.SetSlot(0, 501);
    Mouse().SetSpell(502);
    Mouse().SetSource(4, 0);
    // Spell 502 is not in the book yet, so it is added in the first free slot, 1, before it is
    // memorised. In "12 0 0 502" the last two numbers are the old and the new spell, with 0 for
    // none.
    data->ClickContainerSlot(19, 0, 1, 0);
    EXPECT_EQ(book.GetSpells(), (CRPGSpellBase::SpellMap{{0, 501}, {1, 502}}));
    EXPECT_EQ(memory.GetSpells(), (CRPGSpellBase::SpellMap{{0, 502}}));
    EXPECT_FALSE(Mouse().HoldsSpell());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 3 65535", "12 0 0 502", "16 1 0", "16 19 0"}));

    recorder.events.clear();
    data->ClickContainerSlot(3, 1, 1, 0);  // a copy onto the mouse
    // A spell occupies one memory slot at a time: the entry in slot 0 is removed, with its own
    // events, before slot 2 is filled. The book already knows 502 and stays as it is.
    data->ClickContainerSlot(19, 2, 1, 0);
    EXPECT_EQ(book.GetSpells(), (CRPGSpellBase::SpellMap{{0, 501}, {1, 502}}));
    EXPECT_EQ(memory.GetSpells(), (CRPGSpellBase::SpellMap{{2, 502}}));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 1 0", "12 0 502 0", "16 19 0", "12 0 0 502",
                                                         "16 1 0", "16 19 2"}));

    // Taking it out, and reordering the book.
    recorder.events.clear();
    data->ClickContainerSlot(19, 2, 1, 0);
    EXPECT_TRUE(memory.GetSpells().empty());
    // The mouse holds 502, taken from the memory. Putting it on book slot 0 removes its old entry
    // in slot 1, so the book has no duplicate, and lifts 501 onto the mouse.
    data->ClickContainerSlot(3, 0, 1, 0);
    EXPECT_EQ(book.GetSpells(), (CRPGSpellBase::SpellMap{{0, 502}}));
    EXPECT_EQ(Mouse().GetSpell(), 501u);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"12 0 502 0", "16 1 0", "16 19 2", "16 3 1", "16 1 0", "16 3 0"}));
}

TEST_F(RPGDataTransferTest, ReturningAfterASwapSendsItemsToTheBackpackAndSpellsToTheBook) {
    Backpack().SetItem(0, RpgPartyMisc(300, 3));
    Mouse().SetItem(0, RpgPartyMisc(301, 2));
    // An amount of 5 covers the whole stack of 3, so this is a full swap: the keys now lie in slot
    // 0 and the potions must not go back there.
    data->ClickContainerSlot(2, 0, 5, 0);
    data->ReturnMouseItem();
    EXPECT_EQ(Backpack().GetSlots(),
              (CRPGInventoryBase::SlotMap{{0, RpgPartyMisc(301, 2)}, {1, RpgPartyMisc(300, 3)}}));
    EXPECT_TRUE(Mouse().IsEmpty());

    data->GetAvatar().GetSpellBook().SetSlot(0, 501);
    data->GetAvatar().GetSpellMemory().SetSlot(0, 777);
    data->ClickContainerSlot(3, 0, 1, 0);
    data->ClickContainerSlot(19, 0, 1, 0);  // 777 comes onto the mouse in exchange
    recorder.events.clear();
    // Spell 777 was never in the book, so returning it adds it in slot 1. The memory keeps 501 in
    // the slot that 777 came from.
    data->ReturnMouseItem();
    EXPECT_EQ(data->GetAvatar().GetSpellBook().GetSpells(), (CRPGSpellBase::SpellMap{{0, 501}, {1, 777}}));
    EXPECT_EQ(data->GetAvatar().GetSpellMemory().GetSpells(), (CRPGSpellBase::SpellMap{{0, 501}}));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 3 1", "16 1 0"}));

    // Without a swap the item goes back to its slot.
    data->ClickContainerSlot(2, 1, 2, 0);
    recorder.events.clear();
    data->ReturnMouseItem();
    EXPECT_EQ(Backpack().GetItem(1), RpgPartyMisc(300, 3));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 2 1", "16 2 1", "16 1 0"}));
}

// An item goes back to its slot only while the slot can still take it: not onto another item that filled the
// slot meanwhile, not beside a two-handed weapon worn since.
TEST_F(RPGDataTransferTest, ReturningDoesNotMergeIntoWhatTookTheSlot) {
    Backpack().SetItem(0, RpgPartyMisc(300, 3));
    data->ClickContainerSlot(2, 0, 3, 0);
    IGdRPGData& world = *data;
    // The added key takes slot 0, the first free one, which is where the potions on the mouse came
    // from.
    ASSERT_TRUE(world.AddItem(RpgPartyMisc(301, 1)));
    world.ReturnMouseItem();
    EXPECT_EQ(Backpack().GetSlots(),
              (CRPGInventoryBase::SlotMap{{0, RpgPartyMisc(301, 1)}, {1, RpgPartyMisc(300, 3)}}));

    Backpack().RemoveSlot(0);
    Backpack().RemoveSlot(1);
    Worn().SetItem(6, RpgPartyItem(106));
    Backpack().SetItem(0, RpgPartyItem(107));
    data->ClickContainerSlot(11, 6, 1, 0);
    // Wearing 107 in slot 5 leaves slot 6 empty but blocked, so an empty source slot alone is not
    // enough for the return. Item 106 goes to backpack slot 0, which 107 has just vacated.
    world.EquipItem(0, 5, 2, 0);
    world.ReturnMouseItem();
    EXPECT_EQ(Worn().GetSlots(), (CRPGInventoryBase::SlotMap{{5, RpgPartyItem(107)}}));
    EXPECT_EQ(Backpack().GetSlots(), (CRPGInventoryBase::SlotMap{{0, RpgPartyItem(106)}}));

    // A worn slot holds one item: the same helmet worn meanwhile is not doubled.
    Worn().SetItem(1, RpgPartyItem(101));
    Backpack().SetItem(0, RpgPartyItem(101));
    data->ClickContainerSlot(11, 1, 1, 0);
    world.EquipItem(0, 1, 2, 0);
    world.ReturnMouseItem();
    EXPECT_EQ(Worn().GetItem(1), RpgPartyItem(101));
    EXPECT_EQ(Backpack().GetSlots(), (CRPGInventoryBase::SlotMap{{0, RpgPartyItem(101)}}));
}

// Refused transfers change nothing, send nothing, report nothing and make no hero.
TEST_F(RPGDataTransferTest, RefusedTransfers) {
    Worn().SetItem(6, RpgPartyItem(105));
    Mouse().SetItem(0, RpgPartyItem(101, 2));
    Backpack().SetItem(0, RpgPartyItem(103));
    data->GetAvatar().GetSpellBook().SetSlot(0, 501);
    // The saved bytes are the reference for the whole test, so every refused call below has to
    // leave them identical. The mouse, the hero list, the events and the message boxes are checked
    // on their own.
    const std::string before = RpgSavedBytes(*data);
    data->EquipFromContainer(0, 0xFFFF, 11, 6);  // only the mouse and the backpack give items
    data->EquipFromContainer(3, 1, 1, 0);        // no hero at position 2
    data->EquipFromContainer(6, 1, 1, 0);
    data->EquipFromContainer(0, 8, 1, 0);  // the slot does not take it
    for (uint32_t kind : {9u, 10u, 14u, 17u, 18u, 20u, 6u, 25u}) data->ClickContainerSlot(kind, 1, 1, 0);
    data->ClickContainerSlot(3, 0, 1, 0);   // an item on the mouse blocks the spell book
    data->ClickContainerSlot(19, 0, 1, 0);  // and the memory
    data->ClickContainerSlot(11, 6, 1, 0);  // a helmet does not go into slot 6
    IGdRPGData& world = *data;
    world.RemoveSpellFromMemory(3, 0);
    world.RemoveSpellFromMemory(21, 0);
    // Container 11 is refused here, while the next test uses RemoveItems on the backpack and
    // PutItem on the mouse with success.
    world.RemoveItems(11, 6, 1);
    world.PutItem(11, 6, RpgPartyItem(105));
    EXPECT_EQ(RpgSavedBytes(*data), before);
    EXPECT_EQ(Mouse().GetItem(0), RpgPartyItem(101, 2));
    EXPECT_TRUE(data->GetHeroes().empty());
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(RPGDataTransferTest, TheGameWorldsItemQuestions) {
    IGdRPGData& world = *data;
    // With 20 to a stack, 25 potions fill slot 0 and put 5 into slot 1. The questions below rely
    // on this: 25 are held across both stacks, 26 are not.
    ASSERT_TRUE(world.AddItem(RpgPartyMisc(300, 25)));
    EXPECT_FALSE(world.AddItem(CResItemSlot(7, 1, CResGenericItemID(), 1)));
    Worn().SetItem(6, RpgPartyItem(105));
    PlaceRpgPartyHero(0, 1, 0).GetEquipment().SetItem(1, RpgPartyItem(101));
    EXPECT_TRUE(world.HoldsItem(0, IGdRPGData::ITEMS_INVENTORY, 3, 300, 25));
    EXPECT_FALSE(world.HoldsItem(0, IGdRPGData::ITEMS_INVENTORY, 3, 300, 26));
    EXPECT_FALSE(world.HoldsItem(0, IGdRPGData::ITEMS_MOUSE, 3, 300, 1));
    EXPECT_TRUE(world.HoldsItem(0, IGdRPGData::ITEMS_EQUIPMENT, 1, 105, 1));
    // Figure 1 is the hero at position 0. The inventory scope also finds what that hero wears, and
    // figure 2, where no hero stands, answers false.
    EXPECT_TRUE(world.HoldsItem(1, IGdRPGData::ITEMS_INVENTORY, 1, 101, 1));
    EXPECT_FALSE(world.HoldsItem(2, IGdRPGData::ITEMS_EQUIPMENT, 1, 101, 1));
    EXPECT_EQ(world.FindInventoryItems(3, 300), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(world.FindInventoryItem(0, 105), 6);
    EXPECT_EQ(world.FindInventoryItem(1, 105), 0xFFFF);
    EXPECT_EQ(world.FindInventoryItem(2, 105), 0xFFFF);
    EXPECT_FALSE(world.IsMouseLocked());
    EXPECT_FALSE(world.EndsGameOnAvatarDeath());

    recorder.events.clear();
    // Removing all 5 potions empties slot 1, so the helmet added later lands there. Sorting then
    // moves it to slot 0 and the 20 potions to slot 1, reported by the single event "18".
    world.RemoveItems(2, 1, 5);
    world.PutItem(1, 0, RpgPartyMisc(301, 1));
    EXPECT_TRUE(world.HoldsItem(0, IGdRPGData::ITEMS_MOUSE, 3, 301, 1));
    world.DiscardMouseItem();
    world.AddItem(RpgPartyItem(101));
    world.SortInventory();
    data->GetAvatar().GetSpellMemory().SetSlot(0, 501);
    world.RemoveSpellFromMemory(19, 0);
    // Sends no event: the list below ends with the two from removing the spell.
    world.ResetInventoryView();
    EXPECT_EQ(Backpack().GetSlots(),
              (CRPGInventoryBase::SlotMap{{0, RpgPartyItem(101)}, {1, RpgPartyMisc(300, 20)}}));
    EXPECT_TRUE(Mouse().IsEmpty());
    EXPECT_TRUE(data->GetAvatar().GetSpellMemory().GetSpells().empty());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"16 2 1", "16 1 0", "16 1 0", "16 2 1", "18",
                                                         "12 0 501 0", "16 19 0"}));
}

// A worn item that has to make room but finds no backpack slot is reported and stays where it is.
TEST_F(RPGDataTransferTest, DisplacedItemWithoutABackpackSlotStaysWorn) {
    // Slot numbers run from 0 to kNoSlot - 1, so this loop occupies every one. Full stacks of
    // another item leave no room to merge either.
    for (uint32_t slot = 0; slot < CRPGInventoryBase::kNoSlot; ++slot)
        Backpack().SetItem(uint16_t(slot), RpgPartyMisc(301, 20));
    Worn().SetItem(6, RpgPartyItem(106));
    Mouse().SetItem(0, RpgPartyItem(107));
    data->ClickContainerSlot(11, 5, 1, 0);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"CRPGData::MoveDisplacedToBackpack: no backpack slot (Slot: 6)"});
    EXPECT_EQ(Worn().GetItem(6), RpgPartyItem(106));
    EXPECT_EQ(Backpack().GetSlots().size(), size_t(CRPGInventoryBase::kNoSlot));
}
